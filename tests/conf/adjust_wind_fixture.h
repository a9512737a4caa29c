// The adjustment dialogs offscreen against the device simulator on a virtual
// COM port: an engine with the shipped dictionary, clocked by the
// EngineDriver as the main view clocks it, on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineDriver.h"
#include "engine/KVAppSettings.h"
#include "engine/KVComFile.h"
#include "platform/gui/resource.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/serial_virtual.h"
#include "platform/settings.h"
#include "sim/virtual_device.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/temp_home.h"
#include "sim/build_paths.h"

constexpr int kAdjustSimCom = 7;

class AdjustDialogTest : public plat::test::GuiTest {
protected:
    std::unique_ptr<TempHome> home;
    std::unique_ptr<plat::MessageBoxScript> boxes;
    KVAppSettingsStub app;
    std::shared_ptr<SimVirtualDevice> sim;
    std::unique_ptr<KVComFile> engine;
    std::unique_ptr<EngineDriver> driver;

    void SetUp() override {
        GuiTest::SetUp();
        plat::SetResourceProgram("conf");
        home = std::make_unique<TempHome>();
        plat::SetProfileName("KVRConf");
        boxes = std::make_unique<plat::MessageBoxScript>();
        app.port = "COM" + std::to_string(kAdjustSimCom);
    }
    void TearDown() override {
        driver.reset();
        engine.reset();
        plat::DetachVirtualDevice(kAdjustSimCom);
        sim.reset();
        boxes.reset();
        GuiTest::TearDown();
        home.reset();
    }

    // The simulator (set up by `setup`), the engine and the driver; with
    // `connect` it waits until the read-out has completed.
    void Start(bool connect = true, const std::function<void(SimDevice&, int64_t)>& setup = {}) {
        SimConfig config;
        config.mode = 'P';
        sim = SimVirtualDevice::Attach(kAdjustSimCom, config);
        if (setup) sim->Script(setup);
        engine = std::make_unique<KVComFile>(app);
        engine->LoadDictionary(build_paths::ShippedDictionary());
        driver = std::make_unique<EngineDriver>(*engine);
        if (!connect) return;
        driver->Start();
        ASSERT_TRUE(plat::RunUntil([&] { return engine->IsConnected() != 0; }, 20000));
        ClearReceived();
    }

    bool RunUntil(const std::function<bool()>& pred, int64_t ms) { return plat::RunUntil(pred, ms); }
    // The request lines that the simulator received since the last clear.
    std::vector<std::string> Received() {
        std::vector<std::string> lines;
        sim->Script([&](SimDevice& d, int64_t) { lines.assign(d.ReceivedLines().begin(), d.ReceivedLines().end()); });
        return lines;
    }
    // The received requests of a command ("?XF,c=X011,i=..."; the address first).
    std::vector<std::string> RequestsOf(const std::string& code) {
        std::vector<std::string> lines;
        for (const std::string& line : Received())
            if (line.size() > code.size() && line.compare(1, code.size(), code) == 0 &&
                (line.size() == code.size() + 1 || line[code.size() + 1] == ',' || line[code.size() + 1] == '!'))
                lines.push_back(line);
        return lines;
    }
    // The same without the engine's keep-alive "?".
    std::vector<std::string> Requests() {
        std::vector<std::string> lines = Received();
        lines.erase(std::remove(lines.begin(), lines.end(), "?"), lines.end());
        return lines;
    }
    void ClearReceived() {
        sim->Script([](SimDevice& d, int64_t) { d.TakeReceivedLines(); });
    }
    std::string DeviceValue(const std::string& code, const std::string& id) {
        std::string value;
        sim->Script([&](SimDevice& d, int64_t) { value = d.Value(code, id); });
        return value;
    }
    void SetDeviceValue(const std::string& code, const std::string& id, const std::string& value) {
        sim->Script([&](SimDevice& d, int64_t now) { d.SetValue(code, id, value, now); });
    }
    // The records of the outstanding-command list that bear the owner tag.
    int RecordsOf(const std::string& owner) {
        int n = 0;
        COutMessageList& queue = engine->GetQueue();
        for (int i = 0; i < queue.GetCount(); ++i) {
            const COutMessage* m = queue.GetAt(i);
            n += m && m->GetId() != 0 && m->GetOwner() == owner;
        }
        return n;
    }
};
