/*
 * Turns one-letter unit codes into display texts through constant tables. UnitText picks a table
 * by message code, and for some codes also by property, then looks the letter up in it. The two
 * precipitation functions go straight to their tables and pair the texts with static ids through
 * AddGroup. The last functions work on caller data only.
 */
#include "conf/view/view_units.h"

#include <initializer_list>

namespace {

struct UnitRow {
    const char* letter;
    const char* text;
};
using UnitTable = std::initializer_list<UnitRow>;

// "\xB0" and "\xB2" stand apart from the letters after them, which would
// otherwise count as hex digits of the escape.
const UnitTable kWindUnits = {{"D", "deg"}, {"M", "m/s"}, {"K", "km/h"}, {"S", "mph"}, {"N", "knots"}};
// A letter has meaning only within its table: "M" is mmHg here, m/s for wind and mm for rain, so
// the table must be chosen before the letter is read.
const UnitTable kPressureUnits = {{"H", "hPa"}, {"P", "Pa"}, {"B", "bar"}, {"M", "mmHg"}, {"I", "inHg"}};
const UnitTable kTemperatureUnits = {{"C", "\xB0" "C"}, {"F", "\xB0" "F"}};
const UnitTable kHumidityUnits = {{"P", "%"}};
const UnitTable kRainAmountUnits = {{"M", "mm"}, {"I", "in"}, {"H", "hits"}};
const UnitTable kDurationUnits = {{"s", "hh:mm:ss"}};
const UnitTable kRainRateUnits = {{"M", "mm/h"}, {"I", "in/h"}, {"H", "hits/h"}};
// No split literal is needed where "h" follows the escape, since "h" is not a hex digit.
const UnitTable kHailAmountUnits = {{"M", "hits/cm\xB2"}, {"I", "hits/in\xB2"}, {"H", "hits"}};
const UnitTable kHailRateUnits = {{"M", "hits/cm\xB2h"}, {"I", "hits/in\xB2h"}, {"H", "hits/h"}};
const UnitTable kAnalogUnits = {{"W", "W/m\xB2"}, {"M", "mm"}, {"C", "\xB0" "C"}, {"F", "\xB0" "F"}, {"V", "V"}};

// The match is exact, so the duration table's "s" is not found by "S". AddGroup relies on the
// empty result to detect an unknown letter.
std::string Lookup(const UnitTable& table, const std::string& letter) {
    for (const UnitRow& row : table)
        if (letter == row.letter) return row.text;
    return "";
}

const UnitTable* PtuTable(const std::string& property) {
    if (IsOneOf(property, {"Pa", "P0"})) return &kPressureUnits;
    if (IsOneOf(property, {"Ta", "C0"})) return &kTemperatureUnits;
    if (IsOneOf(property, {"Ua", "H0"})) return &kHumidityUnits;
    return nullptr;
}

const UnitTable* PrecipitationTable(const std::string& property) {
    if (IsOneOf(property, {"Rc", "V0"})) return &kRainAmountUnits;
    if (IsOneOf(property, {"Rd", "Z0", "Hd", "Z1"})) return &kDurationUnits;
    if (IsOneOf(property, {"Ri", "R0", "Rp", "R2"})) return &kRainRateUnits;
    if (IsOneOf(property, {"Hc", "V1"})) return &kHailAmountUnits;
    if (IsOneOf(property, {"Hi", "R1", "Hp", "R3"})) return &kHailRateUnits;
    return nullptr;
}

// Wind and analog ignore the property. For example, code "R3" with property "Hc" leads to the hail
// amounts, where "M" reads hits/cm\xB2. "R1" to "R3" are codes here but also property names in
// PrecipitationTable, so the two arguments must not be swapped.
const UnitTable* TableFor(const std::string& code, const std::string& property) {
    if (IsOneOf(code, {"R1", "r1", "XDRW"})) return &kWindUnits;
    if (IsOneOf(code, {"R2", "r2", "XDRP"})) return PtuTable(property);
    if (IsOneOf(code, {"R3", "r3", "XDRR"})) return PrecipitationTable(property);
    if (IsOneOf(code, {"R4", "r4", "XDRA"})) return &kAnalogUnits;
    return nullptr;
}

// The unit statics of rain or hail for one unit letter: the amount, the
// duration, then the rate statics; none for a letter without an amount unit.
void AddGroup(std::vector<StaticText>& texts, std::initializer_list<int> ids, const std::string& letter,
              const UnitTable& amounts, const UnitTable& rates) {
    const std::string amount = Lookup(amounts, letter);
    if (amount.empty()) return;
    // The ids are used by position, so a caller must pass at least two.
    const int* id = ids.begin();
    texts.push_back({id[0], amount});
    texts.push_back({id[1], "hh:mm:ss"});
    // Each id from the third on gets the same rate text: rain "M" with four ids puts "mm/h" in
    // both 1612 and 1620.
    for (size_t i = 2; i < ids.size(); ++i) texts.push_back({id[i], Lookup(rates, letter)});
}

}  // namespace

std::string UnitText(const std::string& code, const std::string& property, const std::string& unitChar,
                     const std::string& fixed) {
    if (!fixed.empty()) return fixed;
    // Tested before the lookup because no table holds "#", which would otherwise give the empty
    // text.
    if (unitChar == "#") return "###";
    const UnitTable* table = TableFor(code, property);
    return table ? Lookup(*table, unitChar) : "";
}

std::vector<StaticText> PrecipitationUnitTexts(const std::string& rainUnit, const std::string& hailUnit) {
    std::vector<StaticText> texts;
    // The rain tables also hold "H", so without this test AddGroup would fill the rain statics
    // with "hits".
    if (IsOneOf(rainUnit, {"M", "I"})) AddGroup(texts, {1610, 1611, 1612}, rainUnit, kRainAmountUnits, kRainRateUnits);
    AddGroup(texts, {1341, 1613, 1614}, hailUnit, kHailAmountUnits, kHailRateUnits);
    return texts;
}

std::vector<StaticText> SdiPrecipitationUnitTexts(const std::string& rainUnit, const std::string& hailUnit) {
    std::vector<StaticText> texts;
    AddGroup(texts, {1610, 1611, 1612, 1620}, rainUnit, kRainAmountUnits, kRainRateUnits);
    AddGroup(texts, {1341, 1613, 1614, 1622}, hailUnit, kHailAmountUnits, kHailRateUnits);
    return texts;
}

std::optional<std::string> DegreeUnitText(const std::string& value) {
    if (value.empty()) return std::nullopt;
    return std::string("\xB0") + value[0];
}

std::optional<std::string> FirstUnitDesc(const std::vector<UnitChoice>& units, const std::string& value) {
    for (const UnitChoice& unit : units)
        if (unit.id == value) return unit.desc;
    return std::nullopt;
}

std::optional<std::string> LastUnitDesc(const std::vector<UnitChoice>& units, const std::string& value) {
    // Walking backwards finds the last match at once; it differs from FirstUnitDesc only when ids
    // repeat.
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        if (it->id == value) return it->desc;
    return std::nullopt;
}
