#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/locale.h"
#include "platform/text.h"
#include "tests/support/temp_home.h"
#include "tests/support/user_locale.h"

using namespace plat;

namespace {

// What `read` gives in a child process (a child, so that the environment it
// sets and the C library's locale data stay out of the test process), with
// the program's own formatting of 1.5 after a "|".
std::string InChild(const std::function<std::string()>& read) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "<pipe>";
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string separator = read() + "|" + Format("%.1f", 1.5);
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

// The monetary separator under the locale environment given.
std::string SeparatorIn(const char* lcAll, const std::string& locPath) {
    return InChild([&] {
        ::setenv("LC_ALL", lcAll, 1);
        if (!locPath.empty()) ::setenv("LOCPATH", locPath.c_str(), 1);
        return GetMonetaryDecimalSeparator();
    });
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


// The locale named for numbers alone (LC_NUMERIC) gives the separator.
TEST(Locale, DecimalSeparatorComesFromTheUsersLocaleForNumbers) {
    for (const char* language : {"de_DE", "fr_FR"}) {
        SCOPED_TRACE(language);
        UserNumberLocale user(language);
        if (!user.Available()) GTEST_SKIP() << user.Why();
        EXPECT_EQ(InChild(GetDecimalSeparator), ",|1.5");
    }
    UserNumberLocale english("en_GB");
    if (!english.Available()) GTEST_SKIP() << english.Why();
    EXPECT_EQ(InChild(GetDecimalSeparator), ".|1.5");
}

TEST(Locale, TheUsersDecimalSeparatorBecomesThePoint) {
    struct Case {
        const char* typed;
        const char* separator;
        const char* taken;
    };
    const Case cases[] = {
        {"1,5", ",", "1.5"},     {"1.5", ",", "1.5"},   {",5", ",", ".5"},         {"1,", ",", "1."},
        {"-2,25e3", ",", "-2.25e3"}, {"1,2,3", ",", "1.2.3"},  // no number: the edit's own check refuses it
        {"1,5", ".", "1,5"},     {"1,5", "", "1,5"},    {"1\xB7" "5", "\xB7", "1.5"},  // another one-byte separator
        {"1::5", "::", "1.5"},   {"", ",", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecimalSeparatorAsPoint(c.typed, c.separator), c.taken) << c.typed;
}
