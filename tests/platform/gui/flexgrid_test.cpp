// The grid control: cells, bold cells, positions in twips, scrolling, and
// the events that clicks and keys raise (and that the program's own moves
// of the current cell do not).
#include <gtest/gtest.h>

#include "guitest.h"
#include "platform/gui/flexgrid.h"

using namespace plat;
using namespace plat::test;

namespace {

// Drives a grid control through its window and records the events it raises as strings, so that a
// test can check both their order and the cell they name. SetUp makes a plain child window of the
// grid's class, attaches the grid object to that window's handle and then hooks the three
// callbacks. A test either moves the current cell through setters or sends clicks and keys, and
// then reads the recorded list.
class FlexGridTest : public GuiTest {
protected:
    CWnd parent;
    CWnd* plain = nullptr;
    CFlexGrid grid;
    std::vector<std::string> events;

    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "grid", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300),
                                    nullptr, 0));
        plain = new CWnd;
        ASSERT_TRUE(plain->CreateEx(0, "FlexGrid", "Rows=40 Cols=2", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 170),
                                    &parent, 1380));
        const HWND h = plain->m_hWnd;
        // The row and column counts come from the window text given to CreateEx above, not from a
        // call on the grid: the first test expects 40 and 2 although no setter has run.
        ASSERT_TRUE(grid.SubclassWindow(h));
        parent.ShowWindow(SW_SHOW);
        grid.SetColWidth(0, 2000);
        grid.SetColWidth(1, 2050);
        grid.onMouseDown = [this](short button, short, long, long) { events.push_back("MouseDown " + std::to_string(button)); };
        grid.onSelChange = [this] { events.push_back(Cell("SelChange")); };
        grid.onScroll = [this] { events.push_back("Scroll " + std::to_string(grid.GetTopRow())); };
        Flush();
    }
    void TearDown() override {
        // The windows go first and the heap object after them. plain starts as null, so the delete
        // does no harm when SetUp stops at its first assertion.
        parent.DestroyWindow();
        delete plain;
        GuiTest::TearDown();
    }
    // Reads the current cell while the callback runs, so "SelChange 4,1" also proves that the cell
    // had already moved when the event was raised.
    std::string Cell(const char* what) {
        return std::string(what) + " " + std::to_string(grid.GetRow()) + "," + std::to_string(grid.GetCol());
    }
};

TEST_F(FlexGridTest, StoredPropertiesCellsAndClear) {
    EXPECT_EQ(grid.GetRows(), 40);
    EXPECT_EQ(grid.GetCols(), 2);
    grid.SetTextMatrix(3, 1, "12.5");
    grid.SetRow(3);
    grid.SetCol(0);
    grid.SetText("Label");
    grid.SetCellFontBold(TRUE);
    EXPECT_EQ(grid.GetTextMatrix(3, 0), "Label");
    EXPECT_EQ(grid.GetTextMatrix(3, 1), "12.5");
    grid.SetCol(1);
    EXPECT_FALSE(grid.GetCellFontBold());  // bold is a cell's, not a row's
    grid.SetTextMatrix(40, 0, "beyond");     // out of range: nothing, reads ""
    EXPECT_EQ(grid.GetTextMatrix(40, 0), "");
    EXPECT_EQ(grid.GetTextMatrix(-1, 0), "");
    grid.Clear();
    grid.SetCol(0);
    EXPECT_EQ(grid.GetTextMatrix(3, 0), "");
    EXPECT_FALSE(grid.GetCellFontBold());
    EXPECT_EQ(grid.GetRows(), 40);  // rows and widths stay
    EXPECT_EQ(grid.GetColWidth(1), 2050);
    EXPECT_TRUE(events.empty());    // the program's moves raise no event
}

TEST_F(FlexGridTest, CellPositionsInTwipsFollowScrolling) {
    grid.SetRow(2);
    grid.SetCol(1);
    EXPECT_EQ(grid.GetCellLeft(), 2000);
    EXPECT_EQ(grid.GetCellWidth(), 2050);
    EXPECT_EQ(grid.GetCellTop(), 2 * grid.GetRowHeight());
    EXPECT_TRUE(grid.GetRowIsVisible(2));
    EXPECT_FALSE(grid.GetRowIsVisible(30));
    grid.SetTopRow(25);
    EXPECT_FALSE(grid.GetRowIsVisible(2));
    EXPECT_TRUE(grid.GetRowIsVisible(30));
    grid.SetRow(30);
    // The top is counted from the first visible row, not from row 0: with row 25 on top, row 30
    // lies five row heights down.
    EXPECT_EQ(grid.GetCellTop(), 5 * grid.GetRowHeight());
    grid.SetTopRow(1000);  // clamped so that the last row ends the view
    EXPECT_TRUE(grid.GetRowIsVisible(39));
}

TEST_F(FlexGridTest, ClickRaisesMouseDownThenSelChangeOnTheCell) {
    Click(&grid, grid.GetCellRect(4, 1).CenterPoint());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "MouseDown 1");
    EXPECT_EQ(events[1], "SelChange 4,1");
    EXPECT_EQ(grid.GetRow(), 4);
    EXPECT_EQ(grid.GetCol(), 1);
}

TEST_F(FlexGridTest, KeysMoveTheCellAndScrollItIntoView) {
    Click(&grid, grid.GetCellRect(0, 1).CenterPoint());
    events.clear();
    Key(&grid, VK_DOWN);
    // Row 1 is already in view, so the move raises no Scroll event.
    EXPECT_EQ(events, (std::vector<std::string>{"SelChange 1,1"}));
    events.clear();
    Key(&grid, VK_END);
    ASSERT_EQ(events.size(), 2u);
    // rfind from position 0 is a test for a prefix. The top row after the jump depends on the row
    // height, so its number is left open; the order, scroll before selection change, is not.
    EXPECT_EQ(events[0].rfind("Scroll ", 0), 0u);
    EXPECT_EQ(events[1], "SelChange 39,1");
    EXPECT_TRUE(grid.GetRowIsVisible(39));
    EXPECT_FALSE(grid.GetRowIsVisible(0));
    SavePicture(&parent, "flexgrid");
}

}  // namespace
