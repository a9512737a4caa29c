// Reading the command dictionary file. The file looks like XML but is read
// line by line: structure lines ("<Command>", "</Command>", ...) must match
// exactly; a value line begins with its opening tag, and its value runs up
// to the last three characters (simple elements) or up to the full closing
// tag (the elements of a UnitSpan).
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/KVComFile.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/regular_file.h"
#include "platform/text.h"

using namespace plat;

namespace {

const char* const kBrokenFile = "kvheron.xml - tiedosto on viallinen";
const char* const kReadError = "kvheron.xml - file read error";
const char* const kSpanError = "kvheron.xml - file read error: UnitSpan";
const char* const kNotFound = "kvheron.xml - file read error: file not found";
const char* const kUnreadable = "kvheron.xml - file read error: no file that can be read";
const char* const kNoCommands = "kvheron.xml - file read error: no commands";

// More units than this in one span is a broken span, not a list of choices.
constexpr long long kMaxSpanUnits = 65536;

bool StartsWith(const std::string& line, const char* tag) { return line.rfind(tag, 0) == 0; }

// Decimal number as the C library reads it: leading blanks, a sign, digits
// up to the first non-digit; 0 without digits. Clamped to the int range.
long long ReadDecimal(const std::string& text) {
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return value;
}

int ReadInt(const std::string& text) { return static_cast<int>(ReadDecimal(text)); }

// A position indexes selection strings of 16 characters and messages of a
// few dozen fields; one beyond this bound is read as the bound, so that the
// arithmetic on positions (the composite message's offset) cannot overflow.
constexpr long long kMaxPropertyPos = 1000000;

int ReadPosition(const std::string& text) {
    return static_cast<int>(std::clamp(ReadDecimal(text), -kMaxPropertyPos, kMaxPropertyPos));
}

void AddUnit(KVComProp& prop, const std::string& id, const std::string& desc) {
    KVComUnit* unit = prop.GetUnits().AddNew();
    unit->SetID(id);
    unit->SetDesc(desc);
}

struct UnitSpan {
    std::string start, end, desc;
    long long step = 0;
};

// Adds the units of a span in increasing order; false for a bad span.
bool ExpandSpan(KVComProp& prop, const UnitSpan& span) {
    if (span.start.empty() || span.end.empty() || span.step <= 0) return false;
    long long first, last;
    const bool numeric = span.start.size() > 1 || span.end.size() > 1;
    if (numeric) {
        first = ReadDecimal(span.start);
        last = ReadDecimal(span.end);
    } else {
        // Characters compare as signed 8-bit codes.
        first = static_cast<signed char>(span.start[0]);
        last = static_cast<signed char>(span.end[0]);
    }
    if (first <= last && (last - first) / span.step + 1 > kMaxSpanUnits) return false;
    for (long long i = first; i <= last; i += span.step) {
        if (numeric)
            AddUnit(prop, Format("%lld", i), span.desc);
        else
            AddUnit(prop, std::string(1, static_cast<char>(i)), span.desc);
    }
    return true;
}

// The structure lines, each exactly as it must stand on its line.
constexpr const char* kStructureLines[] = {"<Command>", "</Command>", "<Property>", "</Property>",
                                           "<Unit>",    "</Unit>",    "<UnitSpan>", "</UnitSpan>"};

bool IsStructureLine(const std::string& line) {
    for (const char* structure : kStructureLines)
        if (line == structure) return true;
    return false;
}

// The opening line of a closing structure line ("</Unit>" -> "<Unit>").
std::string OpeningOf(const std::string& closing) { return "<" + closing.substr(2); }

// More malformed lines than this are not listed one by one.
constexpr size_t kMaxListedFaults = 10;

// Reads the dictionary file line by line into the list. A structure line
// that belongs to an enclosing block closes the blocks it stands in (their
// closing lines are missing) and is read again there; a structure line with
// no block to go to is ignored. Both, and value lines whose closing part is
// not what the element needs, are noted with their line numbers for one
// report at the end.
class DictionaryReader {
public:
    DictionaryReader(std::istream& file, CKVComList& dictionary) : m_file(file), m_dictionary(dictionary) {}

    void Read() {
        std::string line;
        while (Next(line)) {
            if (line == "<Command>") {
                if (!ReadCommand(*m_dictionary.AddNew())) return;
            } else if (IsStructureLine(line)) {
                Stray(line, line[1] == '/' ? OpeningOf(line) : "<Command>");
            }
        }
    }

    // The report of the malformed lines; empty for a well-formed file.
    std::string Report(const std::string& path) const {
        if (m_faults.empty()) return {};
        std::string text = std::string(kReadError) + ":" + (path.empty() ? "" : " " + path);
        for (size_t i = 0; i < m_faults.size() && i < kMaxListedFaults; ++i) text += "\n" + m_faults[i];
        if (m_faults.size() > kMaxListedFaults)
            text += Format("\n(%d more lines)", static_cast<int>(m_faults.size() - kMaxListedFaults));
        return text;
    }

private:
    // The next line, trimmed; a line handed back comes first.
    bool Next(std::string& line) {
        if (m_handedBack) {
            line = std::move(*m_handedBack);
            m_handedBack.reset();
            return true;
        }
        if (!std::getline(m_file, line)) return false;
        ++m_lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        KVComFile::TrimToTag(line);
        return true;
    }
    // The block ends before `line` (its closing line is missing): the
    // enclosing block reads the line again.
    bool CloseBefore(const std::string& line, const char* closing) {
        Fault(Format("\"%s\" is missing before \"%s\"", closing, line.c_str()));
        m_handedBack = line;
        return true;
    }
    void Stray(const std::string& line, const std::string& missingOpening) {
        Fault(Format("\"%s\" without \"%s\"", line.c_str(), missingOpening.c_str()));
    }
    void Fault(const std::string& text) { m_faults.push_back(Format("line %d: ", m_lineNumber) + text); }

    // The file ended inside a block: reported once, unless a read error ended
    // the reading (that ends it silently).
    bool EndInside(const char* text) {
        if (!m_file.bad()) AfxMessageBox(text, MB_OK);
        return false;
    }

    // The value of a simple element: after the tag, without the last three
    // characters, which must be "</>". A line closed otherwise is noted; one
    // that ends in its full closing tag keeps what stands before that tag.
    bool SimpleValue(const std::string& line, const std::string& tag, std::string& value) {
        if (!StartsWith(line, tag.c_str())) return false;
        const bool closed = line.size() >= tag.size() + 3 && line.compare(line.size() - 3, 3, "</>") == 0;
        const size_t end = line.size() >= tag.size() + 3 ? line.size() - 3 : tag.size();
        value = end > tag.size() ? line.substr(tag.size(), end - tag.size()) : std::string();
        if (!closed) {
            Fault(Format("\"%s\" does not end in \"</>\"", tag.c_str()));
            const size_t closingTag = line.find("</", tag.size());
            if (closingTag != std::string::npos) value = line.substr(tag.size(), closingTag - tag.size());
        }
        return true;
    }
    // The value of an element of a UnitSpan: after the tag, without the full
    // closing tag (tag length + 1 characters); another closing part is noted.
    bool SpanValue(const std::string& line, const std::string& tag, std::string& value) {
        if (!StartsWith(line, tag.c_str())) return false;
        const std::string closingTag = "</" + tag.substr(1);
        value = line.size() >= tag.size() + closingTag.size()
                    ? line.substr(tag.size(), line.size() - tag.size() - closingTag.size())
                    : std::string();
        if (line.size() < tag.size() + closingTag.size() ||
            line.compare(line.size() - closingTag.size(), closingTag.size(), closingTag) != 0)
            Fault(Format("\"%s\" does not end in \"%s\"", tag.c_str(), closingTag.c_str()));
        return true;
    }

    // The lines of one command up to "</Command>"; false when the file ended.
    bool ReadCommand(KVComCommand& command) {
        std::string line, value;
        while (Next(line)) {
            if (line == "</Command>") return true;
            if (line == "<Command>") return CloseBefore(line, "</Command>");
            if (line == "<Property>") {
                if (!ReadProperty(*command.GetProps().AddNew())) return false;
            } else if (IsStructureLine(line)) {
                Stray(line, line[1] == '/' ? OpeningOf(line) : "<Property>");
            } else if (SimpleValue(line, "<CommandName>", value)) {
                command.SetName(value);
            } else if (SimpleValue(line, "<CommandDesc>", value)) {
                command.SetDesc(value);
            } else if (SimpleValue(line, "<CommandType>", value)) {
                command.SetType(ReadInt(value));
            }
        }
        return EndInside(kBrokenFile);
    }

    bool ReadProperty(KVComProp& prop) {
        std::string line, value;
        KVComUnit* lastUnit = nullptr;
        while (Next(line)) {
            if (line == "</Property>") return true;
            if (line == "<Property>" || line == "<Command>" || line == "</Command>")
                return CloseBefore(line, "</Property>");
            if (line == "<Unit>") {
                if (!ReadUnit(prop, lastUnit)) return false;
            } else if (line == "<UnitSpan>") {
                if (!ReadUnitSpan(prop)) return false;
            } else if (IsStructureLine(line)) {
                Stray(line, OpeningOf(line));
            } else if (SimpleValue(line, "<PropertyID>", value)) {
                prop.SetID(value);
            } else if (SimpleValue(line, "<PropertyDesc>", value)) {
                prop.SetDesc(value);
            } else if (SimpleValue(line, "<PropertyPos>", value)) {
                prop.SetPos(ReadPosition(value));
            } else if (SimpleValue(line, "<PropertyType>", value)) {
                prop.SetType(ReadInt(value));
            }
        }
        return EndInside(kBrokenFile);
    }

    // Whether `line` ends a Unit or a UnitSpan. Every other structure line
    // belongs to an enclosing block, except the other block's closing line,
    // which is taken as this block's end.
    bool EndsUnitBlock(const std::string& line, const char* closing, const char* otherClosing) {
        if (line == closing) return true;
        if (line == otherClosing) {
            Fault(Format("\"%s\" where \"%s\" belongs", otherClosing, closing));
            return true;
        }
        return IsStructureLine(line) && CloseBefore(line, closing);
    }

    bool ReadUnit(KVComProp& prop, KVComUnit*& lastUnit) {
        std::string line, value;
        while (Next(line)) {
            if (EndsUnitBlock(line, "</Unit>", "</UnitSpan>")) return true;
            if (SimpleValue(line, "<UnitID>", value)) {
                lastUnit = prop.GetUnits().AddNew();
                lastUnit->SetID(value);
            } else if (SimpleValue(line, "<UnitDesc>", value)) {
                if (lastUnit) lastUnit->SetDesc(value);
            }
        }
        return EndInside(kReadError);
    }

    bool ReadUnitSpan(KVComProp& prop) {
        UnitSpan span;
        std::string line, value;
        while (Next(line)) {
            if (EndsUnitBlock(line, "</UnitSpan>", "</Unit>")) {
                if (!ExpandSpan(prop, span)) AfxMessageBox(kSpanError, MB_OK);
                return true;
            }
            if (SpanValue(line, "<UnitIDStart>", value))
                span.start = value;
            else if (SpanValue(line, "<UnitIDEnd>", value))
                span.end = value;
            else if (SpanValue(line, "<Delta>", value))
                span.step = ReadDecimal(value);
            else if (SpanValue(line, "<UnitIDDesc>", value))
                span.desc = value;
        }
        return EndInside(kReadError);
    }

    std::istream& m_file;
    CKVComList& m_dictionary;
    int m_lineNumber = 0;
    std::optional<std::string> m_handedBack;
    std::vector<std::string> m_faults;
};

// The path as the user can find it again.
std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

}  // namespace

void KVComFile::TrimToTag(std::string& line) {
    const size_t tag = line.find('<');
    if (tag == std::string::npos)
        line.clear();
    else
        line.erase(0, tag);
}

namespace {

// No dictionary comes near this size.
constexpr size_t kMaxDictionaryBytes = 16 * 1024 * 1024;

// The box of a dictionary found nowhere: the places looked in, each with its
// reason once one of them holds something that could not be read.
std::string NotReadText(const std::vector<DataFilePlace>& places) {
    const bool onlyMissing = std::all_of(places.begin(), places.end(),
                                         [](const DataFilePlace& p) { return p.fault.kind == FileFault::Missing; });
    std::string text = std::string(onlyMissing ? kNotFound : kUnreadable) + "\n\nLooked in:";
    for (const DataFilePlace& place : places)
        text += "\n" + (onlyMissing ? ShownPath(place.path) : FileFaultText(place.fault, ShownPath(place.path)));
    return text;
}

// Reads the dictionary: a path as given, a bare name from the data folders
// (platform/folders.h), where what cannot be read (a named pipe, no
// permission) is passed over to the next place. Returns the path read, its
// bytes in `content`; when it is nowhere, says so with the places looked in
// and returns the empty text.
std::string ReadDictionaryFile(const std::string& fileName, std::string& content) {
    std::vector<DataFilePlace> places;
    if (fileName.find('/') == std::string::npos) {
        if (std::string path = ReadDataFile(fileName, kMaxDictionaryBytes, content, &places); !path.empty()) return path;
    } else {
        FileFault fault;
        if (auto bytes = ReadRegularFile(fileName, kMaxDictionaryBytes, &fault)) {
            content = std::move(*bytes);
            return fileName;
        }
        places.push_back({fileName, fault});
    }
    AfxMessageBox(NotReadText(places), MB_OK | MB_ICONEXCLAMATION);
    return {};
}

}  // namespace

int KVComFile::LoadDictionary(const std::string& fileName) {
    std::string content;
    const std::string path = ReadDictionaryFile(fileName, content);
    if (path.empty()) return 1;
    const int before = m_dictionary.GetCounter();
    std::istringstream file(std::move(content));
    ReadDictionary(file, FullPath(path));
    if (m_dictionary.GetCounter() == before) AfxMessageBox(kNoCommands, MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

void KVComFile::ReadDictionary(std::istream& file, const std::string& path) {
    DictionaryReader reader(file, m_dictionary);
    reader.Read();
    const std::string report = reader.Report(path);
    if (!report.empty()) AfxMessageBox(report, MB_OK | MB_ICONEXCLAMATION);
}
