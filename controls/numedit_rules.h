// Rules of CNumEdit (a floating-point number within a range, shown with as
// many decimals as it has needed so far) and of CNumSpinCtrl, which steps it.
// The functions hold no state: the control passes in its digits, range and
// step and stores what comes back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Results of CNumEdit::Validate.
enum : int {
    kNumValid = 0,
    kNumOutOfRange = 1,
    kNumNotANumber = 2,
    kNumLoneSign = 3,  // "+" or "-" alone: accepted silently while typing
};

// The default range of a CNumEdit (the largest single-precision float).
constexpr double kNumEditLowest = -3.402823466e38;
constexpr double kNumEditHighest = 3.402823466e38;

// Texts of the verbose edit's message box (stop icon, OK button).
extern const char* const kMsgNumOutOfRange;  // "Given value is out of range.\n"
extern const char* const kMsgNumNotNumber;   // "Characters must be a number.\n"

// CNumEdit::Validate (text): one decimal number ("12", "-0.5", "1e3", blanks
// around allowed) within [min, max]. "nan", "inf", hexadecimal numbers and
// anything else are not numbers.
int NumValidate(std::string_view text, double min, double max);

// The message a verbose edit shows for a result (null for 0 and 3).
const char* NumValidateMessage(int result);

// CNumEdit::GetValue: the text's number when it validates, otherwise min.
double NumReadValue(std::string_view text, double min, double max);

// CNumEdit::SetValue refuses a value outside [min, max], and NaN.
bool NumValueFits(double value, double min, double max);

// CNumEdit::FormatValue: the decimals that v needs ("%.10lf" less its
// trailing zeros), and the digits kept afterwards: never fewer than before.
int NumDecimalsNeeded(double v);
uint8_t NumGrowDigits(uint8_t digits, double v);
// The format that FormatValue returns for the digits: "%.<digits>lf".
std::string NumFormatFor(uint8_t digits);
// The text the edit shows for v with the digits (C locale: a dot).
std::string NumValueText(double v, uint8_t digits);

// CNumEdit::ChangeValue: value + steps x step, clamped to [min, max].
double NumChangeValue(double value, int steps, double step, double min, double max);

// CNumEdit WM_CHAR: blank and Tab characters are swallowed.
bool NumSwallowsChar(char c);

// What the edit does after its text changed by typing (or pasting):
enum class NumEditAction {
    Restore,       // not a number: the remembered value back, all selected, queued characters dropped
    UpdateDigits,  // a valid number: digits brought up to date, the text stays
    Keep,          // out of range or a lone sign: the text stays as typed
};
NumEditAction NumCheckEditedText(std::string_view newText, double min, double max);

// CNumSpinCtrl: its own range, and the position a step starts from.
constexpr int kSpinLowest = 0;
constexpr int kSpinHighest = 1000;
constexpr int kSpinCentre = 500;
// UDN_DELTAPOS at position pos with change delta: the step starts from 500
// when it comes within |delta| of either end, so clicks in either direction
// never run into the spin's limits.
int NumSpinStartPos(int pos, int delta);
