// The precipitation adjustment offscreen against the simulator: the device
// in its precipitation test fills the offset and amplitude lists in step,
// the gains and filter options go out as the user acts, and closing puts
// the filter options, the protocol letter and the test bits back.
#include "adjust_wind_fixture.h"

#include <algorithm>

#include "conf/adjust/DlgCalRain.h"
#include "conf/adjust/rain_rules.h"
#include "conf/adjust/test_runs.h"
#include "controls/number_text_rules.h"
#include "engine/KVMessages.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/menu.h"
#include "tests/support/sim_settings.h"

namespace {

using namespace plat;
using namespace plat::test;

constexpr const char* kOutOfRange = "Given value is out of range.";

// Counts the calibration notes instead of running them.
class RainUnderTest : public CDlgCalRain {
public:
    int notesRun = 0;

protected:
    void RunCalibrationNotes() override { ++notesRun; }
};

class RainDialogTest : public AdjustDialogTest {
protected:
    RainUnderTest dlg;

    std::string Text(int id) { return dlg.GetDlgItemText(id); }
    bool Enabled(int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    void SetText(int id, const std::string& text) {
        dlg.GetDlgItem(id)->SetWindowText("");
        Type(dlg.GetDlgItem(id), text);
    }
    // Moves the focus out of a field, so that it acts on what was typed.
    void LeaveField() { Click(&dlg.List(1)); }
    void WaitForRows(int rows) {
        ASSERT_TRUE(RunUntil([&] { return dlg.List(1).GetItemCount() >= rows; }, 20000));
    }
    void WaitUntilAnswered() {
        ASSERT_TRUE(RunUntil([&] { return IsOwnerFree(*engine, "CALRAIN"); }, 10000));
    }
    int OutOfRangeBoxes() {
        return static_cast<int>(std::count_if(boxes->Shown().begin(), boxes->Shown().end(),
                                              [](const auto& box) { return box.text == kOutOfRange; }));
    }
    int NumberBoxes() {
        return static_cast<int>(std::count_if(boxes->Shown().begin(), boxes->Shown().end(),
                                              [](const auto& box) { return box.text == "Enter a number."; }));
    }
    void StopRows() {
        ClickDlgItem(&dlg, 1832);
        ASSERT_EQ(Text(1832), "Start");
    }
    void CloseAndWait() {
        ClickDlgItem(&dlg, IDCANCEL);
        ASSERT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 15000));
    }
};

TEST_F(RainDialogTest, OpensIntoThePrecipitationTestAndListsEachHitUntilStopped) {
    Start();
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] {
        EXPECT_EQ(Text(1538), "50");
        EXPECT_EQ(Text(1540), "50");
        EXPECT_EQ(Text(1539), "1");  // ("RF", "p") "1.00"
        EXPECT_EQ(Text(1541), "1");
        EXPECT_EQ(Text(1542), "1");
        EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(1824))->GetCurSel(), 0);  // "Auto"
        EXPECT_EQ(dlg.IsDlgButtonChecked(1063), 0u);
        WaitForRows(3);
        EXPECT_EQ(Requests(), std::vector<std::string>{"?XU,M=T,T=8"});
        EXPECT_EQ(DeviceValue("XU", "M"), "T");
        EXPECT_EQ(DeviceValue("XU", "T"), "8");

        // One row in each list per answer, the newest being the engine's last answer.
        const int rows = dlg.List(1).GetItemCount();
        EXPECT_EQ(dlg.List(2).GetItemCount(), rows);
        const char* const amplitudes[] = {"R3", "R4", "R5", "R6", "R7", "R8"};
        for (int c = 0; c < 6; ++c) EXPECT_EQ(dlg.List(1).GetItemText(rows - 1, c), engine->GetValue("RT", amplitudes[c]));
        EXPECT_EQ(dlg.List(2).GetItemText(rows - 1, 0), engine->GetValue("RT", "R1"));
        EXPECT_EQ(dlg.List(2).GetItemText(rows - 1, 1), engine->GetValue("RT", "R2"));
        EXPECT_EQ(dlg.List(1).GetHeaderCtrl()->IsWindowEnabled(), FALSE);
        // Samples "1": the averages are the newest row's first pair.
        EXPECT_EQ(Text(1395), FormatNumber("%.2lf", LeadingDecimal(engine->GetValue("RT", "R3"))));
        EXPECT_EQ(Text(1397), FormatNumber("%.2lf", LeadingDecimal(engine->GetValue("RT", "R4"))));
        SavePicture(&dlg, "precipitation_adjustments");

        StopRows();
        const int held = dlg.List(1).GetItemCount();
        RunFor(5000);  // two or three answers arrive and are dropped
        EXPECT_EQ(dlg.List(1).GetItemCount(), held);
        ClickDlgItem(&dlg, 1832);
        EXPECT_EQ(Text(1832), "Stop");
        ASSERT_TRUE(RunUntil([&] { return dlg.List(2).GetItemCount() > held; }, 5000));
        EXPECT_EQ(dlg.List(1).GetItemCount(), dlg.List(2).GetItemCount());
        CloseAndWait();
    }, true);
}

TEST_F(RainDialogTest, GainsFiltersAndClosingSendTheirRequestsInOrder) {
    Start();
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(dlg, [&] {
        WaitForRows(3);
        StopRows();
        WaitUntilAnswered();
        ClearReceived();

        // Samples beyond the rows: every row is averaged, both gains follow at once.
        std::vector<std::string> positive, negative;
        for (int row = 0; row < dlg.List(1).GetItemCount(); ++row) {
            positive.push_back(dlg.List(1).GetItemText(row, 0));
            negative.push_back(dlg.List(1).GetItemText(row, 1));
        }
        SetText(1542, "50");
        LeaveField();
        const double positiveAverage = *MeanOfNewest(positive, 50), negativeAverage = *MeanOfNewest(negative, 50);
        EXPECT_EQ(Text(1395), FormatNumber("%.2lf", positiveAverage));
        EXPECT_EQ(Text(1397), FormatNumber("%.2lf", negativeAverage));
        const double positiveGain = *RainGainForTarget(50, LeadingDecimal(Text(1395)));
        const double negativeGain = *RainGainForTarget(50, LeadingDecimal(Text(1397)));
        EXPECT_DOUBLE_EQ(LeadingDecimal(Text(1539)), positiveGain);
        EXPECT_DOUBLE_EQ(LeadingDecimal(Text(1541)), negativeGain);

        // A gain gives its target and a target its gain; neither is sent.
        SetText(1541, "1.5");
        LeaveField();
        EXPECT_DOUBLE_EQ(LeadingDecimal(Text(1540)), *RainTargetForGain(LeadingDecimal(Text(1397)), 1.5));
        SetText(1540, "50");
        LeaveField();
        EXPECT_DOUBLE_EQ(LeadingDecimal(Text(1541)), negativeGain);
        RunFor(1000);
        EXPECT_EQ(Requests(), std::vector<std::string>{});

        // Each action sends its own request under the device id.
        struct Action {
            std::function<void()> act;
            std::string request;
        } const actions[] = {
            {[&] { ClickDlgItem(&dlg, 1543); }, "?RF,w=1234,p=" + RainGainText(positiveGain)},
            {[&] { ClickDlgItem(&dlg, 1544); }, "?RF,w=1234,n=" + RainGainText(negativeGain)},
            {[&] { ChooseComboItem(static_cast<CComboBox*>(dlg.GetDlgItem(1824)), 2); }, "?RF,w=1234,f=2"},
            {[&] { ClickDlgItem(&dlg, 1063); }, "?RF,w=1234,d=Y"},
        };
        for (const Action& action : actions) {
            ClearReceived();
            action.act();
            WaitUntilAnswered();
            EXPECT_EQ(Requests(), std::vector<std::string>{action.request});
        }
        EXPECT_EQ(DeviceValue("RF", "p"), RainGainText(positiveGain));
        EXPECT_EQ(DeviceValue("RF", "n"), RainGainText(negativeGain));
        EXPECT_EQ(DeviceValue("RF", "f"), "2");
        EXPECT_EQ(DeviceValue("RF", "d"), "Y");

        ClearReceived();
        ClickDlgItem(&dlg, IDCANCEL);
        EXPECT_FALSE(Enabled(IDCANCEL));
        EXPECT_EQ(dlg.notesRun, 1);  // the gains changed
        // The answer to the reset shows in the filter controls.
        ASSERT_TRUE(RunUntil([&] { return dlg.IsDlgButtonChecked(1063) == 0; }, 10000));
        EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(1824))->GetCurSel(), 0);
        ASSERT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 15000));
    }, true);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"?RF,w=1234,f=0,d=N", "?XU,M=P,T=0"}));
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
    EXPECT_EQ(DeviceValue("XU", "T"), "0");
    EXPECT_EQ(DeviceValue("RF", "d"), "N");
    EXPECT_EQ(DeviceValue("RF", "f"), "0");
    EXPECT_EQ(RecordsOf("CALRAIN"), 0);
}

// The answers follow the stored gains: after storing the computed gain the
// newest hits come close to the target.
// Enter in a target or gain field computes as leaving the field does; the
// dialog stays open and nothing is sent.
TEST_F(RainDialogTest, EnterInATargetOrGainFieldRecalculates) {
    Start();
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] {
        WaitForRows(2);
        StopRows();
        WaitUntilAnswered();
        ClearReceived();
        SetText(1541, "1.5");
        Key(dlg.GetDlgItem(1541), VK_RETURN);
        EXPECT_DOUBLE_EQ(LeadingDecimal(Text(1540)), *RainTargetForGain(LeadingDecimal(Text(1397)), 1.5));
        LeaveField();
        SetText(1538, "60");
        Key(dlg.GetDlgItem(1538), VK_RETURN);
        EXPECT_DOUBLE_EQ(LeadingDecimal(Text(1539)), *RainGainForTarget(60, LeadingDecimal(Text(1395))));
        EXPECT_TRUE(dlg.IsModalLoopRunning());
        RunFor(1000);
        EXPECT_EQ(Requests(), std::vector<std::string>{});
    });
}

TEST_F(RainDialogTest, StoredGainsBringTheAmplitudesToTheTarget) {
    Start();
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] {
        WaitForRows(2);
        ClickDlgItem(&dlg, 1545);
        ClickDlgItem(&dlg, 1543);
        ClickDlgItem(&dlg, 1544);
        WaitUntilAnswered();
        const int stored = dlg.List(1).GetItemCount();
        WaitForRows(stored + 2);
        SetText(1542, "1");
        LeaveField();
        EXPECT_NEAR(LeadingDecimal(Text(1395)), 50, 6);
        EXPECT_NEAR(LeadingDecimal(Text(1397)), 50, 6);
        CloseAndWait();
    }, true);
    EXPECT_EQ(dlg.notesRun, 1);
}

// Opened and closed with nothing changed, the dialog leaves the device as it
// found it, the test bits too.
TEST_F(RainDialogTest, ClosingWithoutAGainChangeShowsNoNotesAndLeavesTheDeviceAsItWas) {
    Start();
    const SimSettings before = SettingsOf(*sim);
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] {
        WaitUntilAnswered();
        ClearReceived();
        ClickDlgItem(&dlg, 1543);  // "1" stores as "1.00", the device's text: nothing to send
        RunFor(1000);
        EXPECT_EQ(Requests(), std::vector<std::string>{});
        CloseAndWait();
    }, true);
    EXPECT_EQ(dlg.notesRun, 0);
    // The filter options were at their defaults: their restore is the plain query.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"?RF", "?XU,M=P,T=0"}));
    EXPECT_EQ(SettingsOf(*sim), before);
}

TEST_F(RainDialogTest, StoredGainsAreClampedAndNoNumberIsRefused) {
    Start(true, [](SimDevice& d, int64_t now) { d.SetValue("RF", "p", "1", now); });
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] {
        // No rows yet: no hits to average, no gain to compute.
        ClickDlgItem(&dlg, 1545);
        ASSERT_EQ(boxes->Shown().size(), 1u);
        EXPECT_EQ(boxes->Shown()[0].text, "There are no hits to average.");
        EXPECT_EQ(Text(1539), "1");
        WaitUntilAnswered();

        const struct {
            const char* typed;
            const char* sent;   // nullptr: refused
            const char* shown;  // the field afterwards
        } cases[] = {
            {"1", "1.00", "1"},  // the device holds "1": "1.00" differs and is sent
            {"3.1", "2.55", "2.55"},
            {"-0.5", "0.00", "0"},
            {"abc", nullptr, "0"},  // not read back ("Enter a number."): the field shows the gain again
            {"nan", nullptr, "nan"},
            {"1e400", nullptr, "inf"},
        };
        for (const auto& c : cases) {
            boxes->Clear();
            ClearReceived();
            SetText(1539, c.typed);
            ClickDlgItem(&dlg, 1543);
            WaitUntilAnswered();
            RunFor(500);
            if (c.sent) {
                EXPECT_EQ(Requests(), std::vector<std::string>{std::string("?RF,w=1234,p=") + c.sent}) << c.typed;
                EXPECT_EQ(DeviceValue("RF", "p"), c.sent) << c.typed;
                EXPECT_EQ(OutOfRangeBoxes(), 0) << c.typed;
            } else {
                EXPECT_EQ(Requests(), std::vector<std::string>{}) << c.typed;
                EXPECT_EQ(OutOfRangeBoxes() + NumberBoxes(), 1) << c.typed;
            }
            EXPECT_EQ(Text(1539), c.shown) << c.typed;
        }
        CloseAndWait();
    }, true);
    EXPECT_EQ(dlg.notesRun, 1);
}

TEST_F(RainDialogTest, CopiesSelectedRowPairsAndLeavesTheClipboardWithoutASelection) {
    Start();
    dlg.m_pKVComFile = engine.get();
    PopupMenuScript menus;
    RunModal(dlg, [&] {
        WaitForRows(3);
        StopRows();
        CopyToClipboard(&dlg, "untouched");
        dlg.SendMessage(WM_COMMAND, ID_RESULT_COPY, 0);
        EXPECT_EQ(GetClipboardText(), "untouched");

        // A click in the offsets list selects the same rows of the amplitudes.
        ClickListRow(&dlg.List(2), 1);
        ClickListRow(&dlg.List(2), 2, Qt::ControlModifier);
        EXPECT_TRUE(dlg.WasListClicked());
        EXPECT_EQ(SelectedRows(dlg.List(1)), (std::vector<int>{1, 2}));
        dlg.SendMessage(WM_COMMAND, ID_RESULT_COPY, 0);
        std::vector<std::vector<std::string>> rows;
        for (int row : {1, 2}) {
            std::vector<std::string> cells = RowCells(dlg.List(1), row, 0, 6);
            for (const std::string& cell : RowCells(dlg.List(2), row, 0, 2)) cells.push_back(cell);
            rows.push_back(cells);
        }
        EXPECT_EQ(GetClipboardText(), ReplaceDecimalPoints(JoinCopiedRows(rows), GetDecimalSeparator()));

        RightClick(&dlg.List(1));
        RunFor(50);
        ASSERT_EQ(menus.Shown().size(), 1u);
        EXPECT_EQ(menus.Shown()[0], std::vector<std::string>{"&Copy"});
        CloseAndWait();
    }, true);
}

// A link lost during the close wait leaves Close usable and it ends the
// dialog at once; a link that comes back instead closes the dialog through
// the close wait on the new link, without the calibration notes again.
// A link that comes back runs the close again on it, for the same unit: one
// that another unit answers gets nothing of the dialog's restore.
TEST_F(RainDialogTest, LinkLossDuringTheCloseWaitLetsTheDialogEnd) {
    enum Ending { ClosePressed, LinkReturns, AnotherUnitReturns };
    for (const Ending ending : {ClosePressed, LinkReturns, AnotherUnitReturns}) {
        SCOPED_TRACE(ending);
        Start();
        RainUnderTest rain;
        rain.m_pKVComFile = engine.get();
        const INT_PTR result = RunModal(rain, [&] {
            ASSERT_TRUE(RunUntil([&] { return IsOwnerFree(*engine, "CALRAIN"); }, 10000));
            rain.GetDlgItem(1539)->SetWindowText("");
            Type(rain.GetDlgItem(1539), "1.2");
            ClickDlgItem(&rain, 1543);
            ASSERT_TRUE(RunUntil([&] { return IsOwnerFree(*engine, "CALRAIN"); }, 10000));
            ClickDlgItem(&rain, IDCANCEL);
            EXPECT_EQ(rain.notesRun, 1);
            EXPECT_FALSE(rain.GetDlgItem(IDCANCEL)->IsWindowEnabled());
            // The unit changed its filter option meanwhile: the close puts it back.
            SetDeviceValue("RF", "d", "Y");
            if (ending == AnotherUnitReturns) SetDeviceValue("XF", "n", "U3459999");
            engine->Disconnect();
            ClearReceived();
            for (int id : {1824, 1063, 1543, 1544}) EXPECT_FALSE(rain.GetDlgItem(id)->IsWindowEnabled()) << id;
            ASSERT_TRUE(rain.GetDlgItem(IDCANCEL)->IsWindowEnabled());
            if (ending == ClosePressed) {
                ClickDlgItem(&rain, IDCANCEL);
                EXPECT_FALSE(rain.IsModalLoopRunning());
            } else {
                ASSERT_TRUE(RunUntil([&] { return !rain.IsModalLoopRunning(); }, 30000));
            }
        }, true);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(rain.notesRun, 1);
        if (ending != ClosePressed) {
            RunFor(3000);  // the restore's last request, sent as the dialog ended
            EXPECT_EQ(DeviceValue("RF", "d"), ending == LinkReturns ? "N" : "Y");
        }
        driver.reset();
        engine.reset();
        DetachVirtualDevice(kAdjustSimCom);
        sim.reset();
    }
}

TEST_F(RainDialogTest, OfflineOnlyShowsAndCloses) {
    Start(false);
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(dlg, [&] {
        EXPECT_TRUE(dlg.IsOffline());
        for (int id : {1540, 1538, 1541, 1539, 1542, 1543, 1544, 1545, 1546, 1164, 1824, 1832, 1063})
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_TRUE(Enabled(1108));
        EXPECT_TRUE(Enabled(IDCANCEL));
        ClickDlgItem(&dlg, IDCANCEL);
        EXPECT_FALSE(dlg.IsModalLoopRunning());
    }, true);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.notesRun, 0);
    EXPECT_EQ(RecordsOf("CALRAIN"), 0);
}

}  // namespace
