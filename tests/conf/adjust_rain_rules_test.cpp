// The precipitation adjustment's window-free rules: averages, the gain and
// target arithmetic, the stored gains with their clamps and refusals, and
// the filter controls' values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "conf/adjust/rain_rules.h"
#include "conf/adjust/test_run_rules.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RainRules, AveragesTakeTheNewestRows) {
    // The column runs from oldest to newest and the mean is taken from its end: two samples give
    // (47.5 + 50) / 2 = 48.75, and 50 samples take the four rows there are, 154 / 4 = 38.50.
    const std::vector<std::string> column = {"10.0", "46.5", "47.5", "50"};
    const struct {
        int samples;
        const char* text;
    } cases[] = {
        {1, "50.00"}, {2, "48.75"}, {50, "38.50"},  // more samples than rows: every row
        {0, ""},      {-3, ""},                     // Samples 0 or below: no average
    };
    for (const auto& c : cases) EXPECT_EQ(RainAverageText(MeanOfNewest(column, c.samples)), c.text) << c.samples;
    EXPECT_EQ(RainAverageText(MeanOfNewest({}, 10)), "");
}

TEST(RainRules, GainAndTargetArithmeticRefusesWhatIsNoFiniteNumber) {
    // A gain is target / average, rounded to two decimals: 50 / 46 = 1.087 becomes 1.09. A zero
    // average has no gain, and 1e308 / 1e-308 is refused because the quotient overflows to
    // infinity. Negative results pass here, since the clamp belongs to RainStoredGain.
    const struct {
        double target, average;
        std::optional<double> gain;
    } gains[] = {
        {50, 46, 1.09},  {50, 20, 2.5},       {50, 15, 3.33},  // above 2.55: clamped only when stored
        {50, -25, -2.0}, {50, 0, std::nullopt}, {0, 0, std::nullopt},
        {1e308, 1e-308, std::nullopt}, {kInf, 46, std::nullopt}, {kNaN, 46, std::nullopt},
    };
    for (const auto& c : gains) EXPECT_EQ(RainGainForTarget(c.target, c.average), c.gain) << c.target << "/" << c.average;

    // The way back is average * gain, rounded to one decimal: 46 * 1.09 = 50.14 becomes 50.1. A
    // zero average is valid here and gives 0.0, unlike in the division above.
    const struct {
        double average, gain;
        std::optional<double> target;
    } targets[] = {
        {46, 1.09, 50.1}, {46.04, 1, 46.0}, {0, 1.5, 0.0}, {1e308, 10, std::nullopt}, {46, kNaN, std::nullopt},
    };
    for (const auto& c : targets) EXPECT_EQ(RainTargetForGain(c.average, c.gain), c.target) << c.average << "*" << c.gain;
}

TEST(RainRules, StoredGainsAreClampedToWhatTheDeviceTakes) {
    // Finite gains are clamped to 0 through 2.55, but infinity is refused, not cut to 2.55.
    // Negative zero must come out as "0.00", without a sign.
    const struct {
        double gain;
        const char* text;  // nullptr: refused
    } cases[] = {
        {1.0, "1.00"},   {1.094, "1.09"}, {2.55, "2.55"}, {3.1, "2.55"}, {kInf, nullptr},
        {-0.5, "0.00"}, {-0.0, "0.00"},  {0.0, "0.00"},  {kNaN, nullptr}, {-kInf, nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<double> stored = RainStoredGain(c.gain);
        if (!c.text) {
            EXPECT_FALSE(stored) << c.gain;
            continue;
        }
        ASSERT_TRUE(stored) << c.gain;
        EXPECT_EQ(RainGainText(*stored), c.text) << c.gain;
    }
}

TEST(RainRules, FilterControlsFollowTheDeviceValues) {
    EXPECT_EQ(RainWindFilterIndex("0"), 0);
    EXPECT_EQ(RainWindFilterIndex("4"), 4);
    // The leading number counts and the rest is ignored; an index outside 0 to 4 gives no
    // selection.
    EXPECT_EQ(RainWindFilterIndex("2x"), 2);
    EXPECT_EQ(RainWindFilterIndex("5"), std::nullopt);
    EXPECT_EQ(RainWindFilterIndex("-1"), std::nullopt);
    EXPECT_FALSE(RainShowsAllHits("N"));
    EXPECT_TRUE(RainShowsAllHits("Y"));
    // An empty value counts as showing all hits, so the control does not depend on a "Y" being
    // there.
    EXPECT_TRUE(RainShowsAllHits(""));
}

}  // namespace
