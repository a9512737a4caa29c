/*
 * Computes texts, means and yes/no answers for the test dialogs from plain values. Nothing here
 * touches a window or the engine: callers pass in list positions, cell texts and option strings
 * and act on the result.
 */
#include "conf/adjust/test_run_rules.h"

#include <cstdio>

#include "controls/number_text_rules.h"

std::string ResultTimeStamp(const plat::LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// With 30 rows after the insert and 10 per page the limit is 19. That is the top row of a list
// that stood at its end with 29 rows, so it still follows; a top row of 18 does not.
bool FollowsNewestRow(int topIndex, int rowCount, int perPage) { return topIndex >= rowCount - perPage - 1; }

std::string JoinCopiedRows(const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) text += '\n';
        for (const std::string& cell : rows[r]) text += cell + '\t';
    }
    return text;
}

std::string ReplaceDecimalPoints(const std::string& text, const std::string& separator) {
    std::string out;
    for (char c : text) {
        if (c == '.')
            out += separator;
        else
            out += c;
    }
    return out;
}

std::optional<double> MeanOfNewest(const std::vector<std::string>& column, int rowsWanted) {
    const int rows = static_cast<int>(column.size());
    const int n = rowsWanted > rows ? rows : rowsWanted;
    // Covers an empty column and a zero or negative rowsWanted, so the division below never sees
    // 0.
    if (n < 1) return std::nullopt;
    double sum = 0;
    // The newest cells are at the end: 3 wanted of 5 sums indexes 2 to 4.
    for (int row = rows - n; row < rows; ++row) sum += LeadingDecimal(column[row]);
    return sum / n;
}

bool OptionAbsent(const std::string& options, size_t position) {
    return position < options.size() && options[position] == '0';
}

bool HasNoPtuSensors(const std::string& options) {
    // One sensor present, or a text too short to reach position 4, makes this false.
    return OptionAbsent(options, 2) && OptionAbsent(options, 3) && OptionAbsent(options, 4);
}

bool HasNoAnalogInputs(const std::string& options) { return OptionAbsent(options, 7); }

// Only an empty number at the opening matches everything; an empty one now differs from a known
// one.
bool IsSameUnit(const std::string& atOpening, const std::string& now) { return atOpening.empty() || atOpening == now; }

std::string SupervisorFieldsOn(const std::string& fields) {
    if (fields.size() < 4) return fields;
    std::string on = fields;
    // Replaces in place, so the length and the later fields stay: "0010xy" becomes "1111xy".
    on.replace(0, 4, "1111");
    return on;
}
