// Rules of the analog input settings dialog (CDlgAnalogSetup), free of any
// window: how the device's texts become the controls' values, and which
// settings OK writes, in which order, with which texts.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// (x / step + 0.5) truncated toward zero, times step: the device's value on
// the grid of the edit's step (0.3 with step 0.25 gives 0.25, 0.375 gives
// 0.5, 1.04 with step 0.1 gives 1.0).
double RoundToStep(double x, double step);

// The decimal integer and the decimal number at the start of a setting's
// text; 0 when there is none (also for the stores' "#" of a missing value).
int SettingInteger(std::string_view text);
double SettingNumber(std::string_view text);

// The level range combo box (1851): its items, and the item that a device's
// value selects (the integer clamped to 0..2; the index is the value).
extern const char* const kLevelRangeItems[3];
int LevelRangeIndex(std::string_view value);

// The rain counter reset combo box (1852): (letter, text) items ended by a
// zero letter; the letter is the setting's value.
struct RainResetItem {
    char letter;
    const char* text;
};
extern const RainResetItem kRainResetItems[4];
// The item whose letter is the value's first character upper-cased; -1 for
// none (an empty value or another letter).
int RainResetIndex(std::string_view value);
// The letter of an item; 0 for no item (-1) or an index outside the table.
char RainResetLetter(int index);
// The counter limit (1571, 1578) is used only with the limit based reset.
bool RainLimitEnabled(int resetIndex);

// A spin control with its buddy edit, their range and step.
struct AnalogSpinPair {
    int spinId;
    int editId;
    double min;
    double max;
    double step;
};
// The averaging pair first; its maximum follows the update interval.
extern const AnalogSpinPair kAnalogSpinPairs[6];
constexpr int kAveragingSpinId = 1298;
constexpr double kAveragingMin = 0.25;
constexpr double kAveragingMax = 3600;
constexpr double kAveragingStep = 0.25;

// What the dialog's controls hold when OK writes them.
struct AnalogValues {
    int intervalSeconds = 0;      // the interval edit's stored value
    double averaging = 0;         // ("IU", "A")
    int levelRange = 0;           // selection index of 1851
    double levelGain = 0;         // ("IS", "G")
    double auxTemperature = 0;    // ("IP", "A")
    std::string solarGainText;    // ("IB", "G"), the edit's text as it stands
    double rainGain = 0;          // ("IA", "G")
    double rainLimit = 0;         // ("IA", "L")
    int rainReset = -1;           // selection index of 1852, -1 for none
};

// One command that OK sends, with the values set before it is sent.
struct AnalogCommandWrite {
    std::string command;
    std::vector<std::pair<std::string, std::string>> values;  // PropertyID, value text
    bool operator==(const AnalogCommandWrite&) const = default;
};
// The writes of OK in their order: "IU", "IS", "IP", "IB", "IA". Without a
// reset item selected (the device's value was none of M, L, A) the reset mode
// is left out, so the device keeps its own.
std::vector<AnalogCommandWrite> AnalogWritePlan(const AnalogValues& values);
// Texts of the analog settings in a store (the device's, a profile's), by
// command and PropertyID.
using AnalogTexts = std::map<std::pair<std::string, std::string>, std::string>;

// Whether two stored texts are the same value of a setting: the counter reset
// mode ("IA", "M") by its item, every other by its number ("1.000" is 1.0).
bool SameAnalogValue(const std::string& command, const std::string& propertyId, const std::string& a,
                     const std::string& b);

// The plan without the values that are still what the controls showed when
// they were last filled (`shown`, the plan of that moment): a field the user
// did not change is not written, so the device keeps its own text ("1.000" is
// not rewritten "1.0", nor 1.25 rounded to 1.3). After Defaults, `profile`
// holds the texts that the profile gave the fields (none where it lacks one)
// and `device` the device's: a field left as Defaults showed it is written
// when the profile's value differs from the device's, also when both show
// alike (the device's 1.04 and the profile's 1.0 both show "1.0"). Every
// command stays, with the values it keeps.
std::vector<AnalogCommandWrite> WithoutUnchangedValues(const std::vector<AnalogCommandWrite>& plan,
                                                       const std::vector<AnalogCommandWrite>& shown,
                                                       const AnalogTexts& profile = {},
                                                       const AnalogTexts& device = {});
