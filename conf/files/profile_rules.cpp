/*
 * Ties a two-column settings grid, labels in column 0 and values in column 1, to the commands of a
 * device dictionary. ReadXML lays out the labels, ModelToGrid fills in the values, and GridToModel
 * or UpdateDefaultProfile carries the edited cells back; FindProfileWriteFault runs GridToModel
 * against a trial model first. Most rows are found again by their label text inside a group, so
 * labels, group order and the blank rows between groups are part of the contract. The two
 * accumulation limits are shown scaled, while their raw counts live in the ProfileGrid and are
 * what gets written. Message choices are single characters of a group's "R" value, the composite
 * ones 8 places after the group's own.
 */
#include "conf/files/profile_rules.h"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <cfloat>

#include "conf/files/grid_rules.h"
#include "platform/ini.h"
#include "platform/text.h"

using plat::CFlexGrid;
using plat::Format;

namespace {

// A run of grid rows sharing one kind, both ends included. Rows are absolute, so a row added to or
// dropped from the layout shifts every run below it.
struct KindRun {
    int first, last, kind;
};

// Rows 0 to 60 are the same in both tables.
constexpr KindRun kCommonRuns[] = {
    {0, 0, 0},    {1, 8, 2},    {9, 9, 91},   {10, 11, 0},  {12, 12, 1},  {13, 13, 2},  {14, 14, 6},
    {15, 15, 9},  {16, 18, 2},  {19, 20, 0},  {21, 27, 2},  {28, 29, 0},  {30, 30, 7},  {31, 32, 2},
    {33, 34, 0},  {35, 38, 2},  {39, 40, 0},  {41, 41, 1},  {42, 45, 2},  {46, 46, 11}, {47, 47, 12},
    {48, 49, 0},  {50, 57, 2},  {58, 59, 0},  {60, 60, 1},
};
// Row 76 is the aux. temperature input's mode ("IP", "M"); the rows below it
// lie one lower than in the layout before it had a row.
constexpr KindRun kAnalogRuns[] = {
    {61, 61, 3},  {62, 63, 0},  {64, 68, 2},   {69, 70, 0},   {71, 71, 13},  {72, 72, 2},   {73, 74, 0},
    {75, 75, 1},  {76, 76, 2},  {77, 78, 0},   {79, 79, 2},   {80, 81, 13},  {82, 83, 0},   {84, 84, 13},
    {85, 86, 0},  {87, 87, 1},  {88, 89, 2},   {90, 99, 8},   {100, 101, 0}, {102, 106, 2}, {107, 108, 0},
    {109, 109, 10}, {110, 138, 2},
};
// Used when the grid has no analog inputs; rows past 96 match no run and end up as kind 0.
constexpr KindRun kPlainRuns[] = {
    {61, 62, 2}, {63, 64, 0}, {65, 69, 2}, {70, 71, 0}, {72, 72, 10}, {73, 96, 2},
};

// The array length is deduced from the table passed in. On a miss kind is left as the caller set
// it.
template <size_t N>
bool KindIn(const KindRun (&runs)[N], int row, int& kind) {
    for (const KindRun& run : runs)
        if (row >= run.first && row <= run.last) {
            kind = run.kind;
            return true;
        }
    return false;
}

// Flag positions count only the flag characters, so separators must go before indexing: in
// "0101&11" the fifth flag sits at position 5 only once the ampersand is removed.
std::string WithoutAmpersands(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// A null command gives a null property, so callers can chain the lookup and test once. The loops
// here count ids from 1 to GetPropCount() and allow for gaps.
const KVComProp* Prop(const KVComCommand* command, int id) {
    return command ? command->GetProps().FindByID(id) : nullptr;
}

}  // namespace

// Pairs a settings group with the command that describes its message fields. XU has none and gets
// an empty string, which is why the transfers leave XU before asking for its message.
const char* MessageOfGroup(const std::string& code) {
    if (code == "WU") return "R1";
    if (code == "TU") return "R2";
    if (code == "RU") return "R3";
    if (code == "IU") return "R4";
    if (code == "SU") return "R5";
    return "";
}

namespace {

// Must follow the order in which ReadXML writes the group headers, since the header of the next
// entry marks where a group's rows end.
const char* const kGroupOrder[] = {"XU", "WU", "TU", "RU", "IU", "SU"};
// These groups stand between the IU message and SU in the grid and are walked separately by
// ForEachAnalogRow.
const char* const kAnalogGroups[] = {"IS", "IP", "IA", "IB"};

// The rows of a settings group for the transfers: [start, end), from its
// header to the next group's. False when the grid has no header of the group
// (the analog inputs' without them): then no row is the group's, as rows of
// other groups may carry the same labels ("Update interval").
bool TransferGroupRows(const ProfileGrid& g, const std::string& code, const std::string& next, int& start, int& end) {
    // Without a next group, or when its header is not in the grid, the range runs to the last row.
    end = static_cast<int>(g.grid.GetRows());
    if (!next.empty() && g.Command(next)) {
        const int found = FindRow(g.grid, g.Desc(next), 0, 0);
        if (found >= 0) end = found;
    }
    const std::string desc = g.Desc(code);
    // Searching upwards takes the header closest above the end. The text must match exactly, so a
    // "... message" header is not mistaken for the group's own.
    for (start = end - 1; start >= 0; --start)
        if (g.grid.GetTextMatrix(start, 0) == desc) return true;
    return false;
}

// Takes the first match in the half-open range [from, to). A group's settings come before its
// message rows, so a label used in both resolves to the setting.
int FindRowIn(const CFlexGrid& grid, const std::string& text, int from, int to) {
    for (int row = std::max(0, from); row < to && row < grid.GetRows(); ++row)
        if (grid.GetTextMatrix(row, 0) == text) return row;
    return -1;
}

// Puts c at 1-based position pos of text; nothing beyond its end.
void PutFlag(std::string& text, int pos, char c) {
    if (pos >= 1 && pos <= static_cast<int>(text.size())) text[static_cast<size_t>(pos - 1)] = c;
}
// Outside the text the result is '\0', which equals neither '0' nor '1', so callers can tell a
// missing flag from a cleared one.
char FlagAt(const std::string& text, int pos) {
    return pos >= 1 && pos <= static_cast<int>(text.size()) ? text[static_cast<size_t>(pos - 1)] : '\0';
}

}  // namespace

std::string ProfileGrid::Desc(const std::string& code) const {
    const KVComCommand* command = Command(code);
    return command ? command->GetDesc() : std::string();
}

int ProfileRowKind(bool analog, int row) {
    int kind = 0;
    // The shared rows are tried first; the analog flag matters only for rows they don't cover. A
    // row in no run is kind 0.
    if (KindIn(kCommonRuns, row, kind)) return kind;
    if (analog ? KindIn(kAnalogRuns, row, kind) : KindIn(kPlainRuns, row, kind)) return kind;
    return 0;
}

// Leaves out 0, 2 and 91. Kinds 4 and 5 count as numeric although NumericRangeOf has no case for
// them; they take its default range.
bool IsNumericRowKind(int kind) { return kind == 1 || (kind >= 3 && kind <= 13); }

NumericRange NumericRangeOf(int kind, const std::string& rainUnit, const std::string& hailUnit) {
    switch (kind) {
    case 1: return {1, 3600, 1};
    case 3: return {0, 60, 0.25};
    case 6: return {-180, 180, 1};
    case 7: return {3, 3600, 1};
    case 8: return {0, 35, 0.01};
    case 9: return {1, 3600, 1};
    case 10: return {0, 3600, 1};
    case 11:
    case 12: {
        // The bounds are raw counts 100 to 65535 in steps of 1, divided into the shown unit. Hail
        // in "Hits" has divisor 1 and keeps 100, 65535 and 1. The divisor must be the one
        // ShownLimit uses, or the range would not fit the cell.
        const LimitScale scale = kind == 11 ? RainLimitScale(rainUnit) : HailLimitScale(hailUnit);
        return {100 / scale.divisor, 65535 / scale.divisor, 1 / scale.divisor};
    }
    case 13: return {0, FLT_MAX, 0.1};
    default: return {1, 3600, 1};
    }
}

// Calls body for each row below the header of every analog group that has both a command and a
// header in the grid. Row numbers are absolute, and body also gets the group's command, as labels
// may repeat between groups.
void ForEachAnalogRow(ProfileGrid& g, const std::function<void(const KVComCommand&, int)>& body) {
    for (const char* code : kAnalogGroups) {
        const KVComCommand* command = g.Command(code);
        if (!command) continue;
        int first = -1, last = -1;
        FindGroup(g.grid, command->GetDesc(), first, last);
        if (first < 0) continue;
        // FindGroup's first is the header row itself, so the values start one below it; last is
        // included.
        for (int row = first + 1; row <= last; ++row) body(*command, row);
    }
}

// --- Row building ------------------------------------------------------------

void ReadXML(ProfileGrid& g) {
    g.Trace("ReadXML started.");
    CFlexGrid& grid = g.grid;
    grid.Clear();
    // Shared by the lambdas below, each of which moves it on by one, so the order of the calls is
    // the layout of the grid.
    int row = 0;
    auto label = [&](const std::string& text) { grid.SetTextMatrix(row++, 0, text); };
    auto header = [&](const std::string& text) { SetHeaderRow(grid, row++, text); };
    auto skip = [&] { ++row; };
    // Passes the properties in id order and steps over missing ids. An unknown command adds no
    // rows, though a header written by the caller stays.
    auto each = [&](const std::string& code, auto&& body) {
        const KVComCommand* command = g.Command(code);
        for (int id = 1; command && id <= command->GetPropCount(); ++id)
            if (const KVComProp* p = Prop(command, id)) body(*p);
    };

    header(g.Desc("XU"));
    each("XU", [&](const KVComProp& p) {
        // The "I" interval is held back here because it gets its row under "Composite message"
        // further down.
        if (p.GetType() == 1 && p.GetID() != "I") label(p.GetDesc());
    });
    // ModelToGrid and GetInfoText address this row by the constant kInfoRow, so the number of XU
    // labels above it has to agree with that constant.
    if (const KVComCommand* xf = g.Command("XF"))
        if (const KVComProp* info = FindPropByDesc(xf, "Info")) label(info->GetDesc());
    skip();
    const std::pair<const char*, const char*> groups[] = {{"WU", "R1"}, {"TU", "R2"}, {"RU", "R3"}};
    for (const auto& [code, message] : groups) {
        header(g.Desc(code));
        each(code, [&](const KVComProp& p) {
            if (p.GetType() == 1) label(p.GetDesc());
        });
        skip();
        header(g.Desc(code) + " message");
        each(message, [&](const KVComProp& p) {
            // Without analog inputs the "Analog output" row stays but loses its label.
            // UpdateComMessage steps one row per field, so dropping the row would pair every later
            // field with the wrong cell.
            label(std::string(message) == "R1" && !g.analog && p.GetDesc() == "Analog output" ? "" : p.GetDesc());
        });
        skip();
    }
    if (g.analog) {
        header(g.Desc("IU"));
        each("IU", [&](const KVComProp& p) {
            if (p.GetType() == 1) label(p.GetDesc());
        });
        skip();
        header(g.Desc("IU") + " message");
        each("R4", [&](const KVComProp& p) {
            // "Lw" gets no row here but does in the composite part; UpdateComMessage makes the
            // same exception when it looks for the header.
            if (p.GetID() != "Lw") label(p.GetDesc());
        });
        for (const char* code : kAnalogGroups) {
            // A group missing from the dictionary leaves neither a header nor a blank row.
            if (!g.Command(code)) continue;
            skip();
            header(g.Desc(code));
            each(code, [&](const KVComProp& p) {
                if (p.GetID() != "R") label(p.GetDesc());
            });
        }
        skip();
    }
    header(g.Desc("SU"));
    each("SU", [&](const KVComProp& p) {
        // Properties of type 8 get a row only in the analog layout.
        if (p.GetType() == 1 || (g.analog && p.GetType() == 8)) label(p.GetDesc());
    });
    skip();
    // A fixed text rather than the SU description plus " message"; UpdateComMessage translates to
    // this spelling before searching.
    header("Self diagn. message");
    each("R5", [&](const KVComProp& p) { label(p.GetDesc()); });
    skip();
    header("Composite message");
    // The interval has to be the row directly under the header, because the transfers read and
    // write it at composite + 1.
    if (const KVComProp* interval = g.dictionary.FindProp("XU", "I")) label(interval->GetDesc());
    for (const char* message : {"R1", "R2", "R3", "R4", "R5"}) {
        // Matches the transfers, which pass over the IU and R4 pair when there are no analog
        // inputs.
        if (std::string(message) == "R4" && !g.analog) continue;
        each(message, [&](const KVComProp& p) { label(p.GetDesc()); });
    }
    for (int r = 0; r < row && r < grid.GetRows(); ++r)
        g.Trace(Format("%03d %s %s", r, grid.GetTextMatrix(r, 0).c_str(), grid.GetTextMatrix(r, 1).c_str()));
    g.Trace("ReadXML ended.");
}

// --- Display forms -------------------------------------------------------------

std::string InfoTextOf(const std::string& cell) {
    // The signs are dropped before the cut, so they don't use up any of the 10 characters:
    // "Station-North" becomes "StationNorth" and then "StationNor".
    std::string text;
    for (char c : cell)
        if (c != '+' && c != '-' && c != '!') text += c;
    return text.substr(0, 10);
}

std::string GetInfoText(ProfileGrid& g) {
    // Writes the shortened text back, so the user sees the text that is returned.
    const std::string text = InfoTextOf(g.grid.GetTextMatrix(kInfoRow, 1));
    g.grid.SetTextMatrix(kInfoRow, 1, text);
    return text;
}

// Tidies decimals only: "2.500" becomes "2.5" and "3.0" becomes "3". Text without a dot, with a
// leading dot, or with any character other than digits, '-' and '.' is left as it is, so
// descriptions and whole numbers pass through.
void NormalizeNumber(std::string& text) {
    const auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0) return;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '.') return;
    // Three decimals guarantee a dot in the output, so stripping zeros stops there at the latest:
    // "100.0" prints as "100.000", shrinks to "100." and ends as "100", not "1".
    std::string printed = Format("%.3lf", LeadingDecimal(text));
    while (!printed.empty() && printed.back() == '0') printed.pop_back();
    if (!printed.empty() && printed.back() == '.') printed.pop_back();
    text = printed;
}

// The decimals match the divisor, so each whole raw count has its own text: raw 4500 shows as
// "4.500" in Imperial and "45.00" otherwise. Any other unit text, an empty one included, takes the
// second scale.
LimitScale RainLimitScale(const std::string& unit) {
    return unit == "Imperial" ? LimitScale{1000, "%.3lf"} : LimitScale{100, "%.2lf"};
}

// Raw 250 shows as "250" for Imperial or Hits and as "25.0" for any other unit text.
LimitScale HailLimitScale(const std::string& unit) {
    return unit == "Imperial" || unit == "Hits" ? LimitScale{1, "%.lf"} : LimitScale{10, "%.1lf"};
}

std::string ShownLimit(double raw, const LimitScale& scale) { return Format(scale.format, raw / scale.divisor); }

// Rounds by printing, to the decimals of the scale: "1.236" becomes "1.24" with two of them.
std::string RoundShownLimit(const std::string& shown, const LimitScale& scale) {
    return Format(scale.format, LeadingDecimal(shown));
}

// Rounds first, so digits beyond the scale never reach the raw count. With divisor 100, "12.34"
// gives 1234. The product may miss a whole number by a tiny floating-point error, which the "%.lf"
// used on writing removes.
double RawLimitOf(const std::string& shown, const LimitScale& scale) {
    return LeadingDecimal(RoundShownLimit(shown, scale)) * scale.divisor;
}

std::string RainLimitText(double raw, const std::string& unit) { return ShownLimit(raw, RainLimitScale(unit)); }

std::string HailLimitText(double raw, const std::string& unit) { return ShownLimit(raw, HailLimitScale(unit)); }

namespace {

// Shows one limit row in the unit of its unit row; the raw value kept.
void RescaleLimit(ProfileGrid& g, const char* unitLabel, const char* limitLabel,
                  LimitScale (*scaleOf)(const std::string&), double& raw) {
    // Expects the raw count in the limit cell, so it may run only once after the cell is filled:
    // at divisor 100, 1234 becomes "12.34", and a second run would turn that into "0.12".
    const int unitRow = FindRow(g.grid, unitLabel, 0, 0);
    const int limitRow = FindRow(g.grid, limitLabel, 0, 0);
    if (unitRow < 0 || limitRow < 0) return;
    const std::string value = g.grid.GetTextMatrix(limitRow, 1);
    // An empty cell leaves the stored raw value untouched, as does a missing row above.
    if (value.empty()) return;
    const LimitScale scale = scaleOf(g.grid.GetTextMatrix(unitRow, 1));
    const std::string shown = ShownLimit(LeadingDecimal(value), scale);
    g.grid.SetTextMatrix(limitRow, 1, shown);
    // Taken back from the shown text so that cell and raw count agree. GridToModel and
    // UpdateDefaultProfile write this value instead of the cell.
    raw = RawLimitOf(shown, scale);
}

}  // namespace

void RescaleRainLimit(ProfileGrid& g) {
    RescaleLimit(g, "Rain unit", "Rain accumulation limit", RainLimitScale, g.rawRainLimit);
}

void RescaleHailLimit(ProfileGrid& g) {
    RescaleLimit(g, "Hail unit", "Hail accumulation limit", HailLimitScale, g.rawHailLimit);
}

// Lists units in id order by description, or by ID where there is none. The position in the list
// is the index ChoiceIndexOfCell returns, so both must work on the same list.
std::vector<std::string> ComboEntriesOf(const KVComProp* prop) {
    std::vector<std::string> entries;
    if (!prop) return entries;
    const CKVUnitList& units = prop->GetUnits();
    for (int id = 1; id <= units.GetCount(); ++id) {
        const KVComUnit* unit = units.FindByID(id);
        if (!unit) continue;
        const std::string desc = unit->GetDesc(), uid = unit->GetID();
        if (desc.empty()) {
            entries.push_back(uid);
            continue;
        }
        // These units are not offered as choices. The filters apply only to units with a
        // description; one without has already been added under its ID.
        if (desc == "Test" || desc == "Auto binary" || desc == "Auto binary + CRC" || desc == "w") continue;
        if (uid == "V" || uid == "v") continue;
        entries.push_back(desc);
    }
    return entries;
}

// Finds the group a row belongs to, then the property with the row's label, whose units become the
// choices. Analog groups are tried first by their row range, the others by looking upwards for a
// header.
RowChoices ChoiceEntriesForRow(ProfileGrid& g, int row) {
    const KVComCommand* group = nullptr;
    bool fallback = false;
    if (g.analog) {
        for (const char* code : kAnalogGroups) {
            const KVComCommand* command = g.Command(code);
            if (!command) continue;
            int first = -1, last = -1;
            FindGroup(g.grid, command->GetDesc(), first, last);
            if (first >= 0 && first <= row && row <= last) {
                group = command;
                break;
            }
        }
        g.grid.SetRow(row);
    }
    // Looks from the row itself up to row 0 for the group's header and sets group only on a hit.
    auto scanUp = [&](const char* code) {
        const KVComCommand* command = g.Command(code);
        if (!command) return false;
        for (int r = row; r >= 0; --r)
            if (g.grid.GetTextMatrix(r, 0) == command->GetDesc()) {
                group = command;
                return true;
            }
        return false;
    };
    if (!group)
        for (const char* code : {"SU", "IU", "RU", "TU", "WU"})
            if (scanUp(code)) {
                fallback = true;
                break;
            }
    if (!group) scanUp("XU");
    if (!group) return {};
    const std::string label = g.grid.GetTextMatrix(row, 0);
    if (const KVComProp* prop = FindPropByDesc(group, label)) return {true, ComboEntriesOf(prop), prop};
    // Rows under these headers without a property of the group, such as message fields, are on/off
    // choices. XU and the analog groups don't set fallback, so an unknown label there offers
    // nothing.
    if (fallback) return {true, {"Enabled", "Disabled"}, nullptr};
    return {};
}

// Gives the position of the cell's text in entries, or -1 for an empty or unknown cell. A cell
// holding a unit's ID instead of its description is translated and looked up again.
int ChoiceIndexOfCell(const std::vector<std::string>& entries, const KVComProp* prop, const std::string& cell) {
    auto indexOf = [&](const std::string& text) {
        const auto it = std::find(entries.begin(), entries.end(), text);
        return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
    };
    if (cell.empty()) return -1;
    if (const int exact = indexOf(cell); exact >= 0) return exact;
    std::string desc = cell;
    UnitIDToDesc(prop, desc);
    return desc == cell ? -1 : indexOf(desc);
}

bool IsReadOnlyProfile(const std::string& name) {
    static const std::string tag = "(read-only)";
    // Only the end of the name counts, and case matters. The length test comes first, since the
    // subtraction would wrap around for a shorter name.
    return name.size() >= tag.size() && name.compare(name.size() - tag.size(), tag.size(), tag) == 0;
}

// --- Transfers between the grid and a settings model ---------------------------

namespace {

// The last group has no successor; the empty string makes TransferGroupRows run to the end of the
// grid.
std::string NextGroup(size_t index) {
    return index + 1 < std::size(kGroupOrder) ? kGroupOrder[index + 1] : "";
}

// In the order of the message fields under "Composite message". UpdateDefaultProfile walks those
// rows with a running counter, so a changed order would assign cells to the wrong group.
const std::pair<const char*, const char*> kCompositePairs[] = {
    {"WU", "R1"}, {"TU", "R2"}, {"RU", "R3"}, {"IU", "R4"}, {"SU", "R5"}};

}  // namespace

// Fills column 1. Nearly all values come from the dictionary in g, which must hold the current
// settings beforehand; the engine is asked only for the info text and the composite interval.
bool ModelToGrid(ProfileGrid& g, KVProfileBase& engine) {
    CFlexGrid& grid = g.grid;
    const int rows = static_cast<int>(grid.GetRows());
    for (size_t i = 0; i < std::size(kGroupOrder); ++i) {
        const std::string code = kGroupOrder[i];
        if (code == "IU" && !g.analog) continue;
        const KVComCommand* command = g.Command(code);
        if (!command) continue;
        int start = 0, end = 0;
        if (!TransferGroupRows(g, code, NextGroup(i), start, end)) continue;
        for (int id = 1; id <= command->GetPropCount(); ++id) {
            const KVComProp* prop = Prop(command, id);
            const int row = prop ? FindRowIn(grid, prop->GetDesc(), start, end) : -1;
            if (row < 0) continue;
            std::string text = prop->GetValue();
            const CKVUnitList& units = prop->GetUnits();
            // The cell is written inside this loop, so a property without units leaves its cell
            // alone. GridToModel likewise sends no such property back from these groups.
            for (int u = 1; u <= units.GetCount(); ++u) {
                const KVComUnit* unit = units.FindByID(u);
                if (unit && unit->GetID() == text && !unit->GetDesc().empty()) text = unit->GetDesc();
                NormalizeNumber(text);
                grid.SetTextMatrix(row, 1, text);
            }
        }
        if (code == "XU") {
            // The Info row of the layout holds the device's info text.
            grid.SetTextMatrix(kInfoRow, 1, engine.GetValue("XF", "i"));
            continue;
        }
        const KVComCommand* message = g.Command(MessageOfGroup(code));
        const KVComProp* selection = command->GetProps().FindByName("R");
        const std::string flags = selection ? selection->GetValue() : "";
        for (int id = 1; message && id <= message->GetPropCount(); ++id) {
            const KVComProp* field = Prop(message, id);
            const int row = field ? FindRowIn(grid, field->GetDesc(), 10, rows) : -1;
            if (row < 0) continue;
            // Three outcomes: a position beyond the flags, or another character there, leaves the
            // cell blank, and GridToModel changes no flag for a blank cell.
            const char c = FlagAt(flags, field->GetPos());
            grid.SetTextMatrix(row, 1, c == '1' ? "Enabled" : c == '0' ? "Disabled" : "");
        }
    }
    if (g.analog)
        ForEachAnalogRow(g, [&](const KVComCommand& command, int row) {
            const KVComProp* prop = FindPropByDesc(&command, grid.GetTextMatrix(row, 0));
            if (!prop) return;
            std::string text = prop->GetValue();
            // Translates before tidying the number, so a unit ID is compared in the form in which
            // the property holds it.
            UnitIDToDesc(prop, text);
            NormalizeNumber(text);
            grid.SetTextMatrix(row, 1, text);
        });
    const int composite = FindRow(grid, "Composite message", 0, 0);
    // By now the group rows are already filled; false means only that the composite part could not
    // be.
    if (composite < 0) return false;
    grid.SetTextMatrix(composite + 1, 1, engine.GetValue("XU", "I"));
    for (const auto& [code, messageCode] : kCompositePairs) {
        if (std::string(code) == "IU" && !g.analog) continue;
        const KVComCommand* command = g.Command(code);
        const KVComCommand* message = g.Command(messageCode);
        if (!command || !message) continue;
        const KVComProp* selection = command->GetProps().FindByName("R");
        const std::string flags = WithoutAmpersands(selection ? selection->GetValue() : "");
        for (int id = 1; id <= message->GetPropCount(); ++id) {
            const KVComProp* field = Prop(message, id);
            const int row = field ? FindRowIn(grid, field->GetDesc(), composite, rows) : -1;
            // The composite choices follow the 8 own ones, so a field at position 3 reads
            // character 11. Unlike the group messages, anything but '1' shows as "Disabled", a
            // missing flag too.
            if (row >= 0) grid.SetTextMatrix(row, 1, FlagAt(flags, 8 + field->GetPos()) == '1' ? "Enabled" : "Disabled");
        }
    }
    return true;
}

// The way back from ModelToGrid. Properties are looked up in engineDictionary and values go out
// through engine, so a ModelTrial can stand in for the engine. False means there is no composite
// header; the groups have been sent by then.
bool GridToModel(ProfileGrid& g, KVProfileBase& engine, CKVComList& engineDictionary) {
    CFlexGrid& grid = g.grid;
    const int rows = static_cast<int>(grid.GetRows());
    auto storedR = [&](const std::string& code) {
        const KVComProp* r = engineDictionary.FindProp(code, "R");
        return WithoutAmpersands(r ? r->GetValue() : "");
    };
    for (size_t i = 0; i < std::size(kGroupOrder); ++i) {
        const std::string code = kGroupOrder[i];
        const KVComCommand* command = engineDictionary.FindByName(code);
        if (!command) continue;
        int start = 0, end = 0;
        // ReadXML writes no IU header without analog inputs, so that group drops out here and its
        // flags stay unsent.
        if (!TransferGroupRows(g, code, NextGroup(i), start, end)) continue;
        for (int id = 1; id <= command->GetPropCount(); ++id) {
            const KVComProp* prop = Prop(command, id);
            if (!prop) continue;
            const std::string pid = prop->GetID();
            const int row = FindRowIn(grid, prop->GetDesc(), start, end);
            // An empty cell is left out: the device keeps its value.
            const std::optional<std::string> value =
                row >= 0 ? DeviceValueOfCell(prop, grid.GetTextMatrix(row, 1)) : std::nullopt;
            if (code == "RU" && (pid == "X" || pid == "Y")) {
                // The limits go as the raw counts, not as the grid shows them.
                const double raw = pid == "X" ? g.rawRainLimit : g.rawHailLimit;
                // The cell only decides whether the limit is sent; the number is the raw count, so
                // a cell of "12.34" goes out as "1234". If the property holds no value, an empty
                // one is sent.
                if (value) engine.SetValue(code, pid, prop->GetValue().empty() ? "" : Format("%.lf", raw), 0);
                continue;
            }
            if (value && prop->GetUnits().GetCount() > 0) engine.SetValue(code, pid, *value, 2);
        }
        if (code == "XU") continue;
        const KVComCommand* message = engineDictionary.FindByName(MessageOfGroup(code));
        // Starts from the present flags, so positions without a row and the composite part
        // survive. PutFlag never lengthens the text: an empty value stays empty.
        std::string flags = WithoutAmpersands(engine.GetValue(code, "R"));
        for (int id = 1; message && id <= message->GetPropCount(); ++id) {
            const KVComProp* field = Prop(message, id);
            const int row = field ? FindRowIn(grid, field->GetDesc(), start, rows) : -1;
            if (row < 0) continue;
            const std::string value = grid.GetTextMatrix(row, 1);
            if (value == "Enabled") PutFlag(flags, field->GetPos(), '1');
            if (value == "Disabled") PutFlag(flags, field->GetPos(), '0');
        }
        engine.SetValue(code, "R", flags, 2);
    }
    if (g.analog)
        ForEachAnalogRow(g, [&](const KVComCommand& command, int row) {
            const std::string label = grid.GetTextMatrix(row, 0);
            // A blank row must not match a property whose description is empty.
            const KVComProp* prop = label.empty() ? nullptr : FindPropByDesc(&command, label);
            if (!prop) return;
            if (const auto value = DeviceValueOfCell(prop, grid.GetTextMatrix(row, 1)))
                engine.SetValue(command.GetName(), prop->GetID(), *value, 2);
        });
    const int composite = FindRow(grid, "Composite message", 0, 0);
    if (composite < 0) return false;
    if (const KVComProp* interval = engineDictionary.FindProp("XU", "I");
        interval && !interval->GetValue().empty() && grid.GetTextMatrix(composite + 1, 0) == interval->GetDesc())
        if (const auto value = DeviceValueOfCell(nullptr, grid.GetTextMatrix(composite + 1, 1)))
            engine.SetValue("XU", "I", *value, 2);
    for (const auto& [code, messageCode] : kCompositePairs) {
        if (std::string(code) == "IU" && !g.analog) continue;
        const KVComCommand* message = engineDictionary.FindByName(messageCode);
        if (!engineDictionary.FindByName(code) || !message) continue;
        std::string flags = storedR(code);
        for (int id = 1; id <= message->GetPropCount(); ++id) {
            const KVComProp* field = Prop(message, id);
            const int row = field ? FindRowIn(grid, field->GetDesc(), composite, rows) : -1;
            if (row < 0) continue;
            const std::string value = grid.GetTextMatrix(row, 1);
            // Same shift by 8 as in ModelToGrid, so the group's own choices at the front of the
            // text are carried along unchanged.
            if (value == "Enabled") PutFlag(flags, 8 + field->GetPos(), '1');
            if (value == "Disabled") PutFlag(flags, 8 + field->GetPos(), '0');
        }
        engine.SetValue(code, "R", flags, 2);
    }
    return true;
}

FileValueFault FindProfileWriteFault(ProfileGrid& g, KVProfileBase& engine, CKVComList& engineDictionary,
                                     const std::string& path) {
    // Problems with the file itself come first and end the check; an empty path skips this step.
    if (!path.empty())
        if (std::optional<FileValueFault> fault = FindFileFault(path)) return *fault;
    ModelTrial trial(engine, engineDictionary);
    // Runs the same transfer as a real write, so the check and the write follow the same rules for
    // which cells count and how they convert.
    GridToModel(g, trial, engineDictionary);
    // Cleans the text as GetInfoText does but leaves the grid as it is. Empty info is not tried.
    if (const std::string info = InfoTextOf(g.grid.GetTextMatrix(kInfoRow, 1)); !info.empty())
        trial.SetValue("XF", "i", info, CHANGE_ALWAYS);
    // Names the place of a bad value as the user finds it in the grid.
    return FindTriedValueFault(trial, engineDictionary, [](const KVComCommand& command, const KVComProp& prop) {
        if (command.GetName() == "XF" && prop.GetID() == "i") return std::pair<std::string, std::string>{"File source", "Info"};
        // The interval belongs to XU but has its row under "Composite message", so the command's
        // description would point to the wrong group.
        if (command.GetName() == "XU" && prop.GetID() == "I")
            return std::pair<std::string, std::string>{"Composite message", plat::Trim(prop.GetDesc())};
        return std::pair<std::string, std::string>{command.GetDesc(), plat::Trim(prop.GetDesc())};
    });
}

std::string ProfileWriteFaultText(const std::string& path, const FileValueFault& fault) {
    return FileValueFaultText("profile file", path, "written to the device", FileValueFaultReason(fault));
}

std::string ProfileLoadFaultText(const std::string& path, const FileValueFault& fault) {
    return FileValueFaultText("profile file", path, "loaded", FileValueFaultReason(fault));
}

// Rebuilds one group's flags from consecutive grid rows, matching fields by position and not by
// label. With findHeader set it first searches for the message header from row on; otherwise row
// must already be the first field. Afterwards row stands just past the fields read, ready for the
// next call. Returns 1 when the flags were stored, 0 when a command or the header is missing.
int UpdateComMessage(ProfileGrid& g, KVProfileBase& profile, const std::string& code, const std::string& messageCode,
                     int ownPart, int& row, int findHeader) {
    const KVComCommand* command = g.Command(code);
    const KVComCommand* message = g.Command(messageCode);
    if (!command) {
        g.Trace(Format("UpdateComMessage() invalid command %s", code.c_str()));
        return 0;
    }
    if (!message) {
        g.Trace(Format("UpdateComMessage() invalid command message %s", messageCode.c_str()));
        return 0;
    }
    int current = row;
    if (findHeader) {
        std::string header = command->GetDesc() + " message";
        // ReadXML writes this one header in a shorter form.
        if (header == "Self diagnostic message") header = "Self diagn. message";
        const int found = FindRow(g.grid, header, row, 0);
        // Row 0 holds the XU header, so a hit there counts as a miss too.
        if (found <= 0) return 0;
        current = row = found + 1;
    }
    std::string flags = WithoutAmpersands(profile.GetValue(code, "R"));
    // Own choices start at position 1, composite ones at 9: a field at position 2 sets character 2
    // or character 10.
    const int offset = ownPart ? 0 : 8;
    for (int id = 1; id <= message->GetPropCount(); ++id) {
        const KVComProp* field = Prop(message, id);
        if (!field) continue;
        // "Lw" has no row in the IU message, so it is passed over without moving on; in the
        // composite part it has one and is read.
        if (findHeader && code == "IU" && field->GetID() == "Lw") continue;
        const std::string value = g.grid.GetTextMatrix(current, 1);
        // Any cell other than "Enabled" clears the flag, a blank one too, whereas GridToModel
        // leaves the flag alone for a blank.
        PutFlag(flags, field->GetPos() + offset, value == "Enabled" ? '1' : '0');
        g.Trace(Format("%03d %5s %10s %10s", current, code.c_str(), field->GetDesc().c_str(), value.c_str()));
        ++current;
        ++row;
    }
    profile.SetValue(code, "R", flags, 0);
    return 1;
}

// Copies the grid into a profile in three steps: the settings of each group, then each group's own
// message flags, then the composite interval and flags.
void UpdateDefaultProfile(ProfileGrid& g, KVProfileBase& profile) {
    g.Trace("UpdateDefaultProfile started.");
    CFlexGrid& grid = g.grid;
    g.Trace("UpdateDefaultProfile 1");
    for (const char* code : {"XU", "WU", "TU", "RU", "IU", "IS", "IP", "IA", "IB", "SU"}) {
        const KVComCommand* command = g.Command(code);
        if (!command) continue;
        g.Trace("UpdateDefaultProfile 2");
        int first = -1, last = -1;
        FindGroup(grid, command->GetDesc(), first, last);
        if (first < 0) continue;
        for (int row = first + 1; row <= last; ++row) {
            const std::string label = grid.GetTextMatrix(row, 0);
            const KVComProp* prop = FindPropByDesc(command, label);
            std::optional<std::string> value = DeviceValueOfCell(prop, grid.GetTextMatrix(row, 1));
            // Rows without a property, such as blank ones, and cells without a value keep what the
            // profile has.
            if (!prop || !value) continue;
            // The cell shows the scaled limit, so the raw count replaces it. This comes after the
            // check above, so an empty limit cell still writes nothing.
            if (label == "Rain accumulation limit") value = Format("%.lf", g.rawRainLimit);
            if (label == "Hail accumulation limit") value = Format("%.lf", g.rawHailLimit);
            profile.SetValue(code, prop->GetID(), *value, 0);
        }
        g.Trace("UpdateDefaultProfile 4");
    }
    // Passed by reference through all the calls, so each header search starts below the message
    // read before it.
    int row = 0;
    for (const auto& [code, messageCode] : kCompositePairs) {
        if (std::string(code) == "IU" && !g.analog) continue;
        UpdateComMessage(g, profile, code, messageCode, 1, row, 1);
    }
    g.Trace("UpdateDefaultProfile 5");
    const int composite = FindRow(grid, "Composite message", 0, 0);
    // The settings and the groups' own flags are already in the profile when this gives up.
    if (composite < 0) {
        g.Trace("UpdateDefaultProfile failed on composite messages.");
        return;
    }
    if (grid.GetTextMatrix(composite + 1, 0) == "Auto Report Interval")
        profile.SetValue("XU", "I", grid.GetTextMatrix(composite + 1, 1), 0);
    // Skips the header and the interval row; the first composite field follows.
    row = composite + 2;
    for (const auto& [code, messageCode] : kCompositePairs) {
        if (std::string(code) == "IU" && !g.analog) continue;
        // Reads "R" back from the profile and changes only the places after the shift by 8, so the
        // flags stored by the first pass are kept. No header search here, as the fields of all
        // groups follow one another without a break.
        UpdateComMessage(g, profile, code, messageCode, 0, row, 0);
    }
    g.Trace("UpdateDefaultProfile ended.");
}
