/*
 * Converts between slider positions, stored integers and the texts of a paired edit for three
 * scales. Typed text goes through ParseSliderText to the parser of its mode, which checks it
 * against the SliderRange and returns either a message or a position, value and text. Values set
 * by the program take the same path, since SliderShowValue formats them first and then parses the
 * result. The position is only the nearest band or tick, while the value keeps the exact number.
 * The tables and their band bounds must be changed together.
 */
#include "controls/slider_rules.h"

#include <cmath>

#include "controls/number_text_rules.h"
#include "controls/scroll_rules.h"
#include "platform/text.h"

const char* const kMsgGiveTimeUnit = "You must give time unit s or min.";
const char* const kMsgOutOfRange = "Given value is out of range.";
const char* const kMsgGiveNumber = "You must give a number.";

namespace {

constexpr int kTimeSeconds[16] = {0, 1, 2, 3, 5, 10, 15, 30, 60, 120, 180, 300, 600, 900, 1800, 3600};
// Positions 0, 14 and 15 hold -1, so the usable entries are 1 to 13, matching the 13 bands of
// kNumberBands.
constexpr int kNumberTable[16] = {-1, 100, 200, 300, 500, 1000, 2000, 3000, 5000, 10000, 20000, 30000, 60000, 65535, -1, -1};

// Lower bounds of the bands of positions 1.. (a value in [bound[i], bound[i+1])
// lies in position i + 1); the last bound ends the last band.
constexpr int kTimeBands[] = {1, 2, 3, 4, 8, 13, 23, 45, 90, 150, 240, 450, 750, 1350, 2700, 3601};
constexpr int kNumberBands[] = {100, 150, 250, 400, 750, 1500, 2500, 3500, 7500, 15000, 25000, 45000, 62768, 65536};

// Bands include their lower bound and exclude the upper one, and N bounds make N - 1 bands. 100
// seconds lies in [90, 150), the ninth band, so it gets position 9, whose own value is 120.
template <size_t N>
int BandOf(int value, const int (&bounds)[N]) {
    for (size_t i = 0; i + 1 < N; ++i)
        if (value >= bounds[i] && value < bounds[i + 1]) return static_cast<int>(i) + 1;
    return -1;
}

// Seconds saturate well above the scale's 3600 before any multiplication.
constexpr long long kSecondsLimit = 10'000'000;

// Position and value keep their defaults, -1 and kNoNumberValue, so a rejected parse carries no
// usable number.
SliderParse Rejected(const char* message) {
    SliderParse p;
    p.error = message;
    return p;
}

SliderParse Accepted(int pos, int value, std::string text, const SliderRange& range) {
    SliderParse p;
    p.accepted = true;
    // Clamping here lets the parsers pass a band position of -1 or one outside the range; only the
    // position is adjusted, never the value.
    p.pos = ClampSliderPos(pos, range);
    p.value = value;
    p.text = std::move(text);
    return p;
}

}  // namespace

// In linear mode position 13 is 0 and each step is 15, so position 1 is -180 and position 25 is
// 180.
int SliderPosToValue(int mode, int pos) {
    switch (mode) {
    case kSliderTimeScale: return (pos >= 0 && pos <= 15) ? kTimeSeconds[pos] : -1;
    case kSliderLinearScale: return 15 * pos - 195;
    case kSliderNumberTable: return (pos >= 0 && pos <= 15) ? kNumberTable[pos] : -1;
    default: return -1;
    }
}

std::string SliderPosText(int mode, int pos, double scale, const std::string& numberFormat) {
    switch (mode) {
    case kSliderTimeScale: {
        if (pos < 0 || pos > 15) return "error";
        int s = kTimeSeconds[pos];
        return s >= 60 ? plat::Format("%d min", s / 60) : plat::Format("%d s", s);
    }
    case kSliderLinearScale: return plat::Format("%d", SliderPosToValue(mode, pos));
    case kSliderNumberTable: return FormatNumber(numberFormat, SliderPosToValue(mode, pos) / scale);
    default: return "error";
    }
}

// The end values become the limits that the parsers check against, so the range must be built with
// the same mode as the later parse.
SliderRange SliderRangeOf(int mode, int minPos, int maxPos) {
    return {minPos, maxPos, SliderPosToValue(mode, minPos), SliderPosToValue(mode, maxPos)};
}

int ClampSliderPos(int pos, const SliderRange& range) {
    // The lower end is applied last and so wins if the two ends are reversed.
    if (pos > range.maxPos) pos = range.maxPos;
    if (pos < range.minPos) pos = range.minPos;
    return pos;
}

// Only positions between the ends are listed, starting at 1. An unknown mode leaves last at 0 and
// gets no ticks.
SliderTicks SliderTickMarks(int mode, int /*minPos*/, int maxPos) {
    SliderTicks ticks;
    int last = 0;
    switch (mode) {
    case kSliderTimeScale: last = 14; break;
    case kSliderLinearScale: last = 24; ticks.frequency = 6; break;
    case kSliderNumberTable: last = maxPos - 1; break;
    default: break;
    }
    for (int p = 1; p <= last; ++p) ticks.positions.push_back(p);
    return ticks;
}

int TimeSecondsToPos(int seconds) { return BandOf(seconds, kTimeBands); }
int NumberToPos(int stored) { return BandOf(stored, kNumberBands); }
// Value 20 gives 215 / 15 = 14, the tick of 15: values between two ticks above -195 go to the
// lower one.
int LinearValueToPos(int value) { return (value + 195) / 15; }

SliderParse ParseSliderTime(std::string_view text, const SliderRange& range) {
    std::string squeezed = SqueezeAndLower(text);
    std::string number;
    bool minutes = false;
    // Collects signs and digits up to the first unit letter and ignores what follows it, so "2
    // min" and "2m" read alike. Without a letter the loop runs out and the number counts as
    // seconds.
    for (char c : squeezed) {
        if ((c >= '0' && c <= '9') || c == '-' || c == '+') { number += c; continue; }
        if (c == 's') break;
        if (c == 'm') { minutes = true; break; }
        return Rejected(kMsgGiveTimeUnit);
    }
    std::optional<long long> read = ReadWholeInteger(number, kSecondsLimit);
    // Reached for a unit without a number, such as "s", or for a misplaced sign.
    if (!read) return Rejected(kMsgOutOfRange);
    long long seconds = *read * (minutes ? 60 : 1);
    if (seconds < 0 || seconds > 3600) return Rejected(kMsgOutOfRange);
    int s = static_cast<int>(seconds);
    if (s < range.minValue || s > range.maxValue) return Rejected(kMsgOutOfRange);
    // Whole minutes typed as seconds are rewritten: "120" becomes "2 min", while "90" stays "90
    // s".
    bool showMinutes = minutes || (s >= 60 && s % 60 == 0);
    std::string rewritten = showMinutes ? plat::Format("%d min", s / 60) : plat::Format("%d s", s);
    // 0 s has no band of its own; the clamp puts it at the range's start.
    return Accepted(TimeSecondsToPos(s), s, std::move(rewritten), range);
}

SliderParse ParseSliderNumber(std::string_view text, const SliderRange& range, double scale,
                              const std::string& numberFormat) {
    std::string squeezed = SqueezeAndLower(text);
    // This filter also refuses exponents, which ReadDecimalNumber alone would accept: "1e3" is
    // rejected here.
    for (char c : squeezed)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')) return Rejected(kMsgGiveNumber);
    if (squeezed.empty()) return Rejected(kMsgOutOfRange);
    std::optional<double> number = ReadDecimalNumber(squeezed);
    if (!number) return Rejected(kMsgGiveNumber);
    // Nearest, not truncated: a value shown and read back stays the same
    // (1.13 x 100 is 112.99999... in binary).
    double scaled = std::round(*number * scale);
    // Written as a negated test so that NaN fails too. Only a value within int limits reaches the
    // cast below.
    if (!(scaled >= range.minValue && scaled <= range.maxValue)) return Rejected(kMsgOutOfRange);
    int stored = static_cast<int>(scaled);
    // With scale 100 and "%.2lf", "2.6" is stored as 260, moves to position 3 (the band 250 to
    // 399) and is shown as "2.60".
    return Accepted(NumberToPos(stored), stored, FormatNumber(numberFormat, stored / scale), range);
}

SliderParse ParseSliderLinear(std::string_view text, const SliderRange& range) {
    std::string squeezed = SqueezeAndLower(text);
    if (squeezed.empty()) return Rejected(kMsgGiveNumber);
    std::optional<long long> read = ReadWholeInteger(squeezed, kSecondsLimit);
    if (!read) return Rejected(kMsgGiveNumber);
    if (*read < range.minValue || *read > range.maxValue) return Rejected(kMsgOutOfRange);
    int value = static_cast<int>(*read);
    return Accepted(LinearValueToPos(value), value, std::string(text), range);
}

SliderParse ParseSliderText(int mode, std::string_view text, const SliderRange& range, double scale,
                            const std::string& numberFormat) {
    switch (mode) {
    case kSliderTimeScale: return ParseSliderTime(text, range);
    case kSliderLinearScale: return ParseSliderLinear(text, range);
    case kSliderNumberTable: return ParseSliderNumber(text, range, scale, numberFormat);
    default: return {};
    }
}

std::string SliderValueText(int mode, int value, double scale, const std::string& numberFormat) {
    switch (mode) {
    case kSliderTimeScale: return plat::Format("%d s", value);
    case kSliderNumberTable: return FormatNumber(numberFormat, value / scale);
    default: return plat::Format("%d", value);
    }
}

// The value makes a round trip through text, so in number mode the format must print enough
// decimals to keep it. In time mode 120 becomes "120 s" and comes back as "2 min" at position 9.
SliderParse SliderShowValue(int mode, int value, const SliderRange& range, double scale,
                            const std::string& numberFormat) {
    return ParseSliderText(mode, SliderValueText(mode, value, scale, numberFormat), range, scale, numberFormat);
}

std::optional<int> SliderScrollTextPos(int code, int currentPos, const SliderRange& range) {
    switch (code) {
    case kScrollLineLeft:
    case kScrollLineRight:
    case kScrollPageLeft:
    case kScrollPageRight:
    case kScrollThumbTrack: return currentPos;
    case kScrollLeft: return range.minPos;
    case kScrollRight: return range.maxPos;
    default: return std::nullopt;
    }
}

bool SliderScrollCommits(int code, bool mouseCaptured) { return code == kScrollEnd && !mouseCaptured; }

// Minutes that have their own entry in the time scale (1, 2, 3, 5, 10, 15, 30, 60) also return 0.
// The groups are not those of kTimeBands: 4 minutes gives 10 here, while 240 seconds lies in band
// 11.
int MinutesToTimePos(int m) {
    if (m == 4) return 10;
    if (m == 6) return 11;
    if ((m >= 7 && m <= 9) || m == 11) return 12;
    if ((m >= 12 && m <= 14) || (m >= 16 && m <= 21)) return 13;
    if ((m >= 22 && m <= 29) || (m >= 31 && m <= 44)) return 14;
    if (m >= 45 && m <= 59) return 15;
    return 0;
}

int MinutesToShortPos(int m) {
    int pos = MinutesToTimePos(m);
    // The 0 for no match is kept apart so that it does not become -7; positions 10 to 15 become 3
    // to 8.
    return pos == 0 ? 0 : pos - 7;
}
