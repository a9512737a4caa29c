// The wind adjustment offscreen against the simulator: the device in wind
// test mode fills the three time-of-flight lists in step, factory settings
// are sent as they change, and closing puts the device back.
#include "adjust_wind_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "conf/adjust/DlgCalWinds.h"
#include "conf/adjust/test_runs.h"
#include "engine/KVMessages.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/menu.h"

namespace {

using namespace plat;
using namespace plat::test;

int notesRuns = 0;
void CountNotes(KVComFile*) { ++notesRuns; }
// Calibration notes that stand while a test drives the program.
std::function<void()> whileNotesStand;
void ScriptedNotes(KVComFile*) {
    ++notesRuns;
    if (whileNotesStand) whileNotesStand();
}

class WindDialogTest : public AdjustDialogTest {
protected:
    void SetUp() override {
        AdjustDialogTest::SetUp();
        notesRuns = 0;
    }
    CListCtrl* List(CDialog& dlg, int id) { return static_cast<CListCtrl*>(dlg.GetDlgItem(id)); }
    void Prepare(CDlgCalWinds& dlg) {
        dlg.m_pKVComFile = engine.get();
        dlg.m_runCalibrationNotes = CountNotes;
    }
};

// The transducer and pulse-length buttons clicked, then the close putting
// the device back to all transducers and the automatic pulse length: each
// group shows one checked button, the device's, at every step.
TEST_F(WindDialogTest, EachRadioGroupShowsOneCheckedButtonAsTheDeviceHolds) {
    Start();
    CDlgCalWinds dlg(nullptr);
    Prepare(dlg);
    const std::vector<int> transducers = {1514, 1510, 1511, 1512}, pulses = {1516, 1515, 1517, 1520, 1519};
    auto checked = [&](const std::vector<int>& group) {
        std::vector<int> ids;
        for (int id : group)
            if (dlg.IsDlgButtonChecked(id)) ids.push_back(id);
        return ids;
    };
    RunModal(dlg, [&] {
        EXPECT_EQ(checked(transducers), std::vector<int>{1514});
        EXPECT_EQ(checked(pulses), std::vector<int>{1516});
        Click(dlg.GetDlgItem(1510), CPoint(6, 6));  // North
        Click(dlg.GetDlgItem(1520), CPoint(6, 6));  // Fixed 30 µs
        EXPECT_EQ(checked(transducers), std::vector<int>{1510});
        EXPECT_EQ(checked(pulses), std::vector<int>{1520});
        ASSERT_TRUE(RunUntil([&] { return DeviceValue("WF", "t") == "N" && DeviceValue("WF", "l") == "T"; }, 10000));
        RunFor(1000);  // the answers shown
        EXPECT_EQ(checked(transducers), std::vector<int>{1510});
        EXPECT_EQ(checked(pulses), std::vector<int>{1520});

        ClickDlgItem(&dlg, 1647);
        bool twoChecked = false;
        auto reset = [&] {
            twoChecked = twoChecked || checked(transducers).size() > 1 || checked(pulses).size() > 1;
            return checked(transducers) == std::vector<int>{1514} && checked(pulses) == std::vector<int>{1516};
        };
        EXPECT_TRUE(RunUntil([&] { return reset() || !dlg.IsModalLoopRunning(); }, 20000));
        EXPECT_TRUE(reset()) << "the device's reset shown while the dialog closes";
        EXPECT_FALSE(twoChecked);
        EXPECT_EQ(DeviceValue("WF", "t"), "A");
        EXPECT_EQ(DeviceValue("WF", "l"), "N");
        RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 20000);
    });
}

TEST_F(WindDialogTest, TestAnswersFillTheListsAndClosingRestoresTheDevice) {
    Start();
    const std::string averaging = DeviceValue("WU", "A"), interval = DeviceValue("WU", "I");
    CDlgCalWinds dlg(nullptr);
    Prepare(dlg);
    PopupMenuScript menus;
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            EXPECT_EQ(dlg.GetDlgItemText(1534), "1 s");
            EXPECT_EQ(dlg.GetDlgItemText(1834), "1 s");
            EXPECT_EQ(dlg.GetDlgItemText(1503), "150");
            EXPECT_EQ(static_cast<CButton*>(dlg.GetDlgItem(1514))->GetCheck(), 1);
            EXPECT_EQ(static_cast<CButton*>(dlg.GetDlgItem(1516))->GetCheck(), 1);
            ASSERT_TRUE(RunUntil([&] { return List(dlg, 1109)->GetItemCount() >= 3; }, 20000));
            EXPECT_EQ(DeviceValue("XU", "M"), "T");
            EXPECT_EQ(DeviceValue("XU", "T"), "1");
            EXPECT_EQ(DeviceValue("WU", "A"), "1");
            EXPECT_EQ(DeviceValue("WU", "I"), "1");
            // The three lists hold the same rows, each from the same answer.
            const int rows = List(dlg, 1109)->GetItemCount();
            EXPECT_EQ(List(dlg, 1112)->GetItemCount(), rows);
            EXPECT_EQ(List(dlg, 1115)->GetItemCount(), rows);
            EXPECT_EQ(List(dlg, 1109)->GetItemText(rows - 1, 0), engine->GetValue("WT", "W1"));
            EXPECT_EQ(List(dlg, 1112)->GetItemText(rows - 1, 7), engine->GetValue("WT", "W16"));
            EXPECT_EQ(List(dlg, 1115)->GetItemText(rows - 1, 0), engine->GetValue("WT", "W17"));
            EXPECT_EQ(List(dlg, 1109)->GetHeaderCtrl()->IsWindowEnabled(), FALSE);
            SavePicture(&dlg, "wind_adjustments");

            // Each list's context menu; its copy gives a selected row of all three lists side by side.
            RightClick(List(dlg, 1115));
            RunFor(50);
            ASSERT_EQ(menus.Shown().size(), 1u);
            EXPECT_EQ(menus.Shown()[0], std::vector<std::string>{"&Copy"});
            List(dlg, 1109)->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
            dlg.SendMessage(WM_COMMAND, ID_RESULT_COPY, 0);
            std::vector<std::string> cells;
            for (int id : {1109, 1112, 1115})
                for (const std::string& cell : RowCells(*List(dlg, id), 0, 0, 8)) cells.push_back(cell);
            EXPECT_EQ(GetClipboardText(), ReplaceDecimalPoints(JoinCopiedRows({cells}), GetDecimalSeparator()));

            // A detect level from the list and a transducer are sent at once.
            Click(dlg.GetDlgItem(1511), CPoint(6, 6));  // East (on its mark)
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("WF", "t") == "E"; }, 10000));
            ChooseComboItem(static_cast<CComboBox*>(dlg.GetDlgItem(1509)), 2);  // "35"
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("WF", "x") == "35"; }, 10000));

            ClickDlgItem(&dlg, 1647);
            EXPECT_FALSE(dlg.GetDlgItem(1647)->IsWindowEnabled());
            EXPECT_EQ(notesRuns, 1);  // "x" changed
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("WU", "A") == averaging; }, 20000))
                << dlg.GetRestoreStage() << " " << DeviceValue("XU", "M");
            // The dialog ends once the averaging's restore is answered.
            EXPECT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 5000));
        });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
    EXPECT_EQ(DeviceValue("XU", "T"), "0");
    EXPECT_EQ(DeviceValue("WF", "t"), "A");
    EXPECT_EQ(DeviceValue("WF", "l"), "N");
    EXPECT_EQ(DeviceValue("WU", "A"), averaging);
    EXPECT_EQ(DeviceValue("WU", "I"), interval);
    EXPECT_EQ(GetProfileString("KVR Configuration Tool", "WindTestDuration"), "1");
    EXPECT_EQ(GetProfileString("KVR Configuration Tool", "WindTestInterval"), "1");
    EXPECT_EQ(RecordsOf("CALWIND"), 0);
}

// Only the NE box drops down with "70" first; the others open at their
// selection (none here: the device's values are no items of the lists).
TEST_F(WindDialogTest, TheNeBoxDropsDownAt70) {
    Start();
    CDlgCalWinds dlg(nullptr);
    Prepare(dlg);
    RunModal(dlg, [&] {
        auto firstShown = [&](int id) {
            auto* box = static_cast<CComboBox*>(dlg.GetDlgItem(id));
            CRect r;
            box->GetClientRect(&r);
            Click(box, CPoint(r.right - 4, r.Height() / 2));  // its arrow
            EXPECT_TRUE(box->GetDroppedState()) << id;
            const std::string first = box->GetLBText(box->GetTopIndex());
            box->ShowDropDown(FALSE);
            return first;
        };
        EXPECT_EQ(firstShown(1503), "70");
        EXPECT_EQ(firstShown(1504), "25");
        EXPECT_EQ(firstShown(1506), "25");
    });
}

// The stored timing is the device's test timing; one that does not parse
// leaves its edit at 1 s: the device never gets a time or interval of 0.
TEST_F(WindDialogTest, StoredTimingIsTheDevicesTestTiming) {
    const struct {
        const char* duration;
        const char* interval;
        const char* shownDuration;
        const char* shownInterval;
        const char* request;
        size_t boxes;
    } cases[] = {{"60", "5", "1 min", "5 s", "?WU,A=60,I=5", 0}, {"abc", "5 x", "abc", "5 x", "?WU,A=1,I=1", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.duration) + " / " + c.interval);
        WriteProfileString("KVR Configuration Tool", "WindTestDuration", c.duration);
        WriteProfileString("KVR Configuration Tool", "WindTestInterval", c.interval);
        boxes->Clear();
        Start();
        CDlgCalWinds dlg(nullptr);
        Prepare(dlg);
        RunModal(dlg, [&] {
            EXPECT_EQ(dlg.GetDlgItemText(1534), c.shownDuration);
            EXPECT_EQ(dlg.GetDlgItemText(1834), c.shownInterval);
            EXPECT_TRUE(RunUntil([&] { return !RequestsOf("WU").empty(); }, 10000));
            RunFor(2000);
            EXPECT_EQ(RequestsOf("WU"), std::vector<std::string>{c.request});
            // Unchanged factory values: no calibration notes.
            ClickDlgItem(&dlg, 1647);
            EXPECT_EQ(notesRuns, 0);
            EXPECT_TRUE(RunUntil([&] { return DeviceValue("WU", "A") == "3"; }, 20000));
        });
        EXPECT_EQ(boxes->Shown().size(), c.boxes);
        driver.reset();
        engine.reset();
        DetachVirtualDevice(kAdjustSimCom);
        sim.reset();
    }
}

// A link lost while the restore stages run stops them: Close ends the
// dialog at once again (before, it stayed disabled for good).
TEST_F(WindDialogTest, LinkLossDuringTheRestoreStagesEnablesClose) {
    Start();
    CDlgCalWinds dlg(nullptr);
    Prepare(dlg);
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            EXPECT_TRUE(RunUntil([&] { return DeviceValue("XU", "M") == "T"; }, 10000));
            ClickDlgItem(&dlg, 1647);
            EXPECT_FALSE(dlg.GetDlgItem(1647)->IsWindowEnabled());
            engine->Disconnect();
            EXPECT_TRUE(RunUntil([&] { return dlg.GetDlgItem(1647)->IsWindowEnabled() != 0; }, 3000));
            ClickDlgItem(&dlg, 1647);
            EXPECT_FALSE(dlg.IsModalLoopRunning());
            if (dlg.IsModalLoopRunning()) dlg.EndDialog(IDCANCEL);
        },
        true);
    EXPECT_EQ(result, IDOK);
}

// The calibration notes at the close stand while the restore stages run:
// the device is back in its own mode before they are answered. A link lost
// while they stand drops the restore, and nothing of it waits in the queue
// for whatever answers next, also when the notes are answered before the
// link is back; once the device is read out again, the same unit gets it,
// another unit nothing (its mode here is the one that the identification
// forces, "P", with its test bits as they were).
TEST_F(WindDialogTest, TheDeviceIsBackInItsModeWhileTheNotesStand) {
    enum Link { Kept, LostAndBack, LostTillTheNotesEnd, BackWithAnotherUnit };
    for (const Link link : {Kept, LostAndBack, LostTillTheNotesEnd, BackWithAnotherUnit}) {
        SCOPED_TRACE(link);
        Start();
        CDlgCalWinds dlg(nullptr);
        dlg.m_pKVComFile = engine.get();
        dlg.m_runCalibrationNotes = ScriptedNotes;
        const auto modeBack = [&] { return DeviceValue("XU", "M") == "P" && DeviceValue("XU", "T") == "0"; };
        const auto talk = [&](bool talks) { sim->Script([=](SimDevice& d, int64_t) { d.SetSilent(!talks); }); };
        bool backWhileShown = false;
        whileNotesStand = [&] {
            if (link != Kept) {
                talk(false);
                EXPECT_TRUE(RunUntil([&] { return engine->IsConnected() == 0; }, 20000));
                ClearReceived();
                RunFor(3000);
                EXPECT_EQ(RecordsOf("CALWIND"), 1);  // the registration alone
                if (link == LostTillTheNotesEnd) return;
                if (link == BackWithAnotherUnit) SetDeviceValue("XF", "n", "U3459999");
                talk(true);
                EXPECT_TRUE(RunUntil([&] { return engine->IsConnected() != 0; }, 60000));
            }
            backWhileShown = RunUntil(modeBack, 5000);
        };
        RunModal(dlg, [&] {
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("XU", "M") == "T"; }, 10000));
            ChooseComboItem(static_cast<CComboBox*>(dlg.GetDlgItem(1509)), 2);  // "35"
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("WF", "x") == "35"; }, 10000));
            ClickDlgItem(&dlg, 1647);
            if (link == LostTillTheNotesEnd) {
                EXPECT_EQ(RecordsOf("CALWIND"), 1);
                talk(true);
            }
            EXPECT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 60000));
        });
        whileNotesStand = nullptr;
        EXPECT_EQ(notesRuns, 1);
        EXPECT_EQ(backWhileShown, link == Kept || link == LostAndBack);
        if (link == LostTillTheNotesEnd) {
            EXPECT_TRUE(RunUntil(modeBack, 5000));
        }
        if (link == BackWithAnotherUnit) {
            RunFor(3000);
            for (const std::string& line : Received()) {  // nothing of the dialog's since the loss
                EXPECT_EQ(line.find("T=0"), std::string::npos) << line;
                EXPECT_NE(line.rfind("?WU,", 0), 0u) << line;
            }
        }
        notesRuns = 0;
        driver.reset();
        engine.reset();
        DetachVirtualDevice(kAdjustSimCom);
        sim.reset();
    }
}

// Levels chosen quicker than the device answers: the close judges the levels
// as the device will hold them, not by an earlier level's answer that came
// in meanwhile. The SE box holds 30 (its list: 25, 30, 35, ...) at the
// opening; the levels chosen, the one that the engine has just taken in from
// an answer when Close is clicked, whether the notes run.
TEST_F(WindDialogTest, TheCloseCountsTheLevelsStillOnTheirWay) {
    struct Case {
        std::vector<std::string> choices;
        std::string answeredAtClose;
        int notes;
    } const cases[] = {
        {{"25", "30", "35"}, "30", 1},  // back to the opening level, then another: a change
        {{"25", "30"}, "25", 0},        // a change and back: no change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choices.size());
        Start(true, [](SimDevice& d, int64_t now) { d.SetValue("WF", "x", "30", now); });
        CDlgCalWinds dlg(nullptr);
        Prepare(dlg);
        RunModal(dlg, [&] {
            auto* box = static_cast<CComboBox*>(dlg.GetDlgItem(1509));
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("XU", "M") == "T"; }, 10000));
            ASSERT_EQ(engine->GetValue("WF", "x"), "30");
            for (const std::string& level : c.choices) ChooseComboItem(box, box->FindStringExact(-1, level));
            // The engine has the answered level while the later ones wait.
            ASSERT_TRUE(RunUntil([&] { return engine->GetValue("WF", "x") == c.answeredAtClose; }, 10000));
            ASSERT_NE(DeviceValue("WF", "x"), c.choices.back());
            ClickDlgItem(&dlg, 1647);
            EXPECT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 20000));
            EXPECT_EQ(DeviceValue("WF", "x"), c.choices.back());
        });
        EXPECT_EQ(notesRuns, c.notes);
        notesRuns = 0;
        driver.reset();
        engine.reset();
        DetachVirtualDevice(kAdjustSimCom);
        sim.reset();
    }
}

// A level typed over the text selected in a box while the answers to
// another box's Enter come in: they bring the level that the box shows, the
// selection stands, and the typed level replaces the text and is sent.
TEST_F(WindDialogTest, ALevelTypedOverASelectionWhileAnswersComeIsSent) {
    Start();
    CDlgCalWinds dlg(nullptr);
    Prepare(dlg);
    RunModal(dlg, [&] {
        ASSERT_TRUE(RunUntil([&] { return DeviceValue("XU", "M") == "T"; }, 10000));
        auto* ne = static_cast<CComboBox*>(dlg.GetDlgItem(1503));
        auto* en = static_cast<CComboBox*>(dlg.GetDlgItem(1504));
        ne->SetFocus();
        ne->SetEditSel(0, -1);
        Type(ne, "42");
        Key(ne, VK_RETURN);
        en->SetFocus();
        en->SetEditSel(0, -1);
        ASSERT_TRUE(RunUntil([&] { return DeviceValue("WF", "a") == "42"; }, 10000));
        RunUntil([] { return false; }, 3000);  // every answer to the Enter
        Type(en, "43");
        EXPECT_EQ(en->GetWindowText(), "43");
        Key(en, VK_RETURN);
        EXPECT_TRUE(RunUntil([&] { return DeviceValue("WF", "b") == "43"; }, 10000)) << DeviceValue("WF", "b");
    });
}

// Down and Up in a detect-level box step from the level that it shows (the
// device's, set when the dialog opened), and each step is sent.
TEST_F(WindDialogTest, ArrowKeysInADetectBoxStepFromTheLevelShown) {
    Start(true, [](SimDevice& d, int64_t now) { d.SetValue("WF", "a", "50", now); });
    CDlgCalWinds dlg(nullptr);
    Prepare(dlg);
    RunModal(dlg, [&] {
        ASSERT_TRUE(RunUntil([&] { return DeviceValue("XU", "M") == "T"; }, 10000));
        auto* ne = static_cast<CComboBox*>(dlg.GetDlgItem(1503));
        EXPECT_EQ(ne->GetWindowText(), "50");
        Click(ne, CPoint(4, 4));  // into its edit
        Key(ne, VK_DOWN);
        EXPECT_EQ(ne->GetWindowText(), "55");
        EXPECT_TRUE(RunUntil([&] { return DeviceValue("WF", "a") == "55"; }, 10000)) << DeviceValue("WF", "a");
        Key(ne, VK_UP);
        Key(ne, VK_UP);
        EXPECT_TRUE(RunUntil([&] { return DeviceValue("WF", "a") == "45"; }, 10000)) << DeviceValue("WF", "a");
        EXPECT_EQ(ne->GetWindowText(), "45");
    });
}

TEST_F(WindDialogTest, PausedListsDropTheAnswers) {
    Start();
    CDlgCalWinds dlg(nullptr);
    Prepare(dlg);
    RunModal(dlg, [&] {
        ASSERT_TRUE(RunUntil([&] { return List(dlg, 1109)->GetItemCount() >= 1; }, 20000));
        ClickDlgItem(&dlg, 1536);
        EXPECT_EQ(dlg.GetDlgItemText(1536), "Start");
        const int rows = List(dlg, 1109)->GetItemCount();
        RunUntil([] { return false; }, 3000);
        EXPECT_EQ(List(dlg, 1109)->GetItemCount(), rows);
        ClickDlgItem(&dlg, 1536);
        EXPECT_EQ(dlg.GetDlgItemText(1536), "Stop");
        ASSERT_TRUE(RunUntil([&] { return List(dlg, 1115)->GetItemCount() > rows; }, 5000));
    });
}

// The calibration notes that the close opens after a stored detect level
// are drawn: what their window got on the screen (the window system's copy,
// not a fresh rendering of the widget) is the dialog's face, not black. A
// window that Qt never painted has no such copy at all.
TEST_F(WindDialogTest, TheCalibrationNotesAtTheCloseAreDrawn) {
    Start();
    CDlgCalWinds dlg(nullptr);
    dlg.m_pKVComFile = engine.get();  // the real notes
    int darkShare = -1;
    bool painted = false;
    QElapsedTimer sinceUp;
    std::function<void()> grabNotes = [&] {
        QWidget* notes = QApplication::activeModalWidget();
        if (!notes || notes->windowTitle() != "Calibration Notes") {
            PostTask(grabNotes);  // not up yet: look again
            return;
        }
        if (!sinceUp.isValid()) sinceUp.start();
        const QImage image = notes->screen()->grabWindow(notes->winId()).toImage();
        if (image.isNull() && sinceUp.elapsed() < 5000) {
            PostTask(grabNotes);  // shown, not yet painted: look again
            return;
        }
        painted = !image.isNull();
        SavePicture(notes, "calibration_notes_at_wind_close");
        long dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 32;
        if (painted) darkShare = static_cast<int>(dark * 100 / (static_cast<long>(image.width()) * image.height()));
        notes->close();
    };
    RunModal(dlg, [&] {
        ASSERT_TRUE(RunUntil([&] { return List(dlg, 1109)->GetItemCount() >= 1; }, 20000));
        ChooseComboItem(static_cast<CComboBox*>(dlg.GetDlgItem(1509)), 2);  // "35"
        ASSERT_TRUE(RunUntil([&] { return DeviceValue("WF", "x") == "35"; }, 10000));
        PostTask(grabNotes);
        ClickDlgItem(&dlg, 1647);
        EXPECT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 20000));
    });
    ASSERT_TRUE(sinceUp.isValid()) << "no calibration notes";
    ASSERT_TRUE(painted) << "the calibration notes' window was never painted";
    EXPECT_LT(darkShare, 20);
}

TEST_F(WindDialogTest, OfflineOnlyShowsAndCloses) {
    Start(false);
    CDlgCalWinds dlg(nullptr);
    Prepare(dlg);
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            EXPECT_TRUE(dlg.IsOffline());
            for (int id : {1834, 1534, 1531, 1833, 1503, 1504, 1509, 1513, 1505, 1506, 1536, 1514, 1510, 1511, 1512,
                           1516, 1515, 1517, 1520, 1519})
                EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
            EXPECT_TRUE(dlg.GetDlgItem(1400)->IsWindowEnabled());
            EXPECT_EQ(dlg.GetDlgItemText(1503), "");
            ClickDlgItem(&dlg, 1647);
        },
        true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(GetProfileString("KVR Configuration Tool", "WindTestDuration"), "");
    EXPECT_EQ(RecordsOf("CALWIND"), 0);
}

}  // namespace
