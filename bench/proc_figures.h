// What /proc says about a running process, for the benchmarks that measure
// the built programs from outside: its CPU time over a span (user and
// system, from the scheduler's run time of its threads), its peak resident
// memory and its context switches (voluntary and not, summed over its live
// threads: every time one of its threads went to sleep or was put off the CPU).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace proc {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The run time of each live thread of the process in seconds, by thread id:
// the scheduler's nanoseconds (/proc/<pid>/task/<tid>/schedstat).
inline std::map<int, double> ThreadRunSeconds(int pid) {
    std::map<int, double> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const std::string schedstat = ReadFile(task.path().string() + "/schedstat");
        if (schedstat.empty()) continue;
        threads[std::atoi(task.path().filename().c_str())] = std::atof(schedstat.c_str()) / 1e9;
    }
    return threads;
}

// The CPU time a process spends from its making on, exactly: /proc's user
// and system times (/proc/<pid>/stat) come in clock ticks (10 ms, a tenth of
// what a short span costs), so the span adds up the run times of its threads. A thread that
// ends meanwhile (an idle pool thread of the class library, after 30 s) keeps
// the run time of the last Sample before its end: sample every so often.
class CpuSpan {
public:
    explicit CpuSpan(int pid) : m_pid(pid), m_first(ThreadRunSeconds(pid)), m_last(m_first) {}

    void Sample() {
        for (const auto& [thread, run] : ThreadRunSeconds(m_pid)) m_last[thread] = run;
    }

    double Seconds() {
        Sample();
        double seconds = 0;
        for (const auto& [thread, run] : m_last) {
            const auto first = m_first.find(thread);
            seconds += run - (first == m_first.end() ? 0 : first->second);  // a new thread: all its time
        }
        return seconds;
    }

private:
    int m_pid;
    std::map<int, double> m_first;
    std::map<int, double> m_last;
};

// The number after "key:" in a /proc status text; 0 when it is missing.
inline long StatusField(const std::string& status, const std::string& key) {
    const size_t at = status.find("\n" + key + ":");
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + key.size() + 2);
}

// Peak resident memory of the process in KiB (VmHWM).
inline long PeakKb(int pid) { return StatusField(ReadFile("/proc/" + std::to_string(pid) + "/status"), "VmHWM"); }

// Context switches of all the process's threads.
inline long ContextSwitches(int pid) {
    long total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const std::string status = ReadFile(task.path().string() + "/status");
        total += StatusField(status, "voluntary_ctxt_switches") + StatusField(status, "nonvoluntary_ctxt_switches");
    }
    return total;
}

}  // namespace proc
