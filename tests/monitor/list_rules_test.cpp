#include "monitor/list_rules.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

struct FollowCase {
    int top, count, perPage;
    bool follows;
};

// count includes the row just inserted.
TEST(LineList, FollowsTheNewestRowOnlyWithinAPageOfTheEnd) {
    const FollowCase cases[] = {
        {0, 1, 20, true},       // first row
        {0, 15, 20, true},      // shorter than a page
        {80, 101, 20, true},    // the last page was shown
        {81, 101, 20, true},
        {79, 101, 20, false},   // scrolled back more than a page
        {0, 10001, 20, false},  // scrolled to the top of a long list
    };
    for (const FollowCase& c : cases)
        EXPECT_EQ(FollowsNewRow(c.top, c.count, c.perPage), c.follows) << c.top << " " << c.count << " " << c.perPage;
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
    EXPECT_EQ(DataColumnWidth(600, kDateColumnWidth, kTimeColumnWidth), 470);
    EXPECT_EQ(DataColumnWidth(600, 80, kTimeColumnWidth), 450);
    EXPECT_EQ(ColumnWidthFor(kDateColumnWidth, 40), 60);  // the text fits: the column keeps its width
    EXPECT_EQ(ColumnWidthFor(kDateColumnWidth, 70), 82);  // the text and the cell's margins
}

}  // namespace
