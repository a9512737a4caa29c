// A restore that a closing test window sends, given up unanswered by the
// engine while it expects the device's silence (the composite message
// without wind, PTU and rain fields, so the link stays up): the window sends
// it again once the line is back, and ends after its answer with the device
// as it was, its test bits (8) too. The request that ends the test ("XU",
// the protocol letter and the test bits found) of the Test Monitor,
// Precipitation Adjustments and Voltage References; the averaging ("WU")
// that Wind Adjustments puts back last.
#include <functional>

#include "conf/adjust/DlgCalRain.h"
#include "conf/adjust/DlgCalWinds.h"
#include "conf/adjust/DlgMonitorSheet.h"
#include "conf/adjust/DlgVoltageCal.h"
#include "tests/conf/adjust_wind_fixture.h"

using namespace plat;
using namespace plat::test;

namespace {

constexpr int kWindClose = 1647;

class GivenUpRestore : public AdjustDialogTest {
protected:
    void SetUp() override {
        AdjustDialogTest::SetUp();
        Start(true, [](SimDevice& d, int64_t now) {
            d.SetValue("XU", "T", "8", now);
            for (const char* code : {"WU", "TU", "RU"}) d.SetValue(code, "R", "0000000000000000", now);
        });
        engine->SetComposite(true);
        ASSERT_TRUE(engine->IsSilenceExpected());
    }
    bool Waits(const char* owner) { return engine->GetQueue().IsOwnerFree(owner, 1) == 0; }
    // Close (`close`) clicked in the window that runs its test; once `due` says that
    // the restore goes out next, the line is cut until the engine has given
    // it up, then joined again; the window's end.
    void CloseThroughAGivenUpRestore(CWnd& window, const char* owner, const std::function<bool()>& due,
                                     int close = IDCANCEL) {
        ASSERT_TRUE(RunUntil([&] { return DeviceValue("XU", "M") == "T" && !Waits(owner); }, 20000));
        ClickDlgItem(&window, close);
        ASSERT_TRUE(RunUntil(due, 20000));
        sim->Script([](SimDevice& d, int64_t) { d.SetUnplugged(true); });
        ASSERT_TRUE(RunUntil([&] { return Waits(owner); }, 5000));
        ASSERT_TRUE(RunUntil([&] { return !Waits(owner); }, 60000)) << "the engine gave it up";
        EXPECT_NE(engine->IsConnected(), 0);
        EXPECT_TRUE(window.IsModalLoopRunning());
        sim->Script([](SimDevice& d, int64_t) { d.SetUnplugged(false); });
        EXPECT_TRUE(RunUntil([&] { return !window.IsModalLoopRunning(); }, 20000));
    }
    void ExpectTheModeFound() {
        EXPECT_EQ(DeviceValue("XU", "M"), "P");
        EXPECT_EQ(DeviceValue("XU", "T"), "8");
    }
};

TEST_F(GivenUpRestore, TheTestMonitorSendsTheModeAgain) {
    CDlgMonitorSheet sheet(57344, nullptr, 1);
    sheet.m_pKVComFile = engine.get();
    test::RunModal([&] { return sheet.DoModal(); },
                   [&] {
                       CloseThroughAGivenUpRestore(sheet, "CALPTU", [&] {
                           EXPECT_FALSE(sheet.IsWindowEnabled()) << "no input while it closes";
                           return !Waits("CALPTU");
                       });
                   });
    ExpectTheModeFound();
}

TEST_F(GivenUpRestore, PrecipitationAdjustmentsSendTheModeAgain) {
    CDlgCalRain dlg(nullptr);
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] { CloseThroughAGivenUpRestore(dlg, "CALRAIN", [&] { return !Waits("CALRAIN"); }); });
    ExpectTheModeFound();
}

TEST_F(GivenUpRestore, VoltageReferencesSendTheModeAgain) {
    CDlgVoltageCal dlg(nullptr);
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] { CloseThroughAGivenUpRestore(dlg, "VOLTCAL", [&] { return !Waits("VOLTCAL"); }); });
    ExpectTheModeFound();
}

// The mode's restore answered, the line cut before the averaging's goes out.
TEST_F(GivenUpRestore, WindAdjustmentsSendTheAveragingAgain) {
    CDlgCalWinds dlg(nullptr);
    dlg.m_pKVComFile = engine.get();
    RunModal(dlg, [&] {
        CloseThroughAGivenUpRestore(
            dlg, "CALWIND", [&] { return dlg.GetRestoreStage() == 1 && !Waits("CALWIND"); }, kWindClose);
    });
    EXPECT_EQ(DeviceValue("WU", "A"), "3");
    EXPECT_EQ(DeviceValue("WU", "I"), "5");
    ExpectTheModeFound();
}

}  // namespace
