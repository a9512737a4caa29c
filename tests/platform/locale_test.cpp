#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/locale.h"
#include "platform/text.h"
#include "tests/support/temp_home.h"

using namespace plat;

namespace {

// The separator that a child process with the given locale environment reads
// (a child, so that the environment and the C library's locale data stay out
// of the test process).
std::string SeparatorIn(const char* lcAll, const std::string& locPath) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "<pipe>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("LC_ALL", lcAll, 1);
        if (!locPath.empty()) ::setenv("LOCPATH", locPath.c_str(), 1);
        const std::string separator = GetMonetaryDecimalSeparator() + "|" + Format("%.1f", 1.5);
        ::_exit(::write(pipeFds[1], separator.data(), separator.size()) < 0 ? 1 : 0);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buf[64];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return out;
}

}  // namespace

// Each result also shows that the program's own number formatting stays "C".
TEST(Locale, MonetaryDecimalSeparatorComesFromTheUsersLocale) {
    EXPECT_EQ(SeparatorIn("C", ""), ".|1.5");  // C has no monetary point: the decimal point

    // A German locale, compiled for the test where the locale sources exist.
    TempHome home;
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) GTEST_SKIP() << "no locale sources";
    const std::string command = "localedef -i de_DE -f UTF-8 " + home.Path() + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef failed";
    EXPECT_EQ(SeparatorIn("de_DE.UTF-8", home.Path()), ",|1.5");
}
