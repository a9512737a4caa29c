#include "engine/SerialPort.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/KVMessages.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/text.h"

using namespace plat;

namespace {

constexpr int64_t kSilenceMs = 3000;
// The longest an unfinished line is gathered before its bytes go anyway.
constexpr int64_t kLineGatherLimitMs = 100;
// Bound of one write: a second, and a second a byte (the port's write time-outs).
constexpr int64_t kWriteTimeoutMs = 1000;

std::string Without(const std::string& text, const char* characters) {
    std::string stripped;
    for (char c : text)
        if (!std::strchr(characters, c)) stripped += c;
    return stripped;
}

// The log name with its "%d" filled in.
std::string NumberedName(const std::string& pattern, int n) {
    std::string name = pattern;
    const size_t at = name.find("%d");
    if (at != std::string::npos) name.replace(at, 2, std::to_string(n));
    return name;
}

}  // namespace

unsigned PortNumberFromSetting(const std::string& setting) {
    if (setting.size() <= 3) return 0;
    const long n = std::strtol(setting.c_str() + 3, nullptr, 10);
    return n > 0 && n < 100000 ? static_cast<unsigned>(n) : 0;
}

char ParityLetter(const std::string& parity) {
    if (parity == "None") return 'N';
    if (parity == "Even") return 'E';
    if (parity == "Odd") return 'O';
    return ' ';
}

int CTimeDifference::GetDifference(const LocalTime& a, const LocalTime& b) const {
    auto ms = [](const LocalTime& t) {
        return ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    };
    return std::abs(ms(a) - ms(b));
}

SerialPortVariant CSerialPort::MonitorVariant() {
    SerialPortVariant v;
    v.access = SerialAccess::ReadOnly;
    v.lineControl = SerialPortVariant::LineControl::DtrDisabled;
    v.holdBreak = true;
    v.ctsToOwner = true;
    v.portOpenedToOwner = true;
    v.writeSpacingMs = 0;
    v.logName = "KVRMonitor-PortLog_%d.txt";
    v.logMilliseconds = false;
    v.logKeepsLineEnds = true;
    // About half the list's least time between frames of new rows (250 ms):
    // a frame shows the rows of two hand-overs, and a line that never rests
    // at 115200 baud brings 1.5 KB a spacing, a small part of what the
    // kernel holds for a line (a tty's 4 KB and its buffers behind it, at
    // least 11 KB on a pseudo-terminal), so that a reader or GUI thread kept
    // from the processor for a second still finds every byte there. The
    // same spacing after a read of any size: a large read means the reader
    // is behind, and it reads again as soon as the spacing allows.
    v.readSpacingMs = 130;
    v.readGatherMs = 20;
    v.lineGatherMs = 0;
    v.deliverAtEnd = true;
    v.logClosingAtDestruction = false;
    return v;
}

CSerialPort::CSerialPort(const SerialPortVariant& variant) : m_variant(variant) {
    const std::string folder = GetLocalAppDataFolder();
    const std::string pattern = m_variant.logName;
    m_log = LogFile(OpenFirstFreeNumbered([&](int n) { return folder + "/" + NumberedName(pattern, n); }, true));
    LogLine("Logfile opened.\n");
    m_lastEventMs = NowMs();
}

CSerialPort::~CSerialPort() {
    if (m_failureBox) m_failureBox->Close();
    EndReader();
    {
        std::lock_guard lock(m_lock);
        m_line.Purge(true, true);
        if (m_variant.holdBreak) m_line.SetBreak(false);
        m_line.Close();
    }
    if (m_variant.logClosingAtDestruction) {
        LogLine("Port closed.");
        LogLine("Logfile closed.\n");
    }
    m_log.Close();
}

std::string CSerialPort::PortName(unsigned port) {
    return port < 10 ? Format("COM%u", port) : Format("\\\\.\\COM%u", port);
}

std::string CSerialPort::SettingsText(int baud, char parity, int dataBits, int stopBits) {
    return Format("baud=%d parity=%c data=%d stop=%d", baud, parity, dataBits, stopBits);
}

BOOL CSerialPort::OpenPort(HWND owner, unsigned port, int baud, char parity, int dataBits, int stopBits,
                           DWORD eventMask, int writeBufferSize) {
    if (IsQuitPending()) {
        LogLine(Format("COM%u not opened: the program ends.", port));
        return FALSE;
    }
    if (m_reader) {
        EndReader();
        LogLine("Thread ended.\n");
    }
    m_shutdown.Reset();
    m_control.Reset();
    m_idle.Reset();
    m_pauseRequested = false;

    m_owner = owner;
    m_portNumber = port;
    m_writeBufferSize = writeBufferSize;
    m_eventMask = eventMask;

    const std::string name = PortName(port);
    std::unique_lock lock(m_lock);
    m_line.Close();
    // The try's lines: logged when it opens the port, and when it fails
    // otherwise than the try before it.
    std::vector<std::string> tried{"Initializing port " + name};
    if (const int error = m_line.Open(static_cast<int>(port), m_variant.access); error != 0) {
        lock.unlock();
        const std::string devicePath = SerialDevicePath(static_cast<int>(port));
        tried.push_back(Format("Unable to open COM%u: ", port) + OpenFailureReason(port, error, devicePath));
        LogFailedTry(tried);
        // Marked before the box: while it stands, timers run, and a retry's
        // open that fails again stays silent.
        if (!std::exchange(m_openFailureReported, true)) ShowFailureBox(OpenFailureText(port, error, devicePath));
        return FALSE;
    }
    tried.push_back("Initializing port " + name + " settings: " + SettingsText(baud, parity, dataBits, stopBits));
    const ConfigureFault fault = Configure(baud, parity, dataBits, stopBits, tried);
    if (fault != ConfigureFault::None) {
        m_line.Close();
        lock.unlock();
        LogFailedTry(tried);
        if (fault == ConfigureFault::LineSettings && !std::exchange(m_settingsFailureReported, true))
            ShowFailureBox(RefusedSettingsText(port, baud, parity, dataBits, stopBits));
        return FALSE;
    }
    m_line.Purge(true, true);
    lock.unlock();
    for (const std::string& line : tried) LogLine(line);
    m_failedTry.clear();

    if (m_variant.holdBreak) {
        std::lock_guard breakLock(m_lock);
        m_line.SetBreak(true);
    } else {
        RaiseDtr();
        DropRts();
    }
    LogLine("Port opened.");
    ++m_openCount;
    // The box of a failure before goes: its cause has gone.
    if (m_failureBox) m_failureBox->Close();

    const HWND target = m_variant.portOpenedToOwner ? owner : m_portOpenListener;
    if (owner && target) SendMessage(target, WM_KV_PORT_OPENED, 0, 0);
    return TRUE;
}

// One box of a failing open at a time: a failure while one stands (a new
// streak after the device came and went again) shows none. The port may be
// destroyed while the box stands (the program ends): the box is closed
// then, and nothing of the port is touched after it.
void CSerialPort::ShowFailureBox(const std::string& text) {
    if (m_failureBox) return;
    MessageBoxCloser closer;
    m_failureBox = &closer;
    const std::weak_ptr<int> alive = m_alive;
    AfxMessageBox(text, MB_OK, &closer);
    if (alive.lock()) m_failureBox = nullptr;
}

// The line settings and the line control; caller holds the lock. A failure
// is added to the try's log lines; the caller then closes the port.
CSerialPort::ConfigureFault CSerialPort::Configure(int baud, char parity, int dataBits, int stopBits,
                                                   std::vector<std::string>& tried) {
    if (!m_line.Configure(baud, parity, dataBits, stopBits)) {
        tried.push_back(ErrorText("Configure()", "the line refused " + SettingsText(baud, parity, dataBits, stopBits)));
        return ConfigureFault::LineSettings;
    }
    const bool lineControl = m_variant.lineControl == SerialPortVariant::LineControl::RtsEnabled
                                 ? m_line.SetRts(true)
                                 : m_line.SetDtr(false);
    if (!lineControl) {
        tried.push_back(ErrorText("SetCommState()", "the line control could not be set"));
        return ConfigureFault::LineControl;
    }
    return ConfigureFault::None;
}

// A streak of failed opens is logged when it begins and when its reason
// changes, not at every retry (the programs try once or twice a second).
void CSerialPort::LogFailedTry(const std::vector<std::string>& tried) {
    std::string failure;
    for (const std::string& line : tried) failure += line + '\n';
    if (failure == m_failedTry) return;
    for (const std::string& line : tried) LogLine(line);
    m_failedTry = std::move(failure);
}

std::string CSerialPort::OpenFailureReason(unsigned port, int error, const std::string& devicePath) {
    if (devicePath.empty()) return Format("No serial device has the number COM%u.", port);
    return devicePath + ": " + std::generic_category().message(error);
}

std::string CSerialPort::OpenFailureText(unsigned port, int error, const std::string& devicePath) {
    std::string text = Format("Unable to open COM%u\n", port) + OpenFailureReason(port, error, devicePath);
    if (error == EACCES || error == EPERM)
        text += "\nTo open serial ports, join the group dialout: sudo adduser $USER dialout, then log in again.";
    return text;
}

std::string CSerialPort::RefusedSettingsText(unsigned port, int baud, char parity, int dataBits, int stopBits) {
    const std::string settings = SettingsText(baud, parity, dataBits, stopBits);
    const char* what = nullptr;
    switch (RefusedLineSetting(baud, parity, dataBits, stopBits)) {
    case LineSetting::Baud: what = "baud rate"; break;
    case LineSetting::Parity: what = "parity"; break;
    case LineSetting::DataBits: what = "data bits"; break;
    case LineSetting::StopBits: what = "stop bits"; break;
    case LineSetting::None: break;
    }
    if (!what) return Format("Unable to configure COM%u: the port refuses %s.", port, settings.c_str());
    return Format("Unable to configure COM%u: bad %s in %s.", port, what, settings.c_str());
}

std::string CSerialPort::ErrorText(const std::string& operation, const std::string& reason) const {
    return Format("WARNING:  %s Failed with the following error: \n%s\nPort: %u\n", operation.c_str(), reason.c_str(),
                  m_portNumber);
}

BOOL CSerialPort::StartReader() {
    if (m_reader) return TRUE;
    if (!m_line.IsOpen()) return FALSE;
    {
        std::lock_guard lock(m_lock);
        m_line.Purge(true, true);
    }
    m_readerAlive = true;
    m_reader = std::make_unique<Thread>();
    m_reader->Start([this] { ReaderLoop(); });
    return TRUE;
}

void CSerialPort::ReaderLoop() {
    const uint64_t openCount = m_openCount;
    bool vanished = false;
    int64_t readEndMs = INT64_MIN / 2;  // when the last read and its spacing ended
    for (;;) {
        if (m_shutdown.IsSet()) break;
        if (m_pauseRequested || vanished) {
            m_idle.Set();
            WaitAny({&m_shutdown, &m_control}, INFINITE_WAIT);
            continue;
        }
        const unsigned events = m_line.WaitEvent(INFINITE_WAIT);
        if (m_shutdown.IsSet()) break;
        if (m_pauseRequested) continue;
        if (events & SERIAL_EV_VANISHED) {
            vanished = true;
            if (m_variant.deliverAtEnd) Receive(false);
            std::weak_ptr<CSerialPort*> self = m_self;
            PostTask([self, openCount] {
                if (auto port = self.lock()) (*port)->OnVanished(openCount);
            });
            continue;
        }
        if (!(events & (SERIAL_EV_RXCHAR | SERIAL_EV_CTS))) continue;
        const bool ctsToOwner = (m_eventMask & EV_CTS) && m_variant.ctsToOwner;
        if ((m_eventMask & EV_CTS) && !ctsToOwner) StampCts();
        // The first bytes after a quiet line wait for the rest of their line:
        // one hand-over instead of one for the first byte and one for the rest.
        if (m_variant.readGatherMs > 0 && NowMs() - readEndMs >= m_variant.readGatherMs) {
            WaitAny({&m_shutdown, &m_control}, m_variant.readGatherMs);
            if (m_shutdown.IsSet()) break;
        }
        Receive(ctsToOwner, m_variant.readSpacingMs);
        readEndMs = NowMs();
    }
    if (m_variant.deliverAtEnd && !vanished && !m_pauseRequested) Receive(false);
    m_readerAlive = false;
}

// Reads what is waiting (EV_RXCHAR) and hands it to the owner, a message per
// byte, after WM_KV_CTS when the event goes to the owner: one hand-over.
// When bytes came, the reader then pauses pauseMs (the spacing of reads
// while bytes keep coming: more bytes a read, fewer hand-overs); the pause
// covers the wait for the hand-over.
void CSerialPort::Receive(bool ctsToOwner, int64_t pauseMs) {
    m_received.clear();
    if (m_eventMask & EV_RXCHAR) {
        {
            std::lock_guard lock(m_lock);
            m_line.ReadAvailable(m_received);
        }
        if (m_variant.lineGatherMs > 0) GatherRestOfLine(!ctsToOwner && (m_eventMask & EV_CTS));
    }
    m_handOver.clear();
    const auto port = static_cast<LPARAM>(m_portNumber);
    if (ctsToOwner) m_handOver.push_back(Msg{m_owner, WM_KV_CTS, 0, port});
    for (char c : m_received) m_handOver.push_back(Msg{m_owner, WM_KV_RXCHAR, static_cast<unsigned char>(c), port});
    SendMessagesThenPause(m_handOver, m_received.empty() ? 0 : pauseMs, {&m_shutdown, &m_control});
}

// Reads on while the bytes read end inside a line and more keep coming,
// every lineGatherMs, for at most kLineGatherLimitMs; a stop, a pause or a
// quiet line ends it. stampEvents: bytes that come count as port events.
void CSerialPort::GatherRestOfLine(bool stampEvents) {
    const int64_t start = NowMs();
    while (!m_received.empty() && m_received.back() != '\n' && NowMs() - start < kLineGatherLimitMs) {
        const bool woken = WaitAny({&m_shutdown, &m_control}, m_variant.lineGatherMs) != WAIT_TIMEOUT_RESULT;
        // A pause takes what came before it along; a stop ends at once.
        if (woken && !m_pauseRequested) break;
        size_t got = 0;
        {
            std::lock_guard lock(m_lock);
            got = m_line.ReadAvailable(m_received);
        }
        if (got > 0 && stampEvents) StampCts();
        if (got == 0 || m_pauseRequested) break;
    }
}

void CSerialPort::OnVanished(uint64_t openCount) {
    if (openCount != m_openCount || !m_line.IsOpen()) return;
    LogLine("Port vanished.");
    if (m_onVanished) m_onVanished();
}

BOOL CSerialPort::SuspendReader() {
    if (m_reader && !m_reader->HasEnded()) {
        m_idle.Reset();
        m_pauseRequested = true;
        m_line.Interrupt();
        m_control.Set();
        // Sends of the reader are handled while waiting.
        while (!m_idle.IsSet() && !m_reader->HasEnded()) WaitAny({&m_idle}, 50);
    }
    m_readerAlive = false;
    return TRUE;
}

BOOL CSerialPort::ResumeReader() {
    if (m_reader && m_pauseRequested) {
        m_pauseRequested = false;
        m_readerAlive = !m_reader->HasEnded();
        m_control.Set();
    }
    return TRUE;
}

void CSerialPort::EndReader() {
    if (!m_reader) return;
    m_shutdown.Set();
    m_line.Interrupt();
    m_control.Set();
    m_reader->Join();
    m_reader.reset();
    m_readerAlive = false;
}

void CSerialPort::StopReader() { EndReader(); }

void CSerialPort::ClosePort() {
    EndReader();
    {
        std::lock_guard lock(m_lock);
        m_line.Purge(true, true);
        if (m_variant.holdBreak) m_line.SetBreak(false);
        m_line.Close();
    }
    m_openFailureReported = false;
    m_settingsFailureReported = false;
    m_failedTry.clear();
    LogLine("Port closed.");
}

BOOL CSerialPort::WriteText(const std::string& text) {
    if (!m_line.IsOpen()) return FALSE;
    // A kept CR LF is logged as the log's own line end (an empty line follows).
    const std::string logged = Without(text, m_variant.logKeepsLineEnds ? "\r" : "\r\n");
    if (IsQuitPending()) {
        LogLine("OUT not written, the program ends: " + logged);
        return FALSE;
    }
    if (static_cast<int>(text.size()) >= m_writeBufferSize) {
        LogLine("OUT refused, longer than the write buffer: " + logged);
        return FALSE;
    }
    if (m_hasWritten && m_variant.writeSpacingMs > 0 &&
        m_timeDifference.GetDifference(GetLocalTime(), m_lastWriteLocal) < m_variant.writeSpacingMs)
        Sleep(m_variant.writeSpacingMs);
    {
        std::lock_guard lock(m_lock);
        m_line.Write(text, kWriteTimeoutMs * (1 + static_cast<int64_t>(text.size())));
    }
    LogLine("OUT: " + logged);
    m_lastWriteLocal = GetLocalTime();
    m_lastWriteMs = NowMs();
    m_hasWritten = true;
    return TRUE;
}

void CSerialPort::SetModemLine(bool (SerialLine::*set)(bool), bool on, const char* logText) {
    {
        std::lock_guard lock(m_lock);
        (m_line.*set)(on);
    }
    LogLine(logText);
}

void CSerialPort::RaiseDtr() { SetModemLine(&SerialLine::SetDtr, true, "DTR High"); }
void CSerialPort::DropDtr() { SetModemLine(&SerialLine::SetDtr, false, "DTR Low"); }
void CSerialPort::RaiseRts() { SetModemLine(&SerialLine::SetRts, true, "RTS High"); }
void CSerialPort::DropRts() { SetModemLine(&SerialLine::SetRts, false, "RTS Low"); }

void CSerialPort::StampCts() { m_lastEventMs = NowMs(); }

BOOL CSerialPort::IsCtsSilent() const {
    if (!m_hasWritten) return FALSE;
    return m_lastEventMs < m_lastWriteMs && NowMs() - m_lastWriteMs >= kSilenceMs ? TRUE : FALSE;
}

void CSerialPort::LogLine(const std::string& text) {
    if (m_log) m_log.WriteLine(GetLocalTime(), m_variant.logMilliseconds, text);
}
