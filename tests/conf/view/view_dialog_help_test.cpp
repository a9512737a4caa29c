// F1 in every window of KVRConf, each opened by its menu command over the
// main view connected to the device simulator: with the focus where the
// window puts it and on each control that takes the focus, F1 opens that
// window's help page (a property sheet's: the page in front), once.
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/help.h"
#include "platform/gui/propsheet.h"
#include "tests/conf/view/view_link_fixture.h"

namespace {

using namespace plat;

// The window whose help page F1 is to open.
UINT HelpWindowOf(CWnd* window) {
    if (auto* sheet = dynamic_cast<CPropertySheet*>(window)) return sheet->GetActivePage()->GetTemplateId();
    if (auto* dialog = dynamic_cast<CDialog*>(window)) return dialog->GetTemplateId();
    return 0;
}

struct MenuWindow {
    UINT command;
    const char* title;      // the start of the window's title
    bool modeless = false;  // the command returns with the window open
    UINT page = 0;          // the window whose page opens, when the title does not tell
};

class DialogHelp : public ViewLinkTest {
protected:
    // Opens each window by its command; F1 where the window puts the focus
    // and on each control that takes it; Escape ends the window.
    void ExpectF1OpensThePages(const std::vector<MenuWindow>& windows) {
        for (const MenuWindow& w : windows) {
            SCOPED_TRACE(w.title);
            if (w.modeless) {
                Command(w.command);
                test::Flush();
                ExpectF1OpensThePage(w);
                continue;
            }
            bool checked = false;
            test::RunModal([&] { Command(w.command); return INT_PTR(IDOK); },
                           [&] {
                               ExpectF1OpensThePage(w);
                               checked = true;
                           });
            EXPECT_TRUE(checked);
        }
    }
    void ExpectF1OpensThePage(const MenuWindow& w) {
        CWnd* window = CWnd::GetActiveWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->GetWindowText().rfind(w.title, 0), 0u) << window->GetWindowText();
        const UINT id = HelpWindowOf(window);
        ASSERT_NE(id, 0u);
        if (w.page) {
            EXPECT_EQ(id, w.page);
        }
        auto f1 = [&](CWnd* control, const std::string& where) {
            const size_t before = help.Calls().size();
            test::Key(control, VK_F1);
            ASSERT_EQ(help.Calls().size(), before + 1) << where;
            const HelpCall& call = help.Calls().back();
            EXPECT_EQ(call.window, id) << where;
            EXPECT_TRUE(call.exists) << where;
            EXPECT_NE(call.page, "index.html") << where;
        };
        CWnd* first = CWnd::GetFocus();
        ASSERT_NE(first, nullptr);
        f1(first, "the first focus, control " + std::to_string(first->GetDlgCtrlID()));
        for (CWnd* c : test::FocusableControls(window))
            f1(c, "control " + std::to_string(c->GetDlgCtrlID()) + " " + c->GetClassName());
        test::Key(CWnd::GetFocus() ? CWnd::GetFocus() : window, VK_ESCAPE);
        if (w.modeless) EXPECT_FALSE(window->IsWindowVisible());
        else EXPECT_TRUE(RunUntil([&] { return !window->IsModalLoopRunning(); }, 60000));
    }
    HelpRecorder help;
};

TEST_F(DialogHelp, F1OpensTheWindowsPageWhereverTheFocusStands) {
    // A model with the heat control and without analog inputs.
    Start('P', [](SimDevice& d, int64_t now) { d.SetValue("XU", "N", "KVR520", now); });
    ASSERT_TRUE(RunUntilConnected());
    ExpectF1OpensThePages({
        {32772, "Connection Setup"}, {32805, "Profile Manager"}, {32832, "Factory Manager"}, {32806, "Bootloader"},
        {32784, "Device Settings"}, {32785, "Sensor Settings"}, {32821, "Message Settings"},
        {32793, "Test Monitor"}, {32787, "Wind Adjustments"}, {32788, "Precipitation Adjustments"},
        {32789, "Heat Control Adjustments"}, {32810, "Voltage"}, {32803, "Calibration Notes"},
        {32790, "Factory Configurations"}, {57664, "About"},
        {40019, "", true, 274},  // Reset Modbus-protocol..., without a caption
    });
}

TEST_F(DialogHelp, F1OpensTheAnalogInputsPageWhereverTheFocusStands) {
    Start('P');
    ASSERT_TRUE(RunUntilConnected());
    ExpectF1OpensThePages({{32786, "Analog Input"}});
}

}  // namespace
