// The settings of KVRConf that the application object keeps: the defaults
// written at start-up for missing values, the values read back into the
// application object, and the port settings as the status bar shows them.
// Plain functions over the program's settings store (platform/settings.h).
#pragma once

#include <string>

// The one section of the program's settings.
inline constexpr const char* kSettingsSection = "KVR Configuration Tool";

// The values that the application object reads back at start-up.
struct KVHeronSettings {
    std::string port;    // "COM1" ...
    int bps = 0;
    std::string parity;  // "None", "Even" or "Odd"
    int dataBits = 0;
    int stopBits = 0;
    int showMsgs = 0;
    int composite = 0;
    int polling = 0;
    bool operator==(const KVHeronSettings&) const = default;
};

// Writes the default of each missing value, in start-up order. A text is
// missing when it reads empty; BPS, DataBits, StopBits and ShowMsgs when they
// read 0 (so a stored 0 counts as missing); Composite and Polling only when
// absent (a stored 0 is kept).
void WriteMissingSettings();

// Reads the values back; a value that cannot be read gives the read's
// default (0, -1 for ShowMsgs, empty text).
KVHeronSettings ReadSettings();

// The port-settings pane: "%s:%d,%d,%c,%d" of port, baud rate, data bits,
// the parity's first letter and stop bits, e.g. "COM1:19200,8,N,1". An empty
// parity leaves its letter out.
std::string PortPaneText(const KVHeronSettings& settings);
