// The test windows, each opened by its menu command over the main view
// connected to the device simulator, and left as a user may leave them: by
// Escape, by Escape and then the key of another page while the window
// closes, through a silence of the line while the window stands or while its
// restores go out, by a window opened from it. Afterwards the device's
// settings, compared whole, are those it had before, also with test bits
// found on it, and no box has come.
#include <functional>
#include <string>
#include <tuple>

#include "conf/adjust/DlgCalWinds.h"
#include "platform/gui/dialog.h"
#include "platform/gui/propsheet.h"
#include "platform/message.h"
#include "tests/conf/view/view_link_fixture.h"
#include "tests/support/sim_settings.h"

namespace {

using namespace plat;

constexpr UINT kTestMonitor = 32793, kWind = 32787, kAnalogInputs = 32786, kRain = 32788, kVoltage = 32810;
constexpr int kZeroWindButton = 1400;
constexpr int kAdConversionsPage = 2;
constexpr int64_t kSilenceMs = 12000;

enum class Then {
    Escape,
    EscapeThenAltA,        // the AD Conversions page's key 0.8 s after Escape
    SilentWhileOpen,       // the line silent 12 s, then back
    SilentAfterTheMode,    // Escape; silent once the mode is back, before the rest is answered
    ZeroWindThenEscape,    // Set Zero Wind opened and left by Escape, then Escape
};

struct WindowCase {
    const char* name;
    UINT command;
    Then then;
};

const WindowCase kCases[] = {
    {"TestMonitorEscape", kTestMonitor, Then::Escape},
    {"TestMonitorEscapeThenAltA", kTestMonitor, Then::EscapeThenAltA},
    {"TestMonitorSilentWhileOpen", kTestMonitor, Then::SilentWhileOpen},
    {"WindEscape", kWind, Then::Escape},
    {"WindSetZeroWindThenEscape", kWind, Then::ZeroWindThenEscape},
    {"WindSilentOnceTheModeIsBack", kWind, Then::SilentAfterTheMode},
    {"WindSilentWhileOpen", kWind, Then::SilentWhileOpen},
    {"AnalogInputsEscape", kAnalogInputs, Then::Escape},
    {"AnalogInputsSilentWhileOpen", kAnalogInputs, Then::SilentWhileOpen},
    {"PrecipitationEscape", kRain, Then::Escape},
    {"VoltageReferencesEscape", kVoltage, Then::Escape},
};

class TestWindowUser : public ViewLinkTest {
protected:
    bool cut = false;  // the line is cut
    // The line cut (the device takes nothing and says nothing) or joined again.
    void Silent(bool silent) {
        cut = silent;
        sim->Script([=](SimDevice& d, int64_t) { d.SetUnplugged(silent); });
    }
    bool InTestMode() { return DeviceValue("XU", "M") == "T"; }
    void Escape(CWnd* window) { test::Key(CWnd::GetFocus() ? CWnd::GetFocus() : window, VK_ESCAPE); }
    // The line silent long enough for the link to go, then back.
    void SilenceAndBack() {
        Silent(true);
        RunFor(kSilenceMs);
        EXPECT_EQ(Engine().IsConnected(), 0) << "the link went in the silence";
        Silent(false);
    }
    // Escape in the window that the next modal loop shows, once it is active.
    void EscapeInNextWindow(const std::string& title, int tries = 50) {
        PostTask([=, this] {
            CWnd* top = CWnd::GetActiveWindow();
            if (top && top->GetWindowText() == title) {
                Escape(top);
            } else if (tries > 0) {
                RunFor(100);
                EscapeInNextWindow(title, tries - 1);
            }
        });
    }
    void Leave(CWnd* window, Then then) {
        switch (then) {
        case Then::Escape: Escape(window); break;
        case Then::EscapeThenAltA: {
            auto* sheet = dynamic_cast<CPropertySheet*>(window);
            ASSERT_NE(sheet, nullptr);
            const int page = sheet->GetActiveIndex();
            Escape(window);
            RunFor(800);
            test::Key(window, 'A', Qt::AltModifier);
            EXPECT_EQ(sheet->GetActiveIndex(), page) << "no page opens while the sheet closes";
            EXPECT_NE(sheet->GetActiveIndex(), kAdConversionsPage);
            break;
        }
        case Then::SilentWhileOpen: SilenceAndBack(); break;  // the link's return closes the window
        case Then::SilentAfterTheMode: {
            auto* wind = dynamic_cast<CDlgCalWinds*>(window);
            ASSERT_NE(wind, nullptr);
            Escape(window);
            // The mode's restore answered, the averaging's not yet sent.
            ASSERT_TRUE(RunUntil([&] {
                return wind->GetRestoreStage() == 1 && Engine().GetQueue().IsOwnerFree("CALWIND", 1) && !InTestMode();
            }, 20000));
            Silent(true);
            // The window ends, or the link goes while it waits for the answer.
            ASSERT_TRUE(RunUntil([&] { return !window->IsModalLoopRunning() || Engine().IsConnected() == 0; }, 60000));
            if (Engine().IsConnected() == 0) Silent(false);  // else once the window has returned (below)
            break;
        }
        case Then::ZeroWindThenEscape:
            EscapeInNextWindow("Set Zero Wind");
            test::ClickDlgItem(window, kZeroWindButton);
            EXPECT_TRUE(window->IsModalLoopRunning());
            Escape(window);
            break;
        }
    }
};

class TestWindows : public TestWindowUser, public ::testing::WithParamInterface<std::tuple<WindowCase, const char*>> {};

TEST_P(TestWindows, LeavesTheDeviceAsItFoundIt) {
    const auto& [c, found] = GetParam();
    Start('P', [&](SimDevice& d, int64_t now) { d.SetValue("XU", "T", found, now); });
    ASSERT_TRUE(RunUntilConnected());
    RunFor(3000);  // the read-out done
    const SimSettings before = SettingsOf(*sim);
    ASSERT_EQ(before.at({"XU", "T"}), found);
    test::RunModal([&] { Command(c.command); return INT_PTR(IDOK); },
                   [&] {
                       CWnd* window = CWnd::GetActiveWindow();
                       ASSERT_NE(window, nullptr);
                       ASSERT_TRUE(window->IsModalLoopRunning());
                       // The test monitor opens on its voltages, which run in "P".
                       if (c.command != kTestMonitor) {
                           EXPECT_TRUE(RunUntil([&] { return InTestMode(); }, 20000)) << window->GetWindowText();
                       }
                       RunFor(3000);
                       Leave(window, c.then);
                       EXPECT_TRUE(RunUntil([&] { return !window->IsModalLoopRunning(); }, 90000));
                       if (window->IsModalLoopRunning()) test::CloseWindow(window);
                   });
    if (cut) {  // the window ended before the link went
        ASSERT_TRUE(RunUntil([&] { return Engine().IsConnected() == 0; }, 60000));
        Silent(false);
    }
    EXPECT_TRUE(RunUntil([&] { return SettingsOf(*sim) == before; }, 60000));
    const SimSettings after = SettingsOf(*sim);
    for (const auto& [key, value] : before) EXPECT_EQ(after.at(key), value) << key.first << "," << key.second;
    EXPECT_TRUE(boxes->Shown().empty()) << boxes->Shown()[0].text;
}

// Wind Adjustments left by Escape while the line is cut: the view puts the
// device's settings back at the next read-out; the line cut again as those
// requests go out, the view puts back what still differs at the read-out
// after, until they are answered.
TEST_F(TestWindowUser, TheViewsRestoreLostInACutGoesAgain) {
    Start('P', [](SimDevice& d, int64_t now) { d.SetValue("XU", "T", "8", now); });
    ASSERT_TRUE(RunUntilConnected());
    RunFor(3000);
    const SimSettings before = SettingsOf(*sim);
    test::RunModal([&] { Command(kWind); return INT_PTR(IDOK); },
                   [&] {
                       CWnd* window = CWnd::GetActiveWindow();
                       ASSERT_NE(window, nullptr);
                       ASSERT_TRUE(RunUntil([&] { return InTestMode(); }, 20000));
                       RunFor(3000);
                       Silent(true);
                       ASSERT_TRUE(RunUntil([&] { return Engine().IsConnected() == 0; }, 60000));
                       Escape(window);  // ends at once without the link
                       EXPECT_FALSE(window->IsModalLoopRunning());
                   });
    Silent(false);
    // The view's restore goes out after the read-out: the line cut before it is answered.
    const auto restoreOut = [&] { return Engine().IsConnected() != 0 && !Engine().GetQueue().IsOwnerFree("VIEW", 1); };
    ASSERT_TRUE(RunUntil(restoreOut, 60000));
    Silent(true);
    ASSERT_TRUE(RunUntil([&] { return Engine().IsConnected() == 0; }, 60000));
    EXPECT_TRUE(InTestMode());
    Silent(false);
    EXPECT_TRUE(RunUntil([&] { return SettingsOf(*sim) == before; }, 60000));
    const SimSettings after = SettingsOf(*sim);
    for (const auto& [key, value] : before) EXPECT_EQ(after.at(key), value) << key.first << "," << key.second;
    EXPECT_TRUE(boxes->Shown().empty()) << boxes->Shown()[0].text;
}

INSTANTIATE_TEST_SUITE_P(Windows, TestWindows, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values("0", "8")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "FoundBits" + std::get<1>(info.param);
                         });

}  // namespace
