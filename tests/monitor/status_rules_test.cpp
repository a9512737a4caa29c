#include "monitor/status_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(MonitorStatus, ConnectedTextDropsWholeDays) {
    const long long connect = LocalSeconds(plat::LocalTime{2026, 1, 5, 1, 9, 0, 0, 400});
    const struct {
        long long after;
        const char* text;
    } cases[] = {
        {0, "Connected 0:00:00"},
        {59, "Connected 0:00:59"},
        {3600 + 2 * 60 + 3, "Connected 1:02:03"},
        {23 * 3600 + 59 * 60 + 59, "Connected 23:59:59"},
        {25 * 3600 + 3 * 60 + 4, "Connected 1:03:04"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConnectedText(connect, connect + c.after), c.text) << c.after;
}

TEST(MonitorStatus, TextChangesOnceASecond) {
    const plat::LocalTime t{2026, 1, 5, 1, 9, 0, 0, 0};
    const long long now = LocalSeconds(t);
    plat::LocalTime later = t;
    later.millisecond = 900;  // one-second resolution: the same second
    EXPECT_EQ(LocalSeconds(later), now);
    EXPECT_FALSE(StatusTextDue(now, now));
    EXPECT_TRUE(StatusTextDue(now, now + 1));
    EXPECT_TRUE(StatusTextDue(0, now));  // the first tick after the start
    EXPECT_FALSE(StatusTextDue(now, now + 86400));  // whole days are not counted
}

}  // namespace
