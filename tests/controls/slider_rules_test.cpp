/*
 * Checks the arithmetic behind the slider and its edit without creating a window: positions to
 * values and texts, values back to positions, and typed texts to a SliderParse. SliderRangeOf
 * turns a pair of positions into the value limits that the parsers test against, and
 * SliderShowValue takes a program's value through the same kind of result. Most cases are table
 * rows, and the three parser tests share ExpectParse. The last tests cover scroll codes and the
 * mapping of minutes to positions.
 */
#include "controls/slider_rules.h"

#include <gtest/gtest.h>

#include "controls/scroll_rules.h"

namespace {

// The linear scale moves 15 per position around 0 at position 13, so position 11 is (11 - 13) * 15
// = -30. Number-table values are divided by the scale for display: 1000 / 100 is shown as 10.00. A
// position outside that table has the value -1, which is formatted like any other and gives -0.01,
// while time mode shows "error".
TEST(SliderScale, PositionValuesAndTextsOfEveryMode) {
    struct Case { int mode, pos, value; const char* text; };
    const Case cases[] = {
        {kSliderTimeScale, 0, 0, "0 s"},       {kSliderTimeScale, 1, 1, "1 s"},
        {kSliderTimeScale, 2, 2, "2 s"},       {kSliderTimeScale, 3, 3, "3 s"},
        {kSliderTimeScale, 4, 5, "5 s"},       {kSliderTimeScale, 5, 10, "10 s"},
        {kSliderTimeScale, 6, 15, "15 s"},     {kSliderTimeScale, 7, 30, "30 s"},
        {kSliderTimeScale, 8, 60, "1 min"},    {kSliderTimeScale, 9, 120, "2 min"},
        {kSliderTimeScale, 10, 180, "3 min"},  {kSliderTimeScale, 11, 300, "5 min"},
        {kSliderTimeScale, 12, 600, "10 min"}, {kSliderTimeScale, 13, 900, "15 min"},
        {kSliderTimeScale, 14, 1800, "30 min"}, {kSliderTimeScale, 15, 3600, "60 min"},
        {kSliderTimeScale, -1, -1, "error"},   {kSliderTimeScale, 16, -1, "error"},
        {kSliderLinearScale, 1, -180, "-180"}, {kSliderLinearScale, 11, -30, "-30"},
        {kSliderLinearScale, 13, 0, "0"},      {kSliderLinearScale, 25, 180, "180"},
        {kSliderNumberTable, 0, -1, "-0.01"},  {kSliderNumberTable, 1, 100, "1.00"},
        {kSliderNumberTable, 4, 500, "5.00"},  {kSliderNumberTable, 5, 1000, "10.00"},
        {kSliderNumberTable, 12, 60000, "600.00"}, {kSliderNumberTable, 13, 65535, "655.35"},
        {kSliderNumberTable, 14, -1, "-0.01"}, {kSliderNumberTable, 16, -1, "-0.01"},
        {3, 5, -1, "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " pos " << c.pos);
        EXPECT_EQ(SliderPosToValue(c.mode, c.pos), c.value);
        EXPECT_EQ(SliderPosText(c.mode, c.pos, 100.0, "%.2lf"), c.text);
    }
    // The default number format "%d" shows a whole number, never garbage.
    EXPECT_EQ(SliderPosText(kSliderNumberTable, 5, 1.0, "%d"), "1000");
}

TEST(SliderScale, RangeValuesAndTickMarks) {
    SliderRange r = SliderRangeOf(kSliderTimeScale, 1, 15);
    EXPECT_EQ(r.minValue, 1);
    EXPECT_EQ(r.maxValue, 3600);
    r = SliderRangeOf(kSliderLinearScale, 1, 25);
    EXPECT_EQ(r.minValue, -180);
    EXPECT_EQ(r.maxValue, 180);
    r = SliderRangeOf(kSliderNumberTable, 1, 13);
    EXPECT_EQ(r.minValue, 100);
    EXPECT_EQ(r.maxValue, 65535);

    // Ticks stop one short of the last position, so 1 to 15 gives 1 to 14. The range 0 to 1 gives
    // none, so position 0 gets no tick either. On the linear scale a frequency of 6 positions
    // spans 6 * 15 = 90 units.
    EXPECT_EQ(SliderTickMarks(kSliderTimeScale, 1, 15).positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    SliderTicks linear = SliderTickMarks(kSliderLinearScale, 1, 25);
    EXPECT_EQ(linear.positions.size(), 24u);
    EXPECT_EQ(linear.positions.back(), 24);
    EXPECT_EQ(linear.frequency, 6);
    EXPECT_EQ(SliderTickMarks(kSliderNumberTable, 1, 13).positions.back(), 12);
    EXPECT_TRUE(SliderTickMarks(kSliderNumberTable, 0, 1).positions.empty());
}

// One typed text and its expected result. When error is set, pos, value and shown are not
// compared, so rejected rows fill them with 0 and null.
struct ParseCase {
    const char* text;
    int minPos, maxPos;
    const char* error;  // null: accepted
    int pos, value;
    const char* shown;
};

// Returns early for a rejected text, before c.shown, which is null there, could reach the string
// comparison. A failed ASSERT leaves just this helper, so the caller's loop goes on with its next
// row.
void ExpectParse(const SliderParse& p, const ParseCase& c) {
    if (c.error) {
        EXPECT_FALSE(p.accepted);
        ASSERT_NE(p.error, nullptr);
        EXPECT_STREQ(p.error, c.error);
        EXPECT_EQ(p.value, kNoNumberValue);
        return;
    }
    ASSERT_TRUE(p.accepted) << (p.error ? p.error : "");
    EXPECT_EQ(p.error, nullptr);
    EXPECT_EQ(p.pos, c.pos);
    EXPECT_EQ(p.value, c.value);
    EXPECT_EQ(p.text, c.shown);
}

TEST(SliderParseTime, AcceptedAndRejectedTexts) {
    const char* unit = "You must give time unit s or min.";
    const char* range = "Given value is out of range.";
    // The position is that of the nearest table value, with halfway going up: 90 lies midway
    // between 60 and 120 and gives position 9, while 2699 stays at 14 and 2700 reaches 15. The
    // typed value itself is kept, not the table's. Blanks are ignored even between digits. Unknown
    // letters and a decimal point get the unit message, but a text without digits gets the range
    // message. 71582789 * 60 would wrap to 44 in 32 bits, which is inside the range.
    const ParseCase cases[] = {
        {"90", 1, 15, nullptr, 9, 90, "90 s"},
        {"2 MIN", 1, 15, nullptr, 9, 120, "2 min"},
        {"2min", 1, 15, nullptr, 9, 120, "2 min"},
        {"2m", 1, 15, nullptr, 9, 120, "2 min"},
        {"120 s", 1, 15, nullptr, 9, 120, "2 min"},
        {"61 s", 1, 15, nullptr, 8, 61, "61 s"},
        {"1400 s", 1, 15, nullptr, 14, 1400, "1400 s"},
        {" 3 6 0 0 ", 1, 15, nullptr, 15, 3600, "60 min"},
        {"60 min", 1, 15, nullptr, 15, 3600, "60 min"},
        {"+5", 1, 15, nullptr, 4, 5, "5 s"},
        {"1 m 30 s", 1, 15, nullptr, 8, 60, "1 min"},  // the unit letter ends the number
        {"1", 1, 15, nullptr, 1, 1, "1 s"},
        {"7", 1, 15, nullptr, 4, 7, "7 s"},
        {"2699", 1, 15, nullptr, 14, 2699, "2699 s"},
        {"2700", 1, 15, nullptr, 15, 2700, "45 min"},
        // 0 s is the value of position 0: accepted where the range starts there.
        {"0", 0, 15, nullptr, 0, 0, "0 s"},
        {"0 min", 0, 15, nullptr, 0, 0, "0 min"},
        {"0 s", 1, 15, range, 0, 0, nullptr},
        {"3601", 1, 15, range, 0, 0, nullptr},
        {"61 min", 1, 15, range, 0, 0, nullptr},
        {"-5", 1, 15, range, 0, 0, nullptr},
        {"", 1, 15, range, 0, 0, nullptr},
        {"s", 1, 15, range, 0, 0, nullptr},
        {"5-3", 1, 15, range, 0, 0, nullptr},
        {"+-5", 1, 15, range, 0, 0, nullptr},
        // Long input: no overflow wraps it back into the range.
        {"99999999999999999999", 1, 15, range, 0, 0, nullptr},
        {"71582789 min", 1, 15, range, 0, 0, nullptr},  // x 60 wraps to a small value in 32 bits
        {"2 s", 3, 15, range, 0, 0, nullptr},
        {"3", 3, 15, nullptr, 3, 3, "3 s"},
        {"121", 1, 9, range, 0, 0, nullptr},
        {"119", 1, 9, nullptr, 9, 119, "119 s"},
        {"5x", 1, 15, unit, 0, 0, nullptr},
        {"12.5", 1, 15, unit, 0, 0, nullptr},
        {"1h", 1, 15, unit, 0, 0, nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The row's positions become limits in seconds: 1 to 9 means 1 to 120, which is why 121 is
        // rejected there and 119 is not.
        ExpectParse(ParseSliderTime(c.text, SliderRangeOf(kSliderTimeScale, c.minPos, c.maxPos)), c);
    }
}

// Each table value lies in the band of its own position, and the bands
// cover their ranges without a gap.
TEST(SliderBands, TableValuesLieInTheirOwnBands) {
    // Starts at 1 because position 0 does not survive the round trip: its value is 0 seconds, and
    // TimeSecondsToPos(0) is -1.
    for (int p = 1; p <= 15; ++p) EXPECT_EQ(TimeSecondsToPos(SliderPosToValue(kSliderTimeScale, p)), p);
    for (int p = 1; p <= 13; ++p) EXPECT_EQ(NumberToPos(SliderPosToValue(kSliderNumberTable, p)), p);
    int last = 1;
    for (int s = 1; s <= 3600; ++s) {
        int pos = TimeSecondsToPos(s);
        // The position may stay or rise by one from one second to the next, as from 8 at 89 to 9
        // at 90. A skipped position or a step back fails here.
        ASSERT_TRUE(pos == last || pos == last + 1) << s;
        last = pos;
    }
    last = 1;
    for (int v = 100; v <= 65535; ++v) {
        int pos = NumberToPos(v);
        ASSERT_TRUE(pos == last || pos == last + 1) << v;
        last = pos;
    }
    EXPECT_EQ(TimeSecondsToPos(0), -1);
    EXPECT_EQ(TimeSecondsToPos(3601), -1);
    EXPECT_EQ(NumberToPos(99), -1);
    EXPECT_EQ(NumberToPos(65536), -1);
}

TEST(SliderParseNumber, AcceptedAndRejectedTexts) {
    const char* number = "You must give a number.";
    const char* range = "Given value is out of range.";
    struct Case { ParseCase p; double scale; const char* format; };
    // The number is multiplied by the scale and rounded to the nearest whole value, and the shown
    // text is formatted from that value: 2.006 becomes 200.6, then 201, shown as 2.01. Bands split
    // halfway here too, at 62767.5 between 60000 and 65535. An empty text is out of range, not a
    // missing number. Twenty nines still fit a double and are merely too large, while 1e9999 does
    // not fit and counts as no number.
    const Case cases[] = {
        {{"12.5", 1, 13, nullptr, 5, 1250, "12.50"}, 100.0, "%.2lf"},
        {{"1.13", 1, 13, nullptr, 1, 113, "1.13"}, 100.0, "%.2lf"},
        {{"1", 1, 13, nullptr, 1, 100, "1.00"}, 100.0, "%.2lf"},
        {{" 655.35 ", 1, 13, nullptr, 13, 65535, "655.35"}, 100.0, "%.2lf"},
        {{"627.68", 1, 13, nullptr, 13, 62768, "627.68"}, 100.0, "%.2lf"},
        {{"627.67", 1, 13, nullptr, 12, 62767, "627.67"}, 100.0, "%.2lf"},
        {{"+2.004", 1, 13, nullptr, 2, 200, "2.00"}, 100.0, "%.2lf"},  // the nearest hundredth
        {{"2.006", 1, 13, nullptr, 2, 201, "2.01"}, 100.0, "%.2lf"},
        {{"65.535", 1, 13, nullptr, 13, 65535, "65.535"}, 1000.0, "%.3lf"},
        {{"0.1", 1, 13, nullptr, 1, 100, "0.100"}, 1000.0, "%.3lf"},
        {{"6553.5", 1, 13, nullptr, 13, 65535, "6553.5"}, 10.0, "%.1lf"},
        {{"100", 1, 13, nullptr, 1, 100, "100"}, 1.0, "%.lf"},
        {{"1500", 1, 13, nullptr, 6, 1500, "1500"}, 1.0, "%d"},
        {{"0.5", 1, 13, range, 0, 0, nullptr}, 100.0, "%.2lf"},
        {{"655.36", 1, 13, range, 0, 0, nullptr}, 100.0, "%.2lf"},
        {{"", 1, 13, range, 0, 0, nullptr}, 100.0, "%.2lf"},
        {{"1e9999", 1, 13, number, 0, 0, nullptr}, 100.0, "%.2lf"},
        {{"99999999999999999999", 1, 13, range, 0, 0, nullptr}, 100.0, "%.2lf"},
        {{"12,5", 1, 13, number, 0, 0, nullptr}, 100.0, "%.2lf"},
        {{"abc", 1, 13, number, 0, 0, nullptr}, 100.0, "%.2lf"},
        {{"nan", 1, 13, number, 0, 0, nullptr}, 100.0, "%.2lf"},
        {{"1.2.3", 1, 13, number, 0, 0, nullptr}, 100.0, "%.2lf"},
        {{"5-", 1, 13, number, 0, 0, nullptr}, 100.0, "%.2lf"},
        {{"-", 1, 13, number, 0, 0, nullptr}, 100.0, "%.2lf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.text);
        ExpectParse(ParseSliderNumber(c.p.text, SliderRangeOf(kSliderNumberTable, c.p.minPos, c.p.maxPos), c.scale, c.format), c.p);
    }
}

// Showing a stored value and reading the shown text back gives the same
// value for every value of the table's range, at each scale in use: a
// dialog opened and closed with OK rewrites nothing.
TEST(SliderParseNumber, ShownValueReadsBackUnchanged) {
    struct Scale { double scale; const char* format; };
    // Each format shows as many decimals as its scale needs; with fewer, digits would be lost
    // before the text is read back. Reading has to round as well: 1.13 * 100 is 112.99999999999999
    // in a double, and cutting that off would turn 113 into 112.
    const Scale scales[] = {{100.0, "%.2lf"}, {1000.0, "%.3lf"}, {10.0, "%.1lf"}, {1.0, "%.lf"}};
    SliderRange r = SliderRangeOf(kSliderNumberTable, 1, 13);
    for (const Scale& s : scales) {
        for (int v = 100; v <= 65535; ++v) {
            SliderParse p = SliderShowValue(kSliderNumberTable, v, r, s.scale, s.format);
            ASSERT_TRUE(p.accepted) << v << " at scale " << s.scale;
            ASSERT_EQ(p.value, v) << "shown as " << p.text << " at scale " << s.scale;
        }
    }
}

TEST(SliderParseLinear, TypedDirectionOffsets) {
    const char* number = "You must give a number.";
    const char* range = "Given value is out of range.";
    // Positions follow (value + 180) / 15 + 1 in whole numbers: -44 gives 136 / 15 = 9, so
    // position 10. The value keeps what was typed, here -44, although position 10 stands for -45.
    // An empty text is no number here, unlike in the number table.
    const ParseCase cases[] = {
        {"-30", 1, 25, nullptr, 11, -30, "-30"},
        {"0", 1, 25, nullptr, 13, 0, "0"},
        {" 7 ", 1, 25, nullptr, 13, 7, " 7 "},  // the text stays as typed
        {"180", 1, 25, nullptr, 25, 180, "180"},
        {"-180", 1, 25, nullptr, 1, -180, "-180"},
        {"-44", 1, 25, nullptr, 10, -44, "-44"},
        {"181", 1, 25, range, 0, 0, nullptr},
        {"-181", 1, 25, range, 0, 0, nullptr},
        {"abc", 1, 25, number, 0, 0, nullptr},
        {"", 1, 25, number, 0, 0, nullptr},
        {"12.5", 1, 25, number, 0, 0, nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectParse(ParseSliderLinear(c.text, SliderRangeOf(kSliderLinearScale, c.minPos, c.maxPos)), c);
    }
    EXPECT_EQ(LinearValueToPos(-30), 11);
    EXPECT_EQ(LinearValueToPos(-200), 0);  // truncated toward zero, then clamped by the slider
}

TEST(SliderShowValue, ProgramValuesParseWithoutOpeningABox) {
    SliderRange time = SliderRangeOf(kSliderTimeScale, 1, 15);
    SliderParse p = SliderShowValue(kSliderTimeScale, 120, time, 1.0, "%d");
    EXPECT_TRUE(p.accepted);
    EXPECT_EQ(p.text, "2 min");
    EXPECT_EQ(p.pos, 9);
    // A device value outside the range: the message comes back to the caller.
    p = SliderShowValue(kSliderTimeScale, 5000, time, 1.0, "%d");
    EXPECT_FALSE(p.accepted);
    EXPECT_STREQ(p.error, "Given value is out of range.");

    SliderParse n = SliderShowValue(kSliderNumberTable, 113, SliderRangeOf(kSliderNumberTable, 1, 13), 100.0, "%.2lf");
    EXPECT_TRUE(n.accepted);
    EXPECT_EQ(n.text, "1.13");
    EXPECT_EQ(n.value, 113);

    SliderParse l = SliderShowValue(kSliderLinearScale, -30, SliderRangeOf(kSliderLinearScale, 1, 25), 1.0, "%d");
    EXPECT_TRUE(l.accepted);
    EXPECT_EQ(l.pos, 11);

    // An unknown mode is rejected without a message. As error is also null for an accepted text,
    // callers must test accepted to tell the two apart.
    SliderParse other = ParseSliderText(7, "5", time, 1.0, "%d");
    EXPECT_FALSE(other.accepted);
    EXPECT_EQ(other.error, nullptr);
}

TEST(SliderScroll, TextPositionAndCommitOfEveryCode) {
    // The range starts at 3 rather than 1 so that the row for kScrollLeft shows the text following
    // the range's own minimum and not the first table position.
    SliderRange r = SliderRangeOf(kSliderTimeScale, 3, 15);
    struct Case { int code; std::optional<int> textPos; bool commitsByKey; };
    const Case cases[] = {
        {kScrollLineLeft, 7, false},  {kScrollLineRight, 7, false}, {kScrollPageLeft, 7, false},
        {kScrollPageRight, 7, false}, {kScrollThumbTrack, 7, false}, {kScrollThumbPosition, std::nullopt, false},
        {kScrollLeft, 3, false},      {kScrollRight, 15, false},    {kScrollEnd, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // 7 stands for the slider's current position. Most codes show it, the two end codes take
        // the range's limits instead, and kScrollThumbPosition and kScrollEnd leave the text
        // alone.
        EXPECT_EQ(SliderScrollTextPos(c.code, 7, r), c.textPos);
        EXPECT_EQ(SliderScrollCommits(c.code, false), c.commitsByKey);
        EXPECT_FALSE(SliderScrollCommits(c.code, true));  // the mouse's release commits instead
    }
}

// Minutes between table values go to a neighbour: 11 gives position 12, which is 10 min, and 12
// gives position 13, which is 15 min. Minutes that are table values themselves, such as 3, 10 or
// 60, give 0, as do 0 and negative ones, so 0 means that there is no position to move to. In the
// other rows the short position is the time position less 7.
TEST(SliderMinutes, TimeAndShortPositions) {
    struct Case { int minutes, timePos, shortPos; };
    const Case cases[] = {
        {4, 10, 3},  {6, 11, 4},  {7, 12, 5},  {9, 12, 5},  {11, 12, 5}, {12, 13, 6}, {14, 13, 6},
        {16, 13, 6}, {21, 13, 6}, {22, 14, 7}, {29, 14, 7}, {31, 14, 7}, {44, 14, 7}, {45, 15, 8},
        {59, 15, 8}, {0, 0, 0},   {3, 0, 0},   {5, 0, 0},   {10, 0, 0},  {15, 0, 0},  {30, 0, 0},
        {60, 0, 0},  {-4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(MinutesToTimePos(c.minutes), c.timePos);
        EXPECT_EQ(MinutesToShortPos(c.minutes), c.shortPos);
    }
}

}  // namespace
