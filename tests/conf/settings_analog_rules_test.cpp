// The analog input settings' rules without a window: the device's texts as
// control values, and what OK writes.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "conf/settings/analog_rules.h"

namespace {

struct RoundCase {
    double x;
    double step;
    double expected;
};

TEST(AnalogRules, RoundToStepRoundsHalfUpOnTheStepsGrid) {
    // Two cases lie exactly between steps: 0.375 / 0.25 = 1.5 goes up to 2 steps, or 0.5, and 1.05
    // on the 0.1 grid goes up to 1.1. 1e30 has more steps than an integer type can hold and must
    // come back unchanged.
    const RoundCase cases[] = {
        {0.3, 0.25, 0.25}, {0.375, 0.25, 0.5}, {1.04, 0.1, 1.0}, {1.05, 0.1, 1.1},
        {3, 0.25, 3},      {0, 0.1, 0},        {1e30, 0.1, 1e30},
    };
    for (const RoundCase& c : cases) EXPECT_DOUBLE_EQ(RoundToStep(c.x, c.step), c.expected) << c.x << " / " << c.step;
    // Tested by the sign bit because -0.0 compares equal to 0, so a comparison would not notice
    // it, while printing would show the minus.
    EXPECT_FALSE(std::signbit(RoundToStep(-0.01, 0.1))) << "no \"-0.0\" for a small negative value";
    EXPECT_EQ(RoundToStep(std::numeric_limits<double>::infinity(), 0.1), std::numeric_limits<double>::infinity())
        << "no overflow of an integer conversion";
}

TEST(AnalogRules, SettingTextsReadTheirLeadingNumberAndZeroWithoutOne) {
    EXPECT_EQ(SettingInteger("90"), 90);
    EXPECT_EQ(SettingInteger("90s"), 90);
    EXPECT_EQ(SettingInteger("-1"), -1);
    EXPECT_EQ(SettingInteger("#"), 0);
    EXPECT_EQ(SettingInteger(""), 0);
    // A number too large for int ends at the largest int instead of wrapping round.
    EXPECT_EQ(SettingInteger("99999999999999"), std::numeric_limits<int>::max());
    EXPECT_DOUBLE_EQ(SettingNumber("1.000"), 1.0);
    EXPECT_DOUBLE_EQ(SettingNumber("2.5V"), 2.5);
    EXPECT_DOUBLE_EQ(SettingNumber("#"), 0);
}

TEST(AnalogRules, LevelRangeIsTheIntegerClampedToTheThreeItems) {
    // 7 is cut to the last index and -1 to the first; a text without a number reads as 0 and so
    // gives the first item.
    const std::pair<const char*, int> cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"7", 2}, {"-1", 0}, {"#", 0}, {"", 0}};
    for (const auto& [value, index] : cases) EXPECT_EQ(LevelRangeIndex(value), index) << value;
    EXPECT_STREQ(kLevelRangeItems[1], "1 =    5 V");
    EXPECT_STREQ(kLevelRangeItems[2], "2 =  10 V");
}

TEST(AnalogRules, RainResetGoesByTheFirstLetterUpperCased) {
    // Only the first letter counts, so "Lx" is still item 1. -1 means that no item fits, which is
    // kept apart from item 0.
    const std::pair<const char*, int> cases[] = {{"M", 0}, {"L", 1}, {"A", 2}, {"l", 1},
                                                 {"a", 2}, {"Lx", 1}, {"X", -1}, {"", -1}, {"#", -1}};
    for (const auto& [value, index] : cases) EXPECT_EQ(RainResetIndex(value), index) << value;
    EXPECT_TRUE(RainLimitEnabled(1));
    // Includes indexes outside the list on both sides: the limit belongs to item 1 and to nothing
    // else.
    for (int index : {-1, 0, 2, 3, 99}) EXPECT_FALSE(RainLimitEnabled(index)) << index;
    EXPECT_EQ(RainResetLetter(-1), 0);
    EXPECT_EQ(RainResetLetter(3), 0) << "the table's end";
}

AnalogValues SampleValues() {
    AnalogValues v;
    v.intervalSeconds = 60;
    v.averaging = 2.75;
    v.levelRange = 1;
    // 1.25 has an exact binary form, so one decimal is a true tie. printf goes to the even digit,
    // 1.2, where RoundToStep would go up to 1.3.
    v.levelGain = 1.25;
    v.auxTemperature = 3;
    // This one is held as text, not as a number, so its two decimals reach the plan as they are.
    v.solarGainText = "1.05";
    v.rainGain = 0.2;
    v.rainLimit = 1000;
    v.rainReset = 1;
    return v;
}

TEST(AnalogRules, OkWritesEachCommandsValuesInOrderWithItsFormats) {
    // The order is part of the rule, for the commands as for the values within each; the dialog
    // sends its requests in this sequence.
    const std::vector<AnalogCommandWrite> expected = {
        {"IU", {{"I", "60"}, {"A", "2.75"}}},
        {"IS", {{"M", "1"}, {"G", "1.2"}}},  // "%.1lf" rounds as printf does
        {"IP", {{"A", "3.0"}}},
        {"IB", {{"G", "1.05"}}},             // the edit's text unchanged
        {"IA", {{"G", "0.2"}, {"L", "1000.0"}, {"M", "L"}}},
    };
    EXPECT_EQ(AnalogWritePlan(SampleValues()), expected);
}

TEST(AnalogRules, WithoutAResetItemTheDeviceKeepsItsResetMode) {
    AnalogValues v = SampleValues();
    // -1 has no letter in the table, so the plan drops "M" entirely rather than writing an empty
    // mode. The other two values of "IA" stay.
    v.rainReset = -1;
    const std::vector<AnalogCommandWrite> plan = AnalogWritePlan(v);
    ASSERT_EQ(plan.back().command, "IA");
    EXPECT_EQ(plan.back().values, (std::vector<std::pair<std::string, std::string>>{{"G", "0.2"}, {"L", "1000.0"}}));
}

TEST(AnalogRules, ValuesStillAsLoadedFromTheDeviceAreLeftOut) {
    // The plan made from the loaded values serves as the reference, so the comparison works on the
    // formatted texts that would be sent.
    const std::vector<AnalogCommandWrite> loaded = AnalogWritePlan(SampleValues());
    AnalogValues v = SampleValues();
    v.levelGain = 2;
    v.rainReset = 2;
    // A command without changes keeps its place with an empty list, so the result still has the
    // five entries of the full plan.
    const std::vector<AnalogCommandWrite> expected = {
        {"IU", {}}, {"IS", {{"G", "2.0"}}}, {"IP", {}}, {"IB", {}}, {"IA", {{"M", "A"}}},
    };
    EXPECT_EQ(WithoutUnchangedValues(AnalogWritePlan(v), loaded), expected);
    // Nothing loaded (no device values): everything is written.
    EXPECT_EQ(WithoutUnchangedValues(AnalogWritePlan(v), {}), AnalogWritePlan(v));
}

// After Defaults a field left as Defaults showed it is written when the
// profile's value differs from the device's, also where both show alike;
// the same value in another form, or one the profile lacks, is not.
TEST(AnalogRules, AfterDefaultsTheProfilesValuesThatDifferFromTheDevicesAreWritten) {
    // Passed below both as the current and as the loaded plan, which stands for a user who edits
    // nothing after Defaults.
    const std::vector<AnalogCommandWrite> shown = AnalogWritePlan(SampleValues());
    // Only "IA" "G" differs: 0.2 against 0.24, though both show as 0.2. "1.2" and "1.20" are the
    // same number, "l" and "L" the same mode, and "IP" "A" is not in the profile at all.
    const AnalogTexts profile = {{{"IA", "G"}, "0.2"}, {{"IS", "G"}, "1.2"}, {{"IA", "M"}, "l"}, {{"IU", "I"}, "60"}};
    const AnalogTexts device = {{{"IA", "G"}, "0.24"}, {{"IS", "G"}, "1.20"}, {{"IA", "M"}, "L"}, {{"IU", "I"}, "60"},
                                {{"IP", "A"}, "7"}};
    const std::vector<AnalogCommandWrite> expected = {
        {"IU", {}}, {"IS", {}}, {"IP", {}}, {"IB", {}}, {"IA", {{"G", "0.2"}}},
    };
    EXPECT_EQ(WithoutUnchangedValues(shown, shown, profile, device), expected);
    EXPECT_TRUE(SameAnalogValue("IA", "M", "a", "A"));
    EXPECT_FALSE(SameAnalogValue("IA", "M", "M", "L"));
    EXPECT_TRUE(SameAnalogValue("IS", "G", "1.000", "1.0"));
    EXPECT_FALSE(SameAnalogValue("IA", "G", "1.04", "1.0"));
}

TEST(AnalogRules, NumbersAreWrittenWithADotInAnyLocale) {
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the text that the pointer
    // refers to.
    const std::string saved = before ? before : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fi_FI.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const std::vector<AnalogCommandWrite> plan = AnalogWritePlan(SampleValues());
    // Put back before the checks, so that the rest of the program does not run under the changed
    // locale even if one of them fails.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(plan[0].values[1].second, "2.75");
    EXPECT_EQ(plan[1].values[1].second, "1.2");
}

}  // namespace
