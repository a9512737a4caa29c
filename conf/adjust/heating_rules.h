// Window-free rules of the heating adjustment: the heating-state picture,
// the polls of the heating test by protocol letter, the limit order and the
// position flags of the report strings.
#pragma once

#include <string>
#include <vector>

// The GIF resource for the device's heating state letter (the second value
// of "Vh"); 0 for a letter that keeps the current picture.
int HeatingStatePicture(const std::string& state);
inline constexpr int kHeatPictureEmpty = 247;

// The data requests and their kind for the protocol letter; none for a
// letter without polling. The PTU message is left out when not active.
struct HeatTestPlan {
    std::vector<std::string> codes;
    int kind = 0;
    bool setsIntervals = false;
};
HeatTestPlan PlanHeatTest(const std::string& protocol, bool ptuActive);

// The three limits kept in order, each at least 1.0 below the one above
// (upper h, middle m, lower l, as typed).
struct HeatLimits {
    double upper, middle, lower;
};
HeatLimits OrderHeatLimits(double upper, double middle, double lower);
// The value, or above - 1.0 when it is not at least 1.0 below `above`.
double KeepBelow(double value, double above);
// "%.1lf".
std::string HeatNumberText(double value);

// Sets the position (from 0) of a report string to "1" when it is "0";
// returns whether it was "0". A shorter string is left alone.
bool RaiseReportPosition(std::string& report, size_t position);
// Puts "0" back at the position.
void LowerReportPosition(std::string& report, size_t position);
