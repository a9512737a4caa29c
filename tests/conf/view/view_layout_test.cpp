/*
 * Checks the geometry of the four stacked panels: how far the lower ones move when one is shown or
 * hidden, where each group box then stands, and which box a point hits. The moves and the spans
 * have to agree, as the view shifts controls by the one and draws boxes by the other.
 */
#include "conf/view/view_layout.h"

#include <gtest/gtest.h>

namespace {

using Moves = std::array<int, kFamilyCount>;

TEST(PanelLayout, MovesThePanelsBelowAShownOrHiddenPanel) {
    struct Case { int code; Moves moves; };
    // Odd codes show a panel and even ones hide it, with the same distance and opposite sign; 0
    // and 7 move nothing.
    const Case cases[] = {
        {0, {0, 0, 0, 0}},      {1, {0, 113, 113, 113}},  {2, {0, -113, -113, -113}}, {3, {0, 0, 76, 76}},
        {4, {0, 0, -76, -76}},  {5, {0, 0, 0, 139}},      {6, {0, 0, 0, -139}},       {7, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(PanelMoves(c.code), c.moves) << c.code;
}

TEST(PanelLayout, PlacesTheGroupBoxes) {
    PanelFlags all;
    EXPECT_EQ(GroupBoxSpan(kWindFamily, all), (BoxSpan{7, 137}));
    EXPECT_EQ(GroupBoxSpan(kPtuFamily, all), (BoxSpan{143, 239}));
    EXPECT_EQ(GroupBoxSpan(kRainFamily, all), (BoxSpan{245, 400}));
    EXPECT_EQ(GroupBoxSpan(kAnalogFamily, all), (BoxSpan{406, 506}));

    PanelFlags noWind;
    noWind.panel[kWindFamily] = false;
    EXPECT_EQ(GroupBoxSpan(kWindFamily, noWind), (BoxSpan{7, 25}));  // 18 pixels, caption only
    EXPECT_EQ(GroupBoxSpan(kPtuFamily, noWind), (BoxSpan{30, 126}));

    PanelFlags none;
    none.panel = {false, false, false, false};
    // With wind and PTU both collapsed, the rain box starts at 245 - 113 - 76 = 56.
    EXPECT_EQ(GroupBoxSpan(kRainFamily, none), (BoxSpan{56, 74}));
    EXPECT_EQ(GroupBoxSpan(kAnalogFamily, none), (BoxSpan{78, 97}));
}

TEST(PanelLayout, HitsAGroupBoxEdgesIncluded) {
    const std::array<BoxRect, kFamilyCount> boxes = {{{11, 7, 400, 25}, {11, 30, 400, 126}, {11, 132, 400, 287},
                                                       {11, 293, 400, 393}}};
    struct Case { int x, y, panel; };
    const Case cases[] = {{11, 7, 0}, {400, 25, 0}, {401, 25, -1}, {200, 26, -1}, {200, 126, 1}, {200, 393, 3},
                          {10, 300, -1}};
    for (const Case& c : cases) EXPECT_EQ(PanelAtPoint(boxes, c.x, c.y), c.panel) << c.x << "," << c.y;
}

}  // namespace
