// CSerialPort on a scripted virtual device, on the virtual clock.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/SerialPort.h"
#include "platform/text.h"
#include "link_fixture.h"
#include "tests/support/unprivileged_files.h"

namespace {

// A device that records what the program writes and sends what a test gives it.
class ScriptedDevice : public plat::VirtualSerialDevice {
public:
    void OnHostBytes(std::string_view bytes, int64_t) override {
        std::lock_guard lock(m_mutex);
        m_fromHost += bytes;
    }
    void OnLineSettings(int baud, char parity, int dataBits, int stopBits) override {
        std::lock_guard lock(m_mutex);
        m_settings = plat::Format("%d %c %d %d", baud, parity, dataBits, stopBits);
    }
    int64_t NextWakeMs() override {
        std::lock_guard lock(m_mutex);
        return m_toSend.empty() ? INT64_MAX : m_toSend.front().first;
    }
    std::string Poll(int64_t nowMs) override {
        std::lock_guard lock(m_mutex);
        std::string out;
        while (!m_toSend.empty() && m_toSend.front().first <= nowMs) {
            out += m_toSend.front().second;
            m_toSend.pop_front();
        }
        return out;
    }

    // Sends the bytes at the platform clock's time atMs.
    void SendAt(int64_t atMs, const std::string& bytes) {
        {
            std::lock_guard lock(m_mutex);
            m_toSend.emplace_back(atMs, bytes);
            std::stable_sort(m_toSend.begin(), m_toSend.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        RequestPoll();
    }
    void SendNow(const std::string& bytes) { SendAt(plat::NowMs(), bytes); }
    std::string FromHost() {
        std::lock_guard lock(m_mutex);
        return m_fromHost;
    }
    std::string Settings() {
        std::lock_guard lock(m_mutex);
        return m_settings;
    }

private:
    std::mutex m_mutex;
    std::string m_fromHost;
    std::string m_settings;
    std::deque<std::pair<int64_t, std::string>> m_toSend;
};

class PortTest : public ::testing::Test {
protected:
    MessageCoreScope core;
    TempHome home;
    plat::MessageBoxScript boxes;
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    RecorderWnd owner;

    PortTest() { plat::AttachVirtualDevice(kSimCom, device); }
    ~PortTest() override { plat::DetachVirtualDevice(kSimCom); }

    plat::BOOL Open(CSerialPort& port, char parity = 'N', unsigned com = kSimCom) {
        return port.OpenPort(owner.Handle(), com, 19200, parity, 8, 1, kEngineEventMask, kEngineWriteBufferSize);
    }
    // The bytes that reached the owner.
    std::string Delivered() const {
        std::string bytes;
        for (const auto& entry : owner.got)
            if (entry.msg == WM_KV_RXCHAR) bytes += static_cast<char>(entry.w);
        return bytes;
    }
    std::string LogPath(int n, const char* name = "KVRConf-PortLog_") const {
        return home.LogFolder() + "/" + name + std::to_string(n) + ".txt";
    }
};

TEST_F(PortTest, ThePortLogShowsTheLifeOfThePortWithItsTimeStamps) {
    {
        CSerialPort port;
        ASSERT_TRUE(Open(port, 'E'));
        EXPECT_EQ(device->Settings(), "19200 E 8 1");
        port.StartReader();
        port.WriteText("?XZM!\r\n");
        port.LogLine("IN : 0TX,Start-up");
        port.ClosePort();
    }
    const std::vector<std::string> lines = FileLines(LogPath(1));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "09:00:00:000  | Logfile opened.");  // the virtual clock starts at 09:00
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(LogTexts(LogPath(1)),
              (std::vector<std::string>{"Logfile opened.", "Initializing port COM7",
                                        "Initializing port COM7 settings: baud=19200 parity=E data=8 stop=1",
                                        "DTR High", "RTS Low", "Port opened.", "OUT: ?XZM!", "IN : 0TX,Start-up",
                                        "Port closed.", "Port closed.", "Logfile closed."}));
    EXPECT_EQ(lines.back(), "");
}

// While the program ends (a quit is pending) nothing reaches the device: a
// write is refused, and the port does not open again, without a box.
TEST_F(PortTest, WhileTheProgramEndsThePortNeitherWritesNorOpens) {
    CSerialPort port;
    ASSERT_TRUE(Open(port));
    port.WriteText("?\r\n");
    plat::PostQuitMessage(0);
    EXPECT_FALSE(port.WriteText("?XZM!"));
    EXPECT_EQ(plat::RunMessageLoop(), 0);  // the end taken: the clock goes on
    plat::RunFor(200);
    EXPECT_EQ(device->FromHost(), "?\r\n");
    port.ClosePort();
    plat::PostQuitMessage(0);
    EXPECT_FALSE(Open(port));
    EXPECT_FALSE(port.WriteText("?XZM!"));
    EXPECT_EQ(plat::RunMessageLoop(), 0);
    EXPECT_TRUE(boxes.Shown().empty());
    const std::vector<std::string> log = LogTexts(LogPath(1));
    EXPECT_NE(std::find(log.begin(), log.end(), "OUT not written, the program ends: ?XZM!"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "COM7 not opened: the program ends."), log.end());
    EXPECT_TRUE(Open(port));
}

TEST_F(PortTest, PortsFromTenOnAreNamedInTheDevicePathForm) {
    EXPECT_EQ(CSerialPort::PortName(9), "COM9");
    EXPECT_EQ(CSerialPort::PortName(10), "\\\\.\\COM10");
    plat::AttachVirtualDevice(10, device);
    {
        CSerialPort port;
        EXPECT_TRUE(Open(port, 'N', 10));
    }
    plat::DetachVirtualDevice(10);
    EXPECT_TRUE(Contains(LogTexts(LogPath(1)), "Initializing port \\\\.\\COM10"));
}

// A failed open's box comes once until the port is closed. The port log
// takes a streak of failed opens (the programs' retries) when it begins and
// when its reason changes, and the open that ends it; a closed port begins
// a new streak.
TEST_F(PortTest, AFailedOpenIsShownOnceUntilThePortIsClosedAndLoggedWhenItsStreakBeginsOrChanges) {
    CSerialPort port;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Open(port, 'N', 42));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Unable to open COM42\nNo serial device has the number COM42.");
    EXPECT_FALSE(port.IsOpen());
    port.ClosePort();
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(Open(port, 'N', 42));
    EXPECT_EQ(boxes.Shown().size(), 2u);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(Open(port, 'X'));  // another reason: a parity the line refuses
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(Open(port));
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(Open(port, 'N', 42));
    std::vector<std::string> log = LogTexts(LogPath(1));
    std::erase_if(log, [](const std::string& line) {
        return line.rfind("Initializing port", 0) != 0 && line.rfind("Unable", 0) != 0 && line.rfind("WARNING", 0) != 0 &&
               line.rfind("Port", 0) != 0;
    });
    const std::string com42 = "Unable to open COM42: No serial device has the number COM42.";
    const std::string init42 = "Initializing port \\\\.\\COM42";
    const std::string com7 = "Initializing port COM7 settings: baud=19200 parity=N data=8 stop=1";
    EXPECT_EQ(log, (std::vector<std::string>{
                       init42, com42,  // the first streak
                       "Port closed.",
                       init42, com42,  // the next one
                       "Initializing port COM7", "Initializing port COM7 settings: baud=19200 parity=X data=8 stop=1",
                       "WARNING:  Configure() Failed with the following error: ",
                       "Initializing port COM7", com7, "Port opened.",  // its end
                       "Initializing port COM7", com7, "Port opened.",
                       init42, com42}));
}

TEST_F(PortTest, TheFailedOpensBoxGivesTheSystemsReasonAndForAPermissionRefusedTheGroupToJoin) {
    const std::string dialout =
        "\nTo open serial ports, join the group dialout: sudo adduser $USER dialout, then log in again.";
    const struct {
        unsigned port;
        int error;
        const char* path;
        std::string text;
    } cases[] = {
        {5, EACCES, "/dev/ttyUSB0", "Unable to open COM5\n/dev/ttyUSB0: Permission denied" + dialout},
        {5, EPERM, "/dev/ttyUSB0", "Unable to open COM5\n/dev/ttyUSB0: Operation not permitted" + dialout},
        {1, EBUSY, "/dev/ttyS0", "Unable to open COM1\n/dev/ttyS0: Device or resource busy"},
        {13, ENOENT, "/dev/ttyACM0", "Unable to open COM13\n/dev/ttyACM0: No such file or directory"},
        {20, ENOENT, "", "Unable to open COM20\nNo serial device has the number COM20."},
    };
    for (const auto& c : cases) EXPECT_EQ(CSerialPort::OpenFailureText(c.port, c.error, c.path), c.text) << c.error;
}

// A device node that the user may not open (no permission for anyone; the
// test acts as an ordinary user): the system's reason in the box and the log.
TEST_F(PortTest, ADeviceTheUserMayNotOpenIsReportedWithThePermissionRefused) {
    const std::string node = home.Path() + "/ttyLOCKED";
    std::ofstream(node).close();
    ::chmod(node.c_str(), 0);
    std::filesystem::create_directories(home.ConfigFolder() + "/KVR");
    std::ofstream(home.ConfigFolder() + "/KVR/ports.ini") << "[Ports]\nCOM12=" << node << "\n";
    CSerialPort port;
    {
        UnprivilegedFileAccess asUser(home.Path());
        EXPECT_FALSE(Open(port, 'N', 12));
    }
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, CSerialPort::OpenFailureText(12, EACCES, node));
    EXPECT_TRUE(Contains(LogTexts(LogPath(1)), "Unable to open COM12: " + node + ": Permission denied"));
}

// A port with line settings it does not have would read garbage: it does not
// count as open. The user is told once which setting the port refuses; the
// retries stay silent until the port is closed.
TEST_F(PortTest, AFailedConfigurationClosesThePortAgainAndIsShownOnce) {
    CSerialPort port;
    EXPECT_FALSE(Open(port, ' '));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(Open(port, ' '));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Unable to configure COM7: bad parity in baud=19200 parity=  data=8 stop=1.");
    const std::vector<std::string> log = LogTexts(LogPath(1));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& t) {
        return t.rfind("WARNING:  Configure() Failed with the following error: ", 0) == 0;
    }));
    EXPECT_FALSE(Contains(log, "Port opened."));
    port.ClosePort();
    EXPECT_FALSE(Open(port, ' '));
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(Open(port, 'N'));  // the same port opens with good settings
}

TEST(PortSettings, TheBoxOfRefusedSettingsNamesThePortAndTheSetting) {
    const struct {
        int baud;
        char parity;
        int dataBits, stopBits;
        const char* text;
    } cases[] = {
        {12345, 'N', 8, 1, "Unable to configure COM3: bad baud rate in baud=12345 parity=N data=8 stop=1."},
        {19200, 'N', 9, 1, "Unable to configure COM3: bad data bits in baud=19200 parity=N data=9 stop=1."},
        {19200, 'E', 8, 3, "Unable to configure COM3: bad stop bits in baud=19200 parity=E data=8 stop=3."},
        {19200, 'N', 8, 1, "Unable to configure COM3: the port refuses baud=19200 parity=N data=8 stop=1."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSerialPort::RefusedSettingsText(3, c.baud, c.parity, c.dataBits, c.stopBits), c.text);
}

TEST_F(PortTest, ASecondInstanceLogsToTheNextNumberAndAFreeLogIsReused) {
    {
        CSerialPort first;
        CSerialPort second;
        EXPECT_EQ(first.GetLogPath(), LogPath(1));
        EXPECT_EQ(second.GetLogPath(), LogPath(2));
        first.LogLine("old line");
    }
    CSerialPort again;
    EXPECT_EQ(again.GetLogPath(), LogPath(1));
    EXPECT_EQ(LogTexts(LogPath(1)), std::vector<std::string>{"Logfile opened."});  // truncated
}

TEST_F(PortTest, WritesAreSpacedByAHundredMilliseconds) {
    CSerialPort port;
    ASSERT_TRUE(Open(port));
    port.WriteText("a");
    plat::RunFor(50);
    int64_t before = plat::NowMs();
    port.WriteText("b");
    EXPECT_EQ(plat::NowMs() - before, 100);
    plat::RunFor(150);
    before = plat::NowMs();
    port.WriteText("c");
    EXPECT_EQ(plat::NowMs() - before, 0);
    plat::RunFor(10);
    EXPECT_EQ(device->FromHost(), "abc");
}

TEST_F(PortTest, ATextLongerThanTheWriteBufferIsRefused) {
    CSerialPort port;
    ASSERT_TRUE(Open(port));
    EXPECT_TRUE(port.WriteText(std::string(kEngineWriteBufferSize - 1, 'x')));
    plat::RunFor(200);
    EXPECT_FALSE(port.WriteText(std::string(kEngineWriteBufferSize, 'y')));
    plat::RunFor(200);
    EXPECT_EQ(device->FromHost(), std::string(kEngineWriteBufferSize - 1, 'x'));
    EXPECT_TRUE(Contains(LogTexts(LogPath(1)),
                         "OUT refused, longer than the write buffer: " + std::string(kEngineWriteBufferSize, 'y')));
    CSerialPort closed;
    EXPECT_FALSE(closed.WriteText("?"));  // no port: nothing written, nothing logged
}

// The silence counts from the write, not from the quiet spell before it.
TEST_F(PortTest, TheSilenceTestCountsMillisecondsFromTheWrite) {
    CSerialPort port;
    ASSERT_TRUE(Open(port));
    EXPECT_FALSE(port.IsCtsSilent());  // no write yet
    plat::RunFor(5000);
    EXPECT_FALSE(port.IsCtsSilent());
    port.StampCts();
    plat::RunFor(4000);
    port.WriteText("?\r\n");
    plat::RunFor(400);
    EXPECT_FALSE(port.IsCtsSilent());  // 4.4 s after the event, 0.4 s after the write
    plat::RunFor(2599);
    EXPECT_FALSE(port.IsCtsSilent());  // 2.999 s
    plat::RunFor(1);
    EXPECT_TRUE(port.IsCtsSilent());  // 3 s after the write, no event since
    port.StampCts();
    EXPECT_FALSE(port.IsCtsSilent());
    plat::RunFor(5000);
    EXPECT_FALSE(port.IsCtsSilent()) << "an event since the write";
}

TEST_F(PortTest, TheReaderHandsEveryByteToTheOwnerInOrderAndStampsTheEvent) {
    CSerialPort port;
    ASSERT_TRUE(Open(port));
    ASSERT_TRUE(port.StartReader());
    EXPECT_TRUE(port.IsReaderAlive());
    plat::RunFor(10);
    port.WriteText("?\r\n");
    plat::RunFor(3500);
    EXPECT_TRUE(port.IsCtsSilent());
    device->SendNow("0\r\n\xB0");
    plat::RunFor(30);  // the last byte ends no line: the reader looks twice more for the rest
    EXPECT_EQ(Delivered(), "0\r\n\xB0");
    for (const auto& entry : owner.got) EXPECT_EQ(entry.l, kSimCom);
    EXPECT_FALSE(port.IsCtsSilent());
}

// The reader hands over an answer once its LF has come: pieces that come
// while the line goes on wait for the rest (looked for every 10 ms), so the
// GUI thread wakes once for the line instead of once a piece.
TEST_F(PortTest, AnAnswerThatComesInPiecesIsHandedOverWhenItsLineEnds) {
    CSerialPort port;
    ASSERT_TRUE(Open(port));
    port.StartReader();
    const int64_t start = plat::NowMs();
    device->SendAt(start, "0R1,Dn=");
    device->SendAt(start + 4, "1,Dm=2");
    device->SendAt(start + 8, ",Sn=3\r\n");
    plat::RunFor(10);
    EXPECT_EQ(Delivered(), "") << "the line has not ended";
    plat::RunFor(20);
    EXPECT_EQ(Delivered(), "0R1,Dn=1,Dm=2,Sn=3\r\n");
}

// Input that arrives around a write belongs to a line being assembled: the
// write keeps it (it used to purge the unread input).
TEST_F(PortTest, AWriteKeepsInputThatIsArriving) {
    CSerialPort port;
    ASSERT_TRUE(Open(port));
    port.StartReader();
    port.SuspendReader();  // the GUI thread is busy: the input waits unread
    device->SendNow("0R1,Dn=1");
    plat::RunFor(20);
    port.WriteText("?\r\n");
    device->SendNow(",Dm=2\r\n");
    plat::RunFor(20);
    EXPECT_EQ(Delivered(), "");
    port.ResumeReader();
    plat::RunFor(20);
    EXPECT_EQ(Delivered(), "0R1,Dn=1,Dm=2\r\n");
}

TEST_F(PortTest, ASuspendedReaderDeliversNothingUntilResumedAndIsEndedByClose) {
    CSerialPort port;
    ASSERT_TRUE(Open(port));
    port.StartReader();
    device->SendNow("ab");
    plat::RunFor(10);
    EXPECT_TRUE(port.SuspendReader());
    EXPECT_FALSE(port.IsReaderAlive());
    device->SendNow("cd");
    plat::RunFor(50);
    EXPECT_EQ(Delivered(), "ab");
    EXPECT_TRUE(port.ResumeReader());
    plat::RunFor(30);
    EXPECT_EQ(Delivered(), "abcd");
    port.SuspendReader();
    port.ClosePort();
    EXPECT_FALSE(port.HasReader());
    EXPECT_FALSE(port.IsOpen());
}

// The GUI thread joins the reader and handles its hand-overs meanwhile:
// every byte that the reader read reaches the owner, in order, whether the
// port is closed, opened again or destroyed in the middle of a stream.
TEST_F(PortTest, ClosingReopeningAndDestroyingWhileBytesArriveNeitherBlocksNorDropsRead) {
    std::string stream;
    for (int i = 0; i < 3000; ++i) stream += static_cast<char>(i * 7 % 251);
    auto port = std::make_unique<CSerialPort>();
    ASSERT_TRUE(Open(*port));
    port->StartReader();
    device->SendNow(stream);
    plat::RunFor(400);  // part of the stream is through (1.92 bytes a ms at 19200 baud)
    port->ClosePort();
    const std::string first = Delivered();
    EXPECT_GT(first.size(), 500u);
    EXPECT_LT(first.size(), stream.size());
    EXPECT_EQ(first, stream.substr(0, first.size()));

    owner.got.clear();
    ASSERT_TRUE(Open(*port));
    port->StartReader();
    device->SendNow(stream);
    plat::RunFor(300);
    ASSERT_TRUE(Open(*port));  // a new open ends the running reader first
    EXPECT_TRUE(Contains(LogTexts(LogPath(1)), "Thread ended."));
    const size_t second = Delivered().size();
    port->StartReader();
    device->SendNow(stream);
    plat::RunFor(300);
    port.reset();
    const std::string again = Delivered();
    ASSERT_FALSE(again.empty());
    // Two prefixes of the stream, one after the other.
    ASSERT_GT(second, 0u);
    ASSERT_GT(again.size(), second);
    EXPECT_EQ(again.substr(0, second), stream.substr(0, second));
    EXPECT_EQ(again.substr(second), stream.substr(0, again.size() - second));
}

TEST_F(PortTest, AVanishedDeviceIsToldOnceOnTheGuiThread) {
    CSerialPort port;
    ASSERT_TRUE(Open(port));
    port.StartReader();
    int told = 0;
    port.SetVanishedHandler([&] {
        EXPECT_TRUE(plat::IsGuiThread());
        ++told;
    });
    plat::DetachVirtualDevice(kSimCom);
    plat::RunFor(100);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(Contains(LogTexts(LogPath(1)), "Port vanished."));
    port.ClosePort();  // the reader, which waits for its end, ends
    EXPECT_FALSE(port.HasReader());
}

TEST_F(PortTest, ThePortOpenListenerIsToldOfASuccessfulOpen) {
    RecorderWnd listener;
    CSerialPort port;
    port.SetPortOpenListener(listener.Handle());
    EXPECT_FALSE(Open(port, 'N', 42));
    EXPECT_TRUE(listener.got.empty());
    ASSERT_TRUE(Open(port));
    EXPECT_EQ(listener.got, (std::vector<RecorderWnd::Entry>{{WM_KV_PORT_OPENED, 0, 0}}));
    EXPECT_TRUE(owner.got.empty());
}

// The monitor's variant: read-only, break held, events to the owner, its own
// log name and time stamp, writes not spaced.
TEST_F(PortTest, TheMonitorVariant) {
    {
        CSerialPort port(CSerialPort::MonitorVariant());
        EXPECT_EQ(port.GetLogPath(), LogPath(1, "KVRMonitor-PortLog_"));
        EXPECT_EQ(CSerialPort(CSerialPort::MonitorVariant()).GetLogPath(), LogPath(2, "KVRMonitor-PortLog_"))
            << "a second monitor while the first runs";
        ASSERT_TRUE(Open(port));
        EXPECT_EQ(owner.got, (std::vector<RecorderWnd::Entry>{{WM_KV_PORT_OPENED, 0, 0}}));
        owner.got.clear();
        port.StartReader();
        device->SendNow("x");
        plat::RunFor(30);  // the reader waits 20 ms for the rest of a line
        EXPECT_EQ(owner.got, (std::vector<RecorderWnd::Entry>{{WM_KV_CTS, 0, kSimCom}, {WM_KV_RXCHAR, 'x', kSimCom}}));
        const int64_t before = plat::NowMs();
        port.WriteText("a\r\n");
        port.WriteText("b\r\n");
        EXPECT_EQ(plat::NowMs(), before);
        plat::RunFor(10);
        EXPECT_EQ(device->FromHost(), "");  // opened for reading only
        EXPECT_FALSE(port.IsCtsSilent());
    }
    const std::vector<std::string> lines = FileLines(LogPath(1, "KVRMonitor-PortLog_"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "09:00:00:  | Logfile opened.");
    const std::vector<std::string> texts = LogTexts(LogPath(1, "KVRMonitor-PortLog_"));
    EXPECT_FALSE(Contains(texts, "DTR High"));
    EXPECT_FALSE(Contains(texts, "Port closed.")) << "its view closes it; the port's end logs nothing";
    EXPECT_FALSE(Contains(texts, "Logfile closed."));
    const auto out = std::find(lines.begin(), lines.end(), "09:00:00:  | OUT: a");
    ASSERT_NE(out, lines.end());
    EXPECT_EQ(*(out + 1), "");  // its CR LF kept: an empty line follows
}

// The monitor's reader spaces its reads while bytes keep coming, by the
// same spacing however much a read takes: 4 s of a line that never rests at
// 115200 baud come in a hand-over every spacing, each with all that came
// meanwhile, never a pause that lets bytes wait longer; a trickle of short
// lines in one every spacing. Each hand-over begins with WM_KV_CTS.
TEST_F(PortTest, TheMonitorsReaderSpacesItsReadsEvenInAFlood) {
    const SerialPortVariant monitor = CSerialPort::MonitorVariant();
    CSerialPort port(monitor);
    ASSERT_TRUE(port.OpenPort(owner.Handle(), kSimCom, 115200, 'N', 8, 1, kEngineEventMask, kEngineWriteBufferSize));
    port.StartReader();
    auto handOvers = [&] {
        return std::count_if(owner.got.begin(), owner.got.end(), [](const auto& e) { return e.msg == WM_KV_CTS; });
    };
    std::string trickle;
    for (int n = 0; n < 20; ++n) {
        const std::string line = plat::Format("%02d\r\n", n);
        device->SendAt(plat::NowMs() + 50 * n, line);
        trickle += line;
    }
    plat::RunFor(1000 + monitor.readSpacingMs);
    EXPECT_EQ(Delivered(), trickle);
    EXPECT_GE(handOvers(), 1000 / monitor.readSpacingMs) << "a short line waits one spacing at most";

    owner.got.clear();
    constexpr double kBytesPerMs = 11.52;
    const std::string flood(4 * 11520, 'x');  // 4 s on the line
    const auto spacingBytes = static_cast<size_t>(kBytesPerMs * monitor.readSpacingMs);
    device->SendNow(flood);
    for (int64_t at = monitor.readSpacingMs; at <= 4000; at += monitor.readSpacingMs) {
        plat::RunFor(monitor.readSpacingMs);
        const size_t arrived = std::min(flood.size(), static_cast<size_t>(kBytesPerMs * static_cast<double>(at)));
        EXPECT_GE(Delivered().size() + 2 * spacingBytes, arrived) << "bytes wait a spacing at most, at " << at << " ms";
    }
    plat::RunFor(monitor.readSpacingMs + 100);
    EXPECT_EQ(Delivered().size(), flood.size());
    EXPECT_LE(handOvers(), 4000 / monitor.readSpacingMs + 3);
    EXPECT_GE(handOvers(), 4000 / monitor.readSpacingMs - 2);
    port.ClosePort();
}

// The monitor's reader hands over what is waiting when it ends (a close in
// the middle of its wait for the rest of a line) and when the device
// vanishes (bytes that came while it spaced its reads).
TEST_F(PortTest, TheMonitorsReaderHandsOverWhatIsWaitingWhenItEndsOrTheDeviceVanishes) {
    CSerialPort port(CSerialPort::MonitorVariant());
    ASSERT_TRUE(Open(port));
    port.StartReader();
    device->SendNow("held\r\n");
    plat::RunFor(10);  // the reader waits 20 ms for the rest of the line
    port.ClosePort();
    EXPECT_EQ(Delivered(), "held\r\n");

    owner.got.clear();
    ASSERT_TRUE(Open(port));
    port.StartReader();
    bool told = false;
    port.SetVanishedHandler([&] { told = true; });
    device->SendNow("one\r\n");
    plat::RunFor(40);  // read; the next read waits for the reads' spacing
    device->SendNow("two\r\n");
    plat::RunFor(10);
    plat::DetachVirtualDevice(kSimCom);
    plat::RunFor(CSerialPort::MonitorVariant().readSpacingMs);
    EXPECT_TRUE(told);
    EXPECT_EQ(Delivered(), "one\r\ntwo\r\n");
    port.ClosePort();
}

// A folder that cannot hold files ends the search for a log: the port
// works without one.
TEST_F(PortTest, WithoutAWritableLogFolderThePortRunsWithoutALog) {
    const std::string notAFolder = home.Path() + "/state-file";
    std::ofstream(notAFolder) << "x";
    ::setenv("XDG_STATE_HOME", notAFolder.c_str(), 1);  // put back by the fixture's home
    CSerialPort port(CSerialPort::MonitorVariant());
    EXPECT_EQ(port.GetLogPath(), "");
    EXPECT_TRUE(Open(port));
    port.ClosePort();
}

// What both programs pass to OpenPort for their settings.
TEST(PortSettings, NumberAndParityLetterOfTheSettings) {
    const struct {
        const char* setting;
        unsigned number;
    } numbers[] = {{"COM3", 3},   {"COM12", 12},  {"com7", 7},    {"COM", 0},          {"CO", 0},
                   {"COMx", 0},   {"COM4x", 4},   {"COM 5", 5},   {"COM-3", 0},        {"COM0", 0},
                   {"COM99999", 99999}, {"COM100000", 0}, {"COM99999999999", 0}};
    for (const auto& c : numbers) EXPECT_EQ(PortNumberFromSetting(c.setting), c.number) << c.setting;

    const struct {
        const char* parity;
        char letter;
    } letters[] = {{"None", 'N'}, {"Even", 'E'}, {"Odd", 'O'}, {"Mark", ' '}, {"", ' '}, {"none", ' '}};
    for (const auto& c : letters) EXPECT_EQ(ParityLetter(c.parity), c.letter) << c.parity;
}

}  // namespace
