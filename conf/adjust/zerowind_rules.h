// The zero-wind offsets: proposals from the newest rows of the wind
// adjustment's time-of-flight lists, and the texts stored in the device.
#pragma once

#include "controls/number_text_rules.h"
#include <string>
#include <vector>


// The mean of the newest `rowsWanted` values of a column (all of them when
// there are fewer); -1 when no row is used.
double ZeroWindProposal(const std::vector<std::string>& column, int rowsWanted);

// The text for ("WF", "0".."5"): "%.2lf", with a "0" appended for "3", "4", "5".
std::string ZeroWindOffsetText(int path, double value);
