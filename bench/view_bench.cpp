// KVRConf's cost while it polls: the program runs (offscreen, on two cores:
// taskset, busy_cores.h) against kvrsim over a pseudo-terminal at 19200 baud
// in polled ASCII; once its link is up it polls for 60 s, and the benchmark
// reports the CPU time it took in those 60 s (user and system, from /proc)
// as a share of one core, its peak resident memory, and its wake-ups: the
// context switches of its threads per second and per 1,000 received lines.
// Limits: at most 0.5 % of one core and below 150 MB. Then the same beside 4
// busy processes on its cores: its polls must keep their pace (at least 95 %
// of the data messages of the run without them) and no request may be taken
// for unanswered (written again, or the link given up) while the device
// answers every one at once. KVR_CONF_BINARY names another build of the
// program to measure.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/busy_cores.h"
#include "bench/proc_figures.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "tests/engine/support/kvrsim_on_pty.h"
#include "tests/support/temp_home.h"
#include "sim/build_paths.h"

namespace {

constexpr int kCom = 9;
constexpr int kPollingSeconds = 60;
constexpr double kCpuLimitPercent = 0.5;
constexpr double kMemoryLimitMb = 150.0;
constexpr double kLeastPaceBesideBusy = 0.95;  // of the data messages without busy processes

// How many lines of the protocol log hold the text.
int CountInComLog(const std::string& logFolder, const std::string& text) {
    std::ifstream in(logFolder + "/KVRConf-ComLog_1.txt", std::ios::binary);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.find(text) != std::string::npos;
    return n;
}

// The lines of the protocol log that name a request written again (the
// engine's "Send/retry n" with n of 1 or more) or the link given up.
int CountUnanswered(const std::string& logFolder) {
    std::ifstream in(logFolder + "/KVRConf-ComLog_1.txt", std::ios::binary);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        const size_t retry = line.find("Send/retry ");
        if (retry != std::string::npos && std::atoi(line.c_str() + retry + 11) > 0) ++n;
        for (const char* failure : {"COMMUNICATION FAILED", "DISCONNECTED", "Given up"})
            if (line.find(failure) != std::string::npos) ++n;
    }
    return n;
}

struct Run {
    int busy = 0;  // busy processes on its cores
    double loadAverage = 0;
    int unanswered = 0;  // requests written again or the link given up (CountUnanswered)
    double cpuPercent = 0;
    double peakMb = 0;
    int polls = 0;
    int lines = 0;  // every line received
    double switchesPerSecond = 0;
    double switchesPer1000Lines = 0;
};

std::string ConfBinary() {
    const char* other = std::getenv("KVR_CONF_BINARY");
    return other && other[0] ? other : build_paths::KVRConfProgram();
}

bool PollFor60s(int busyCount, Run& run, std::string& error) {
    run.busy = busyCount;
    const std::vector<int> cores = busy::Cores();
    TempHome home;
    plat::UseRealClock();
    plat::SetGuiThread();
    plat::ResetMessageCore();
    KvrsimOnPty sim(build_paths::KvrsimProgram(), {"--mode", "P", "--baud", "19200"}, kCom);
    if (!sim.WaitReady(5000)) {
        error = "kvrsim did not start";
        return false;
    }
    {
        std::ofstream settings(home.ConfigFolder() + "/KVR/KVRConf.ini", std::ios::binary);
        settings << "[KVR Configuration Tool]\r\nPort=COM" << kCom << "\r\nBPS=19200\r\n";
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string logs = home.LogFolder();
    plat::ChildProcess conf;
    if (conf.Start(busy::Pinned({ConfBinary(), "/nologo"}, cores), [](std::string) {}, [](const plat::ProcessEnd&) {}) !=
        0) {
        error = "KVRConf did not start";
        return false;
    }
    const int64_t deadline = plat::NowMs() + 30000;
    while (CountInComLog(logs, "CONNECTION ESTABLISHED") == 0 && plat::NowMs() < deadline) plat::Sleep(100);
    if (CountInComLog(logs, "CONNECTION ESTABLISHED") == 0) {
        error = "KVRConf did not connect";
        return false;
    }
    const int pid = conf.GetPid();
    busy::BusyProcesses busy(busyCount, cores);
    const int unansweredBefore = CountUnanswered(logs);
    const int pollsBefore = CountInComLog(logs, "MessageIn: 0R");
    const int linesBefore = CountInComLog(logs, "MessageIn: ");
    proc::CpuSpan cpu(pid);
    const long switchesBefore = proc::ContextSwitches(pid);
    const int64_t start = plat::NowMs();
    for (int second = 0; second < kPollingSeconds; ++second) {
        plat::Sleep(1000);
        cpu.Sample();
    }
    const double seconds = static_cast<double>(plat::NowMs() - start) / 1000.0;
    run.cpuPercent = 100.0 * cpu.Seconds() / seconds;
    const auto switches = static_cast<double>(proc::ContextSwitches(pid) - switchesBefore);
    run.peakMb = static_cast<double>(proc::PeakKb(pid)) / 1024.0;
    run.polls = CountInComLog(logs, "MessageIn: 0R") - pollsBefore;
    run.lines = CountInComLog(logs, "MessageIn: ") - linesBefore;
    run.unanswered = CountUnanswered(logs) - unansweredBefore;
    run.loadAverage = busy::LoadAverage();
    run.switchesPerSecond = switches / seconds;
    run.switchesPer1000Lines = run.lines > 0 ? 1000.0 * switches / run.lines : 0;
    conf.Kill();
    conf.Wait(5000);
    sim.Kill();
    if (run.polls == 0) {
        error = "KVRConf received no data message while polling";
        return false;
    }
    return true;
}

int quietPolls = 0;  // the data messages of the last run without busy processes

void BM_KVRConfPolling60s(benchmark::State& state) {
    const int busyCount = static_cast<int>(state.range(0));
    Run run;
    for (auto _ : state) {
        std::string error;
        if (!PollFor60s(busyCount, run, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(kPollingSeconds);
    }
    if (busyCount == 0) quietPolls = run.polls;
    state.counters["cpu_percent_of_one_core"] = run.cpuPercent;
    state.counters["peak_memory_mb"] = run.peakMb;
    state.counters["data_messages"] = run.polls;
    state.counters["unanswered"] = run.unanswered;
    state.counters["switches_per_s"] = run.switchesPerSecond;
    state.counters["switches_per_1000_lines"] = run.switchesPer1000Lines;
    const bool within = run.cpuPercent <= kCpuLimitPercent && run.peakMb < kMemoryLimitMb;
    const double pace = quietPolls > 0 ? static_cast<double>(run.polls) / quietPolls : 0;
    const bool paced = busyCount == 0 || (quietPolls > 0 && pace >= kLeastPaceBesideBusy);
    std::printf("KVRConf polling for %d s on cores %s beside %d busy processes (load average %.1f on %ld cores): "
                "CPU %.2f %% of one core (limit %.1f %%)%s, peak memory %.1f MB (limit %.0f MB), %d data messages",
                kPollingSeconds, busy::CoreList(busy::Cores()).c_str(), busyCount, run.loadAverage,
                sysconf(_SC_NPROCESSORS_ONLN), run.cpuPercent, kCpuLimitPercent,
                run.cpuPercent <= kCpuLimitPercent ? "" : "  EXCEEDED", run.peakMb, kMemoryLimitMb, run.polls);
    if (busyCount > 0 && quietPolls > 0)
        std::printf(" (%.3f of the %d without them, least %.2f%s)", pace, quietPolls, kLeastPaceBesideBusy,
                    paced ? "" : "  TOO FEW");
    std::printf(", %d requests taken for unanswered%s, %d lines received, context switches %.1f per second, "
                "%.0f per 1000 lines\n",
                run.unanswered, run.unanswered == 0 ? "" : "  (must be 0)", run.lines, run.switchesPerSecond,
                run.switchesPer1000Lines);
    std::fflush(stdout);
    if (!within) state.SkipWithError("KVRConf exceeds its CPU or memory limit");
    else if (!paced || run.unanswered != 0) state.SkipWithError("KVRConf's polls lost their pace beside busy processes");
}

BENCHMARK(BM_KVRConfPolling60s)->ArgName("busy")->Arg(0)->Arg(4)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
