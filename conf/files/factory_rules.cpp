/*
 * Turns the command dictionary into the rows of the factory grid and carries column 1 between that
 * grid and the engine. BuildFactoryGrid has to run first: the transfers keep no row numbers but
 * find each group again by its bold header through FactoryGroupRows, then its properties by their
 * labels. A read puts unit descriptions into the cells; a write turns them back into ids, one
 * group at a time. FindFactoryWriteFault runs the same write on a ModelTrial, so the check and the
 * real write follow one set of rules. FactoryGrid is passed by value but holds references, so its
 * copies share one grid.
 */
#include "conf/files/factory_rules.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "conf/files/grid_rules.h"
#include "platform/text.h"

using plat::CFlexGrid;

namespace {

constexpr int kFactoryPropertyType = 2;

// A missing command gives a null property; the callers test the result for each id, so a gap in
// the ids is skipped.
const KVComProp* Prop(const KVComCommand* command, int id) {
    return command ? command->GetProps().FindByID(id) : nullptr;
}

struct LayoutRow {
    std::string label;
    bool bold = false;
};

// The empty row goes before each group but the first one present, so a group missing from the
// dictionary leaves no double gap. With two type 2 properties and three options, XF takes rows 0
// to 7 (header, two labels, empty row, options header, three labels) and the next group's header
// is row 9.
std::vector<LayoutRow> FactoryLayout(const FactoryGrid& g) {
    std::vector<LayoutRow> rows;
    for (const char* code : kFactoryGroups) {
        const KVComCommand* command = g.Command(code);
        if (!command) continue;
        if (!rows.empty()) rows.push_back({});
        rows.push_back({command->GetDesc(), true});
        for (int id = 1; id <= command->GetPropCount(); ++id)
            if (const KVComProp* prop = Prop(command, id); prop && prop->GetType() == kFactoryPropertyType)
                rows.push_back({prop->GetDesc(), false});
        if (std::string(code) != "XF") continue;
        rows.push_back({});
        rows.push_back({kFactoryOptions, true});
        const KVComCommand* options = g.Command("XFf");
        // Unlike the group's own properties, these get a row whatever their type; without the XFf
        // command the options header stands alone.
        for (int id = 1; options && id <= options->GetPropCount(); ++id)
            if (const KVComProp* prop = Prop(options, id)) rows.push_back({prop->GetDesc(), false});
    }
    return rows;
}

// The font is read from the current cell, so this call moves it; FactoryGroupRows saves the cell
// before and restores it afterwards.
bool IsBoldRow(CFlexGrid& grid, int row) {
    grid.SetRow(row);
    grid.SetCol(0);
    return grid.GetCellFontBold() != plat::FALSE;
}

// The last row labelled text at or after from; -1 when none.
int FindLastRow(const CFlexGrid& grid, const std::string& text, int from) {
    for (int row = static_cast<int>(grid.GetRows()) - 1; row >= std::max(0, from); --row)
        if (grid.GetTextMatrix(row, 0) == text) return row;
    return -1;
}

}  // namespace

void BuildFactoryGrid(FactoryGrid g) {
    const std::vector<LayoutRow> rows = FactoryLayout(g);
    g.grid.Clear();
    // One row stays even when the dictionary has no factory group, so that row 0 can be selected
    // at the end.
    g.grid.SetRows(static_cast<long>(std::max<size_t>(rows.size(), 1)));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        if (rows[i].bold)
            SetHeaderRow(g.grid, row, rows[i].label);
        else
            g.grid.SetTextMatrix(row, 0, rows[i].label);
    }
    g.grid.SetRow(0);
    g.grid.SetCol(0);
}

// The code must be one of kFactoryGroups, because the search for the end starts at the entry after
// it.
bool FactoryGroupRows(FactoryGrid g, const std::string& code, int& start, int& end) {
    CFlexGrid& grid = g.grid;
    const KVComCommand* command = g.Command(code);
    if (!command) return false;
    const long keptRow = grid.GetRow(), keptCol = grid.GetCol();
    const int rows = static_cast<int>(grid.GetRows());
    start = -1;
    // Text and bold type must both match, so a plain property row with the same text is not taken
    // for the header.
    for (int row = 0; row < rows && start < 0; ++row)
        if (grid.GetTextMatrix(row, 0) == command->GetDesc() && IsBoldRow(grid, row)) start = row;
    end = rows;
    auto next = std::find(std::begin(kFactoryGroups), std::end(kFactoryGroups), code);
    // A later group without a dictionary entry or a header is passed over and the one after it
    // tried: if WF is missing and TF's header is row 9, XF ends at 9. The range then includes the
    // empty row 8, and for XF the option rows too.
    for (++next; start >= 0 && next != std::end(kFactoryGroups) && end == rows; ++next) {
        const KVComCommand* following = g.Command(*next);
        for (int row = start + 1; following && row < rows; ++row)
            if (grid.GetTextMatrix(row, 0) == following->GetDesc() && IsBoldRow(grid, row)) {
                end = row;
                break;
            }
    }
    grid.SetRow(keptRow);
    grid.SetCol(keptCol);
    return start >= 0;
}

void ModelToFactoryGrid(FactoryGrid g, KVProfileBase& engine) {
    CFlexGrid& grid = g.grid;
    for (const char* code : kFactoryGroups) {
        int start = 0, end = 0;
        if (!FactoryGroupRows(g, code, start, end)) continue;
        const KVComCommand* command = g.Command(code);
        for (int id = 1; id <= command->GetPropCount(); ++id) {
            const KVComProp* prop = Prop(command, id);
            // The option string is shown by its own rows, filled further down, not as one cell.
            if (!prop || prop->GetDesc() == kFactoryOptions) continue;
            const int row = FindRow(grid, prop->GetDesc(), start, 0);
            // FindRow searches to the end of the grid, so a label found only in a later group is
            // turned away here.
            if (row < 0 || row >= end) continue;
            const CKVUnitList& units = prop->GetUnits();
            if (units.GetCount() == 0) continue;
            std::string text = prop->GetValue();
            for (int u = 1; u <= units.GetCount(); ++u)
                if (const KVComUnit* unit = units.FindByID(u); unit && unit->GetID() == text && !unit->GetDesc().empty())
                    text = unit->GetDesc();
            grid.SetTextMatrix(row, 1, text);
        }
    }
    const int optionsRow = FindRow(grid, kFactoryOptions, 0, 0);
    const KVComCommand* options = g.Command("XFf");
    if (optionsRow < 0 || !options) return;
    const std::string flags = engine.GetValue("XF", "f");
    for (int id = 1; id <= options->GetPropCount(); ++id) {
        const KVComProp* prop = Prop(options, id);
        const int row = prop ? FindRow(grid, prop->GetDesc(), optionsRow, 0) : -1;
        if (row < 0) continue;
        // Positions count from 1: with flags "101", position 2 reads flags[1], which is '0', and
        // shows "Disabled". A position outside the string shows "Disabled" as well.
        const int pos = prop->GetPos();
        const bool on = pos >= 1 && pos <= static_cast<int>(flags.size()) && flags[static_cast<size_t>(pos - 1)] == '1';
        grid.SetTextMatrix(row, 1, on ? "Enabled" : "Disabled");
    }
}

bool FactoryGroupToModel(FactoryGrid g, const std::string& code, KVProfileBase& engine) {
    CFlexGrid& grid = g.grid;
    int start = 0, end = 0;
    if (!FactoryGroupRows(g, code, start, end)) return false;
    const KVComCommand* command = g.Command(code);
    // The last match is taken because an XF property with this same description would have its row
    // above the options header.
    const int optionsRow = FindLastRow(grid, kFactoryOptions, 0);
    bool any = false;
    for (int id = 1; id <= command->GetPropCount(); ++id) {
        const KVComProp* prop = Prop(command, id);
        if (!prop) continue;
        const std::string pid = prop->GetID();
        // The PTU's serial number and the analog board type belong to their boards.
        if ((code == "IF" && pid == "t") || (code == "TF" && pid == "n")) continue;
        if (prop->GetUnits().GetCount() == 0) continue;  // a value the grid only shows
        // Each row of the group with this label is written in turn, so of several filled ones the
        // last decides.
        for (int row = start; row < end; ++row) {
            if (grid.GetTextMatrix(row, 0) != prop->GetDesc()) continue;
            std::optional<std::string> value = DeviceValueOfCell(prop, grid.GetTextMatrix(row, 1));
            if (!value) continue;
            std::string text = *value;
            // This has to follow the unit lookup, which compares the whole cell text: a
            // description containing "&" would no longer match.
            text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
            if (code == "XF" && pid == "f" && optionsRow >= 0)
                for (size_t n = 0; n < text.size(); ++n) {
                    const std::string shown = grid.GetTextMatrix(optionsRow + 1 + static_cast<long>(n), 1);
                    if (shown == "Enabled") text[n] = '1';
                    if (shown == "Disabled") text[n] = '0';
                }
            engine.SetValue(code, pid, text, CHANGE_ALWAYS);
            any = true;
        }
    }
    return any;
}

bool SerialNumbersMatch(FactoryGrid g, const std::string& deviceSerial, const std::string& fileShown) {
    const KVComCommand* xf = g.Command("XF");
    const KVComProp* serial = xf ? xf->GetProps().FindByName("n") : nullptr;
    if (!serial) return true;
    for (int row = 0; row < g.grid.GetRows(); ++row)
        if (g.grid.GetTextMatrix(row, 0) == serial->GetDesc() &&
            (g.grid.GetTextMatrix(row, 1) != deviceSerial || deviceSerial != fileShown))
            return false;
    return true;
}

std::vector<std::string> FactoryGridToModel(FactoryGrid g, KVProfileBase& engine) {
    std::vector<std::string> written;
    for (const char* code : kFactoryGroups) {
        const KVComCommand* command = g.Command(code);
        // The tests run from left to right, so the values of an unsupported group never reach the
        // engine. A supported group with only empty cells is left out of the result.
        if (command && command->IsSupported() && FactoryGroupToModel(g, code, engine)) written.push_back(code);
    }
    return written;
}

FileValueFault FindFactoryWriteFault(FactoryGrid g, KVProfileBase& engine, const std::string& path) {
    // Faults of the file come before faults of the values, and the first one found ends the check.
    if (!path.empty()) {
        if (std::optional<FileValueFault> fault = FindFileFault(path)) return *fault;
        if (std::optional<FileValueFault> fault = FindUtf8Key(g, path)) return *fault;
    }
    ModelTrial trial(engine, g.dictionary);
    FactoryGridToModel(g, trial);
    // The label is trimmed to match the key as the INI reader gives it: the row " 3.5V reference"
    // is reported as "3.5V reference".
    return FindTriedValueFault(trial, g.dictionary, [](const KVComCommand& command, const KVComProp& prop) {
        return std::pair{command.GetDesc(), plat::Trim(prop.GetDesc())};
    });
}

std::string FactoryWriteFaultText(const std::string& path, const FileValueFault& fault) {
    return FileValueFaultText("factory file", path, "written to the device", FileValueFaultReason(fault));
}

std::string FactoryLoadFaultText(const std::string& path, const FileValueFault& fault) {
    return FileValueFaultText("factory file", path, "loaded", FileValueFaultReason(fault));
}
