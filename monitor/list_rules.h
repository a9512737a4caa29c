// Rules of the received-line list of CKVRMonitorView: the columns, the row
// limit, when the list follows the newest row, and the pause button.
#pragma once

#include <string>

// The list's columns, all left-aligned. The date and time columns are 60 and
// 65 pixels wide, or wider where the list's font needs more for the widest
// text they hold (kWidestDateText, kWidestTimeText) with the cell's margins;
// the data column takes the rest of the rows' width as the list is first
// shown, beside the room of a vertical scroll bar: a list longer than its page
// shows no horizontal bar until the user widens a column.
extern const char* const kDateColumnHeading;  // "Date"
extern const char* const kTimeColumnHeading;  // "Time"
extern const char* const kDataColumnHeading;  // "Data"
extern const char* const kWidestDateText;     // "0000-00-00"
extern const char* const kWidestTimeText;     // "00:00:00"
constexpr int kDateColumnWidth = 60;
constexpr int kTimeColumnWidth = 65;
constexpr int kCellMargins = 12;  // a cell's text margins, both sides together
// textWidth: the widest text's width in the list's font.
int ColumnWidthFor(int columnWidth, int textWidth);
// rowsWidth: the list's client width less a vertical scroll bar's.
int DataColumnWidth(int rowsWidth, int dateWidth, int timeWidth);

// The list keeps the newest kMaxListRows rows.
constexpr int kMaxListRows = 10000;

// After a row was inserted (itemCount includes it): true when the list is to
// scroll so that the last row is fully visible. It follows while its top row
// is where the last row that it followed left it (followedTop; kNotFollowing
// when that row was not followed), whatever took room from the rows since (a
// horizontal scroll bar, a smaller window), or while the last row before the
// new one was fully visible. A user who has scrolled away keeps the view, and
// one who scrolls back to the end has it follow again.
constexpr int kNotFollowing = -1;
bool FollowsNewRow(int topIndex, int itemCount, int rowsPerPage, int followedTop);

// How many of the oldest rows (from row 0) to delete after an insertion.
int RowsOverLimit(int itemCount);

// Caption of the pause button 1006 for the paused flag: "&Start" while
// paused, "&Stop" while rows are added.
const char* PauseButtonCaption(bool paused);
