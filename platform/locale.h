// The user's locale, as the C library knows it.
#pragma once

#include <string>

namespace plat {

// The user's monetary decimal separator (localeconv()'s mon_decimal_point),
// falling back to the decimal point, then to ".". Taken from the locale that
// the environment names (LC_ALL, LC_MONETARY, LANG), without changing the
// program's own locale, so number formatting elsewhere stays "C". 8-bit text
// (Windows-1252), converted from a UTF-8 locale.
std::string GetMonetaryDecimalSeparator();

}  // namespace plat
