// KVRConf's cost while it polls: the program runs (offscreen) against kvrsim
// over a pseudo-terminal at 19200 baud in polled ASCII; once its link is up
// it polls for 60 s, and the benchmark reports the CPU time it took in those
// 60 s (user and system, from /proc) as a share of one core, its peak
// resident memory, and its wake-ups: the context switches of its threads per
// second and per 1,000 received lines. Limits: at most 0.5 % of one core and
// below 150 MB. KVR_CONF_BINARY names another build of the program to measure.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

// How many lines of the protocol log hold the text.
int CountInComLog(const std::string& logFolder, const std::string& text) {
    std::ifstream in(logFolder + "/KVRConf-ComLog_1.txt", std::ios::binary);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.find(text) != std::string::npos;
    return n;
}

struct Run {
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

bool PollFor60s(Run& run, std::string& error) {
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
    if (conf.Start({ConfBinary(), "/nologo"}, [](std::string) {}, [](const plat::ProcessEnd&) {}) != 0) {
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

void BM_KVRConfPolling60s(benchmark::State& state) {
    Run run;
    for (auto _ : state) {
        std::string error;
        if (!PollFor60s(run, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(kPollingSeconds);
    }
    state.counters["cpu_percent_of_one_core"] = run.cpuPercent;
    state.counters["peak_memory_mb"] = run.peakMb;
    state.counters["data_messages"] = run.polls;
    state.counters["switches_per_s"] = run.switchesPerSecond;
    state.counters["switches_per_1000_lines"] = run.switchesPer1000Lines;
    const bool within = run.cpuPercent <= kCpuLimitPercent && run.peakMb < kMemoryLimitMb;
    std::printf("KVRConf polling for %d s: CPU %.2f %% of one core (limit %.1f %%), peak memory %.1f MB "
                "(limit %.0f MB), %d data messages, %d lines received, context switches %.1f per second, "
                "%.0f per 1000 lines%s\n",
                kPollingSeconds, run.cpuPercent, kCpuLimitPercent, run.peakMb, kMemoryLimitMb, run.polls, run.lines,
                run.switchesPerSecond, run.switchesPer1000Lines, within ? "" : "  EXCEEDED");
    if (!within) state.SkipWithError("KVRConf exceeds its CPU or memory limit");
}

BENCHMARK(BM_KVRConfPolling60s)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
