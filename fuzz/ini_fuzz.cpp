// Fuzz target of the INI reader and writer (platform/ini.h), which read and
// write the programs' settings, the ports file, profiles, factory files and
// the firmware update's backup: the input's file through every read
// (GetPrivateProfileSectionNames, GetPrivateProfileSection of each section,
// GetPrivateProfileString and GetPrivateProfileInt of each of their keys),
// then one edit: a value written (quoted by QuoteIniValue), a key deleted or
// a section deleted, into a section and key given by the input or taken from
// the file. Besides crashes, hangs and sanitizer reports, the target aborts
// when a key that a section lists does not read as present, when an edit
// that reports success does not read back as asked (the written value
// exactly, a deleted key as missing, a deleted section gone), when it
// changed another section's lines, or when an edit that reports failure
// changed the file; and when the document that an edit gives (which takes
// over the lines and index of the document before it) reads otherwise than
// the parse of its bytes.
//
// Input: one byte of operation, then the section, the key and the value,
// each as a length byte and its bytes, then the file's bytes.
//   operation 1: the section is the file's section number (its length
//   byte) instead; 2: the key is that section's key number (its length
//   byte) instead; bits 2-3: 0 write, 1 delete the key, 2 delete the section;
//   bit 4: the document before the edit is looked up first (so the edit
//   takes over its index); bit 5: the document's edit writes the key and
//   the value as a second key
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

constexpr size_t kMostRead = 32;  // sections and keys read one by one, each
// No value read from a file holds a line end: the default of a missing key.
const char* const kMissing = "\n";

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Takes a length byte and that many bytes (fewer when the input ends).
std::string TakeField(std::string_view& input) {
    if (input.empty()) return {};
    const size_t length = std::min<size_t>(static_cast<unsigned char>(input[0]), input.size() - 1);
    std::string field(input.substr(1, length));
    input.remove_prefix(1 + length);
    return field;
}

std::string KeyOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

bool SameSection(std::string_view a, std::string_view b) { return plat::EqualsNoCase(plat::Trim(a), plat::Trim(b)); }

// Every section's key lines, by the section's name as the file gives it.
std::map<std::string, std::vector<std::string>> ReadAll(const std::string& path,
                                                        const std::vector<std::string>& names) {
    std::map<std::string, std::vector<std::string>> sections;
    for (size_t s = 0; s < names.size() && s < kMostRead; ++s) {
        std::vector<std::string> entries = plat::GetPrivateProfileSection(names[s], path);
        for (size_t k = 0; k < entries.size() && k < kMostRead; ++k) {
            const std::string key = KeyOf(entries[k]);
            if (plat::GetPrivateProfileString(names[s], key, kMissing, path) == kMissing)
                Fail("A key that its section lists reads as missing.");
            (void)plat::GetPrivateProfileInt(names[s], key, -1, path);
        }
        sections.emplace(names[s], std::move(entries));
    }
    return sections;
}

// The document reads as the parse of its bytes does: flaw, section names,
// each section's lines and each of their keys' values, the cut last line.
void CheckReadsAsParsed(const plat::IniDocument& document) {
    const plat::IniDocument parsed(document.Bytes());
    if (document.GetFlaw() != parsed.GetFlaw() || document.GetEncoding() != parsed.GetEncoding())
        Fail("An edited document's flaw or encoding is not its bytes'.");
    const std::vector<std::string> names = parsed.SectionNames();
    if (document.SectionNames() != names) Fail("An edited document's sections are not its bytes'.");
    for (size_t s = 0; s < names.size() && s < kMostRead; ++s) {
        const std::vector<std::string> lines = parsed.SectionLines(names[s]);
        if (document.SectionLines(names[s]) != lines) Fail("An edited document's section lines are not its bytes'.");
        for (size_t k = 0; k < lines.size() && k < kMostRead; ++k)
            if (document.Value(names[s], KeyOf(lines[k])) != parsed.Value(names[s], KeyOf(lines[k])))
                Fail("An edited document's value is not its bytes'.");
    }
    const auto cut = document.CutLastLine(), parsedCut = parsed.CutLastLine();
    if (cut.has_value() != parsedCut.has_value() ||
        (cut && (cut->section != parsedCut->section || cut->key != parsedCut->key)))
        Fail("An edited document's cut last line is not its bytes'.");
}

// The edit of the input's document (names and values as they come, unchecked).
void CheckEditedDocument(uint8_t operation, const std::string& bytes, const std::string& section,
                         const std::string& key, const std::string& value) {
    const auto before = std::make_shared<const plat::IniDocument>(bytes);
    if (operation & 16) (void)before->Value(section, key);
    std::shared_ptr<const plat::IniDocument> after;
    switch ((operation >> 2) & 3) {
    case 0:
        after = (operation & 32) ? before->EditedKeys(section, {{key, value}, {value, key}})
                                 : before->Edited(section, key, value);
        break;
    case 1: after = before->Edited(section, key, std::nullopt); break;
    default: after = before->Edited(section, std::nullopt, std::nullopt); break;
    }
    if (!after) {
        if (before->IsIniText()) Fail("An edit of INI text gave no document.");
        return;
    }
    CheckReadsAsParsed(*after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Environment environment;
    if (size < 1) return 0;
    const uint8_t operation = data[0];
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string sectionField = TakeField(input);
    const std::string keyField = TakeField(input);
    const std::string value = TakeField(input);
    const std::string path = environment.home.Path() + "/file.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
    }

    const std::vector<std::string> names = plat::GetPrivateProfileSectionNames(path);
    const auto before = ReadAll(path, names);
    std::string section = sectionField;
    if ((operation & 1) && !names.empty()) section = names[sectionField.size() % names.size()];
    std::string key = keyField;
    if (operation & 2) {
        const std::vector<std::string> entries = plat::GetPrivateProfileSection(section, path);
        if (!entries.empty()) key = KeyOf(entries[keyField.size() % entries.size()]);
    }

    const std::string bytesBefore = FileBytes(path);
    CheckEditedDocument(operation, bytesBefore, section, key, value);
    bool done = false;
    switch ((operation >> 2) & 3) {
    case 0:
        done = plat::WritePrivateProfileString(section, key, plat::QuoteIniValue(value), path);
        if (done && plat::GetPrivateProfileString(section, key, kMissing, path) != value)
            Fail("A written value does not read back.");
        break;
    case 1:
        done = plat::WritePrivateProfileString(section, key, std::nullopt, path);
        if (done && plat::GetPrivateProfileString(section, key, kMissing, path) != kMissing)
            Fail("A deleted key still reads.");
        break;
    default:
        done = plat::WritePrivateProfileString(section, std::nullopt, std::nullopt, path);
        if (done)
            for (const std::string& name : plat::GetPrivateProfileSectionNames(path))
                if (SameSection(name, section)) Fail("A deleted section is still there.");
        break;
    }
    if (!done) {
        if (FileBytes(path) != bytesBefore) Fail("An edit that failed changed the file.");
        return 0;
    }
    // Every other section reads as before.
    for (const auto& [name, entries] : before)
        if (!SameSection(name, section) && plat::GetPrivateProfileSection(name, path) != entries)
            Fail("An edit changed another section.");
    return 0;
}
