// The serial line on a device node: POSIX termios, non-blocking I/O, poll.
//
// The wait polls the device and an eventfd that Interrupt writes to. Where
// the device has modem lines, the wait wakes every kCtsPollMs to look at CTS
// (the driver's change counter where it keeps one, else the line's state),
// which costs next to nothing while idle. Time-outs are counted in poll
// slices, so no clock is read; a slice that ends early counts whole, so a
// wait or a write never lasts longer than its time-out.
//
// A device counts as vanished when poll reports a hang-up or an error, when
// a read or write fails with EIO, or when its path no longer names it (the
// node or the link to it removed, or another device under the name): a
// quiet wait looks at the path once every kNodeCheckMs.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/serial_backend.h"
#include "platform/thread.h"

namespace plat {

namespace {

constexpr int kCtsPollMs = 20;
constexpr int kNodeCheckMs = 1000;
constexpr int kWriteSliceMs = 10;

bool SpeedConstant(int baud, speed_t& speed) {
    static const struct {
        int baud;
        speed_t speed;
    } kSpeeds[] = {
        {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
        {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto& s : kSpeeds) {
        if (s.baud == baud) {
            speed = s.speed;
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsStandardBaudRate(int baud) {
    speed_t speed;
    return SpeedConstant(baud, speed);
}

namespace {

class DeviceLine : public SerialBackend {
public:
    DeviceLine(std::string path, int fd, int wakeFd, bool readOnly)
        : m_path(std::move(path)), m_fd(fd), m_wakeFd(wakeFd), m_readOnly(readOnly) {
        int bits = 0;
        m_modem = ioctl(m_fd, TIOCMGET, &bits) == 0;
        if (m_modem) {
            serial_icounter_struct counts{};
            m_haveCounter = ioctl(m_fd, TIOCGICOUNT, &counts) == 0;
            m_lastCtsCount = counts.cts;
            m_lastCts = (bits & TIOCM_CTS) != 0;
        }
        struct stat node {};
        if (fstat(m_fd, &node) == 0) m_device = node.st_rdev;
    }

    ~DeviceLine() override {
        ioctl(m_fd, TIOCNXCL);
        close(m_fd);  // also releases the lock
        close(m_wakeFd);
    }

    std::string DevicePath() const override { return m_path; }

    bool Configure(int baud, char parity, int dataBits, int stopBits) override {
        speed_t speed;
        if (!SpeedConstant(baud, speed)) return false;
        termios tio{};
        if (tcgetattr(m_fd, &tio) != 0) return false;
        MakeRaw(tio);
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
        static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
        tio.c_cflag |= kSizes[dataBits - 5];
        if (parity != 'N') tio.c_cflag |= PARENB;
        if (parity == 'O') tio.c_cflag |= PARODD;
        if (stopBits == 2) tio.c_cflag |= CSTOPB;
        if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return false;
        return tcsetattr(m_fd, TCSANOW, &tio) == 0;
    }

    size_t Read(char* buffer, size_t size) override {
        for (;;) {
            const ssize_t n = read(m_fd, buffer, size);
            if (n > 0) return static_cast<size_t>(n);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EIO) m_vanished = true;
            return 0;
        }
    }

    size_t BytesWaiting() override {
        int n = 0;
        return ioctl(m_fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
    }

    unsigned WaitEvent(int64_t timeoutMs) override {
        if (m_vanished) return SERIAL_EV_VANISHED | (TakeInterrupt() ? SERIAL_EV_INTERRUPT : 0u);
        BlockingScope blocking;
        int64_t left = timeoutMs;
        for (;;) {
            int slice = -1;
            if (left >= 0) slice = static_cast<int>(std::min<int64_t>(left, 1 << 30));
            if (slice < 0 || slice > kNodeCheckMs) slice = kNodeCheckMs;
            if (m_modem && slice > kCtsPollMs) slice = kCtsPollMs;
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            const int n = poll(fds, 2, slice);
            if (n < 0 && errno != EINTR) return SERIAL_EV_VANISHED;
            unsigned bits = 0;
            if (n > 0) {
                if ((fds[1].revents & POLLIN) && TakeInterrupt()) bits |= SERIAL_EV_INTERRUPT;
                if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                    m_vanished = true;
                    bits |= SERIAL_EV_VANISHED;
                    if (BytesWaiting() > 0) bits |= SERIAL_EV_RXCHAR;
                } else if (fds[0].revents & POLLIN) {
                    bits |= SERIAL_EV_RXCHAR;
                }
            }
            if (m_modem && CtsChanged()) bits |= SERIAL_EV_CTS;
            if (bits == 0 && n == 0 && NodeGone(slice)) {
                m_vanished = true;
                bits |= SERIAL_EV_VANISHED;
            }
            if (bits != 0) return bits;
            if (left >= 0 && n >= 0) {
                left -= slice;
                if (left <= 0) return 0;
            }
        }
    }

    void Interrupt() override {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof one);
    }

    size_t Write(std::string_view bytes, int64_t timeoutMs) override {
        if (m_readOnly || m_vanished) return 0;
        size_t done = 0;
        int64_t left = timeoutMs;
        while (done < bytes.size()) {
            const ssize_t n = write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) {
                if (errno == EIO) m_vanished = true;
                break;
            }
            if (left == 0) break;
            const int slice = left < 0 ? kWriteSliceMs : static_cast<int>(std::min<int64_t>(left, kWriteSliceMs));
            pollfd fd = {m_fd, POLLOUT, 0};
            {
                BlockingScope blocking;
                if (poll(&fd, 1, slice) < 0 && errno != EINTR) break;
            }
            if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) break;
            if (left > 0) left = std::max<int64_t>(0, left - slice);
        }
        return done;
    }

    bool Purge(bool input, bool output) override {
        if (!input && !output) return true;
        return tcflush(m_fd, input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH) == 0;
    }

    bool SetDtr(bool on) override { return SetModemBit(TIOCM_DTR, on); }
    bool SetRts(bool on) override { return SetModemBit(TIOCM_RTS, on); }

    bool SetBreak(bool on) override {
        if (!m_modem) return true;
        return ioctl(m_fd, on ? TIOCSBRK : TIOCCBRK) == 0;
    }

    bool GetCts() override {
        int bits = 0;
        return m_modem && ioctl(m_fd, TIOCMGET, &bits) == 0 && (bits & TIOCM_CTS) != 0;
    }

    bool HasModemLines() const override { return m_modem; }

    static void MakeRaw(termios& tio) {
        cfmakeraw(&tio);
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        tio.c_cflag &= ~CRTSCTS;
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
    }

private:
    bool SetModemBit(int bit, bool on) {
        if (!m_modem) return true;
        return ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
    }

    bool TakeInterrupt() {
        uint64_t count = 0;
        return read(m_wakeFd, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
    }

    // Called by the waiting thread only, after a quiet poll slice: once every
    // kNodeCheckMs of them, whether the path no longer names the device.
    bool NodeGone(int sliceMs) {
        m_quietMs += sliceMs;
        if (m_quietMs < kNodeCheckMs) return false;
        m_quietMs = 0;
        struct stat node {};
        if (stat(m_path.c_str(), &node) != 0) return errno == ENOENT || errno == ENOTDIR;
        return m_device != 0 && node.st_rdev != m_device;
    }

    // Called by the waiting thread only.
    bool CtsChanged() {
        if (m_haveCounter) {
            serial_icounter_struct counts{};
            if (ioctl(m_fd, TIOCGICOUNT, &counts) != 0 || counts.cts == m_lastCtsCount) return false;
            m_lastCtsCount = counts.cts;
            return true;
        }
        int bits = 0;
        if (ioctl(m_fd, TIOCMGET, &bits) != 0) return false;
        const bool cts = (bits & TIOCM_CTS) != 0;
        if (cts == m_lastCts) return false;
        m_lastCts = cts;
        return true;
    }

    const std::string m_path;
    const int m_fd;
    const int m_wakeFd;
    const bool m_readOnly;
    bool m_modem = false;
    bool m_haveCounter = false;
    int m_lastCtsCount = 0;
    bool m_lastCts = false;
    dev_t m_device = 0;  // the device number of the node opened
    int m_quietMs = 0;   // quiet poll time since the path was last looked at
    std::atomic<bool> m_vanished{false};
};

}  // namespace

int OpenDeviceLine(const std::string& path, bool readOnly, std::unique_ptr<SerialBackend>& line) {
    const int fd = open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    termios tio{};
    if (!isatty(fd)) {
        error = ENOTTY;
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    } else if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
        error = errno;
    } else if (tcgetattr(fd, &tio) != 0) {
        error = errno;
    } else {
        DeviceLine::MakeRaw(tio);
        if (tcsetattr(fd, TCSANOW, &tio) != 0) error = errno;
    }
    const int wakeFd = error == 0 ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (error == 0 && wakeFd < 0) error = errno;
    if (error != 0) {
        close(fd);
        return error;
    }
    line = std::make_unique<DeviceLine>(path, fd, wakeFd, readOnly);
    return 0;
}

}  // namespace plat
