// The time from port open to link up for the read-out at 19200 baud over a
// pseudo-terminal to kvrsim, in real time, beside the least time that the
// link's pacing allows:
//   - identification: the wake-up at the open, then four ticks of 500 ms
//     (CR LF, "?XXU,M!", CR LF, the evaluation) and 200 ms to the first
//     running tick;
//   - read-out: one request a tick of the reply time unit (100 ms at 19200
//     baud); an exchange (request and answer on the wire, 10 bits a byte,
//     and the device's reply delay) longer than a tick takes as many ticks
//     as it needs; the link comes up at the tick after the last answer.
// The measured time should stay within 1.15 times the least.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/EngineDriver.h"
#include "engine/KVMessages.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/thread.h"
#include "tests/engine/support/kvrsim_on_pty.h"
#include "tests/support/temp_home.h"
#include "sim/build_paths.h"

namespace {

constexpr int kCom = 9;
constexpr int kBaud = 19200;
constexpr double kByteMs = 10.0 * 1000.0 / kBaud;
constexpr double kDeviceReplyDelayMs = 10;  // kvrsim's time from a request to its answer
constexpr int kIdentificationMs = 4 * 500 + 200;

struct Run {
    double openToLinkUpMs = 0;
    double leastMs = 0;
};

// The least time for the read-out answers that the device gave.
double LeastTime(KVComFile& engine, const EngineDriver& driver, int tickMs) {
    double least = kIdentificationMs;
    for (int id = 1; id <= engine.GetDictionary().GetCounter(); ++id) {
        const KVComCommand* command = engine.GetDictionary().FindByID(id);
        if (!command || command->GetType() != CMD_TYPE_READOUT) continue;
        const std::string code = command->GetName();
        size_t answer = 0;
        for (const std::string& line : driver.lines)
            if (line.compare(1, code.size() + 1, code + ",") == 0) answer = line.size() + 2;
        const double exchangeMs = ("?" + code + "\r\n").size() * kByteMs + kDeviceReplyDelayMs + answer * kByteMs;
        int ticks = 1;
        while (ticks * tickMs < exchangeMs) ++ticks;
        least += ticks * tickMs;
    }
    return least;
}

bool ReadOut(Run& run) {
    TempHome home;
    plat::UseRealClock();
    plat::SetGuiThread();
    plat::ResetMessageCore();
    plat::MessageBoxScript boxes;
    bool ok = false;
    {
        KvrsimOnPty sim(build_paths::KvrsimProgram(), {"--mode", "P", "--baud", std::to_string(kBaud)}, kCom);
        if (!sim.WaitReady(5000)) return false;
        KVAppSettingsStub app;
        app.port = "COM" + std::to_string(kCom);
        app.bps = kBaud;
        KVComFile engine(app);
        engine.LoadDictionary(build_paths::ShippedDictionary());
        EngineDriver driver(engine);
        engine.SetPortOpenListener(driver.Handle());
        int64_t openedMs = -1, upMs = -1;
        driver.onNotice = [&](plat::UINT msg, plat::WPARAM) {
            if (msg == WM_KV_PORT_OPENED && openedMs < 0) openedMs = plat::NowMs();
            if (msg == WM_KV_CONNECTED) upMs = plat::NowMs();
        };
        driver.Start();
        ok = plat::RunUntil([&] { return upMs >= 0; }, 20000) && openedMs >= 0;
        driver.Stop();
        if (ok) {
            run.openToLinkUpMs = static_cast<double>(upMs - openedMs);
            run.leastMs = LeastTime(engine, driver, app.GetReplyTimeout());
        }
    }
    plat::ResetMessageCore();
    return ok;
}

void BM_ReadoutOverPty(benchmark::State& state) {
    Run run;
    for (auto _ : state) {
        if (!ReadOut(run)) {
            state.SkipWithError("the link did not come up");
            return;
        }
        state.SetIterationTime(run.openToLinkUpMs / 1000.0);
    }
    const double ratio = run.openToLinkUpMs / run.leastMs;
    state.counters["open_to_link_up_ms"] = run.openToLinkUpMs;
    state.counters["least_ms"] = run.leastMs;
    state.counters["ratio"] = ratio;
    std::printf("read-out at %d baud: open to link up %.0f ms, least %.0f ms, ratio %.3f (limit 1.15)%s\n", kBaud,
                run.openToLinkUpMs, run.leastMs, ratio, ratio <= 1.15 ? "" : "  EXCEEDED");
    if (ratio > 1.15) state.SkipWithError("open to link up exceeds 1.15 times the least time");
}

BENCHMARK(BM_ReadoutOverPty)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
