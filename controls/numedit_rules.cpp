/*
 * Validates typed numbers, chooses how many decimals to show and steps values within a range.
 * NumValidate does the judging, and NumReadValue and NumCheckEditedText turn its code into a value
 * or an action. For display, the decimals found by NumDecimalsNeeded feed NumGrowDigits, whose
 * count goes to NumValueText. Nothing is kept between calls, so the caller must store the digit
 * count.
 */
#include "controls/numedit_rules.h"

#include <cmath>
#include <cstdlib>

#include "controls/number_text_rules.h"
#include "platform/text.h"

const char* const kMsgNumOutOfRange = "Given value is out of range.\n";
const char* const kMsgNumNotNumber = "Characters must be a number.\n";

int NumValidate(std::string_view text, double min, double max) {
    // Tested before parsing, since a sign without digits would otherwise count as not a number.
    if (text == "+" || text == "-") return kNumLoneSign;
    std::optional<double> v = ReadDecimalNumber(text);
    if (!v) return kNumNotANumber;
    if (*v > max || *v < min) return kNumOutOfRange;
    return kNumValid;
}

const char* NumValidateMessage(int result) {
    switch (result) {
    case kNumOutOfRange: return kMsgNumOutOfRange;
    case kNumNotANumber: return kMsgNumNotNumber;
    default: return nullptr;
    }
}

double NumReadValue(std::string_view text, double min, double max) {
    if (NumValidate(text, min, max) != kNumValid) return min;
    // kNumValid means that the same text has already parsed, so the optional holds a value here.
    return *ReadDecimalNumber(text);
}

bool NumValueFits(double value, double min, double max) { return value >= min && value <= max; }

// 0.25 prints as "0.2500000000": the point is at 1 and the last nonzero digit at 3, giving 2. For
// 3 the search stops at the point itself, giving 0.
int NumDecimalsNeeded(double v) {
    std::string text = FormatNumber("%.10lf", v);
    size_t point = text.find('.');
    if (point == std::string::npos) return 0;
    size_t last = text.find_last_not_of('0');
    return last > point ? static_cast<int>(last - point) : 0;
}

uint8_t NumGrowDigits(uint8_t digits, double v) {
    int needed = NumDecimalsNeeded(v);
    return needed > digits ? static_cast<uint8_t>(needed) : digits;
}

std::string NumFormatFor(uint8_t digits) { return plat::Format("%%.%dlf", digits); }

std::string NumValueText(double v, uint8_t digits) { return FormatNumber(NumFormatFor(digits), v); }

double NumChangeValue(double value, int steps, double step, double min, double max) {
    double v = value + steps * step;
    if (v > max) v = max;
    if (v < min) v = min;
    return v;
}

bool NumSwallowsChar(char c) { return c == ' ' || c == '\t'; }

NumEditAction NumCheckEditedText(std::string_view newText, double min, double max) {
    switch (NumValidate(newText, min, max)) {
    case kNumNotANumber: return NumEditAction::Restore;
    case kNumValid: return NumEditAction::UpdateDigits;
    default: return NumEditAction::Keep;
    }
}

int NumSpinStartPos(int pos, int delta) {
    // Widened first because the magnitude of the lowest int does not fit an int. With delta 1,
    // position 1 restarts at 500 and position 2 stays.
    long long reach = std::llabs(static_cast<long long>(delta));
    if (pos <= kSpinLowest + reach || pos >= kSpinHighest - reach) return kSpinCentre;
    return pos;
}
