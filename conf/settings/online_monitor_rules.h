// The copy text of the online monitoring dialog, without a window.
#pragma once

#include <string>
#include <vector>

// The selected rows, each its cells in column order, as the copy command
// puts them on the clipboard: every cell followed by a tab, a line feed
// between two rows (none after the last), and every "." replaced by the
// decimal separator. No rows give an empty text.
std::string OnlineMonitorCopyText(const std::vector<std::vector<std::string>>& rows,
                                  const std::string& decimalSeparator);
