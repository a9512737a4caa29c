// Rules of KVRMonitor's connection dialog CDlgConnectionSetup (dialog 153):
// its item lists, which items it selects at opening, and what OK writes and
// returns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/settings_rules.h"

// The combo boxes' items, in their order.
extern const std::vector<std::string> kBaudItems;      // "1200" .. "115200"
extern const std::vector<std::string> kDataBitsItems;  // "7", "8"
extern const std::vector<std::string> kParityItems;    // "Odd", "Even", "None"
extern const std::vector<std::string> kStopBitsItems;  // "1", "2"

// The box of a port list that finds no serial port, naming where it looked
// (the kernel's tty devices and the ports file): "No active ports on '%s'
// nor in '%s'.\n Check possible USB devices."; the port combo then keeps the
// template's items COM1 to COM16.
std::string NoActivePortsText();

// The item that a combo selects for a value: the first item equal to the
// text, ignoring case; -1 when none is. The whole name must match, so "COM1"
// never selects "COM10" (nor 1152 baud "115200").
int FindComboItem(const std::vector<std::string>& items, std::string_view text);

// The selections of CDlgConnectionSetup::OnInitDialog (-1: none) and the two
// check boxes. portItems: the present ports that fill the port combo.
struct ConnectionSelection {
    int port = -1;
    int baud = -1;
    int dataBits = -1;
    int parity = -1;
    int stopBits = -1;
    bool logFile = false;
    bool showCrLf = false;
    bool operator==(const ConnectionSelection&) const = default;
};
ConnectionSelection InitialConnectionSelection(const MonitorSettings& s, const std::vector<std::string>& portItems);

// What the user left in the dialog when pressing OK: the text of each combo's
// selected item (none when no item of its list is selected; text typed into
// a combo's edit field does not count) and the check boxes.
struct ConnectionChoice {
    std::optional<std::string> port;
    std::optional<std::string> baud;
    std::optional<std::string> dataBits;
    std::optional<std::string> parity;
    std::optional<std::string> stopBits;
    bool logFile = false;
    bool showCrLf = false;
};

// CDlgConnectionSetup::OnOK: writes the choice to section "KVR Online
// Monitor" and to the application's settings, and returns IDOK exactly when a
// line setting changed (port, baud rate, data bits, parity, stop bits),
// otherwise IDCANCEL. The port is written only when it differs from the Port
// value stored now; the selected baud rate, data bits, parity and stop bits
// are written also when unchanged; LogFile and ShowCrLf always (0 or 1).
int ApplyConnectionChoice(const ConnectionChoice& choice, MonitorSettings& s);
