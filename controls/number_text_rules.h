// Reading and writing the numbers that the custom controls show and accept.
// Everything here works in the C locale: a dot is the decimal point whatever
// locale the display library has set for the program, so a value shown on
// one machine reads back the same on another.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Removes every blank and tab and lowers ASCII letters ("2 MIN" -> "2min").
std::string SqueezeAndLower(std::string_view text);

// An optional sign and at least one digit, and nothing else. Values beyond
// +-limit are saturated there, so a long row of digits never overflows.
std::optional<long long> ReadWholeInteger(std::string_view text, long long limit);

// The leading integer of a text as the C library's atoi reads it (leading
// white space, a sign, digits; the rest ignored, 0 without digits), saturated
// at +-limit.
long long ReadLeadingInteger(std::string_view text, long long limit);

// Length of the longest prefix of text that is a decimal floating-point number:
// [+-] (digits [. [digits]] | . digits) [(e|E) [+-] digits]. 0 when there is none.
// No "inf", "nan" or hexadecimal forms.
size_t DecimalNumberLength(std::string_view text);

// The whole text (white space allowed around it) as one decimal number in
// the form above; nothing when it is anything else. Numbers too large for a
// double read as +-infinity.
std::optional<double> ReadDecimalNumber(std::string_view text);

// The leading decimal number of a text as the C library's atof reads it
// (0 without one), limited to the decimal form above.
double ReadLeadingDecimal(std::string_view text);

// Formats one number with a printf format that holds exactly one conversion,
// such as "%d", "%.2lf" or "%.lf" (flags, width and precision as printf has
// them). An integer conversion gets the value rounded to the nearest integer,
// a floating-point conversion the value itself; the argument type always
// matches the conversion. A format without exactly one such conversion gives
// the value as "%g".
std::string FormatNumber(const std::string& format, double value);

// A text read as a number by its leading decimal part (blanks, sign, digits,
// '.', digits; no exponent, "inf", "nan" or hexadecimal form); 0 when it
// starts with no number.
double LeadingDecimal(const std::string& text);
