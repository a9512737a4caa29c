#include "platform/ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/folders.h"
#include "platform/regular_file.h"
#include "platform/text.h"

namespace plat {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr size_t kNone = std::string::npos;

// A UTF-8 byte-order mark that an editor put at the top of the file (bytes,
// not a text: nothing shows it). It belongs to no line, so it hides no
// section and every edit keeps it.
constexpr char kUtf8MarkBytes[] = {'\xEF', '\xBB', '\xBF'};
constexpr std::string_view kUtf8Mark(kUtf8MarkBytes, sizeof kUtf8MarkBytes);

// A name's hash without regard to ASCII case (FNV-1a of its lower case).
uint64_t HashNoCase(std::string_view name, uint64_t hash = 14695981039346656037ull) {
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}
// A key's hash in its section's.
uint64_t KeyHash(uint64_t sectionHash, std::string_view key) { return HashNoCase(key, sectionHash ^ '\n'); }

std::string_view TrimmedView(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Why a line's text is no INI text: a control byte other than tab and CR
// (the LF ends the line), or a CR that ends no line (followed by anything but
// CR; a CR at the very end is a cut CR LF).
IniDocument::Flaw LineFlaw(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] != '\r') return IniDocument::CrAlone;
        } else if (c < 0x20 && c != '\t') {
            return IniDocument::Binary;
        }
    }
    return IniDocument::NoFlaw;
}

}  // namespace

// --- The document --------------------------------------------------------------

IniDocument::IniDocument(std::string bytes) : m_bytes(std::move(bytes)) { Parse(); }

void IniDocument::Parse() {
    m_lines.clear();
    m_flaw = NoFlaw;
    m_encoding = Encoding::Bytes;
    const auto startsWith = [&](unsigned char a, unsigned char b) {
        return m_bytes.size() >= 2 && static_cast<unsigned char>(m_bytes[0]) == a &&
               static_cast<unsigned char>(m_bytes[1]) == b;
    };
    if (startsWith(0xFF, 0xFE)) m_encoding = Encoding::Utf16Le;
    else if (startsWith(0xFE, 0xFF)) m_encoding = Encoding::Utf16Be;
    if (m_encoding == Encoding::Bytes)
        ReadLines(std::string_view(m_bytes).substr(0, kUtf8Mark.size()) == kUtf8Mark ? kUtf8Mark.size() : 0);
    else
        ReadUtf16Lines();
}

// The bytes of an edit, from those of the document before it: the lines
// before the first change and after the last are the same bytes, where they
// stood or moved by as many bytes as the edit added. Everything else (UTF-16,
// a change at the top of the file, which could make a byte-order mark, a file
// that is not INI text) is parsed as bytes are. An edit that changes nothing
// keeps every line.
IniDocument::IniDocument(const IniDocument& before, std::vector<Change> changes)
    : m_bytes(before.Applied(changes)), m_encoding(before.m_encoding) {
    if (changes.empty()) changes.push_back({m_bytes.size(), m_bytes.size(), {}});  // the same bytes: all lines kept
    const bool derivable = m_encoding == Encoding::Bytes && before.IsIniText() &&
                           changes.front().begin >= kUtf8Mark.size();
    if (!derivable || !ReadEditedLines(before, changes)) Parse();
}

// The lines of the edited bytes: the lines before the first change as they
// were, the edited ones parsed, then the lines after the last change moved.
// False when the parse of the edited lines does not meet a line of before.
bool IniDocument::ReadEditedLines(const IniDocument& before, const std::vector<Change>& changes) {
    const std::vector<Line>& old = before.m_lines;
    size_t firstByte = changes.front().begin, lastByte = 0;
    for (const Change& change : changes) {
        firstByte = std::min(firstByte, change.begin);
        lastByte = std::max(lastByte, change.end);
    }
    // The first line that a change touches: one that ends after its first byte, or a last line without line end
    // that new bytes follow.
    size_t first = static_cast<size_t>(std::partition_point(old.begin(), old.end(), [&](const Line& line) {
                                           return line.next < firstByte;
                                       }) - old.begin());
    if (first < old.size() && old[first].next == firstByte && old[first].terminated) ++first;
    const size_t start = first < old.size() ? old[first].begin : before.m_bytes.size();
    if (start > firstByte) return false;
    // Old bytes at or after lastByte stand `moved` bytes further (mod 2^64: fewer when the edit removed bytes).
    const size_t moved = m_bytes.size() - before.m_bytes.size();
    size_t newLines = 1;
    for (const Change& change : changes) newLines += 1 + static_cast<size_t>(std::ranges::count(change.text, '\n'));
    m_lines.reserve(old.size() + newLines);
    m_lines.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(first));
    size_t pos = start;
    size_t after = first;  // the first old line that may follow the edited lines
    for (;;) {
        while (after < old.size() && (old[after].begin < lastByte || old[after].begin + moved < pos)) ++after;
        if (after < old.size() ? old[after].begin + moved == pos : pos == m_bytes.size()) break;
        if (pos >= m_bytes.size()) return false;
        pos = ReadLine(pos);
    }
    const size_t added = m_lines.size() - first;
    for (size_t i = after; i < old.size(); ++i) {
        Line line = old[i];
        line.begin += moved;
        line.next += moved;
        line.nameAt += moved;
        line.valueAt += moved;
        m_lines.push_back(line);
    }
    if (before.m_indexed.load(std::memory_order_acquire)) DeriveIndex(before, first, after, added);
    return true;
}

// The index of before, its lines from `last` on moved to where they now stand,
// and the keys of the `added` lines parsed in place of its lines first..last;
// when a section line was among those or these, the index is built at the
// first lookup instead.
void IniDocument::DeriveIndex(const IniDocument& before, size_t first, size_t last, size_t added) {
    const auto isSection = [](const Line& line) { return line.kind == Line::Section; };
    if (std::any_of(before.m_lines.begin() + static_cast<std::ptrdiff_t>(first),
                    before.m_lines.begin() + static_cast<std::ptrdiff_t>(last), isSection) ||
        std::any_of(m_lines.begin() + static_cast<std::ptrdiff_t>(first),
                    m_lines.begin() + static_cast<std::ptrdiff_t>(first + added), isSection))
        return;
    const size_t moved = first + added - last;  // mod 2^64
    const auto moveLine = [&](size_t line) { return line < first ? line : line + moved; };
    const auto move = [&](IndexEntry entry) {
        entry.line = moveLine(entry.line);
        entry.section = {moveLine(entry.section.first), moveLine(entry.section.last)};
        return entry;
    };
    m_sectionIndex.reserve(before.m_sectionIndex.size());
    for (const IndexEntry& entry : before.m_sectionIndex) m_sectionIndex.push_back(move(entry));
    std::vector<IndexEntry> keys;
    keys.reserve(before.m_keyIndex.size());
    for (const IndexEntry& entry : before.m_keyIndex)
        if (entry.line < first || entry.line >= last) keys.push_back(move(entry));
    // The added keys, when the section they stand in is the first of its name.
    std::vector<IndexEntry> addedKeys;
    size_t header = first;
    while (header-- > 0 && m_lines[header].kind != Line::Section) {}
    if (header != kNone && m_lines[header].exactName) {
        const std::string_view name = Name(m_lines[header]);
        const auto range = before.FirstSection(name);
        if (range && range->first == header) {
            const uint64_t hash = HashNoCase(name);
            const Range section{header, moveLine(range->last)};
            for (size_t i = first; i < first + added; ++i)
                if (m_lines[i].kind == Line::Key && m_lines[i].exactName)
                    addedKeys.push_back({KeyHash(hash, Name(m_lines[i])), i, section});
        }
    }
    const auto byHash = [](const IndexEntry& a, const IndexEntry& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.line < b.line;
    };
    std::sort(addedKeys.begin(), addedKeys.end(), byHash);
    m_keyIndex.reserve(keys.size() + addedKeys.size());
    std::merge(keys.begin(), keys.end(), addedKeys.begin(), addedKeys.end(), std::back_inserter(m_keyIndex), byHash);
    m_indexed.store(true, std::memory_order_release);
}

void IniDocument::ReadLines(size_t start) {
    const std::string_view bytes(m_bytes);
    m_lines.reserve(static_cast<size_t>(std::count(bytes.begin() + start, bytes.end(), '\n')) + 1);
    for (size_t pos = start; pos < bytes.size();) pos = ReadLine(pos);
}

// The line that begins at pos; where the next begins.
size_t IniDocument::ReadLine(size_t pos) {
    const std::string_view bytes(m_bytes);
    size_t end = bytes.find('\n', pos);
    const bool terminated = end != kNone;
    if (!terminated) end = bytes.size();
    const size_t next = terminated ? end + 1 : end;
    AddLine(pos, next, terminated, pos, end - pos, kNone);
    return next;
}

// Each line's UTF-16 code units become Windows-1252 text; the bytes of the
// line in the file stay where they are, for an edit to keep.
void IniDocument::ReadUtf16Lines() {
    const bool little = m_encoding == Encoding::Utf16Le;
    const size_t size = m_bytes.size();
    const auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(m_bytes[i]), b = static_cast<unsigned char>(m_bytes[i + 1]);
        return little ? a | b << 8 : a << 8 | b;
    };
    bool cut = size % 2 != 0;
    m_text.reserve(size / 2);
    size_t textAt = 0;  // where the line's text begins in m_text
    size_t firstInexact = kNone;
    size_t lineBegin = 2;
    for (size_t i = 2; i + 1 < size; i += 2) {
        char32_t cp = unit(i);
        if (cp == '\n') {
            AddLine(lineBegin, i + 2, true, textAt, m_text.size() - textAt, firstInexact);
            textAt = m_text.size();
            firstInexact = kNone;
            lineBegin = i + 2;
            continue;
        }
        if (cp >= 0xD800 && cp < 0xDC00) {
            const char32_t low = i + 3 < size ? unit(i + 2) : 0;
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                cut = cut || i + 3 >= size;  // the file ends between the two halves
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        bool exact = true;
        const char c = CodePointToCp1252(cp, &exact);
        if (!exact && firstInexact == kNone) firstInexact = m_text.size() - textAt;
        m_text += c;
    }
    if (lineBegin < size) AddLine(lineBegin, size, false, textAt, m_text.size() - textAt, firstInexact);
    if (cut && m_flaw == NoFlaw) m_flaw = CutShort;
}

// The line's text stands in Text() at textAt; firstInexact: where in it the
// first character stands that is not the file's own (a best fit), kNone when
// there is none.
void IniDocument::AddLine(size_t begin, size_t next, bool terminated, size_t textAt, size_t textSize,
                          size_t firstInexact) {
    const std::string_view text = std::string_view(Text()).substr(textAt, textSize);
    if (m_flaw == NoFlaw) m_flaw = LineFlaw(text);
    Line line;
    line.nameAt = line.valueAt = textAt;  // within the line, so that the line moves whole
    line.begin = begin;
    line.next = next;
    line.terminated = terminated;
    line.unended = !terminated && (text.empty() || text.back() != '\r');
    const size_t lead = text.find_first_not_of(" \t\r\n");
    const std::string_view trimmed = TrimmedView(text);
    const auto setName = [&](std::string_view name) {
        line.nameAt = textAt + static_cast<size_t>(name.data() - text.data());
        line.nameSize = name.size();
    };
    // Whether the name, which ends before text[end], is all the file's own.
    const auto exactBefore = [&](size_t end) { return firstInexact == kNone || firstInexact >= lead + end; };
    if (trimmed.empty()) {
        line.kind = Line::Blank;
    } else if (trimmed[0] == ';') {
        line.kind = Line::Comment;
    } else if (trimmed[0] == '[') {
        const size_t close = trimmed.rfind(']');
        if (close == kNone) {
            line.kind = Line::Other;
        } else {
            line.kind = Line::Section;
            setName(TrimmedView(trimmed.substr(1, close - 1)));
            line.exactName = exactBefore(close);
        }
    } else {
        line.kind = Line::Key;
        const size_t eq = trimmed.find('=');
        if (eq == kNone) {
            setName(trimmed);
            line.exactName = firstInexact == kNone;
        } else {
            line.hasEquals = true;
            setName(TrimmedView(trimmed.substr(0, eq)));
            const std::string_view value = TrimmedView(trimmed.substr(eq + 1));
            line.valueAt = textAt + static_cast<size_t>(value.data() - text.data());
            line.valueSize = value.size();
            line.exactName = exactBefore(eq);
        }
    }
    m_lines.push_back(line);
}

std::optional<IniDocument::CutLine> IniDocument::CutLastLine() const {
    if (m_lines.empty() || !m_lines.back().unended) return std::nullopt;
    const Line& last = m_lines.back();
    CutLine cut;
    if (last.kind != Line::Key || !last.hasEquals) return cut;
    for (size_t i = m_lines.size() - 1; i-- > 0;) {
        if (m_lines[i].kind != Line::Section) continue;
        cut.section = Name(m_lines[i]);
        cut.key = Name(last);
        break;
    }
    return cut;
}

// Every section and, in the first section of each name, every key, by the
// hash of its name, in file order among equal hashes: the first of a name is
// the first entry whose name matches.
void IniDocument::Indexed() const {
    if (m_indexed.load(std::memory_order_acquire)) return;
    std::call_once(m_indexOnce, [this] {
        BuildIndex();
        m_indexed.store(true, std::memory_order_release);
    });
}

void IniDocument::BuildIndex() const {
    std::vector<size_t> headers;
    size_t keyLines = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::Section) headers.push_back(i);
        else if (m_lines[i].kind == Line::Key) ++keyLines;
    }
    std::vector<uint64_t> hashes(headers.size());
    m_sectionIndex.reserve(headers.size());
    for (size_t h = 0; h < headers.size(); ++h) {
        const Line& header = m_lines[headers[h]];
        if (!header.exactName) continue;
        const Range range{headers[h], h + 1 < headers.size() ? headers[h + 1] : m_lines.size()};
        hashes[h] = HashNoCase(Name(header));
        m_sectionIndex.push_back({hashes[h], range.first, range});
    }
    const auto byHash = [](const IndexEntry& a, const IndexEntry& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.line < b.line;
    };
    std::sort(m_sectionIndex.begin(), m_sectionIndex.end(), byHash);
    if (keyLines == 0) return;
    // Whether an entry's name came before it: only the entries of its hash before it can hold it.
    const auto namedBefore = [&](size_t e) {
        for (size_t before = e; before-- > 0 && m_sectionIndex[before].hash == m_sectionIndex[e].hash;)
            if (EqualsNoCase(Name(m_lines[m_sectionIndex[before].line]), Name(m_lines[m_sectionIndex[e].line])))
                return true;
        return false;
    };
    std::vector<bool> firstOfName(m_lines.size());  // by header line
    for (size_t e = 0; e < m_sectionIndex.size(); ++e)
        if (!namedBefore(e)) firstOfName[m_sectionIndex[e].line] = true;
    // The keys of the first sections, read in file order.
    m_keyIndex.reserve(keyLines);
    for (size_t h = 0; h < headers.size(); ++h) {
        if (!firstOfName[headers[h]]) continue;
        const Range range{headers[h], h + 1 < headers.size() ? headers[h + 1] : m_lines.size()};
        for (size_t i = range.first + 1; i < range.last; ++i) {
            const Line& line = m_lines[i];
            if (line.kind == Line::Key && line.exactName) m_keyIndex.push_back({KeyHash(hashes[h], Name(line)), i, range});
        }
    }
    std::sort(m_keyIndex.begin(), m_keyIndex.end(), byHash);
}

// Through the index when it is built; else the lines are read until the
// section, as an edit's one lookup does.
std::optional<IniDocument::Range> IniDocument::FirstSection(std::string_view section) const {
    const std::string_view wanted = TrimmedView(section);
    if (!m_indexed.load(std::memory_order_acquire)) return SectionFrom(0, wanted);
    const uint64_t hash = HashNoCase(wanted);
    auto it = std::partition_point(m_sectionIndex.begin(), m_sectionIndex.end(),
                                   [&](const IndexEntry& e) { return e.hash < hash; });
    for (; it != m_sectionIndex.end() && it->hash == hash; ++it)
        if (EqualsNoCase(Name(m_lines[it->line]), wanted)) return it->section;
    return std::nullopt;
}

// The first section of the name (trimmed) from line `from` on.
std::optional<IniDocument::Range> IniDocument::SectionFrom(size_t from, std::string_view wanted) const {
    for (size_t i = from; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind != Line::Section || !line.exactName || !EqualsNoCase(Name(line), wanted)) continue;
        size_t end = i + 1;
        while (end < m_lines.size() && m_lines[end].kind != Line::Section) ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::vector<IniDocument::Range> IniDocument::Sections(std::string_view section) const {
    const std::string_view wanted = TrimmedView(section);
    std::vector<Range> found;
    for (auto range = SectionFrom(0, wanted); range; range = SectionFrom(range->last, wanted)) found.push_back(*range);
    return found;
}

std::vector<size_t> IniDocument::Keys(Range range, std::string_view key) const {
    const std::string wanted = Trim(key);
    std::vector<size_t> found;
    for (size_t i = range.first + 1; i < range.last; ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Line::Key && line.exactName && EqualsNoCase(Name(line), wanted)) found.push_back(i);
    }
    return found;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const {
    const std::string_view wantedSection = TrimmedView(section), wantedKey = TrimmedView(key);
    const uint64_t hash = KeyHash(HashNoCase(wantedSection), wantedKey);
    Indexed();
    auto it = std::partition_point(m_keyIndex.begin(), m_keyIndex.end(), [&](const IndexEntry& e) { return e.hash < hash; });
    for (; it != m_keyIndex.end() && it->hash == hash; ++it)
        if (EqualsNoCase(Name(m_lines[it->line]), wantedKey) && EqualsNoCase(Name(m_lines[it->section.first]), wantedSection))
            return std::string(ValueOf(m_lines[it->line]));
    return std::nullopt;
}

std::vector<std::string> IniDocument::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : m_lines)
        if (line.kind == Line::Section) names.emplace_back(Name(line));
    return names;
}

std::vector<std::string> IniDocument::SectionLines(std::string_view section) const {
    std::vector<std::string> entries;
    const auto range = FirstSection(section);
    if (!range) return entries;
    for (size_t i = range->first + 1; i < range->last; ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Line::Key)
            entries.push_back(std::string(Name(line)) + (line.hasEquals ? "=" + std::string(ValueOf(line)) : ""));
    }
    return entries;
}

std::vector<IniDocument::Change> IniDocument::SetKeys(std::string_view section, const IniEntries& entries) const {
    std::vector<Change> changes;
    std::string newLines;  // the keys that the section lacks, in the order given
    std::vector<size_t> rewritten;  // the lines replaced, each ending in CR LF then
    const auto range = FirstSection(section);
    for (const auto& [key, value] : entries) {
        const auto keys = range ? Keys(*range, key) : std::vector<size_t>{};
        if (keys.empty()) {
            newLines += Trim(key) + "=" + value + std::string(kCrLf);
            continue;
        }
        const Line& line = m_lines[keys.front()];
        // The same value again leaves the line as it stands (its blanks and spelling).
        if (line.hasEquals && ValueOf(line) == value) continue;
        changes.push_back({line.begin, line.next, std::string(Name(line)) + "=" + value + std::string(kCrLf)});
        rewritten.push_back(keys.front());
    }
    if (newLines.empty()) return changes;
    // New lines after a line: after one without a line end, that line gets one first.
    const auto after = [&](size_t index, std::string text) {
        const Line& line = m_lines[index];
        const bool ended = line.terminated || std::ranges::find(rewritten, index) != rewritten.end();
        if (!ended) text.insert(0, kCrLf);
        return Change{line.next, line.next, std::move(text)};
    };
    if (!range) {
        const std::string text = "[" + std::string(section) + "]" + std::string(kCrLf) + newLines;
        changes.push_back(m_lines.empty() ? Change{m_bytes.size(), m_bytes.size(), text} : after(m_lines.size() - 1, text));
        return changes;
    }
    size_t last = range->first;  // the last non-blank line of the section
    for (size_t i = range->first + 1; i < range->last; ++i)
        if (m_lines[i].kind != Line::Blank) last = i;
    changes.push_back(after(last, newLines));
    return changes;
}

std::vector<IniDocument::Change> IniDocument::DeleteKey(std::string_view section, std::string_view key) const {
    std::vector<Change> changes;
    if (const auto range = FirstSection(section))
        for (size_t i : Keys(*range, key)) changes.push_back({m_lines[i].begin, m_lines[i].next, {}});
    return changes;
}

std::vector<IniDocument::Change> IniDocument::DeleteSection(std::string_view section) const {
    std::vector<Change> changes;
    for (const Range& range : Sections(section)) {
        const size_t end = range.last < m_lines.size() ? m_lines[range.last].begin : m_bytes.size();
        changes.push_back({m_lines[range.first].begin, end, {}});
    }
    return changes;
}

// 8-bit text as the file holds its text.
std::string IniDocument::Encoded(std::string_view text) const {
    if (m_encoding == Encoding::Bytes) return std::string(text);
    const bool little = m_encoding == Encoding::Utf16Le;
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const char32_t cp = Cp1252ToCodePoint(static_cast<unsigned char>(c));
        const char high = static_cast<char>(cp >> 8), low = static_cast<char>(cp & 0xFF);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

std::string IniDocument::Applied(const std::vector<Change>& changes) const {
    std::string out;
    size_t kept = 0;  // the bytes before this are in out
    for (const Change& change : changes) {
        out.append(m_bytes, kept, change.begin - kept);
        out += Encoded(change.text);
        kept = change.end;
    }
    out.append(m_bytes, kept, kNone);
    return out;
}

std::shared_ptr<const IniDocument> IniDocument::Edited(std::string_view section, std::optional<std::string_view> key,
                                                       std::optional<std::string_view> value) const {
    if (!IsIniText()) return nullptr;
    if (!key) return AfterChanges(DeleteSection(section));
    if (!value) return AfterChanges(DeleteKey(section, *key));
    return AfterChanges(SetKeys(section, {{std::string(*key), std::string(*value)}}));
}

std::shared_ptr<const IniDocument> IniDocument::EditedKeys(std::string_view section, const IniEntries& entries) const {
    if (!IsIniText()) return nullptr;
    return AfterChanges(SetKeys(section, entries));
}

std::shared_ptr<const IniDocument> IniDocument::AfterChanges(std::vector<Change> changes) const {
    if (changes.empty())
        if (auto self = weak_from_this().lock()) return self;
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.begin < b.begin; });
    return std::shared_ptr<const IniDocument>(new IniDocument(*this, std::move(changes)));
}

// --- Files ------------------------------------------------------------------

namespace {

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

thread_local IniFault t_lastWriteFault;

bool Succeed() {
    t_lastWriteFault = {};
    return true;
}

bool Fail(IniFault fault) {
    t_lastWriteFault = fault;
    return false;
}

bool FailWithErrno() { return Fail({IniFault::WriteFailed, errno}); }

// The INI functions' view of a file fault. A missing file is none: it reads
// as empty.
IniFault IniFaultOf(const FileFault& fault) {
    switch (fault.kind) {
    case FileFault::NotAFile: return {IniFault::NotAFile, fault.error};
    case FileFault::Unreadable: return {IniFault::Unreadable, fault.error};
    case FileFault::TooLarge: return {IniFault::TooLarge, 0};
    default: return {};
    }
}

std::optional<std::string> ReadAll(int fd, IniFault& fault) {
    FileFault why;
    auto content = ReadOpenFile(fd, kMaxIniFileSize, &why);
    if (!content) fault = IniFaultOf(why);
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
// (errno set) when it could not be written whole (then no file is left).
std::optional<std::string> WriteTempBeside(const std::string& path, const std::string& content, mode_t mode) {
    std::string temp = path + ".XXXXXX";
    Fd fd(::mkstemp(temp.data()));
    if (fd.Get() < 0) return std::nullopt;
    const size_t fits = RoomOnSimulatedDisk(path, content.size());
    bool written = WriteAllTo(fd.Get(), std::string_view(content).substr(0, fits));
    if (written && fits < content.size()) {
        written = false;
        errno = ENOSPC;
    }
    written = written && ::fchmod(fd.Get(), mode & 07777) == 0 && ::fsync(fd.Get()) == 0;
    const int error = errno;
    fd.Reset();
    if (!written) {
        ::unlink(temp.c_str());
        errno = error;
        return std::nullopt;
    }
    return temp;
}

// Renames temp over path (removing temp when that fails, errno set).
bool RenameInto(const std::string& temp, const std::string& path) {
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    Fd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) ::fsync(folder.Get());
    return true;
}

// Writes content to a temporary file beside path and renames it into place;
// *placed (when given) is what the file put in place is then, looked at
// through an open descriptor, so that another writer's file renamed over it
// meanwhile is never taken for it.
bool ReplaceFile(const std::string& path, const std::string& content, mode_t mode, struct stat* placed = nullptr) {
    const auto temp = WriteTempBeside(path, content, mode);
    if (!temp) return false;
    Fd held(placed ? ::open(temp->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1);
    if (!RenameInto(*temp, path)) return false;
    if (placed && (held.Get() < 0 || ::fstat(held.Get(), placed) != 0)) *placed = {};
    return true;
}

// The lock that a writer takes on a file: waits for another writer's write.
bool LockFile(int fd) {
    int locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR) locked = ::flock(fd, LOCK_EX);
    return locked == 0;
}

// --- Parsed files, kept until they change on disk -------------------------------

// What names a file's content on disk: a write by anyone changes one of these
// (a replacement by rename the inode, an edit in place size or times).
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;  // nanoseconds
    int64_t changed = 0;   // nanoseconds
    bool operator==(const Stamp&) const = default;
};

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

Stamp StampOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// The file system's time. It stamps files by a clock that moves in ticks (a
// few milliseconds; whole seconds on some file systems), so a change within
// the tick of a read can leave the stamp as it was: a content read that soon
// after the file's last change is checked again at the next read. This is the
// file system's clock, not the program's (which may be virtual).
int64_t FileSystemNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

bool IsSettled(const Stamp& stamp, int64_t readAt) {
    const bool wholeSeconds = stamp.modified % 1'000'000'000 == 0 && stamp.changed % 1'000'000'000 == 0;
    const int64_t tick = wholeSeconds ? 2'000'000'000 : 50'000'000;
    return std::max(stamp.modified, stamp.changed) + tick < readAt;
}

struct ParsedFile {
    std::string path;
    Stamp stamp;
    bool settled = false;  // false: read again at the next read
    std::shared_ptr<const IniDocument> document;
};

// The files read last (the programs' settings files, the profile or factory
// file loaded), a few and not too many bytes, the newest at the back.
constexpr size_t kKeptFiles = 8;
constexpr size_t kKeptBytes = 64 * 1024 * 1024;

std::mutex g_parsedMutex;
std::vector<ParsedFile> g_parsed;

std::shared_ptr<const IniDocument> EmptyDocument() {
    static const auto empty = std::make_shared<const IniDocument>();
    return empty;
}

void Forget(const std::string& path) {
    std::lock_guard lock(g_parsedMutex);
    std::erase_if(g_parsed, [&](const ParsedFile& f) { return f.path == path; });
}

void Keep(ParsedFile file) {
    std::erase_if(g_parsed, [&](const ParsedFile& f) { return f.path == file.path; });
    g_parsed.push_back(std::move(file));
    size_t bytes = 0;
    for (const ParsedFile& f : g_parsed) bytes += f.document->Bytes().size();
    while (g_parsed.size() > kKeptFiles || (g_parsed.size() > 1 && bytes > kKeptBytes)) {
        bytes -= g_parsed.front().document->Bytes().size();
        g_parsed.erase(g_parsed.begin());
    }
}

// The document kept for the file when it holds these bytes: a write that
// reads the file under its lock parses it no second time.
std::shared_ptr<const IniDocument> KeptWithBytes(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(g_parsedMutex);
    for (const ParsedFile& f : g_parsed)
        if (f.path == path && f.document->Bytes() == bytes) return f.document;
    return nullptr;
}

// What a write put in place, kept as a read would keep it: the next read
// parses it no second time. It counts as just changed (checked again at the
// next read, by its bytes) since another program may change it within the
// file system's tick. A write whose file could not be looked at is forgotten.
void KeepWritten(const std::string& path, const struct stat& placed, std::shared_ptr<const IniDocument> document) {
    if (placed.st_ino == 0) {
        Forget(path);
        return;
    }
    std::lock_guard lock(g_parsedMutex);
    Keep({path, StampOf(placed), false, std::move(document)});
}

struct ReadResult {
    std::shared_ptr<const IniDocument> document;
    IniFault fault;  // Unreadable or TooLarge: the document is empty
};

// The file's content, parsed once for as long as it stays as it is on disk. A
// missing file reads as empty.
ReadResult ReadDocument(const std::string& file) {
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {EmptyDocument(), {}};
        return {EmptyDocument(), {IniFault::Unreadable, errno}};
    }
    if (!S_ISREG(st.st_mode)) return {EmptyDocument(), {IniFault::NotAFile, static_cast<int>(st.st_mode & S_IFMT)}};
    if (static_cast<size_t>(st.st_size) > kMaxIniFileSize) return {EmptyDocument(), {IniFault::TooLarge, 0}};

    std::lock_guard lock(g_parsedMutex);
    const auto kept = std::find_if(g_parsed.begin(), g_parsed.end(), [&](const ParsedFile& f) { return f.path == file; });
    if (kept != g_parsed.end() && kept->settled && kept->stamp == StampOf(st)) return {kept->document, {}};

    const int64_t readAt = FileSystemNow();
    FileFault why;
    Fd fd(OpenRegularFile(file, O_RDONLY, &why));
    if (fd.Get() < 0) return {EmptyDocument(), IniFaultOf(why)};
    struct stat held{};
    if (::fstat(fd.Get(), &held) != 0) return {EmptyDocument(), {IniFault::Unreadable, errno}};
    IniFault fault;
    auto content = ReadAll(fd.Get(), fault);
    if (!content) return {EmptyDocument(), fault};
    ParsedFile parsed{file, StampOf(held), false, nullptr};
    parsed.settled = IsSettled(parsed.stamp, readAt);
    if (kept != g_parsed.end() && kept->document->Bytes() == *content) parsed.document = kept->document;
    else parsed.document = std::make_shared<const IniDocument>(std::move(*content));
    auto document = parsed.document;
    Keep(std::move(parsed));
    return {document, {}};
}

// An edit of a file's document: the document after it, nothing when the
// document is no INI text.
using IniEdit = std::function<std::shared_ptr<const IniDocument>(const IniDocument&)>;

// A file that this program may not write (errno set by its open) holds what a
// write asks for when the edit changes nothing: the write succeeds.
bool UnchangedOrFail(const std::string& target,
                     const IniEdit& edit) {
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS) {
        Fd fd(OpenRegularFile(target, O_RDONLY));
        IniFault fault;
        auto content = fd.Get() >= 0 ? ReadAll(fd.Get(), fault) : std::nullopt;
        if (content) {
            const IniDocument document(std::move(*content));
            const auto edited = edit(document);
            if (edited && edited->Bytes() == document.Bytes()) return Succeed();
        }
    }
    return Fail({IniFault::WriteFailed, error});
}

// How often a write starts again because another writer replaced the file
// while it waited for the lock.
constexpr int kLockAttempts = 100;

// Reads, edits and replaces a file under an advisory lock on the file itself.
// The lock is only ever held by this function for the length of one write, so
// the wait for it is a wait for that write to end (no timer, no message
// handling in between). After taking the lock it checks that the path still
// names the locked file (the other writer has renamed a new one into place).
// The content is read under the lock, never taken from what reads kept.
bool EditFile(const std::string& file, bool createWhenMissing,
              const IniEdit& edit) {
    const auto target = WriteTarget(file);
    if (!target) return FailWithErrno();
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        bool created = false;
        FileFault why;
        Fd fd(OpenRegularFile(*target, O_RDWR, &why));
        if (why.kind == FileFault::Missing) {
            if (!createWhenMissing) return Succeed();
            fd.Reset(OpenRegularFileToWrite(*target, O_RDWR | O_CREAT | O_EXCL));
            if (fd.Get() < 0 && errno == EEXIST) continue;
            created = true;
        } else if (why.kind != FileFault::None && why.kind != FileFault::Unreadable) {
            return Fail(IniFaultOf(why));
        }
        if (fd.Get() < 0) {
            if (!created) errno = why.error;
            return UnchangedOrFail(*target, edit);
        }
        if (!LockFile(fd.Get())) return FailWithErrno();
        struct stat held{}, named{};
        if (::fstat(fd.Get(), &held) != 0) return FailWithErrno();
        if (::stat(target->c_str(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev)
            continue;
        IniFault fault;
        auto content = ReadAll(fd.Get(), fault);
        if (!content) return Fail(fault);
        auto document = KeptWithBytes(*target, *content);
        if (!document) document = std::make_shared<const IniDocument>(std::move(*content));
        auto edited = edit(*document);
        if (!edited) return Fail({IniFault::NotIniText, document->GetFlaw()});
        if (edited->Bytes() == document->Bytes() && !created) return Succeed();
        struct stat placed{};
        if (ReplaceFile(*target, edited->Bytes(), held.st_mode, &placed)) {
            if (file != *target) Forget(file);
            KeepWritten(*target, placed, std::move(edited));
            return Succeed();
        }
        const int error = errno;
        if (created) ::unlink(target->c_str());
        return Fail({IniFault::WriteFailed, error});
    }
    return Fail({IniFault::WriteFailed, EAGAIN});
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

std::string StripQuotes(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

std::string IniFlawText(IniDocument::Flaw flaw) {
    switch (flaw) {
    case IniDocument::NoFlaw: return {};
    case IniDocument::Binary: return "it holds bytes that are not text";
    case IniDocument::CrAlone: return "its lines end in CR alone";
    case IniDocument::CutShort: return "it ends inside a character";
    }
    return {};
}

std::string IniFaultText(const IniFault& fault) {
    switch (fault.kind) {
    case IniFault::None: return {};
    case IniFault::BadText: return "a name or value holds a line break";
    case IniFault::NotAFile: return FileFaultText({FileFault::NotAFile, fault.error});
    case IniFault::Unreadable:
        return fault.error == EISDIR ? "it is a folder" : "it cannot be read (" + SystemReason(fault.error) + ")";
    case IniFault::TooLarge: return Format("it is larger than %zu MB", kMaxIniFileSize / (1024 * 1024));
    case IniFault::NotIniText:
        switch (fault.error) {
        case IniDocument::Binary: return "it is not an INI file: " + IniFlawText(IniDocument::Binary);
        case IniDocument::CrAlone:
        case IniDocument::CutShort:
            return "it is not an INI file that can be edited: " + IniFlawText(static_cast<IniDocument::Flaw>(fault.error));
        default: return "it is not an INI file";
        }
    case IniFault::WriteFailed: return SystemReason(fault.error);
    }
    return {};
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view def,
                                    const std::string& file) {
    const auto value = ReadDocument(file).document->Value(section, key);
    return value ? StripQuotes(*value) : std::string(def);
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
    const bool badText = HasLineBreakOrNul(section) || (key && !IsWritableKey(*key)) ||
                         (key && value && HasLineBreakOrNul(*value));
    if (badText) return Fail({IniFault::BadText, 0});
    return EditFile(file, key && value, [&](const IniDocument& document) { return document.Edited(section, key, value); });
}

bool WritePrivateProfileStrings(std::string_view section, const IniEntries& entries, const std::string& file) {
    const bool badText = HasLineBreakOrNul(section) || std::ranges::any_of(entries, [](const auto& entry) {
                             return !IsWritableKey(entry.first) || HasLineBreakOrNul(entry.second);
                         });
    if (badText) return Fail({IniFault::BadText, 0});
    if (entries.empty()) return Succeed();
    return EditFile(file, true, [&](const IniDocument& document) { return document.EditedKeys(section, entries); });
}

IniFault GetLastIniWriteFault() { return t_lastWriteFault; }

IniFault CheckIniFile(const std::string& file) {
    const ReadResult read = ReadDocument(file);
    if (read.fault) return read.fault;
    if (!read.document->IsIniText()) return {IniFault::NotIniText, read.document->GetFlaw()};
    return {};
}

bool EditPrivateProfileFile(const std::string& file, const std::function<bool(const std::string&)>& edit) {
    const auto target = WriteTarget(file);
    if (!target) return FailWithErrno();
    FileFault why;
    Fd fd(OpenRegularFile(*target, O_RDONLY, &why));
    std::string content;
    mode_t mode = 0;
    if (fd.Get() >= 0) {
        // Held until the copy is renamed into place: single writes wait for it.
        struct stat held{};
        if (!LockFile(fd.Get()) || ::fstat(fd.Get(), &held) != 0) return FailWithErrno();
        IniFault fault;
        auto read = ReadAll(fd.Get(), fault);
        if (!read) return Fail(fault);
        const IniDocument document(std::move(*read));
        if (!document.IsIniText()) return Fail({IniFault::NotIniText, document.GetFlaw()});
        content = document.Bytes();
        mode = held.st_mode;
    } else {
        if (why.kind == FileFault::Unreadable) return Fail({IniFault::WriteFailed, why.error});
        if (why.kind != FileFault::Missing) return Fail(IniFaultOf(why));
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const auto copy = WriteTempBeside(*target, content, mode);
    if (!copy) return FailWithErrno();
    if (!edit(*copy)) {
        const IniFault fault = GetLastIniWriteFault();
        ::unlink(copy->c_str());
        Forget(*copy);
        return Fail(fault ? fault : IniFault{IniFault::WriteFailed, EINVAL});
    }
    Forget(*copy);
    if (!RenameInto(*copy, *target)) return FailWithErrno();
    Forget(file);
    Forget(*target);
    return Succeed();
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file) {
    return ReadDocument(file).document->SectionNames();
}

std::vector<std::string> GetPrivateProfileSection(std::string_view section, const std::string& file) {
    return ReadDocument(file).document->SectionLines(section);
}

std::string QuoteIniValue(std::string_view value) {
    if (value.empty()) return {};
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (blank(value.front()) || blank(value.back()) || value.front() == '"' || value.front() == '\'')
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

}  // namespace plat
