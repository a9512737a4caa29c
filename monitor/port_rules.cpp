/*
 * Builds the texts of the serial port's log, turns the text settings into a port number and a
 * parity letter, and decides what an attempt to open the port leads to. The functions work on
 * their arguments alone, apart from the log's path and opening, which reach the file system
 * through the platform folder helpers.
 */
#include "monitor/port_rules.h"

#include <cctype>
#include <climits>

#include "platform/text.h"

const char* const kLogFileOpenedText = "Logfile opened.\n";
const char* const kInitializingPortText = "Initializing port ";
const char* const kPortSettingsText = " settings: ";
const char* const kPortOpenedText = "Port opened.";
const char* const kPortClosedText = "Port closed.";
const char* const kThreadEndedText = "Thread ended.\n";

std::string MonitorPortLogLine(const plat::LocalTime& t, std::string_view text) {
    std::string line = plat::Format("%02d:", t.hour) + plat::Format("%02d:", t.minute) +
                       plat::Format("%02d:  | ", t.second);
    line += text;
    line += '\n';
    return line;
}

std::string MonitorPortLogPath(int n) {
    // GetLocalAppDataFolder also tries to create the folder, so the path can be opened on a first
    // run.
    return plat::GetLocalAppDataFolder() + plat::Format("/KVRMonitor-PortLog_%d.txt", n);
}

// The path function itself is handed over and called with 1, 2 and so on; true empties the file
// that is obtained.
plat::ExclusiveFile OpenMonitorPortLog() { return plat::OpenFirstFreeNumbered(MonitorPortLogPath, true); }

std::string MonitorPortName(int portNumber) {
    // The cast makes a negative number a huge one, which therefore takes the longer form below.
    if (static_cast<unsigned>(portNumber) < 10) return plat::Format("COM%d", portNumber);
    return plat::Format("\\\\.\\COM%d", portNumber);
}

std::string PortModeText(int baud, char parity, int dataBits, int stopBits) {
    return plat::Format("baud=%d parity=%c data=%d stop=%d", baud, parity, dataBits, stopBits);
}

std::string UnableToOpenText(int portNumber) { return plat::Format("Unable to open COM%d", portNumber); }

std::string PortErrorText(std::string_view operation, std::string_view systemText, int portNumber) {
    return "WARNING:  " + std::string(operation) + " Failed with the following error: \n" + std::string(systemText) +
           plat::Format("\nPort: %d\n", portNumber);
}

int PortNumberFromSetting(std::string_view setting) {
    // Also keeps substr(3) within the text, as it throws for a start past the end.
    if (setting.size() <= 3) return 0;
    std::string_view rest = setting.substr(3);
    std::size_t i = 0;
    while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
    bool negative = false;
    // A sign is accepted after the prefix and any blanks: "COM-5" gives -5.
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
    long long value = 0;
    for (; i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); ++i) {
        value = value * 10 + (rest[i] - '0');
        // Checked after each digit, so value is at most INT_MAX before the next multiplication and
        // cannot overflow a long long.
        if (value > INT_MAX) return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

char ParityLetter(std::string_view parity) {
    if (parity == "None") return 'N';
    if (parity == "Even") return 'E';
    if (parity == "Odd") return 'O';
    return ' ';
}

PortOpenOutcome DecidePortOpen(bool obtained, bool configured, bool failureReported) {
    // configured has no meaning without a port, so this case comes first; it is also the one case
    // that looks at failureReported.
    if (!obtained) return {false, !failureReported, false};
    if (!configured) return {false, false, true};
    return {true, false, false};
}
