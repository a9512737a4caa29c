// KVRMonitor's settings: section "KVR Online Monitor" of the program's store
// (plat::SetProfileName(kMonitorProfileName)), its defaults, and the texts
// that show them.
#pragma once

#include <string>

extern const char* const kMonitorProfileName;  // "KVRMonitor"
extern const char* const kMonitorSection;      // "KVR Online Monitor"
extern const char* const kMonitorAppName;      // "KVR Online Monitor", the program's title string
extern const char* const kMonitorWindowTitle;  // "Norlume Online Monitor"

// The values that CKVRMonitorApp holds, with their defaults.
struct MonitorSettings {
    std::string port = "COM1";    // "Port"
    int baudRate = 19200;         // "BPS"
    std::string parity = "None";  // "Parity": "None", "Even" or "Odd"
    int dataBits = 8;             // "DataBits"
    int stopBits = 1;             // "StopBits"
    int logFile = 0;              // "LogFile": every received line goes to the daily data file
    int showCrLf = 0;             // "ShowCrLf": unprintable bytes are shown as their codes
    bool operator==(const MonitorSettings&) const = default;
};

// Start-up (CKVRMonitorApp::InitInstance, steps 4 and 5): writes the defaults
// of missing values in the order Port (when empty), BPS, Parity (when empty),
// DataBits, StopBits (each when 0, which counts as missing), LogFile and
// ShowCrLf (written back as 0 when 0), then reads the values back. A value
// that cannot be written or read back keeps its default for this run.
MonitorSettings LoadMonitorSettings();

// Pane 1 of the status bar: "%s:%d,%d,%c,%d" with the port setting, baud
// rate, data bits, the parity setting's first character (a blank when it is
// empty) and stop bits; COM1:19200,8,N,1 for the defaults.
std::string PortSettingsPaneText(const MonitorSettings& s);
