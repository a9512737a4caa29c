/*
 * Reads stored setting texts as integers, with 0 for what cannot be read, and writes seconds as
 * interval text.
 */
#include "conf/settings/settings_values.h"

#include <cctype>
#include <climits>

#include "platform/text.h"

bool HasStoredValue(const std::string& value) { return !value.empty() && value != "#"; }

int DecimalValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so value cannot overflow however long the text is.
        if (value > INT_MAX) return 0;  // no integer the dialog could show
    }
    return static_cast<int>(negative ? -value : value);
}

std::string IntervalFillText(int seconds) {
    // 60 itself stays "60 s", while 120 becomes "2 m".
    if (seconds > 60 && seconds % 60 == 0) return plat::Format("%d m", seconds / 60);
    return plat::Format("%d s", seconds);
}
