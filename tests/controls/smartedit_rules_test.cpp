/*
 * Checks the decision functions of the smart edit and its linked slider with plain values, so no
 * window is needed. The edit's side runs from character classes and masks, through the text shown
 * for a position, to reading a typed text back as a position. The slider's side turns a scroll
 * code and a state into an edit update. Two sample ranges, one in seconds and one in floating
 * point, are used for both directions of the text conversion, so their numbers must stay
 * consistent with each other.
 */
#include "controls/smartedit_rules.h"

#include <gtest/gtest.h>

#include "controls/scroll_rules.h"

namespace {

TEST(SmartEditChars, ClassesAndMasks) {
    struct Case { char c; uint16_t cls; };
    // The two control characters have every class bit set, so they pass whichever mask is in
    // force; that keeps backspace working in an integer edit.
    const Case cases[] = {
        {'\b', 0xFFFF}, {'\x01', 0xFFFF}, {'0', 0x15}, {'9', 0x15}, {'s', 0x32}, {'M', 0x32}, {'e', 0x06},
        {'E', 0x06},    {'a', 0x02},      {'Z', 0x02}, {' ', 0x38}, {'-', 0x14}, {'.', 0x04}, {'_', 0x28},
        {'+', 0x08},    {',', 0x08},      {'\xB0', 0x08},
    };
    // The cast prints '\xB0' as 176 instead of a negative number where char is signed.
    for (const Case& c : cases) EXPECT_EQ(SmartCharClass(c.c), c.cls) << int(static_cast<unsigned char>(c.c));

    struct Accept { uint16_t mask; const char* accepted; const char* refused; };
    const Accept accepts[] = {
        {kSmartIntMask, "0123456789\b", "-.a sm+"},
        {kSmartSignedIntMask, "0123456789- sm", ".a+"},  // blanks and unit letters share bit 0x10
        {kSmartFloatMask, "0123456789-.eE", "a s+,"},
        {kSmartTimeMask, "0123456789 sSmM_-", ".ae+"},
    };
    for (const Accept& a : accepts) {
        for (const char* c = a.accepted; *c; ++c) EXPECT_TRUE(SmartAccepts(a.mask, *c)) << a.mask << " " << *c;
        for (const char* c = a.refused; *c; ++c) EXPECT_FALSE(SmartAccepts(a.mask, *c)) << a.mask << " " << *c;
    }
    EXPECT_EQ(SmartIntMaskFor(-5), kSmartSignedIntMask);
    EXPECT_EQ(SmartIntMaskFor(0), kSmartIntMask);
}

// One slider step is one second here, and the maximum of 3600 is exactly 60 minutes, the limit
// that the "Off" cases below rely on.
SmartRange TimeRange() {
    SmartRange r;
    r.min = 0;
    r.max = 3600;
    r.intSpan = 3600;
    return r;
}

// A position p stands for fmin + p * fspan / intSpan: 500 gives -5 + 500 * 20 / 1000 = 5.00. fspan
// must equal fmax - fmin.
SmartRange FloatRange() {
    SmartRange r;
    r.floatMode = true;
    r.intSpan = 1000;
    r.fmin = -5;
    r.fmax = 15;
    r.fspan = 20;
    r.format = "%.2lf";
    return r;
}

TEST(SmartEditTexts, ValueAndMinuteTexts) {
    EXPECT_EQ(SmartValueText(TimeRange(), 45), "45 s");
    EXPECT_EQ(SmartValueText(TimeRange(), 59), "59 s");
    EXPECT_EQ(SmartValueText(TimeRange(), 60), "1 m");
    // Minutes are whole and the rest is dropped: 150 s is 2 m.
    EXPECT_EQ(SmartValueText(TimeRange(), 150), "2 m");
    EXPECT_EQ(SmartValueText(FloatRange(), 500), "5.00");
    EXPECT_EQ(SmartValueText(FloatRange(), 0), "-5.00");

    SmartMinutes m = SmartMinutesText(TimeRange(), 5);
    EXPECT_EQ(m.text, "5 m");
    EXPECT_FALSE(m.sliderToMax);
    EXPECT_EQ(SmartMinutesText(TimeRange(), 60).text, "60 m");
    // 61 minutes are 3660 s, past the maximum, so the text becomes "Off" and current falls back to
    // 3600 / 60 = 60.
    m = SmartMinutesText(TimeRange(), 61);
    EXPECT_EQ(m.text, "Off");
    EXPECT_EQ(m.current, 60);
    EXPECT_TRUE(m.sliderToMax);
}

TEST(SmartEditTexts, ReadingTheText) {
    struct Case { const char* text; int current; bool clamped; };
    // "Off" reads as the maximum without counting as clamped, while "61 m" (3660 s) does count.
    // The twenty-digit number doesn't fit an int and must still end at the maximum instead of
    // wrapping round.
    const Case cases[] = {
        {"45 s", 45, false}, {"5", 5, false},     {"90", 90, false},    {"2 m", 120, false},
        {"Off", 3600, false}, {"61 m", 3600, true}, {"-5", 0, true},    {"", 0, false},
        {"99999999999999999999 m", 3600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SmartReading r = SmartReadText(TimeRange(), c.text);
        EXPECT_EQ(r.current, c.current);
        EXPECT_EQ(r.clamped, c.clamped);
    }
    // (5 - -5) / 20 * 1000 = 500; the 20 below lies above fmax and is held at the last position.
    SmartReading f = SmartReadText(FloatRange(), "5.00");
    EXPECT_EQ(f.current, 500);
    EXPECT_FALSE(f.clamped);
    f = SmartReadText(FloatRange(), "20");
    EXPECT_EQ(f.current, 1000);
    EXPECT_TRUE(f.clamped);
}

TEST(LinkSlider, PositionsAndScrollUpdates) {
    EXPECT_EQ(LinkTimeIndexToSeconds(4), 5);
    EXPECT_EQ(LinkTimeIndexToSeconds(9), 61);
    EXPECT_EQ(LinkTimeIndexToSeconds(0), 0);
    EXPECT_EQ(LinkTimeIndexToSeconds(10), 0);

    LinkSliderState s{0, 100, false, true, false, 0};
    EXPECT_EQ(LinkSliderPos(s, 30, 0), 30);
    s.linear = false;
    EXPECT_EQ(LinkSliderPos(s, 30, 0), 70);
    s.vertical = true;
    // A vertical slider is mirrored about both ends of its range: 10 + 100 - 30 = 80.
    EXPECT_EQ(LinkSliderPos({10, 100, true, true, false, 0}, 30, 0), 80);
    LinkSliderState t{0, 3600, false, true, true, 0};
    EXPECT_EQ(LinkSliderPos(t, 30, 3590), 30);    // within the last minute: linear
    EXPECT_EQ(LinkSliderPos(t, 30, 100), 3570);   // further left: counted from the far end

    LinkSliderState v{0, 100, true, true, false, 0};
    EXPECT_EQ(LinkVScrollValue(v, kScrollLineDown, 30, 0), 70);
    EXPECT_EQ(LinkVScrollValue(v, kScrollThumbTrack, 30, 40), 60);
    EXPECT_EQ(LinkVScrollValue(v, kScrollEnd, 30, 40), std::nullopt);

    // Positions count down from the far end: at 3590, 10 s are left, which is still shown as
    // seconds; at 3000 the update switches to minutes.
    LinkSliderState h{0, 3600, false, false, true, 3};
    LinkEditUpdate u = LinkHScrollUpdate(h, kScrollLineLeft, 3590, 0, 0, false);
    EXPECT_EQ(u.kind, LinkEditUpdate::Value);
    EXPECT_EQ(u.n, 10);
    u = LinkHScrollUpdate(h, kScrollLineRight, 3000, 0, 0, false);
    EXPECT_EQ(u.kind, LinkEditUpdate::Minutes);
    EXPECT_EQ(u.n, 9);
    // A page moves one entry through the time table, from index 3 to 4, and n is that entry's 5
    // minutes.
    u = LinkHScrollUpdate(h, kScrollPageLeft, 0, 0, 0, false);
    EXPECT_EQ(u.timeIndex, 4);
    EXPECT_EQ(u.n, 5);
    u = LinkHScrollUpdate({0, 3600, false, false, true, 9}, kScrollPageLeft, 0, 0, 0, true);
    EXPECT_EQ(u.timeIndex, 9);  // held at the far end
    EXPECT_EQ(u.kind, LinkEditUpdate::Minutes);
    EXPECT_EQ(u.n, 61);         // beyond the maximum's minutes: "Off"
    u = LinkHScrollUpdate(h, kScrollThumbTrack, 0, 3700, 0, false);
    EXPECT_EQ(u.n, 0);          // max - tracked, held within the range
    u = LinkHScrollUpdate(h, kScrollLeft, 0, 0, 0, false);
    EXPECT_EQ(u.kind, LinkEditUpdate::Minutes);
    EXPECT_EQ(u.n, 3600);
    EXPECT_EQ(u.timeIndex, 9);
    // The scroll to the right end passes the caller's 7 through as n, then asks for "0 s" as the
    // final text and puts the index back to 0.
    u = LinkHScrollUpdate(h, kScrollRight, 3600, 0, 7, false);
    EXPECT_EQ(u.n, 7);
    EXPECT_EQ(u.thenText, "0 s");
    EXPECT_EQ(u.timeIndex, 0);
    EXPECT_EQ(LinkHScrollUpdate(h, kScrollEnd, 0, 0, 0, false).kind, LinkEditUpdate::None);
}

}  // namespace
