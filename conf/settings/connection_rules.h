// Rules of the connection setup dialog without a window: the serial port
// records and their names, the choice of the port to select, what OK changes
// in the serial settings, and the serial settings' store.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conf/KVHeronAppSettings.h"
#include "platform/serial.h"

// One present serial port, as the port list offers it.
class CSerialInfo {
public:
    std::string m_devicePath;    // the device node ("/dev/ttyUSB0", "virtual:COM7")
    std::string m_portName;      // "COM5"
    std::string m_friendlyName;  // "FTDI FT232R USB UART on ttyUSB0 (COM5)"
    std::string m_description;   // "FTDI FT232R USB UART"
};
using CSerialInfoArray = std::vector<CSerialInfo>;

// The port name that a friendly name carries: from its first "(COM" to its
// end with every "(" and ")" removed ("USB Serial Port (COM5)" gives "COM5");
// empty when it holds no "(COM".
std::string PortNameFromFriendlyName(const std::string& friendlyName);

// Appends one record per port that has a friendly name, a device path and a
// description (a port lacking one is skipped). The port name is the one that
// the friendly name carries, else the device path (the device's own name).
void AppendSerialInfos(const std::vector<plat::SerialPortInfo>& ports, CSerialInfoArray& records);

// Completes a record's names: an empty friendly name becomes the port name;
// an empty description becomes the friendly name, cut before its " (" when
// that stands after the first character and its first ")" is its last one
// ("USB Serial Port (COM5)" gives "USB Serial Port").
void CompleteSerialNames(CSerialInfo& record);

// The number after a port name's first three characters ("COM12" gives 12);
// 0 when none follows.
int PortNumberOfName(const std::string& portName);

// The port list: its items (friendly name and port number, in record order)
// and the text to select. The saved port wins wherever it stands; without
// it, the last record whose friendly name holds the maker's name "Norlume";
// without either, the saved port name itself (which as a rule selects nothing).
struct PortListItem {
    std::string text;
    int portNumber = 0;
    bool operator==(const PortListItem&) const = default;
};
struct PortListPlan {
    std::vector<PortListItem> items;
    std::string select;
};
PortListPlan PlanPortList(const CSerialInfoArray& records, const std::string& savedPort);

// What the lists offer at OK: the port number of the selected port item, and
// the texts of the selected parameter items; nullopt where a list has no
// selection (or, for the parameter lists, fewer than two items).
struct ConnectionChoice {
    std::optional<int> portNumber;
    std::optional<std::string> bps;
    std::optional<std::string> dataBits;
    std::optional<std::string> parity;
    std::optional<std::string> stopBits;
};
// The serial set after OK: the current one with every offered value that
// differs from it; changed when any differs, portChanged when the port does.
struct SerialChange {
    KVHeronSettings next;
    bool changed = false;
    bool portChanged = false;
};
SerialChange PlanSerialChange(const KVHeronSettings& current, const ConnectionChoice& choice);

// Writes the link settings (Port, BPS, Parity, DataBits, StopBits and
// ShowMsgs) to the program's settings; false when a write failed.
bool StoreLinkSettings(const KVHeronSettings& settings);
