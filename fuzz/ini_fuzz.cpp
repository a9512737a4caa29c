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
// changed the file.
//
// Input: one byte of operation, then the section, the key and the value,
// each as a length byte and its bytes, then the file's bytes.
//   operation 1: the section is the file's section number (its length
//   byte) instead; 2: the key is that section's key number (its length
//   byte) instead; bits 2-3: 0 write, 1 delete the key, 2 delete the section
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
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
