#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform/clock.h"

using namespace plat;

namespace {

// The local time's offset from UTC now, in whole hours (0 to 23).
int LocalOffsetHours() {
    const LocalTime local = GetLocalTime();
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const int minutes = (local.hour * 60 + local.minute) - (utc.tm_hour * 60 + utc.tm_min);
    return ((minutes + 30 + 24 * 60) / 60) % 24;
}

// In a mount namespace of this process alone: a zone mounted over
// /etc/localtime, the local time read, then another zone mounted over it,
// which the local time must follow within a few seconds. 0 when it does,
// 77 when the namespace or the mounts cannot be had.
int FollowZoneChange() {
    struct stat st{};
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::stat("/etc/localtime", &st) != 0)
        return 77;
    const auto zone = [](const char* file) { return ::mount(file, "/etc/localtime", nullptr, MS_BIND, nullptr) == 0; };
    ::unsetenv("TZ");
    UseRealClock();
    if (!zone("/usr/share/zoneinfo/UTC")) return 77;
    if (LocalOffsetHours() != 0) return 1;
    if (!zone("/usr/share/zoneinfo/Asia/Tokyo")) return 77;
    for (int turn = 0; turn < 100; ++turn) {
        if (LocalOffsetHours() == 9) return 0;
        ::usleep(100 * 1000);
    }
    return 2;
}

}  // namespace

// The system's time zone changed while the program runs (the TZ variable
// unset, /etc/localtime another zone's file): the local time follows it.
TEST(LocalTime, FollowsTheSystemsZoneWhenItChanges) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a zone over /etc/localtime needs root";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(FollowZoneChange());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of its own";
    EXPECT_NE(WEXITSTATUS(status), 1) << "UTC did not read as UTC";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the local time kept the zone it had";
}
