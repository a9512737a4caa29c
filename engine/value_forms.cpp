/*
 * Judges setting values by the command code and property id they belong to. ReadsAsItsForm tests
 * the forms in a fixed order: printable characters, selection strings, dictionary choices, then
 * numbers. The first form that applies to the property decides, so a setting with choices does not
 * reach the number test even if DeviceNumberRangeOf lists it. The functions keep no state between
 * calls.
 */
#include "engine/value_forms.h"

#include <algorithm>
#include <limits>

namespace {

bool IsOneOf(const std::string& text, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return text == name; });
}

bool IsWholeNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsSelectionString(const std::string& command, const std::string& id) {
    return (id == "R" && IsOneOf(command, {"WU", "TU", "RU", "IU", "SU"})) || (command == "XF" && id == "f");
}

}  // namespace

bool IsPairOf(const std::string& command, const std::string& id, std::initializer_list<PropertyPair> pairs) {
    return std::any_of(pairs.begin(), pairs.end(),
                       [&](const PropertyPair& p) { return command == p.first && id == p.second; });
}

// Needs at least one digit and takes at most one point: "-.5" and "5." pass, while "", "+", "."
// and "1e3" fail.
bool IsDecimalNumber(const std::string& text) {
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') digits = true;
        else if (text[i] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

std::optional<DeviceNumberRange> DeviceNumberRangeOf(const std::string& command, const std::string& id) {
    // An infinite bound means no limit on that side. The result still holds a value, which marks
    // the property as a number setting, unlike nullopt.
    constexpr double kAny = std::numeric_limits<double>::infinity();
    if (IsPairOf(command, id, {{"XU", "I"}, {"WU", "A"}, {"WU", "I"}, {"TU", "I"}, {"RU", "I"}, {"IU", "I"},
                               {"IU", "A"}, {"SU", "I"}, {"IP", "A"}}))
        return DeviceNumberRange{0, 3600};
    if (command == "WU" && id == "D") return DeviceNumberRange{-180, 180};
    if (command == "RU" && IsOneOf(id, {"X", "Y"})) return DeviceNumberRange{100, 65535};
    // The length test comes first, so that both characters exist when they are read; "L1" to "L5"
    // and "H1" to "H5" match.
    if (command == "SU" && id.size() == 2 && (id[0] == 'L' || id[0] == 'H') && id[1] >= '1' && id[1] <= '5')
        return DeviceNumberRange{0, 35};
    if (IsPairOf(command, id, {{"IS", "G"}, {"IA", "G"}, {"IA", "L"}, {"IB", "G"}})) return DeviceNumberRange{0, kAny};
    if (command == "RF" && IsOneOf(id, {"p", "n"})) return DeviceNumberRange{0, 2.55};
    if (command == "SF" && IsOneOf(id, {"h", "m", "l"})) return DeviceNumberRange{-100, 100};
    if (command == "SF" && id == "t") return DeviceNumberRange{-50, 60};
    if ((command == "XF" && IsOneOf(id, {"1", "2", "3"})) ||
        (command == "WF" && IsOneOf(id, {"0", "1", "2", "3", "4", "5", "a", "b", "u", "v", "x", "y", "d", "f"})) ||
        (command == "IF" && IsOneOf(id, {"1", "2", "3", "4", "5"})) || (command == "SF" && id == "b"))
        return DeviceNumberRange{-kAny, kAny};
    return std::nullopt;
}

bool ReadsAsItsForm(const std::string& command, const KVComProp& prop, const std::string& value) {
    // Runs before the selection, choice and number tests, so a control character or a byte beyond
    // "~" fails whatever the property is.
    if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= ' ' && c <= '~'; })) return false;
    if (value.empty()) return true;
    if (IsSelectionString(command, prop.GetID()))
        return value.find_first_not_of("01&") == std::string::npos && std::count(value.begin(), value.end(), '&') <= 1;
    bool anyChoice = false, wholeChoices = true, isChoice = false;
    const CKVUnitList& units = prop.GetUnits();
    for (int id = 1; id <= units.GetCount(); ++id) {
        const KVComUnit* unit = units.FindByID(id);
        // Unit ids are looked up from 1 to the count; a gap or an empty id is no choice and leaves
        // all three flags as they were.
        if (!unit || unit->GetID().empty()) continue;
        anyChoice = true;
        wholeChoices = wholeChoices && IsWholeNumber(unit->GetID());
        isChoice = isChoice || unit->GetID() == value;
    }
    // With choices "0", "1" and "2", the value "7" passes, because whole numbers outside the list
    // are accepted there. One choice such as "A" turns wholeChoices off, and then the value must
    // equal a listed id.
    if (anyChoice) return isChoice || (wholeChoices && IsWholeNumber(value));
    // Only the presence of a range counts here, not its bounds: for a property limited to 0 to
    // 3600 that has no choices, "4000" still passes.
    if (DeviceNumberRangeOf(command, prop.GetID())) return IsDecimalNumber(value);
    return true;
}
