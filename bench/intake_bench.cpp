// The engine's intake: KVComFile::MessageIn fed the lines that the device
// simulator sends in the automatic mode A (its data messages at their
// intervals) and in the polled mode P (the answers to the view's data and
// settings requests), with the dictionary loaded and the port log and the
// protocol log open as in the program. Prints the lines handled per second;
// BM_IntakeModeANoLogs is the same intake with no log open, for comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/KVAppSettings.h"
#include "engine/KVComFile.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/thread.h"
#include "sim/device.h"
#include "tests/support/temp_home.h"
#include "sim/build_paths.h"

namespace {

// The complete lines (without CR LF) in the bytes; a partial line stays in `partial`.
void CollectLines(const std::string& bytes, std::string& partial, std::vector<std::string>& lines) {
    for (const char c : bytes) {
        if (c == '\n') {
            if (!partial.empty() && partial.back() == '\r') partial.pop_back();
            lines.push_back(partial);
            partial.clear();
        } else {
            partial += c;
        }
    }
}

// What the simulator sends in a minute of mode A, every message at a 1 s interval.
std::vector<std::string> AutomaticLines() {
    SimConfig config;
    config.dictionaryPath = build_paths::ShippedDictionary();
    config.mode = 'A';
    SimDevice device(config, 0);
    device.SetPaced(false);
    for (const char* code : {"WU", "TU", "RU", "SU", "XU"}) device.SetValue(code, "I", "1", 0);
    std::vector<std::string> lines;
    std::string partial;
    for (int64_t now = 0; now <= 60000; now += 100) CollectLines(device.Poll(now), partial, lines);
    return lines;
}

// The simulator's answers in mode P to the requests that the view polls with.
std::vector<std::string> PolledLines() {
    SimConfig config;
    config.dictionaryPath = build_paths::ShippedDictionary();
    config.mode = 'P';
    SimDevice device(config, 0);
    device.SetPaced(false);
    std::vector<std::string> lines;
    std::string partial;
    int64_t now = 0;
    for (int round = 0; round < 20; ++round)
        for (const char* request : {"0R1\r\n", "0R2\r\n", "0R3\r\n", "0R5\r\n", "0R0\r\n", "0XU\r\n", "0WU\r\n"}) {
            device.OnHostBytes(request, now);
            now += 1000;
            CollectLines(device.Poll(now), partial, lines);
        }
    return lines;
}

void RunIntake(benchmark::State& state, const std::vector<std::string>& lines, const char* protocol,
               bool logs = true) {
    if (lines.empty()) {
        state.SkipWithError("the simulator sent no line");
        return;
    }
    TempHome home;  // the port log and the protocol log go into its state folder
    if (!logs) std::ofstream(home.StateFolder());  // a file in the folder's place: no log opens
    plat::SetGuiThread();
    plat::ResetMessageCore();
    plat::MessageBoxScript boxes;
    KVAppSettingsStub app;
    KVComFile engine(app);
    engine.LoadDictionary(build_paths::ShippedDictionary());
    if (logs != (!engine.GetComLogPath().empty() && !engine.GetPort().GetLogPath().empty())) {
        state.SkipWithError(logs ? "the logs did not open" : "a log opened");
        return;
    }
    engine.SetAddress("0");
    engine.SetProtocol(protocol);
    size_t next = 0;
    std::string answered;
    for (auto _ : state) {
        answered.clear();
        engine.MessageIn(lines[next], answered);
        if (++next == lines.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_IntakeModeA(benchmark::State& state) { RunIntake(state, AutomaticLines(), "A"); }
void BM_IntakeModeP(benchmark::State& state) { RunIntake(state, PolledLines(), "P"); }
void BM_IntakeModeANoLogs(benchmark::State& state) { RunIntake(state, AutomaticLines(), "A", false); }

BENCHMARK(BM_IntakeModeA)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK(BM_IntakeModeP)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK(BM_IntakeModeANoLogs)->MinTime(2.0)->MeasureProcessCPUTime();

// Prints lines per second beside Google Benchmark's table.
class LinesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (rate == run.counters.end()) continue;
            const bool noLogs = run.benchmark_name().find("NoLogs") != std::string::npos;
            std::printf("%s: %.0f lines per second %s\n", run.benchmark_name().c_str(),
                        static_cast<double>(rate->second),
                        noLogs ? "with no log open" : "with the port log and the protocol log open (goal: 1000000)");
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    LinesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
