// Window-free rules of the heating adjustment: the heating-state picture,
// the polls of the heating test by protocol letter, the limit order and the
// position flags of the report strings.
#pragma once

#include <optional>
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

// A field of the heating settings at Store. Untouched: its text is the
// device's ("SF", id), which Store leaves alone and never writes; Given: a
// number within the edit's range; Refused: any other text ("Given value is
// out of range.", nothing is sent).
enum class HeatFieldState { Untouched, Given, Refused };
struct HeatField {
    HeatFieldState state = HeatFieldState::Untouched;
    std::optional<double> number;  // the text's number, also an untouched one's when it is one
};
HeatField ReadHeatField(const std::string& text, const std::string& deviceText, double min, double max);

// The limits that Store writes (upper h, middle m, lower l), each as its
// field then shows it: a given limit, and one that the order moves (each at
// least 1.0 below the one above, the middle as "%.1lf" shows it). A limit
// left out keeps the device's text; nothing is written while none of the
// three was given. An untouched field that is no number bounds nothing.
struct HeatLimitsToStore {
    std::optional<double> upper, middle, lower;
};
HeatLimitsToStore PlanHeatLimits(const HeatField& upper, const HeatField& middle, const HeatField& lower);
// The value, or above - 1.0 when it is not at least 1.0 below `above`.
double KeepBelow(double value, double above);
// "%.1lf".
std::string HeatNumberText(double value);

// Sets the position (from 0) of a report string to "1" when it is "0";
// returns whether it was "0". A shorter string is left alone.
bool RaiseReportPosition(std::string& report, size_t position);
// Puts "0" back at the position.
void LowerReportPosition(std::string& report, size_t position);
