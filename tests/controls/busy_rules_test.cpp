/*
 * Checks a busy indicator's stepping, setters and block layout as plain functions on a BusyState,
 * with no window or thread. A state from MakeBusyState goes through the setters, then is either
 * stepped by BusyStep or handed with a BusyLayout to BusyBlockLooks, which gives the rectangle,
 * highlight and partial fill of the blocks. The order of calls matters: the busy type sets the
 * direction, the fill type sets the run length, and BusyResetPosition chooses its start from what
 * was set before it.
 */
#include "controls/busy_rules.h"

#include <gtest/gtest.h>

namespace {

// Works on a copy of the state, so the caller's position and direction stay as they were. The
// position is recorded after the step, so out[0] is the result of the first step and the start
// itself is not in the list.
std::vector<int> Positions(BusyState s, int steps) {
    std::vector<int> out;
    for (int i = 0; i < steps; ++i) {
        BusyStep(s);
        out.push_back(s.position);
    }
    return out;
}

TEST(BusySteps, BounceWrapAndReverseWrapSequences) {
    BusyState bounce = MakeBusyState(10, 0);
    // The turn does not show an end block twice: 8, 9, 8 at the top and 1, 0, 1 at the bottom.
    EXPECT_EQ(Positions(bounce, 20), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}));

    BusyState wrap = MakeBusyState(10, 0);
    BusySetBusyType(wrap, kBusyWrap);
    EXPECT_EQ(Positions(wrap, 20), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));

    BusyState reverse = MakeBusyState(10, 0);
    BusySetBusyType(reverse, kBusyReverseWrap);
    // The reset puts a reverse wrap one past the last block, so that the first step lands on block
    // 9 and no block is skipped.
    BusyResetPosition(reverse);
    EXPECT_EQ(reverse.position, 10);
    EXPECT_EQ(reverse.direction, -1);
    EXPECT_EQ(Positions(reverse, 12), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8}));
}

TEST(BusySteps, RunOfFillType2TurnsAtTheRunsEnd) {
    BusyState s = MakeBusyState(10, 0);
    BusySetFillType(s, kFillRun);
    // The run length is blocks times fill steps: 50 is 10 blocks of 5 steps, and with 10 steps
    // below it becomes 100 at once.
    EXPECT_EQ(s.runLength, 50);
    std::vector<int> run = Positions(s, 60);
    // run[i] is the position after i + 1 steps. Step 49 reaches 49, the last position of the run,
    // step 50 turns to 48, and step 60 is down at 38.
    EXPECT_EQ(run[48], 49);
    EXPECT_EQ(run[49], 48);
    EXPECT_EQ(run[59], 38);

    BusySetBusyType(s, kBusyReverseWrap);
    BusyResetPosition(s);
    EXPECT_EQ(s.position, 50);
    BusySetFillSteps(s, 10);
    EXPECT_EQ(s.runLength, 100);
}

// A position beyond the row (set by SetPos, or left over when the row got
// fewer blocks) wraps back into it at the next step.
TEST(BusySteps, PositionBeyondTheRowComesBack) {
    BusyState wrap = MakeBusyState(10, 15);
    BusySetBusyType(wrap, kBusyWrap);
    // The step goes to the first block and does not take a remainder: 15 leads to 0, not to 16 %
    // 10 = 6.
    EXPECT_EQ(Positions(wrap, 2), (std::vector<int>{0, 1}));
    BusyState reverse = MakeBusyState(10, -3);
    BusySetBusyType(reverse, kBusyReverseWrap);
    EXPECT_EQ(Positions(reverse, 2), (std::vector<int>{9, 8}));
}

TEST(BusySetters, ModeTypeAndFillType) {
    BusyState s = MakeBusyState(10, 0);
    BusySetBusyType(s, kBusyReverseWrap);
    EXPECT_EQ(s.direction, -1);
    EXPECT_TRUE(BusySetMode(s, kProgressMode));
    EXPECT_EQ(s.direction, 1);
    BusySetBusyType(s, kBusyReverseWrap);  // no direction change outside busy mode
    EXPECT_EQ(s.direction, 1);
    BusySetFillType(s, kFillRun);          // busy mode only
    EXPECT_EQ(s.fillType, kFillSingleBlock);
    EXPECT_FALSE(BusySetMode(s, 3));
    EXPECT_EQ(s.mode, kProgressMode);
    // 70 lies outside the row, so the 0 below can only come from the reset. In progress mode the
    // start is 0 although a reverse wrap was chosen earlier.
    s.position = 70;
    BusyResetPosition(s);
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(Positions(s, 2), (std::vector<int>{1, 2}));  // progress steps count up
}

// Gives the indexes of the blocks that are highlighted as a whole. A partly filled block is not
// among them; its fill is in the partial rectangle.
std::vector<int> HighlightedBlocks(const std::vector<BusyBlockLook>& looks) {
    std::vector<int> out;
    for (size_t i = 0; i < looks.size(); ++i)
        if (looks[i].highlighted) out.push_back(static_cast<int>(i));
    return out;
}

TEST(BusyBlocks, LayoutOfTheRow) {
    BusyLayout layout = BusyRecalcLayout(100, 12, 10, 1);
    // The gap is taken off every block, the last one too: 100 / 10 - 1 = 9. Block 9 therefore ends
    // at 99 and leaves the last pixel column free.
    EXPECT_DOUBLE_EQ(layout.blockWidth, 9.0);
    EXPECT_DOUBLE_EQ(layout.blockHeight, 12.0);
    std::vector<BusyBlockLook> looks = BusyBlockLooks(MakeBusyState(10, -1), layout);
    ASSERT_EQ(looks.size(), 10u);
    EXPECT_EQ(looks[0].rect, (PixelRect{0, 0, 9, 12}));
    EXPECT_EQ(looks[1].rect, (PixelRect{10, 0, 19, 12}));
    EXPECT_EQ(looks[9].rect, (PixelRect{90, 0, 99, 12}));

    // Fractional widths accumulate as doubles and are cut per rectangle.
    looks = BusyBlockLooks(MakeBusyState(10, -1), BusyRecalcLayout(105, 12, 10, 1));
    // Here a block is 9.5 wide and starts every 10.5 pixels. Block 1 runs from 10.5 to 20, cut to
    // 10 and 20; block 3 runs from 31.5 to 41, cut to 31 and 41.
    EXPECT_EQ(looks[1].rect, (PixelRect{10, 0, 20, 12}));
    EXPECT_EQ(looks[3].rect, (PixelRect{31, 0, 41, 12}));

    EXPECT_TRUE(BusyBlockLooks(MakeBusyState(0, 0), BusyRecalcLayout(100, 12, 0, 1)).empty());
}

TEST(BusyBlocks, SingleBlockOfBusyMode) {
    BusyLayout layout = BusyRecalcLayout(100, 12, 10, 1);
    EXPECT_EQ(HighlightedBlocks(BusyBlockLooks(MakeBusyState(10, 3), layout)), (std::vector<int>{3}));
    EXPECT_TRUE(HighlightedBlocks(BusyBlockLooks(MakeBusyState(10, -1), layout)).empty());
    EXPECT_TRUE(HighlightedBlocks(BusyBlockLooks(MakeBusyState(10, 10), layout)).empty());
}

TEST(BusyBlocks, ProgressBlocks) {
    BusyLayout layout = BusyRecalcLayout(100, 12, 10, 1);
    // lastWhole is the last fully highlighted block, -1 for none. partial is the fill of the block
    // right after it, empty when the position falls on a block's edge.
    struct Case { int lower, upper, pos; int lastWhole; PixelRect partial; };
    // Position 45 of 0..100 is 4.5 blocks. Half of block 4 is 4 whole pixels of 9, counted from
    // its inner left edge at 41, which gives 41 to 45.
    const Case cases[] = {
        {0, 100, 45, 3, {41, 1, 45, 11}},  // blocks 0-3, block 4 half filled
        {0, 100, 0, -1, {}},
        {0, 100, 5, -1, {1, 1, 5, 11}},
        {0, 100, 10, 0, {}},
        {0, 100, 99, 8, {91, 1, 98, 11}},  // 8 of 9 pixels, held one pixel inside
        {0, 100, 100, 9, {}},
        {0, 100, 150, 9, {}},              // beyond the range: full
        {0, 100, -5, -1, {}},
        {0, 200, 50, 1, {21, 1, 25, 11}},
        {7, 7, 5, -1, {}},                 // empty range: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " at " << c.pos);
        BusyState s = MakeBusyState(10, 0);
        BusySetMode(s, kProgressMode);
        s.lower = c.lower;
        s.upper = c.upper;
        s.position = c.pos;
        std::vector<BusyBlockLook> looks = BusyBlockLooks(s, layout);
        std::vector<int> expected;
        for (int i = 0; i <= c.lastWhole; ++i) expected.push_back(i);
        EXPECT_EQ(HighlightedBlocks(looks), expected);
        for (size_t i = 0; i < looks.size(); ++i) {
            // Blocks other than this one must have an empty partial. With lastWhole at 9 no index
            // matches, so a full row may not show a partial fill anywhere.
            bool partialHere = static_cast<int>(i) == c.lastWhole + 1;
            EXPECT_EQ(looks[i].partial, partialHere ? c.partial : PixelRect{}) << "block " << i;
        }
    }
}

TEST(BusyBlocks, RunOfBusyFillType2) {
    BusyState s = MakeBusyState(10, 0);
    BusySetFillType(s, kFillRun);
    s.position = 22;  // 4.4 of the 10 blocks of a run of 50
    std::vector<BusyBlockLook> looks = BusyBlockLooks(s, BusyRecalcLayout(100, 12, 10, 1));
    EXPECT_EQ(HighlightedBlocks(looks), (std::vector<int>{0, 1, 2, 3}));
    // 0.4 of 9 pixels is 3 whole ones, so the fill goes from 41 to 44.
    EXPECT_EQ(looks[4].partial, (PixelRect{41, 1, 44, 11}));
}

}  // namespace
