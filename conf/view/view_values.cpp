/*
 * Small text helpers: exact matching against a short name list, and reading a leading integer as
 * int.
 */
#include "conf/view/view_values.h"

#include <climits>

#include "controls/number_text_rules.h"

bool IsOneOf(const std::string& text, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (text == name) return true;
    return false;
}

int LeadingInt(const std::string& text) { return static_cast<int>(ReadLeadingInteger(text, INT_MAX)); }
