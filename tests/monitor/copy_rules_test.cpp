#include "monitor/copy_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_home.h"

namespace {

const std::vector<CopiedRow> kTwoRows = {{"2026-01-05", "09:00:00", "0R0,Dm=12.5D"},
                                         {"2026-01-05", "09:00:01", "0R0,Dm=3.25D"}};

TEST(CopyText, SelectedRowsWithTheDecimalSeparator) {
    struct Case {
        const char* name;
        std::vector<CopiedRow> rows;
        const char* separator;
        std::string text;
    } cases[] = {
        {"two rows, comma", kTwoRows, ",",
         "2026-01-05\t09:00:00\t0R0,Dm=12,5D\t\r\n2026-01-05\t09:00:01\t0R0,Dm=3,25D\t"},
        {"point stays a point", {kTwoRows[0]}, ".", "2026-01-05\t09:00:00\t0R0,Dm=12.5D\t"},
        {"every point of a cell", {{"a", "b", "1.2.3"}}, ",", "a\tb\t1,2,3\t"},
        {"nothing selected", {}, ",", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CopyTextOfRows(c.rows, c.separator), c.text) << c.name;
}

// Restores an environment variable at the end of the test.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : m_name(name) {
        if (const char* v = std::getenv(name)) m_old = v;
    }
    ~EnvGuard() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(CopyText, TakesTheUsersMonetaryDecimalSeparator) {
    TempHome home;
    EnvGuard lcAll("LC_ALL"), locPath("LOCPATH");
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(CopyTextOfRows({{"x", "12.5"}}), "x\t12.5\t");

    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) GTEST_SKIP() << "no locale sources";
    const std::string command = "localedef -i de_DE -f UTF-8 " + home.Path() + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef failed";
    ::setenv("LOCPATH", home.Path().c_str(), 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(CopyTextOfRows({{"x", "12.5"}}), "x\t12,5\t");
}

}  // namespace
