// KVRMonitor receiving at full speed: 2,000 and 10,000 lines of 100
// characters sent at 115200 baud through a pseudo-terminal to the built
// program (offscreen, logging to its daily data file), in real time, on two
// cores (taskset; busy_cores.h), alone there and beside 2, 4 and 8 busy
// processes on the same cores (the last for the margin: four a core). Prints the lines lost and glued (both must be
// 0: a line missing from the daily data file or changed, a row of it that is
// no line sent, as the end of one line and the start of another), the bytes
// that the line refused, the program's CPU time from the first byte until
// the last line was logged as a share of the wire time (the goal: at most
// 0.008, and the same share for both counts, so that a line costs the same
// however many rows the list holds), its peak memory, and its wake-ups: the
// context switches of its threads per 1,000 received lines, and per second
// while the line is quiet afterwards (kIdleSeconds, the full list on the
// screen), with the machine's load average.
//
// Beside a serial terminal: the same flood of 10,000 lines, at the same
// time, on the same two cores, to KVRMonitor on an X server of its own
// (Xvfb) and to a common serial terminal, cutecom (Debian's), on another,
// each from its own pseudo-terminal. Prints KVRMonitor's CPU time as a share
// of the terminal's (the goal: at most 0.15), and the CPU time of each one's
// X server. Skipped without Xvfb, xdotool (which presses cutecom's Open) or
// cutecom. A pseudo-terminal has no modem lines, and the serial library under
// cutecom gives up the port when it cannot read them: cutecom runs with
// pty_modem_lines.cpp preloaded, which answers for them.
//
// The sender paces its bytes at 115200 baud (10 bits a byte) and never waits
// for the programs: bytes that a line cannot take are refused and lost, as
// by a serial port whose buffer is full.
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

#include "bench/busy_cores.h"
#include "bench/proc_figures.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/text.h"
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
constexpr const char* kPtyModemLines = KVR_PTY_MODEM_LINES;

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

// An X server of its own on the cores: Xvfb picks a free display and says which.
class XServer {
public:
    bool Start(const std::vector<int>& cores) {
        const int started = m_process.Start(busy::Pinned({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                                                          "1280x1024x24"}, cores),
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
// second. Returns the bytes refused by each line.
std::vector<long> Flood(const std::string& bytes, const std::vector<int>& fds, const std::vector<Cpu*>& cpus,
                        double& sendMs) {
    std::vector<long> refused(fds.size(), 0);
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
                refused[i] += static_cast<long>(count - taken);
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
    int busy = 0;                // busy processes on the program's cores
    bool onX = false;            // on an X server of its own (else offscreen)
    double loadAverage = 0;      // the machine's, over the minute before the end
    int linesLost = 0;
    int linesGlued = 0;          // rows of the daily file that are no line sent
    long bytesRefused = 0;
    long terminalBytesRefused = 0;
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

    bool Start(const std::string& display, const std::vector<int>& cores, std::string& error) {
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
        const int started = StartOn(monitor, busy::Pinned({MonitorBinary(), "/nologo"}, cores), display);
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

    // Ends the program; the lines that did not arrive whole and in their
    // place, and the rows that are no line sent (pieces of lines glued).
    void CountLines(Result& result) {
        monitor.Kill();
        monitor.Wait(5000);
        const std::vector<std::string> texts = LoggedTexts(work);
        std::vector<std::string> sent;
        for (int n = 0; n < result.lines; ++n) sent.push_back(Line(n));
        int found = 0;
        size_t at = 0;
        for (const std::string& expected : sent)
            for (size_t i = at; i < texts.size(); ++i)
                if (texts[i] == expected) {
                    ++found;
                    at = i + 1;
                    break;
                }
        result.linesLost = result.lines - found;
        std::sort(sent.begin(), sent.end());
        result.linesGlued = static_cast<int>(std::count_if(texts.begin(), texts.end(), [&](const std::string& text) {
            return !std::binary_search(sent.begin(), sent.end(), text);
        }));
    }
};

// KVRMonitor on the cores beside `busyCount` busy processes, offscreen or
// on an X server of its own on the same cores: the flood, the CPU time as a
// share of the wire time, the wake-ups while flooded and while quiet.
bool RunOnce(int lines, int busyCount, bool onX, Result& result, std::string& error) {
    result.lines = lines;
    result.busy = busyCount;
    result.onX = onX;
    const std::vector<int> cores = busy::Cores();
    XServer x;
    if (onX && !x.Start(cores)) {
        error = "Xvfb did not start";
        return false;
    }
    MonitorRun run;
    if (!run.Start(onX ? x.Display() : "", cores, error)) return false;
    const int pid = run.monitor.GetPid();
    busy::BusyProcesses busy(busyCount, cores);
    Cpu cpu({pid});
    const long switchesBefore = proc::ContextSwitches(pid);
    result.bytesRefused = Flood(FloodBytes(lines), {run.pty.fd}, {&cpu}, result.sendMs)[0];
    run.WaitForLines(lines, cpu);
    result.floodCpuSeconds = cpu.Seconds();
    result.floodSwitches = proc::ContextSwitches(pid) - switchesBefore;
    // The last frames of the list and the last flush of the logs, then a quiet line.
    plat::Sleep(1000);
    const long idleBefore = proc::ContextSwitches(pid);
    plat::Sleep(kIdleSeconds * 1000);
    result.idleSwitches = proc::ContextSwitches(pid) - idleBefore;
    result.peakKb = proc::PeakKb(pid);
    result.loadAverage = busy::LoadAverage();
    run.CountLines(result);
    return true;
}

// cutecom's one session: the pseudo-terminal at 115200 baud, 8N1.
void WriteTerminalSession(const std::string& configFolder, const std::string& device) {
    std::filesystem::create_directories(configFolder + "/CuteCom");
    std::ofstream(configFolder + "/CuteCom/CuteCom5.conf")
        << "[sessions]\n1\\BaudRate=115200\n1\\DataBits=8\n1\\Device=" << device
        << "\n1\\FlowControl=0\n1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n1\\name=Default\nsize=1\n";
}

// Runs a program to its end (xdotool), at most 10 s.
void Run(const std::vector<std::string>& argv, const std::string& display) {
    plat::ChildProcess child;
    if (StartOn(child, argv, display) == 0) child.Wait(10000);
}

// Presses Open (Alt+O) in cutecom's window until it holds the port open.
bool OpenTerminalPort(int pid, const std::string& device, const std::string& display) {
    return WaitFor([&] {
        if (HoldsOpen(pid, device)) return true;
        Run({"sh", "-c", "for w in $(xdotool search --pid " + std::to_string(pid) +
                             " --name '^CuteCom - '); do xdotool windowfocus --sync $w key alt+o; done"},
            display);
        plat::Sleep(500);
        return HoldsOpen(pid, device);
    }, 30000);
}

// KVRMonitor and the terminal side by side on the same cores, each on its own X server.
bool RunBesideTerminal(int lines, Result& result, std::string& error) {
    result.lines = lines;
    result.onX = true;
    const std::vector<int> cores = busy::Cores();
    XServer monitorX, terminalX;
    if (!monitorX.Start(cores) || !terminalX.Start(cores)) {
        error = "Xvfb did not start";
        return false;
    }
    MonitorRun run;
    if (!run.Start(monitorX.Display(), cores, error)) return false;
    PtyMaster terminalPty;
    if (!terminalPty.Open()) {
        error = "no pseudo-terminal";
        return false;
    }
    WriteTerminalSession(run.home.ConfigFolder(), terminalPty.slavePath);
    ::setenv("LD_PRELOAD", kPtyModemLines, 1);
    plat::ChildProcess terminal;
    const int started = StartOn(terminal, busy::Pinned({"cutecom"}, cores), terminalX.Display());
    ::unsetenv("LD_PRELOAD");
    if (started != 0) {
        error = "cutecom did not start";
        return false;
    }
    if (!OpenTerminalPort(terminal.GetPid(), terminalPty.slavePath, terminalX.Display())) {
        error = "cutecom did not open " + terminalPty.slavePath + (terminal.IsRunning() ? "" : " (it ended)");
        return false;
    }
    plat::Sleep(500);  // both windows drawn
    Cpu monitorCpu({run.monitor.GetPid()}), terminalCpu({terminal.GetPid()});
    Cpu monitorXCpu({monitorX.Pid()}), terminalXCpu({terminalX.Pid()});
    const std::vector<long> refused = Flood(FloodBytes(lines), {run.pty.fd, terminalPty.fd},
                                            {&monitorCpu, &terminalCpu, &monitorXCpu, &terminalXCpu}, result.sendMs);
    result.bytesRefused = refused[0];
    result.terminalBytesRefused = refused[1];
    run.WaitForLines(lines, monitorCpu);
    // Both have had the same time after the last byte.
    result.floodCpuSeconds = monitorCpu.Seconds();
    result.terminalCpuSeconds = terminalCpu.Seconds();
    result.monitorXCpuSeconds = monitorXCpu.Seconds();
    result.terminalXCpuSeconds = terminalXCpu.Seconds();
    result.peakKb = proc::PeakKb(run.monitor.GetPid());
    result.loadAverage = busy::LoadAverage();
    terminal.Kill();
    terminal.Wait(5000);
    run.CountLines(result);
    return true;
}

std::string Conditions(const Result& result) {
    return plat::Format("%s on cores %s beside %d busy processes, load average %.1f on %ld cores",
                        result.onX ? "on Xvfb" : "offscreen", busy::CoreList(busy::Cores()).c_str(), result.busy,
                        result.loadAverage,
                        sysconf(_SC_NPROCESSORS_ONLN));
}

void BM_MonitorReceivesLines(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const int busyCount = static_cast<int>(state.range(1));
    Result result;
    for (auto _ : state) {
        std::string error;
        if (!RunOnce(lines, busyCount, state.range(2) != 0, result, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(result.sendMs / 1000.0);
    }
    state.counters["lines_lost"] = result.linesLost;
    state.counters["lines_glued"] = result.linesGlued;
    state.counters["bytes_refused_by_line"] = static_cast<double>(result.bytesRefused);
    state.counters["cpu_s"] = result.floodCpuSeconds;
    state.counters["cpu_share_of_wire"] = result.Share();
    state.counters["peak_kb"] = static_cast<double>(result.peakKb);
    state.counters["switches_per_1000_lines"] = result.SwitchesPer1000Lines();
    state.counters["switches_per_idle_s"] = result.SwitchesPerIdleSecond();
    const bool whole = result.linesLost == 0 && result.linesGlued == 0;
    std::printf("%d lines of %d characters at 115200 baud %s: lines lost %d, glued %d%s, bytes refused %ld, "
                "CPU time %.3f s of %.1f s on the wire, share %.4f%s, peak memory %ld KiB, context switches %.0f "
                "per 1000 lines, %.1f per idle second\n",
                lines, kLineLength, Conditions(result).c_str(), result.linesLost, result.linesGlued,
                whole ? "" : "  (must be 0)", result.bytesRefused, result.floodCpuSeconds, result.WireSeconds(),
                result.Share(), result.Share() <= kGoalShare ? "" : "  (goal: at most 0.008)", result.peakKb,
                result.SwitchesPer1000Lines(), result.SwitchesPerIdleSecond());
    std::fflush(stdout);
    if (!whole) state.SkipWithError("lines were lost or glued");
}

void BM_MonitorBesideTerminal(benchmark::State& state) {
    for (const char* program : {"Xvfb", "xdotool", "cutecom"})
        if (!HasProgram(program)) {
            state.SkipWithError((std::string(program) + " is missing: apt install xvfb xdotool cutecom").c_str());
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
    state.counters["lines_glued"] = result.linesGlued;
    state.counters["cpu_s"] = result.floodCpuSeconds;
    state.counters["terminal_cpu_s"] = result.terminalCpuSeconds;
    state.counters["share_of_terminal"] = result.TerminalShare();
    state.counters["x_server_cpu_s"] = result.monitorXCpuSeconds;
    state.counters["terminal_x_server_cpu_s"] = result.terminalXCpuSeconds;
    const bool whole = result.linesLost == 0 && result.linesGlued == 0;
    std::printf("%d lines of %d characters at 115200 baud beside cutecom, %s: lines lost %d, glued %d%s, "
                "bytes refused %ld (the terminal's line %ld), KVRMonitor's CPU time %.3f s, the terminal's %.3f s, "
                "share %.3f%s; X server CPU time %.3f s (the terminal's %.3f s)\n",
                lines, kLineLength, Conditions(result).c_str(), result.linesLost, result.linesGlued,
                whole ? "" : "  (must be 0)", result.bytesRefused, result.terminalBytesRefused,
                result.floodCpuSeconds, result.terminalCpuSeconds, result.TerminalShare(),
                result.TerminalShare() <= kGoalTerminalShare ? "" : "  (goal: at most 0.15)",
                result.monitorXCpuSeconds, result.terminalXCpuSeconds);
    std::fflush(stdout);
    if (!whole) state.SkipWithError("lines were lost or glued");
}

BENCHMARK(BM_MonitorReceivesLines)
    ->ArgNames({"lines", "busy", "x"})
    ->Args({2000, 0, 0})
    ->Args({10000, 0, 0})
    ->Args({10000, 2, 1})
    ->Args({10000, 4, 1})
    ->Args({10000, 8, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_MonitorBesideTerminal)->Arg(kTerminalLines)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
