// KVRConf's cost while it polls: the program runs (offscreen) against kvrsim
// over a pseudo-terminal at 19200 baud in polled ASCII; once its link is up
// it polls for 60 s, and the benchmark reports the CPU time it took in those
// 60 s (user and system, from /proc) as a share of one core, and its peak
// resident memory. Limits: below 2 % of one core and 150 MB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/message.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "tests/engine/support/kvrsim_on_pty.h"
#include "tests/support/temp_home.h"

namespace {

constexpr int kCom = 9;
constexpr int kPollingSeconds = 60;
constexpr double kCpuLimitPercent = 2.0;
constexpr double kMemoryLimitMb = 150.0;

// User plus system CPU seconds of a process.
double CpuSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The peak resident set of a process in MB (VmHWM).
double PeakMemoryMb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// How many lines of the protocol log hold the text.
int CountInComLog(const std::string& stateFolder, const std::string& text) {
    std::ifstream in(stateFolder + "/KVRConf-ComLog_1.txt", std::ios::binary);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.find(text) != std::string::npos;
    return n;
}

struct Run {
    double cpuPercent = 0;
    double peakMb = 0;
    int polls = 0;
};

bool PollFor60s(Run& run, std::string& error) {
    TempHome home;
    plat::UseRealClock();
    plat::SetGuiThread();
    plat::ResetMessageCore();
    KvrsimOnPty sim(KVRSIM_BINARY, {"--mode", "P", "--baud", "19200"}, kCom);
    if (!sim.WaitReady(5000)) {
        error = "kvrsim did not start";
        return false;
    }
    {
        std::ofstream settings(home.ConfigFolder() + "/KVR/KVRConf.ini", std::ios::binary);
        settings << "[KVR Configuration Tool]\r\nPort=COM" << kCom << "\r\nBPS=19200\r\n";
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string state = home.StateFolder();
    plat::ChildProcess conf;
    if (conf.Start({KVRCONF_BINARY, "/nologo"}, [](std::string) {}, [](const plat::ProcessEnd&) {}) != 0) {
        error = "KVRConf did not start";
        return false;
    }
    const int64_t deadline = plat::NowMs() + 30000;
    while (CountInComLog(state, "CONNECTION ESTABLISHED") == 0 && plat::NowMs() < deadline) plat::Sleep(100);
    if (CountInComLog(state, "CONNECTION ESTABLISHED") == 0) {
        error = "KVRConf did not connect";
        return false;
    }
    const int pollsBefore = CountInComLog(state, "MessageIn: 0R");
    const double cpuBefore = CpuSeconds(conf.GetPid());
    const int64_t start = plat::NowMs();
    plat::Sleep(kPollingSeconds * 1000);
    const double seconds = static_cast<double>(plat::NowMs() - start) / 1000.0;
    run.cpuPercent = 100.0 * (CpuSeconds(conf.GetPid()) - cpuBefore) / seconds;
    run.peakMb = PeakMemoryMb(conf.GetPid());
    run.polls = CountInComLog(state, "MessageIn: 0R") - pollsBefore;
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
    const bool within = run.cpuPercent < kCpuLimitPercent && run.peakMb < kMemoryLimitMb;
    std::printf("KVRConf polling for %d s: CPU %.2f %% of one core (limit %.0f %%), peak memory %.1f MB "
                "(limit %.0f MB), %d data messages%s\n",
                kPollingSeconds, run.cpuPercent, kCpuLimitPercent, run.peakMb, kMemoryLimitMb, run.polls,
                within ? "" : "  EXCEEDED");
    if (!within) state.SkipWithError("KVRConf exceeds its CPU or memory limit");
}

BENCHMARK(BM_KVRConfPolling60s)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
