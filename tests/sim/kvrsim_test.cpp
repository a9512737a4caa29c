// kvrsim and scripts/with-sim in real time on a pseudo-terminal (short).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_home.h"
#include "sim/build_paths.h"

namespace {

// kvrsim as a child process: its first output line is the slave path.
class Kvrsim {
public:
    explicit Kvrsim(std::vector<std::string> args) {
        args.insert(args.begin(), build_paths::KvrsimProgram());
        m_started = m_process.Start(
            args,
            [this](std::string line) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_path.empty()) m_path = line;
                m_gotPath.Set();
            },
            [this](const plat::ProcessEnd& end) { m_end = end; });
    }

    std::string SlavePath() {
        if (m_started != 0 || !plat::WaitFor(m_gotPath, 5000)) return {};
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_path;
    }

    // The exit code once it has ended within the time, else -2.
    int ExitCode(int64_t timeoutMs) { return m_process.Wait(timeoutMs) ? m_end.exitCode : -2; }
    int Pid() const { return m_process.GetPid(); }

private:
    plat::ChildProcess m_process;
    int m_started = -1;
    std::mutex m_mutex;
    std::string m_path;
    plat::Event m_gotPath{true, false};
    plat::ProcessEnd m_end;
};

void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

int OpenRaw(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    if (fd >= 0 && tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

// Writes the request and reads up to the first CR LF, for at most timeoutMs.
std::string Exchange(int fd, const std::string& request, int64_t timeoutMs) {
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return "(write failed)";
    std::string got;
    const int64_t end = plat::NowMs() + timeoutMs;
    while (got.find("\r\n") == std::string::npos) {
        int64_t left = end - plat::NowMs();
        if (left <= 0) return "(time-out) " + got;
        pollfd p{fd, POLLIN, 0};
        int ready;
        {
            plat::BlockingScope blocking;
            ready = poll(&p, 1, static_cast<int>(left));
        }
        if (ready <= 0) continue;
        char buffer[256];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return "(read failed) " + got;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got.substr(0, got.find("\r\n"));
}

// Runs a program to its end (at most timeoutMs): its exit code, or -2 on a
// time-out; its output lines into lines.
int RunProgram(const std::vector<std::string>& argv, std::vector<std::string>& lines, int64_t timeoutMs) {
    plat::ChildProcess run;
    std::mutex mutex;
    plat::ProcessEnd end;
    const int started = run.Start(
        argv,
        [&](std::string line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        },
        [&](const plat::ProcessEnd& e) { end = e; });
    if (started != 0) return -1;
    return run.Wait(timeoutMs) ? end.exitCode : -2;
}

// The file's bytes once they hold the text (kvrsim rewrites its state file
// after the change that it reads), or as they are after 20 s.
std::string FileOnceItHolds(const std::string& path, const std::string& text) {
    std::string bytes = ReadFileBytes(path);
    for (int i = 0; i < 400 && bytes.find(text) == std::string::npos; ++i) {
        plat::Sleep(50);
        bytes = ReadFileBytes(path);
    }
    return bytes;
}

}  // namespace

TEST(Kvrsim, ExchangesALineAndEndsWithItsClient) {
    Kvrsim sim({"--address", "4", "--mode", "A", "--dictionary", ""});
    std::string path = sim.SlavePath();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    int fd = OpenRaw(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Exchange(fd, "?XXU,M!\r\n", 3000), "4XXU,M=A");
    close(fd);
    EXPECT_EQ(sim.ExitCode(5000), 0);
}

TEST(Kvrsim, StaysForTheNextClientUntilSigterm) {
    Kvrsim sim({"--stay", "--baud", "9600", "--dictionary", ""});
    std::string path = sim.SlavePath();
    ASSERT_FALSE(path.empty());
    for (int client = 0; client < 2; ++client) {
        int fd = OpenRaw(path);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(Exchange(fd, "?\r\n", 3000), "0");
        close(fd);
    }
    kill(sim.Pid(), SIGTERM);
    EXPECT_EQ(sim.ExitCode(5000), 0);
}

// --com enters the line in the ports file and --program the program's port
// setting; at its end, by signal or by its client, the entry holds its old
// value again (the key's spelling kept, blanks around "=" dropped), and so
// does the port setting unless the program chose another port meanwhile. A
// file that the simulator made and that holds nothing then goes.
TEST(Kvrsim, EntersItsLineInThePortsFileAndThePortSettingAndPutsThemBack) {
    TempHome home;
    const std::string ports = home.ConfigFolder() + "/KVR/ports.ini";
    const std::string settings = home.ConfigFolder() + "/KVR/KVRMonitor.ini";
    // The file around the entry: a comment, another entry, another section.
    auto around = [](const std::string& entry) {
        return "; kept\r\n[ports]\r\n" + entry + "\r\nCOM6=/dev/six\r\n[Other]\r\nCOM5=x\r\n";
    };
    auto port = [](const std::string& com) { return "[KVR Online Monitor]\r\nPort=" + com + "\r\n"; };
    const struct {
        int signal;  // 0: the client closes the line
        bool hadEntry;
        const char* portBefore;  // nullptr: no settings file
        const char* chosenMeanwhile;  // the program's choice while the simulator runs
        const char* portAfter;        // nullptr: no settings file
    } cases[] = {
        {SIGTERM, true, "COM2", nullptr, "COM2"},
        {SIGINT, true, "COM2", "COM3", "COM3"},
        {0, false, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        if (c.hadEntry) WriteFile(ports, around("com5 = \"/dev/old\""));
        else std::filesystem::remove(ports);
        if (c.portBefore) WriteFile(settings, port(c.portBefore));
        else std::filesystem::remove(settings);
        Kvrsim sim({"--com", "5", "--program", "KVRMonitor", "--dictionary", ""});
        const std::string path = sim.SlavePath();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(ReadFileBytes(ports), c.hadEntry ? around("com5=" + path) : "[Ports]\r\nCOM5=" + path + "\r\n");
        EXPECT_EQ(ReadFileBytes(settings), port("COM5"));
        if (c.chosenMeanwhile) WriteFile(settings, port(c.chosenMeanwhile));
        if (c.signal) {
            kill(sim.Pid(), c.signal);
        } else {
            int fd = OpenRaw(path);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(Exchange(fd, "?\r\n", 3000), "0");  // the simulator has seen its client
            close(fd);
        }
        EXPECT_EQ(sim.ExitCode(5000), 0) << c.signal;
        EXPECT_EQ(ReadFileBytes(ports), c.hadEntry ? around("com5=\"/dev/old\"") : "") << c.signal;
        EXPECT_EQ(std::filesystem::exists(ports), c.hadEntry) << c.signal;
        EXPECT_EQ(ReadFileBytes(settings), c.portAfter ? port(c.portAfter) : "") << c.signal;
        EXPECT_EQ(std::filesystem::exists(settings), c.portAfter != nullptr) << c.signal;
    }
}

TEST(Kvrsim, RefusesBadOptions) {
    const std::vector<std::vector<std::string>> cases = {
        {"--com", "0"}, {"--com", "x9"}, {"--com", "12345"}, {"--com", "5", "--program", "Other"}, {"--program", "KVRConf"},
        {"--set", "XF"}, {"--set", "XF,=1"}, {"--set", "XF,zz=1", "--dictionary", ""},
        {"--mode-answer", "newest"}, {"--unanswered", ""}, {"--unanswered", "IF,"}, {"--unanswered", "if"},
        {"--write-delay", "-5"}, {"--write-delay", "1s"}, {"--latency", "80-20"}, {"--latency", "x"},
        {"--flip-one-byte-in", "0"}, {"--seed", "-1"}, {"--garble-request", "r2"}, {"--garble-answer", ""}};
    for (const std::vector<std::string>& args : cases) {
        Kvrsim sim(args);
        EXPECT_EQ(sim.ExitCode(5000), 2) << ::testing::PrintToString(args);
    }
}

// A device set up with --set and its settings kept in the --state file; the
// stand-in loader's programming line makes it forget them.
TEST(Kvrsim, KeepsItsSettingsInTheStateFile) {
    TempHome home;
    const std::string state = home.Path() + "/state.txt";
    Kvrsim sim({"--dictionary", "", "--state", state, "--set", "XF,n=12345678", "--set", "SU,L1=0.5"});
    const std::string path = sim.SlavePath();
    ASSERT_FALSE(path.empty());
    const std::string before = ReadFileBytes(state);
    EXPECT_NE(before.find("XF,n=12345678\n"), std::string::npos) << before;
    EXPECT_NE(before.find("SU,L1=0.5\n"), std::string::npos);
    EXPECT_NE(before.find("\nprogrammed=0\n"), std::string::npos);
    int fd = OpenRaw(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Exchange(fd, "\r\nBSL:PROGRAM\r\n", 3000), "BSL:OK");
    const std::string after = FileOnceItHolds(state, "programmed=1");
    EXPECT_NE(after.find("\nprogrammed=1\n"), std::string::npos) << after;
    EXPECT_NE(after.find("XU,M=A\n"), std::string::npos);
    EXPECT_NE(after.find("XF,n=U3451234\n"), std::string::npos);
    EXPECT_NE(after.find("SU,L1=0.0\n"), std::string::npos);
    close(fd);
    EXPECT_EQ(sim.ExitCode(5000), 0);
}

// The stand-in loader programs the device that its port (COMn of the ports
// file, as KVRConf starts it) reaches; without a device there it fails.
TEST(Kvrsim, TheLoaderProgramsTheDeviceOnItsPort) {
    TempHome home;
    const std::string state = home.Path() + "/state.txt";
    Kvrsim sim({"--stay", "--com", "9", "--dictionary", "", "--state", state});
    ASSERT_FALSE(sim.SlavePath().empty());
    const std::string firmware = home.Path() + "/fw.txt";
    WriteFile(firmware, "@4400\n31 40 00 3A\nq\n");
    const std::vector<std::string> loader = {build_paths::StandInLoader(), "-cCOM9", "-m20", firmware};
    std::vector<std::string> lines;
    EXPECT_EQ(RunProgram(loader, lines, 15000), 0) << ::testing::PrintToString(lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Programming completed!");
    EXPECT_NE(FileOnceItHolds(state, "programmed=1").find("\nprogrammed=1\n"), std::string::npos);
    kill(sim.Pid(), SIGTERM);
    EXPECT_EQ(sim.ExitCode(5000), 0);

    lines.clear();
    EXPECT_EQ(RunProgram(loader, lines, 15000), 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("ERROR: cannot open COM9", 0), 0u) << lines.back();
}

// A device in Modbus RTU answers no text, blanks included, until SIGUSR1
// powers it off and on: blanks then bring it back to polled ASCII (the
// signal reaches the simulator on its own time, so blanks go until it is).
TEST(Kvrsim, AModbusDeviceTakesBlanksAsTheWayBackAfterAPowerCycle) {
    Kvrsim sim({"--mode", "M", "--dictionary", ""});
    const std::string path = sim.SlavePath();
    ASSERT_FALSE(path.empty());
    int fd = OpenRaw(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Exchange(fd, "   \r\n?XXU,M!\r\n", 500), "(time-out) ");
    kill(sim.Pid(), SIGUSR1);
    std::string answer;
    for (int i = 0; i < 6 && answer != "0XXU,M=P"; ++i) answer = Exchange(fd, " \r\n?XXU,M!\r\n", 400);
    EXPECT_EQ(answer, "0XXU,M=P");
    close(fd);
    EXPECT_EQ(sim.ExitCode(5000), 0);
}

// A device without "IF" and "IB" (a list and a second option) that answers
// writes late: those requests time out, the others are answered, a write
// after the delay.
TEST(Kvrsim, LeavesChosenCommandsUnansweredAndAnswersWritesLate) {
    Kvrsim sim({"--dictionary", "", "--unanswered", "IF,IB", "--unanswered", "SF", "--write-delay", "700"});
    const std::string path = sim.SlavePath();
    ASSERT_FALSE(path.empty());
    int fd = OpenRaw(path);
    ASSERT_GE(fd, 0);
    for (const char* code : {"IF", "IB", "SF"})
        EXPECT_EQ(Exchange(fd, std::string("?") + code + "\r\n", 400), "(time-out) ") << code;
    EXPECT_EQ(Exchange(fd, "?XU,M\r\n", 2000), "0XU,M=P");
    const int64_t written = plat::NowMs();
    EXPECT_EQ(Exchange(fd, "?WU,I=7\r\n", 3000), "0WU,I=7");
    EXPECT_GE(plat::NowMs() - written, 700);
    close(fd);
    EXPECT_EQ(sim.ExitCode(5000), 0);
}

// The line at the client's baud rate, both ways, over the pseudo-terminal:
// at 1200 baud a request read at its CR, its sixth byte, takes 50 ms to come
// in and an answer of 9 bytes 75 ms to go out, after the latency; the garbled request goes
// unanswered once, the garbled answer carries a blank for its last digit.
TEST(Kvrsim, PacesTheLineAtTheClientsBaudAndGarblesWhatItIsTold) {
    Kvrsim sim({"--dictionary", "", "--latency", "100", "--garble-request", "R2", "--garble-answer", "RU"});
    const std::string path = sim.SlavePath();
    ASSERT_FALSE(path.empty());
    int fd = OpenRaw(path);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    cfsetspeed(&t, B1200);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    Exchange(fd, "?\r\n", 2000);  // the device takes the line's baud at its first bytes
    const int64_t written = plat::NowMs();
    EXPECT_EQ(Exchange(fd, "?XU,M\r\n", 3000), "0XU,M=P");
    EXPECT_GE(plat::NowMs() - written, 50 + 100 + 75);
    EXPECT_EQ(Exchange(fd, "?R2\r\n", 1000).rfind("(time-out)", 0), 0u);
    EXPECT_EQ(Exchange(fd, "?R2\r\n", 3000).rfind("0R2,", 0), 0u);
    EXPECT_EQ(Exchange(fd, "?RU,I\r\n", 3000), "0RU,I=6 ");
    EXPECT_EQ(Exchange(fd, "?RU,I\r\n", 3000), "0RU,I=60");
    close(fd);
    EXPECT_EQ(sim.ExitCode(5000), 0);
}

TEST(Kvrsim, HelpPrintsTheUsageAndEnds) {
    Kvrsim sim({"--help"});
    EXPECT_EQ(sim.SlavePath().rfind("usage: kvrsim ", 0), 0u);  // its first line of output
    EXPECT_EQ(sim.ExitCode(5000), 0);
}

TEST(WithSim, RunsTheProgramOnTheSimulatorsComNumber) {
    TempHome home;
    setenv("KVRSIM", build_paths::KvrsimProgram().c_str(), 1);
    // The program: finds COM5 in the ports file and asks the device for its
    // mode and its wind update interval, which kvrsim options set.
    const std::string program =
        "p=$(tr -d '\\r' < \"$XDG_CONFIG_HOME/KVR/ports.ini\" | sed -n 's/^COM5=//p'); "
        "exec 3<>\"$p\"; stty raw -echo <&3; for r in XU,M WU,I; do printf '?X%s!\\r\\n' $r >&3; "
        "read -t 3 -r line <&3; echo \"got $line\" | tr -d '\\r'; done; exit 3";
    const std::string withSim = build_paths::SourceDir() + "/scripts/with-sim";
    // kvrsim's options in each form: a value after the option or after "=",
    // one with no value, also without a "--" before the program.
    const std::vector<std::vector<std::string>> forms = {
        {"--com", "5", "--mode", "N", "--set", "WU,I=9", "--verbose", "--"},
        {"--com=5", "--mode=N", "--set=WU,I=9", "--write-delay", "1"},
    };
    for (const auto& options : forms) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::vector<std::string> command = {"bash", withSim};
        command.insert(command.end(), options.begin(), options.end());
        command.insert(command.end(), {"bash", "-c", program});
        std::vector<std::string> lines;
        EXPECT_EQ(RunProgram(command, lines, 10000), 3);  // the program's
        EXPECT_NE(std::find(lines.begin(), lines.end(), "got 0XXU,M=N"), lines.end()) << ::testing::PrintToString(lines);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "got 0XWU,I=9"), lines.end()) << ::testing::PrintToString(lines);
    }
    std::vector<std::string> refused;
    EXPECT_EQ(RunProgram({"bash", withSim, "--no-such-option", "true"}, refused, 10000), 2);
    // The program's port setting and the ports file's entry go with the
    // simulator, and with them the files that it made for them.
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/config/KVR/KVRConf.ini"));
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/config/KVR/ports.ini"));
}
