// The text that CKVRMonitorView::OnCopyClipBoard puts on the clipboard for
// the selected rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One selected row: its cells in column order (as many as the list's header
// has columns).
using CopiedRow = std::vector<std::string>;

// The rows in list order: every cell followed by a TAB, CR LF between two
// rows (none after the last), and every "." replaced by the separator. No
// rows give an empty text.
std::string CopyTextOfRows(const std::vector<CopiedRow>& rows, std::string_view decimalSeparator);

// The same with the user's monetary decimal separator
// (plat::GetMonetaryDecimalSeparator, CKVRMonitorView::GetDecimalSeparator).
std::string CopyTextOfRows(const std::vector<CopiedRow>& rows);
