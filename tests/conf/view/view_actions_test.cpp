// The main view's own actions in the frame against the simulator: the reset
// buttons, Refresh, the slider release, the composite toggle and the states
// of the commands.
#include "conf/DlgModbusReset.h"
#include "platform/settings.h"
#include "tests/conf/view/view_link_fixture.h"

namespace {

using namespace plat;

class ViewActions : public ViewLinkTest {
protected:
    int CountReceived(const std::string& line) {
        const std::vector<std::string> lines = Received();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    CCmdUI State(UINT id) {
        CCmdUI ui(id);
        View().OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
        return ui;
    }
};

TEST_F(ViewActions, ResetButtonsWriteAndShowZerosOnlyWithTheLinkUp) {
    Start('P');
    // Before the link is up: nothing written, the fields keep what they show.
    test::ClickDlgItem(&View(), 1094);
    test::ClickDlgItem(&View(), 1842);
    EXPECT_EQ(Text(1358), "");

    ASSERT_TRUE(RunUntilConnected());
    ASSERT_TRUE(RunUntil([&] { return !Text(1358).empty(); }, 10000));
    ClearReceived();
    test::ClickDlgItem(&View(), 1094);
    EXPECT_EQ(Text(1358), "0.00");
    EXPECT_EQ(Text(1360), "00:00:00");
    EXPECT_EQ(Text(1362), "0.0");
    EXPECT_EQ(Text(1365), "00:00:00");
    test::ClickDlgItem(&View(), 1842);
    for (int id : {1361, 1364, 1366, 1367}) EXPECT_EQ(Text(id), "0.0") << id;
    RunFor(500);
    EXPECT_EQ(CountReceived("?XZRU"), 1);
    EXPECT_EQ(CountReceived("?XZRI"), 1);
}

TEST_F(ViewActions, RefreshResetsTheDeviceAndConnectsAgain) {
    Start('A');
    Command(CKVHeronView::kCmdRefresh);  // link down: nothing
    ASSERT_TRUE(RunUntilConnected());
    const int connects = CountReceived("?XXU,M");
    Command(CKVHeronView::kCmdRefresh);
    EXPECT_EQ(Engine().IsConnected(), 0);
    RunFor(100);
    EXPECT_EQ(CountReceived("?XZ"), 1);
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(CountReceived("?XXU,M"), connects + 1);  // identified once more
}

TEST_F(ViewActions, ReleasingAnIntervalSliderSendsItsValue) {
    Start('A');
    ASSERT_TRUE(RunUntilConnected());
    auto* slider = static_cast<CSliderCtrl*>(View().GetDlgItem(1444));
    ASSERT_TRUE(slider->IsWindowEnabled());
    test::DragSlider(slider, 7);  // 30 s
    EXPECT_EQ(Text(1357), "30 s");
    ASSERT_TRUE(RunUntil([&] { return DeviceValue("TU", "I") == "30"; }, 10000));
}

// An interval typed and left without Enter (Tab, a click on another
// control) writes nothing, and the edit shows the device's interval again;
// Enter writes it.
TEST_F(ViewActions, AnIntervalLeftWithoutEnterShowsTheDevicesAgain) {
    Start('P');
    ASSERT_TRUE(RunUntilConnected());
    ASSERT_TRUE(RunUntil([&] { return Text(1357) == "1 min"; }, 10000)) << Text(1357);
    auto* edit = static_cast<CEdit*>(View().GetDlgItem(1357));
    auto typeOver = [&](const std::string& text) {
        edit->SetFocus();
        edit->SetSel(0, -1);
        test::Type(edit, text);
    };
    ClearReceived();
    typeOver("45");
    test::Key(edit, VK_TAB);
    EXPECT_EQ(Text(1357), "1 min") << "left by Tab";
    typeOver("45");
    test::Click(View().GetDlgItem(1118));  // the analog interval's edit
    EXPECT_EQ(Text(1357), "1 min") << "left by a click";
    RunFor(2000);
    EXPECT_EQ(CountReceived("?TU,I=45"), 0);
    EXPECT_EQ(DeviceValue("TU", "I"), "60");
    typeOver("45");
    test::Key(edit, VK_RETURN);
    EXPECT_TRUE(RunUntil([&] { return DeviceValue("TU", "I") == "45"; }, 10000));
    EXPECT_EQ(Text(1357), "45 s");
}

// Holding an arrow key on an interval slider, its repeats coming as flagged
// or (X11) unflagged release/press pairs 40 ms apart while the device
// answers, writes the interval once, when the key is let go; the answer to
// the tap before it does not move the slider back under the key.
TEST_F(ViewActions, HoldingAnArrowKeyOnAnIntervalSliderWritesOnceWhenLetGo) {
    for (const bool flagged : {true, false}) {
        SCOPED_TRACE(flagged ? "flagged pairs" : "unflagged pairs");
        Start('A');
        ASSERT_TRUE(RunUntilConnected());
        auto* slider = static_cast<CSliderCtrl*>(View().GetDlgItem(1444));
        ASSERT_TRUE(slider->IsWindowEnabled());
        ASSERT_EQ(slider->GetPos(), 8);  // the device's 60 s
        RunFor(1000);
        ClearReceived();
        test::Key(slider, VK_RIGHT);  // 2 min, written at once; its answer comes during the hold
        test::HoldKey(slider, VK_RIGHT, 4, flagged, 40);
        EXPECT_EQ(slider->GetPos(), 14);
        EXPECT_EQ(Text(1357), "30 min");
        EXPECT_TRUE(RunUntil([&] { return DeviceValue("TU", "I") == "1800"; }, 10000));
        RunFor(2000);
        std::vector<std::string> writes;
        for (const std::string& line : Received())
            if (line.rfind("?TU,", 0) == 0) writes.push_back(line);
        EXPECT_EQ(writes, (std::vector<std::string>{"?TU,I=120", "?TU,I=1800"}));
        EXPECT_EQ(Text(1357), "30 min");
        app->m_pMainWnd->DestroyWindow();
        app.reset();
        DetachVirtualDevice(kViewSimCom);
    }
}

// Arrow taps on the PTU slider faster than the device answers them (in
// SDI-12 mode R each write takes a reset, an acknowledgement and a read):
// each tap steps from the one before, the answer of an earlier write moves
// nothing back, every tap is written, and the device ends at the last one,
// which the slider shows.
TEST_F(ViewActions, ArrowTapsFasterThanTheAnswersEachStepFromTheTapBefore) {
    for (const char mode : {'R', 'P'}) {
        for (const int gapMs : {100, 200, 300, 500, 700}) {
            SCOPED_TRACE(std::string("mode ") + mode + ", a tap every " + std::to_string(gapMs) + " ms");
            Start(mode);
            ASSERT_TRUE(RunUntilConnected(60000));
            auto* slider = static_cast<CSliderCtrl*>(View().GetDlgItem(1444));
            RunFor(3000);
            ASSERT_EQ(slider->GetPos(), 8);  // the device's 60 s
            ClearReceived();
            std::vector<int> shown;
            for (int tap = 0; tap < 8; ++tap) {
                test::Key(slider, tap < 5 ? VK_RIGHT : VK_LEFT);
                shown.push_back(slider->GetPos());
                RunFor(gapMs);
            }
            EXPECT_EQ(shown, (std::vector<int>{9, 10, 11, 12, 13, 12, 11, 10}));
            const auto writes = [&] {
                std::vector<std::string> values;
                for (const std::string& line : Received())
                    if (const size_t at = line.find("TU,I="); at != std::string::npos) values.push_back(line.substr(at + 5));
                return values;
            };
            EXPECT_TRUE(RunUntil([&] { return writes().size() >= 8; }, 30000));
            RunFor(3000);  // the last answer
            EXPECT_EQ(writes(), (std::vector<std::string>{"120", "180", "300", "600", "900", "600", "300", "180"}));
            EXPECT_EQ(DeviceValue("TU", "I"), "180");
            EXPECT_EQ(slider->GetPos(), 10);
            EXPECT_EQ(Text(1357), "3 min");
            app->m_pMainWnd->DestroyWindow();
            app.reset();
            DetachVirtualDevice(kViewSimCom);
        }
    }
}

TEST_F(ViewActions, CompositeToggleWritesItsSettingAndPollsTheCompositeMessage) {
    Start('P');
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(State(40003).m_checked, 0);

    Command(40003);
    EXPECT_TRUE(Engine().IsComposite());
    EXPECT_EQ(GetProfileInt(kSettingsSection, "Composite", -1), 1);
    EXPECT_EQ(State(40003).m_checked, 1);
    ClearReceived();
    RunFor(4000);
    EXPECT_GE(CountReceived("?R0"), 1);

    // Off again: the polling setting is applied (1) and written.
    app->SetPolling(0);
    Command(40003);
    EXPECT_FALSE(Engine().IsComposite());
    EXPECT_EQ(GetProfileInt(kSettingsSection, "Composite", -1), 0);
    EXPECT_EQ(app->GetPolling(), 1);
    EXPECT_EQ(GetProfileInt(kSettingsSection, "Polling", -1), 1);
}

TEST_F(ViewActions, ModbusResetSendsBlanksUntilTheDeviceAnswersInText) {
    Start('M');
    RunFor(3000);
    EXPECT_EQ(Engine().GetProtocol(), "");  // Modbus RTU answers no text
    Command(kCmdModbusReset);
    ASSERT_NE(View().GetModbusResetWindow(), nullptr);
    // The user reconnects the device's cable: it starts again and takes
    // blanks for a few seconds as the way back to text.
    RunFor(1000);
    sim->Script([](SimDevice& d, int64_t now) { d.PowerCycle(now); });
    ASSERT_TRUE(RunUntilConnected(30000));
    EXPECT_EQ(Engine().GetProtocol(), "P");
    EXPECT_EQ(View().GetModbusResetWindow(), nullptr);
}

TEST_F(ViewActions, CancelledModbusResetWindowGoesAtTheNextTick) {
    Start('M');
    Command(kCmdModbusReset);
    ASSERT_NE(View().GetModbusResetWindow(), nullptr);
    View().GetModbusResetWindow()->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    RunFor(600);
    EXPECT_EQ(View().GetModbusResetWindow(), nullptr);
}

TEST_F(ViewActions, CommandStatesFollowTheLinkAndTheDevice) {
    Start('P');
    // Link down: the adjustments open, the analog input settings do not.
    EXPECT_EQ(State(32787).m_enabled, true);
    EXPECT_EQ(State(32788).m_enabled, true);
    EXPECT_EQ(State(32786).m_enabled, false);
    EXPECT_EQ(State(40019).m_enabled, true);
    EXPECT_EQ(State(32813).m_enabled, false);
    EXPECT_EQ(State(32812).m_checked, 1);

    ASSERT_TRUE(RunUntilConnected());
    // The simulator is an analog-input model (KVR536) with analog fields selected.
    EXPECT_EQ(State(32786).m_enabled, true);
    EXPECT_EQ(State(32789).m_enabled, false);
    EXPECT_EQ(State(40019).m_enabled, false);
    EXPECT_EQ(State(32813).m_enabled, true);
    EXPECT_EQ(State(32814).m_enabled, true);

    View().OnViewTimingControls();
    EXPECT_EQ(State(32812).m_checked, 0);
}

}  // namespace
