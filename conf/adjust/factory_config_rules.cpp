/*
 * Holds the rules behind the feature options and the serial number fields. Options are read by
 * position, and MergeOptions writes the chosen ones back without changing the length of the text.
 * SplitSerial turns a serial number into field texts; FirstSerialFieldOutOfRange must accept the
 * fields before BuildSerial joins them again. "X0115678" splits into "2025 - X", "1", "5" and
 * "5678", and builds back to the same text.
 */
#include "conf/adjust/factory_config_rules.h"

#include <algorithm>
#include <climits>

#include "conf/adjust/caldata_rules.h"
#include "conf/adjust/calibration_codes.h"
#include "controls/number_text_rules.h"
#include "platform/text.h"

namespace {

int IntegerValue(const std::string& text) { return static_cast<int>(ReadLeadingInteger(text, INT_MAX)); }

// The year stands first in the item because IntegerValue later reads it back from the field's
// text.
std::string YearItem(char letter) { return plat::Format("%d - %c", YearFromLetter(letter), letter); }

}  // namespace

std::string FactoryOptionsText(const std::string& deviceText) {
    std::string text = deviceText;
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

bool HasOptionPosition(const std::string& options, size_t position) { return position < options.size(); }

bool IsOptionPresent(const std::string& options, size_t position) {
    return HasOptionPosition(options, position) && options[position] == '1';
}

MergedOptions MergeOptions(const std::string& options, const std::vector<OptionChoice>& choices) {
    MergedOptions merged{options, false};
    for (const OptionChoice& choice : choices) {
        if (!HasOptionPosition(options, choice.position)) continue;
        const char c = choice.present ? '1' : '0';
        // A character other than '0' or '1' at a chosen position also counts as a change. If a
        // position is chosen twice the last choice stays, but changed remains true.
        if (merged.text[choice.position] != c) merged.changed = true;
        merged.text[choice.position] = c;
    }
    return merged;
}

std::vector<std::string> SerialYearItems() {
    std::vector<std::string> items;
    for (char c = 'A'; c <= 'Z'; ++c)
        if (IsYearLetter(c)) items.push_back(YearItem(c));
    return items;
}

SerialFields SplitSerial(const std::string& serial) {
    SerialFields fields;
    if (!serial.empty() && IsYearLetter(serial[0])) fields.year = YearItem(serial[0]);
    const int week = IntegerValue(serial.size() > 1 ? serial.substr(1, 2) : std::string());
    if (week >= 1 && week <= 52) fields.week = std::to_string(week);
    if (serial.size() > 3 && serial[3] >= '1' && serial[3] <= '7') fields.day = std::string(1, serial[3]);
    // The number is taken from the end, so in a text of five to seven characters it overlaps the
    // fields before it; four or fewer characters all go into the number.
    fields.number = serial.size() > 4 ? serial.substr(serial.size() - 4) : serial;
    fields.numberValue = IntegerValue(fields.number);
    return fields;
}

SerialField FirstSerialFieldOutOfRange(const std::string& year, const std::string& week, const std::string& day,
                                       const std::string& number) {
    const auto within = [](const std::string& text, int low, int high) {
        const int value = IntegerValue(text);
        return value >= low && value <= high;
    };
    if (!within(year, kSerialFirstYear, kSerialLastYear)) return SerialField::Year;
    if (!within(week, 1, 52)) return SerialField::Week;
    if (!within(day, 1, 7)) return SerialField::Day;
    if (!within(number, 0, 9999)) return SerialField::Number;
    return SerialField::None;
}

std::string BuildSerial(const std::string& year, const std::string& week, const std::string& day,
                        const std::string& number) {
    // The widths are minimums and cut nothing: a number of 12345 would make the serial nine
    // characters long, hence the range check beforehand.
    return plat::Format("%c%02d%d%04d", LetterFromYear(IntegerValue(year)), IntegerValue(week), IntegerValue(day),
                        IntegerValue(number));
}
