#include "conf/adjust/zerowind_rules.h"

#include "conf/adjust/test_run_rules.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

double ZeroWindProposal(const std::vector<std::string>& column, int rowsWanted) {
    return MeanOfNewest(column, rowsWanted).value_or(-1);
}

std::string ZeroWindOffsetText(int path, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2lf", value);
    return path >= 3 ? std::string(text) + "0" : std::string(text);
}
