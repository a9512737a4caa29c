// INI files with the rules of the Win32 private-profile functions, so that
// profile, factory and backup files written on the original platform read the
// same here and files written here read the same there.
//
// Reading: lines end in LF or CR LF; a line "[name]" opens a section (the
// name runs to the last "]", so names may hold brackets; blanks trimmed); a
// key line is "key=value" split at the first "=", blanks and tabs trimmed
// around key and value. Section and key names compare without regard to ASCII
// case; the first matching section and, in it, the first matching key count.
// Lines beginning with ";" are comments. A missing file, section or key reads
// as the default. A file that cannot be read (no permission, larger than
// kMaxIniFileSize) reads as empty, and so does a name that stands for no
// regular file (a folder, a named pipe, a device), which is never opened in a
// way that could wait (platform/regular_file.h).
//
// Text: a file is 8-bit text (Windows-1252), passed through as bytes; a UTF-8
// byte-order mark at the top (an editor's) is skipped, and a write keeps it.
// A file that begins with a UTF-16 byte-order mark (little-endian, as the
// original platform writes it, or big-endian) is UTF-16 text: it reads as
// Windows-1252, a character without a byte of its own as its best fit or '?'
// (IniDocument), and a write puts its lines in in UTF-16 of the file's byte
// order. A name holding such a character matches no name asked for, so its
// line is never rewritten.
//
// Writing rewrites only the line it changes (ended in CR LF) and keeps every
// other byte of the file: order, comments, blank lines and keys it does not
// know; a key written with the value it holds keeps its line as it stands
// (blanks before the key included). A new key goes after the last non-blank
// line of its section, a new section at the end of the file. The file is
// created when missing, but not its folder. The new content goes to a
// temporary file that is renamed over the old one, under an advisory lock, so
// a failed write leaves the old file whole and two programs writing at once
// lose neither change. A file that exists but cannot be read, or that is not
// INI text (IniDocument::IsIniText), is never written (the write fails).
//
// Reads parse a file once: its parsed content is kept and used again until
// the file changes on disk (device, inode, size, modification and change time
// in nanoseconds), so another program's write is seen at the next read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// Keys and their values, in the order they are to be written.
using IniEntries = std::vector<std::pair<std::string, std::string>>;

// Files above this size count as unreadable: reads give defaults, writes fail.
constexpr size_t kMaxIniFileSize = 16 * 1024 * 1024;

// Why an INI file cannot be used as it stands.
struct IniFault {
    enum Kind {
        None,
        BadText,     // a name or value that would break the file's lines
        Unreadable,  // the file exists but cannot be read (error: errno)
        NotAFile,    // the name stands for no regular file: a folder, a pipe, a device (error: st_mode & S_IFMT)
        TooLarge,    // larger than kMaxIniFileSize
        NotIniText,  // not INI text (error: the IniDocument::Flaw)
        WriteFailed, // the new content could not be written or put in place (error: errno)
    };
    Kind kind = None;
    int error = 0;
    explicit operator bool() const { return kind != None; }
    bool operator==(const IniFault&) const = default;
};

// Why the fault is, as a box or a log says it after a colon: "it is larger
// than 16 MB", "its lines end in CR alone", "No space left on device".
std::string IniFaultText(const IniFault& fault);

// A file's content as the INI functions read and edit it: the reader's entry
// point over bytes (every function below goes through it).
class IniDocument : public std::enable_shared_from_this<IniDocument> {
public:
    enum class Encoding { Bytes, Utf16Le, Utf16Be };
    // What makes bytes no INI text, so that an edit would add lines to a file
    // that was not read as lines.
    enum Flaw {
        NoFlaw,
        Binary,      // a NUL or a control byte other than tab, CR and LF
        CrAlone,     // a CR followed by neither CR nor LF: lines ended by CR alone
        CutShort,    // UTF-16 that ends inside a character
    };

    explicit IniDocument(std::string bytes = {});

    const std::string& Bytes() const { return m_bytes; }
    Encoding GetEncoding() const { return m_encoding; }
    Flaw GetFlaw() const { return m_flaw; }
    bool IsIniText() const { return m_flaw == NoFlaw; }

    // The value of key in the first matching section, trimmed (quotes kept);
    // nothing when the section or key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The names of all sections, in file order (duplicates included).
    std::vector<std::string> SectionNames() const;
    // The key lines of the first matching section as "key=value", trimmed.
    std::vector<std::string> SectionLines(std::string_view section) const;

    // The text ends within its last line, no line end after it (a write or a
    // copy cut short; a CR at the very end counts as the line's end): the
    // section that line stands in and its key, both "" for a line that is no
    // key line or stands in no section. The lines are the decoded text's, so
    // UTF-16 is judged by its characters, not by its last byte.
    struct CutLine {
        std::string section;
        std::string key;
    };
    std::optional<CutLine> CutLastLine() const;

    // The document after a write in the forms of WritePrivateProfileString
    // (value nothing: delete the key; key nothing: delete the section). The
    // caller checks names and values; nothing when the document is not INI
    // text. An edit that changes nothing gives this document when it is
    // held by a shared_ptr.
    std::shared_ptr<const IniDocument> Edited(std::string_view section, std::optional<std::string_view> key,
                                              std::optional<std::string_view> value) const;
    // The document after writing each key with its value into the section, as
    // that many writes of key and value one after the other would leave it
    // (new keys after the section's last line, a new section at the end).
    std::shared_ptr<const IniDocument> EditedKeys(std::string_view section, const IniEntries& entries) const;
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

private:
    struct Change {
        size_t begin = 0, end = 0;  // bytes replaced
        std::string text;           // by these lines, 8-bit
    };
    // An edit's document reads as the parse of its bytes would: only the
    // lines around the edit are parsed again, the others (and the index, when
    // the edit adds or removes no section line) taken over from before.
    IniDocument(const IniDocument& before, std::vector<Change> changes);
    // A line of the text; its name and value are where they stand in Text().
    struct Line {
        enum Kind : uint8_t { Blank, Comment, Section, Key, Other };
        Kind kind = Blank;
        bool terminated = false;  // ends in LF
        bool unended = false;     // the text ends within it: no LF after it, nor a CR at its end
        bool exactName = true;    // the name is the file's (no best fit in it): it can match
        bool hasEquals = false;
        size_t begin = 0;         // first byte in Bytes()
        size_t next = 0;          // first byte after the line end
        size_t nameAt = 0, nameSize = 0;    // section or key name, trimmed
        size_t valueAt = 0, valueSize = 0;  // key value, trimmed
    };
    struct Range {
        size_t first = 0;  // the section's header line
        size_t last = 0;   // the line after its last line
    };
    void Parse();
    void ReadLines(size_t start);
    size_t ReadLine(size_t pos);
    bool ReadEditedLines(const IniDocument& before, const std::vector<Change>& changes);
    void DeriveIndex(const IniDocument& before, size_t first, size_t last, size_t added);
    void ReadUtf16Lines();
    void AddLine(size_t begin, size_t next, bool terminated, size_t textAt, size_t textSize, size_t firstInexact);
    // The 8-bit text that the lines' names and values stand in: the bytes, or
    // what UTF-16 bytes read as.
    const std::string& Text() const { return m_encoding == Encoding::Bytes ? m_bytes : m_text; }
    std::string_view Name(const Line& line) const { return std::string_view(Text()).substr(line.nameAt, line.nameSize); }
    std::string_view ValueOf(const Line& line) const {
        return std::string_view(Text()).substr(line.valueAt, line.valueSize);
    }
    // The index, built at the first lookup that needs it: a document parsed
    // only to be edited (a write's) is looked at once and needs none.
    void Indexed() const;
    void BuildIndex() const;
    std::optional<Range> SectionFrom(size_t from, std::string_view wanted) const;
    std::vector<Range> Sections(std::string_view section) const;
    std::optional<Range> FirstSection(std::string_view section) const;
    std::vector<size_t> Keys(Range range, std::string_view key) const;
    std::vector<Change> SetKeys(std::string_view section, const IniEntries& entries) const;
    std::vector<Change> DeleteKey(std::string_view section, std::string_view key) const;
    std::vector<Change> DeleteSection(std::string_view section) const;
    std::string Encoded(std::string_view text) const;
    std::string Applied(const std::vector<Change>& changes) const;  // changes sorted
    std::shared_ptr<const IniDocument> AfterChanges(std::vector<Change> changes) const;

    std::string m_bytes;
    std::string m_text;  // UTF-16 bytes read as 8-bit text, empty for 8-bit bytes
    Encoding m_encoding = Encoding::Bytes;
    Flaw m_flaw = NoFlaw;
    std::vector<Line> m_lines;
    struct IndexEntry {
        uint64_t hash = 0;  // of the name without regard to case (a key's within its section's)
        size_t line = 0;    // the section's header or the key's line
        Range section;      // the section it stands in
    };
    // Every section, and the keys of the first section of each name, sorted
    // by hash, in file order among equal hashes.
    mutable std::vector<IndexEntry> m_sectionIndex;
    mutable std::vector<IndexEntry> m_keyIndex;
    mutable std::once_flag m_indexOnce;
    mutable std::atomic<bool> m_indexed = false;
};

// What makes bytes no INI text, as a box says it after a colon: "its lines
// end in CR alone" (IniFaultText puts it behind "it is not an INI file").
std::string IniFlawText(IniDocument::Flaw flaw);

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
// what is not there succeeds without creating the file; so does writing what
// a read-only file holds already). Returns false, the file
// unchanged, when it cannot be read or written, is not INI text, its folder is
// missing, or a name or value would break the file's lines (CR, LF or NUL
// anywhere; an empty key, one holding "=", or one beginning with ";" or "[",
// which would read as a comment or a section); GetLastIniWriteFault says why.
bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const std::string& file);

// Writes every key with its value into the section in one write of the file,
// as many WritePrivateProfileString calls would one after the other: all of
// them or, on failure, none (the file unchanged).
bool WritePrivateProfileStrings(std::string_view section, const IniEntries& entries, const std::string& file);

// Why the last write of this thread (WritePrivateProfileString,
// EditPrivateProfileFile) failed; None after one that succeeded.
IniFault GetLastIniWriteFault();

// The file as a reader finds it: None when it is missing or holds INI text,
// else why it reads as empty (Unreadable, NotAFile, TooLarge) or cannot be written
// (NotIniText).
IniFault CheckIniFile(const std::string& file);

// Edits a file as a whole, so that a save of many keys either replaces the
// file complete or leaves it as it was: `edit` writes through the functions
// above into `copy`, a copy of the file (empty when the file is missing)
// under a temporary name beside it, and returns whether every write
// succeeded. Then the copy is renamed over the file; otherwise it is removed.
// Returns true when the file was replaced; false at once, with nothing
// edited, when the file cannot be read or is not INI text. Single writes to
// the file wait until the edit has ended.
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
