// Rules of KVRMonitor's serial port (its read-only CSerialPort variant) and of
// the view's opening of it: the port log, the names and texts it logs, the
// values the view derives from the settings, and when the port counts as open.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/folders.h"

// What the view passes to CSerialPort::OpenPort besides the line settings:
// EV_RXCHAR (1) and EV_CTS (8), and the write buffer's size.
constexpr unsigned kMonitorEventMask = 9;
constexpr int kMonitorWriteBufferSize = 512;

// Port-log texts.
extern const char* const kLogFileOpenedText;    // "Logfile opened.\n" (an empty line follows it)
extern const char* const kInitializingPortText; // "Initializing port "
extern const char* const kPortSettingsText;     // " settings: "
extern const char* const kPortOpenedText;       // "Port opened."
extern const char* const kPortClosedText;       // "Port closed."
extern const char* const kThreadEndedText;      // "Thread ended.\n"

// One port-log line: hour and minute as "%02d:", the second as "%02d:  | ",
// no milliseconds, then the text and a line feed (CR LF once written with
// ExclusiveFile::WriteText). 14:05:09 and "Port opened." give
// "14:05:09:  | Port opened.\n".
std::string MonitorPortLogLine(const plat::LocalTime& t, std::string_view text);

// "<local application-data folder>/KVRMonitor-PortLog_<n>.txt".
std::string MonitorPortLogPath(int n);

// The port log that CSerialPort's constructor opens: the first numbered file
// that no other monitor holds, emptied (plat::OpenFirstFreeNumbered, whose
// search is bounded). A closed result means the monitor runs without a port
// log: every LogLine then writes nothing.
plat::ExclusiveFile OpenMonitorPortLog();

// The name logged for port n: "COM%d" below 10, "\\.\COM%d" from 10 on (the
// device-namespace form; the number compared as unsigned).
std::string MonitorPortName(int portNumber);

// "baud=%d parity=%c data=%d stop=%d", logged after "Initializing port
// <name> settings: ".
std::string PortModeText(int baud, char parity, int dataBits, int stopBits);

// "Unable to open COM%d", the box of a failed open (OK button only).
std::string UnableToOpenText(int portNumber);

// The diagnostic text of a failed port call (CSerialPort::ReportError):
// "WARNING:  %s Failed with the following error: \n%s\nPort: %d\n"; it goes
// to the port log, never to a box.
std::string PortErrorText(std::string_view operation, std::string_view systemText, int portNumber);

// The port number of a port setting: the decimal value of its leading digits
// after the first three characters ("COM12" gives 12); 0 for a setting of
// three characters or fewer, one without digits there, or a number that does
// not fit.
int PortNumberFromSetting(std::string_view setting);

// The parity letter of a parity setting: "None" 'N', "Even" 'E', "Odd" 'O';
// a blank for any other text.
char ParityLetter(std::string_view parity);

// What CSerialPort::OpenPort does once it knows whether the port was obtained
// and, when it was, whether every configuration step succeeded.
struct PortOpenOutcome {
    bool open = false;                // the result of OpenPort; the view starts the reader only then
    bool showUnableToOpenBox = false; // show UnableToOpenText and set the reported flag
    bool closeAgain = false;          // configuration failed: the obtained port is closed again
    bool operator==(const PortOpenOutcome&) const = default;
};
// A port counts as open only with its line settings applied: a configuration
// that failed (a mode the line refuses, a blank parity letter) closes the port
// again and reports it as not open, silently (the step's PortErrorText goes to
// the port log), so the view shows "Disconnected" instead of listing bytes read
// with unknown settings. A port that was not obtained shows the box once per
// streak of failures: failureReported is the port's flag, cleared by ClosePort.
PortOpenOutcome DecidePortOpen(bool obtained, bool configured, bool failureReported);
