#include "platform/ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>

#include "platform/folders.h"
#include "platform/text.h"

namespace plat {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// One line of an INI file: where it lies in the content and what it is.
struct IniLine {
    enum Kind { Blank, Comment, Section, Key, Other };
    Kind kind = Blank;
    size_t begin = 0;  // first byte
    size_t next = 0;   // first byte after the line end
    bool terminated = false;  // ends in LF
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed
    bool hasEquals = false;
};

IniLine ParseLine(std::string_view content, size_t begin) {
    IniLine line;
    line.begin = begin;
    size_t end = content.find('\n', begin);
    line.terminated = end != std::string_view::npos;
    if (!line.terminated) end = content.size();
    line.next = line.terminated ? end + 1 : end;
    const std::string text = Trim(content.substr(begin, end - begin));
    if (text.empty()) {
        line.kind = IniLine::Blank;
    } else if (text[0] == ';') {
        line.kind = IniLine::Comment;
    } else if (text[0] == '[') {
        const size_t close = text.rfind(']');
        if (close == std::string::npos) {
            line.kind = IniLine::Other;
        } else {
            line.kind = IniLine::Section;
            line.name = Trim(std::string_view(text).substr(1, close - 1));
        }
    } else {
        line.kind = IniLine::Key;
        const size_t eq = text.find('=');
        if (eq == std::string::npos) {
            line.name = text;
        } else {
            line.hasEquals = true;
            line.name = Trim(std::string_view(text).substr(0, eq));
            line.value = Trim(std::string_view(text).substr(eq + 1));
        }
    }
    return line;
}

// A UTF-8 byte-order mark that an editor put at the top of the file (bytes,
// not a text: nothing shows it).
constexpr char kByteOrderMarkBytes[] = {'\xEF', '\xBB', '\xBF'};
constexpr std::string_view kByteOrderMark(kByteOrderMarkBytes, sizeof kByteOrderMarkBytes);

// The file's lines; a byte-order mark at the top belongs to no line, so it
// hides no section and every edit keeps it.
std::vector<IniLine> ParseLines(std::string_view content) {
    std::vector<IniLine> lines;
    const size_t first = content.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    for (size_t pos = first; pos < content.size();) {
        lines.push_back(ParseLine(content, pos));
        pos = lines.back().next;
    }
    return lines;
}

// The lines [first, last) of a section: first is its header.
struct SectionRange {
    size_t first = 0;
    size_t last = 0;
};

std::vector<SectionRange> FindSections(const std::vector<IniLine>& lines, std::string_view section) {
    const std::string wanted = Trim(section);
    std::vector<SectionRange> found;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != IniLine::Section || !EqualsNoCase(lines[i].name, wanted)) continue;
        size_t end = i + 1;
        while (end < lines.size() && lines[end].kind != IniLine::Section) ++end;
        found.push_back({i, end});
    }
    return found;
}

std::optional<SectionRange> FindFirstSection(const std::vector<IniLine>& lines, std::string_view section) {
    auto all = FindSections(lines, section);
    if (all.empty()) return std::nullopt;
    return all.front();
}

std::vector<size_t> FindKeys(const std::vector<IniLine>& lines, SectionRange range, std::string_view key) {
    const std::string wanted = Trim(key);
    std::vector<size_t> found;
    for (size_t i = range.first + 1; i < range.last; ++i) {
        if (lines[i].kind == IniLine::Key && EqualsNoCase(lines[i].name, wanted)) found.push_back(i);
    }
    return found;
}

const IniLine* FindKeyLine(const std::vector<IniLine>& lines, std::string_view section, std::string_view key) {
    const auto range = FindFirstSection(lines, section);
    if (!range) return nullptr;
    const auto keys = FindKeys(lines, *range, key);
    return keys.empty() ? nullptr : &lines[keys.front()];
}

std::string StripQuotes(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A key that reads back as the key of its line: not empty, no "=", no line
// break, and not beginning with ";" (a comment) or "[" (a section line,
// which would take the keys below it into another section).
bool IsWritableKey(std::string_view key) {
    const std::string trimmed = Trim(key);
    return !HasLineBreakOrNul(key) && !trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '[' &&
           key.find('=') == std::string_view::npos;
}

// Content with the bytes [begin, end) replaced by text.
std::string Splice(const std::string& content, size_t begin, size_t end, std::string_view text) {
    std::string out = content.substr(0, begin);
    out += text;
    out += content.substr(end);
    return out;
}

// A line ended in CR LF; after a line without a line end, that line gets one first.
std::string NewLines(const std::vector<IniLine>& lines, size_t after, std::string text) {
    if (after < lines.size() && !lines[after].terminated) text.insert(0, kCrLf);
    return text;
}

std::string SetKey(const std::string& content, std::string_view section, std::string_view key, std::string_view value) {
    const auto lines = ParseLines(content);
    const std::string keyLine = Trim(key) + "=" + std::string(value) + std::string(kCrLf);
    const auto range = FindFirstSection(lines, section);
    if (!range) {
        const std::string text = "[" + std::string(section) + "]" + std::string(kCrLf) + keyLine;
        return Splice(content, content.size(), content.size(), NewLines(lines, lines.size() - 1, text));
    }
    const auto keys = FindKeys(lines, *range, key);
    if (!keys.empty()) {
        const IniLine& line = lines[keys.front()];
        // The same value again leaves the line as it stands (its blanks and spelling).
        if (line.hasEquals && line.value == value) return content;
        return Splice(content, line.begin, line.next, line.name + "=" + std::string(value) + std::string(kCrLf));
    }
    size_t after = range->first;  // the last non-blank line of the section
    for (size_t i = range->first + 1; i < range->last; ++i)
        if (lines[i].kind != IniLine::Blank) after = i;
    return Splice(content, lines[after].next, lines[after].next, NewLines(lines, after, keyLine));
}

std::string DeleteKey(const std::string& content, std::string_view section, std::string_view key) {
    const auto lines = ParseLines(content);
    const auto range = FindFirstSection(lines, section);
    if (!range) return content;
    std::string out = content;
    const auto keys = FindKeys(lines, *range, key);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)  // from the back, so offsets stay valid
        out.erase(lines[*it].begin, lines[*it].next - lines[*it].begin);
    return out;
}

std::string DeleteSection(const std::string& content, std::string_view section) {
    const auto lines = ParseLines(content);
    const auto ranges = FindSections(lines, section);
    std::string out = content;
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        const size_t begin = lines[it->first].begin;
        const size_t end = it->last < lines.size() ? lines[it->last].begin : content.size();
        out.erase(begin, end - begin);
    }
    return out;
}

// --- Files ------------------------------------------------------------------

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    void Reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

std::optional<std::string> ReadAll(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxIniFileSize)
        return std::nullopt;
    std::string content;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(content.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buf, static_cast<size_t>(n));
        if (content.size() > kMaxIniFileSize) return std::nullopt;
    }
    return content;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a write must replace: the target of a symbolic link, so that
// the rename does not replace the link itself.
std::optional<std::string> WriteTarget(const std::string& file) {
    struct stat st{};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
    char* real = ::realpath(file.c_str(), nullptr);
    if (!real) return std::nullopt;
    std::string target(real);
    std::free(real);
    return target;
}

// Writes content to a new temporary file beside path; its name, or nothing
// when it could not be written whole (then no file is left).
std::optional<std::string> WriteTempBeside(const std::string& path, const std::string& content, mode_t mode) {
    std::string temp = path + ".XXXXXX";
    Fd fd(::mkstemp(temp.data()));
    if (fd.Get() < 0) return std::nullopt;
    const bool written = WriteAllTo(fd.Get(), content) && ::fchmod(fd.Get(), mode & 07777) == 0 &&
                         ::fsync(fd.Get()) == 0;
    fd.Reset();
    if (!written) {
        ::unlink(temp.c_str());
        return std::nullopt;
    }
    return temp;
}

// Renames temp over path (removing temp when that fails).
bool RenameInto(const std::string& temp, const std::string& path) {
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    Fd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) ::fsync(folder.Get());
    return true;
}

// Writes content to a temporary file beside path and renames it into place.
bool ReplaceFile(const std::string& path, const std::string& content, mode_t mode) {
    const auto temp = WriteTempBeside(path, content, mode);
    return temp && RenameInto(*temp, path);
}

// The lock that a writer takes on a file: waits for another writer's write.
bool LockFile(int fd) {
    int locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR) locked = ::flock(fd, LOCK_EX);
    return locked == 0;
}

// How often a write starts again because another writer replaced the file
// while it waited for the lock.
constexpr int kLockAttempts = 100;

// Reads, edits and replaces a file under an advisory lock on the file itself.
// The lock is only ever held by this function for the length of one write, so
// the wait for it is a wait for that write to end (no timer, no message
// handling in between). After taking the lock it checks that the path still
// names the locked file (the other writer has renamed a new one into place).
bool EditFile(const std::string& file, bool createWhenMissing,
              const std::function<std::string(const std::string&)>& edit) {
    const auto target = WriteTarget(file);
    if (!target) return false;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        bool created = false;
        Fd fd(::open(target->c_str(), O_RDWR | O_CLOEXEC));
        if (fd.Get() < 0 && errno == ENOENT) {
            if (!createWhenMissing) return true;
            fd.Reset(::open(target->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd.Get() < 0 && errno == EEXIST) continue;
            created = true;
        }
        if (fd.Get() < 0) return false;
        if (!LockFile(fd.Get())) return false;
        struct stat held{}, named{};
        if (::fstat(fd.Get(), &held) != 0) return false;
        if (::stat(target->c_str(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev)
            continue;
        const auto content = ReadAll(fd.Get());
        if (!content) return false;
        const std::string edited = edit(*content);
        if (edited == *content && !created) return true;
        if (ReplaceFile(*target, edited, held.st_mode)) return true;
        if (created) ::unlink(target->c_str());
        return false;
    }
    return false;
}

// The file's bytes; std::nullopt when it exists but cannot be read. A missing
// file reads as empty.
std::optional<std::string> ReadIniFile(const std::string& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
    return ReadAll(fd.Get());
}

std::vector<IniLine> ParseFile(const std::string& file) {
    const auto content = ReadIniFile(file);
    return content ? ParseLines(*content) : std::vector<IniLine>{};
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view def,
                                    const std::string& file) {
    const auto lines = ParseFile(file);
    const IniLine* line = FindKeyLine(lines, section, key);
    return line ? StripQuotes(line->value) : std::string(def);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int def, const std::string& file) {
    const std::string text = GetPrivateProfileString(section, key, "", file);
    if (text.empty()) return def;
    const char* p = text.c_str();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const std::string& file) {
    if (HasLineBreakOrNul(section)) return false;
    if (!key) return EditFile(file, false, [&](const std::string& c) { return DeleteSection(c, section); });
    if (!IsWritableKey(*key)) return false;
    if (!value) return EditFile(file, false, [&](const std::string& c) { return DeleteKey(c, section, *key); });
    if (HasLineBreakOrNul(*value)) return false;
    return EditFile(file, true, [&](const std::string& c) { return SetKey(c, section, *key, *value); });
}

bool EditPrivateProfileFile(const std::string& file, const std::function<bool(const std::string&)>& edit) {
    const auto target = WriteTarget(file);
    if (!target) return false;
    Fd fd(::open(target->c_str(), O_RDONLY | O_CLOEXEC));
    std::string content;
    mode_t mode = 0;
    if (fd.Get() >= 0) {
        // Held until the copy is renamed into place: single writes wait for it.
        struct stat held{};
        if (!LockFile(fd.Get()) || ::fstat(fd.Get(), &held) != 0) return false;
        const auto read = ReadAll(fd.Get());
        if (!read) return false;
        content = *read;
        mode = held.st_mode;
    } else {
        if (errno != ENOENT) return false;
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const auto copy = WriteTempBeside(*target, content, mode);
    if (!copy) return false;
    if (!edit(*copy)) {
        ::unlink(copy->c_str());
        return false;
    }
    return RenameInto(*copy, *target);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file) {
    std::vector<std::string> names;
    for (const IniLine& line : ParseFile(file))
        if (line.kind == IniLine::Section) names.push_back(line.name);
    return names;
}

std::vector<std::string> GetPrivateProfileSection(std::string_view section, const std::string& file) {
    const auto lines = ParseFile(file);
    std::vector<std::string> entries;
    const auto range = FindFirstSection(lines, section);
    if (!range) return entries;
    for (size_t i = range->first + 1; i < range->last; ++i) {
        const IniLine& line = lines[i];
        if (line.kind != IniLine::Key) continue;
        entries.push_back(line.hasEquals ? line.name + "=" + line.value : line.name);
    }
    return entries;
}

std::string QuoteIniValue(std::string_view value) {
    if (value.empty()) return {};
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (blank(value.front()) || blank(value.back()) || value.front() == '"' || value.front() == '\'')
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

}  // namespace plat
