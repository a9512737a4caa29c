/*
 * Joins the selected cells into one text, then replaces the decimal points in a single pass.
 */
#include "conf/settings/online_monitor_rules.h"

std::string OnlineMonitorCopyText(const std::vector<std::vector<std::string>>& rows,
                                  const std::string& decimalSeparator) {
    std::string text;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (const std::string& cell : rows[r]) text += cell + "\t";
        if (r + 1 < rows.size()) text += "\n";
    }
    std::string out;
    for (char c : text) {
        // Writing to a second string keeps an inserted separator from being scanned again.
        if (c == '.') out += decimalSeparator;
        else out += c;
    }
    return out;
}
