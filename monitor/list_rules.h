// Rules of the received-line list of CKVRMonitorView: the columns, the row
// limit, when the list follows the newest row, and the pause button.
#pragma once

#include <string>

// The list's columns, all left-aligned. The date and time columns are 60 and
// 65 pixels wide, or wider where the list's font needs more for the widest
// text they hold (kWidestDateText, kWidestTimeText) with the cell's margins;
// the data column takes the list's width at the initial update less the two
// and 5 pixels (130 at 60 and 65).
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
int DataColumnWidth(int listWidth, int dateWidth, int timeWidth);

// The list keeps the newest kMaxListRows rows.
constexpr int kMaxListRows = 10000;

// After a row was inserted (itemCount includes it): true when the list is to
// scroll so that the last row is fully visible. A user who has scrolled back
// more than a page keeps the view.
bool FollowsNewRow(int topIndex, int itemCount, int rowsPerPage);

// How many of the oldest rows (from row 0) to delete after an insertion.
int RowsOverLimit(int itemCount);

// Caption of the pause button 1006 for the paused flag: "&Start" while
// paused, "&Stop" while rows are added.
const char* PauseButtonCaption(bool paused);
