/*
 * Checks the arithmetic of a progress window: percentage and caption, the boxes of text, bar and
 * button, and whether a saved position can be used.
 */
#include "controls/progresswnd_rules.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

TEST(ProgressWnd, PercentAndCaption) {
    struct Case { int pos, lower, upper, percent; };
    // An empty or reversed range gives 0, which also avoids a division by zero.
    const Case cases[] = {
        {50, 0, 200, 25}, {0, 0, 100, 0}, {100, 0, 100, 100}, {33, 0, 99, 33}, {5, 10, 10, 0}, {5, 10, 2, 0},
        {INT_MAX, 0, INT_MAX, 100},  // no overflow in position x 100
    };
    for (const Case& c : cases) EXPECT_EQ(ProgressPercent(c.pos, c.lower, c.upper), c.percent) << c.pos << " " << c.upper;
    EXPECT_EQ(ProgressCaption("Progress", 25), "Progress [25%]");
}

TEST(ProgressWnd, LayoutOfTextBarAndButton) {
    EXPECT_EQ(ProgressMeasureText(1), "M");
    EXPECT_EQ(ProgressMeasureText(4), "M\nM\nM\nM");
    // Text of 4 lines 52 pixels high, " Cancel   " 60 x 13, edges 2 x 2.
    ProgressLayout l = ProgressLayoutBox(390, 52, 60, 13, 2, 2);
    // Margins and gaps are 10. The button is 68 x 19 and sits at the right, 332 to 400. The bar
    // ends 10 before it, at 322, and is lower by the edge of 2 at top and bottom: 74 to 89.
    EXPECT_EQ(l.text, (PixelRect{10, 10, 400, 62}));
    EXPECT_EQ(l.button, (PixelRect{332, 72, 400, 91}));
    EXPECT_EQ(l.bar, (PixelRect{10, 74, 322, 89}));
    EXPECT_EQ(l.clientWidth, 410);
    EXPECT_EQ(l.clientHeight, 52 + 19 + 30);
}

TEST(ProgressWnd, SavedPositionMustBeOnTheScreen) {
    EXPECT_TRUE(ProgressPosOnScreen(0, 0, 1920, 1080));
    // The last pixel still counts; the width and height themselves are already outside.
    EXPECT_TRUE(ProgressPosOnScreen(1919, 1079, 1920, 1080));
    EXPECT_FALSE(ProgressPosOnScreen(1920, 100, 1920, 1080));
    EXPECT_FALSE(ProgressPosOnScreen(100, 1080, 1920, 1080));
    EXPECT_FALSE(ProgressPosOnScreen(-1, -1, 1920, 1080));  // nothing saved yet
}

}  // namespace
