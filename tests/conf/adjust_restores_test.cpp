// The request that ends a test window's test (the protocol letter and the
// test bits found, one "XU"), given up unanswered by the engine while it
// expects the device's silence (the composite message without wind, PTU and
// rain fields, so the link stays up): Precipitation Adjustments and Voltage
// References send it again once the line is back, and end after its answer
// with the device in the mode and with the test bits it had.
#include <functional>
#include <memory>

#include "conf/adjust/DlgCalRain.h"
#include "conf/adjust/DlgVoltageCal.h"
#include "tests/conf/adjust_wind_fixture.h"

using namespace plat;
using namespace plat::test;

namespace {

class GivenUpRestore : public AdjustDialogTest {
protected:
    // The window runs its test on a device found with test bits 8; its
    // close is clicked, and the line is cut as the request that ends the
    // test goes out, until the engine has given it up.
    void CloseThroughAGivenUpRestore(CKVOwnerDlg& dlg, const char* owner) {
        Start(true, [](SimDevice& d, int64_t now) {
            d.SetValue("XU", "T", "8", now);
            for (const char* code : {"WU", "TU", "RU"}) d.SetValue(code, "R", "0000000000000000", now);
        });
        engine->SetComposite(true);
        ASSERT_TRUE(engine->IsSilenceExpected());
        dlg.m_pKVComFile = engine.get();
        const auto waited = [&] { return engine->GetQueue().IsOwnerFree(owner, 1) == 0; };
        RunModal(dlg, [&] {
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("XU", "M") == "T" && !waited(); }, 20000));
            ClickDlgItem(&dlg, IDCANCEL);
            ASSERT_TRUE(RunUntil([&] { return !waited(); }, 20000));  // what goes before it answered
            sim->Script([](SimDevice& d, int64_t) { d.SetUnplugged(true); });
            ASSERT_TRUE(RunUntil(waited, 5000));
            ASSERT_TRUE(RunUntil([&] { return !waited(); }, 60000)) << "the engine gave it up";
            EXPECT_NE(engine->IsConnected(), 0);
            sim->Script([](SimDevice& d, int64_t) { d.SetUnplugged(false); });
            EXPECT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 20000));
        });
        EXPECT_EQ(DeviceValue("XU", "M"), "P");
        EXPECT_EQ(DeviceValue("XU", "T"), "8");
    }
};

TEST_F(GivenUpRestore, PrecipitationAdjustmentsSendItAgain) {
    CDlgCalRain dlg(nullptr);
    CloseThroughAGivenUpRestore(dlg, "CALRAIN");
}

TEST_F(GivenUpRestore, VoltageReferencesSendItAgain) {
    CDlgVoltageCal dlg(nullptr);
    CloseThroughAGivenUpRestore(dlg, "VOLTCAL");
}

}  // namespace
