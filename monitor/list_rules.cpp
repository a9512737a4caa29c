/*
 * Holds the small calculations behind the received-line list: column widths, when to scroll, how
 * many rows to drop and the button's caption. The functions keep no state and touch no control, so
 * the caller passes in what it measured.
 */
#include "monitor/list_rules.h"

#include <algorithm>

const char* const kDateColumnHeading = "Date";
const char* const kTimeColumnHeading = "Time";
const char* const kDataColumnHeading = "Data";

const char* const kWidestDateText = "0000-00-00";
const char* const kWidestTimeText = "00:00:00";

int ColumnWidthFor(int columnWidth, int textWidth) { return std::max(columnWidth, textWidth + kCellMargins); }

int DataColumnWidth(int rowsWidth, int dateWidth, int timeWidth) { return rowsWidth - dateWidth - timeWidth; }

bool FollowsNewRow(int topIndex, int itemCount, int rowsPerPage, int followedTop) {
    // With 101 rows after the insertion and 20 to a page the bound is 80: the old last row, 99,
    // was fully visible from there.
    return topIndex == followedTop || topIndex >= itemCount - rowsPerPage - 1;
}

int RowsOverLimit(int itemCount) { return itemCount > kMaxListRows ? itemCount - kMaxListRows : 0; }

const char* PauseButtonCaption(bool paused) { return paused ? "&Start" : "&Stop"; }
