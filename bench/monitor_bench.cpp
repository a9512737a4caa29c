// KVRMonitor receiving at full speed: 2,000 and 10,000 lines of 100
// characters sent at 115200 baud through a pseudo-terminal to the built
// program (offscreen, logging to its daily data file), in real time. Prints
// the lines lost (they must be 0: a line missing from the daily data file, or
// changed), the program's CPU time from the first byte until the last line
// was logged as a share of the wire time (the goal: at most 0.008, and the
// same share for both counts, so that a line costs the same however many rows
// the list holds), its peak memory, and its wake-ups: the context switches of
// its threads per 1,000 received lines, and per second while the line is
// quiet afterwards (kIdleSeconds, the full list on the screen).
//
// The sender paces its bytes at 115200 baud (10 bits a byte) and never waits
// for the program: bytes that the line cannot take are lost, as on a wire.
// KVR_MONITOR_BINARY names another build of the program to measure.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/proc_figures.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "tests/support/temp_home.h"

namespace {

constexpr int kCom = 9;
constexpr int kLineLength = 100;
constexpr double kGoalShare = 0.008;
constexpr int kIdleSeconds = 5;
constexpr double kBytesPerMs = 115200.0 / 10.0 / 1000.0;

// Line n: its number and letters up to 100 characters, then CR LF.
std::string Line(int n) {
    char head[16];
    std::snprintf(head, sizeof head, "%05d,", n);
    std::string line = head;
    while (line.size() < kLineLength) line += static_cast<char>('A' + (line.size() + n) % 26);
    return line;
}

// The master side of a pseudo-terminal in raw mode, written without blocking.
struct PtyMaster {
    int fd = -1;
    std::string slavePath;
    bool Open() {
        fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) return false;
        slavePath = ptsname(fd);
        termios t{};
        if (tcgetattr(fd, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
        return true;
    }
    ~PtyMaster() {
        if (fd >= 0) close(fd);
    }
};

// The received texts of the daily data files in the folder, in order.
std::vector<std::string> LoggedTexts(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".txt") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> texts;
    for (const std::string& file : files) {
        std::istringstream in(proc::ReadFile(file));
        for (std::string row; std::getline(in, row);) {
            if (!row.empty() && row.back() == '\r') row.pop_back();
            const size_t first = row.find(',');
            const size_t second = first == std::string::npos ? first : row.find(',', first + 1);
            texts.push_back(second == std::string::npos ? row : row.substr(second + 1));
        }
    }
    return texts;
}

struct Result {
    int lines = 0;
    int linesLost = 0;
    long bytesRefused = 0;
    long peakKb = 0;
    double floodCpuSeconds = 0;  // from the first byte until the last line was logged
    long floodSwitches = 0;      // context switches in that time
    long idleSwitches = 0;       // in kIdleSeconds of a quiet line after it
    double sendMs = 0;
    double WireSeconds() const { return lines * (kLineLength + 2) * 10.0 / 115200.0; }
    double Share() const { return floodCpuSeconds / WireSeconds(); }
    double SwitchesPer1000Lines() const { return 1000.0 * static_cast<double>(floodSwitches) / lines; }
    double SwitchesPerIdleSecond() const { return static_cast<double>(idleSwitches) / kIdleSeconds; }
};

std::string MonitorBinary() {
    const char* other = std::getenv("KVR_MONITOR_BINARY");
    return other && other[0] ? other : KVRMONITOR_BINARY;
}

bool WaitFor(const std::function<bool()>& done, int64_t timeoutMs) {
    const int64_t end = plat::NowMs() + timeoutMs;
    while (!done()) {
        if (plat::NowMs() > end) return false;
        plat::Sleep(20);
    }
    return true;
}

bool RunOnce(int lines, Result& result, std::string& error) {
    result.lines = lines;
    TempHome home;
    const std::string work = home.Path() + "/work";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(home.ConfigFolder() + "/KVR");
    PtyMaster pty;
    if (!pty.Open()) {
        error = "no pseudo-terminal";
        return false;
    }
    std::ofstream(home.ConfigFolder() + "/KVR/ports.ini", std::ios::binary)
        << "[Ports]\r\nCOM" << kCom << "=" << pty.slavePath << "\r\n";
    std::ofstream(home.ConfigFolder() + "/KVR/KVRMonitor.ini", std::ios::binary)
        << "[KVR Online Monitor]\r\nPort=COM" << kCom << "\r\nBPS=115200\r\nParity=None\r\nDataBits=8\r\n"
        << "StopBits=1\r\nLogFile=1\r\nShowCrLf=0\r\n";

    const std::string oldFolder = std::filesystem::current_path().string();
    std::filesystem::current_path(work);  // the daily data file lies in the working folder
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    plat::ChildProcess monitor;
    const int started = monitor.Start({MonitorBinary(), "/nologo"}, [](std::string) {}, [](const plat::ProcessEnd&) {});
    std::filesystem::current_path(oldFolder);
    if (started != 0) {
        error = "KVRMonitor did not start";
        return false;
    }
    const std::string portLog = home.StateFolder() + "/KVRMonitor-PortLog_1.txt";
    if (!WaitFor([&] { return proc::ReadFile(portLog).find("Port opened.") != std::string::npos; }, 10000)) {
        error = "KVRMonitor did not open the port";
        return false;
    }
    plat::Sleep(200);  // the reader starts after the open

    std::string bytes;
    for (int n = 0; n < lines; ++n) bytes += Line(n) + "\r\n";
    const int pid = monitor.GetPid();
    proc::CpuSpan cpu(pid);
    const long switchesBefore = proc::ContextSwitches(pid);
    const int64_t start = plat::NowMs();
    size_t sent = 0;  // taken by the line or lost
    int64_t nextSample = start + 1000;
    while (sent < bytes.size()) {
        const auto due = static_cast<size_t>((plat::NowMs() - start) * kBytesPerMs);
        const size_t count = std::min(due, bytes.size()) - sent;
        if (count > 0) {
            const ssize_t n = write(pty.fd, bytes.data() + sent, count);
            const size_t taken = n > 0 ? static_cast<size_t>(n) : 0;
            result.bytesRefused += static_cast<long>(count - taken);
            sent += count;
        }
        plat::Sleep(5);
        if (plat::NowMs() >= nextSample) {
            cpu.Sample();
            nextSample += 1000;
        }
    }
    result.sendMs = static_cast<double>(plat::NowMs() - start);

    auto logged = [&] { return LoggedTexts(work); };
    size_t lastCount = 0;
    int64_t lastChange = plat::NowMs();
    while (plat::NowMs() - lastChange < 3000) {
        const size_t count = logged().size();
        if (count >= static_cast<size_t>(lines)) break;
        if (count != lastCount) lastCount = count, lastChange = plat::NowMs();
        plat::Sleep(100);
        cpu.Sample();
    }
    result.floodCpuSeconds = cpu.Seconds();
    result.floodSwitches = proc::ContextSwitches(pid) - switchesBefore;
    // The last frames of the list and the last flush of the logs, then a quiet line.
    plat::Sleep(1000);
    const long idleBefore = proc::ContextSwitches(pid);
    plat::Sleep(kIdleSeconds * 1000);
    result.idleSwitches = proc::ContextSwitches(pid) - idleBefore;
    result.peakKb = proc::PeakKb(pid);
    monitor.Kill();
    monitor.Wait(5000);

    // A line counts when it arrived whole and in its place.
    const std::vector<std::string> texts = logged();
    int found = 0;
    size_t at = 0;
    for (int n = 0; n < lines && at < texts.size(); ++n) {
        const std::string expected = Line(n);
        for (size_t i = at; i < texts.size(); ++i)
            if (texts[i] == expected) {
                ++found;
                at = i + 1;
                break;
            }
    }
    result.linesLost = lines - found;
    return true;
}

void BM_MonitorReceivesLines(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    Result result;
    for (auto _ : state) {
        std::string error;
        if (!RunOnce(lines, result, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(result.sendMs / 1000.0);
    }
    state.counters["lines_lost"] = result.linesLost;
    state.counters["bytes_refused_by_line"] = static_cast<double>(result.bytesRefused);
    state.counters["cpu_s"] = result.floodCpuSeconds;
    state.counters["cpu_share_of_wire"] = result.Share();
    state.counters["peak_kb"] = static_cast<double>(result.peakKb);
    state.counters["switches_per_1000_lines"] = result.SwitchesPer1000Lines();
    state.counters["switches_per_idle_s"] = result.SwitchesPerIdleSecond();
    std::printf("%d lines of %d characters at 115200 baud: lines lost %d%s, CPU time %.3f s of %.1f s on the wire, "
                "share %.4f%s, peak memory %ld KiB, context switches %.0f per 1000 lines, %.1f per idle second\n",
                lines, kLineLength, result.linesLost, result.linesLost == 0 ? "" : "  (must be 0)",
                result.floodCpuSeconds, result.WireSeconds(), result.Share(),
                result.Share() <= kGoalShare ? "" : "  (goal: at most 0.008)", result.peakKb,
                result.SwitchesPer1000Lines(), result.SwitchesPerIdleSecond());
    if (result.linesLost != 0) state.SkipWithError("lines were lost");
}

BENCHMARK(BM_MonitorReceivesLines)->Arg(2000)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
