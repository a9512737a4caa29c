// Window-free rules of the precipitation adjustment: the averages of the
// newest amplitudes, the gain that brings an average to its target and back,
// the gains as the device stores them ("RF", "p" / "n") and the filter
// controls' values ("RF", "f" / "d").
#pragma once

#include <optional>
#include <string>

// The device takes channel gains from 0 to 2.55.
inline constexpr double kRainGainMax = 2.55;
// The targets that the dialog starts with (mV).
inline constexpr double kRainStartTarget = 50.0;

// "%.2lf" of an average; empty when there is none (no rows, or Samples 0).
std::string RainAverageText(std::optional<double> average);

// The gain that brings the average to the target, rounded to two decimals;
// nothing when it cannot be computed: an average of 0, or a result that is
// no finite number.
std::optional<double> RainGainForTarget(double target, double average);
// The amplitude that the gain gives the average, rounded to one decimal;
// nothing when that is no finite number.
std::optional<double> RainTargetForGain(double average, double gain);

// The gain as it is stored: clamped to 0 .. 2.55 (-0 is 0); nothing for a
// value that is no finite number, which is refused.
std::optional<double> RainStoredGain(double gain);
// "%.2lf", the text of ("RF", "p") and ("RF", "n").
std::string RainGainText(double gain);

// The wind filter list's index for ("RF", "f"): its integer value when it is
// 0 to 4; nothing leaves the selection as it is.
std::optional<int> RainWindFilterIndex(const std::string& value);
// The "Show all hits" check for ("RF", "d"): checked unless the value is "N".
bool RainShowsAllHits(const std::string& value);
