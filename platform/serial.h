// The serial line of the platform: a COM port opened by its number,
// configured in raw mode, read without blocking, waited on for events, and
// written with a bounded time.
//
// COM numbers. Ports keep the names "COMn". A number names, in this order:
//  1. an in-process device attached with AttachVirtualDevice (tests, see
//     serial_virtual.h);
//  2. an entry of the ports file "ports.ini" in the settings folder
//     ($XDG_CONFIG_HOME/KVR, default ~/.config/KVR), section [Ports], for
//     example "COM7=/dev/pts/3" or "COM5=/dev/serial/by-id/usb-...". The
//     file can give any path a number; a number it gives wins over the
//     built-in mapping, and a device that it names (after following links)
//     keeps only the file's number;
//  3. the built-in mapping from the kernel's tty names:
//        /dev/ttyS0   .. /dev/ttyS3     COM1  .. COM4   (the machine's ports)
//        /dev/ttyUSB0 .. /dev/ttyUSB7   COM5  .. COM12  (USB adapters)
//        /dev/ttyACM0 .. /dev/ttyACM3   COM13 .. COM16  (USB modem-class devices)
//     The kernel names USB adapters in the order they are plugged in, so
//     these numbers follow the order too; an entry of the ports file under
//     the adapter's /dev/serial/by-id link keeps its number.
// Every other serial port (ttyUSB8 and up, ttyACM4 and up, ttyS4 and up
// where the hardware answers, ttyAMA*, rfcomm*, any tty of the hardware) is
// given a number the first time ListSerialPorts sees it: the lowest from
// COM17 on that the ports file leaves free, entered there under the port's
// most stable path (the by-id link of a USB device with a serial number,
// else its /dev/serial/by-path link, else its device node), so it keeps
// that number when it is plugged in again, wherever the kernel puts it.
// Where the ports file cannot be written, the number holds for the run.
//
// Opening is exclusive: O_NOCTTY, TIOCEXCL and an advisory lock (flock) on
// the device node, so that a second open of the same port, by this or
// another program, is refused with EBUSY.
//
// Modem lines (DTR, RTS, CTS, break) work where the device has them and are
// skipped without error where it has none (a pseudo-terminal).
//
// A reader thread's loop (its owner sets `shutdown`, then calls Interrupt):
//     for (;;) {
//         const unsigned ev = line.WaitEvent(plat::INFINITE_WAIT);
//         if (shutdown.IsSet()) break;
//         if (ev & plat::SERIAL_EV_VANISHED) { plat::WaitFor(shutdown, plat::INFINITE_WAIT); break; }
//         if (ev & plat::SERIAL_EV_RXCHAR) Deliver(line.ReadAvailable());
//     }
//
// Threads: Interrupt may be called from any thread while the line is open. The other
// calls may come from two threads at once (a reader that waits and reads, a
// writer that writes, purges and sets lines). Open and Close only while no
// other thread uses the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class SerialAccess { ReadWrite, ReadOnly };

// What a wait saw; the bits may come together, 0 is a time-out.
enum : unsigned {
    SERIAL_EV_RXCHAR = 0x1,     // bytes are waiting to be read (reported while any wait)
    SERIAL_EV_CTS = 0x2,        // CTS changed since the previous wait that reported it
    SERIAL_EV_VANISHED = 0x4,   // the device is gone (a USB adapter pulled, the far side of a pseudo-terminal closed)
    SERIAL_EV_INTERRUPT = 0x8,  // Interrupt was called
};

class SerialBackend;

class SerialLine {
public:
    SerialLine();
    ~SerialLine();  // closes the line
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens COMn exclusively. Returns 0, or an errno value: ENOENT when the
    // number names no device (also for n <= 0), EBUSY when the port is open
    // elsewhere, EACCES without permission, ENOTTY when the path is not a
    // terminal. An open line is closed first.
    int Open(int comNumber, SerialAccess access = SerialAccess::ReadWrite);
    void Close();
    bool IsOpen() const;
    int GetComNumber() const;           // 0 while closed
    std::string GetDevicePath() const;  // the device node, or "virtual:COMn"

    // Line settings, raw mode, no flow control (neither hardware nor XON/XOFF).
    // baud: 50 to 4000000 at the standard rates; parity: 'N', 'E' or 'O'
    // (either case); dataBits 5 to 8; stopBits 1 or 2. Anything else fails
    // and leaves the settings as they were.
    bool Configure(int baud, char parity, int dataBits, int stopBits);

    // Reads what is waiting, at most size bytes, without blocking.
    size_t Read(char* buffer, size_t size);
    std::string ReadAvailable();
    // Appends what is waiting to `bytes` (a buffer the caller reuses): reads
    // until a read finds nothing, since one read of a tty takes at most
    // 4 KiB while more waits behind it; the count.
    size_t ReadAvailable(std::string& bytes);
    size_t BytesWaiting();

    // Waits until bytes are waiting, CTS changes, the device vanishes or
    // Interrupt is called, or timeoutMs (INFINITE_WAIT = -1 for none) passes;
    // returns the SERIAL_EV_* bits. Bytes are level-triggered: a wait returns
    // at once while bytes are waiting. The first wait after the device
    // vanished reports SERIAL_EV_VANISHED, and so does every later wait, at
    // once: a reader that sees it must stop waiting on the line (it then
    // waits for its own shutdown). A real device's wait times out on the real
    // clock; a virtual line's on the platform clock. A line that is not open
    // reports SERIAL_EV_VANISHED.
    unsigned WaitEvent(int64_t timeoutMs);

    // Makes the running wait, or the next one when none runs, return with
    // SERIAL_EV_INTERRUPT. Each wait that reports it consumes it. Does
    // nothing while the line is closed.
    void Interrupt();

    // Writes the bytes; returns when the driver has taken them all or after
    // timeoutMs. Returns the number of bytes taken (fewer on a time-out, a
    // vanished device, or a line opened read-only).
    size_t Write(std::string_view bytes, int64_t timeoutMs);

    // Discards unread input and/or output not yet sent.
    bool Purge(bool input, bool output);

    // Modem lines and break state; true where the device has no modem lines.
    bool SetDtr(bool on);
    bool SetRts(bool on);
    bool SetBreak(bool on);
    bool GetCts();  // false where the device has no modem lines
    bool HasModemLines() const;

private:
    std::unique_ptr<SerialBackend> m_backend;
    int m_comNumber = 0;
};

// The four line settings of SerialLine::Configure.
enum class LineSetting { None, Baud, Parity, DataBits, StopBits };
// The first of the settings whose value Configure refuses (a baud rate that
// is no standard rate, a parity other than N, E or O, data bits outside 5 to
// 8, stop bits other than 1 and 2); None when each is a value a line takes.
LineSetting RefusedLineSetting(int baud, char parity, int dataBits, int stopBits);

// The number of a name "COMn" or "\\.\COMn" (either case), 0 for any other text.
int ComNumberFromName(std::string_view name);

// The ports file: <settings folder>/ports.ini (see "COM numbers" above).
std::string GetPortsFilePath();
// The kernel's folder of tty devices that ListSerialPorts reads (/sys/class/tty).
std::string GetTtyClassFolder();

// The device path that COMn names now ("" when none), following the order
// above; a virtual line gives "virtual:COMn".
std::string SerialDevicePath(int comNumber);

// A present serial port, with the names that a device list shows.
struct SerialPortInfo {
    int comNumber = 0;
    std::string portName;      // "COM5"
    std::string devicePath;    // "/dev/ttyUSB0", the ports file's path, or "virtual:COM5"
    std::string friendlyName;  // "FTDI FT232R USB UART on ttyUSB0 (COM5)": ends in "(COMn)"
    std::string description;   // "FTDI FT232R USB UART"
};

// The present ports in the order of their COM numbers: the serial ports of
// /sys/class/tty (ttys with a device link, the machine's ports only where
// the hardware answers, and Bluetooth links), the ports file's entries whose
// path exists, and the attached virtual devices. Ports without a number are
// given one first (see "COM numbers" above). USB adapters are named from
// their sysfs manufacturer and product texts.
std::vector<SerialPortInfo> ListSerialPorts();

}  // namespace plat
