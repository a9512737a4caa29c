#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/serial_backend.h"
#include "platform/serial_virtual.h"
#include "platform/thread.h"
#include "tests/support/temp_home.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for its lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

void WritePortsFile(const TempHome& home, const std::string& text) {
    fs::create_directories(home.ConfigFolder() + "/KVR");
    std::ofstream(home.ConfigFolder() + "/KVR/ports.ini", std::ios::binary) << text;
}

double ThreadCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// A pseudo-terminal whose slave side is COM7 through the ports file (and
// COM8 through a symbolic link to it); the test holds the master side.
class PtyLine : public ::testing::Test {
protected:
    void SetUp() override {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(grantpt(m_master), 0);
        ASSERT_EQ(unlockpt(m_master), 0);
        m_slave = ptsname(m_master);
        const std::string link = m_home.Path() + "/by-id-link";
        fs::create_symlink(m_slave, link);
        WritePortsFile(m_home, "[Ports]\r\nCOM7=" + m_slave + "\r\nCOM8=" + link + "\r\nCOM9=" + m_home.ConfigFolder() +
                                   "/KVR/ports.ini\r\n");
    }
    void TearDown() override { CloseMaster(); }

    void CloseMaster() {
        if (m_master >= 0) close(m_master);
        m_master = -1;
    }
    std::string ReadMaster(size_t count) {
        std::string got;
        char buffer[512];
        for (int tries = 0; got.size() < count && tries < 200; ++tries) {
            pollfd fd = {m_master, POLLIN, 0};
            if (poll(&fd, 1, 20) > 0) {
                const ssize_t n = read(m_master, buffer, sizeof buffer);
                if (n > 0) got.append(buffer, static_cast<size_t>(n));
            }
        }
        return got;
    }
    std::string ReadLine(SerialLine& line, size_t count) {
        std::string got;
        for (int tries = 0; got.size() < count && tries < 100; ++tries) {
            if (line.WaitEvent(100) & SERIAL_EV_RXCHAR) got += line.ReadAvailable();
        }
        return got;
    }

    TempHome m_home;
    int m_master = -1;
    std::string m_slave;
};

TEST_F(PtyLine, BytesBothWaysInOrderAndUnchanged) {
    SerialLine line;
    ASSERT_EQ(line.Open(7), 0);
    EXPECT_EQ(line.GetDevicePath(), m_slave);
    EXPECT_FALSE(line.Configure(19200, 'M', 8, 1));
    EXPECT_FALSE(line.Configure(19200, 'N', 9, 1));
    EXPECT_FALSE(line.Configure(12345, 'N', 8, 1));
    ASSERT_TRUE(line.Configure(19200, 'e', 7, 2));

    // The settings reached the terminal (a second descriptor, not locked, reads them).
    const int probe = open(m_slave.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(probe, &tio), 0);
    close(probe);
    EXPECT_EQ(cfgetospeed(&tio), B19200);
    EXPECT_EQ(tio.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));  // a pseudo-terminal keeps 8 bits, no parity
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    ASSERT_TRUE(line.Configure(115200, 'N', 8, 1));

    EXPECT_EQ(line.Write("0XU\r\n", 1000), 5u);
    EXPECT_EQ(ReadMaster(5), "0XU\r\n");

    // Every byte value arrives, in order, untranslated (CR, XON/XOFF, NUL, DEL).
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    ASSERT_EQ(write(m_master, all.data(), all.size()), 256);
    EXPECT_EQ(ReadLine(line, 256), all);
    EXPECT_EQ(line.BytesWaiting(), 0u);
    EXPECT_EQ(line.WaitEvent(0), 0u);
}

// A backlog of several times what one read of a tty gives (a reader that
// was kept from the line for a while) comes whole in one ReadAvailable:
// none of it stays behind for the kernel to refuse the line's next bytes.
TEST_F(PtyLine, OneReadTakesTheWholeBacklog) {
    SerialLine line;
    ASSERT_EQ(line.Open(7), 0);
    ASSERT_TRUE(line.Configure(115200, 'N', 8, 1));
    std::string backlog;
    for (int n = 0; backlog.size() < 16 * 1024; ++n) backlog += std::to_string(n) + ",ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n";
    // As much as the pseudo-terminal holds (it refuses the rest, as a full serial port would).
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    size_t written = 0;
    while (written < backlog.size()) {
        const ssize_t n = write(m_master, backlog.data() + written, backlog.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    backlog.resize(written);
    ASSERT_GT(written, 2u * 4096) << "the line holds several reads' worth";
    ASSERT_NE(line.WaitEvent(5000) & SERIAL_EV_RXCHAR, 0u);
    std::string got;
    EXPECT_EQ(line.ReadAvailable(got), backlog.size());
    EXPECT_EQ(got, backlog);
}

TEST_F(PtyLine, SecondOpenOfTheSamePortIsRefused) {
    SerialLine first;
    ASSERT_EQ(first.Open(7), 0);
    SerialLine second;
    EXPECT_EQ(second.Open(7), EBUSY);
    EXPECT_EQ(second.Open(8), EBUSY);  // the same device through a link
    EXPECT_FALSE(second.IsOpen());
    first.Close();
    EXPECT_EQ(second.Open(8), 0);
}

TEST_F(PtyLine, OpenFailures) {
    SerialLine line;
    EXPECT_EQ(line.Open(0), ENOENT);
    EXPECT_EQ(line.Open(99), ENOENT);
    EXPECT_EQ(line.Open(9), ENOTTY);  // the ports file names a plain file
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(line.WaitEvent(0), SERIAL_EV_VANISHED);
    EXPECT_EQ(line.Write("x", 10), 0u);
}

TEST_F(PtyLine, ModemLineCallsAreSkippedOnAPseudoTerminal) {
    SerialLine line;
    ASSERT_EQ(line.Open(7), 0);
    EXPECT_FALSE(line.HasModemLines());
    EXPECT_TRUE(line.SetDtr(true));
    EXPECT_TRUE(line.SetDtr(false));
    EXPECT_TRUE(line.SetRts(true));
    EXPECT_TRUE(line.SetRts(false));
    EXPECT_TRUE(line.SetBreak(true));
    EXPECT_TRUE(line.SetBreak(false));
    EXPECT_FALSE(line.GetCts());
    EXPECT_TRUE(line.Purge(true, true));
}

TEST_F(PtyLine, ReadOnlyLineReadsAndRefusesWrites) {
    SerialLine line;
    ASSERT_EQ(line.Open(7, SerialAccess::ReadOnly), 0);
    ASSERT_TRUE(line.Configure(19200, 'N', 8, 1));
    EXPECT_EQ(line.Write("x", 100), 0u);
    ASSERT_EQ(write(m_master, "M1\r\n", 4), 4);
    EXPECT_EQ(ReadLine(line, 4), "M1\r\n");
}

TEST_F(PtyLine, InterruptEndsAWaitFromAnotherThreadAndIsConsumed) {
    SerialLine line;
    ASSERT_EQ(line.Open(7), 0);
    line.Interrupt();  // before the wait: the next wait takes it
    EXPECT_EQ(line.WaitEvent(INFINITE_WAIT), SERIAL_EV_INTERRUPT);
    EXPECT_EQ(line.WaitEvent(0), 0u);

    Event waiting;
    unsigned result = 0;
    Thread reader;
    reader.Start([&] {
        waiting.Set();
        result = line.WaitEvent(INFINITE_WAIT);
    });
    WaitFor(waiting, INFINITE_WAIT);
    line.Interrupt();
    ASSERT_TRUE(reader.Join(5000));
    EXPECT_EQ(result, SERIAL_EV_INTERRUPT);
}

TEST_F(PtyLine, VanishedPortIsReportedByEveryWaitWithoutSpinning) {
    SerialLine line;
    ASSERT_EQ(line.Open(7), 0);
    const double idleStart = ThreadCpuMs();
    EXPECT_EQ(line.WaitEvent(200), 0u);  // idle: sleeps, no spinning
    EXPECT_LT(ThreadCpuMs() - idleStart, 50.0);

    CloseMaster();
    EXPECT_EQ(line.WaitEvent(5000) & SERIAL_EV_VANISHED, SERIAL_EV_VANISHED);
    const double vanishedStart = ThreadCpuMs();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(line.WaitEvent(INFINITE_WAIT), SERIAL_EV_VANISHED);
    EXPECT_LT(ThreadCpuMs() - vanishedStart, 50.0);
    EXPECT_EQ(line.Write("x", 100), 0u);
    line.Interrupt();
    EXPECT_EQ(line.WaitEvent(INFINITE_WAIT), SERIAL_EV_VANISHED | SERIAL_EV_INTERRUPT);
}

// A device whose path no longer names it (its by-id link removed, or another
// device under the name) has vanished, even while its side stays open; a
// quiet line whose path still names it only times out.
TEST_F(PtyLine, APathThatNoLongerNamesTheDeviceMeansItVanished) {
    const std::string link = m_home.Path() + "/by-id-link";
    SerialLine line;
    ASSERT_EQ(line.Open(8), 0);
    EXPECT_EQ(line.WaitEvent(1500), 0u);
    fs::remove(link);
    EXPECT_EQ(line.WaitEvent(5000), SERIAL_EV_VANISHED);

    fs::create_symlink(m_slave, link);
    ASSERT_EQ(line.Open(8), 0);
    fs::remove(link);
    fs::create_symlink("/dev/null", link);
    EXPECT_EQ(line.WaitEvent(5000), SERIAL_EV_VANISHED);
    EXPECT_EQ(line.WaitEvent(INFINITE_WAIT), SERIAL_EV_VANISHED);
}

// --- COM numbers and the port list -------------------------------------------

TEST(SerialNames, ComNumbersFromNamesAndTtyNames) {
    const struct {
        const char* name;
        int number;
    } names[] = {{"COM1", 1}, {"com12", 12}, {"\\\\.\\COM10", 10}, {"COM", 0}, {"COM1x", 0},
                 {"LPT1", 0}, {"", 0},       {" COM3", 0}},
      ttys[] = {{"ttyS0", 1},   {"ttyS3", 4},     {"ttyS4", 0},    {"ttyUSB0", 5}, {"ttyUSB7", 12},
                {"ttyUSB8", 0}, {"ttyACM0", 13},  {"ttyACM3", 16}, {"ttyACM4", 0}, {"tty1", 0},
                {"ttyUSB", 0},  {"ttyUSB0x", 0},  {"ttyAMA0", 0}};
    for (const auto& c : names) EXPECT_EQ(ComNumberFromName(c.name), c.number) << c.name;
    for (const auto& c : ttys) EXPECT_EQ(BuiltInComNumber(c.name), c.number) << c.name;
}

TEST(SerialNames, PortsFileSection) {
    TempHome home;
    WritePortsFile(home, 
        "[Other]\nCOM1=/dev/wrong\n"
        " [ ports ] \r\n"
        "; comment\r\n"
        "  com7 =  /dev/pts/3  \r\n"
        "COM7=/dev/second\n"
        "COM0=/dev/zero\nnot a line\nLPT1=/dev/lp0\nCOM8=\n"
        "\\\\.\\COM12=/dev/serial/by-id/usb-x\n"
        "COM13=\"/dev/ttyACM0\"\n"
        "[Next]\nCOM9=/dev/ttyS9\n");
    const auto ports = ReadPortsFile(home.ConfigFolder() + "/KVR/ports.ini");
    const std::map<int, std::string> expected = {{7, "/dev/pts/3"}, {12, "/dev/serial/by-id/usb-x"}, {13, "/dev/ttyACM0"}};
    EXPECT_EQ(ports, expected);
}

// A made-up /sys/class/tty and /dev: a machine port, a placeholder port,
// a USB adapter, a USB device that the ports file renames, a terminal; and
// beyond the built-in mapping: an adapter with a serial number (by-id and
// by-path links), one without (its by-id name is its model's), one without
// links and with a product text that holds "(COM", an on-board UART, a
// Bluetooth link, a machine port that answers and one that does not.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path root = m_home.Path();
        m_places.sysClassTty = (root / "sys/class/tty").string();
        m_places.devDir = (root / "dev").string();
        fs::create_directories(root / "dev/serial/by-id");
        fs::create_directories(root / "dev/serial/by-path");
        Port("ttyS0", root / "sys/devices/pnp0/00:04", "4");
        Port("ttyS1", root / "sys/devices/platform/serial8250", "0");
        Port("ttyUSB0", root / "sys/devices/usb1/1-1/1-1:1.0/ttyUSB0");
        UsbDevice("1-1", "FTDI", "FT232R USB UART", "");
        Port("ttyACM0", root / "sys/devices/usb1/1-2/1-2:1.0");
        UsbDevice("1-2", "", "Weather Station", "");
        fs::create_directories(root / "sys/class/tty/tty1");
        fs::create_symlink("../../ttyACM0", root / "dev/serial/by-id/usb-ws");
        m_link = (root / "dev/serial/by-id/usb-ws").string();
        m_places.portsFile = {{9, m_link}, {20, (root / "dev/missing").string()}};

        Port("ttyUSB8", UsbInterface("1-3", "ttyUSB8"));
        UsbDevice("1-3", "FTDI", "FT232R USB UART", "A1B2C3");
        m_serialById = Link("by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "ttyUSB8");
        Link("by-path/pci-0000:00:14.0-usb-0:3:1.0-port0", "ttyUSB8");
        Port("ttyUSB9", UsbInterface("1-4", "ttyUSB9"));
        UsbDevice("1-4", "1a86", "USB Serial", "");
        Link("by-id/usb-1a86_USB_Serial-if00-port0", "ttyUSB9");
        m_byPath = Link("by-path/pci-0000:00:14.0-usb-0:4:1.0-port0", "ttyUSB9");
        Port("ttyUSB10", UsbInterface("1-5", "ttyUSB10"));
        UsbDevice("1-5", "", "Serial (COM3) Adapter\n", "");
        Port("ttyAMA0", root / "sys/devices/platform/fe201000.serial", "32");
        fs::create_directories(root / "sys/class/tty/rfcomm0");  // the kernel gives a Bluetooth link no device
        std::ofstream(root / "dev/rfcomm0");
        Port("ttyS4", root / "sys/devices/platform/serial8250", "0");
        Port("ttyS5", root / "sys/devices/pci0000:00/0000:00:1c.0/0000:02:00.0", "4");
    }

    // A tty of the hardware: its class entry, its device link and node.
    void Port(const std::string& name, const fs::path& deviceDir, const char* type = nullptr) {
        const fs::path root = m_home.Path();
        fs::create_directories(root / "sys/class/tty" / name);
        fs::create_directories(deviceDir);
        fs::create_directory_symlink(deviceDir, root / "sys/class/tty" / name / "device");
        if (type) std::ofstream(root / "sys/class/tty" / name / "type") << type << "\n";
        std::ofstream(root / "dev" / name);
    }
    fs::path UsbInterface(const std::string& device, const std::string& tty) const {
        return fs::path(m_home.Path()) / "sys/devices/usb1" / device / (device + ":1.0") / tty;
    }
    void UsbDevice(const std::string& device, const std::string& maker, const std::string& product,
                   const std::string& serial) const {
        const fs::path dir = fs::path(m_home.Path()) / "sys/devices/usb1" / device;
        fs::create_directories(dir);
        std::ofstream(dir / "product") << product << "\n";
        if (!maker.empty()) std::ofstream(dir / "manufacturer") << maker << "\n";
        if (!serial.empty()) std::ofstream(dir / "serial") << serial << "\n";
    }
    // A link of /dev/serial to a device node, as udev makes it; its path.
    std::string Link(const std::string& name, const std::string& tty) const {
        const fs::path link = fs::path(m_places.devDir) / "serial" / name;
        fs::remove(link);
        fs::create_symlink("../../" + tty, link);
        return link.string();
    }
    std::string Node(const std::string& name) const { return m_places.devDir + "/" + name; }

    TempHome m_home;
    SerialPlaces m_places;
    std::string m_link;
    std::string m_serialById;
    std::string m_byPath;
};

TEST_F(FakeSysfs, PresentPortsWithFriendlyNames) {
    const auto ports = ListDevicePorts(m_places);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].portName, "COM1");
    EXPECT_EQ(ports[0].devicePath, m_places.devDir + "/ttyS0");
    EXPECT_EQ(ports[0].friendlyName, "Communications Port on ttyS0 (COM1)");
    EXPECT_EQ(ports[1].portName, "COM5");
    EXPECT_EQ(ports[1].description, "FTDI FT232R USB UART");
    EXPECT_EQ(ports[1].friendlyName, "FTDI FT232R USB UART on ttyUSB0 (COM5)");
    EXPECT_EQ(ports[2].comNumber, 9);  // the ports file's number replaces COM13
    EXPECT_EQ(ports[2].devicePath, m_link);
    EXPECT_EQ(ports[2].friendlyName, "Weather Station on " + m_link + " (COM9)");
}

TEST_F(FakeSysfs, NumbersMapToPaths) {
    EXPECT_EQ(MappedDevicePath(m_places, 1), m_places.devDir + "/ttyS0");
    EXPECT_EQ(MappedDevicePath(m_places, 5), m_places.devDir + "/ttyUSB0");
    EXPECT_EQ(MappedDevicePath(m_places, 9), m_link);
    EXPECT_EQ(MappedDevicePath(m_places, 13), "");  // that device has the ports file's number
    EXPECT_EQ(MappedDevicePath(m_places, 17), "");
    m_places.portsFile[5] = "/dev/pts/4";  // the ports file wins over the built-in number
    EXPECT_EQ(MappedDevicePath(m_places, 5), "/dev/pts/4");
}

// Ports beyond the built-in mapping get the lowest numbers from COM17 on that
// the ports file leaves free, in the order of their names, each under its
// most stable path.
TEST_F(FakeSysfs, PortsBeyondTheMappingAreNumberedUnderTheirStablePaths) {
    const std::map<int, std::string> entries = NewPortEntries(m_places);
    const std::map<int, std::string> expected = {
        {17, Node("rfcomm0")},
        {18, Node("ttyAMA0")},
        {19, Node("ttyS5")},     // ttyS4 has no hardware; 20 is the ports file's
        {21, m_serialById},      // a serial number: the link that follows the adapter
        {22, m_byPath},          // none: its by-id name is any such adapter's, so the socket's
        {23, Node("ttyUSB10")},  // ttyUSB10 after ttyUSB9; no link at all
    };
    EXPECT_EQ(entries, expected);

    m_places.portsFile.insert(entries.begin(), entries.end());
    EXPECT_TRUE(NewPortEntries(m_places).empty());
    std::map<int, std::string> friendly;
    for (const SerialPortInfo& port : ListDevicePorts(m_places)) friendly[port.comNumber] = port.friendlyName;
    EXPECT_EQ(friendly.size(), 9u);
    EXPECT_EQ(friendly[17], "Bluetooth Serial Port on " + Node("rfcomm0") + " (COM17)");
    EXPECT_EQ(friendly[18], "Communications Port on " + Node("ttyAMA0") + " (COM18)");
    EXPECT_EQ(friendly[21], "FTDI FT232R USB UART on " + m_serialById + " (COM21)");
    EXPECT_EQ(friendly[22], "1a86 USB Serial on " + m_byPath + " (COM22)");
    // The device's own text holds no "(COM" that a reader of the name would take for the port.
    EXPECT_EQ(friendly[23], "Serial [COM3) Adapter on " + Node("ttyUSB10") + " (COM23)");
    EXPECT_EQ(MappedDevicePath(m_places, 21), m_serialById);
}

// ListSerialPorts enters the new numbers in the ports file: an adapter that
// comes back under another kernel name, inside the built-in range too, keeps
// its number; a new one takes the next free number.
TEST_F(FakeSysfs, AnAdapterKeepsItsNumberWhenItIsPluggedInAgain) {
    ScopedEnv root("KVR_SERIAL_ROOT", m_home.Path());
    auto numberOf = [](const std::string& path) {
        for (const SerialPortInfo& port : ListSerialPorts())
            if (port.devicePath == path) return port.comNumber;
        return 0;
    };
    ASSERT_EQ(numberOf(m_serialById), 20);  // 17 to 19 as above; the ports file is empty
    EXPECT_EQ(ReadPortsFile(GetPortsFilePath()).at(20), m_serialById);

    // Unplugged, plugged in again as ttyUSB3 (COM8 by the built-in mapping),
    // and another adapter of the kind as ttyUSB8.
    fs::remove_all(m_places.sysClassTty + "/ttyUSB8");
    fs::remove(Node("ttyUSB8"));
    Port("ttyUSB3", UsbInterface("1-3", "ttyUSB3"));
    Link("by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "ttyUSB3");
    Port("ttyUSB8", UsbInterface("1-6", "ttyUSB8"));
    UsbDevice("1-6", "FTDI", "FT232R USB UART", "Z9");
    const std::string second = Link("by-id/usb-FTDI_FT232R_USB_UART_Z9-if00-port0", "ttyUSB8");

    EXPECT_EQ(numberOf(m_serialById), 20);
    EXPECT_EQ(numberOf(second), 23);
    EXPECT_EQ(numberOf(Node("ttyUSB3")), 0);  // no second number for it
    EXPECT_EQ(SerialDevicePath(20), m_serialById);
    EXPECT_EQ(SerialDevicePath(8), "");
}

// Where the ports file cannot be written, the numbers hold for the run.
TEST_F(FakeSysfs, NumbersHoldForTheRunWhenThePortsFileCannotBeWritten) {
    ScopedEnv root("KVR_SERIAL_ROOT", m_home.Path());
    fs::create_directories(GetPortsFilePath());  // a folder in its place: neither read nor written
    std::vector<std::pair<int, std::string>> first, second;
    for (const SerialPortInfo& port : ListSerialPorts()) first.emplace_back(port.comNumber, port.devicePath);
    for (const SerialPortInfo& port : ListSerialPorts()) second.emplace_back(port.comNumber, port.devicePath);
    EXPECT_EQ(first, second);
    EXPECT_EQ(SerialDevicePath(17), Node("rfcomm0"));
    EXPECT_EQ(SerialDevicePath(20), m_serialById);
}

// --- The virtual line --------------------------------------------------------

// A device that records what it receives and answers every request line
// ("...\r\n") with a scripted answer as soon as the request is complete.
class EchoDevice : public VirtualSerialDevice {
public:
    struct Received {
        std::string bytes;
        int64_t atMs;
    };
    std::vector<Received> received;
    std::string answer = "OK\r\n";
    std::vector<std::string> settings;
    std::vector<std::pair<bool, bool>> modemLines;
    std::string spontaneous;  // sent at sendAtMs
    int64_t sendAtMs = INT64_MAX;

    void OnHostBytes(std::string_view bytes, int64_t nowMs) override {
        std::lock_guard lock(mutex);
        received.push_back({std::string(bytes), nowMs});
        m_request += bytes;
        if (m_request.size() >= 2 && m_request.compare(m_request.size() - 2, 2, "\r\n") == 0) {
            m_request.clear();
            m_pending += answer;
            m_wakeMs = nowMs;
        }
    }
    void OnLineSettings(int baud, char parity, int dataBits, int stopBits) override {
        settings.push_back(std::to_string(baud) + parity + std::to_string(dataBits) + std::to_string(stopBits));
    }
    void OnModemLines(bool dtr, bool rts) override { modemLines.emplace_back(dtr, rts); }
    int64_t NextWakeMs() override {
        std::lock_guard lock(mutex);
        return std::min(m_wakeMs, sendAtMs);
    }
    std::string Poll(int64_t nowMs) override {
        std::lock_guard lock(mutex);
        if (nowMs >= sendAtMs) {
            m_pending += spontaneous;
            sendAtMs = INT64_MAX;
        }
        m_wakeMs = INT64_MAX;
        return std::exchange(m_pending, {});
    }
    // From the test's thread.
    void SendAt(int64_t atMs, std::string bytes) {
        {
            std::lock_guard lock(mutex);
            spontaneous = std::move(bytes);
            sendAtMs = atMs;
        }
        RequestPoll();
    }
    std::string AllReceived() const {
        std::string all;
        for (const auto& r : received) all += r.bytes;
        return all;
    }

    std::mutex mutex;

private:
    std::string m_request;
    std::string m_pending;
    int64_t m_wakeMs = INT64_MAX;
};

class VirtualLine : public ::testing::Test {
protected:
    void SetUp() override {
        UseVirtualClock();
        SetGuiThread();
        AttachVirtualDevice(3, m_device);
    }
    void TearDown() override {
        DetachVirtualDevice(3);
        UseRealClock();
    }
    // Reads until count bytes came; records the time of each byte's arrival.
    std::vector<int64_t> ReadTimes(SerialLine& line, size_t count) {
        std::vector<int64_t> times;
        while (times.size() < count) {
            if (!(line.WaitEvent(1000) & SERIAL_EV_RXCHAR)) break;
            for (char c : line.ReadAvailable()) {
                m_got += c;
                times.push_back(NowMs());
            }
        }
        return times;
    }

    TempHome m_home;
    std::shared_ptr<EchoDevice> m_device = std::make_shared<EchoDevice>();
    std::string m_got;
};

TEST_F(VirtualLine, RequestReachesTheDeviceAfterItsByteTimesAndTheAnswerArrivesOnTime) {
    const struct {
        int baud;
        char parity;
        int64_t requestDoneMs;  // "0XU\r\n": 5 bytes
        std::vector<int64_t> answerMs;  // "OK\r\n", one byte time apart
    } cases[] = {
        // 8N1 at 9600: 10 bits = 1.0417 ms a byte; the request ends at 5.21 ms.
        {9600, 'N', 6, {8, 9, 10, 11}},
        // 8E1 at 1200: 11 bits = 9.1667 ms a byte; the request ends at 45.8 ms.
        {1200, 'E', 46, {56, 65, 74, 83}},
        // 8N1 at 115200: 0.0868 ms a byte: everything within the next millisecond.
        {115200, 'N', 1, {2, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        m_device->received.clear();
        m_got.clear();
        SerialLine line;
        ASSERT_EQ(line.Open(3), 0);
        ASSERT_TRUE(line.Configure(c.baud, c.parity, 8, 1));
        const int64_t start = NowMs();
        ASSERT_EQ(line.Write("0XU\r\n", 1000), 5u);
        std::vector<int64_t> times = ReadTimes(line, 4);
        EXPECT_EQ(m_got, "OK\r\n");
        for (int64_t& t : times) t -= start;
        EXPECT_EQ(times, c.answerMs);
        EXPECT_EQ(m_device->AllReceived(), "0XU\r\n");
        ASSERT_FALSE(m_device->received.empty());
        EXPECT_EQ(m_device->received.back().atMs - start, c.requestDoneMs);
    }
    EXPECT_EQ(m_device->settings.front(), "9600N81");  // at open
    EXPECT_EQ(m_device->settings.back(), "115200N81");
}

TEST_F(VirtualLine, SpontaneousBytesWaitsAndTimeOuts) {
    SerialLine line;
    ASSERT_EQ(line.Open(3), 0);
    const int64_t start = NowMs();
    EXPECT_EQ(line.WaitEvent(500), 0u);  // nothing comes: the wait times out on the virtual clock
    EXPECT_EQ(NowMs() - start, 500);

    m_device->SendAt(NowMs() + 100, "M1");  // 9600 8N1
    const std::vector<int64_t> times = ReadTimes(line, 2);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0] - start, 602);
    EXPECT_EQ(times[1] - start, 603);

    // A purge drops what arrived and was not read.
    m_device->SendAt(NowMs() + 10, "xyz");
    Sleep(50);
    EXPECT_EQ(line.BytesWaiting(), 3u);
    EXPECT_TRUE(line.Purge(true, true));
    EXPECT_EQ(line.BytesWaiting(), 0u);
    EXPECT_EQ(line.WaitEvent(10), 0u);
}

TEST_F(VirtualLine, LinesAndExclusiveOpen) {
    SerialLine line;
    ASSERT_EQ(line.Open(3), 0);
    SerialLine second;
    EXPECT_EQ(second.Open(3), EBUSY);
    EXPECT_EQ(line.GetDevicePath(), "virtual:COM3");
    EXPECT_EQ(SerialDevicePath(3), "virtual:COM3");
    line.SetDtr(true);
    line.SetRts(false);  // no change: not reported
    line.SetRts(true);
    const std::vector<std::pair<bool, bool>> lines = {{true, false}, {true, true}};
    EXPECT_EQ(m_device->modemLines, lines);
    const auto ports = ListSerialPorts();
    auto virtualPort = std::find_if(ports.begin(), ports.end(), [](const SerialPortInfo& p) { return p.comNumber == 3; });
    ASSERT_NE(virtualPort, ports.end());
    EXPECT_EQ(virtualPort->friendlyName, "Virtual serial device (COM3)");

    SerialLine readOnly;
    line.Close();
    ASSERT_EQ(readOnly.Open(3, SerialAccess::ReadOnly), 0);
    EXPECT_EQ(readOnly.Write("x", 10), 0u);
}

// A virtual line refuses what a device line refuses, and the refused
// setting is named.
TEST_F(VirtualLine, RefusedLineSettingsAreNamed) {
    const struct {
        int baud;
        char parity;
        int dataBits, stopBits;
        LineSetting refused;
    } cases[] = {
        {19200, 'N', 8, 1, LineSetting::None},      {115200, 'e', 7, 2, LineSetting::None},
        {12345, 'N', 8, 1, LineSetting::Baud},      {0, 'N', 8, 1, LineSetting::Baud},
        {19200, ' ', 8, 1, LineSetting::Parity},    {19200, 'M', 8, 1, LineSetting::Parity},
        {19200, 'N', 9, 1, LineSetting::DataBits},  {19200, 'N', 4, 1, LineSetting::DataBits},
        {19200, 'N', 8, 0, LineSetting::StopBits},  {12345, ' ', 9, 3, LineSetting::Baud},  // the first one
    };
    SerialLine line;
    ASSERT_EQ(line.Open(3), 0);
    for (const auto& c : cases) {
        EXPECT_EQ(RefusedLineSetting(c.baud, c.parity, c.dataBits, c.stopBits), c.refused) << c.baud << c.parity;
        EXPECT_EQ(line.Configure(c.baud, c.parity, c.dataBits, c.stopBits), c.refused == LineSetting::None)
            << c.baud << c.parity;
    }
}

TEST_F(VirtualLine, DetachedDeviceVanishes) {
    SerialLine line;
    ASSERT_EQ(line.Open(3), 0);
    unsigned result = 0;
    Thread reader;
    reader.Start([&] { result = line.WaitEvent(INFINITE_WAIT); });
    Sleep(20);
    DetachVirtualDevice(3);
    ASSERT_TRUE(reader.Join());
    EXPECT_EQ(result, SERIAL_EV_VANISHED);
    const int64_t before = NowMs();
    EXPECT_EQ(line.WaitEvent(1000), SERIAL_EV_VANISHED);  // at once
    EXPECT_EQ(NowMs(), before);
    EXPECT_EQ(line.Write("x", 10), 0u);
    line.Interrupt();
    EXPECT_EQ(line.WaitEvent(1000), SERIAL_EV_VANISHED | SERIAL_EV_INTERRUPT);
    line.Close();
    EXPECT_EQ(line.Open(3), ENOENT);
}

}  // namespace
