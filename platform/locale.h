// The user's locale, as the C library knows it.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The user's monetary decimal separator (localeconv()'s mon_decimal_point),
// falling back to the decimal point, then to ".". Taken from the locale that
// the environment names (LC_ALL, LC_MONETARY, LANG), without changing the
// program's own locale, so number formatting elsewhere stays "C". 8-bit text
// (Windows-1252), converted from a UTF-8 locale.
std::string GetMonetaryDecimalSeparator();

// The user's decimal separator of numbers (localeconv()'s decimal_point),
// "." when it has none: from the locale that the environment names for
// numbers (LC_ALL, LC_NUMERIC, LANG), read as above.
std::string GetDecimalSeparator();

// A number's text as the user typed it with the user's decimal separator:
// every separator becomes the point, which the program reads and the device
// gets. A point stays a point, so "1,5" and "1.5" both read 1.5 under a
// comma; an empty separator or "." changes nothing.
std::string DecimalSeparatorAsPoint(std::string_view text, std::string_view separator);

}  // namespace plat
