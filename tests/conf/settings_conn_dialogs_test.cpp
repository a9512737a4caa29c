// The connection setup, online monitoring and port settings dialogs: their
// rules as tables of cases, and the dialogs offscreen over the engine
// connected to the simulator.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "conf/settings/DlgConnectionSetup.h"
#include "conf/settings/DlgOnlineMonitor.h"
#include "conf/settings/DlgPortSettings.h"
#include "conf/settings/connection_rules.h"
#include "conf/settings/online_monitor_rules.h"
#include "engine/KVMessages.h"
#include "engine/SerialPort.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/menu.h"
#include "platform/locale.h"
#include "platform/serial.h"
#include "tests/conf/settings_conn_fixture.h"

using namespace plat;

namespace {

// --- rules -----------------------------------------------------------------

TEST(SettingsConnRules, PortNameAndDescriptionFromTheFriendlyName) {
    // The description is the friendly name without its port tail: "USB Serial Port (COM5)" gives
    // "USB Serial Port". A name without "(COM", such as "Modem", yields an empty port name and is
    // kept whole as the description.
    struct Case {
        std::string friendly, portName, description;
    };
    for (const Case& c : {
             Case{"USB Serial Port (COM5)", "COM5", "USB Serial Port"},
             Case{"Communications Port (COM1)", "COM1", "Communications Port"},
             // The first "(COM" counts; the first ")" is not the last: the description stays whole.
             Case{"Adapter (R) Port (COM4)", "COM4", "Adapter (R) Port (COM4)"},
             Case{"Modem", "", "Modem"},
             Case{" (COM3)", "COM3", " (COM3)"},  // " (" at position 0 is not cut
         }) {
        EXPECT_EQ(PortNameFromFriendlyName(c.friendly), c.portName) << c.friendly;
        CSerialInfo record;
        record.m_friendlyName = c.friendly;
        CompleteSerialNames(record);
        EXPECT_EQ(record.m_description, c.description) << c.friendly;
    }
    // With only a port name known, both texts fall back to it, so a port without a friendly name
    // still has something to show in a list.
    CSerialInfo bare;
    bare.m_portName = "COM9";
    CompleteSerialNames(bare);
    EXPECT_EQ(bare.m_friendlyName, "COM9");
    EXPECT_EQ(bare.m_description, "COM9");
}

TEST(SettingsConnRules, EnumeratedPortsSkipIncompleteDevicesAndKeepTheDevicesNameWithoutCom) {
    // The three devices are a complete one, one without a COM number and one without a
    // description. The last is dropped, and the second takes its device path "/dev/ttyX" as port
    // name.
    std::vector<SerialPortInfo> found = {
        {5, "COM5", "/dev/ttyUSB0", "USB Serial Port (COM5)", "USB Serial Port"},
        {0, "", "/dev/ttyX", "Modem", "A modem"},
        {6, "COM6", "/dev/ttyUSB1", "No description (COM6)", ""},
    };
    // The array starts with one empty record, as PlanPortList expects below. Appending must leave
    // it at index 0, so two accepted devices make three records and an empty enumeration leaves
    // one.
    CSerialInfoArray records(1);
    AppendSerialInfos(found, records);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].m_portName, "COM5");
    EXPECT_EQ(records[1].m_devicePath, "/dev/ttyUSB0");
    EXPECT_EQ(records[2].m_portName, "/dev/ttyX");
    CSerialInfoArray none(1);
    AppendSerialInfos({}, none);
    EXPECT_EQ(none.size(), 1u);
}

// 0 stands for "no COM number": a bare "COM", an empty name, a device path and "COMx" all give it
// rather than an error.
TEST(SettingsConnRules, PortNumbers) {
    for (const auto& [name, number] : std::vector<std::pair<std::string, int>>{
             {"COM1", 1}, {"COM12", 12}, {"COM", 0}, {"", 0}, {"/dev/ttyX", 0}, {"COMx", 0}})
        EXPECT_EQ(PortNumberOfName(name), number) << name;
}

CSerialInfo Record(const std::string& port, const std::string& friendly) {
    CSerialInfo r;
    r.m_portName = port;
    r.m_friendlyName = friendly;
    return r;
}

// The choice has three steps: the record whose port is the saved one, else the last of the maker's
// ports, else the saved name itself although no list item carries it.
TEST(SettingsConnRules, PortToSelect) {
    const CSerialInfo a = Record("COM1", "Communications Port (COM1)");
    const CSerialInfo n1 = Record("COM5", "Norlume USB (COM5)");
    const CSerialInfo n2 = Record("COM6", "Norlume USB (COM6)");
    const CSerialInfo modem = Record("/dev/ttyX", "Modem");
    struct Case {
        CSerialInfoArray records;
        std::string saved, select;
    };
    for (const Case& c : {
             Case{{CSerialInfo{}, a, n1, n2}, "COM1", "Communications Port (COM1)"},  // saved wins before ...
             Case{{CSerialInfo{}, n1, n2, a}, "COM1", "Communications Port (COM1)"},  // ... and after the maker's
             Case{{CSerialInfo{}, a, n1, n2}, "COM9", "Norlume USB (COM6)"},          // the later maker's port
             Case{{CSerialInfo{}, a}, "COM9", "COM9"},                                // nothing: the saved name
             Case{{CSerialInfo{}}, "COM3", "COM3"},
         }) {
        // The plan selects by the item's text, the friendly name, and not by port name. "COM1" as
        // the saved port therefore comes back as "Communications Port (COM1)".
        const PortListPlan plan = PlanPortList(c.records, c.saved);
        EXPECT_EQ(plan.select, c.select) << c.saved;
        EXPECT_EQ(plan.items.size(), c.records.size() - 1) << "the empty record is not listed";
    }
    // Each item carries its port number as data, 0 for a port without a COM name. The dialog's
    // list hands out the same number through GetItemData.
    const PortListPlan plan = PlanPortList({CSerialInfo{}, modem, n1}, "COM1");
    EXPECT_EQ(plan.items, (std::vector<PortListItem>{{"Modem", 0}, {"Norlume USB (COM5)", 5}}));
}

// An empty field of the choice means that nothing is selected in that list, and it never counts as
// a change. The fields are port number, baud rate, data bits, parity and stop bits, in that order.
TEST(SettingsConnRules, WhatOkChanges) {
    KVHeronSettings current;
    current.port = "COM1";
    current.bps = 19200;
    current.dataBits = 8;
    current.parity = "None";
    current.stopBits = 1;
    struct Case {
        const char* what;
        ConnectionChoice choice;
        bool changed, portChanged;
    };
    // A changed port sets both flags; a change of another value sets only the first. Values are
    // compared by meaning, so the text "19200" equals the stored number 19200.
    for (const Case& c : {
             Case{"nothing offered", {}, false, false},
             Case{"the same values", {1, "19200", "8", "None", "1"}, false, false},
             Case{"parity only", {1, "19200", "8", "Even", "1"}, true, false},
             Case{"port", {{3}, {}, {}, {}, {}}, true, true},
             Case{"port without COM", {{0}, {}, {}, {}, {}}, true, true},
             Case{"baud", {{}, "9600", {}, {}, {}}, true, false},
             Case{"stop bits", {{}, {}, {}, {}, "2"}, true, false},
         }) {
        const SerialChange change = PlanSerialChange(current, c.choice);
        EXPECT_EQ(change.changed, c.changed) << c.what;
        EXPECT_EQ(change.portChanged, c.portChanged) << c.what;
    }
    // The port name is rebuilt from the number, so an item with number 0 becomes "COM0". That
    // differs from "COM1" and is why the case above counts as a port change.
    EXPECT_EQ(PlanSerialChange(current, {{0}, {}, {}, {}, {}}).next.port, "COM0");
    // Fields without a choice are carried over from the current settings, so the result is a
    // complete set that can be stored as it is.
    const SerialChange parity = PlanSerialChange(current, {{}, {}, {}, "Odd", {}});
    EXPECT_EQ(parity.next.parity, "Odd");
    EXPECT_EQ(parity.next.bps, 19200);
}

// A tab follows each cell, the last of a row too, while a line feed stands only between rows. The
// decimal point becomes the given separator: "1.5" and "2.0" with "," give "1,5", tab, line feed,
// "2,0", tab.
TEST(SettingsConnRules, CopyText) {
    struct Case {
        std::vector<std::vector<std::string>> rows;
        std::string sep, text;
    };
    for (const Case& c : {
             Case{{{"1.5"}, {"2.0"}}, ",", "1,5\t\n2,0\t"},
             Case{{}, ",", ""},
             Case{{{"a.b", "c"}}, ".", "a.b\tc\t"},
         })
        EXPECT_EQ(OnlineMonitorCopyText(c.rows, c.sep), c.text);
}

// --- connection setup ------------------------------------------------------

class ConnectionSetupTest : public SettingsDialogTest {
protected:
    // The search covers the whole list and gives -1 when no item has exactly this text. Callers
    // check that before they use the index.
    static int IndexOf(CComboBox* list, const std::string& text) { return list->FindStringExact(-1, text); }
    CComboBox* List(CDialog& dlg, int id) { return static_cast<CComboBox*>(dlg.GetDlgItem(id)); }
    std::string Stored(const char* entry) { return GetProfileString(kSettingsSection, entry); }
    // The default of -1 keeps a missing entry apart from a stored 0.
    int StoredInt(const char* entry) { return static_cast<int>(GetProfileInt(kSettingsSection, entry, -1)); }
};

TEST_F(ConnectionSetupTest, OpensWithTheFriendlyNamesAndTheSavedSettingsSelected) {
    StartLink();
    CDlgConnectionSetup dlg;
    dlg.SetEngine(engine.get());
    test::RunModal(dlg, [&] {
        CComboBox* ports = List(dlg, 1497);
        const int sim7 = IndexOf(ports, "Virtual serial device (COM7)");
        // A failed ASSERT leaves the lambda only, not the test. It stops here so that the item
        // data is not asked for index -1.
        ASSERT_GE(sim7, 0);
        EXPECT_EQ(ports->GetCurSel(), sim7);
        EXPECT_EQ(ports->GetItemData(sim7), 7u);
        EXPECT_EQ(IndexOf(ports, "COM1"), -1) << "template items replaced";
        EXPECT_EQ(List(dlg, 1676)->GetLBText(List(dlg, 1676)->GetCurSel()), std::to_string(app.m_BPS));
        EXPECT_EQ(List(dlg, 1678)->GetLBText(List(dlg, 1678)->GetCurSel()), app.m_Parity);
        EXPECT_EQ(dlg.GetDlgItem(1402)->GetFont(), app.GetCaptionFont());
        EXPECT_EQ(dlg.GetDlgItem(1823)->GetWindowText(), "3 s");
        test::SavePicture(&dlg, "settings_connection_setup");
    });
    // The records that the dialog had in the engine's queue under its owner tag must be gone once
    // it has ended, or answers would still be meant for a closed window.
    EXPECT_EQ(RecordsOf("CONSETUP"), 0);
}

TEST_F(ConnectionSetupTest, OkWithoutChangesEndsAtOnceAndLeavesTheLinkUp) {
    StartLink();
    // Stored after StartLink, so the dialog has to read the profile when it opens. The entry is in
    // seconds: 180 is shown as "3 min" and goes back as "180" at OK.
    WriteProfileString(kSettingsSection, "Polling interval", "180");
    WriteProfileInt(kSettingsSection, "ShowMsgs", 0);
    CDlgConnectionSetup dlg;
    dlg.SetEngine(engine.get());
    const INT_PTR result = test::RunModal(dlg, [&] {
        EXPECT_EQ(dlg.GetDlgItem(1823)->GetWindowText(), "3 min");
        EXPECT_EQ(static_cast<CSliderCtrl*>(dlg.GetDlgItem(1822))->GetPos(), 10);
        // The message option does change here, but it is no serial setting: it is stored and
        // passed to the application object without reopening the port.
        static_cast<CButton*>(dlg.GetDlgItem(1501))->SetCheck(BST_CHECKED);
        test::ClickDlgItem(&dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(engine->IsConnected());
    EXPECT_EQ(StoredInt("ShowMsgs"), 1);
    EXPECT_EQ(app.m_ShowMsgs, 1);
    EXPECT_EQ(Stored("Polling interval"), "180");
    EXPECT_EQ(Stored("Port"), "COM7");
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ConnectionSetupTest, PollingIntervalAtOk) {
    struct Case {
        std::string typed, stored;
        int engineSeconds;
        std::vector<std::string> boxes;
    };
    for (const Case& c : {
             Case{"90", "90", 90, {}},
             Case{"2 s", "3", -1, {"Given value is out of range."}},  // rejected: the interval stays
         }) {
        // Both cases share the fixture, so the recorded boxes and the stored interval are reset
        // for each; otherwise one case's result could pass for the next one's.
        boxes.Clear();
        WriteProfileString(kSettingsSection, "Polling interval", "3");
        CDlgConnectionSetup dlg;
        KVComFile engineOnly(app);
        // -1 is a marker that the dialog would not set itself. If it is still there after OK, the
        // rejected text did not reach the engine; a bare "90" arrives as 90 seconds.
        engineOnly.SetPollingInterval(-1);
        dlg.SetEngine(&engineOnly);
        const INT_PTR result = test::RunModal(dlg, [&] {
            dlg.GetDlgItem(1823)->SetWindowText("");
            test::Type(dlg.GetDlgItem(1823), c.typed);
            test::ClickDlgItem(&dlg, IDOK);
        });
        // Rejected text does not hold the dialog open: it shows the message, keeps the stored "3"
        // and still ends with IDOK.
        EXPECT_EQ(result, IDOK) << c.typed;
        EXPECT_EQ(Stored("Polling interval"), c.stored) << c.typed;
        EXPECT_EQ(engineOnly.GetPollingInterval(), c.engineSeconds) << c.typed;
        EXPECT_EQ(BoxTexts(), c.boxes) << c.typed;
    }
}

TEST_F(ConnectionSetupTest, ChangedParityReopensThePortAndEndsWhenItIsOpen) {
    StartLink();
    CDlgConnectionSetup dlg;
    dlg.SetEngine(engine.get());
    bool downAfterOk = true;
    const INT_PTR result = test::RunModal(
        dlg,
        [&] {
            CComboBox* parity = List(dlg, 1678);
            // Picks a parity that differs from the current one whatever that is: "Even" becomes
            // "Odd", anything else becomes "Even". Choosing the same value would end the dialog
            // without touching the link.
            const std::string next = app.m_Parity == "Even" ? "Odd" : "Even";
            test::ChooseComboItem(parity, IndexOf(parity, next));
            test::ClickDlgItem(&dlg, IDOK);
            // Taken right after the click, before the clock runs on, because the link may be up
            // again by the time the dialog has ended.
            downAfterOk = !engine->IsConnected();
            EXPECT_EQ(Stored("Parity"), next) << "stored at OK";
            EXPECT_EQ(app.m_Parity, next);
        },
        true);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(downAfterOk) << "the link was taken down";
    EXPECT_EQ(engine->GetPortOpenListener(), HWND()) << "the ended dialog is no longer notified";
    EXPECT_TRUE(BoxTexts().empty());
    // An open port is enough to end the dialog, but the link is up only when the device has been
    // identified, so the test waits for that separately.
    EXPECT_TRUE(RunUntilConnected()) << "the view's timer identifies the device again";
}

TEST_F(ConnectionSetupTest, APortThatCannotOpenShowsItsMessageOnceAndCancelKeepsTheNewSettings) {
    StartLink();
    // The second device must be there before the dialog opens, so that COM8 gets into its list.
    // TearDown detaches only COM7; the detach further down also removes this one.
    auto other = SimVirtualDevice::Attach(8, {});
    CDlgConnectionSetup dlg;
    dlg.SetEngine(engine.get());
    const INT_PTR result = test::RunModal(dlg, [&] {
        CComboBox* ports = List(dlg, 1497);
        const int com8 = IndexOf(ports, "Virtual serial device (COM8)");
        ASSERT_GE(com8, 0);
        test::ChooseComboItem(ports, com8);
        DetachVirtualDevice(8);  // gone before the port is opened
        test::ClickDlgItem(&dlg, IDOK);
        RunFor(5000);  // the view's later attempts stay silent
        EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd())) << "stays open while the port is closed";
        // The settings are stored at OK, before the port is known to open. Cancel afterwards
        // therefore does not bring COM7 back.
        EXPECT_EQ(Stored("Port"), "COM8");
    });
    EXPECT_EQ(result, IDCANCEL);
    // Comparing the whole list proves that the message came exactly once, in spite of the attempts
    // repeated during the 5 s.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{CSerialPort::OpenFailureText(8, ENOENT, SerialDevicePath(8))});
    EXPECT_EQ(Stored("Port"), "COM8");
    EXPECT_EQ(app.m_Port, "COM8");
}

TEST_F(ConnectionSetupTest, CancelStoresNothingAndSendsNothing) {
    StartLink();
    const size_t linesBefore = Received().size();
    CDlgConnectionSetup dlg;
    dlg.SetEngine(engine.get());
    const INT_PTR result = test::RunModal(dlg, [&] {
        test::ChooseComboItem(List(dlg, 1676), 0);  // 1200
        test::ClickDlgItem(&dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_NE(StoredInt("BPS"), 1200);
    EXPECT_TRUE(engine->IsConnected());
    // Other requests may arrive while the dialog is open, so only the lines received since the
    // start are searched, and only for "XU,".
    for (size_t i = linesBefore; i < Received().size(); ++i)
        EXPECT_EQ(Received()[i].find("XU,"), std::string::npos) << Received()[i];
}

TEST_F(ConnectionSetupTest, LinkLossEnablesTheParameterListsAndLinkUpCancels) {
    StartLink();
    CDlgConnectionSetup dlg;
    dlg.SetEngine(engine.get());
    const INT_PTR result = test::RunModal(
        dlg,
        [&] {
            // Disabled by hand first, so that finding them enabled after the loss shows the
            // dialog's own reaction and not their state from before.
            for (int id : {1676, 1677, 1678, 1679}) dlg.GetDlgItem(id)->EnableWindow(FALSE);
            // The silent device keeps its port, so the engine notices the loss only through
            // missing answers. Hence the wait of up to 30 s on the virtual clock.
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            ASSERT_TRUE(RunUntil([&] { return !engine->IsConnected(); }, 30000));
            for (int id : {1676, 1677, 1678, 1679}) EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
            EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd()));
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
            RunUntil([&] { return !IsWindow(dlg.GetSafeHwnd()); }, 30000);
        },
        true);
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(ConnectionSetupTest, HelpPopups) {
    // No engine is set and no link started: the help has to work without either.
    CDlgConnectionSetup dlg;
    test::RunModal(dlg, [&] {
        for (int control : {1764, 1765, 1848}) {
            HELPINFO info;
            info.iCtrlId = control;
            info.hItemHandle = dlg.GetDlgItemHwnd(control);
            dlg.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        }
    });
    ASSERT_EQ(help.Calls().size(), 3u);
    for (const HelpCall& call : help.Calls()) {
        EXPECT_EQ(call.page, "connection-setup.html");  // a control's help opens its dialog's page
        EXPECT_TRUE(call.exists);
    }
    // The table belongs to the dialog object, which outlives its window, so it can still be read
    // here. The recorded call must carry this very pointer.
    const DWORD* table = dlg.GetHelpTable();
    EXPECT_EQ(help.Calls()[0].data, reinterpret_cast<uintptr_t>(table));
    EXPECT_EQ(FindHelpTopic(table, 1764), 0x8093068Cu);
    EXPECT_EQ(FindHelpTopic(table, 1765), 0x809005D6u);
    EXPECT_EQ(FindHelpTopic(table, 1848), 0x8093071Eu);
    // Control 1 is IDOK, which has the common OK topic rather than one of this dialog's own.
    EXPECT_EQ(FindHelpTopic(table, 1), kHelpTopicOk);
}

// --- online monitoring -----------------------------------------------------

class OnlineMonitorTest : public SettingsDialogTest {};

TEST_F(OnlineMonitorTest, RowsWhileRunningStopStartAndCopy) {
    StartLink();
    CDlgOnlineMonitor dlg;
    dlg.m_pKVComFile = engine.get();
    PopupMenuScript menus;
    // The answer is queued before the dialog runs, because the menu asks for it while the right
    // click is still being handled.
    menus.Answer(CDlgOnlineMonitor::ID_COPY);
    test::RunModal(dlg, [&] {
        auto* list = static_cast<CListCtrl*>(dlg.GetDlgItem(CDlgOnlineMonitor::IDC_LIST));
        EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowVisible());
        EXPECT_EQ(list->GetHeaderCtrl()->GetItemCount(), 1);
        // The monitor runs from the start: a finished command adds a row at once, without a press
        // of the button.
        EXPECT_EQ(dlg.SendMessage(WM_KV_COMMAND_DONE, 1, 0), 0);
        EXPECT_EQ(list->GetItemCount(), 1);

        test::ClickDlgItem(&dlg, CDlgOnlineMonitor::IDC_START_STOP);
        // The button names what a press will do next, so "Start" means paused. Commands finished
        // meanwhile are dropped, not added later: after the restart the second row comes from a
        // new message.
        EXPECT_EQ(dlg.GetDlgItem(CDlgOnlineMonitor::IDC_START_STOP)->GetWindowText(), "Start");
        dlg.SendMessage(WM_KV_COMMAND_DONE, 1, 0);
        EXPECT_EQ(list->GetItemCount(), 1) << "paused";
        test::ClickDlgItem(&dlg, CDlgOnlineMonitor::IDC_START_STOP);
        EXPECT_EQ(dlg.GetDlgItem(CDlgOnlineMonitor::IDC_START_STOP)->GetWindowText(), "Stop");
        dlg.SendMessage(WM_KV_COMMAND_DONE, 1, 0);
        ASSERT_EQ(list->GetItemCount(), 2);

        // Known texts replace what the messages wrote, so the copied text can be predicted.
        list->SetItemText(0, 0, "1.5");
        list->SetItemText(1, 0, "2.0");
        // Index -1 addresses all rows. Both must be selected, as Copy takes the selected ones.
        list->SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
        CRect row0;
        list->GetItemRect(0, &row0, LVIR_BOUNDS);
        test::RightClick(list, row0.CenterPoint());  // on a selected row: the selection stays
        RunFor(10);
        // The expected text is built with the system's separator, so the test holds in any locale;
        // the rule itself is checked with fixed separators in CopyText.
        EXPECT_EQ(GetClipboardText(), OnlineMonitorCopyText({{"1.5"}, {"2.0"}}, GetMonetaryDecimalSeparator()));
        test::SavePicture(&dlg, "settings_online_monitor");
    });
    ASSERT_EQ(menus.Shown().size(), 1u);
    EXPECT_EQ(menus.Shown()[0], std::vector<std::string>{"&Copy"});
    // Checked again because the copied text must outlive the dialog's window.
    EXPECT_EQ(GetClipboardText(), OnlineMonitorCopyText({{"1.5"}, {"2.0"}}, GetMonetaryDecimalSeparator()));
}

// --- port settings ---------------------------------------------------------

class PortSettingsTest : public SettingsDialogTest {};

TEST_F(PortSettingsTest, OkAndCancelEndItAndDefaultsChangesNothing) {
    // Taken before both passes and compared after them, so one comparison covers Defaults, OK and
    // Cancel together.
    const KVHeronSettings before = ReadSettings();
    for (int button : {IDOK, IDCANCEL}) {
        CDlgPortSettings dlg;
        const INT_PTR result = test::RunModal(dlg, [&] {
            // The list is empty here, and the dialog must still accept both buttons. It is given
            // no engine either.
            EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(1475))->GetCount(), 0);
            test::ClickDlgItem(&dlg, 1479);
            // Defaults must not end the dialog, or the button pressed next would have no window to
            // go to.
            EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd()));
            if (button == IDOK) test::SavePicture(&dlg, "settings_port_settings");
            test::ClickDlgItem(&dlg, button);
        });
        EXPECT_EQ(result, button);
    }
    EXPECT_EQ(ReadSettings(), before);
    EXPECT_TRUE(help.Calls().empty());
}

}  // namespace
