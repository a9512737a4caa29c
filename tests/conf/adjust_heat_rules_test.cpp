// The heating adjustment's window-free rules.
#include <gtest/gtest.h>

#include "conf/adjust/heating_rules.h"
#include "engine/OutMessage.h"

namespace {

// The empty state and an unknown letter both give 0, no picture, while "#" has a picture of its
// own.
TEST(HeatRules, StateLetterSelectsThePicture) {
    const struct {
        const char* state;
        int picture;
    } cases[] = {{"N", 244}, {"V", 243}, {"W", 246}, {"F", 245}, {"#", 247}, {"", 0}, {"X", 0}};
    for (const auto& c : cases) EXPECT_EQ(HeatingStatePicture(c.state), c.picture) << c.state;
}

// The letter's case carries over to the codes, so "p" polls "r2" and "r5". "A" and "a" change the
// kind to OMK_POLL_AUTO, and without a PTU message the R2 code drops out. "T" and "N" plan
// nothing, and then the intervals are left alone too.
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

// A field is given when its text is no longer the device's; a given text
// must be a number within the edit's range.
TEST(HeatRules, AFieldIsGivenRefusedOrLeftAsTheDeviceHasIt) {
    // Texts are compared before numbers. "120" equals the device's text and is untouched although
    // it exceeds 100, while "15" against "15.0" counts as given although the value is the same.
    // The bounds belong to the range: -100 passes and -100.1 is refused.
    const struct {
        const char* text;
        const char* device;
        HeatFieldState state;
    } cases[] = {
        {"15.0", "15.0", HeatFieldState::Untouched}, {"120", "120", HeatFieldState::Untouched},
        {"#", "#", HeatFieldState::Untouched},       {"12.5", "15.0", HeatFieldState::Given},
        {"15", "15.0", HeatFieldState::Given},       {"-100", "15.0", HeatFieldState::Given},
        {"150", "15.0", HeatFieldState::Refused},    {"-100.1", "15.0", HeatFieldState::Refused},
        {"", "15.0", HeatFieldState::Refused},       {"-", "15.0", HeatFieldState::Refused},
        {"1e", "15.0", HeatFieldState::Refused},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadHeatField(c.text, c.device, -100, 100).state, c.state) << c.text;
    // An untouched field still yields its number, even outside the range, because the neighbouring
    // limits are ordered against it.
    EXPECT_EQ(ReadHeatField("120", "120", -100, 100).number, 120.0);
}

TEST(HeatRules, LimitsKeepTheirOrderAndOnlyGivenOrMovedOnesAreStored) {
    const auto given = [](double v) { return HeatField{HeatFieldState::Given, v}; };
    // An empty optional is a device text that holds no number, such as "#".
    const auto kept = [](std::optional<double> v) { return HeatField{HeatFieldState::Untouched, v}; };
    const auto text = [](std::optional<double> v) { return v ? HeatNumberText(*v) : std::string("-"); };
    // Limits are settled from the top down. With 10 given and 12 and 5 kept, the middle moves to
    // 10 - 1 = 9.0, and 5 lies more than 1.0 below that, so it is not stored. With 15, 14 and
    // 13.5, the lower is too near 14 and becomes 13.0.
    const struct {
        HeatField upper, middle, lower;
        const char* stored[3];  // "-": left as the device has it
    } cases[] = {
        {given(10), given(12), given(11), {"10.0", "9.0", "8.0"}},
        {given(15), given(5), given(0), {"15.0", "5.0", "0.0"}},
        {given(15), given(14), given(13.5), {"15.0", "14.0", "13.0"}},  // exactly 1.0 apart is too close
        {given(10), kept(12), kept(5), {"10.0", "9.0", "-"}},            // the order moves an untouched limit
        {kept(15), given(3), kept(0), {"-", "3.0", "-"}},
        {kept(120), given(50), kept(std::nullopt), {"-", "50.0", "-"}},  // nothing bounds or is bound by "#"
        {kept(15), kept(16), kept(20), {"-", "-", "-"}},                 // nothing given: nothing stored
    };
    for (const auto& c : cases) {
        const HeatLimitsToStore plan = PlanHeatLimits(c.upper, c.middle, c.lower);
        EXPECT_EQ(text(plan.upper), c.stored[0]);
        EXPECT_EQ(text(plan.middle), c.stored[1]);
        EXPECT_EQ(text(plan.lower), c.stored[2]);
    }
}

// Positions count from 0 at the left. Raising position 2 turns "1001" into "1011" and returns
// true; position 0 is already 1 and position 9 lies past the end, so both return false and change
// nothing.
TEST(HeatRules, ReportPositionsAreRaisedOnlyFromZero) {
    std::string report = "1001";
    EXPECT_TRUE(RaiseReportPosition(report, 2));
    EXPECT_FALSE(RaiseReportPosition(report, 0));
    EXPECT_FALSE(RaiseReportPosition(report, 9));
    EXPECT_EQ(report, "1011");
    LowerReportPosition(report, 2);
    // Lowering past the end is ignored as well; the text keeps its length.
    LowerReportPosition(report, 9);
    EXPECT_EQ(report, "1001");
}

}  // namespace
