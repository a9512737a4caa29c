#include "conf/adjust/zerowind_rules.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

double ZeroWindProposal(const std::vector<std::string>& column, int rowsWanted) {
    const int rows = static_cast<int>(column.size());
    const int n = rowsWanted > rows ? rows : rowsWanted;
    if (n < 1) return -1;
    double sum = 0;
    for (int row = rows - n; row < rows; ++row) sum += LeadingDecimal(column[row]);
    return sum / n;
}

std::string ZeroWindOffsetText(int path, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2lf", value);
    return path >= 3 ? std::string(text) + "0" : std::string(text);
}
