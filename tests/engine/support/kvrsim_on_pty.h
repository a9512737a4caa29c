// kvrsim, the simulator program, as a child process on a pseudo-terminal in
// real time, started with --com so that it gives its path a COM number in the
// ports file of the settings folder that the environment names (a TempHome's).
// For the few real-time tests and the benchmarks.
//
//     KvrsimOnPty sim(build_paths::KvrsimProgram(), {"--mode", "P"}, 9);
//     ASSERT_TRUE(sim.WaitReady(5000));   // COM9 now names its pseudo-terminal
//     ... open COM9 ...
//     sim.Kill();                         // its side of the line closes
#pragma once

#include <signal.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/thread.h"

class KvrsimOnPty {
public:
    KvrsimOnPty(const std::string& binary, std::vector<std::string> args, int comNumber) {
        args.insert(args.begin(), {binary, "--com", std::to_string(comNumber)});
        m_started = m_process.Start(
            args,
            [this](std::string line) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_path.empty()) m_path = line;
                else m_lines.push_back(line);
                m_gotPath.Set();
            },
            [](const plat::ProcessEnd&) {});
    }

    // True once the simulator has printed its path, which it does after the
    // ports file names it.
    bool WaitReady(int64_t timeoutMs) {
        if (m_started != 0 || !plat::WaitFor(m_gotPath, timeoutMs)) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_path.empty();
    }

    // The path of its pseudo-terminal's slave side (after WaitReady).
    std::string Path() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_path;
    }

    // The lines it wrote after its path (with --verbose, the line's traffic).
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    // Ends the simulator as SIGTERM does (it puts the ports file's entry
    // back) and waits for its end; true when it has ended.
    bool End() {
        if (m_started != 0 || !m_process.IsRunning()) return false;
        ::kill(m_process.GetPid(), SIGTERM);
        return m_process.Wait(5000);
    }

    // Ends the simulator (its own process group only) and waits for its end.
    void Kill() {
        m_process.Kill();
        m_process.Wait(5000);
    }

private:
    plat::ChildProcess m_process;
    int m_started = -1;
    std::mutex m_mutex;
    std::string m_path;
    std::vector<std::string> m_lines;
    plat::Event m_gotPath{true, false};
};
