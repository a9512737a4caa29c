// Profile files (*.kvc): INI files whose sections and keys are the grid's
// texts (group descriptions and labels), so that a file is tied to the
// dictionary's descriptions, not to command codes.
#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "conf/files/grid_rules.h"
#include "conf/files/profile_rules.h"
#include "platform/ini.h"
#include "platform/text.h"

using plat::Format;

namespace {

constexpr const char* kFileSource = "File source";
constexpr const char* kSelfDiagSection = "Self diagn. message";
constexpr const char* kComposite = "Composite message";
// The INI reader drops a key's leading blank; this label has one.
constexpr const char* kBlankKey = " 3.5V reference voltage";

struct Writer {
    const std::string& path;
    bool ok = true;
    void Write(const std::string& section, const std::string& key, const std::string& value) {
        if (!plat::WritePrivateProfileString(section, key, value, path)) ok = false;
    }
};

}  // namespace

// Writes the grid's keys into the file at path; true when every write succeeded.
static bool WriteProfileKeys(ProfileGrid& g, const std::string& path, const DeviceSource& source);

// The keys go into a copy of the file, which replaces it only when all of them were written.
bool SaveProfileFile(ProfileGrid& g, const std::string& path, const DeviceSource& source) {
    return plat::EditPrivateProfileFile(path, [&](const std::string& copy) { return WriteProfileKeys(g, copy, source); });
}

static bool WriteProfileKeys(ProfileGrid& g, const std::string& path, const DeviceSource& source) {
    g.Trace("SaveFile started.");
    plat::CFlexGrid& grid = g.grid;
    Writer out{path};
    if (source.use) {
        const std::array<std::pair<const char*, const std::string*>, 7> keys = {{
            {"Model", &source.model},
            {"Version", &source.version},
            {"Calibration date", &source.calibrationDate},
            {"Info", &source.info},
            {"Order code", &source.orderCode},
            {"Device s/n", &source.deviceSn},
            {"PTU s/n", &source.ptuSn},
        }};
        for (const auto& [key, value] : keys) out.Write(kFileSource, key, *value);
    } else {
        out.Write(kFileSource, "Info", GetInfoText(g));
    }

    std::vector<std::pair<std::string, std::string>> pairs = {{"XU", "WU"}, {"WU", "TU"}, {"TU", "RU"}};
    if (g.analog) {
        pairs.push_back({"RU", "IU"});
        pairs.push_back({"IU", "SU"});
    } else {
        pairs.push_back({"RU", "SU"});
    }
    pairs.push_back({"SU", ""});
    std::string rainUnit, hailUnit;
    const int rows = static_cast<int>(grid.GetRows());
    for (const auto& [code, next] : pairs) {
        const KVComCommand* command = g.Command(code);
        if (!command) continue;
        int end = rows - 1;
        if (!next.empty()) end = g.Command(next) ? FindRow(grid, g.Desc(next), 0, 0) : -1;
        if (end < 0) continue;
        int start = -1;
        for (int row = end - 1; row >= 0 && start < 0; --row)
            if (grid.GetTextMatrix(row, 0) == command->GetDesc()) start = row;
        if (start < 0) continue;
        const std::string section = command->GetDesc();

        for (int row = start; row < end; ++row) {
            const std::string label = grid.GetTextMatrix(row, 0);
            std::string value = grid.GetTextMatrix(row, 1);
            if (value.empty() || !FindPropByDesc(command, label)) continue;
            if (label == "Rain unit") rainUnit = value;
            if (label == "Hail unit") hailUnit = value;
            // The limits go to the file raw; the cell keeps the rounded display.
            const bool rain = label == "Rain accumulation limit";
            if (rain || label == "Hail accumulation limit") {
                const LimitScale scale = rain ? RainLimitScale(rainUnit) : HailLimitScale(hailUnit);
                const std::string printed = RoundShownLimit(value, scale);
                double& raw = rain ? g.rawRainLimit : g.rawHailLimit;
                raw = RawLimitOf(printed, scale);
                grid.SetTextMatrix(row, 1, printed);
                value = Format("%.lf", raw);
                g.Trace(label + " " + value);
            }
            out.Write(section, label, value);
        }

        if (code == "IU")
            ForEachAnalogRow(g, [&](const KVComCommand& group, int row) {
                const std::string label = grid.GetTextMatrix(row, 0);
                const auto value = DeviceValueOfCell(FindPropByDesc(&group, label), grid.GetTextMatrix(row, 1));
                if (!label.empty() && value) out.Write(group.GetDesc(), label, *value);
            });

        if (code == "XU") continue;
        const KVComCommand* message = g.Command(MessageOfGroup(code));
        if (!message) continue;
        const bool selfDiag = section == "Self diagnostic";
        const std::string messageSection = selfDiag ? std::string(kSelfDiagSection) : section + " message";
        std::vector<std::string> written;
        for (int row = start + 1; row <= end && row < rows; ++row) {
            const std::string label = grid.GetTextMatrix(row, 0);
            const std::string value = grid.GetTextMatrix(row, 1);
            if (value.empty() || !FindPropByDesc(message, label)) continue;
            if (selfDiag) {
                static const char* const kOnce[] = {"Heating temperature", "Heat voltage", "Supply voltage",
                                                    kBlankKey, "Info"};
                const bool once = std::find(std::begin(kOnce), std::end(kOnce), label) != std::end(kOnce);
                if (once && std::find(written.begin(), written.end(), label) != written.end()) continue;
                if (once) written.push_back(label);
            }
            out.Write(messageSection, label, value);
        }
    }

    const int composite = FindRow(grid, kComposite, 0, 0);
    if (composite >= 0 && composite + 1 < rows) {
        out.Write(kComposite, grid.GetTextMatrix(composite + 1, 0), grid.GetTextMatrix(composite + 1, 1));
        for (int row = composite + 1; row < rows; ++row) {
            const std::string value = grid.GetTextMatrix(row, 1);
            if (value == "Enabled" || value == "Disabled") out.Write(kComposite, grid.GetTextMatrix(row, 0), value);
        }
    }
    g.Trace("SaveFile ended.");
    return out.ok;
}

namespace {

// The grid's rows by their first column's text, each text's rows in order:
// FindRow(grid, text, start, 0) looked up once per text, not a walk of the
// grid for each of a file's lines (a profile may hold a million).
class RowsByText {
public:
    explicit RowsByText(const plat::CFlexGrid& grid) {
        for (int row = 0; row < grid.GetRows(); ++row) m_rows[grid.GetTextMatrix(row, 0)].push_back(row);
    }
    // The first row from start on that holds the text, or -1.
    int Find(const std::string& text, int start) const {
        const auto found = m_rows.find(text);
        if (found == m_rows.end()) return -1;
        const auto row = std::lower_bound(found->second.begin(), found->second.end(), start);
        return row == found->second.end() ? -1 : *row;
    }

private:
    std::unordered_map<std::string, std::vector<int>> m_rows;
};

}  // namespace

void ReadProfileFile(ProfileGrid& g, const std::string& path) {
    g.Trace("ReadSettings started.");
    plat::CFlexGrid& grid = g.grid;
    // A profile without limits keeps none of the last one's.
    g.rawRainLimit = g.rawHailLimit = 0;
    const RowsByText rows(grid);
    for (const std::string& section : plat::GetPrivateProfileSectionNames(path)) {
        if (section.empty()) continue;
        if (section == kFileSource) {
            grid.SetTextMatrix(kInfoRow, 1, plat::GetPrivateProfileString(kFileSource, "Info", "", path));
            continue;
        }
        const int sectionRow = rows.Find(section, 0);
        if (sectionRow < 0) continue;
        for (const std::string& line : plat::GetPrivateProfileSection(section, path)) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string key = line.substr(0, eq);
            if (key == kBlankKey + 1) key = kBlankKey;
            const int row = rows.Find(key, sectionRow);
            if (row >= 0) grid.SetTextMatrix(row, 1, line.substr(eq + 1));
        }
    }
    RescaleRainLimit(g);
    RescaleHailLimit(g);
    g.Trace("ReadSettings ended.");
}
