/*
 * Converts between the texts a device stores for its analog settings and the values the dialog's
 * controls hold, and decides what gets written. Texts come in through the Setting and Index
 * functions, which fall back to 0 or -1 when nothing usable is there. On the way out,
 * AnalogWritePlan formats the control values as an ordered list of commands, and
 * WithoutUnchangedValues compares that list with one made when the controls were filled. Both
 * lists must come from the same formatting, because they are compared as text.
 */
#include "conf/settings/analog_rules.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <limits>

#include "controls/number_text_rules.h"
#include "platform/text.h"

double RoundToStep(double x, double step) {
    // std::trunc rather than a cast to an integer type: a device's huge value
    // must not overflow; + 0.0 keeps -0 from showing as "-0.0".
    return std::trunc(x / step + 0.5) * step + 0.0;
}

int SettingInteger(std::string_view text) { return static_cast<int>(ReadLeadingInteger(text, INT_MAX)); }

double SettingNumber(std::string_view text) { return ReadLeadingDecimal(text); }

const char* const kLevelRangeItems[3] = {"0 = 2.5 V", "1 =    5 V", "2 =  10 V"};

// A text without a number reads as 0 and selects the first item; "7" is clamped to 2.
int LevelRangeIndex(std::string_view value) { return std::clamp(SettingInteger(value), 0, 2); }

const RainResetItem kRainResetItems[4] = {
    {'M', "M = No reset"},
    {'L', "L = Limit based"},
    {'A', "A = Automatic"},
    {0, nullptr},
};

int RainResetIndex(std::string_view value) {
    if (value.empty()) return -1;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    // Only the first character counts, so "l" and "Limit" both give index 1.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
    for (int i = 0; kRainResetItems[i].letter; ++i)
        if (kRainResetItems[i].letter == letter) return i;
    return -1;
}

char RainResetLetter(int index) {
    // The table size includes the end marker, so index 3 passes this check and returns the
    // marker's letter, 0, just as an index outside the table does.
    if (index < 0 || index >= static_cast<int>(std::size(kRainResetItems))) return 0;
    return kRainResetItems[index].letter;
}

bool RainLimitEnabled(int resetIndex) { return RainResetLetter(resetIndex) == 'L'; }

namespace {
// Serves as the maximum of pairs that have no practical upper limit.
constexpr double kFloatMax = std::numeric_limits<float>::max();
}

const AnalogSpinPair kAnalogSpinPairs[6] = {
    {kAveragingSpinId, 1564, kAveragingMin, kAveragingMax, kAveragingStep},  // averaging time
    {1572, 1566, 0, kFloatMax, 0.1},                                         // solar gain
    {1575, 1850, 0.5, 100000, 0.5},                                          // aux. temperature averaging
    {1573, 1567, 0, kFloatMax, 0.1},                                         // level gain
    {1578, 1571, 0, kFloatMax, 0.1},                                         // rain limit
    {1577, 1570, 0, kFloatMax, 0.1},                                         // rain gain
};

// Builds all five commands from the current control values, changed or not; dropping unchanged
// ones is left to WithoutUnchangedValues.
std::vector<AnalogCommandWrite> AnalogWritePlan(const AnalogValues& v) {
    // Numbers in the C locale: the device reads a dot whatever the user's locale.
    const auto fixed1 = [](double x) { return FormatNumber("%.1lf", x); };
    std::vector<AnalogCommandWrite> plan = {
        {"IU", {{"I", plat::Format("%d", v.intervalSeconds)}, {"A", FormatNumber("%.2lf", v.averaging)}}},
        {"IS", {{"M", plat::Format("%d", v.levelRange)}, {"G", fixed1(v.levelGain)}}},
        {"IP", {{"A", fixed1(v.auxTemperature)}}},
        {"IB", {{"G", v.solarGainText}}},
        {"IA", {{"G", fixed1(v.rainGain)}, {"L", fixed1(v.rainLimit)}}},
    };
    // Relies on "IA" being the last entry above: a command added after it would receive the reset
    // mode instead.
    if (const char letter = RainResetLetter(v.rainReset)) plan.back().values.push_back({"M", std::string(1, letter)});
    return plan;
}

bool SameAnalogValue(const std::string& command, const std::string& propertyId, const std::string& a,
                     const std::string& b) {
    // Compared by item, so "m" equals "M", and two texts that match no item are equal too, both
    // being -1.
    if (command == "IA" && propertyId == "M") return RainResetIndex(a) == RainResetIndex(b);
    return SettingNumber(a) == SettingNumber(b);
}

std::vector<AnalogCommandWrite> WithoutUnchangedValues(const std::vector<AnalogCommandWrite>& plan,
                                                       const std::vector<AnalogCommandWrite>& shown,
                                                       const AnalogTexts& profile, const AnalogTexts& device) {
    // Needs command, property id and text to match exactly. "G" occurs under "IS", "IB" and "IA",
    // so the id alone would not identify a setting.
    const auto wasShown = [&](const std::string& command, const std::pair<std::string, std::string>& value) {
        for (const AnalogCommandWrite& write : shown)
            if (write.command == command && std::find(write.values.begin(), write.values.end(), value) != write.values.end())
                return true;
        return false;
    };
    // A value Defaults put in that differs from the device's own.
    const auto profileDiffers = [&](const std::string& command, const std::string& id) {
        const auto given = profile.find({command, id});
        // Without a profile value, Defaults did not set this field, so only a changed text can get
        // it written.
        if (given == profile.end()) return false;
        const auto own = device.find({command, id});
        // A setting the device has no text for counts as different, so the profile's value is
        // written.
        return own == device.end() || !SameAnalogValue(command, id, given->second, own->second);
    };
    std::vector<AnalogCommandWrite> changed;
    for (const AnalogCommandWrite& write : plan) {
        AnalogCommandWrite kept{write.command, {}};
        // If only the level gain was edited, "IS" keeps "G" and loses "M", while the other four
        // commands stay with empty value lists.
        for (const auto& value : write.values)
            if (!wasShown(write.command, value) || profileDiffers(write.command, value.first)) kept.values.push_back(value);
        changed.push_back(std::move(kept));
    }
    return changed;
}
