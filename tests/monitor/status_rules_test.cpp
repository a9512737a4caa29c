/*
 * Checks the connection time text, when that text is due again, and how long the timer waits, all
 * from plain numbers without a real clock.
 */
#include "monitor/status_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(MonitorStatus, ConnectedTextDropsWholeDays) {
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "Connected 0:00:00"},
        {59, "Connected 0:00:59"},
        {3600 + 2 * 60 + 3, "Connected 1:02:03"},
        {23 * 3600 + 59 * 60 + 59, "Connected 23:59:59"},
        {25 * 3600 + 3 * 60 + 4, "Connected 1:03:04"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConnectedText(c.seconds), c.text) << c.seconds;
}

TEST(MonitorStatus, TextChangesOnceASecond) {
    EXPECT_TRUE(StatusTextDue(std::nullopt, 0));  // the first tick after the start
    EXPECT_FALSE(StatusTextDue(5, 5));
    EXPECT_TRUE(StatusTextDue(5, 6));
}

// Timer 1 wakes when the second changes, not ten times a second.
TEST(MonitorStatus, TheTimerWaitsForTheNextSecondButAtLeastAHundredMilliseconds) {
    EXPECT_EQ(StatusTimerDelayMs(5000), 1000u);
    EXPECT_EQ(StatusTimerDelayMs(5001), 999u);
    EXPECT_EQ(StatusTimerDelayMs(5100), 900u);
    // Only 50 ms remain to the next second here, so the lower bound applies; at 5899 the remaining
    // 101 ms stand.
    EXPECT_EQ(StatusTimerDelayMs(5950), 100u) << "never sooner than 100 ms";
    EXPECT_EQ(StatusTimerDelayMs(5899), 101u);
}

}  // namespace
