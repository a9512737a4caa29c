/*
 * Filters typed characters, turns numbers into edit texts and back, and works out what a linked
 * slider and edit show after a move. Characters are judged by shared bits between their class and
 * a mask. SmartValueText and SmartMinutesText write texts that SmartReadText reads back, limited
 * to the range. The Link functions take the slider's state and return a position, a value or an
 * update for the caller to apply, so no state is changed here.
 */
#include "controls/smartedit_rules.h"

#include <algorithm>

#include "controls/number_text_rules.h"
#include "controls/scroll_rules.h"
#include "platform/text.h"

namespace {
// Each class is a set of bits, and one bit in common with the mask is enough. The bit 0x04, for
// example, is shared by digits, 'e', '-' and '.', but not by blanks or other letters.
constexpr uint16_t kDigitClass = 0x15;
constexpr uint16_t kLetterClass = 0x02;
constexpr uint16_t kTimeLetterClass = 0x02 | 0x30;
constexpr uint16_t kExponentClass = 0x02 | 0x04;
constexpr uint16_t kBlankClass = 0x08 | 0x30;
constexpr uint16_t kMinusClass = 0x14;
constexpr uint16_t kPointClass = 0x04;
constexpr uint16_t kUnderscoreClass = 0x28;
constexpr uint16_t kOtherClass = 0x08;

// Integer texts are read saturated, far beyond any range of int seconds.
constexpr long long kReadLimit = 1'000'000'000;

// std::clamp needs lo <= hi, so callers raise the upper bound to at least the lower one.
int ClampInt(long long v, int lo, int hi) { return static_cast<int>(std::clamp<long long>(v, lo, hi)); }
}  // namespace

uint16_t SmartCharClass(char ch) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters;
    // as unsigned they end in kOtherClass.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < ' ') return kSmartAllClasses;
    if (c >= '0' && c <= '9') return kDigitClass;
    char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    if (lower == 's' || lower == 'm') return kTimeLetterClass;
    if (lower == 'e') return kExponentClass;
    if (lower >= 'a' && lower <= 'z') return kLetterClass;
    switch (c) {
    case ' ': return kBlankClass;
    case '-': return kMinusClass;
    case '.': return kPointClass;
    case '_': return kUnderscoreClass;
    default: return kOtherClass;
    }
}

bool SmartAccepts(uint16_t mask, char c) { return (SmartCharClass(c) & mask) != 0; }

uint16_t SmartIntMaskFor(int minimum) { return minimum < 0 ? kSmartSignedIntMask : kSmartIntMask; }

std::string SmartValueText(const SmartRange& r, int n) {
    // Here n counts thousandths of the span: fmin 0, fspan 5 and n 500 give 2.5.
    if (r.floatMode) return FormatNumber(r.format, r.fmin + n * r.fspan / 1000.0);
    if (n < 60) return plat::Format("%d%s", n, " s");
    // Whole minutes only, so 90 seconds shows as "1 m".
    return plat::Format("%d%s", n / 60, " m");
}

SmartMinutes SmartMinutesText(const SmartRange& r, int n) {
    SmartMinutes m;
    m.current = n;
    if (r.floatMode) {
        m.text = plat::Format("%d%s", n, " m");
        return m;
    }
    // n is in minutes but r.max in seconds: with a max of 3600, 61 becomes "Off" and current is
    // held at 60.
    if (n > r.max / 60) {
        m.current = r.max / 60;
        m.text = "Off";
        m.sliderToMax = true;
        return m;
    }
    // 60 is kept as it is because the remainder would show it as 0.
    m.text = plat::Format("%d%s", n == 60 ? 60 : n % 60, " m");
    return m;
}

SmartReading SmartReadText(const SmartRange& r, std::string_view input) {
    std::string text(input);
    // The unit is judged by length and ending: "45" and "45 s" are seconds, while "5 m" is minutes
    // and gives 300.
    bool minutes = text.size() > 2 && !text.ends_with(" s");
    if (minutes)
        for (size_t at; (at = text.find(" m")) != std::string::npos;) text.erase(at, 2);

    SmartReading reading;
    if (r.floatMode) {
        double value = ReadLeadingDecimal(text);
        // The larger of the two bounds keeps the clamp valid when fmax lies below fmin.
        double held = std::clamp(value, r.fmin, std::max(r.fmin, r.fmax));
        reading.clamped = held != value;
        // Maps the held value onto the integer span; an empty float span gives 0 instead of a
        // division by zero.
        reading.current = r.fspan != 0 ? static_cast<int>((held - r.fmin) * r.intSpan / r.fspan) : 0;
        return reading;
    }
    // "Off" has no digits and would read as 0, so it is matched on the untouched input and stands
    // for the maximum.
    long long value = input == "Off" ? r.max : ReadLeadingInteger(text, kReadLimit) * (minutes ? 60 : 1);
    reading.current = ClampInt(value, r.min, std::max(r.min, r.max));
    reading.clamped = reading.current != value;
    return reading;
}

int LinkTimeIndexToSeconds(int index) {
    static constexpr int kSeconds[10] = {0, 1, 2, 3, 5, 10, 15, 30, 60, 61};
    return (index >= 1 && index <= 9) ? kSeconds[index] : 0;
}

// A vertical slider is mirrored: with min 0 and max 100, value 30 sits at 70. In time mode, a
// slider more than 60 below its maximum counts down from max whatever its orientation.
int LinkSliderPos(const LinkSliderState& s, int v, int currentPos) {
    int pos = s.vertical ? s.min + s.max - v : (!s.linear ? s.max - v : v);
    if (s.timeMode && currentPos < s.max - 60) pos = s.max - v;
    return pos;
}

// Undoes the vertical mirroring of LinkSliderPos, so position 70 in 0 to 100 gives 30 again. A
// drag uses trackPos instead of pos.
std::optional<int> LinkVScrollValue(const LinkSliderState& s, int code, int pos, int trackPos) {
    switch (code) {
    case kScrollLineUp:
    case kScrollLineDown:
    case kScrollPageUp:
    case kScrollPageDown: return s.min + s.max - pos;
    case kScrollThumbTrack: return s.min + s.max - trackPos;
    default: return std::nullopt;
    }
}

LinkEditUpdate LinkHScrollUpdate(const LinkSliderState& s, int code, int pos, int trackPos, int currentValue,
                                 bool editShowsMinutes) {
    LinkEditUpdate u;
    // Carried over so that line steps and drags leave the index as it was; only paging and the
    // jumps to the ends change it.
    u.timeIndex = s.timeIndex;
    switch (code) {
    case kScrollLineLeft:
    case kScrollLineRight:
        if (s.timeMode && pos < s.max - 60) {
            u.kind = LinkEditUpdate::Minutes;
            // With max 3600 and position 3420 the distance is 180, so a step left gives 3 minutes
            // and a step right 2.
            u.n = (s.max - pos) / 60 - (code == kScrollLineRight ? 1 : 0);
        } else {
            u.kind = LinkEditUpdate::Value;
            u.n = s.linear ? pos : s.max - pos;
        }
        break;
    case kScrollPageLeft:
    case kScrollPageRight: {
        // Left goes toward the far end ("Off", index 9), right toward 0.
        u.timeIndex = std::clamp(s.timeIndex + (code == kScrollPageLeft ? 1 : -1), 0, 9);
        int seconds = LinkTimeIndexToSeconds(u.timeIndex);
        if (editShowsMinutes) {
            u.kind = LinkEditUpdate::Minutes;
            u.n = seconds;
        } else {
            u.kind = LinkEditUpdate::Value;
            // The table's seconds can lie outside the slider's range: index 9 stands for 61, which
            // a maximum of 60 holds at 60.
            u.n = std::clamp(seconds, s.min, std::max(s.min, s.max));
        }
        break;
    }
    case kScrollThumbTrack:
        u.kind = LinkEditUpdate::Value;
        u.n = std::clamp(s.linear ? trackPos : s.max - trackPos, s.min, std::max(s.min, s.max));
        break;
    case kScrollLeft:
        u.kind = LinkEditUpdate::Minutes;
        u.n = s.linear ? s.min : s.max;
        u.timeIndex = 9;
        break;
    case kScrollRight:
        u.kind = LinkEditUpdate::Minutes;
        // Keeps the current value for the first text and adds a second one made from the minimum,
        // such as "0 s".
        u.n = currentValue;
        u.thenText = plat::Format("%d s", s.min);
        u.timeIndex = 0;
        break;
    default: break;
    }
    return u;
}
