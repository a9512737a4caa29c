#include "monitor/list_rules.h"

const char* const kDateColumnHeading = "Date";
const char* const kTimeColumnHeading = "Time";
const char* const kDataColumnHeading = "Data";

int DataColumnWidth(int listWidth) { return listWidth - kDataColumnWidthLess; }

bool FollowsNewRow(int topIndex, int itemCount, int rowsPerPage) { return topIndex >= itemCount - rowsPerPage - 1; }

int RowsOverLimit(int itemCount) { return itemCount > kMaxListRows ? itemCount - kMaxListRows : 0; }

const char* PauseButtonCaption(bool paused) { return paused ? "&Start" : "&Stop"; }
