// Enter and Escape in KVRConf's dialogs, each opened by its menu command over
// the main view connected to the device simulator, and driven by real key
// and mouse events: a level typed into a wind detect box reaches the device
// from Enter in the box and from Enter elsewhere (the hidden default button
// takes it), and a text the device would read as a command does not; Escape
// in a detect box, in the calibration notes' year and in a heating limit
// ends its dialog as the close does; Enter leaves the profile and factory
// managers and the test monitor open and presses the message settings' OK.
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/message.h"
#include "platform/text.h"
#include "tests/conf/view/view_link_fixture.h"

namespace {

using namespace plat;

constexpr UINT kWind = 32787, kCalibrationDate = 32803, kHeating = 32789, kProfiles = 32805, kFactoryFiles = 32832,
               kTestMonitor = 32793, kMessages = 32821;

// A control of the window or of one of its pages.
CWnd* FindControl(CWnd* window, int id) {
    if (CWnd* c = window->GetDlgItem(id)) return c;
    for (CWnd* child : window->GetChildren())
        if (CWnd* c = child->GetDlgItem(id)) return c;
    return nullptr;
}

struct DeviceHolds {
    const char* command;
    const char* property;
    const char* value;
};

struct KeyCase {
    const char* what;
    UINT command;
    const char* title;     // the start of the window's title
    int focus;             // the control clicked (or, for a combo box, given the focus) first
    const char* typed;     // typed over its whole text, when not null
    int thenFocus;         // the control clicked before the keys (0: none)
    std::vector<UINT> keys;
    bool ends;             // the keys end the window
    DeviceHolds device;    // what the device holds afterwards (command null: not checked)
    const char* box;       // the start of a message box the keys raise (null: none)
};

class DialogKeys : public ViewLinkTest {
protected:
    void Focus(CWnd* control) {
        if (ToLower(control->GetClassName()) == "combobox") {
            control->SetFocus();
            static_cast<CComboBox*>(control)->SetEditSel(0, -1);
        } else {
            test::Click(control, CPoint(6, 6));
        }
    }
    // Ends the window with Escape; the calibration notes that its close
    // opens (a detect level was stored) come up with the focus in Year, and
    // Escape there ends them.
    void EndWithEscape(CWnd* window) {
        PostTask([] {
            CWnd* top = CWnd::GetActiveWindow();
            if (!top || top->GetWindowText() != "Calibration Notes") return;
            CWnd* focus = CWnd::GetFocus();
            EXPECT_EQ(focus ? focus->GetDlgCtrlID() : 0, 1555);
            test::Key(focus, VK_ESCAPE);
        });
        test::Key(CWnd::GetFocus() ? CWnd::GetFocus() : window, VK_ESCAPE);
        EXPECT_TRUE(RunUntil([&] { return !window->IsModalLoopRunning(); }, 60000));
    }
};

TEST_F(DialogKeys, EnterAndEscapeDoWhatEachDialogSays) {
    // A model without analog inputs, which has the heat control.
    Start('P', [](SimDevice& d, int64_t now) { d.SetValue("XU", "N", "KVR520", now); });
    ASSERT_TRUE(RunUntilConnected());
    const KeyCase cases[] = {
        {"wind: Enter in a detect-level box", kWind, "Wind Adjustments", 1503, "42", 0, {VK_RETURN}, false, {"WF", "a", "42"}, nullptr},
        {"wind: Enter with the focus elsewhere after a box had it", kWind, "Wind Adjustments", 1504, "43", 1514, {VK_RETURN}, false,
         {"WF", "b", "43"}, nullptr},
        {"wind: a level with a character that the device reads as a command", kWind, "Wind Adjustments", 1509, "4,2", 0, {VK_RETURN},
         false, {"WF", "x", "150"}, "These values hold a character that the device would read as a command"},
        {"wind: Escape in a detect-level box", kWind, "Wind Adjustments", 1506, nullptr, 0, {VK_ESCAPE}, true, {"XU", "M", "P"}, nullptr},
        {"calibration notes: Escape in Year", kCalibrationDate, "Calibration Notes", 1555, nullptr, 0, {VK_ESCAPE}, true, {}, nullptr},
        {"heating: Escape in a limit", kHeating, "Heat Control Adjustments", 1563, nullptr, 0, {VK_ESCAPE}, true, {"XU", "M", "P"}, nullptr},
        {"profile manager: Enter in the list", kProfiles, "Profile Manager", 1359, nullptr, 0, {VK_RETURN}, false, {}, nullptr},
        {"factory manager: Enter in the list", kFactoryFiles, "Factory Manager", 1818, nullptr, 0, {VK_RETURN}, false, {}, nullptr},
        {"test monitor: Enter in a page's list", kTestMonitor, "Test Monitor", 1110, nullptr, 0, {VK_RETURN}, false, {}, nullptr},
        {"message settings: Enter on a box presses OK", kMessages, "Message Settings", 1062, nullptr, 0, {VK_RETURN}, true, {}, nullptr},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        boxes->Clear();
        test::RunModal([&] { Command(c.command); return INT_PTR(IDOK); },
                       [&] {
                           CWnd* window = CWnd::GetActiveWindow();
                           ASSERT_NE(window, nullptr);
                           ASSERT_TRUE(window->IsModalLoopRunning());
                           ASSERT_EQ(window->GetWindowText().rfind(c.title, 0), 0u) << window->GetWindowText();
                           CWnd* focus = FindControl(window, c.focus);
                           ASSERT_NE(focus, nullptr) << window->GetWindowText();
                           if (c.command == kCalibrationDate) {
                               EXPECT_EQ(CWnd::GetFocus(), focus) << "the notes open in Year";
                           }
                           Focus(focus);
                           if (c.typed) test::Type(focus, c.typed);
                           if (c.thenFocus) Focus(FindControl(window, c.thenFocus));
                           CWnd* keysTo = CWnd::GetFocus();
                           for (UINT key : c.keys) test::Key(keysTo, key);
                           if (c.ends) {
                               EXPECT_TRUE(RunUntil([&] { return !window->IsModalLoopRunning(); }, 60000));
                           } else {
                               RunFor(3000);
                               EXPECT_TRUE(window->IsModalLoopRunning());
                           }
                           if (c.device.command) {
                               EXPECT_TRUE(RunUntil([&] { return DeviceValue(c.device.command, c.device.property) ==
                                                                c.device.value; }, 20000))
                                   << DeviceValue(c.device.command, c.device.property);
                           }
                           if (c.command == kWind && !c.ends) {
                               EXPECT_EQ(LOWORD(static_cast<CDialog*>(window)->GetDefID()), 1647) << "Close again";
                               // The box shows what the device holds.
                               EXPECT_EQ(focus->GetWindowText(), DeviceValue("WF", c.device.property));
                           }
                           if (c.box) {
                               ASSERT_FALSE(boxes->Shown().empty());
                               EXPECT_EQ(boxes->Shown()[0].text.rfind(c.box, 0), 0u) << boxes->Shown()[0].text;
                           } else {
                               EXPECT_TRUE(boxes->Shown().empty()) << boxes->Shown()[0].text;
                           }
                           if (window->IsModalLoopRunning()) EndWithEscape(window);
                       });
    }
}

// A level typed into one box stays there while the answers to another
// box's Enter come in (they show the device's levels in the other boxes), and
// its own Enter then stores it.
TEST_F(DialogKeys, ALevelBeingTypedIsKeptWhileTheAnswersComeIn) {
    Start('P');
    ASSERT_TRUE(RunUntilConnected());
    test::RunModal([&] { Command(kWind); return INT_PTR(IDOK); },
                   [&] {
                       CWnd* window = CWnd::GetActiveWindow();
                       ASSERT_NE(window, nullptr);
                       CWnd* ne = window->GetDlgItem(1503);
                       CWnd* en = window->GetDlgItem(1504);
                       Focus(ne);
                       test::Type(ne, "42");
                       test::Key(ne, VK_RETURN);
                       Focus(en);
                       test::Type(en, "43");
                       EXPECT_TRUE(RunUntil([&] { return DeviceValue("WF", "a") == "42"; }, 20000));
                       RunFor(3000);  // every answer of the six
                       EXPECT_EQ(en->GetWindowText(), "43");
                       EXPECT_EQ(window->GetDlgItemText(1509), DeviceValue("WF", "x"));
                       test::Key(en, VK_RETURN);
                       EXPECT_TRUE(RunUntil([&] { return DeviceValue("WF", "b") == "43"; }, 20000));
                       EndWithEscape(window);
                   });
}

}  // namespace
