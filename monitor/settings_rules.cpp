/*
 * Loads the monitor's settings from the profile store and formats them for the status bar. Loading
 * makes two passes over the store: the Default helpers first fill in missing entries, then the
 * Read helpers fetch the values and fall back to the same defaults if an entry still comes back
 * empty or 0. The profile name has to be set before, since the calls here pass just a section and
 * an entry.
 */
#include "monitor/settings_rules.h"

#include "platform/settings.h"
#include "platform/text.h"

const char* const kMonitorProfileName = "KVRMonitor";
const char* const kMonitorSection = "KVR Online Monitor";
const char* const kMonitorAppName = "KVR Online Monitor";
const char* const kMonitorWindowTitle = "Norlume Online Monitor";

namespace {

void DefaultString(const char* entry, const std::string& def) {
    if (plat::GetProfileString(kMonitorSection, entry).empty()) plat::WriteProfileString(kMonitorSection, entry, def);
}

void DefaultInt(const char* entry, int def) {
    // A missing entry and a stored 0 look the same here, so 0 cannot be kept as a value of these
    // settings.
    if (plat::GetProfileInt(kMonitorSection, entry, 0) == 0) plat::WriteProfileInt(kMonitorSection, entry, def);
}

std::string ReadString(const char* entry, const std::string& def) {
    std::string value = plat::GetProfileString(kMonitorSection, entry);
    // Still empty after DefaultString means that the write did not take effect; the default then
    // serves in memory.
    return value.empty() ? def : value;
}

int ReadInt(const char* entry, int def) {
    const int value = plat::GetProfileInt(kMonitorSection, entry, 0);
    return value == 0 ? def : value;
}

}  // namespace

MonitorSettings LoadMonitorSettings() {
    // MonitorSettings' member initialisers are the one source of the defaults for both passes.
    const MonitorSettings defaults;
    MonitorSettings s;
    DefaultString("Port", defaults.port);
    DefaultInt("BPS", defaults.baudRate);
    DefaultString("Parity", defaults.parity);
    DefaultInt("DataBits", defaults.dataBits);
    DefaultInt("StopBits", defaults.stopBits);
    s.logFile = plat::GetProfileInt(kMonitorSection, "LogFile", 0);
    // For a flag 0 is a real value as well as the default; writing it gives the store an entry
    // even when none existed.
    if (s.logFile == 0) plat::WriteProfileInt(kMonitorSection, "LogFile", 0);
    s.showCrLf = plat::GetProfileInt(kMonitorSection, "ShowCrLf", 0);
    if (s.showCrLf == 0) plat::WriteProfileInt(kMonitorSection, "ShowCrLf", 0);

    s.port = ReadString("Port", defaults.port);
    s.baudRate = ReadInt("BPS", defaults.baudRate);
    s.parity = ReadString("Parity", defaults.parity);
    s.dataBits = ReadInt("DataBits", defaults.dataBits);
    s.stopBits = ReadInt("StopBits", defaults.stopBits);
    return s;
}

std::string PortSettingsPaneText(const MonitorSettings& s) {
    // Reading s[0] of an empty string would give a zero character, which %c would put into the
    // text.
    const char parity = s.parity.empty() ? ' ' : s.parity[0];
    return plat::Format("%s:%d,%d,%c,%d", s.port.c_str(), s.baudRate, s.dataBits, parity, s.stopBits);
}
