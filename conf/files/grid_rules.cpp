/*
 * Finds rows, groups, properties and units by their exact texts, and converts cell texts between
 * unit descriptions and ids. Where descriptions repeat, the first match counts.
 */
#include "conf/files/grid_rules.h"

#include <cctype>
#include <cstdlib>

int FindRow(const plat::CFlexGrid& grid, const std::string& text, int start, int col) {
    for (int row = std::max(0, start); row < grid.GetRows(); ++row)
        if (grid.GetTextMatrix(row, col) == text) return row;
    return -1;
}

// Bold type can only be read from the current cell, hence the move to each row. With bold rows 0,
// 5 and 9 and the header in row 5, first is 5 and last is 8. When the header is not found, last
// still holds the grid's last row, so callers must test first.
void FindGroup(plat::CFlexGrid& grid, const std::string& header, int& first, int& last) {
    first = -1;
    last = static_cast<int>(grid.GetRows()) - 1;
    for (int row = 0; row < grid.GetRows(); ++row) {
        grid.SetRow(row);
        grid.SetCol(0);
        if (!grid.GetCellFontBold()) continue;
        if (first >= 0) {
            last = row - 1;
            return;
        }
        if (grid.GetTextMatrix(row, 0) == header) first = row;
    }
}

void EmptyValueColumn(plat::CFlexGrid& grid) {
    for (int row = 0; row < grid.GetRows(); ++row) grid.SetTextMatrix(row, 1, "");
}

void SetHeaderRow(plat::CFlexGrid& grid, int row, const std::string& text) {
    grid.SetTextMatrix(row, 0, text);
    grid.SetRow(row);
    grid.SetCol(0);
    grid.SetCellFontBold(plat::TRUE);
}

KVComProp* FindPropByDesc(const KVComCommand* command, const std::string& desc) {
    if (!command) return nullptr;
    for (int id = 1; id <= command->GetPropCount(); ++id) {
        KVComProp* prop = command->GetProps().FindByID(id);
        if (prop && prop->GetDesc() == desc) return prop;
    }
    return nullptr;
}

void UnitDescToID(const KVComProp* prop, std::string& text) {
    if (!prop) return;
    const CKVUnitList& units = prop->GetUnits();
    for (int id = 1; id <= units.GetCount(); ++id)
        if (const KVComUnit* unit = units.FindByID(id); unit && unit->GetDesc() == text) {
            // Returning at once keeps the new text from being converted again: if "1" becomes id
            // "2" and another unit is described as "2", going on would change it twice.
            text = unit->GetID();
            return;
        }
}

void UnitIDToDesc(const KVComProp* prop, std::string& text) {
    if (!prop) return;
    const CKVUnitList& units = prop->GetUnits();
    for (int id = 1; id <= units.GetCount(); ++id)
        if (const KVComUnit* unit = units.FindByID(id); unit && unit->GetID() == text) {
            text = unit->GetDesc();
            return;
        }
}


std::optional<std::string> DeviceValueOfCell(const KVComProp* prop, const std::string& cell) {
    if (cell.empty()) return std::nullopt;
    std::string value = cell;
    UnitDescToID(prop, value);
    return value;
}
