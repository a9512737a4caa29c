// 8-bit text helpers. Text is bytes in the Windows-1252 code page
// everywhere; it becomes UTF-8 only where it enters the display library.
//
// Names of files and folders are not texts: they are the system's bytes
// (UTF-8 on every Linux desktop), kept as they are from the system to every
// open, listing and setting. A text that shows a path ("Failed to save file
// <path>.") takes it in through ShownPath; where the text enters the display,
// the path's bytes are read as a file name, the rest as Windows-1252.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// printf-style formatting into a std::string (the class library's Format).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Code page conversions. Bytes without a character in Windows-1252 (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same number; UTF-8
// characters outside the code page become '?'.
std::string Cp1252ToUtf8(std::string_view text);
std::string Utf8ToCp1252(std::string_view text);

// One character: the Unicode code point of a Windows-1252 byte, and the byte
// of a code point. A code point without a byte of its own takes the byte of
// the letter or digit it is built on (best fit: U+0100 gives 'A', a
// full-width digit the digit), else '?'; exact, when given, tells whether
// the byte is the character itself.
char32_t Cp1252ToCodePoint(unsigned char byte);
char CodePointToCp1252(char32_t cp, bool* exact = nullptr);

// A path for a text that shows it. A path of printable ASCII without '&' (a
// mnemonic in a label) reads the same either way and comes back as it is; any
// other one comes as its bytes between kPathBegin (SO) and kPathEnd (SI), each
// SO or SI byte of it behind a SO, so that every byte of it comes back out.
inline constexpr char kPathBegin = '\x0E';
inline constexpr char kPathEnd = '\x0F';
std::string ShownPath(std::string_view path);

// A piece of a text: Windows-1252 text, or the bytes of a path it shows.
struct TextPiece {
    std::string bytes;
    bool isPath = false;
};
// The pieces of a text in order. A kPathBegin without its kPathEnd is text.
std::vector<TextPiece> SplitShownPaths(std::string_view text);
// The name of a file or folder that a text shows, as the system's bytes: the
// paths' bytes as they are, the text between them in UTF-8. A text that is one
// ShownPath(p) gives p back.
std::string PathOfText(std::string_view text);

// ASCII case operations and comparisons (the code page's letters above 0x7F
// are left as they are).
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);

// Removes blanks and tabs (and CR, LF) at both ends.
std::string Trim(std::string_view text);

}  // namespace plat
