/*
 * Joins the cells first and replaces the dots in a second pass; the shorter overload looks up the
 * separator and calls the other.
 */
#include "monitor/copy_rules.h"

#include "platform/locale.h"

std::string CopyTextOfRows(const std::vector<CopiedRow>& rows, std::string_view decimalSeparator) {
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) text += "\r\n";
        for (const std::string& cell : rows[r]) {
            text += cell;
            text += '\t';
        }
    }
    std::string copied;
    copied.reserve(text.size());
    for (char c : text) {
        // Applies to the whole text, not just numbers: with "," as separator, "1.5" becomes "1,5".
        if (c == '.') copied += decimalSeparator;
        else copied += c;
    }
    return copied;
}

std::string CopyTextOfRows(const std::vector<CopiedRow>& rows) {
    return CopyTextOfRows(rows, plat::GetMonetaryDecimalSeparator());
}
