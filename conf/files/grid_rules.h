// Helpers of the two-column settings grids (profile and factory managers):
// column 0 holds labels, column 1 values; bold label cells open a group.
// They work on a plat::CFlexGrid with or without a window.
#pragma once

#include "controls/number_text_rules.h"
#include <optional>
#include <string>

#include "engine/KVComList.h"
#include "platform/gui/flexgrid.h"

// The first row at or after `start` whose cell in `col` equals text; -1 when none.
int FindRow(const plat::CFlexGrid& grid, const std::string& text, int start, int col);
// The group of a bold header: first = its header row (-1 when none), last =
// the row before the next bold row, or the last row. Moves the current cell.
void FindGroup(plat::CFlexGrid& grid, const std::string& header, int& first, int& last);
// Column 1 of every row emptied.
void EmptyValueColumn(plat::CFlexGrid& grid);
// Puts text into column 0 of row and makes the cell bold (a group header).
void SetHeaderRow(plat::CFlexGrid& grid, int row, const std::string& text);

// The command's property whose PropertyDesc equals desc (ids 1..count), else nullptr.
KVComProp* FindPropByDesc(const KVComCommand* command, const std::string& desc);
// A unit's UnitDesc becomes its UnitID, and the reverse; unchanged when none matches.
void UnitDescToID(const KVComProp* prop, std::string& text);
void UnitIDToDesc(const KVComProp* prop, std::string& text);


// The value that a grid cell gives its property when the grid is written to
// the device: the UnitID of the unit whose UnitDesc the cell shows, else the
// cell's text. An empty cell gives none: it is left out of the write, and the
// device keeps its own value.
std::optional<std::string> DeviceValueOfCell(const KVComProp* prop, const std::string& cell);
