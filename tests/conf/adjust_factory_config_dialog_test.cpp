// The factory configuration offscreen against the simulator: the device's
// features, order code and serial number in the fields, the checks of OK,
// the one write under the device id and the end on its answer.
#include "adjust_wind_fixture.h"

#include "conf/adjust/DlgFactoryConfig.h"
#include "engine/KVMessages.h"

namespace {

using namespace plat;
using namespace plat::test;

// Counts the view's re-plans instead of asking the view.
class FactoryConfigUnderTest : public CDlgFactoryConfig {
public:
    int replans = 0;

protected:
    void ReplanViewPolling() override { ++replans; }
};

// The check boxes by position 0 to 8, then 15.
constexpr int kBoxes[] = {1102, 1106, 1093, 1117, 1119, 1088, 1099, 1143, 1124, 1133};

class FactoryConfigTest : public AdjustDialogTest {
protected:
    FactoryConfigUnderTest dlg;

    std::string Text(int id) { return dlg.GetDlgItemText(id); }
    bool Enabled(int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    bool Checked(int id) { return dlg.IsDlgButtonChecked(id) != 0; }
    void SetText(int id, const std::string& text) {
        dlg.GetDlgItem(id)->SetWindowText("");
        Type(dlg.GetDlgItem(id), text);
    }
    // A click on a check box's mark.
    void Toggle(int id) { Click(dlg.GetDlgItem(id), CPoint(6, 6)); }
    void OkAndWait() {
        ClickDlgItem(&dlg, IDOK);
        ASSERT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 10000));
    }
};

TEST_F(FactoryConfigTest, ShowsTheDevicesValuesAndCancelWritesNothing) {
    Start();
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(dlg, [&] {
        RunFor(1000);
        EXPECT_EQ(Requests(), std::vector<std::string>{});  // opening sends nothing
        EXPECT_EQ(Text(1483), "KVR536AA1B2C3");
        EXPECT_EQ(static_cast<CEdit*>(dlg.GetDlgItem(1483))->GetLimitText(), 20u);
        EXPECT_EQ(Text(1484), "2022 - U");  // U3451234
        EXPECT_EQ(Text(1485), "34");
        EXPECT_EQ(Text(1486), "5");
        EXPECT_EQ(Text(1487), "1234");
        EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(1484))->GetCount(), 23);
        EXPECT_EQ(static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(1592))->GetPos(), 1234);
        // "1111111110000000": the nine sensors present, no wind correction.
        EXPECT_TRUE(dlg.HasWindCorrection());
        for (int i = 0; i < 9; ++i) EXPECT_TRUE(Checked(kBoxes[i])) << kBoxes[i];
        EXPECT_FALSE(Checked(1133));
        EXPECT_TRUE(Enabled(1133));
        SavePicture(&dlg, "factory_configurations");

        // The up-down control steps from its position, not from what was typed.
        SetText(1487, "77");
        ClickUpDown(static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(1592)), true);
        EXPECT_EQ(Text(1487), "1235");

        Toggle(1099);
        SetText(1483, "CHANGED");
        ClearReceived();
        ClickDlgItem(&dlg, IDCANCEL);
    }, true);
    EXPECT_EQ(result, IDCANCEL);
    RunFor(2000);
    EXPECT_EQ(RequestsOf("XF"), std::vector<std::string>{});
    EXPECT_EQ(DeviceValue("XF", "o"), "KVR536AA1B2C3");
    EXPECT_EQ(RecordsOf("FACCONF"), 0);
}

TEST_F(FactoryConfigTest, OkWritesTheChangesUnderTheDeviceIdTheDeviceReported) {
    Start();
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(dlg, [&] {
        Toggle(1099);  // hail off (position 6)
        Toggle(1133);  // wind correction on (position 15)
        SetText(1483, "KVR536X");
        SetText(1485, "3");
        SetText(1487, "42");
        ClearReceived();
        OkAndWait();
    }, true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.replans, 1);  // a feature changed
    // Too long for one request: each begins with the device id, the new serial number goes last.
    EXPECT_EQ(RequestsOf("XF"), (std::vector<std::string>{"?XF,w=1234,o=KVR536X", "?XF,w=1234,f=1111110110000001",
                                                           "?XF,w=1234,n=U0350042"}));
    EXPECT_EQ(DeviceValue("XF", "n"), "U0350042");
    EXPECT_EQ(DeviceValue("XF", "o"), "KVR536X");
    EXPECT_EQ(DeviceValue("XF", "f"), "1111110110000001");
    EXPECT_EQ(engine->GetDeviceId(), "0042");
    EXPECT_EQ(RecordsOf("FACCONF"), 0);
}

TEST_F(FactoryConfigTest, OkWithoutChangesAsksTheDeviceAndEndsOnItsAnswer) {
    Start();
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(dlg, [&] {
        ClearReceived();
        OkAndWait();
    }, true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.replans, 0);
    EXPECT_EQ(RequestsOf("XF"), std::vector<std::string>{"?XF"});  // nothing to assign: the plain query
}

// The 20 characters bound what is typed: a longer code of the device is
// shown whole and is written only when the user changes it.
TEST_F(FactoryConfigTest, ALongerOrderCodeOfTheDeviceIsShownWholeAndNotWrittenBack) {
    const std::string code = "KVR536AA1B2C3D4E5F6G7H8";
    Start(true, [&](SimDevice& d, int64_t now) { d.SetValue("XF", "o", code, now); });
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(dlg, [&] {
        EXPECT_EQ(Text(1483), code);
        ClearReceived();
        OkAndWait();
    }, true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(RequestsOf("XF"), std::vector<std::string>{"?XF"});
    EXPECT_EQ(DeviceValue("XF", "o"), code);
}

TEST_F(FactoryConfigTest, FieldsOutOfRangeKeepTheDialogOpenWithTheFocusOnThem) {
    Start();
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] {
        const struct {
            int field;
            const char* text;
        } cases[] = {{1484, "abc"}, {1484, "2028"}, {1485, "53"}, {1485, "0"}, {1486, "0"},
                     {1486, "8"},   {1487, "10000"}, {1487, "-1"}};
        ClearReceived();
        for (const auto& c : cases) {
            boxes->Clear();
            const std::string before = Text(c.field);
            SetText(c.field, c.text);
            ClickDlgItem(&dlg, IDOK);
            ASSERT_EQ(boxes->Shown().size(), 1u) << c.field << " " << c.text;
            EXPECT_EQ(boxes->Shown()[0].text, "Given value is out of range.");
            EXPECT_TRUE(dlg.IsModalLoopRunning());
            CWnd* focus = CWnd::GetFocus();
            EXPECT_TRUE(focus && (focus == dlg.GetDlgItem(c.field) || focus->GetParent() == dlg.GetDlgItem(c.field)))
                << c.field << " " << c.text;
            SetText(c.field, before);
        }
        RunFor(1000);
        EXPECT_EQ(RequestsOf("XF"), std::vector<std::string>{});
    });
}

// A device without an ("XU", "I") text has no wind correction, and a short
// options string offers only the features it reaches: the rest of the
// string is neither shown nor changed.
TEST_F(FactoryConfigTest, FeaturesTheDeviceDoesNotReportStayAsTheyAre) {
    Start(true, [](SimDevice& d, int64_t now) {
        d.SetValue("XU", "I", "", now);
        d.SetValue("XF", "f", "1111111", now);
    });
    dlg.m_pKVComFile = engine.get();
    const INT_PTR result = RunModal(dlg, [&] {
        EXPECT_FALSE(dlg.HasWindCorrection());
        for (int i = 0; i < 7; ++i) EXPECT_TRUE(Enabled(kBoxes[i]) && Checked(kBoxes[i])) << kBoxes[i];
        for (int id : {1143, 1124, 1133}) EXPECT_FALSE(Enabled(id) || Checked(id)) << id;
        Toggle(1102);  // wind speed off
        OkAndWait();
    }, true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(DeviceValue("XF", "f"), "0111111");
}

TEST_F(FactoryConfigTest, OfflineAndAfterALostLinkOnlyCancelWorks) {
    for (bool connect : {false, true}) {
        SCOPED_TRACE(connect ? "link lost" : "offline");
        Start(connect);
        FactoryConfigUnderTest factory;
        factory.m_pKVComFile = engine.get();
        const INT_PTR result = RunModal(factory, [&] {
            if (connect) engine->Disconnect();
            for (int id : {1, 1483, 1484, 1485, 1486, 1487, 1102, 1106, 1093, 1117, 1119, 1088, 1099, 1143, 1124, 1133})
                EXPECT_FALSE(factory.GetDlgItem(id)->IsWindowEnabled()) << id;
            ClickDlgItem(&factory, IDCANCEL);
        }, true);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(RecordsOf("FACCONF"), 0);
        driver.reset();
        engine.reset();
        DetachVirtualDevice(kAdjustSimCom);
        sim.reset();
    }
}

}  // namespace
