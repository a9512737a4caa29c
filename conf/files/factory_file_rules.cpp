// Factory files (*.kvf): INI files whose sections are the factory groups'
// descriptions and whose keys are the grid's labels, values as the grid shows
// them. Files written by the program's Windows ancestors (CR LF, Windows-1252,
// keys written with a leading blank) load unchanged and save back unchanged.
#include <algorithm>
#include <iterator>

#include "conf/files/factory_rules.h"
#include "conf/files/grid_rules.h"
#include "conf/update/IniFile.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

constexpr const char* kFileSource = "File source";

// Labels of the grid that begin with a blank, which the INI reader drops.
const char* const kBlankLabels[] = {
    "+50\xB0" "C ref. point", "-30\xB0" "C ref. point", "+50\xB0" "C exc. voltage", "-30\xB0" "C exc. voltage",
    "1.5V reference",       "2.5V reference",       "3.5V reference",
};

bool HasBlankLabel(const std::string& key) {
    return std::find(std::begin(kBlankLabels), std::end(kBlankLabels), key) != std::end(kBlankLabels);
}

// The grid's row of a key of the file; -1 for none.
int RowOfKey(const plat::CFlexGrid& grid, std::string key) {
    if (HasBlankLabel(key)) key = " " + key;
    return FindRow(grid, key, 0, 0);
}

bool HasHighBytes(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Calls fn(section, key, value) for each key of the file but "File source".
template <typename Fn>
void ForEachKey(const std::string& path, Fn fn) {
    CIniFile ini(path);
    for (const std::string& section : *ini.GetSectionNames()) {
        if (section == kFileSource) continue;
        for (const std::string& line : *ini.GetSection(section)) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos) fn(section, line.substr(0, eq), line.substr(eq + 1));
        }
    }
}

}  // namespace

bool SaveFactoryFile(FactoryGrid g, const std::string& path, const FactorySource& source) {
    const plat::CFlexGrid& grid = g.grid;
    return plat::EditPrivateProfileFile(path, [&](const std::string& copy) {
        CIniFile ini(copy);
        bool ok = true;
        auto write = [&](const std::string& section, const std::string& key, const std::string& value) {
            ok = ini.WriteString(value, key, section) && ok;
        };
        if (source.use) {
            write(kFileSource, "Model", source.model);
            write(kFileSource, "Version", source.version);
        }
        const KVComCommand* options = g.Command("XFf");
        for (const char* code : kFactoryGroups) {
            int start = 0, end = 0;
            if (!FactoryGroupRows(g, code, start, end)) continue;
            const KVComCommand* command = g.Command(code);
            const bool xf = std::string(code) == "XF";
            for (int row = start; row < end; ++row) {
                const std::string label = grid.GetTextMatrix(row, 0);
                const std::string value = grid.GetTextMatrix(row, 1);
                if (value.empty()) continue;
                if (FindPropByDesc(command, label)) write(command->GetDesc(), label, value);
                if (xf && FindPropByDesc(options, label)) write(command->GetDesc() + " message", label, value);
            }
        }
        return ok;
    });
}

void LoadFactoryFile(FactoryGrid g, const std::string& path) {
    ForEachKey(path, [&](const std::string&, const std::string& key, const std::string& value) {
        const int row = RowOfKey(g.grid, key);
        if (row >= 0) g.grid.SetTextMatrix(row, 1, value);
    });
}

std::optional<FileValueFault> FindUtf8Key(FactoryGrid g, const std::string& path) {
    std::optional<FileValueFault> fault;
    ForEachKey(path, [&](const std::string& section, const std::string& key, const std::string&) {
        if (fault || !HasHighBytes(key) || RowOfKey(g.grid, key) >= 0) return;
        const std::string read = plat::Utf8ToCp1252(key);
        if (read != key && RowOfKey(g.grid, read) >= 0) fault = FileValueFault{FileValueFault::Utf8Key, section, read};
    });
    return fault;
}

std::string FactoryFileNameError(const std::string& serial) {
    if (serial.empty()) return "The device reported no serial number, so the factory file has no name. Nothing was saved.";
    const bool unusable = serial == "." || serial == ".." ||
                          std::any_of(serial.begin(), serial.end(), [](char c) {
                              return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
                          });
    if (unusable) return "The serial number \"" + serial + "\" cannot name a file. Nothing was saved.";
    return "";
}
