/*
 * Converts between amplitude averages, targets and gains. A computed gain or target goes through
 * its own printed text, so the number handed back is the one that its text shows. Results that are
 * not finite leave as nullopt before any formatting.
 */
#include "conf/adjust/rain_rules.h"

#include <climits>
#include <cmath>

#include "controls/number_text_rules.h"

namespace {

// The number value of the value's text in the format (the rounding that the
// fields and the device see).
double Rounded(const char* format, double value) { return LeadingDecimal(FormatNumber(format, value)); }

}  // namespace

std::string RainAverageText(std::optional<double> average) {
    return average ? FormatNumber("%.2lf", *average) : std::string();
}

std::optional<double> RainGainForTarget(double target, double average) {
    if (average == 0) return std::nullopt;
    const double gain = target / average;
    // Catches an overflowing quotient and a NaN input, which the test for 0 lets through.
    if (!std::isfinite(gain)) return std::nullopt;
    // A target of 50 over an average of 30 is 1.666..., returned as 1.67.
    return Rounded("%.2lf", gain);
}

std::optional<double> RainTargetForGain(double average, double gain) {
    const double target = average * gain;
    if (!std::isfinite(target)) return std::nullopt;
    return Rounded("%.1lf", target);
}

std::optional<double> RainStoredGain(double gain) {
    if (!std::isfinite(gain)) return std::nullopt;
    if (gain > kRainGainMax) return kRainGainMax;
    // Includes -0, which "%.2lf" would otherwise print as "-0.00".
    if (gain <= 0) return 0.0;
    return gain;
}

std::string RainGainText(double gain) { return FormatNumber("%.2lf", gain); }

std::optional<int> RainWindFilterIndex(const std::string& value) {
    const long long index = ReadLeadingInteger(value, INT_MAX);
    // The range is tested on the wide type, so the cast below cannot lose digits.
    if (index < 0 || index > 4) return std::nullopt;
    return static_cast<int>(index);
}

bool RainShowsAllHits(const std::string& value) { return value != "N"; }
