// KVRConf in-process (its application object, frame and main view) against
// the device simulator on a virtual COM port, on the virtual clock: the
// view's timer connects, identifies and reads out the device and polls it as
// in the program, in milliseconds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "conf/KVHeronApp.h"
#include "conf/view/KVHeronView.h"
#include "conf/MainFrm.h"
#include "platform/gui/app_resources.h"
#include "platform/gui/resource.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/serial_virtual.h"
#include "platform/settings.h"
#include "sim/virtual_device.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/temp_home.h"

constexpr int kViewSimCom = 7;

class ViewLinkTest : public plat::test::GuiTest {
protected:
    std::unique_ptr<TempHome> home;
    std::unique_ptr<plat::MessageBoxScript> boxes;
    std::shared_ptr<SimVirtualDevice> sim;
    std::unique_ptr<CKVHeronApp> app;

    void SetUp() override {
        GuiTest::SetUp();
        plat::SetResourceProgram("conf");
        plat::ClearTextResources();
        home = std::make_unique<TempHome>();
        boxes = std::make_unique<plat::MessageBoxScript>();
    }
    void TearDown() override {
        if (app && app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
        app.reset();
        plat::ClearTextResources();
        plat::DetachVirtualDevice(kViewSimCom);
        sim.reset();
        boxes.reset();
        GuiTest::TearDown();
        home.reset();
    }

    // The simulator in `mode`, set up by `setup`, and the program's frame
    // with the view, after `settings` has written to the program's settings;
    // the view's first tick (500 ms on) connects.
    void Start(char mode, const std::function<void(SimDevice&, int64_t)>& setup = {},
               const std::function<void()>& settings = {}) {
        SimConfig config;
        config.mode = mode;
        sim = SimVirtualDevice::Attach(kViewSimCom, config);
        if (setup) sim->Script(setup);
        plat::SetProfileName("KVRConf");
        plat::WriteProfileString(kSettingsSection, "Port", "COM" + std::to_string(kViewSimCom));
        if (settings) settings();
        app = std::make_unique<CKVHeronApp>();
        app->SetCommandLine({"/nologo"});
        ASSERT_TRUE(app->InitApplication());
        ASSERT_TRUE(app->InitInstance());
    }
    CMainFrame* Frame() { return app->GetMainFrame(); }
    CKVHeronView& View() { return *dynamic_cast<CKVHeronView*>(Frame()->GetActiveView()); }
    std::string Pane(int pane) { return Frame()->GetStatusBar()->GetPaneText(pane); }
    KVComFile& Engine() { return View().GetEngine(); }
    std::string Text(int id) { return View().GetDlgItemText(id); }

    bool RunUntil(const std::function<bool()>& pred, int64_t ms) { return plat::RunUntil(pred, ms); }
    bool RunUntilConnected(int64_t ms = 20000) {
        return RunUntil([&] { return Engine().IsConnected() != 0; }, ms);
    }
    // The request lines that the simulator received.
    std::vector<std::string> Received() {
        std::vector<std::string> lines;
        sim->Script([&](SimDevice& d, int64_t) { lines.assign(d.ReceivedLines().begin(), d.ReceivedLines().end()); });
        return lines;
    }
    std::string DeviceValue(const std::string& code, const std::string& id) {
        std::string value;
        sim->Script([&](SimDevice& d, int64_t) { value = d.Value(code, id); });
        return value;
    }
    void ClearReceived() {
        sim->Script([](SimDevice& d, int64_t) { d.TakeReceivedLines(); });
    }
    // A menu or tool bar command, as the frame routes it.
    void Command(plat::UINT id) { Frame()->SendMessage(plat::WM_COMMAND, plat::MAKEWPARAM(id, 0), 0); }
    // The view's periodic data requests in the engine's queue.
    int PollsQueued() {
        const COutMessageList& queue = Engine().GetQueue();
        int n = 0;
        for (int i = 0; i < queue.GetCount(); ++i)
            if (const COutMessage* m = queue.GetAt(i); m && m->GetOwner() == "VIEW" && m->GetInterval() > 0) ++n;
        return n;
    }
};
