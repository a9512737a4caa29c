#include "conf/adjust/heating_rules.h"

#include <cstdio>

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
    if (protocol != "P" && protocol != "p" && protocol != "A" && protocol != "a") return plan;
    const bool crc = protocol == "p" || protocol == "a";
    plan.kind = (protocol == "P" || protocol == "p") ? OMK_POLL : OMK_POLL_AUTO;
    plan.setsIntervals = true;
    if (ptuActive) plan.codes.push_back(crc ? "r2" : "R2");
    plan.codes.push_back(crc ? "r5" : "R5");
    return plan;
}

double KeepBelow(double value, double above) { return value + 1.0 >= above ? above - 1.0 : value; }

HeatLimits OrderHeatLimits(double upper, double middle, double lower) {
    middle = KeepBelow(middle, upper);
    return {upper, middle, KeepBelow(lower, middle)};
}

std::string HeatNumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1lf", value);
    return text;
}

bool RaiseReportPosition(std::string& report, size_t position) {
    if (position >= report.size() || report[position] != '0') return false;
    report[position] = '1';
    return true;
}

void LowerReportPosition(std::string& report, size_t position) {
    if (position < report.size()) report[position] = '0';
}
