// A fixture for tests of the settings dialogs: offscreen, on the virtual
// clock, with KVRConf's resources and application object (its settings in a
// temporary home), and the engine connected to the device simulator on a
// virtual COM port, clocked by the EngineDriver as the main view clocks it.
//
//     class MyDialogTest : public SettingsDialogTest {};
//     TEST_F(MyDialogTest, ...) {
//         StartLink();                          // connected, read-out done
//         CDlgSomething dlg;
//         dlg.SetEngine(engine.get());
//         plat::test::RunModal(dlg, [&] { ... RunFor(2000); ... });
//     }
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conf/KVHeronApp.h"
#include "conf/KVHeronAppSettings.h"
#include "engine/EngineDriver.h"
#include "engine/KVComFile.h"
#include "platform/gui/help.h"
#include "platform/gui/resource.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/serial_virtual.h"
#include "platform/settings.h"
#include "sim/virtual_device.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/temp_home.h"
#include "sim/build_paths.h"

class SettingsDialogTest : public plat::test::GuiTest {
protected:
    static constexpr int kSimCom = 7;

    TempHome home;
    CKVHeronApp app;
    plat::MessageBoxScript boxes;
    plat::HelpRecorder help;
    std::shared_ptr<SimVirtualDevice> sim;
    std::unique_ptr<KVComFile> engine;
    std::unique_ptr<EngineDriver> driver;

    // The settings as the program's start writes and reads them, with the
    // simulator's port as "Port".
    void SetUp() override {
        GuiTest::SetUp();
        plat::SetResourceProgram("conf");
        plat::SetProfileName("KVRConf");
        WriteMissingSettings();
        plat::WriteProfileString(kSettingsSection, "Port", "COM" + std::to_string(kSimCom));
        const KVHeronSettings s = ReadSettings();
        app.m_Port = s.port;
        app.m_BPS = s.bps;
        app.m_Parity = s.parity;
        app.m_DataBits = s.dataBits;
        app.m_StopBits = s.stopBits;
        app.m_ShowMsgs = s.showMsgs;
        app.m_Composite = s.composite;
        app.m_Polling = s.polling;
    }
    void TearDown() override {
        driver.reset();
        engine.reset();
        plat::DetachVirtualDevice(kSimCom);
        GuiTest::TearDown();
    }

    // The simulator on the port, the engine with the shipped dictionary and
    // the driver running; returns once the link is up (read-out done).
    void StartLink(const SimConfig& config = {}) {
        sim = SimVirtualDevice::Attach(kSimCom, config);
        engine = std::make_unique<KVComFile>(app);
        engine->LoadDictionary(build_paths::ShippedDictionary());
        driver = std::make_unique<EngineDriver>(*engine);
        driver->Start();
        ASSERT_TRUE(RunUntilConnected()) << "the link did not come up";
    }
    bool RunUntilConnected(int64_t ms = 20000) {
        const int before = driver->connectedCount;
        return plat::RunUntil([&] { return driver->connectedCount > before || engine->IsConnected(); }, ms);
    }
    // Lets the clock run (timers, the engine's ticks, the simulator).
    void RunFor(int64_t ms) {
        plat::RunFor(ms);
    }

    // The simulator's value of a setting.
    std::string DeviceValue(const std::string& code, const std::string& id) {
        std::string value;
        sim->Script([&](SimDevice& d, int64_t) { value = d.Value(code, id); });
        return value;
    }
    // The request lines that the simulator received.
    std::vector<std::string> Received() {
        std::vector<std::string> lines;
        sim->Script([&](SimDevice& d, int64_t) { lines.assign(d.ReceivedLines().begin(), d.ReceivedLines().end()); });
        return lines;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Shown()) texts.push_back(box.text);
        return texts;
    }
    // The engine's records of an owner tag that are in use.
    int RecordsOf(const std::string& owner) const {
        int n = 0;
        COutMessageList& queue = engine->GetQueue();
        for (int i = 0; i < queue.GetCount(); ++i) {
            const COutMessage* m = queue.GetAt(i);
            n += m && m->GetId() != 0 && m->GetOwner() == owner;
        }
        return n;
    }
};
