// Reads of the programs' settings store (platform/settings.h) with a large
// settings file, as the programs make them: the values of KVRConf's start-up
// read one after another, from
//   - KVRConf.ini as the program writes it, with one line of 5 MB beside its
//     values (another program's key),
//   - KVRConf.ini with 20,000 keys of another program in a section of their
//     own before the program's section,
// and, for each, a read after another process changed the file (a new file
// renamed into place, as kvrsim --com writes the port setting), which must
// see the change. Prints the time a read takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/settings.h"
#include "tests/support/temp_home.h"

namespace {

constexpr const char* kSection = "KVR Configuration Tool";

// The values of KVRConf's section, as a first start writes them.
const std::vector<std::pair<const char*, const char*>> kValues = {
    {"Port", "COM1"},           {"BPS", "19200"},     {"Parity", "None"},     {"DataBits", "8"},
    {"StopBits", "1"},          {"ShowMsgs", "0"},    {"HeatTestInterval", "5 s"}, {"Wind", "Enabled"},
    {"PTU", "Enabled"},         {"Rain", "Enabled"},  {"Analogs", "Enabled"}, {"Timing", "Enabled"},
    {"Composite", "0"},         {"Polling", "1"},
};

std::string ProgramSection() {
    std::string text = std::string("[") + kSection + "]\r\n";
    for (const auto& [key, value] : kValues) text += std::string(key) + "=" + value + "\r\n";
    return text;
}

std::string WithLongLine() { return ProgramSection() + "Notes=" + std::string(5 << 20, 'x') + "\r\n"; }

std::string WithManyKeys() {
    std::string text = "[Other tool]\r\n";
    for (int i = 0; i < 20000; ++i) text += "Key " + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    return text + ProgramSection();
}

// Writes the file as another program does: a new file renamed into place.
void WriteAsAnotherProgram(const std::string& path, const std::string& content) {
    const std::string temp = path + ".new";
    std::ofstream(temp, std::ios::binary) << content;
    std::rename(temp.c_str(), path.c_str());
}

// One start-up's reads: every value of the section, read as text or number.
int ReadAll() {
    int sum = 0;
    for (const auto& [key, value] : kValues) sum += static_cast<int>(plat::GetProfileString(kSection, key).size());
    return sum;
}

void RunReads(benchmark::State& state, const std::string& content) {
    TempHome home;
    plat::SetProfileName("KVRConf");
    WriteAsAnotherProgram(plat::GetProfileFilePath(), content);
    if (plat::GetProfileString(kSection, "Port") != "COM1") state.SkipWithError("the settings file did not read");
    for (auto _ : state) benchmark::DoNotOptimize(ReadAll());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kValues.size()));
    plat::SetProfileName("");
}

// Another program sets the port, then the store reads it (and the rest).
void RunReadsAfterChange(benchmark::State& state, const std::string& content) {
    TempHome home;
    plat::SetProfileName("KVRConf");
    const std::string path = plat::GetProfileFilePath();
    const std::string ports[2] = {"COM1", "COM2"};
    std::string texts[2] = {content, content};
    texts[1].replace(texts[1].find("Port=COM1"), 9, "Port=COM2");
    int turn = 0;
    bool seen = true;
    for (auto _ : state) {
        state.PauseTiming();
        turn ^= 1;
        WriteAsAnotherProgram(path, texts[turn]);
        state.ResumeTiming();
        seen = seen && plat::GetProfileString(kSection, "Port") == ports[turn];
        benchmark::DoNotOptimize(ReadAll());
    }
    if (!seen) state.SkipWithError("a change by another program was not seen");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kValues.size() + 1));
    plat::SetProfileName("");
}

// KVRConf.ini with `sections` sections of another program after the
// program's, whose values are all missing but one (a first start with a
// large file beside it).
std::string WithSections(int sections) {
    std::string text = std::string("[") + kSection + "]\r\nPolling=1\r\n";
    for (int i = 0; i < sections; ++i) text += "[Extra " + std::to_string(i) + "]\r\n";
    return text;
}

// The file parsed from its bytes, as the first read of it does.
void BM_ParseWithSections(benchmark::State& state) {
    const std::string bytes = WithSections(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(plat::IniDocument(bytes).Value(kSection, "Polling"));
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// KVRConf's start-up with the file: each value read, the missing ones written
// in one write (as WriteMissingSettings does), then every value read again.
void BM_FirstStartWithSections(benchmark::State& state) {
    TempHome home;
    plat::SetProfileName("KVRConf");
    const std::string path = plat::GetProfileFilePath();
    const std::string content = WithSections(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        WriteAsAnotherProgram(path, content);
        state.ResumeTiming();
        plat::IniEntries missing;
        for (const auto& [key, value] : kValues)
            if (plat::GetProfileString(kSection, key).empty()) missing.emplace_back(key, value);
        plat::WriteProfileStrings(kSection, missing);
        benchmark::DoNotOptimize(ReadAll());
    }
    if (plat::GetProfileString(kSection, "Port") != "COM1") state.SkipWithError("the missing values were not written");
    state.counters["MB"] = static_cast<double>(content.size()) / 1e6;
    plat::SetProfileName("");
}

void BM_ReadsWithA5MBLine(benchmark::State& state) { RunReads(state, WithLongLine()); }
void BM_ReadsWith20000Keys(benchmark::State& state) { RunReads(state, WithManyKeys()); }
void BM_ReadsAfterAChangeWithA5MBLine(benchmark::State& state) { RunReadsAfterChange(state, WithLongLine()); }
void BM_ReadsAfterAChangeWith20000Keys(benchmark::State& state) { RunReadsAfterChange(state, WithManyKeys()); }

BENCHMARK(BM_ParseWithSections)->Arg(30000)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstStartWithSections)->Arg(0)->Arg(30000)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadsWithA5MBLine)->MinTime(1.0);
BENCHMARK(BM_ReadsWith20000Keys)->MinTime(1.0);
BENCHMARK(BM_ReadsAfterAChangeWithA5MBLine)->MinTime(1.0);
BENCHMARK(BM_ReadsAfterAChangeWith20000Keys)->MinTime(1.0);

// Prints the time of one read beside Google Benchmark's table.
class ReadsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (rate == run.counters.end() || rate->second <= 0) continue;
            std::printf("%s: %.2f us a settings read\n", run.benchmark_name().c_str(), 1e6 / rate->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ReadsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
