// Rules of CSmartEdit and CLinkSlider: the character classes that the edit
// accepts, its value, time and minute texts, the reading of its text, and
// the slider positions and edit updates of the linked slider. The controls
// pass their members in (SmartRange, LinkSliderState) and apply the results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Character-class masks: every class (control characters), integer input
// (0x11 with a negative minimum), floating-point input, time input.
constexpr uint16_t kSmartAllClasses = 0xFFFF;
constexpr uint16_t kSmartIntMask = 0x01;
constexpr uint16_t kSmartSignedIntMask = 0x11;
constexpr uint16_t kSmartFloatMask = 0x04;
constexpr uint16_t kSmartTimeMask = 0x30;

// The class bits of a typed character, and whether a mask accepts it.
uint16_t SmartCharClass(char c);
bool SmartAccepts(uint16_t mask, char c);
// The integer mask for a range's minimum.
uint16_t SmartIntMaskFor(int minimum);

// The members of CSmartEdit that its texts depend on.
struct SmartRange {
    bool floatMode = false;
    int min = 0;
    int max = 0;
    int intSpan = 0;       // max - min of the linked slider (1000 in floating-point mode)
    double fmin = 0;
    double fmax = 0;
    double fspan = 0;      // fmax - fmin
    std::string format = "%d";
};

// CSmartEdit::ShowValue's text: floating-point mode fmin + n x fspan / 1000
// in the format; integer mode n below 60 as "<n> s", else whole minutes
// "<n / 60> m".
std::string SmartValueText(const SmartRange& r, int n);

// CSmartEdit::ShowMinutes: in integer mode, n above max / 60 shows "Off",
// makes the current value max / 60 and moves the slider to its maximum;
// otherwise "<n % 60> m" (60 for 60). In floating-point mode "<n> m".
struct SmartMinutes {
    int current = 0;
    std::string text;
    bool sliderToMax = false;
};
SmartMinutes SmartMinutesText(const SmartRange& r, int n);

// CSmartEdit's reflected text change: the current value that its text stands
// for, and whether it had to be clamped into the range (the edit then beeps
// and shows the value again). A text longer than two characters that does
// not end in " s" is minutes (" m" removed); "Off" is the maximum.
struct SmartReading {
    int current = 0;
    bool clamped = false;
};
SmartReading SmartReadText(const SmartRange& r, std::string_view text);

// CLinkSlider::TimeIndexToSeconds: 1 2 3 5 10 15 30 60 61 for 1..9, else 0.
int LinkTimeIndexToSeconds(int index);

// The members of CLinkSlider that its rules depend on.
struct LinkSliderState {
    int min = 0;
    int max = 0;
    bool vertical = false;
    bool linear = true;
    bool timeMode = false;
    int timeIndex = 0;  // 0..9
};

// CLinkSlider::SetValue: the slider position for value v, given the current position.
int LinkSliderPos(const LinkSliderState& s, int v, int currentPos);

// CLinkSlider's reflected vertical scroll: the value the edit shows (min +
// max - position) for line, page and thumb-track codes; none for others.
std::optional<int> LinkVScrollValue(const LinkSliderState& s, int code, int pos, int trackPos);

// CLinkSlider's reflected horizontal scroll: what the linked edit shows.
struct LinkEditUpdate {
    enum Kind { None, Value, Minutes } kind = None;
    int n = 0;              // for CSmartEdit::ShowValue or CSmartEdit::ShowMinutes
    std::string thenText;   // a text written afterwards (the right end), or empty
    int timeIndex = 0;      // the slider's time index afterwards
};
// pos: the position after the default handling; trackPos: the tracked
// position; currentValue: the edit's current value; editShowsMinutes: the
// edit's text ends in " m" or is "Off".
LinkEditUpdate LinkHScrollUpdate(const LinkSliderState& s, int code, int pos, int trackPos, int currentValue,
                                 bool editShowsMinutes);
