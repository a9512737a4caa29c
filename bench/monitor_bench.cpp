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
// Beside a serial terminal: the same flood of 10,000 lines, at the same
// time, to KVRMonitor on an X server of its own (Xvfb) and to a common
// serial terminal, picocom in xterm, on another, each from its own
// pseudo-terminal. Prints KVRMonitor's CPU time as a share of the terminal's
// (picocom's and xterm's together; the goal: at most 0.15), and the CPU time
// of each one's X server. Skipped without Xvfb, xterm or picocom.
//
// The sender paces its bytes at 115200 baud (10 bits a byte) and never waits
// for the programs: bytes that a line cannot take are lost, as on a wire.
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
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/proc_figures.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "tests/support/temp_home.h"
#include "sim/build_paths.h"

namespace {

constexpr int kCom = 9;
constexpr int kLineLength = 100;
constexpr double kGoalShare = 0.008;
constexpr double kGoalTerminalShare = 0.15;
constexpr int kTerminalLines = 10000;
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

std::string MonitorBinary() {
    const char* other = std::getenv("KVR_MONITOR_BINARY");
    return other && other[0] ? other : build_paths::KVRMonitorProgram();
}

bool WaitFor(const std::function<bool()>& done, int64_t timeoutMs) {
    const int64_t end = plat::NowMs() + timeoutMs;
    while (!done()) {
        if (plat::NowMs() > end) return false;
        plat::Sleep(20);
    }
    return true;
}

// A program's CPU time over a span, of the process and those it started.
struct Cpu {
    std::vector<proc::CpuSpan> spans;
    explicit Cpu(const std::vector<int>& pids) {
        for (int pid : pids) spans.emplace_back(pid);
    }
    void Sample() {
        for (proc::CpuSpan& span : spans) span.Sample();
    }
    double Seconds() {
        double seconds = 0;
        for (proc::CpuSpan& span : spans) seconds += span.Seconds();
        return seconds;
    }
};

// An X server of its own: Xvfb picks a free display and says which.
class XServer {
public:
    bool Start() {
        const int started = m_process.Start({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
                                            [this](std::string line) {
                                                std::lock_guard lock(m_lock);
                                                // Its messages share the pipe: the number is a line of digits.
                                                if (m_display.empty() && !line.empty() &&
                                                    line.find_first_not_of("0123456789") == std::string::npos)
                                                    m_display = ":" + line;
                                            },
                                            [](const plat::ProcessEnd&) {});
        return started == 0 && WaitFor([this] { return !Display().empty(); }, 10000);
    }
    std::string Display() {
        std::lock_guard lock(m_lock);
        return m_display;
    }
    int Pid() const { return m_process.GetPid(); }

private:
    plat::ChildProcess m_process;
    std::mutex m_lock;
    std::string m_display;
};

// Starts a program with DISPLAY set (and QT_QPA_PLATFORM unset) for it
// alone, or offscreen when display is empty.
int StartOn(plat::ChildProcess& child, const std::vector<std::string>& argv, const std::string& display) {
    const char* oldDisplay = std::getenv("DISPLAY");
    const std::optional<std::string> saved = oldDisplay ? std::optional<std::string>(oldDisplay) : std::nullopt;
    if (display.empty()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else {
        ::unsetenv("QT_QPA_PLATFORM");
        ::setenv("DISPLAY", display.c_str(), 1);
    }
    const int started = child.Start(argv, [](std::string) {}, [](const plat::ProcessEnd&) {});
    if (saved) ::setenv("DISPLAY", saved->c_str(), 1);
    else ::unsetenv("DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return started;
}

// The process ids of the children of a process.
std::vector<int> ChildrenOf(int pid) {
    std::vector<int> children;
    std::istringstream in(proc::ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    for (int child; in >> child;) children.push_back(child);
    return children;
}

// Whether the process holds the file open.
bool HoldsOpen(int pid, const std::string& path) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
    return false;
}

bool HasProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// Sends the lines at 115200 baud to every pseudo-terminal at once, never
// waiting: what a line does not take is lost. Samples the CPU spans every
// second. Returns the bytes refused by the first line.
long Flood(const std::string& bytes, const std::vector<int>& fds, const std::vector<Cpu*>& cpus, double& sendMs) {
    long refused = 0;
    const int64_t start = plat::NowMs();
    size_t sent = 0;  // taken by the lines or lost
    int64_t nextSample = start + 1000;
    while (sent < bytes.size()) {
        const auto due = static_cast<size_t>((plat::NowMs() - start) * kBytesPerMs);
        const size_t count = std::min(due, bytes.size()) - sent;
        if (count > 0) {
            for (size_t i = 0; i < fds.size(); ++i) {
                const ssize_t n = write(fds[i], bytes.data() + sent, count);
                const size_t taken = n > 0 ? static_cast<size_t>(n) : 0;
                if (i == 0) refused += static_cast<long>(count - taken);
            }
            sent += count;
        }
        plat::Sleep(5);
        if (plat::NowMs() >= nextSample) {
            for (Cpu* cpu : cpus) cpu->Sample();
            nextSample += 1000;
        }
    }
    sendMs = static_cast<double>(plat::NowMs() - start);
    return refused;
}

std::string FloodBytes(int lines) {
    std::string bytes;
    for (int n = 0; n < lines; ++n) bytes += Line(n) + "\r\n";
    return bytes;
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
    // Beside the terminal: its CPU time on the same flood, and each X server's.
    double terminalCpuSeconds = 0;
    double monitorXCpuSeconds = 0;
    double terminalXCpuSeconds = 0;
    double WireSeconds() const { return lines * (kLineLength + 2) * 10.0 / 115200.0; }
    double Share() const { return floodCpuSeconds / WireSeconds(); }
    double TerminalShare() const { return floodCpuSeconds / terminalCpuSeconds; }
    double SwitchesPer1000Lines() const { return 1000.0 * static_cast<double>(floodSwitches) / lines; }
    double SwitchesPerIdleSecond() const { return static_cast<double>(idleSwitches) / kIdleSeconds; }
};

// KVRMonitor logging from a pseudo-terminal of its own, in a home of its own.
struct MonitorRun {
    TempHome home;
    std::string work = home.Path() + "/work";
    PtyMaster pty;
    plat::ChildProcess monitor;

    bool Start(const std::string& display, std::string& error) {
        std::filesystem::create_directories(work);
        std::filesystem::create_directories(home.ConfigFolder() + "/KVR");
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
        const int started = StartOn(monitor, {MonitorBinary(), "/nologo"}, display);
        std::filesystem::current_path(oldFolder);
        if (started != 0) {
            error = "KVRMonitor did not start";
            return false;
        }
        const std::string portLog = home.LogFolder() + "/KVRMonitor-PortLog_1.txt";
        if (!WaitFor([&] { return proc::ReadFile(portLog).find("Port opened.") != std::string::npos; }, 30000)) {
            error = "KVRMonitor did not open the port";
            return false;
        }
        plat::Sleep(200);  // the reader starts after the open
        return true;
    }

    // Waits until every line is logged or no more come for 3 s.
    void WaitForLines(int lines, Cpu& cpu) {
        size_t lastCount = 0;
        int64_t lastChange = plat::NowMs();
        while (plat::NowMs() - lastChange < 3000) {
            const size_t count = LoggedTexts(work).size();
            if (count >= static_cast<size_t>(lines)) break;
            if (count != lastCount) lastCount = count, lastChange = plat::NowMs();
            plat::Sleep(100);
            cpu.Sample();
        }
    }

    // The lines that did not arrive whole and in their place.
    int LinesLost(int lines) {
        monitor.Kill();
        monitor.Wait(5000);
        const std::vector<std::string> texts = LoggedTexts(work);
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
        return lines - found;
    }
};

// KVRMonitor offscreen: the flood, the CPU time as a share of the wire time,
// the wake-ups while flooded and while quiet.
bool RunOnce(int lines, Result& result, std::string& error) {
    result.lines = lines;
    MonitorRun run;
    if (!run.Start("", error)) return false;
    const int pid = run.monitor.GetPid();
    Cpu cpu({pid});
    const long switchesBefore = proc::ContextSwitches(pid);
    result.bytesRefused = Flood(FloodBytes(lines), {run.pty.fd}, {&cpu}, result.sendMs);
    run.WaitForLines(lines, cpu);
    result.floodCpuSeconds = cpu.Seconds();
    result.floodSwitches = proc::ContextSwitches(pid) - switchesBefore;
    // The last frames of the list and the last flush of the logs, then a quiet line.
    plat::Sleep(1000);
    const long idleBefore = proc::ContextSwitches(pid);
    plat::Sleep(kIdleSeconds * 1000);
    result.idleSwitches = proc::ContextSwitches(pid) - idleBefore;
    result.peakKb = proc::PeakKb(pid);
    result.linesLost = run.LinesLost(lines);
    return true;
}

// KVRMonitor and the terminal side by side, each on its own X server.
bool RunBesideTerminal(int lines, Result& result, std::string& error) {
    result.lines = lines;
    XServer monitorX, terminalX;
    if (!monitorX.Start() || !terminalX.Start()) {
        error = "Xvfb did not start";
        return false;
    }
    MonitorRun run;
    if (!run.Start(monitorX.Display(), error)) return false;
    PtyMaster terminalPty;
    if (!terminalPty.Open()) {
        error = "no pseudo-terminal";
        return false;
    }
    plat::ChildProcess xterm;
    if (StartOn(xterm, {"xterm", "-e", "picocom", "--quiet", "--baud", "115200", terminalPty.slavePath},
                terminalX.Display()) != 0) {
        error = "xterm did not start";
        return false;
    }
    int picocom = 0;
    if (!WaitFor([&] {
            for (int child : ChildrenOf(xterm.GetPid()))
                if (HoldsOpen(child, terminalPty.slavePath)) picocom = child;
            return picocom != 0;
        }, 30000)) {
        error = "picocom did not open " + terminalPty.slavePath + (xterm.IsRunning() ? "" : " (xterm ended)");
        return false;
    }
    plat::Sleep(500);  // both windows drawn
    Cpu monitorCpu({run.monitor.GetPid()}), terminalCpu({xterm.GetPid(), picocom});
    Cpu monitorXCpu({monitorX.Pid()}), terminalXCpu({terminalX.Pid()});
    result.bytesRefused = Flood(FloodBytes(lines), {run.pty.fd, terminalPty.fd},
                                {&monitorCpu, &terminalCpu, &monitorXCpu, &terminalXCpu}, result.sendMs);
    run.WaitForLines(lines, monitorCpu);
    // Both have had the same time after the last byte.
    result.floodCpuSeconds = monitorCpu.Seconds();
    result.terminalCpuSeconds = terminalCpu.Seconds();
    result.monitorXCpuSeconds = monitorXCpu.Seconds();
    result.terminalXCpuSeconds = terminalXCpu.Seconds();
    result.peakKb = proc::PeakKb(run.monitor.GetPid());
    xterm.Kill();
    xterm.Wait(5000);
    result.linesLost = run.LinesLost(lines);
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

void BM_MonitorBesideTerminal(benchmark::State& state) {
    for (const char* program : {"Xvfb", "xterm", "picocom"})
        if (!HasProgram(program)) {
            state.SkipWithError((std::string(program) + " is missing: apt install xvfb xterm picocom").c_str());
            return;
        }
    const int lines = static_cast<int>(state.range(0));
    Result result;
    for (auto _ : state) {
        std::string error;
        if (!RunBesideTerminal(lines, result, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(result.sendMs / 1000.0);
    }
    state.counters["lines_lost"] = result.linesLost;
    state.counters["cpu_s"] = result.floodCpuSeconds;
    state.counters["terminal_cpu_s"] = result.terminalCpuSeconds;
    state.counters["share_of_terminal"] = result.TerminalShare();
    state.counters["x_server_cpu_s"] = result.monitorXCpuSeconds;
    state.counters["terminal_x_server_cpu_s"] = result.terminalXCpuSeconds;
    std::printf("%d lines of %d characters at 115200 baud on Xvfb beside picocom in xterm: lines lost %d%s, "
                "KVRMonitor's CPU time %.3f s, the terminal's %.3f s, share %.3f%s; X server CPU time %.3f s "
                "(the terminal's %.3f s)\n",
                lines, kLineLength, result.linesLost, result.linesLost == 0 ? "" : "  (must be 0)",
                result.floodCpuSeconds, result.terminalCpuSeconds, result.TerminalShare(),
                result.TerminalShare() <= kGoalTerminalShare ? "" : "  (goal: at most 0.15)",
                result.monitorXCpuSeconds, result.terminalXCpuSeconds);
    if (result.linesLost != 0) state.SkipWithError("lines were lost");
}

BENCHMARK(BM_MonitorReceivesLines)->Arg(2000)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_MonitorBesideTerminal)->Arg(kTerminalLines)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
