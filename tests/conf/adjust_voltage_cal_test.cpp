// The voltage references offscreen against the simulator: the voltage test
// while open, Store sending the typed texts, Close giving back the protocol
// and the test bits found and running the calibration notes only after a
// Store.
#include "adjust_wind_fixture.h"

#include "conf/adjust/DlgVoltageCal.h"
#include "conf/adjust/voltage_cal_rules.h"
#include "engine/KVMessages.h"
#include "tests/support/sim_settings.h"

namespace {

using namespace plat;
using namespace plat::test;

// Counts the calibration notes instead of running them.
class VoltageCalUnderTest : public CDlgVoltageCal {
public:
    int notesRun = 0;

protected:
    void RunCalibrationNotes() override { ++notesRun; }
};

class VoltageCalTest : public AdjustDialogTest {
protected:
    VoltageCalUnderTest dlg;
    void SetUp() override {
        AdjustDialogTest::SetUp();
        dlg.m_pKVComFile = nullptr;
    }
    bool Enabled(int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }
    void SetText(int id, const std::string& text) {
        dlg.GetDlgItem(id)->SetWindowText("");
        Type(dlg.GetDlgItem(id), text);
    }
    void StoreAndWait() {
        ClickDlgItem(&dlg, IDOK);
        EXPECT_FALSE(Enabled(IDOK));
        ASSERT_TRUE(RunUntil([&] { return Enabled(IDOK); }, 5000));
    }
    // Presses Close and waits until the close sequence has ended the dialog.
    void CloseAndWait() {
        ClickDlgItem(&dlg, IDCANCEL);
        ASSERT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 15000));
    }
};


TEST(VoltageCalRules, CloseWaitRestoresOnceFreeThenEnds) {
    int restoreSent = 0;
    EXPECT_EQ(NextCloseWaitAction(false, restoreSent), CloseWaitAction::Wait);
    EXPECT_EQ(restoreSent, 0);
    EXPECT_EQ(NextCloseWaitAction(true, restoreSent), CloseWaitAction::RestoreProtocol);
    EXPECT_EQ(NextCloseWaitAction(false, restoreSent), CloseWaitAction::Wait);
    EXPECT_EQ(restoreSent, 1);
    EXPECT_EQ(NextCloseWaitAction(true, restoreSent), CloseWaitAction::End);
    EXPECT_EQ(restoreSent, 0);
}

TEST_F(VoltageCalTest, StoresTheTypedReferencesAndRestoresTheProtocol) {
    Start();
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            EXPECT_EQ(dlg.GetDlgItemText(1098), "2500.3");
            EXPECT_EQ(dlg.GetDlgItemText(1537), "3499.6");
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("XU", "T") == "32"; }, 5000));
            EXPECT_EQ(DeviceValue("XU", "M"), "T");
            SavePicture(&dlg, "voltage_references");

            SetText(1098, "2501.5");
            SetText(1537, "3498.0");
            StoreAndWait();
            EXPECT_EQ(DeviceValue("XF", "2"), "2501.5");
            EXPECT_EQ(DeviceValue("XF", "3"), "3498.0");
            EXPECT_EQ(dlg.GetDlgItemText(1098), engine->GetValue("XF", "2"));

            ClearReceived();
            CloseAndWait();
        },
        true);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.notesRun, 1);
    EXPECT_EQ(RequestsOf("XU"), std::vector<std::string>{"?XU,M=P,T=0"});
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
    EXPECT_EQ(DeviceValue("XU", "T"), "0");
    EXPECT_EQ(RecordsOf("VOLTCAL"), 0);
}

TEST_F(VoltageCalTest, StoreOfUnchangedTextsAsksAndStillRunsTheNotes) {
    Start();
    dlg.m_pKVComFile = engine.get();
    RunModal(
        dlg,
        [&] {
            ASSERT_TRUE(RunUntil([&] { return engine->GetQueue().IsOwnerFree("VOLTCAL", 1) != 0; }, 5000));
            ClearReceived();
            SetText(1098, "2600");  // the device's answer replaces what was typed...
            engine->GetDictionary().SetValue("XF", "2", "2600", CHANGE_NONE);  // ...as if stored unchanged
            StoreAndWait();
            const std::vector<std::string> xf = RequestsOf("XF");
            ASSERT_EQ(xf.size(), 1u);
            EXPECT_EQ(xf[0].find("2="), std::string::npos) << xf[0];
            EXPECT_EQ(dlg.GetDlgItemText(1098), "2500.3");
            CloseAndWait();
        },
        true);
    EXPECT_EQ(dlg.notesRun, 1);
}

// The device as the dialog found it comes back whole, also test bits that
// were not 0 (a test another window left on).
TEST_F(VoltageCalTest, CloseWithoutStoreRunsNoNotesAndLeavesTheDeviceAsItWas) {
    Start(true, [](SimDevice& d, int64_t now) { d.SetValue("XU", "T", "4", now); });
    const SimSettings before = SettingsOf(*sim);
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] { CloseAndWait(); }, true);
    EXPECT_EQ(dlg.notesRun, 0);
    EXPECT_EQ(RequestsOf("XU"), (std::vector<std::string>{"?XU,M=T,T=32", "?XU,M=P,T=4"}));
    EXPECT_EQ(SettingsOf(*sim), before);
}

TEST_F(VoltageCalTest, OfflineSendsNothingAndClosesAtOnce) {
    Start(false);
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            for (int id : {1, 1098, 1537}) EXPECT_FALSE(Enabled(id)) << id;
            ClickDlgItem(&dlg, IDCANCEL);
            EXPECT_FALSE(dlg.IsModalLoopRunning());
        },
        true);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.notesRun, 0);
    EXPECT_EQ(engine->GetQueue().IsOwnerFree("VOLTCAL", 1), 1);
    EXPECT_EQ(RecordsOf("VOLTCAL"), 0);
}

// A link lost during the close wait leaves Close usable; it then ends the
// dialog at once.
TEST_F(VoltageCalTest, LinkLossDuringTheCloseWaitLetsCloseEndTheDialog) {
    Start();
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            ClickDlgItem(&dlg, IDCANCEL);
            EXPECT_FALSE(Enabled(IDCANCEL));
            engine->Disconnect();
            for (int id : {1, 1098, 1537}) EXPECT_FALSE(Enabled(id)) << id;
            ASSERT_TRUE(Enabled(IDCANCEL));
            ClickDlgItem(&dlg, IDCANCEL);
            EXPECT_FALSE(dlg.IsModalLoopRunning());
        },
        true);
    EXPECT_EQ(result, IDCANCEL);
}

// A link that drops during the close wait and comes back closes the dialog
// through the close sequence on the new link: the calibration notes ran at
// the first Close and do not open a second time.
TEST_F(VoltageCalTest, ALinkBackDuringTheCloseWaitDoesNotRunTheNotesAgain) {
    Start();
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            SetText(1098, "2501");
            StoreAndWait();
            ClickDlgItem(&dlg, IDCANCEL);
            EXPECT_EQ(dlg.notesRun, 1);
            engine->Disconnect();
            EXPECT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 30000));
            if (dlg.IsModalLoopRunning()) dlg.EndDialog(IDCANCEL);
        },
        true);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.notesRun, 1);
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
    EXPECT_EQ(DeviceValue("XF", "2"), "2501");
}

}  // namespace

// Escape closes the window wherever the focus is, also in the "2500 mV" edit.
TEST_F(VoltageCalTest, EscapeInTheReferenceEditClosesTheWindow) {
    Start();
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("XU", "T") == "32"; }, 5000));
            Type(dlg.GetDlgItem(1098), "1");
            Key(dlg.GetDlgItem(1098), VK_ESCAPE);
            ASSERT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 15000));
        },
        true);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.notesRun, 0);
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
}

// A Store whose texts were refused (a character the device would read as a
// command) stored nothing: Close runs no calibration notes. A Store of which
// one text went out did store.
TEST_F(VoltageCalTest, AStoreThatWasRefusedWholeRunsNoNotes) {
    struct Case {
        const char* text2500;
        const char* text3500;
        int notes;
    };
    Start();
    for (const Case& c : {Case{"2501=5", "3499.6", 0}, Case{"2501?", "3500,1", 0}, Case{"2501=5", "3498.5", 1}}) {
        SCOPED_TRACE(std::string(c.text2500) + " " + c.text3500);
        VoltageCalUnderTest voltage;
        voltage.m_pKVComFile = engine.get();
        RunModal(
            voltage,
            [&] {
                ASSERT_TRUE(RunUntil([&] { return engine->GetQueue().IsOwnerFree("VOLTCAL", 1) != 0; }, 5000));
                for (const auto& [id, text] : {std::pair{1098, c.text2500}, std::pair{1537, c.text3500}}) {
                    voltage.GetDlgItem(id)->SetWindowText("");
                    Type(voltage.GetDlgItem(id), text);
                }
                ClickDlgItem(&voltage, IDOK);
                ASSERT_TRUE(RunUntil([&] { return voltage.GetDlgItem(IDOK)->IsWindowEnabled(); }, 5000));
                ClickDlgItem(&voltage, IDCANCEL);
                ASSERT_TRUE(RunUntil([&] { return !voltage.IsModalLoopRunning(); }, 15000));
            },
            true);
        EXPECT_EQ(voltage.notesRun, c.notes);
        EXPECT_EQ(DeviceValue("XF", "2"), "2500.3");
    }
}

TEST(VoltageCalRules, AStoreRefusedWholeStoredNothing) {
    EXPECT_TRUE(StoreStoredSomething(0, 0)) << "texts unchanged: asked, stored";
    EXPECT_TRUE(StoreStoredSomething(2, 0));
    EXPECT_TRUE(StoreStoredSomething(2, 1)) << "one text went out";
    EXPECT_FALSE(StoreStoredSomething(1, 1));
    EXPECT_FALSE(StoreStoredSomething(2, 2));
}
