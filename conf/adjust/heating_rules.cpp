/*
 * Holds the rules for heating states, the heating test and the three heating limits. ReadHeatField
 * judges each limit text, and PlanHeatLimits then works from upper to lower, so that each limit is
 * held below the one above it. Only limits that were given, or that this order moves, enter the
 * plan. The report functions change single positions of a text in place.
 */
#include "conf/adjust/heating_rules.h"

#include <cstdio>

#include "controls/number_text_rules.h"
#include "engine/OutMessage.h"

int HeatingStatePicture(const std::string& state) {
    if (state == "N") return 244;
    if (state == "V") return 243;
    if (state == "W") return 246;
    if (state == "F") return 245;
    if (state == "#") return kHeatPictureEmpty;
    return 0;
}

HeatTestPlan PlanHeatTest(const std::string& protocol, bool ptuActive) {
    HeatTestPlan plan;
    // Any other protocol returns the plan as constructed, with no codes added.
    if (protocol != "P" && protocol != "p" && protocol != "A" && protocol != "a") return plan;
    const bool crc = protocol == "p" || protocol == "a";
    plan.kind = (protocol == "P" || protocol == "p") ? OMK_POLL : OMK_POLL_AUTO;
    plan.setsIntervals = true;
    // This code goes in front of the R5 code: protocol "a" with ptuActive gives "r2", then "r5".
    if (ptuActive) plan.codes.push_back(crc ? "r2" : "R2");
    plan.codes.push_back(crc ? "r5" : "R5");
    return plan;
}

// Limits stay at least 1.0 apart: 5.0 under 5.5 becomes 4.5, while 4.0 under 5.0 stays.
double KeepBelow(double value, double above) { return value + 1.0 >= above ? above - 1.0 : value; }

HeatField ReadHeatField(const std::string& text, const std::string& deviceText, double min, double max) {
    HeatField field;
    field.number = ReadDecimalNumber(text);
    // A text equal to the device's own is not range-checked, so an untouched field is never
    // refused.
    if (text == deviceText) return field;
    field.state = field.number && *field.number >= min && *field.number <= max ? HeatFieldState::Given
                                                                                : HeatFieldState::Refused;
    return field;
}

namespace {

// The field's value kept below `above`, put into `store` when it was given
// or the order moves it; returns the number its field then holds.
std::optional<double> PlaceLimit(const HeatField& field, std::optional<double> above, std::optional<double>& store) {
    // A refused or unreadable limit returns no number, so the limit below it is not moved.
    if (!field.number || field.state == HeatFieldState::Refused) return std::nullopt;
    const double value = above ? KeepBelow(*field.number, *above) : *field.number;
    if (field.state != HeatFieldState::Given && value == *field.number) return value;
    store = value;
    // The next limit is compared with the value as its field shows it, rounded to one decimal:
    // 4.26 counts as 4.3.
    return ReadDecimalNumber(HeatNumberText(value)).value_or(value);
}

}  // namespace

HeatLimitsToStore PlanHeatLimits(const HeatField& upper, const HeatField& middle, const HeatField& lower) {
    HeatLimitsToStore plan;
    const auto given = [](const HeatField& f) { return f.state == HeatFieldState::Given; };
    if (!given(upper) && !given(middle) && !given(lower)) return plan;
    const std::optional<double> top = PlaceLimit(upper, std::nullopt, plan.upper);
    // With upper given as 10 and middle and lower untouched at 12 and 5, middle is stored as 9 and
    // lower is left out of the plan.
    const std::optional<double> centre = PlaceLimit(middle, top, plan.middle);
    PlaceLimit(lower, centre, plan.lower);
    return plan;
}

std::string HeatNumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1lf", value);
    return text;
}

bool RaiseReportPosition(std::string& report, size_t position) {
    // True is returned only for the change from '0' to '1', so raising the same position twice
    // reports it once.
    if (position >= report.size() || report[position] != '0') return false;
    report[position] = '1';
    return true;
}

void LowerReportPosition(std::string& report, size_t position) {
    if (position < report.size()) report[position] = '0';
}
