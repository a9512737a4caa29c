// kvrsim, the simulator program, as a child process on a pseudo-terminal in
// real time, with its path given a COM number in the ports file of a settings
// folder. For the few real-time tests and the benchmarks.
//
//     KvrsimOnPty sim(KVRSIM_BINARY, {"--mode", "P"}, 9, home.ConfigFolder());
//     ASSERT_TRUE(sim.WaitReady(5000));   // COM9 now names its pseudo-terminal
//     ... open COM9 ...
//     sim.Kill();                         // its side of the line closes
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/thread.h"

class KvrsimOnPty {
public:
    KvrsimOnPty(const std::string& binary, std::vector<std::string> args, int comNumber,
                const std::string& configFolder)
        : m_comNumber(comNumber), m_configFolder(configFolder) {
        args.insert(args.begin(), binary);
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

    // True once the simulator has printed its path and the ports file names it.
    bool WaitReady(int64_t timeoutMs) {
        if (m_started != 0 || !plat::WaitFor(m_gotPath, timeoutMs)) return false;
        std::string path;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            path = m_path;
        }
        std::filesystem::create_directories(m_configFolder + "/KVR");
        std::ofstream(m_configFolder + "/KVR/ports.ini", std::ios::binary)
            << "[Ports]\r\nCOM" << m_comNumber << "=" << path << "\r\n";
        return !path.empty();
    }

    // The lines it wrote after its path (with --verbose, the line's traffic).
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    // Ends the simulator (its own process group only) and waits for its end.
    void Kill() {
        m_process.Kill();
        m_process.Wait(5000);
    }

private:
    plat::ChildProcess m_process;
    int m_started = -1;
    int m_comNumber;
    std::string m_configFolder;
    std::mutex m_mutex;
    std::string m_path;
    std::vector<std::string> m_lines;
    plat::Event m_gotPath{true, false};
};
