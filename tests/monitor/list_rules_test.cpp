#include "monitor/list_rules.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

struct FollowCase {
    const char* what;
    int top, count, perPage, followedTop;
    bool follows;
};

// count includes the row just inserted; followedTop is where the last row
// that the list followed left its top row.
TEST(LineList, FollowsTheNewestRowUntilTheUserScrollsAway) {
    const FollowCase cases[] = {
        {"the first row", 0, 1, 20, kNotFollowing, true},
        {"shorter than a page", 0, 15, 20, 0, true},
        {"the last row was in view", 80, 101, 20, 80, true},
        {"scrolled to the last page", 80, 101, 20, kNotFollowing, true},
        {"scrolled to the end again", 81, 101, 20, kNotFollowing, true},
        {"scrolled back a row", 79, 101, 20, 80, false},
        {"scrolled to the top of a long list", 0, 10001, 20, kNotFollowing, false},
        // A horizontal scroll bar (or a smaller window) took a row's room:
        // the top row stayed where the list left it, the last row is hidden.
        {"a bar took the bottom row", 80, 101, 19, 80, true},
        {"a bar took three rows", 80, 101, 17, 80, true},
        {"a bar came while the list was short", 0, 20, 19, 0, true},
        {"scrolled back a row with the bar shown", 79, 101, 19, 80, false},
        {"scrolled back, then the bar came", 60, 101, 19, kNotFollowing, false},
    };
    for (const FollowCase& c : cases)
        EXPECT_EQ(FollowsNewRow(c.top, c.count, c.perPage, c.followedTop), c.follows) << c.what;
}

TEST(LineList, KeepsTheNewest10000Rows) {
    EXPECT_EQ(RowsOverLimit(9999), 0);
    EXPECT_EQ(RowsOverLimit(10000), 0);
    EXPECT_EQ(RowsOverLimit(10001), 1);

    // The view's insertion: append, then delete row 0 while over the limit.
    std::deque<int> rows;
    for (int i = 0; i <= kMaxListRows; ++i) {
        rows.push_back(i);
        for (int n = RowsOverLimit(static_cast<int>(rows.size())); n > 0; --n) rows.pop_front();
    }
    EXPECT_EQ(rows.size(), 10000u);
    EXPECT_EQ(rows.front(), 1);
    EXPECT_EQ(rows.back(), 10000);
}

TEST(LineList, PauseCaptionAndDataColumn) {
    EXPECT_STREQ(PauseButtonCaption(true), "&Start");
    EXPECT_STREQ(PauseButtonCaption(false), "&Stop");
    EXPECT_EQ(DataColumnWidth(600, kDateColumnWidth, kTimeColumnWidth), 475);
    EXPECT_EQ(DataColumnWidth(600, 80, kTimeColumnWidth), 455);
    EXPECT_EQ(ColumnWidthFor(kDateColumnWidth, 40), 60);  // the text fits: the column keeps its width
    EXPECT_EQ(ColumnWidthFor(kDateColumnWidth, 70), 82);  // the text and the cell's margins
}

}  // namespace
