/*
 * Checks the rules behind a numeric edit and its spin without any window: judging a text, reading
 * it with a fallback, choosing the number of decimals, and stepping within a range. NumEditModel
 * strings these rules together, keeping the text as the only store of the value, so a change reads
 * the text, steps the number and writes the text again. The spin's own position is a separate
 * counter that only has to stay off its limits.
 */
#include "controls/numedit_rules.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(NumEditValidate, TextsAndResults) {
    struct Case { const char* text; double min, max; int result; };
    const double lo = kNumEditLowest, hi = kNumEditHighest;
    // Both bounds belong to the range. 1e400 is written as a number but too large for a double, so
    // it counts as out of range, not as malformed. A sign is a lone sign only if it is the entire
    // text: " -" is not a number. nan, inf and hexadecimal forms are refused although the C
    // library's strtod would read them.
    const Case cases[] = {
        {"2.5", 0, 10, kNumValid},       {" 12 ", lo, hi, kNumValid},     {"\t-3\n", lo, hi, kNumValid},
        {"12.", lo, hi, kNumValid},      {".5", lo, hi, kNumValid},       {"+7", lo, hi, kNumValid},
        {"1e3", lo, hi, kNumValid},      {"-1.5E-2", lo, hi, kNumValid},  {"10", 0, 10, kNumValid},
        {"0", 0, 10, kNumValid},
        {"11", 0, 10, kNumOutOfRange},   {"-0.5", 0, 10, kNumOutOfRange}, {"1e400", lo, hi, kNumOutOfRange},
        {"-1e39", lo, hi, kNumOutOfRange},
        {"+", 0, 10, kNumLoneSign},      {"-", 0, 10, kNumLoneSign},
        {"", 0, 10, kNumNotANumber},     {" ", 0, 10, kNumNotANumber},    {" -", 0, 10, kNumNotANumber},
        {"12abc", lo, hi, kNumNotANumber}, {"1 2", lo, hi, kNumNotANumber}, {"--1", lo, hi, kNumNotANumber},
        {".", lo, hi, kNumNotANumber},   {"1,5", lo, hi, kNumNotANumber}, {"1e", lo, hi, kNumNotANumber},
        {"nan", lo, hi, kNumNotANumber}, {"NaN", lo, hi, kNumNotANumber}, {"-nan", lo, hi, kNumNotANumber},
        {"inf", lo, hi, kNumNotANumber}, {"infinity", lo, hi, kNumNotANumber},
        {"0x1A", lo, hi, kNumNotANumber}, {"0x1p3", lo, hi, kNumNotANumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        EXPECT_EQ(NumValidate(c.text, c.min, c.max), c.result);
    }
    EXPECT_STREQ(NumValidateMessage(kNumOutOfRange), "Given value is out of range.\n");
    EXPECT_STREQ(NumValidateMessage(kNumNotANumber), "Characters must be a number.\n");
    // A valid text and a lone sign have no message, so a caller must be ready for a null pointer.
    EXPECT_EQ(NumValidateMessage(kNumValid), nullptr);
    EXPECT_EQ(NumValidateMessage(kNumLoneSign), nullptr);
}

TEST(NumEditValidate, ReadValueFallsBackToMin) {
    EXPECT_EQ(NumReadValue("2.5", 0, 10), 2.5);
    EXPECT_EQ(NumReadValue(" 12 ", 0, 20), 12);
    // The fallback is the minimum, not zero: an empty text reads as -4 here. A caller cannot tell
    // it from a real -4 without validating first.
    EXPECT_EQ(NumReadValue("", -4, 10), -4);
    EXPECT_EQ(NumReadValue("-", -4, 10), -4);
    EXPECT_EQ(NumReadValue("11", 0, 10), 0);
    EXPECT_EQ(NumReadValue("nan", 0, 10), 0);
    EXPECT_EQ(NumReadValue("", kNumEditLowest, kNumEditHighest), kNumEditLowest);
}

TEST(NumEditValidate, TypedAndPastedTexts) {
    struct Case { const char* text; NumEditAction action; };
    // Keep is for texts that may still be on the way to a valid number, such as a lone sign, or
    // that are numbers outside the range. Text that is no number, the empty one included, is
    // restored.
    const Case cases[] = {
        {"2.5a", NumEditAction::Restore},  {"12abc", NumEditAction::Restore}, {"nan", NumEditAction::Restore},
        {"2.5 3", NumEditAction::Restore}, {"", NumEditAction::Restore},
        {"-", NumEditAction::Keep},        {"11", NumEditAction::Keep},
        {"2.55", NumEditAction::UpdateDigits}, {" 7 ", NumEditAction::UpdateDigits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumCheckEditedText(c.text, 0, 10), c.action);
    }
    EXPECT_TRUE(NumSwallowsChar(' '));
    EXPECT_TRUE(NumSwallowsChar('\t'));
    EXPECT_FALSE(NumSwallowsChar('5'));
    EXPECT_FALSE(NumSwallowsChar('\b'));
}

TEST(NumEditFormat, DecimalsNeeded) {
    struct Case { double v; int decimals; };
    // Ten decimals are the most, and trailing zeros do not count. So 0.1 + 0.2, which is slightly
    // more than 0.3 as a double, needs one, 1/3 takes all ten, and 1e-11 vanishes and needs none.
    const Case cases[] = {
        {2, 0},         {2.5, 1},   {-2.5, 1},       {1.125, 3},   {0.1 + 0.2, 1},
        {1.0 / 3, 10},  {1e-11, 0}, {123456.75, 2},  {1e20, 0},    {0.0000000001, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(NumDecimalsNeeded(c.v), c.decimals);
    }
    EXPECT_EQ(NumFormatFor(0), "%.0lf");
    EXPECT_EQ(NumFormatFor(3), "%.3lf");
    EXPECT_EQ(NumGrowDigits(3, 2.5), 3);  // digits only grow
    EXPECT_EQ(NumGrowDigits(1, 1.125), 3);
}

// A CNumEdit's state as the control keeps it, driven through the rules.
struct NumEditModel {
    // Decimals shown in the text. SetValue can only raise it; Enter is what brings it down.
    uint8_t digits = 0;
    double min = kNumEditLowest, max = kNumEditHighest, step = 1;
    std::string text;

    // A refused value returns before digits and text are touched, so the edit keeps what it
    // showed. The digits must be raised before the text is made from them.
    bool SetValue(double v) {
        if (!NumValueFits(v, min, max)) return false;
        digits = NumGrowDigits(digits, v);
        text = NumValueText(v, digits);
        return true;
    }
    double GetValue() const { return NumReadValue(text, min, max); }
    // Steps from what the text reads as, so a text that is invalid or out of range steps from the
    // minimum.
    void ChangeValue(int steps) { SetValue(NumChangeValue(GetValue(), steps, step, min, max)); }
    void Enter() {
        // Cleared first because SetValue would keep the old count. GetValue reads the text and not
        // the digits, so nothing is lost: "2.000" reads as 2 and is written back as "2".
        digits = 0;
        SetValue(GetValue());
    }
};

TEST(NumEditFormat, ShownTextsOfAnEdit) {
    NumEditModel e;
    e.min = 0;
    e.max = 10;
    e.step = 0.5;
    EXPECT_TRUE(e.SetValue(2.5));
    EXPECT_EQ(e.text, "2.5");
    e.ChangeValue(1);
    // 2.5 + 0.5 needs no decimals, but the one that 2.5 brought stays.
    EXPECT_EQ(e.text, "3.0");
    EXPECT_FALSE(e.SetValue(11));
    EXPECT_EQ(e.text, "3.0");
    EXPECT_FALSE(e.SetValue(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(e.SetValue(10));
    e.ChangeValue(1);
    EXPECT_EQ(e.text, "10.0");
    // 30 steps of 0.5 down from 10 would be -5, which is held at the minimum 0.
    e.ChangeValue(-30);
    EXPECT_EQ(e.text, "0.0");

    NumEditModel f;
    f.SetValue(1.125);
    f.SetValue(2);
    EXPECT_EQ(f.text, "2.000");
    f.Enter();
    EXPECT_EQ(f.text, "2");
    f.SetValue(-0.25);
    EXPECT_EQ(f.text, "-0.25");
}

TEST(NumEditStep, ChangeValueIsClamped) {
    struct Case { double value; int steps; double step, min, max, result; };
    // The sum is clamped, not refused: 9.8 + 0.5 = 10.3 becomes 10, and the edit moves a part of a
    // step.
    const Case cases[] = {
        {2.5, 1, 0.5, 0, 10, 3.0},  {10, 1, 0.5, 0, 10, 10},   {0, -1, 0.5, 0, 10, 0},
        {9.8, 1, 0.5, 0, 10, 10},   {5, -3, 0.5, 0, 10, 3.5},  {5, 20, 1, 0, 10, 10},
        {-1, 1, 0.1, -5, 5, -0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.steps << " x " << c.step);
        EXPECT_DOUBLE_EQ(NumChangeValue(c.value, c.steps, c.step, c.min, c.max), c.result);
    }
}

TEST(NumSpinStep, StartPositionOfAStep) {
    struct Case { int pos, delta, start; };
    // A step starts from the current position only while there is room around it; otherwise it
    // starts from 500. 979 + 20 = 999 is still allowed, but 980 + 20 = 1000 is not. The room
    // counts on both sides: 999 goes back to 500 even for a step of -1.
    const Case cases[] = {
        {500, 1, 500}, {998, 1, 998}, {999, 1, 500}, {1000, 1, 500}, {2, 1, 2},    {1, 1, 500},
        {2, -1, 2},    {1, -1, 500},  {0, -1, 500},  {998, -1, 998}, {999, -1, 500},
        {980, 20, 500}, {979, 20, 979}, {21, -20, 21}, {20, -20, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos << " " << c.delta);
        EXPECT_EQ(NumSpinStartPos(c.pos, c.delta), c.start);
    }
}

// A thousand clicks in one direction: every click steps the buddy, and the
// spin's own position never reaches its limits (downward too).
TEST(NumSpinStep, LongRunsNeverStall) {
    for (int delta : {1, -1, 5, -5, 20, -20}) {
        SCOPED_TRACE(delta);
        NumEditModel e;
        // The range is wider than the longest run, 1000 clicks of 20 = 20000, so clamping cannot
        // hide a lost step.
        e.min = -100000;
        e.max = 100000;
        e.SetValue(0);
        int pos = kSpinCentre;
        for (int click = 1; click <= 1000; ++click) {
            // The same two moves as a click: pick the start, then add the delta. The position is
            // carried to the next click, so an error in the recentring would show up as a limit
            // reached.
            pos = NumSpinStartPos(pos, delta) + delta;
            ASSERT_GT(pos, kSpinLowest) << click;
            ASSERT_LT(pos, kSpinHighest) << click;
            e.ChangeValue(delta);
            ASSERT_EQ(e.GetValue(), click * delta);
        }
    }
}

}  // namespace
