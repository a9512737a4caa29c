// 8-bit text helpers. Text is bytes in the Windows-1252 code page
// everywhere; it becomes UTF-8 only where it enters the display library.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// printf-style formatting into a std::string (the class library's Format).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Code page conversions. Bytes without a character in Windows-1252 (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same number; UTF-8
// characters outside the code page become '?'.
std::string Cp1252ToUtf8(std::string_view text);
std::string Utf8ToCp1252(std::string_view text);

// ASCII case operations and comparisons (the code page's letters above 0x7F
// are left as they are).
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);

// Removes blanks and tabs (and CR, LF) at both ends.
std::string Trim(std::string_view text);

}  // namespace plat
