/*
 * Turns the serial ports that were found into named records, a port list with its preselected text
 * and, after OK, a changed copy of the serial settings to store. A record keeps its port name
 * beside its friendly name: the list shows the friendly name, while the saved port is compared
 * with the port name. A chosen port comes back as a number, from which the COM name is built
 * again.
 */
#include "conf/settings/connection_rules.h"

#include <cstdlib>

#include "platform/settings.h"

std::string PortNameFromFriendlyName(const std::string& friendlyName) {
    const size_t at = friendlyName.find("(COM");
    if (at == std::string::npos) return {};
    std::string name;
    for (size_t i = at; i < friendlyName.size(); ++i)
        if (friendlyName[i] != '(' && friendlyName[i] != ')') name += friendlyName[i];
    return name;
}

void AppendSerialInfos(const std::vector<plat::SerialPortInfo>& ports, CSerialInfoArray& records) {
    for (const plat::SerialPortInfo& port : ports) {
        if (port.friendlyName.empty() || port.devicePath.empty() || port.description.empty()) continue;
        CSerialInfo record;
        record.m_devicePath = port.devicePath;
        // Holds only while the friendly name carries no COM name; one that it carries replaces the
        // path below.
        record.m_portName = port.devicePath;
        record.m_friendlyName = port.friendlyName;
        record.m_description = port.description;
        const std::string carried = PortNameFromFriendlyName(port.friendlyName);
        if (!carried.empty()) record.m_portName = carried;
        records.push_back(record);
    }
}

void CompleteSerialNames(CSerialInfo& record) {
    // Filled first, because an empty description copies it next: a record that has only "COM5"
    // ends with "COM5" in both.
    if (record.m_friendlyName.empty()) record.m_friendlyName = record.m_portName;
    if (record.m_description.empty()) {
        record.m_description = record.m_friendlyName;
        const size_t open = record.m_description.find(" (");
        const size_t close = record.m_description.find(')');
        if (open != std::string::npos && open > 0 && close == record.m_description.size() - 1)
            record.m_description.erase(open);
    }
}

int PortNumberOfName(const std::string& portName) {
    // Keeps the offset of 3 inside the text.
    if (portName.size() <= 3) return 0;
    const long n = std::strtol(portName.c_str() + 3, nullptr, 10);
    return n > 0 && n < 100000 ? static_cast<int>(n) : 0;
}

PortListPlan PlanPortList(const CSerialInfoArray& records, const std::string& savedPort) {
    PortListPlan plan;
    plan.select = savedPort;
    bool found = false;
    for (const CSerialInfo& record : records) {
        if (record.m_friendlyName.empty()) continue;
        plan.items.push_back({record.m_friendlyName, PortNumberOfName(record.m_portName)});
        // A match overrides a maker's port chosen earlier, and found stops later ones from taking
        // the selection back.
        if (record.m_portName == savedPort) {
            plan.select = record.m_friendlyName;
            found = true;
        } else if (!found && record.m_friendlyName.find("Norlume") != std::string::npos) {
            plan.select = record.m_friendlyName;
        }
    }
    return plan;
}

SerialChange PlanSerialChange(const KVHeronSettings& current, const ConnectionChoice& choice) {
    SerialChange change;
    change.next = current;
    auto takeNumber = [&](const std::optional<std::string>& text, int& value) {
        if (!text) return;
        const int v = std::atoi(text->c_str());
        // Compared as numbers, so "09600" is no change from 9600.
        if (v == value) return;
        value = v;
        change.changed = true;
    };
    if (choice.portNumber) {
        const std::string port = "COM" + std::to_string(*choice.portNumber);
        if (port != current.port) {
            change.next.port = port;
            change.changed = change.portChanged = true;
        }
    }
    takeNumber(choice.bps, change.next.bps);
    takeNumber(choice.dataBits, change.next.dataBits);
    if (choice.parity && *choice.parity != current.parity) {
        change.next.parity = *choice.parity;
        change.changed = true;
    }
    takeNumber(choice.stopBits, change.next.stopBits);
    return change;
}

bool StoreLinkSettings(const KVHeronSettings& s) {
    bool ok = plat::WriteProfileString(kSettingsSection, "Port", s.port);
    // The write stands before "&& ok", so it still runs after an earlier one failed; the other way
    // round, the first failure would skip all the remaining values.
    ok = plat::WriteProfileInt(kSettingsSection, "BPS", s.bps) && ok;
    ok = plat::WriteProfileInt(kSettingsSection, "DataBits", s.dataBits) && ok;
    ok = plat::WriteProfileString(kSettingsSection, "Parity", s.parity) && ok;
    ok = plat::WriteProfileInt(kSettingsSection, "StopBits", s.stopBits) && ok;
    ok = plat::WriteProfileInt(kSettingsSection, "ShowMsgs", s.showMsgs) && ok;
    return ok;
}
