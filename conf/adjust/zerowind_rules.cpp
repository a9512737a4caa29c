#include "conf/adjust/zerowind_rules.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

double LeadingDecimal(const std::string& text) {
    // strtod would also read exponents, "inf", "nan" and hexadecimal numbers.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) number += c;
        else if (c == '.' && !point) {
            point = true;
            number += c;
        } else break;
    }
    return std::atof(number.c_str());
}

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
