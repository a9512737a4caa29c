// The heating adjustment offscreen against the simulator: the heating test's
// polls and rows, Store of the correction and limits, and the close sequence
// that puts the device settings back, the protocol letter last.
#include "adjust_wind_fixture.h"

#include "conf/adjust/DlgCalHeating.h"
#include "conf/adjust/test_runs.h"
#include "engine/KVMessages.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/menu.h"

namespace {

using namespace plat;
using namespace plat::test;

// Counts the calibration notes instead of running them.
class CalHeatingUnderTest : public CDlgCalHeating {
public:
    int notesRun = 0;

protected:
    void RunCalibrationNotes() override { ++notesRun; }
};

class CalHeatingTest : public AdjustDialogTest {
protected:
    // Each test has its own dialog, which gets the engine through m_pKVComFile after Start() and
    // before RunModal.
    CalHeatingUnderTest dlg;
    CListCtrl* List() { return static_cast<CListCtrl*>(dlg.GetDlgItem(1551)); }
    bool Enabled(int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }
    // Clearing the field first makes the typed text replace the old one. With "" nothing is typed
    // and the field stays empty, which is how the empty-field case is made.
    void SetText(int id, const std::string& text) {
        dlg.GetDlgItem(id)->SetWindowText("");
        Type(dlg.GetDlgItem(id), text);
    }
    // Closing online first puts device settings back, so the modal loop ends some time after the
    // click. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void CloseAndWait() {
        ClickDlgItem(&dlg, 4);
        ASSERT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 30000));
    }
};

TEST_F(CalHeatingTest, ListsTemperaturesAndStoresOrderedLimits) {
    Start();
    WriteProfileString("KVR Configuration Tool", "HeatTestInterval", "5 s");
    dlg.m_pKVComFile = engine.get();
    // Read before the dialog opens, because the heating test raises positions of this report. The
    // close must bring back exactly this text.
    const std::string ptuReport = engine->GetValue("TU", "R");
    PopupMenuScript menus;
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            EXPECT_EQ(dlg.GetDlgItemText(1563), "15.0");
            EXPECT_EQ(dlg.GetDlgItemText(1500), "0.0");
            ASSERT_TRUE(RunUntil([&] { return List()->GetItemCount() >= 2; }, 30000));
            EXPECT_EQ(DeviceValue("XU", "M"), "P");
            EXPECT_EQ(DeviceValue("TU", "I"), "5");
            EXPECT_EQ(DeviceValue("SU", "I"), "5");
            EXPECT_EQ(DeviceValue("TU", "R").substr(0, 3), "111");
            EXPECT_FALSE(List()->GetItemText(0, 0).empty());
            EXPECT_NE(dlg.GetPictureId(), 247);
            SavePicture(&dlg, "heat_control");

            // The list's context menu, and its copy of the selected row.
            RightClick(List());
            RunFor(50);
            ASSERT_EQ(menus.Shown().size(), 1u);
            List()->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
            // The command goes straight to the dialog, so the copy is tested apart from the menu.
            // The expected text carries the decimal separator in use, which keeps the check
            // independent of the locale.
            dlg.SendMessage(WM_COMMAND, ID_RESULT_COPY, 0);
            EXPECT_EQ(GetClipboardText(),
                      ReplaceDecimalPoints(JoinCopiedRows({RowCells(*List(), 0, 0, 3)}), GetDecimalSeparator()));

            // The limits are typed out of order on purpose. With the upper at 10, the middle 12 is
            // pulled down to 10 - 1 = 9.0, and the lower 11 is then measured against 9 and becomes
            // 8.0.
            SetText(1563, "10");
            SetText(1556, "12");
            SetText(1558, "11");
            ClickDlgItem(&dlg, 5);
            EXPECT_EQ(dlg.GetDlgItemText(1556), "9.0");
            EXPECT_EQ(dlg.GetDlgItemText(1558), "8.0");
            // Only the lower limit is waited for. The two checks after it read at once, so they
            // rely on h and m reaching the device no later than l.
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("SF", "l") == "8.0"; }, 10000));
            EXPECT_EQ(DeviceValue("SF", "h"), "10.0");
            EXPECT_EQ(DeviceValue("SF", "m"), "9.0");
            CloseAndWait();
        },
        true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.notesRun, 1);
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
    EXPECT_EQ(DeviceValue("TU", "I"), "60");
    EXPECT_EQ(DeviceValue("SU", "I"), "15");
    EXPECT_EQ(DeviceValue("TU", "R"), ptuReport);
    EXPECT_EQ(RecordsOf("CALHEAT"), 0);
}

// A field out of its edit's range, empty or a lone sign is refused with the
// focus on it; it keeps what was typed, and nothing reaches the device.
TEST_F(CalHeatingTest, StoreRefusesAFieldThatHoldsNoNumberInItsRange) {
    Start();
    dlg.m_pKVComFile = engine.get();
    const struct {
        int field;
        const char* typed;
    } cases[] = {{1563, "150"}, {1500, "70"}, {1556, ""}, {1558, "-"}, {1563, "-100.5"}};
    // This script leaves the dialog open, so RunModal is called without the final true that the
    // scripts closing the dialog themselves pass.
    RunModal(dlg, [&] {
        RunFor(3000);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
            const std::string before = dlg.GetDlgItemText(c.field);
            // Requests and boxes of the opening and of the previous case are dropped, so that each
            // case is judged by its own Store.
            ClearReceived();
            boxes->Clear();
            SetText(c.field, c.typed);
            ClickDlgItem(&dlg, 5);
            EXPECT_EQ(boxes->Shown().size(), 1u);
            if (!boxes->Shown().empty()) {
                EXPECT_EQ(boxes->Shown()[0].text, "Given value is out of range.");
            }
            EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(c.field));
            EXPECT_EQ(dlg.GetDlgItemText(c.field), c.typed);
            // A request that Store had wrongly queued would go out during this wait; checking at
            // once could miss it.
            RunFor(3000);
            EXPECT_EQ(RequestsOf("SF"), std::vector<std::string>{});
                // The good text goes back so that the next case has just one bad field. A leftover
                // bad text would be refused as well, and the focus check could no longer tell the
                // fields apart.
                dlg.SetDlgItemText(c.field, before);
        }
    });
}

// Store writes the fields that the user changed: a device value outside an
// edit's range, and one written without decimals, stay as the device has them.
TEST_F(CalHeatingTest, StoreWritesOnlyTheFieldsTheUserChanged) {
    Start(true, [](SimDevice& d, int64_t now) {
        d.SetValue("SF", "h", "120", now);
        d.SetValue("SF", "m", "5", now);
    });
    dlg.m_pKVComFile = engine.get();
    // Requests that write name the device by its serial number from the fifth character on:
    // "U3451234" would give "w=1234".
    const std::string id = "w=" + engine->GetValue("XF", "n").substr(4);
    RunModal(dlg, [&] {
        RunFor(3000);
        EXPECT_EQ(dlg.GetDlgItemText(1563), "120");
        // The upper field shows "120" as the device sent it. Store compares texts before it looks
        // at ranges, so an untouched field causes no request.
        ClickDlgItem(&dlg, 5);
        RunFor(3000);
        EXPECT_EQ(RequestsOf("SF"), std::vector<std::string>{}) << "nothing changed, nothing sent";
        SetText(1500, "1.5");
        ClickDlgItem(&dlg, 5);
        EXPECT_TRUE(RunUntil([&] { return DeviceValue("SF", "t") == "1.5"; }, 10000));
        // The whole list is compared: one request carrying t alone. Sending h or m along with it
        // would fail here, even with their old values.
        EXPECT_EQ(RequestsOf("SF"), std::vector<std::string>{"?SF," + id + ",t=1.5"});
        EXPECT_EQ(dlg.GetDlgItemText(1563), "120");
        EXPECT_EQ(dlg.GetDlgItemText(1556), "5");
    });
    EXPECT_EQ(DeviceValue("SF", "h"), "120");
    EXPECT_EQ(DeviceValue("SF", "m"), "5");
}

TEST_F(CalHeatingTest, ANewIntervalByKeyOrMousePollsAgainAndCloseWithoutStoreRunsNoNotes) {
    Start();
    dlg.m_pKVComFile = engine.get();
    RunModal(
        dlg,
        [&] {
            SetText(1535, "10 s");
            Key(dlg.GetDlgItem(1535), VK_RETURN);
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("TU", "I") == "10" && DeviceValue("SU", "I") == "10"; }, 10000));
            // Counts the dialog's live polls in the engine's queue, skipping null entries and
            // those with id 0. Two are expected, one for R2 and one for R5; a new interval that
            // added polls without removing the old ones would leave four.
            int polls = 0;
            COutMessageList& queue = engine->GetQueue();
            for (int i = 0; i < queue.GetCount(); ++i) {
                const COutMessage* m = queue.GetAt(i);
                polls += m && m->GetId() != 0 && m->GetOwner() == "CALHEAT" && m->GetKind() == OMK_POLL;
            }
            EXPECT_EQ(polls, 2);

            // By the mouse on the slider's groove right of the thumb: the
            // middle button moves and writes nothing; the left button pages
            // to the next interval, which the device then holds.
            auto* slider = static_cast<CSliderCtrl*>(dlg.GetDlgItem(1532));
            CRect client;
            slider->GetClientRect(&client);
            // A quarter of the slider's width right of the thumb, at half height: far enough to
            // miss the thumb, so that the click pages instead of dragging.
            const CPoint groove(SliderThumb(slider).x() + client.Width() / 4, client.Height() / 2);
            MiddleClick(slider, groove);
            RunFor(3000);
            EXPECT_EQ(dlg.GetDlgItemText(1535), "10 s");
            EXPECT_EQ(DeviceValue("TU", "I"), "10");
            Click(slider, groove);
            EXPECT_EQ(dlg.GetDlgItemText(1535), "15 s");
            EXPECT_TRUE(RunUntil([&] { return DeviceValue("TU", "I") == "15" && DeviceValue("SU", "I") == "15"; }, 10000));
            CloseAndWait();
        },
        true);
    // Changing the interval does not count as an adjustment; without a Store the notes stay away.
    EXPECT_EQ(dlg.notesRun, 0);
    EXPECT_EQ(GetProfileString("KVR Configuration Tool", "HeatTestInterval"), "15 s");
}

TEST_F(CalHeatingTest, WithoutAnActivePtuMessageEachSupervisorAnswerMakesARow) {
    // With all sixteen positions at 0 there is no PTU message to poll. Rows then come from the R5
    // answers alone, with "-" in the first two columns and Th in the third.
    Start(true, [](SimDevice& d, int64_t now) { d.SetValue("TU", "R", "0000000000000000", now); });
    WriteProfileString("KVR Configuration Tool", "HeatTestInterval", "5 s");
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] {
        ASSERT_TRUE(RunUntil([&] { return List()->GetItemCount() >= 2; }, 30000));
        EXPECT_EQ(List()->GetItemText(1, 0), "-");
        EXPECT_EQ(List()->GetItemText(1, 1), "-");
        EXPECT_EQ(List()->GetItemText(1, 2), engine->GetValue("R5", "Th"));
    });
}

TEST_F(CalHeatingTest, OpenedOfflineDisablesInputsAndClosesAtOnce) {
    Start(false);
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            for (int id : {5, 1532, 1535, 1500, 1558, 1556, 1563, 1259}) EXPECT_FALSE(Enabled(id)) << id;
            // 247 is the picture that the state "#" selects; the online test checks that it has
            // been replaced.
            EXPECT_EQ(dlg.GetPictureId(), 247);
            ClickDlgItem(&dlg, 4);
            // Checked right after the click with no waiting: offline there is nothing to put back,
            // so the close must finish within the click itself.
            EXPECT_FALSE(dlg.IsModalLoopRunning());
        },
        true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(RecordsOf("CALHEAT"), 0);
}

TEST_F(CalHeatingTest, LinkLossDuringTheCloseWaitReenablesClose) {
    Start();
    dlg.m_pKVComFile = engine.get();
    RunModal(
        dlg,
        [&] {
            ClickDlgItem(&dlg, 4);
            // Close is disabled while the dialog waits for the device to take its settings back,
            // so a second press cannot start the sequence again.
            EXPECT_FALSE(Enabled(4));
            engine->Disconnect();
            // With the link gone the awaited answers cannot come. Close must become usable again,
            // and the next press ends the dialog without another wait; otherwise the user would be
            // stuck in it.
            ASSERT_TRUE(RunUntil([&] { return Enabled(4); }, 3000));
            ClickDlgItem(&dlg, 4);
            EXPECT_FALSE(dlg.IsModalLoopRunning());
        },
        true);
}

}  // namespace
