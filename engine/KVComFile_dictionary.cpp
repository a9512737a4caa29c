// Reading the command dictionary file. The file looks like XML but is read
// line by line: structure lines ("<Command>", "</Command>", ...) must match
// exactly; a value line begins with its opening tag, and its value runs up
// to the last three characters (simple elements) or up to the full closing
// tag (the elements of a UnitSpan).
#include <climits>
#include <cstdlib>
#include <fstream>

#include "engine/KVComFile.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/text.h"

using namespace plat;

namespace {

const char* const kBrokenFile = "kvheron.xml - tiedosto on viallinen";
const char* const kReadError = "kvheron.xml - file read error";
const char* const kSpanError = "kvheron.xml - file read error: UnitSpan";
const char* const kNotFound = "kvheron.xml - file read error: file not found";
const char* const kNoCommands = "kvheron.xml - file read error: no commands";

// More units than this in one span is a broken span, not a list of choices.
constexpr long long kMaxSpanUnits = 65536;

// Reads the next line without its line end (LF or CR LF) and trims it.
bool ReadLine(std::istream& file, std::string& line) {
    if (!std::getline(file, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    KVComFile::TrimToTag(line);
    return true;
}

bool StartsWith(const std::string& line, const char* tag) { return line.rfind(tag, 0) == 0; }

// The value of a simple element: after the tag, without the last three characters.
bool SimpleValue(const std::string& line, const std::string& tag, std::string& value) {
    if (!StartsWith(line, tag.c_str())) return false;
    const size_t end = line.size() >= tag.size() + 3 ? line.size() - 3 : tag.size();
    value = end > tag.size() ? line.substr(tag.size(), end - tag.size()) : std::string();
    return true;
}

// The value of an element of a UnitSpan: after the tag, without the closing
// tag (tag length + 1 characters).
bool SpanValue(const std::string& line, const std::string& tag, std::string& value) {
    if (!StartsWith(line, tag.c_str())) return false;
    const size_t closing = tag.size() + 1;
    value = line.size() >= tag.size() + closing ? line.substr(tag.size(), line.size() - tag.size() - closing)
                                                : std::string();
    return true;
}

// Decimal number as the C library reads it: leading blanks, a sign, digits
// up to the first non-digit; 0 without digits. Clamped to the int range.
long long ReadDecimal(const std::string& text) {
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return value;
}

// The file ended inside a block: reported once, unless a read error ended
// the reading (that ends it silently).
void ReportEnd(const std::istream& file, const char* text) {
    if (!file.bad()) AfxMessageBox(text, MB_OK);
}

int ReadInt(const std::string& text) { return static_cast<int>(ReadDecimal(text)); }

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

}  // namespace

void KVComFile::TrimToTag(std::string& line) {
    const size_t tag = line.find('<');
    if (tag == std::string::npos)
        line.clear();
    else
        line.erase(0, tag);
}

// Opens the dictionary: a path as given, a bare name in the data folders
// (platform/folders.h). When it is nowhere, says so and names the places
// looked in.
static bool OpenDictionaryFile(const std::string& fileName, std::ifstream& file) {
    if (fileName.find('/') != std::string::npos) {
        file.open(fileName, std::ios::binary);
        if (file.is_open()) return true;
        AfxMessageBox(std::string(kNotFound) + "\n\nLooked in:\n" + fileName, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (const std::string path = FindDataFile(fileName); !path.empty()) {
        file.open(path, std::ios::binary);
        if (file.is_open()) return true;
    }
    std::string places;
    for (const std::string& folder : GetDataFolders()) places += "\n" + folder + "/" + fileName;
    AfxMessageBox(std::string(kNotFound) + "\n\nLooked in:" + places, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

int KVComFile::LoadDictionary(const std::string& fileName) {
    std::ifstream file;
    if (!OpenDictionaryFile(fileName, file)) return 1;
    const int before = m_dictionary.GetCounter();
    ReadDictionary(file);
    if (m_dictionary.GetCounter() == before) AfxMessageBox(kNoCommands, MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

void KVComFile::ReadDictionary(std::istream& file) {
    std::string line;
    while (ReadLine(file, line)) {
        if (line != "<Command>") continue;
        KVComCommand* command = m_dictionary.AddNew();
        if (!ReadCommand(file, *command)) return;
    }
}

// The lines of one command up to "</Command>"; false when the file ended.
bool KVComFile::ReadCommand(std::istream& file, KVComCommand& command) {
    std::string line, value;
    while (ReadLine(file, line)) {
        if (line == "</Command>") return true;
        if (line == "<Property>") {
            if (!ReadProperty(file, *command.GetProps().AddNew())) return false;
        } else if (SimpleValue(line, "<CommandName>", value)) {
            command.SetName(value);
        } else if (SimpleValue(line, "<CommandDesc>", value)) {
            command.SetDesc(value);
        } else if (SimpleValue(line, "<CommandType>", value)) {
            command.SetType(ReadInt(value));
        }
    }
    ReportEnd(file, kBrokenFile);
    return false;
}

bool KVComFile::ReadProperty(std::istream& file, KVComProp& prop) {
    std::string line, value;
    KVComUnit* lastUnit = nullptr;
    while (ReadLine(file, line)) {
        if (line == "</Property>") return true;
        if (line == "<Unit>") {
            if (!ReadUnit(file, prop, lastUnit)) return false;
        } else if (line == "<UnitSpan>") {
            if (!ReadUnitSpan(file, prop)) return false;
        } else if (SimpleValue(line, "<PropertyID>", value)) {
            prop.SetID(value);
        } else if (SimpleValue(line, "<PropertyDesc>", value)) {
            prop.SetDesc(value);
        } else if (SimpleValue(line, "<PropertyPos>", value)) {
            prop.SetPos(ReadInt(value));
        } else if (SimpleValue(line, "<PropertyType>", value)) {
            prop.SetType(ReadInt(value));
        }
    }
    ReportEnd(file, kBrokenFile);
    return false;
}

bool KVComFile::ReadUnit(std::istream& file, KVComProp& prop, KVComUnit*& lastUnit) {
    std::string line, value;
    while (ReadLine(file, line)) {
        if (line == "</Unit>") return true;
        if (SimpleValue(line, "<UnitID>", value)) {
            lastUnit = prop.GetUnits().AddNew();
            lastUnit->SetID(value);
        } else if (SimpleValue(line, "<UnitDesc>", value)) {
            if (lastUnit) lastUnit->SetDesc(value);
        }
    }
    ReportEnd(file, kReadError);
    return false;
}

bool KVComFile::ReadUnitSpan(std::istream& file, KVComProp& prop) {
    UnitSpan span;
    std::string line, value;
    while (ReadLine(file, line)) {
        if (line == "</UnitSpan>") {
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
    ReportEnd(file, kReadError);
    return false;
}
