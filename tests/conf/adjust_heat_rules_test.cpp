// The heating adjustment's window-free rules.
#include <gtest/gtest.h>

#include "conf/adjust/heating_rules.h"
#include "engine/OutMessage.h"

namespace {

TEST(HeatRules, StateLetterSelectsThePicture) {
    const struct {
        const char* state;
        int picture;
    } cases[] = {{"N", 244}, {"V", 243}, {"W", 246}, {"F", 245}, {"#", 247}, {"", 0}, {"X", 0}};
    for (const auto& c : cases) EXPECT_EQ(HeatingStatePicture(c.state), c.picture) << c.state;
}

TEST(HeatRules, PollsFollowTheProtocolLetter) {
    const struct {
        const char* protocol;
        bool ptu;
        std::vector<std::string> codes;
        int kind;
    } cases[] = {
        {"P", true, {"R2", "R5"}, OMK_POLL},      {"p", true, {"r2", "r5"}, OMK_POLL},
        {"A", true, {"R2", "R5"}, OMK_POLL_AUTO}, {"a", false, {"r5"}, OMK_POLL_AUTO},
        {"P", false, {"R5"}, OMK_POLL},           {"T", true, {}, 0},
        {"N", true, {}, 0},
    };
    for (const auto& c : cases) {
        const HeatTestPlan plan = PlanHeatTest(c.protocol, c.ptu);
        EXPECT_EQ(plan.codes, c.codes) << c.protocol;
        EXPECT_EQ(plan.kind, c.kind) << c.protocol;
        EXPECT_EQ(plan.setsIntervals, !c.codes.empty()) << c.protocol;
    }
}

TEST(HeatRules, LimitsKeepTheirOrder) {
    const HeatLimits crossed = OrderHeatLimits(10, 12, 11);
    EXPECT_EQ(HeatNumberText(crossed.upper), "10.0");
    EXPECT_EQ(HeatNumberText(crossed.middle), "9.0");
    EXPECT_EQ(HeatNumberText(crossed.lower), "8.0");
    const HeatLimits ordered = OrderHeatLimits(15, 5, 0);
    EXPECT_EQ(ordered.middle, 5);
    EXPECT_EQ(ordered.lower, 0);
    EXPECT_EQ(OrderHeatLimits(15, 14, 13.5).lower, 13.0);  // exactly 1.0 apart is too close
}

TEST(HeatRules, ReportPositionsAreRaisedOnlyFromZero) {
    std::string report = "1001";
    EXPECT_TRUE(RaiseReportPosition(report, 2));
    EXPECT_FALSE(RaiseReportPosition(report, 0));
    EXPECT_FALSE(RaiseReportPosition(report, 9));
    EXPECT_EQ(report, "1011");
    LowerReportPosition(report, 2);
    LowerReportPosition(report, 9);
    EXPECT_EQ(report, "1001");
}

}  // namespace
