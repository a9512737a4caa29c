// CSerialPort: one serial line with its reader thread and its port log.
//
// The port opens a COM port of the platform (platform/serial.h), configures
// it, runs a reader thread (a plat::Thread) that hands the bytes of each read
// to the owner window as WM_KV_RXCHAR messages (one per byte, in order, in one
// plat::SendMessages together with the monitor's WM_KV_CTS, so the reader
// waits until the GUI thread has handled them, or until a box that their
// handling raised lets it go on), writes request texts on the
// calling thread, drives DTR and RTS, keeps
// the time of the last port event for the silence test, and writes a
// time-stamped port log.
//
// One class serves both programs: the configuration program's form is
// CSerialPort::ConfVariant() (the default), the online monitor's
// CSerialPort::MonitorVariant(); what differs is a setting of the variant.
//
// Decisions:
// - A port counts as open only with its line settings applied: a
//   configuration that fails closes the port again, logs why and OpenPort
//   returns FALSE. Line settings that the port refuses (a bad value in the
//   settings file) are shown once in a box that names the port and the
//   setting (RefusedSettingsText); the retries that follow stay silent until
//   ClosePort or EnableOpenErrorBox, as a failed open does. A box waits in
//   the modal loop, where timers go on: it counts as shown before it opens,
//   so a retry that fails meanwhile stays silent, and a caller sees in
//   GetOpenCount whether a retry opened the port while its box stood.
// - The port log takes a streak of failed opens (the programs' retries, once
//   or twice a second) when it begins and when its reason changes
//   ("Initializing port", then why), and the open that ends it; the retries
//   between stay out of it. ClosePort starts a new streak.
// - While the program ends (a quit is pending: a signal, or the main window
//   closed, while the modal loops unwind) the port neither opens nor
//   writes: what runs on after a window that the end closed (the view's
//   reconnection after the firmware update, a box's answer) never reaches
//   the device.
// - A write discards nothing: input that is arriving belongs to a line that
//   the view is assembling, output still on the wire is an earlier request.
//   Stale input is discarded when the port opens and when the reader starts.
// - A text that does not fit the write buffer (its size less the terminating
//   zero) is refused and logged, never cut or written past the buffer.
// - The silence test runs on the monotonic clock in milliseconds.
// - A vanished device (a USB adapter pulled, the far side of a pseudo-
//   terminal closed) stops the reader's waits on the line; the port then
//   tells its vanish handler on the GUI thread, from the message queue.
// - Every read takes all that the line holds (SerialLine::ReadAvailable
//   reads until the line is empty), so a reader that was kept waiting (a
//   busy machine, a slow paint) catches up at its next read, and a busy
//   machine costs memory for a moment, never a byte that the kernel refused.
// - The monitor's reader reads at most every 130 ms while bytes keep coming,
//   whatever a read took (the spacing counts from the hand-over, so the GUI
//   thread's handling is part of it), and 20 ms after the first byte after a
//   quiet line (a line at 115200 baud comes whole): a flood comes in some
//   eight hand-overs a second instead of one for every few bytes, and never
//   waits in the kernel for longer than a spacing and the GUI's handling.
// - The configuration program's reader hands over a line when its LF has
//   come: a read that leaves a line unfinished looks again every 10 ms while
//   bytes keep coming (at most 100 ms), so an answer comes in one hand-over
//   instead of one for every byte or two that the line delivers at a time,
//   and its end waits at most 10 ms; bytes without an LF go when the line
//   has been quiet for 10 ms.
// - Suspending the reader stops it at a safe point: SuspendReader returns when
//   the reader delivers nothing more; bytes that arrive meanwhile wait in the
//   line and are delivered after ResumeReader.
// - Ending the reader (OpenPort, ClosePort, StopReader, the destructor) joins
//   it on the GUI thread, which handles the reader's sends while it waits, so
//   bytes that the reader has read are delivered, never lost or deadlocked.
//   The reader waits while the owner handles its bytes, so these must not be
//   called from inside that handling (post them instead). The monitor's
//   reader hands over what is waiting before it ends (deliverAtEnd).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/logfile.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "platform/thread.h"
#include "platform/types.h"

// Communication event classes of the event mask (the values that callers pass).
enum : plat::DWORD {
    EV_RXCHAR = 0x0001,  // bytes received: they are read and handed to the owner
    EV_CTS = 0x0008,     // a port event: stamped (silence test) or told to the owner
};
// The mask and write buffer of the engine's port (the monitor opens its
// port with the same).
constexpr plat::DWORD kEngineEventMask = EV_RXCHAR | EV_CTS;  // 9
constexpr int kEngineWriteBufferSize = 512;

// What the programs pass to CSerialPort::OpenPort for their settings:
// the port number of a port setting, the decimal value of the text after its
// first three characters ("COM12" gives 12; 0 when there is none, it is not
// positive or has more than five digits); the parity letter of a parity
// setting, "None" N, "Even" E, "Odd" O, and a blank (which the port refuses)
// for any other text.
unsigned PortNumberFromSetting(const std::string& setting);
char ParityLetter(const std::string& parity);

// Measures the spacing of writes: the absolute difference of two times of day
// in milliseconds (hours, minutes, seconds and milliseconds; the date is ignored).
class CTimeDifference {
public:
    virtual ~CTimeDifference() = default;
    int GetDifference(const plat::LocalTime& a, const plat::LocalTime& b) const;
};

// What differs between the two programs' ports.
struct SerialPortVariant {
    plat::SerialAccess access = plat::SerialAccess::ReadWrite;
    // Line control applied with the line settings: RTS enabled (configuration
    // program) or DTR disabled (monitor). Neither program uses flow control.
    enum class LineControl { RtsEnabled, DtrDisabled } lineControl = LineControl::RtsEnabled;
    // After opening: the transmit line held in the break state until the port
    // closes (monitor), instead of DTR high and RTS low.
    bool holdBreak = false;
    // A port event goes to the owner as WM_KV_CTS (monitor) instead of
    // stamping the last-event time for the silence test.
    bool ctsToOwner = false;
    // WM_KV_PORT_OPENED goes to the owner (monitor) instead of the port-open listener.
    bool portOpenedToOwner = false;
    // Least time between two writes; a write sooner sleeps this long first.
    int writeSpacingMs = 100;
    // Port log: file name (with the number's "%d") in the local application-
    // data folder, and the time stamp with milliseconds ("%02d:" for hour,
    // minute and second, "%03d  | ") or without ("%02d:" twice, "%02d:  | ").
    const char* logName = "KVRConf-PortLog_%d.txt";
    bool logMilliseconds = true;
    // The "OUT: " line keeps the written CR and LF (monitor) or drops them.
    bool logKeepsLineEnds = false;
    // Least time between two reads while bytes keep coming (monitor: the
    // bytes of a flood come in fewer, larger hand-overs), counted from the
    // hand-over, the same after a read of any size; 0: none.
    int readSpacingMs = 0;
    // The first bytes after a quiet line (none for as long) wait as long for
    // the rest of their line (monitor: a line comes in one hand-over); 0: none.
    int readGatherMs = 0;
    // A read that leaves a line unfinished (no LF at its end) reads again
    // after this long while bytes keep coming, and hands over at the LF, at a
    // quiet line or after kLineGatherLimitMs (configuration program); 0: none.
    int lineGatherMs = 10;
    // The bytes waiting when the reader ends or the device vanishes (held
    // back by the waits above, or just arrived) are handed over first
    // (monitor: they still reach the list and the data file); else dropped.
    bool deliverAtEnd = false;
    // The destructor logs "Port closed." and "Logfile closed." (configuration
    // program) or nothing (monitor, whose view closes the port itself).
    bool logClosingAtDestruction = true;
};

class CSerialPort {
public:
    static SerialPortVariant ConfVariant() { return {}; }
    static SerialPortVariant MonitorVariant();

    // Opens the port log and logs "Logfile opened.\n".
    explicit CSerialPort(const SerialPortVariant& variant = ConfVariant());
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens and configures COM<port>; parity 'N', 'E' or 'O'. TRUE when the
    // port is open with these settings. A failed open logs why and shows
    // OpenFailureText, refused line settings RefusedSettingsText, each box
    // once until ClosePort or SetOpenFailureReported(false). One such box
    // stands at a time, and it goes by itself once the port opens.
    plat::BOOL OpenPort(plat::HWND owner, unsigned port, int baud, char parity, int dataBits, int stopBits,
                        plat::DWORD eventMask, int writeBufferSize);
    // Starts the reader (only after a successful open); TRUE when it runs.
    plat::BOOL StartReader();
    // Pauses the reader at a safe point, clears the reader-alive flag; TRUE.
    plat::BOOL SuspendReader();
    // Lets a paused reader go on; TRUE.
    plat::BOOL ResumeReader();
    // Ends the reader, if one exists, and returns once it has ended.
    void StopReader();
    // Ends the reader, closes the port, clears the open-failure-reported flag,
    // logs "Port closed.".
    void ClosePort();
    // Writes the text (spaced from the previous write) and logs "OUT: ".
    // FALSE when no port is open or the text was refused (too long).
    plat::BOOL WriteText(const std::string& text);

    void RaiseDtr();
    void DropDtr();
    void RaiseRts();
    void DropRts();

    // Last-event time := now (the reader calls it on port events).
    void StampCts();
    // TRUE when no port event has come since the last write and that write
    // lies at least 3 s back: the silence counts from the write, however
    // long the line was quiet before it. FALSE before the first write.
    plat::BOOL IsCtsSilent() const;

    // One time-stamped line in the port log (GUI thread).
    void LogLine(const std::string& text);

    int GetWriteBufferSize() const { return m_writeBufferSize; }
    plat::DWORD GetEventMask() const { return m_eventMask; }
    unsigned GetPortNumber() const { return m_portNumber; }
    bool IsOpen() const { return m_line.IsOpen(); }
    bool IsReaderAlive() const { return m_readerAlive; }
    bool HasReader() const { return m_reader != nullptr; }
    std::string GetLogPath() const { return m_log.Path(); }

    // Whether the boxes of a failing open (the port not opened, its line
    // settings refused) count as shown: a failing reopen then stays silent.
    void SetOpenFailureReported(bool reported) { m_openFailureReported = m_settingsFailureReported = reported; }
    bool IsOpenFailureReported() const { return m_openFailureReported; }
    // The successful opens so far. A caller whose failed open waited for its
    // box sees here whether another open (a retry on a timer) succeeded
    // while the box stood, so that it leaves that open as it is.
    uint64_t GetOpenCount() const { return m_openCount; }
    // The window that gets WM_KV_PORT_OPENED after an open (none: nobody).
    void SetPortOpenListener(plat::HWND listener) { m_portOpenListener = listener; }
    // Called on the GUI thread, from the message queue, when the open device
    // has vanished; not called once the port was closed or reopened.
    void SetVanishedHandler(std::function<void()> handler) { m_onVanished = std::move(handler); }

    // The port name that the log shows: "COM%d" below 10, "\\.\COM%d" from 10.
    static std::string PortName(unsigned port);
    // "baud=%d parity=%c data=%d stop=%d".
    static std::string SettingsText(int baud, char parity, int dataBits, int stopBits);
    // Why COM<port> did not open, as the system says it: "<device path>:
    // <the error's text>"; "No serial device has the number COM<port>." when
    // the number names no device (devicePath empty).
    static std::string OpenFailureReason(unsigned port, int error, const std::string& devicePath);
    // The box of a failed open: "Unable to open COM<port>", the reason on a
    // second line and, when the system refused the permission, a third that
    // says how to join the group dialout.
    static std::string OpenFailureText(unsigned port, int error, const std::string& devicePath);
    // The box of refused line settings: "Unable to configure COM%u: bad %s in
    // %s." with the setting ("baud rate", "parity", "data bits", "stop bits")
    // and SettingsText; "Unable to configure COM%u: the port refuses %s." when
    // the device refuses values that lines take.
    static std::string RefusedSettingsText(unsigned port, int baud, char parity, int dataBits, int stopBits);

private:
    enum class ConfigureFault { None, LineSettings, LineControl };
    ConfigureFault Configure(int baud, char parity, int dataBits, int stopBits, std::vector<std::string>& tried);
    // The log text of a port call that failed.
    std::string ErrorText(const std::string& operation, const std::string& reason) const;
    void LogFailedTry(const std::vector<std::string>& tried);
    void ShowFailureBox(const std::string& text);
    void SetModemLine(bool (plat::SerialLine::*set)(bool), bool on, const char* logText);
    void ReaderLoop();
    void Receive(bool ctsToOwner, int64_t pauseMs = 0);
    void GatherRestOfLine(bool stampEvents);
    void OnVanished(uint64_t openCount);
    void EndReader();

    const SerialPortVariant m_variant;
    bool m_openFailureReported = false;
    bool m_settingsFailureReported = false;  // the box of refused line settings
    plat::MessageBoxCloser* m_failureBox = nullptr;  // the closer of the failure's box that stands
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // gone with the port
    std::string m_failedTry;  // the log lines of the streak's last failed open logged; "" outside a streak
    plat::LogFile m_log;  // the port log, written through its buffer
    CTimeDifference m_timeDifference;
    bool m_hasWritten = false;
    int64_t m_lastWriteMs = 0;                 // monotonic
    std::atomic<int64_t> m_lastEventMs{0};      // monotonic; written by the reader
    plat::LocalTime m_lastWriteLocal;           // for the spacing of writes

    std::unique_ptr<plat::Thread> m_reader;
    std::string m_received;                     // the reader's bytes of one hand-over (buffer reused)
    std::vector<plat::Msg> m_handOver;          // their messages (buffer reused)
    std::mutex m_lock;                          // guards the reads and writes on the line
    std::atomic<bool> m_readerAlive{false};
    plat::Event m_shutdown{true, false};
    plat::Event m_control{false, false};        // wakes a paused or stopped reader
    plat::Event m_idle{true, false};            // the reader delivers nothing now
    std::atomic<bool> m_pauseRequested{false};

    plat::SerialLine m_line;
    plat::HWND m_owner;
    plat::HWND m_portOpenListener;
    unsigned m_portNumber = 0;
    plat::DWORD m_eventMask = 0;
    int m_writeBufferSize = 0;

    std::function<void()> m_onVanished;
    uint64_t m_openCount = 0;                   // tells a vanish of an earlier open apart
    // Lets a posted vanish notice find out whether the port still exists.
    std::shared_ptr<CSerialPort*> m_self = std::make_shared<CSerialPort*>(this);
};
