// Set Zero Wind: proposals from the newest rows of the time-of-flight lists,
// and the offsets that differ stored in the device.
#include "adjust_wind_fixture.h"

#include "conf/adjust/DlgStoreZeroWind.h"
#include "conf/adjust/zerowind_rules.h"

namespace {

using namespace plat;
using namespace plat::test;

TEST(ZeroWindRules, ProposalsAndStoredTexts) {
    EXPECT_EQ(ZeroWindProposal({}, 40), std::nullopt);  // no data, no proposal
    EXPECT_EQ(ZeroWindProposal({"10", "20"}, 0), std::nullopt);
    EXPECT_EQ(ZeroWindProposal({"10", "20", "30"}, 2), 25);    // the newest rows
    EXPECT_EQ(ZeroWindProposal({"10", "20", "30"}, 40), 20);   // fewer rows than wanted: all
    EXPECT_EQ(ZeroWindProposal({"1.5x", "abc", "2.5"}, 3), 4.0 / 3);
    const struct {
        const char* text;
        double value;
    } numbers[] = {{"12.3456", 12.3456}, {" -3.5", -3.5}, {"", 0}, {"x1", 0}, {"1e3", 1}, {"inf", 0}, {"0x10", 0}};
    for (const auto& c : numbers) EXPECT_DOUBLE_EQ(LeadingDecimal(c.text), c.value) << c.text;
    const struct {
        const char* text;
        std::optional<double> number;
    } fields[] = {{"12.3456", 12.3456}, {" -3.5", -3.5}, {"0", 0}, {"", std::nullopt}, {"  ", std::nullopt},
                  {"abc", std::nullopt}, {"-", std::nullopt}, {"7 us", 7}};
    for (const auto& c : fields) EXPECT_EQ(ZeroWindFieldNumber(c.text), c.number) << c.text;
    EXPECT_EQ(ZeroWindOffsetText(0, 12.3456), "12.35");
    EXPECT_EQ(ZeroWindOffsetText(2, 12.3456), "12.35");
    EXPECT_EQ(ZeroWindOffsetText(3, 12.3456), "12.350");
    EXPECT_EQ(ZeroWindOffsetText(5, 0), "0.000");
}

class ZeroWindDialogTest : public AdjustDialogTest {
protected:
    // The wind adjustment's three lists, on a window of their own.
    CDialog host;
    CListCtrl lists[3];

    void MakeLists(int rows) {
        ASSERT_TRUE(host.Create(140));
        const int ids[3] = {1109, 1112, 1115};
        for (int l = 0; l < 3; ++l) {
            lists[l].SubclassDlgItem(ids[l], &host);
            for (int c = 0; c < 8; ++c) lists[l].InsertColumn(c, "c" + std::to_string(c));
            for (int r = 0; r < rows; ++r) {
                // Column 0 of list l holds 100 x (l + 1) + row, column 4 the same + 50.
                lists[l].InsertItem(r, std::to_string(100 * (l + 1) + r));
                for (int c = 1; c < 8; ++c)
                    lists[l].SetItemText(r, c, std::to_string(100 * (l + 1) + r + (c == 4 ? 50 : 0)));
            }
        }
    }
    void TearDown() override {
        host.DestroyWindow();
        AdjustDialogTest::TearDown();
    }
    void Prepare(CDlgStoreZeroWind& dlg) {
        dlg.m_pList1 = &lists[0];
        dlg.m_pList2 = &lists[1];
        dlg.m_pList3 = &lists[2];
        dlg.m_pKVComFile = engine.get();
    }
    void ExpectNoProposal(int rows, const char* averaging) {
        Start(true, [&](SimDevice& d, int64_t now) {
            d.SetValue("WU", "A", averaging, now);
            d.SetValue("WF", "2", "5.25", now);
        });
        MakeLists(rows);
        CDlgStoreZeroWind dlg(nullptr);
        Prepare(dlg);
        RunModal(dlg, [&] {
            for (int id : {1469, 1472, 1474, 1027, 1032, 1036}) EXPECT_EQ(dlg.GetDlgItemText(id), "") << id;
            Key(dlg.GetDlgItem(1469), VK_RETURN);
            EXPECT_TRUE(RunUntil([&] { return dlg.GetDlgItem(IDOK)->IsWindowEnabled() != 0; }, 5000));
        });
        EXPECT_EQ(RequestsOf("WF"), std::vector<std::string>{"?WF"});  // a read, no offset written
        EXPECT_EQ(DeviceValue("WF", "2"), "5.25");
    }
};

TEST_F(ZeroWindDialogTest, ProposesTheMeansAndStoresTheChangedOffsets) {
    Start(true, [](SimDevice& d, int64_t now) {
        d.SetValue("WU", "A", "10", now);
        d.SetValue("WF", "3", "12.350", now);
    });
    MakeLists(100);
    CDlgStoreZeroWind dlg(nullptr);
    Prepare(dlg);
    const INT_PTR result = RunModal(dlg, [&] {
        // 40 newest rows of 100: rows 60..99, mean row 79.5.
        EXPECT_EQ(dlg.GetRowCount(), 40);
        EXPECT_EQ(dlg.GetDlgItemText(1469), "179.50");
        EXPECT_EQ(dlg.GetDlgItemText(1472), "229.50");
        EXPECT_EQ(dlg.GetDlgItemText(1474), "279.50");
        EXPECT_EQ(dlg.GetDlgItemText(1027), "329.50");
        EXPECT_EQ(dlg.GetDlgItemText(1032), "379.50");
        EXPECT_EQ(dlg.GetDlgItemText(1036), "429.50");
        EXPECT_EQ(dlg.GetDlgItemText(1661), "0.00");
        EXPECT_EQ(dlg.GetDlgItemText(1669), "12.350");
        SavePicture(&dlg, "set_zero_wind");
        dlg.GetDlgItem(1469)->SetWindowText("12.3456");
        dlg.GetDlgItem(1027)->SetWindowText("12.3456");  // the device's value: left as it is
        dlg.GetDlgItem(1036)->SetWindowText("abc");
        ClearReceived();
        ClickDlgItem(&dlg, IDOK);
        EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
        ASSERT_TRUE(RunUntil([&] { return dlg.GetDlgItem(IDOK)->IsWindowEnabled() != 0; }, 5000));
        EXPECT_EQ(dlg.GetDlgItemText(1661), "12.35");
        ClickDlgItem(&dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDOK);
    std::string sent;  // the requests of one store (the engine splits long ones)
    for (const std::string& line : RequestsOf("WF")) sent += line;
    for (const char* item : {",0=12.35", ",1=229.50", ",2=279.50", ",4=379.500"})
        EXPECT_NE(sent.find(item), std::string::npos) << item << " in " << sent;
    EXPECT_EQ(sent.find(",3="), std::string::npos) << sent;  // equal to the device's
    EXPECT_EQ(sent.find(",5="), std::string::npos) << sent;  // "abc" holds no number: left alone
    EXPECT_EQ(DeviceValue("WF", "0"), "12.35");
    EXPECT_EQ(DeviceValue("WF", "4"), "379.500");
    EXPECT_EQ(RecordsOf("ZEROWIND"), 0);
}

// Without rows, or with ("WU", "A") 0, there is nothing to propose: the
// edits stay empty and Store (the default button, Enter) writes no offset.
TEST_F(ZeroWindDialogTest, WithoutRowsThereIsNoProposalAndStoreWritesNoOffset) { ExpectNoProposal(0, "10"); }
TEST_F(ZeroWindDialogTest, WithAnAveragingTimeOfZeroThereIsNoProposal) { ExpectNoProposal(10, "0"); }

TEST_F(ZeroWindDialogTest, CloseAndTheOfflineStateSendNothing) {
    Start(false);
    MakeLists(10);
    CDlgStoreZeroWind dlg(nullptr);
    Prepare(dlg);
    const INT_PTR result = RunModal(dlg, [&] {
        for (int id : {1469, 1472, 1474, 1027, 1032, 1036, static_cast<int>(IDOK)}) EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_EQ(dlg.GetDlgItemText(1469), "");
        EXPECT_EQ(RecordsOf("ZEROWIND"), 1);
        ClickDlgItem(&dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(engine->GetQueue().FindPending("WF"), nullptr);
    EXPECT_EQ(RecordsOf("ZEROWIND"), 0);
}

}  // namespace
