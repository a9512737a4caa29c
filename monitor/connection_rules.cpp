/*
 * Translates connection settings into combo box selections and an accepted choice back into
 * settings. InitialConnectionSelection turns numbers into text and looks them up with
 * FindComboItem. ApplyConnectionChoice goes the other way, updating the stored profile and the
 * settings in memory while one flag gathers whether a line setting changed. A combo without a
 * selected item leaves its setting alone in both places.
 */
#include "monitor/connection_rules.h"

#include <cstdlib>

#include "platform/serial.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/types.h"

// Numeric items must be plain decimal text: they are matched against "%d" output at opening and
// read back with atoi on OK.
const std::vector<std::string> kBaudItems = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
const std::vector<std::string> kDataBitsItems = {"7", "8"};
const std::vector<std::string> kParityItems = {"Odd", "Even", "None"};
const std::vector<std::string> kStopBitsItems = {"1", "2"};

std::string NoActivePortsText() {
    return plat::Format("No active ports on '%s' nor in '%s'.\n Check possible USB devices.",
                        plat::GetTtyClassFolder().c_str(), plat::GetPortsFilePath().c_str());
}

int FindComboItem(const std::vector<std::string>& items, std::string_view text) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (plat::EqualsNoCase(items[i], text)) return static_cast<int>(i);
    return -1;
}

ConnectionSelection InitialConnectionSelection(const MonitorSettings& s, const std::vector<std::string>& portItems) {
    ConnectionSelection sel;
    sel.port = FindComboItem(portItems, s.port);
    // A rate of 9600 selects index 3; one outside the list, such as 14400, gives -1 and no
    // selection.
    sel.baud = FindComboItem(kBaudItems, plat::Format("%d", s.baudRate));
    sel.dataBits = FindComboItem(kDataBitsItems, plat::Format("%d", s.dataBits));
    sel.parity = FindComboItem(kParityItems, s.parity);
    sel.stopBits = FindComboItem(kStopBitsItems, plat::Format("%d", s.stopBits));
    sel.logFile = s.logFile != 0;
    sel.showCrLf = s.showCrLf != 0;
    return sel;
}

namespace {

// Baud rate, data bits and stop bits: the item's integer value is written and
// kept; a different value counts as a change.
void ApplyNumber(const std::optional<std::string>& item, const char* entry, int& field, bool& changed) {
    if (!item) return;
    const int value = std::atoi(item->c_str());
    // The flag is only raised here, so an unchanged value cannot hide an earlier change.
    if (value != field) changed = true;
    plat::WriteProfileInt(kMonitorSection, entry, value);
    field = value;
}

}  // namespace

int ApplyConnectionChoice(const ConnectionChoice& choice, MonitorSettings& s) {
    bool changed = false;
    if (choice.port && *choice.port != plat::GetProfileString(kMonitorSection, "Port")) {
        plat::WriteProfileString(kMonitorSection, "Port", *choice.port);
        s.port = *choice.port;
        changed = true;
    }
    ApplyNumber(choice.baud, "BPS", s.baudRate, changed);
    ApplyNumber(choice.dataBits, "DataBits", s.dataBits, changed);
    if (choice.parity) {
        // This comparison is exact while FindComboItem ignores case: a setting of "none" selects
        // "None", and accepting it counts as a change.
        if (*choice.parity != s.parity) changed = true;
        plat::WriteProfileString(kMonitorSection, "Parity", *choice.parity);
        s.parity = *choice.parity;
    }
    ApplyNumber(choice.stopBits, "StopBits", s.stopBits, changed);
    // The check boxes do not touch the flag: switching only the log file on stores 1 and still
    // returns IDCANCEL, so that result does not mean that nothing was written.
    s.logFile = choice.logFile ? 1 : 0;
    plat::WriteProfileInt(kMonitorSection, "LogFile", s.logFile);
    s.showCrLf = choice.showCrLf ? 1 : 0;
    plat::WriteProfileInt(kMonitorSection, "ShowCrLf", s.showCrLf);
    return changed ? plat::IDOK : plat::IDCANCEL;
}
