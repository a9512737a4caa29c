// The view's menu commands in the frame against the simulator: a dialog
// command stops the polls while its dialog runs and plans them again after
// it; the hidden buttons and the commands without a menu item.
#include <algorithm>

#include "platform/gui/dialog.h"
#include "tests/conf/view/view_link_fixture.h"

namespace {

using namespace plat;

class ViewMenu : public ViewLinkTest {};

TEST_F(ViewMenu, DialogCommandsRunWithThePollsStoppedAndPlanThemAgain) {
    struct Case { UINT command; const char* caption; int close = IDCANCEL; };
    const Case cases[] = {{32772, "Connection Setup"}, {32786, "Analog Inputs Settings"}, {32784, "Device Settings"},
                          {32785, "Sensor Settings"}, {32821, "Message Settings"}, {32803, "Calibration Notes", 1844}};
    Start('P');
    ASSERT_TRUE(RunUntilConnected());
    for (const Case& c : cases) {
        ASSERT_TRUE(RunUntil([&] { return PollsQueued() > 0; }, 10000)) << c.caption;
        std::string caption;
        int pollsWhileOpen = -1;
        test::RunModal([&] { Command(c.command); return INT_PTR(IDOK); },
                       [&] {
                           CWnd* dialog = CWnd::GetActiveWindow();
                           ASSERT_NE(dialog, nullptr);
                           caption = dialog->GetWindowText();
                           pollsWhileOpen = PollsQueued();
                           test::ClickDlgItem(dialog, c.close);
                       });
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(pollsWhileOpen, 0) << c.caption;
        EXPECT_GT(PollsQueued(), 0) << c.caption;
    }
}

// After Analog Inputs Settings, however it is left, "IF" is read again on a
// device that has it; a device without it (the read-out found it missing) is
// not asked again, and its link stays up: no loss, no second read-out. At
// 9600 baud, as the program runs against such a device.
TEST_F(ViewMenu, AnalogInputSettingsReadsTheAnalogDataSettingsAgainWhereTheDeviceHasThem) {
    for (const bool hasIF : {true, false}) {
        SCOPED_TRACE(hasIF ? "a device with IF" : "a device without IF");
        Start('P', [&](SimDevice& d, int64_t) { if (!hasIF) d.LeaveUnanswered("IF"); },
              [] { WriteProfileInt(kSettingsSection, "BPS", 9600); });
        ASSERT_TRUE(RunUntilConnected(60000));
        EXPECT_EQ(Engine().GetDictionary().FindByName("IF")->IsSupported(), hasIF ? 1 : 0);
        for (const char* way : {"Escape", "OK", "Cancel"}) {
            SCOPED_TRACE(way);
            RunFor(3000);
            ClearReceived();
            test::RunModal([&] { Command(32786); return INT_PTR(IDOK); },
                           [&] {
                               CWnd* dialog = CWnd::GetActiveWindow();
                               ASSERT_NE(dialog, nullptr);
                               ASSERT_EQ(dialog->GetWindowText(), "Analog Inputs Settings");
                               if (std::string(way) == "Escape")
                                   test::Key(CWnd::GetFocus() ? CWnd::GetFocus() : dialog, VK_ESCAPE);
                               else
                                   test::ClickDlgItem(dialog, std::string(way) == "OK" ? IDOK : IDCANCEL);
                               EXPECT_TRUE(RunUntil([&] { return !dialog->IsModalLoopRunning(); }, 20000));
                           });
            bool lost = false;
            RunUntil([&] { lost = lost || !Engine().IsConnected(); return false; }, 12000);  // three writes' time
            EXPECT_FALSE(lost);
            const std::vector<std::string> lines = Received();
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "?IF"), hasIF ? 1 : 0);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "?XF"), 0) << "no second read-out";
        }
        app->m_pMainWnd->DestroyWindow();
        app.reset();
        DetachVirtualDevice(kViewSimCom);
    }
}

TEST_F(ViewMenu, HiddenErrorsButtonAndCommandsWithoutAMenuItemShowTheirBoxes) {
    Start('P');
    test::ClickDlgItem(&View(), 1137);
    for (UINT id : {32770u, 32771u, 32818u}) Command(id);
    ASSERT_TRUE(RunUntilConnected());  // reading and writing a profile need the link
    for (UINT id : {32813u, 32814u}) Command(id);
    const std::vector<std::string> expected = {
        "Connection established.", "Disconnected.", "Connection failed.\nCheck connection setup.", "Communication failed.",
        "Connect to KV!", "Disconnect!", "Open Save As dialog.", "Read values from device.", "Write values to device.",
    };
    ASSERT_EQ(boxes->Shown().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(boxes->Shown()[i].text, expected[i]);
}

}  // namespace
