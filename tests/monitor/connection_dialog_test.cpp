/*
 * Runs the serial connection dialog modally and checks the ports it offers, the result it returns,
 * and what it leaves in the caller's settings and in the stored profile. A test attaches its
 * virtual ports first, then builds the dialog on the fixture's settings object, which the dialog
 * updates in place. The function given to RunModal plays the user while the dialog is open, and
 * the outcome is checked after it returns. Message boxes and help calls are recorded, so their
 * text and targets can be compared.
 */
#include "monitor/DlgConnectionSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "monitor/resource.h"
#include "platform/gui/help.h"
#include "platform/gui/resource.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "platform/settings.h"
#include "platform/types.h"
#include "tests/monitor/line_device.h"
#include "tests/monitor/print_settings.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/temp_home.h"

using namespace plat;
using namespace plat::test;

namespace {

class ConnectionDialogTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The names come before the load, which reads the profile they select.
        SetResourceProgram("monitor");
        SetProfileName(kMonitorProfileName);
        settings = LoadMonitorSettings();
    }
    // Runs even when a failed ASSERT has ended the test early, so the virtual ports do not stay
    // attached for the next test.
    void TearDown() override {
        for (int com : attached) DetachVirtualDevice(com);
        GuiTest::TearDown();
    }
    void Present(std::initializer_list<int> coms) {
        for (int com : coms) {
            LineDevice::Attach(com);
            attached.push_back(com);
        }
    }
    // The cast is unchecked: id must belong to a combo box of the dialog.
    CComboBox* Combo(CDialog& dlg, int id) { return static_cast<CComboBox*>(dlg.GetDlgItem(id)); }
    // Compares whole texts, searching from the top of the list, and gives CB_ERR when none
    // matches.
    int IndexOf(CComboBox* combo, const std::string& text) { return combo->FindStringExact(-1, text); }

    // As a member it exists before SetUp loads the settings, so the load finds the temporary
    // folder and not the user's own. Declared first, it is also destroyed after the members below.
    TempHome home;
    MessageBoxScript boxes;
    MonitorSettings settings;
    std::vector<int> attached;
};

std::vector<std::string> Items(CComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->GetCount(); ++i) items.push_back(combo->GetLBText(i));
    return items;
}

// Asks the system for its ports instead of using a fixed list, so the comparison also holds on a
// machine that has real ports besides the virtual ones. The order is compared too.
std::vector<std::string> PresentPortNames() {
    std::vector<std::string> names;
    for (const SerialPortInfo& p : ListSerialPorts()) names.push_back(p.portName);
    return names;
}

// The port list holds the present ports; the stored setting selects its own
// port, never one whose name only begins with it.
TEST_F(ConnectionDialogTest, ListsThePresentPortsAndSelectsTheWholeName) {
    // Numbers that name no port of the machine.
    Present({18, 170});
    // Set in memory and not in the profile: the dialog takes its selection from the object passed
    // to it.
    settings.port = "COM17";
    CDlgConnectionSetup dlg(settings);
    RunModal(dlg, [&] {
        CComboBox* port = Combo(dlg, IDC_PORT_COMBO);
        EXPECT_EQ(Items(port), PresentPortNames());
        EXPECT_NE(IndexOf(port, "COM18"), CB_ERR);
        EXPECT_NE(IndexOf(port, "COM170"), CB_ERR);
        EXPECT_EQ(port->GetCurSel(), CB_ERR) << "COM17 is not present: COM170 is not taken for it";
        EXPECT_EQ(Combo(dlg, IDC_BAUD_COMBO)->GetLBText(Combo(dlg, IDC_BAUD_COMBO)->GetCurSel()), "19200");
        EXPECT_EQ(Combo(dlg, IDC_PARITY_COMBO)->GetLBText(Combo(dlg, IDC_PARITY_COMBO)->GetCurSel()), "None");
        SavePicture(&dlg, "monitor-connection-setup");
    });

    // Adds COM17 to the two ports already attached. The first dialog left settings.port as it was,
    // so a new dialog now finds the port it names.
    Present({17});
    CDlgConnectionSetup again(settings);
    RunModal(again, [&] {
        CComboBox* port = Combo(again, IDC_PORT_COMBO);
        // Guards the next line against CB_ERR as an index. A failure here leaves the lambda, not
        // the whole test.
        ASSERT_GE(port->GetCurSel(), 0);
        EXPECT_EQ(port->GetLBText(port->GetCurSel()), "COM17");
    });
}

// No port found: the user is told where to look, and COM1 to COM16 stay to
// choose from, the stored one selected.
TEST_F(ConnectionDialogTest, WithNoPortFoundItSaysWhereToLookAndOffersCom1ToCom16) {
    // With a real port present the dialog would list that port, and the fallback list could not be
    // seen.
    if (!ListSerialPorts().empty()) GTEST_SKIP() << "this machine has serial ports";
    settings.port = "COM3";
    CDlgConnectionSetup dlg(settings);
    RunModal(dlg, [&] {
        CComboBox* port = Combo(dlg, IDC_PORT_COMBO);
        ASSERT_EQ(port->GetCount(), 16);
        EXPECT_EQ(port->GetLBText(0), "COM1");
        EXPECT_EQ(port->GetLBText(15), "COM16");
        ASSERT_GE(port->GetCurSel(), 0);
        EXPECT_EQ(port->GetLBText(port->GetCurSel()), "COM3");
    });
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The variable may be unset, and a std::string must not be built from a null pointer. Unset
    // gives "/sys/class/tty"; a root of "/tmp/r" gives "/tmp/r/sys/class/tty".
    const char* root = std::getenv("KVR_SERIAL_ROOT");  // the tests' stand-in for /
    const std::string tty = std::string(root ? root : "") + "/sys/class/tty";
    EXPECT_EQ(boxes.Shown()[0].text, "No active ports on '" + tty + "' nor in '" + home.ConfigFolder() +
                                         "/KVR/ports.ini'.\n Check possible USB devices.");
}

// OK ends the dialog with IDOK only when a line setting changed; the flags
// are stored either way. Every case starts from the stored defaults, with
// the port COM21.
TEST_F(ConnectionDialogTest, OkOnlyWhenALineSettingChanged) {
    Present({21, 23});
    // The order is port, baud rate, parity, data bits, stop bits, LogFile, ShowCrLf. Several
    // neighbours are plain numbers, so a swapped pair would still compile.
    const MonitorSettings kStart{"COM21", 19200, "None", 8, 1, 0, 0};
    struct Case {
        const char* name;
        int control;       // a combo to choose in, or a check box to click; 0: nothing
        const char* item;  // the combo's item
        // IDCANCEL is expected here although OK is clicked in every row: it tells the caller that
        // the line settings are unchanged, not that nothing was stored.
        INT_PTR result;
        MonitorSettings after;
    } cases[] = {
        {"nothing changed", 0, nullptr, IDCANCEL, kStart},
        {"the same port again", IDC_PORT_COMBO, "COM21", IDCANCEL, kStart},
        {"port", IDC_PORT_COMBO, "COM23", IDOK, {"COM23", 19200, "None", 8, 1, 0, 0}},
        {"baud rate", IDC_BAUD_COMBO, "9600", IDOK, {"COM21", 9600, "None", 8, 1, 0, 0}},
        {"data bits", IDC_DATABITS_COMBO, "7", IDOK, {"COM21", 19200, "None", 7, 1, 0, 0}},
        {"parity", IDC_PARITY_COMBO, "Even", IDOK, {"COM21", 19200, "Even", 8, 1, 0, 0}},
        {"stop bits", IDC_STOPBITS_COMBO, "2", IDOK, {"COM21", 19200, "None", 8, 2, 0, 0}},
        {"LogFile only", IDC_LOGFILE_CHECK, nullptr, IDCANCEL, {"COM21", 19200, "None", 8, 1, 1, 0}},
        {"ShowCrLf only", IDC_SHOWCRLF_CHECK, nullptr, IDCANCEL, {"COM21", 19200, "None", 8, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        // Drops what the previous row stored; a missing file is no error. With just the port
        // written back, the load below fills the other settings with their defaults.
        std::filesystem::remove(GetProfileFilePath());
        WriteProfileString(kMonitorSection, "Port", "COM21");
        settings = LoadMonitorSettings();
        CDlgConnectionSetup dlg(settings);
        const INT_PTR result = RunModal(dlg, [&] {
            // A row with an item chooses it in the combo, a row with just a control clicks that
            // check box, and a row with neither goes straight to OK.
            if (c.item) ChooseComboItem(Combo(dlg, c.control), IndexOf(Combo(dlg, c.control), c.item));
            else if (c.control) ClickDlgItem(&dlg, c.control);
            ClickDlgItem(&dlg, IDOK);
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(settings, c.after) << c.name;
        EXPECT_EQ(LoadMonitorSettings(), c.after) << c.name << ": the store holds what the application holds";
    }
}

// A value typed into a combo's edit field is no choice; Cancel writes nothing.
TEST_F(ConnectionDialogTest, TypedTextAndCancelChangeNothing) {
    CDlgConnectionSetup typed(settings);
    EXPECT_EQ(RunModal(typed, [&] {
                  // Empties the field first, so that the typed text is exactly "14400" and is not
                  // joined to the rate already shown.
                  Combo(typed, IDC_BAUD_COMBO)->SetWindowText("");
                  Type(Combo(typed, IDC_BAUD_COMBO), "14400");
                  ClickDlgItem(&typed, IDOK);
              }),
              IDCANCEL);
    EXPECT_EQ(settings.baudRate, 19200);
    // The fallback 0 differs from 19200, so this passes only if BPS is really in the store.
    EXPECT_EQ(GetProfileInt(kMonitorSection, "BPS", 0), 19200);

    CDlgConnectionSetup cancelled(settings);
    EXPECT_EQ(RunModal(cancelled, [&] {
                  // Changes a line setting and a flag before cancelling, since OK treats the two
                  // kinds differently and Cancel must discard both.
                  ChooseComboItem(Combo(cancelled, IDC_BAUD_COMBO), 0);
                  ClickDlgItem(&cancelled, IDC_LOGFILE_CHECK);
                  ClickDlgItem(&cancelled, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(settings, MonitorSettings{});
    EXPECT_EQ(LoadMonitorSettings(), MonitorSettings{});
}

// F1 opens the program's help at the dialog's page, once, on every control
// that takes the focus.
TEST_F(ConnectionDialogTest, F1OpensTheHelpAtTheDialogsPage) {
    HelpRecorder help;
    CDlgConnectionSetup dlg(settings);
    // Filled while the dialog is open and used afterwards for its size alone, as the pointers
    // refer to controls of a dialog that has ended.
    std::vector<CWnd*> controls;
    RunModal(dlg, [&] {
        controls = FocusableControls(&dlg);
        for (CWnd* c : controls) Key(c, VK_F1);
    });
    // Without a minimum, the count comparison below would also pass with no controls and no help
    // calls.
    ASSERT_GE(controls.size(), 6u);
    ASSERT_EQ(help.Calls().size(), controls.size());
    for (const HelpCall& call : help.Calls()) {
        EXPECT_EQ(call.file, ".\\KVRMonitor.chm");
        EXPECT_EQ(call.command, HH_DISPLAY_TOPIC);
        EXPECT_EQ(call.page, "connection-setup.html");
        EXPECT_TRUE(call.exists);
    }
}

}  // namespace
