/*
 * Checks the text made from copied list rows, first with the decimal separator passed in, then
 * with the one taken from the user's locale. The locale cases build their text in a child process
 * that sends it back through a pipe, and the German case first compiles its own locale into a
 * temporary folder.
 */
#include "monitor/copy_rules.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
        // A tab follows each cell, the last one too, while CR LF stands only between rows, so a
        // single row ends in a tab.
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

// The copy text of one row under the given locale environment, built in a
// child process: the C library keeps what a locale load reads, so the test
// process's environment and memory stay as they were.
std::string CopyUnderLocale(const char* lcAll, const std::string& locPath) {
    int fds[2];
    if (::pipe(fds) != 0) return "<pipe>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("LC_ALL", lcAll, 1);
        if (!locPath.empty()) ::setenv("LOCPATH", locPath.c_str(), 1);
        const std::string text = CopyTextOfRows({{"x", "12.5"}});
        ::_exit(::write(fds[1], text.data(), text.size()) < 0 ? 1 : 0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[64];
    // The read returns 0 only once no write end is open, so the parent has to close its own first;
    // otherwise this loop would wait forever.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return out;
}

TEST(CopyText, TakesTheUsersMonetaryDecimalSeparator) {
    EXPECT_EQ(CopyUnderLocale("C", ""), "x\t12.5\t");

    TempHome home;
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) GTEST_SKIP() << "no locale sources";
    // The slash in the output name makes localedef write a locale folder there instead of adding
    // to the system's archive; LOCPATH then names the folder that holds it.
    const std::string command = "localedef -i de_DE -f UTF-8 " + home.Path() + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef failed";
    EXPECT_EQ(CopyUnderLocale("de_DE.UTF-8", home.Path()), "x\t12,5\t");
}

}  // namespace
