// A temporary home folder for tests that touch files: makes a fresh folder,
// points HOME, XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_DATA_HOME and
// XDG_DOCUMENTS_DIR into it (config/, state/, data/ and Documents/, the last
// one created), and on destruction
// puts the variables back and removes the folder with everything in it.
//
//     TempHome home;
//     plat::SetProfileName("KVRConf");   // now writes home.Path() + "/config/KVR/KVRConf.ini"
//
// Tests run in parallel processes, so each process gets its own folder; the
// environment is process-wide, so use one TempHome at a time per process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class TempHome {
public:
    TempHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/kvr-home-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("TempHome: cannot create " + pattern);
        m_path = pattern;
        Set("HOME", m_path);
        Set("XDG_CONFIG_HOME", m_path + "/config");
        Set("XDG_STATE_HOME", m_path + "/state");
        Set("XDG_DATA_HOME", m_path + "/data");
        Set("XDG_DOCUMENTS_DIR", m_path + "/Documents");
        std::filesystem::create_directories(m_path + "/Documents");
    }

    ~TempHome() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Path() const { return m_path; }
    std::string ConfigFolder() const { return m_path + "/config"; }
    std::string StateFolder() const { return m_path + "/state"; }
    // The programs' logs and the firmware update's backup: <state>/KVR.
    std::string LogFolder() const { return StateFolder() + "/KVR"; }
    std::string DataFolder() const { return m_path + "/data"; }
    std::string DocumentsFolder() const { return m_path + "/Documents"; }

private:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }

    std::string m_path;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};
