// Rules of the received-line list of CKVRMonitorView: the columns, the row
// limit, when the list follows the newest row, and the pause button.
#pragma once

#include <string>

// The list's columns, all left-aligned; the data column takes the list's
// width at the initial update less kDataColumnWidthLess.
extern const char* const kDateColumnHeading;  // "Date"
extern const char* const kTimeColumnHeading;  // "Time"
extern const char* const kDataColumnHeading;  // "Data"
constexpr int kDateColumnWidth = 60;
constexpr int kTimeColumnWidth = 65;
constexpr int kDataColumnWidthLess = 130;
int DataColumnWidth(int listWidth);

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
