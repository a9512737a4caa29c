/*
 * Fills the gaps in the stored settings from one table and reads the serial settings and flags
 * back for the application object. WriteMissingSettings has to run before ReadSettings, because
 * the fallbacks in ReadSettings are only 0, -1 or empty text, not usable defaults. PortPaneText
 * then turns a set of values into the status bar's short form.
 */
#include "conf/KVHeronAppSettings.h"

#include <string>

#include "platform/settings.h"

namespace {

// One value of the start-up defaults: a text is missing when it reads
// empty, an integer when it reads its `missing` value.
struct Default {
    const char* name;
    bool isText;
    const char* text;
    // Serves both as the read's fallback and as the mark of a missing value. With 0, an absent BPS
    // and a stored BPS of 0 both become 19200; with -1, a stored Polling of 0 differs from the
    // mark and stays.
    int missing;
    int value;
};

constexpr Default kDefaults[] = {
    {"Port", true, "COM1", 0, 0},
    {"BPS", false, nullptr, 0, 19200},
    {"Parity", true, "None", 0, 0},
    {"DataBits", false, nullptr, 0, 8},
    {"StopBits", false, nullptr, 0, 1},
    {"ShowMsgs", false, nullptr, 0, 0},
    {"HeatTestInterval", true, "5 s", 0, 0},
    {"Wind", true, "Enabled", 0, 0},
    {"PTU", true, "Enabled", 0, 0},
    {"Rain", true, "Enabled", 0, 0},
    {"Analogs", true, "Enabled", 0, 0},
    {"Timing", true, "Enabled", 0, 0},
    {"Composite", false, nullptr, -1, 0},
    {"Polling", false, nullptr, -1, 1},
};

}  // namespace

// The missing values go into the file in one write.
void WriteMissingSettings() {
    plat::IniEntries missing;
    for (const Default& d : kDefaults) {
        if (d.isText) {
            if (plat::GetProfileString(kSettingsSection, d.name).empty()) missing.emplace_back(d.name, d.text);
        } else if (plat::GetProfileInt(kSettingsSection, d.name, d.missing) == d.missing) {
            missing.emplace_back(d.name, std::to_string(d.value));
        }
    }
    if (!missing.empty()) plat::WriteProfileStrings(kSettingsSection, missing);
}

KVHeronSettings ReadSettings() {
    KVHeronSettings s;
    s.port = plat::GetProfileString(kSettingsSection, "Port");
    s.bps = plat::GetProfileInt(kSettingsSection, "BPS", 0);
    s.parity = plat::GetProfileString(kSettingsSection, "Parity");
    s.dataBits = plat::GetProfileInt(kSettingsSection, "DataBits", 0);
    s.stopBits = plat::GetProfileInt(kSettingsSection, "StopBits", 0);
    s.showMsgs = plat::GetProfileInt(kSettingsSection, "ShowMsgs", -1);
    s.composite = plat::GetProfileInt(kSettingsSection, "Composite", 0);
    s.polling = plat::GetProfileInt(kSettingsSection, "Polling", 0);
    return s;
}

std::string PortPaneText(const KVHeronSettings& s) {
    // "Even" gives "E", so COM2 at 9600 baud with 7 data bits and 2 stop bits reads
    // "COM2:9600,7,E,2".
    const std::string parity = s.parity.empty() ? std::string() : s.parity.substr(0, 1);
    return s.port + ":" + std::to_string(s.bps) + "," + std::to_string(s.dataBits) + "," + parity + "," +
           std::to_string(s.stopBits);
}
