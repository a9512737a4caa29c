// The scales of CKVSlider and its paired CKVSEdit: position <-> value of every
// mode, the position texts, the parsing of typed texts and the scroll texts.
// The functions open no message box and touch no window: a parse returns the
// message text that the control shows, and the control applies the result
// (moves the slider, stores the number value, writes the text).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Slider modes (the owner writes one of them into the slider).
enum : int {
    kSliderTimeScale = 0,    // 0 s .. 60 min in 16 positions
    kSliderLinearScale = 1,  // 15 x position - 195
    kSliderNumberTable = 2,  // a table of integers shown divided by a scale
};

// The number value of a slider after a rejected text.
constexpr int kNoNumberValue = -99999;

// The three texts of a rejected input (message box, OK button).
extern const char* const kMsgGiveTimeUnit;   // "You must give time unit s or min."
extern const char* const kMsgOutOfRange;     // "Given value is out of range."
extern const char* const kMsgGiveNumber;     // "You must give a number."

// Value of a position (CKVSlider::PosToSeconds): seconds in mode 0, the table
// integer in mode 2, 15 x pos - 195 in mode 1; -1 outside a table or for
// another mode.
int SliderPosToValue(int mode, int pos);

// Text of a position (CKVSlider::GetTimeText): the time text in mode 0
// ("error" outside 0..15), the value as "%d" in mode 1, value / scale in the
// number format in mode 2, "error" for another mode.
std::string SliderPosText(int mode, int pos, double scale, const std::string& numberFormat);

// The slider's range as the parses need it: positions and their values.
struct SliderRange {
    int minPos = 0;
    int maxPos = 0;
    int minValue = 0;  // value of minPos
    int maxValue = 0;  // value of maxPos
};
// CKVSlider::SetRange: the positions and their values in that mode.
SliderRange SliderRangeOf(int mode, int minPos, int maxPos);
// Clamps a position to the range (-1 becomes minPos), as CKVSlider::MovePos does.
int ClampSliderPos(int pos, const SliderRange& range);

// Tick marks that CKVSlider::SetRange sets: the positions, and a tick
// frequency (0: none set).
struct SliderTicks {
    std::vector<int> positions;
    int frequency = 0;
};
SliderTicks SliderTickMarks(int mode, int minPos, int maxPos);

// Band position of a number of seconds (mode 0) and of a stored integer
// (mode 2); -1 where no band holds it (0 seconds, a stored value below 100
// or above 65535).
int TimeSecondsToPos(int seconds);
int NumberToPos(int stored);
// Mode 1 (CKVSlider::ValueToTickPos): (value + 195) / 15, truncated toward 0.
int LinearValueToPos(int value);

// Result of parsing a typed text.
struct SliderParse {
    bool accepted = false;
    const char* error = nullptr;  // the message to show when rejected (null: none)
    int pos = -1;                 // the position to move to (within the range)
    int value = kNoNumberValue;   // the new number value (seconds, stored integer, linear value)
    std::string text;             // the text the edit shows afterwards
};

// CKVSlider::ParseTime: a whole number of seconds, or of minutes with "m" or
// "min"; blanks anywhere and the case are ignored.
SliderParse ParseSliderTime(std::string_view text, const SliderRange& range);

// CKVSlider::ParseNumber: a decimal number, stored as the nearest integer
// of number x scale, shown again as stored / scale in the number format.
SliderParse ParseSliderNumber(std::string_view text, const SliderRange& range, double scale,
                              const std::string& numberFormat);

// CKVSEdit::Validate in mode 1: a whole number within the range's values;
// the position is that of the value's tick, the text stays as typed.
SliderParse ParseSliderLinear(std::string_view text, const SliderRange& range);

// CKVSEdit::Validate: the parse of the slider's mode (not accepted, and no
// message, for another mode).
SliderParse ParseSliderText(int mode, std::string_view text, const SliderRange& range, double scale,
                            const std::string& numberFormat);

// The text of a value in the slider's mode, also of one that its range
// rejects: seconds as "%d s" in mode 0, value / scale in the number format in
// mode 2, "%d" in mode 1 and any other.
std::string SliderValueText(int mode, int value, double scale, const std::string& numberFormat);

// CKVSEdit::SetValue with a bound slider: the value's text in the mode
// (SliderValueText), parsed as above. A value the range rejects comes back
// not accepted with its message: the caller decides whether to show it
// (values the program sets show none).
SliderParse SliderShowValue(int mode, int value, const SliderRange& range, double scale,
                            const std::string& numberFormat);

// CKVSlider::HScroll: the position whose text goes into the buddy edit after
// a scroll: the current position for line, page and thumb-track steps, the
// range's ends for SB_LEFT / SB_RIGHT, none for thumb position and end.
std::optional<int> SliderScrollTextPos(int code, int currentPos, const SliderRange& range);

// Whether a scroll message ends a move that the slider commits itself: the
// end of a move (SB_ENDSCROLL) made without the mouse (keyboard). A move with
// the mouse ends with NM_RELEASEDCAPTURE, on which the owner commits.
bool SliderScrollCommits(int code, bool mouseCaptured);

// CKVSEdit::MinutesToTimePos / MinutesToShortPos: minutes to a position of
// the time scale and of the short scale; 0 for minutes outside their table.
int MinutesToTimePos(int minutes);
int MinutesToShortPos(int minutes);
