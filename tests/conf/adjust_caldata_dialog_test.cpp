// The calibration notes offscreen against the simulator: the device's code
// shown as a date, Store sending the new code and info, Close sending nothing.
#include "adjust_wind_fixture.h"

#include "conf/adjust/DlgCalData.h"
#include "engine/KVMessages.h"

namespace {

using namespace plat;
using namespace plat::test;

class CalDataDialogTest : public AdjustDialogTest {
protected:
    std::string Text(CDialog& dlg, int id) { return dlg.GetDlgItemText(id); }
    CComboBox* Combo(CDialog& dlg, int id) { return static_cast<CComboBox*>(dlg.GetDlgItem(id)); }
    bool Enabled(CDialog& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }
    void SetText(CDialog& dlg, int id, const std::string& text) {
        dlg.GetDlgItem(id)->SetWindowText("");
        Type(dlg.GetDlgItem(id), text);
    }
};

TEST_F(CalDataDialogTest, ShowsTheDeviceDateAndStoresANewOne) {
    Start(true, [](SimDevice& d, int64_t now) { d.SetValue("XF", "i", "old", now); });
    ASSERT_EQ(engine->GetValue("XF", "c"), "U345");
    CDlgCalData dlg(nullptr);
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] {
        // U345: Friday of week 34 of 2022.
        EXPECT_EQ(Text(dlg, 1555), "2022");
        EXPECT_EQ(Text(dlg, 1131), "8");
        EXPECT_EQ(Text(dlg, 1557), "26");
        EXPECT_EQ(Text(dlg, 1559), "old");
        EXPECT_EQ(Combo(dlg, 1557)->GetCount(), 31);
        EXPECT_EQ(Combo(dlg, 1131)->GetCount(), 12);
        EXPECT_EQ(RecordsOf("CALDATA"), 1);
        SavePicture(&dlg, "calibration_notes");

        SetText(dlg, 1555, "2024");
        SetText(dlg, 1557, "30");
        SetText(dlg, 1131, "12");  // the day typed first stays
        SetText(dlg, 1559, "+12-34!5678901");  // the edit keeps 10 characters
        EXPECT_EQ(Text(dlg, 1559), "+12-34!567");
        ClickDlgItem(&dlg, 1843);
        for (const auto& box : boxes->Shown()) ADD_FAILURE() << box.text;
        EXPECT_FALSE(Enabled(dlg, 1843));
        EXPECT_EQ(dlg.GetPendingStores(), 1);
        ASSERT_TRUE(RunUntil([&] { return Enabled(dlg, 1843); }, 5000));
        EXPECT_EQ(dlg.GetPendingStores(), 0);
    });
    const std::vector<std::string> sent = RequestsOf("XF");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(",c=X011"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find(",i=1234567"), std::string::npos) << sent[0];
    EXPECT_EQ(DeviceValue("XF", "c"), "X011");
    EXPECT_EQ(DeviceValue("XF", "i"), "1234567");  // "+", "-" and "!" left out
    EXPECT_EQ(engine->GetValue("XF", "c"), "X011");
    EXPECT_EQ(RecordsOf("CALDATA"), 0);
}

TEST_F(CalDataDialogTest, CloseSendsNothing) {
    Start();
    CDlgCalData dlg(nullptr);
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(dlg, [&] {
        SetText(dlg, 1555, "2024");
        SetText(dlg, 1559, "new");
        ClickDlgItem(&dlg, 1844);
    });
    EXPECT_EQ(result, IDCANCEL);
    RunUntil([] { return false; }, 2000);
    EXPECT_TRUE(RequestsOf("XF").empty());
    EXPECT_EQ(engine->GetValue("XF", "i"), "");
    EXPECT_EQ(RecordsOf("CALDATA"), 0);
}

// A date that does not exist, or a year outside the code years, is refused
// as typed: leaving the year field or Enter in it does not put the first
// code year in its place.
TEST_F(CalDataDialogTest, ADateThatCannotBeStoredIsRefusedAsTyped) {
    const char* const kNoDate = "The calibration date is not a valid date.";
    const char* const kNoCodeYear = "The calibration year must lie between 2005 and 2028.";
    const struct {
        const char* year;
        const char* month;
        const char* day;
        bool enterInYear;
        const char* refusal;
    } cases[] = {
        {"2023", "2", "29", false, kNoDate},     {"2030", "5", "12", false, kNoCodeYear},
        {"2030", "5", "12", true, kNoCodeYear},  {"2004", "5", "12", false, kNoCodeYear},
        {"", "5", "12", false, kNoDate},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.year) + "-" + c.month + "-" + c.day + (c.enterInYear ? " Enter" : ""));
        boxes->Clear();
        CDlgCalData dlg(nullptr);
        dlg.m_pKVComFile = engine.get();
        RunModal(dlg, [&] {
            SetText(dlg, 1131, c.month);
            SetText(dlg, 1557, c.day);
            SetText(dlg, 1555, c.year);
            if (c.enterInYear) Key(dlg.GetDlgItem(1555), VK_RETURN);
            ClickDlgItem(&dlg, 1843);
            EXPECT_EQ(Text(dlg, 1555), c.year);
            EXPECT_TRUE(Enabled(dlg, 1843));
        });
        ASSERT_EQ(boxes->Shown().size(), 1u);
        EXPECT_EQ(boxes->Shown()[0].text, c.refusal);
    }
    RunUntil([] { return false; }, 2000);
    EXPECT_TRUE(RequestsOf("XF").empty());
    EXPECT_EQ(engine->GetValue("XF", "c"), "U345");
}

TEST_F(CalDataDialogTest, TheDayListFollowsMonthAndYear) {
    Start();
    CDlgCalData dlg(nullptr);
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] {
        ChooseComboItem(Combo(dlg, 1131), 1);  // February of 2022
        EXPECT_EQ(Text(dlg, 1131), "2");
        EXPECT_EQ(Combo(dlg, 1557)->GetCount(), 28);
        ClickUpDown(static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(1301)), true);
        ClickUpDown(static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(1301)), true);
        EXPECT_EQ(Text(dlg, 1555), "2024");
        EXPECT_EQ(Text(dlg, 1131), "8");  // a change of the year shows the current date again
        EXPECT_EQ(Combo(dlg, 1557)->GetCount(), 31);  // the days of the month shown
        ChooseComboItem(Combo(dlg, 1131), 1);  // February of 2024
        EXPECT_EQ(Combo(dlg, 1557)->GetCount(), 29);
        SetText(dlg, 1131, "13");
        Key(dlg.GetDlgItem(1555), VK_RETURN);
        EXPECT_EQ(Combo(dlg, 1557)->GetCount(), 0);
    });
}

TEST_F(CalDataDialogTest, WithoutALinkOnlyCloseWorks) {
    Start(false);
    CDlgCalData dlg(nullptr);
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] {
        for (int id : {1557, 1131, 1843, 1559, 1555, 1301}) EXPECT_FALSE(Enabled(dlg, id)) << id;
        EXPECT_TRUE(Enabled(dlg, 1844));
        EXPECT_EQ(Text(dlg, 1555), "");
        ClickDlgItem(&dlg, 1843);
    });
    EXPECT_EQ(RecordsOf("DEVSET"), 0);
    EXPECT_EQ(RecordsOf("CALDATA"), 0);
}

TEST_F(CalDataDialogTest, LinkLossDisablesAndANewLinkCloses) {
    Start();
    CDlgCalData dlg(nullptr);
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            dlg.SendMessage(WM_KV_DISCONNECTED, 1, 1);
            for (int id : {1557, 1131, 1843, 1559, 1555, 1301}) EXPECT_FALSE(Enabled(dlg, id)) << id;
            dlg.SendMessage(WM_KV_CONNECTED, 1, 1);
        },
        true);
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
