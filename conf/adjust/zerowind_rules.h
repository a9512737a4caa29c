// The zero-wind offsets: proposals from the newest rows of the wind
// adjustment's time-of-flight lists, and the texts stored in the device.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "controls/number_text_rules.h"

// The mean of the newest `rowsWanted` values of a column (all of them when
// there are fewer); nothing when no row is used (no rows, or ("WU", "A")
// 0): a proposal needs data.
std::optional<double> ZeroWindProposal(const std::vector<std::string>& column, int rowsWanted);

// The number a proposal edit holds (its leading decimal number, after
// blanks); nothing when it starts with none: Store leaves that offset alone.
std::optional<double> ZeroWindFieldNumber(const std::string& text);

// The text for ("WF", "0".."5"): "%.2lf", with a "0" appended for "3", "4", "5".
std::string ZeroWindOffsetText(int path, double value);
