// SerialLine: picks the kind of line that a COM number names and checks the
// line settings; the work is done by the backends (serial_device.cpp,
// serial_virtual.cpp).
#include "platform/serial.h"

#include <cctype>
#include <cerrno>

#include "platform/serial_backend.h"

namespace plat {

// The checks run in the order of the parameters and the first refusal wins: with a standard rate,
// parity 'X' and 9 data bits give Parity, not DataBits. The parity is compared in upper case on a
// local copy, so 'e' passes as 'E'.
LineSetting RefusedLineSetting(int baud, char parity, int dataBits, int stopBits) {
    const char p = static_cast<char>(std::toupper(static_cast<unsigned char>(parity)));
    if (!IsStandardBaudRate(baud)) return LineSetting::Baud;
    if (p != 'N' && p != 'E' && p != 'O') return LineSetting::Parity;
    if (dataBits < 5 || dataBits > 8) return LineSetting::DataBits;
    if (stopBits != 1 && stopBits != 2) return LineSetting::StopBits;
    return LineSetting::None;
}

// The caller's parity is rewritten only once every setting has passed, so a refused call leaves it
// as it was.
bool ValidLineSettings(int baud, char& parity, int dataBits, int stopBits) {
    if (RefusedLineSetting(baud, parity, dataBits, stopBits) != LineSetting::None) return false;
    parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parity)));
    return true;
}

// The 1 is the start bit: 'N', 8, 1 gives 10 and 'E', 7, 2 gives 11. Parity must already be upper
// case, since 'n' would count as a parity bit.
int BitsPerByte(char parity, int dataBits, int stopBits) {
    return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits;
}

int ComNumberFromName(std::string_view name) {
    if (name.substr(0, 4) == "\\\\.\\") name.remove_prefix(4);
    // At most four digits can follow "COM", so n stays within 9999 and cannot overflow. "COM0"
    // passes the checks but gives 0, the same as a refused name.
    if (name.size() < 4 || name.size() > 7) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    int n = 0;
    for (char c : name.substr(3)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string SerialDevicePath(int comNumber) {
    if (comNumber <= 0) return {};
    if (IsVirtualDeviceAttached(comNumber)) return "virtual:COM" + std::to_string(comNumber);
    return MappedDevicePath(SystemSerialPlaces(), comNumber);
}

SerialLine::SerialLine() = default;

SerialLine::~SerialLine() { Close(); }

int SerialLine::Open(int comNumber, SerialAccess access) {
    Close();
    if (comNumber <= 0) return ENOENT;
    const bool readOnly = access == SerialAccess::ReadOnly;
    std::unique_ptr<SerialBackend> line;
    int error = OpenVirtualLine(comNumber, readOnly, line);
    // Only ENOENT, no virtual device at this number, leads on to the device node. Any other error
    // is returned, so a virtual device that refuses never lets a real port with its number open
    // instead.
    if (error == ENOENT) {
        const std::string path = MappedDevicePath(SystemSerialPlaces(), comNumber);
        if (path.empty()) return ENOENT;
        error = OpenDeviceLine(path, readOnly, line);
    }
    if (error != 0) return error;
    // Both members are set only after success. A failed Open therefore leaves the line closed with
    // number 0, even if it was open before.
    m_backend = std::move(line);
    m_comNumber = comNumber;
    return 0;
}

void SerialLine::Close() {
    m_backend.reset();
    m_comNumber = 0;
}

bool SerialLine::IsOpen() const { return m_backend != nullptr; }

int SerialLine::GetComNumber() const { return m_comNumber; }

std::string SerialLine::GetDevicePath() const { return m_backend ? m_backend->DevicePath() : std::string(); }

bool SerialLine::Configure(int baud, char parity, int dataBits, int stopBits) {
    if (!m_backend || !ValidLineSettings(baud, parity, dataBits, stopBits)) return false;
    return m_backend->Configure(baud, parity, dataBits, stopBits);
}

size_t SerialLine::Read(char* buffer, size_t size) {
    return m_backend && size > 0 ? m_backend->Read(buffer, size) : 0;
}

std::string SerialLine::ReadAvailable() {
    std::string bytes;
    ReadAvailable(bytes);
    return bytes;
}

size_t SerialLine::ReadAvailable(std::string& bytes) {
    const size_t before = bytes.size();
    for (;;) {
        // Straight into the buffer's room, until a read finds nothing. A
        // short read does not mean the line is empty: a tty hands over at
        // most its line discipline's 4 KiB a read, and the kernel's buffers
        // behind it refill that as soon as a read makes room. A line faster
        // than the reads still ends the call after kMost bytes.
        constexpr size_t kChunk = 4096, kMost = 1 << 20;
        const size_t at = bytes.size();
        // The string grows by a full chunk for the read and is then cut to the bytes received, so
        // earlier content stays. With 5000 bytes waiting, reads of 4096, 904 and 0 could return
        // 5000.
        bytes.resize(at + kChunk);
        const size_t n = Read(bytes.data() + at, kChunk);
        bytes.resize(at + n);
        // The limit counts this call's bytes only; 256 full chunks reach it exactly.
        if (n == 0 || bytes.size() - before >= kMost) return bytes.size() - before;
    }
}

size_t SerialLine::BytesWaiting() { return m_backend ? m_backend->BytesWaiting() : 0; }

unsigned SerialLine::WaitEvent(int64_t timeoutMs) {
    // A closed line answers at once, even for an endless wait; 0 would look like a time-out and
    // keep a reader looping.
    return m_backend ? m_backend->WaitEvent(timeoutMs) : SERIAL_EV_VANISHED;
}

void SerialLine::Interrupt() {
    // The pointer is used without a lock, so Close, which destroys the backend, must not run
    // meanwhile.
    if (m_backend) m_backend->Interrupt();
}

size_t SerialLine::Write(std::string_view bytes, int64_t timeoutMs) {
    return m_backend && !bytes.empty() ? m_backend->Write(bytes, timeoutMs) : 0;
}

bool SerialLine::Purge(bool input, bool output) { return m_backend && m_backend->Purge(input, output); }

bool SerialLine::SetDtr(bool on) { return m_backend && m_backend->SetDtr(on); }

bool SerialLine::SetRts(bool on) { return m_backend && m_backend->SetRts(on); }

bool SerialLine::SetBreak(bool on) { return m_backend && m_backend->SetBreak(on); }

// False can mean CTS is off, no modem lines or a closed line; HasModemLines tells the first from
// the others.
bool SerialLine::GetCts() { return m_backend && m_backend->GetCts(); }

bool SerialLine::HasModemLines() const { return m_backend && m_backend->HasModemLines(); }

}  // namespace plat
