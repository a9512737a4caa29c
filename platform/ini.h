// INI files with the rules of the Win32 private-profile functions, so that
// profile, factory and backup files written on the original platform read the
// same here and files written here read the same there.
//
// Reading: a UTF-8 byte-order mark at the top of the file (an editor's) is
// skipped, and a write keeps it; lines end in LF or CR LF; a line "[name]"
// opens a section (the name runs to the last "]", so names may hold brackets;
// blanks trimmed); a key line is "key=value" split at the first "=", blanks
// and tabs trimmed around key and value. Section and key
// names compare without regard to ASCII case; the first matching section and,
// in it, the first matching key count. Lines beginning with ";" are comments.
// A missing file, section or key reads as the default. A file that cannot be
// read (no permission, a folder, larger than kMaxIniFileSize) reads as empty.
// Text is passed through as bytes (Windows-1252), never converted.
//
// Writing rewrites only the line it changes (ended in CR LF) and keeps every
// other byte of the file: order, comments, blank lines and keys it does not
// know; a key written with the value it holds keeps its line as it stands
// (blanks before the key included). A new key goes after the last non-blank
// line of its section, a new section at the end of the file. The file is
// created when missing, but not its folder. The new content goes to a
// temporary file that is renamed over the old one, under an advisory lock, so
// a failed write leaves the old file whole and two programs writing at once
// lose neither change. A file that exists but cannot be read is never written
// (the write fails).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Files above this size count as unreadable: reads give defaults, writes fail.
constexpr size_t kMaxIniFileSize = 16 * 1024 * 1024;

// The value of key in section, or def when the file, section or key is missing.
// A value in matching single or double quotes loses the quotes. The whole value
// is returned; callers that keep a Win32 buffer size cut it themselves.
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view def,
                                    const std::string& file);

// The value read as an integer: an optional sign and the decimal digits that
// follow (so "12 s" is 12 and "abc" is 0); def when the key is missing or its
// value is empty. Values beyond the int range are clamped.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int def, const std::string& file);

// Win32 forms:
//   key and value given     writes "key=value" (replacing the key's value, or
//                           adding the key, and the section when missing);
//   value std::nullopt      deletes the key;
//   key std::nullopt        deletes the whole section (header and lines).
// Returns true when the file holds the requested state afterwards (deleting
// what is not there succeeds without creating the file). Returns false, the file
// unchanged, when it cannot be read or written, its folder is missing, or a
// name or value would break the file's lines (CR, LF or NUL anywhere; an empty
// key, one holding "=", or one beginning with ";" or "[", which would read as
// a comment or a section).
bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const std::string& file);

// Edits a file as a whole, so that a save of many keys either replaces the
// file complete or leaves it as it was: `edit` writes through the functions
// above into `copy`, a copy of the file (empty when the file is missing)
// under a temporary name beside it, and returns whether every write
// succeeded. Then the copy is renamed over the file; otherwise it is removed.
// Returns true when the file was replaced. Single writes to the file wait
// until the edit has ended.
bool EditPrivateProfileFile(const std::string& file, const std::function<bool(const std::string& copy)>& edit);

// The names of all sections, in file order (duplicates included).
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file);

// The value as it is to be written so that it reads back unchanged: in
// double quotes when the reading rules would change it (blanks at either end,
// a leading quote), else as it is.
std::string QuoteIniValue(std::string_view value);

// The key lines of the first matching section, in file order, each as
// "key=value" with blanks trimmed around key and value (a line without "=" as
// its trimmed text). Blank and comment lines are left out.
std::vector<std::string> GetPrivateProfileSection(std::string_view section, const std::string& file);

}  // namespace plat
