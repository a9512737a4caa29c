// Inside the serial line: the two kinds of line behind SerialLine (a device
// node, a virtual device) and the COM number mapping. Not for callers
// outside platform/ (tests excepted).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial.h"

namespace plat {

class SerialBackend {
public:
    virtual ~SerialBackend() = default;
    virtual std::string DevicePath() const = 0;
    // The values have been checked by ValidLineSettings.
    virtual bool Configure(int baud, char parity, int dataBits, int stopBits) = 0;
    virtual size_t Read(char* buffer, size_t size) = 0;
    virtual size_t BytesWaiting() = 0;
    virtual unsigned WaitEvent(int64_t timeoutMs) = 0;
    virtual void Interrupt() = 0;
    virtual size_t Write(std::string_view bytes, int64_t timeoutMs) = 0;
    virtual bool Purge(bool input, bool output) = 0;
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;
    virtual bool SetBreak(bool on) = 0;
    virtual bool GetCts() = 0;
    virtual bool HasModemLines() const = 0;
};

// True for settings that Configure accepts; parity comes back upper case.
bool ValidLineSettings(int baud, char& parity, int dataBits, int stopBits);
// The rates that a device line takes (50 to 4000000 baud, the standard ones).
bool IsStandardBaudRate(int baud);
// Bits on the line for one byte: start, data, parity, stop.
int BitsPerByte(char parity, int dataBits, int stopBits);

// Opens a device node exclusively; 0 or an errno value.
int OpenDeviceLine(const std::string& path, bool readOnly, std::unique_ptr<SerialBackend>& line);
// Opens the virtual device attached to the number; ENOENT when none is.
int OpenVirtualLine(int comNumber, bool readOnly, std::unique_ptr<SerialBackend>& line);
bool IsVirtualDeviceAttached(int comNumber);
std::vector<int> AttachedVirtualNumbers();

// The COM number mapping (see serial.h), with the places it reads given.
struct SerialPlaces {
    std::string sysClassTty = "/sys/class/tty";
    std::string devDir = "/dev";
    std::map<int, std::string> portsFile;  // COM number -> path
};
SerialPlaces SystemSerialPlaces();  // reads the ports file now
// The built-in number of a tty name ("ttyUSB0" -> 5), 0 for none.
int BuiltInComNumber(std::string_view ttyName);
std::string MappedDevicePath(const SerialPlaces& places, int comNumber);
// The numbers that the present serial ports without one get (the built-in
// mapping gives them none and the ports file does not name them): each the
// lowest number from COM17 on that the ports file leaves free, in the
// order of the ports' kernel names, with the port's most stable path (its
// /dev/serial/by-id link when its USB device has a serial number, else its
// by-path link, else its device node). ListSerialPorts enters them in the
// ports file.
std::map<int, std::string> NewPortEntries(const SerialPlaces& places);
// The present ports of the places, with the ports file as it stands.
std::vector<SerialPortInfo> ListDevicePorts(const SerialPlaces& places);

// The [Ports] section of a ports file: COM number -> path.
std::map<int, std::string> ReadPortsFile(const std::string& file);

}  // namespace plat
