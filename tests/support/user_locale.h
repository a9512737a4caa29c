// A user's locale for numbers, for a test: compiled with localedef from the
// system's locale sources into a folder of its own (LOCPATH), so that the
// test needs no locale installed; while the object lives the environment
// names it for numbers alone (LC_NUMERIC, LC_ALL unset), as a user who sets
// only that does. The C library reads it whenever the program asks for the
// user's locale (plat::GetDecimalSeparator).
//
//     UserNumberLocale german("de_DE");
//     if (!german.Available()) GTEST_SKIP() << german.Why();
//
// The environment is process-wide: one at a time per process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class UserNumberLocale {
public:
    explicit UserNumberLocale(const std::string& language) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/kvr-locale-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("UserNumberLocale: cannot create " + pattern);
        m_folder = pattern;
        if (!std::filesystem::exists("/usr/share/i18n/locales/" + language)) {
            m_why = "no locale sources for " + language + " (Debian package locales)";
            return;
        }
        const std::string name = language + ".UTF-8";
        const std::string command = "localedef -i " + language + " -f UTF-8 " + m_folder + "/" + name + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            m_why = "localedef failed for " + name;
            return;
        }
        Set("LOCPATH", m_folder);
        Set("LC_NUMERIC", name);
        Set("LC_ALL", std::nullopt);
        m_available = true;
    }

    ~UserNumberLocale() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    UserNumberLocale(const UserNumberLocale&) = delete;
    UserNumberLocale& operator=(const UserNumberLocale&) = delete;

    bool Available() const { return m_available; }
    const std::string& Why() const { return m_why; }

private:
    void Set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }

    std::string m_folder;
    bool m_available = false;
    std::string m_why;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};
