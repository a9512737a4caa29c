/*
 * Turns list columns and edit texts into zero-wind offsets and formats them for storage.
 */
#include "conf/adjust/zerowind_rules.h"

#include "conf/adjust/test_run_rules.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

std::optional<double> ZeroWindProposal(const std::vector<std::string>& column, int rowsWanted) {
    return MeanOfNewest(column, rowsWanted);
}

std::optional<double> ZeroWindFieldNumber(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t");
    // Tested first because LeadingDecimal returns a plain double, which cannot say that there was
    // no number.
    if (start == std::string::npos || DecimalNumberLength(std::string_view(text).substr(start)) == 0) return std::nullopt;
    return LeadingDecimal(text);
}

std::string ZeroWindOffsetText(int path, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2lf", value);
    // 1.5 becomes "1.50" for path 2 and "1.500" for path 3; the appended digit adds no precision.
    return path >= 3 ? std::string(text) + "0" : std::string(text);
}
