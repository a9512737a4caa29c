// Busy cores for the benchmarks that measure a program beside other work:
// the cores a measured program is pinned to (`taskset`), and processes that
// spin on them for as long as a BusyProcesses object lives.
//
// KVR_BENCH_CORES names the cores ("6,7"; default: the machine's last two),
// KVR_BENCH_BUSY the number of busy processes when a benchmark takes it from
// the environment.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace busy {

// The cores of KVR_BENCH_CORES, or the machine's last two.
inline std::vector<int> Cores() {
    std::vector<int> cores;
    if (const char* named = std::getenv("KVR_BENCH_CORES"); named && named[0]) {
        std::istringstream in(named);
        for (std::string core; std::getline(in, core, ',');) cores.push_back(std::atoi(core.c_str()));
        return cores;
    }
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    for (long core = count >= 2 ? count - 2 : 0; core < count; ++core) cores.push_back(static_cast<int>(core));
    return cores;
}

// "6,7": the cores as taskset takes them.
inline std::string CoreList(const std::vector<int>& cores) {
    std::string list;
    for (int core : cores) list += (list.empty() ? "" : ",") + std::to_string(core);
    return list;
}

// The program's argument vector, run on the cores (taskset of util-linux);
// unchanged for no cores.
inline std::vector<std::string> Pinned(const std::vector<std::string>& argv, const std::vector<int>& cores) {
    if (cores.empty()) return argv;
    std::vector<std::string> pinned{"taskset", "-c", CoreList(cores)};
    pinned.insert(pinned.end(), argv.begin(), argv.end());
    return pinned;
}

// The number of KVR_BENCH_BUSY, or `otherwise`.
inline int CountFromEnvironment(int otherwise) {
    const char* count = std::getenv("KVR_BENCH_BUSY");
    return count && count[0] ? std::atoi(count) : otherwise;
}

// The machine's load average over the last minute (the other work beside).
inline double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

// Processes that spin on the cores until the object goes (they also end
// with the benchmark: a killed benchmark leaves none behind).
class BusyProcesses {
public:
    BusyProcesses(int count, const std::vector<int>& cores) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) Spin(cores);
            if (pid > 0) m_pids.push_back(pid);
        }
    }
    ~BusyProcesses() {
        for (pid_t pid : m_pids) kill(pid, SIGKILL);
        for (pid_t pid : m_pids) waitpid(pid, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    [[noreturn]] static void Spin(const std::vector<int>& cores) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int core : cores) CPU_SET(core, &set);
        if (!cores.empty()) sched_setaffinity(0, sizeof set, &set);
        for (;;) asm volatile("" ::: "memory");
    }

    std::vector<pid_t> m_pids;
};

}  // namespace busy
