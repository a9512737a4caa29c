// The link over a real pseudo-terminal to kvrsim, in real time (a few
// seconds: the identification runs at the view's 500 ms ticks).
#include "engine/EngineDriver.h"
#include "engine_fixture.h"
#include "link_fixture.h"
#include "support/kvrsim_on_pty.h"
#include "sim/build_paths.h"

namespace {

// The simulator's port and the application's port setting both use this number and must agree, or
// the engine would open a port with nothing behind it.
constexpr int kPtyCom = 9;

TEST(LinkOverPty, IdentifiesReadsOutAndReportsTheLossWhenTheSimulatorEnds) {
    TempHome home;
    // The simulator is a separate program and cannot follow a virtual clock, so the waits below
    // are real milliseconds.
    plat::UseRealClock();
    plat::SetGuiThread();
    plat::ResetMessageCore();
    plat::MessageBoxScript boxes;
    {
        // Declared first in the block, the simulator is destroyed last, after the driver and the
        // engine that use its port. The block closes before the final ResetMessageCore.
        KvrsimOnPty sim(build_paths::KvrsimProgram(), {"--mode", "P", "--address", "4"}, kPtyCom);
        ASSERT_TRUE(sim.WaitReady(5000));

        KVAppSettingsStub app;
        app.port = "COM" + std::to_string(kPtyCom);
        KVComFile engine(app);
        engine.LoadDictionary(build_paths::ShippedDictionary());
        EngineDriver driver(engine);
        driver.Start();

        ASSERT_TRUE(plat::RunUntil([&] { return driver.connectedCount > 0; }, 10000));
        EXPECT_EQ(engine.GetAddress(), "4");
        EXPECT_EQ(engine.GetProtocol(), "P");
        EXPECT_EQ(engine.GetValue("XU", "B"), "19200");
        // Ids start at 1 and include the counter itself. Once connected, each read-out command
        // must have been marked as supported.
        for (int id = 1; id <= engine.GetDictionary().GetCounter(); ++id) {
            const KVComCommand* command = engine.GetDictionary().FindByID(id);
            if (command->GetType() == CMD_TYPE_READOUT) {
                EXPECT_EQ(command->IsSupported(), 1) << command->GetName();
            }
        }

        // Ending the program takes the port away, so the loss is logged as a lost port and not as
        // a missing reply.
        sim.Kill();
        ASSERT_TRUE(plat::RunUntil([&] { return driver.disconnectedCount > 0; }, 3000));
        EXPECT_EQ(engine.IsConnected(), 0);
        EXPECT_EQ(engine.GetPortNumber(), 0);  // closed; the timer opens it again once it is back
        const std::vector<std::string> comLog = LogTexts(engine.GetComLogPath());
        EXPECT_TRUE(Contains(comLog, "DISCONNECTED, port lost."));
        EXPECT_TRUE(Contains(LogTexts(engine.GetPort().GetLogPath()), "Port vanished."));
        driver.Stop();
    }
    plat::ResetMessageCore();
}

}  // namespace
