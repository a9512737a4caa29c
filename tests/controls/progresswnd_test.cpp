// The progress window: its caption, layout, cancelling (button, Escape while
// pumping, modal), and its position kept in the settings.
#include <gtest/gtest.h>

#include "controls/ProgressWnd.h"
#include "platform/message.h"
#include "platform/settings.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/temp_home.h"

using namespace plat;
using namespace plat::test;

namespace {

// Gtest builds the TempHome member before SetUp and destroys it after TearDown, so the home exists
// for as long as a profile name is set. The base SetUp runs first and the base TearDown last, with
// the profile name set and cleared in between.
class ProgressWindow : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        SetProfileName("KVRControlsTest");
    }
    void TearDown() override {
        SetProfileName("");
        GuiTest::TearDown();
    }
    TempHome home;
};

TEST_F(ProgressWindow, ShowsThePercentageInItsCaptionAndLaysOutItsControls) {
    CProgressWnd progress(nullptr, "Progress");
    ASSERT_TRUE(progress.GetSafeHwnd());
    EXPECT_TRUE(progress.IsWindowVisible());
    progress.SetBarRange(0, 200);
    // SetBarPos returns the position it replaces, here the initial 0. Advance below does the same:
    // it returns 50 while moving the bar to 100, which is 50% of 200.
    EXPECT_EQ(progress.SetBarPos(50), 0);
    EXPECT_EQ(progress.GetWindowText(), "Progress [25%]");
    progress.SetIncrement(50);
    EXPECT_EQ(progress.Advance(), 50);
    EXPECT_EQ(progress.GetWindowText(), "Progress [50%]");
    progress.SetBarRange(10, 10);
    progress.SetBarPos(5);
    EXPECT_EQ(progress.GetWindowText(), "Progress [0%]") << "an empty range always shows 0%";

    progress.SetMessage("Reading %s, line %d", "profile", 12);
    EXPECT_EQ(progress.GetDlgItemText(CProgressWnd::IDC_TEXT), "Reading profile, line 12");
    EXPECT_EQ(progress.GetDlgItemText(CProgressWnd::IDC_CANCEL), " Cancel ");

    CRect client, text, bar, button;
    progress.GetClientRect(&client);
    progress.GetDlgItem(CProgressWnd::IDC_TEXT)->GetWindowRect(&text);
    progress.GetDlgItem(CProgressWnd::IDC_PROGRESS)->GetWindowRect(&bar);
    progress.GetDlgItem(CProgressWnd::IDC_CANCEL)->GetWindowRect(&button);
    progress.ScreenToClient(&text);
    progress.ScreenToClient(&bar);
    progress.ScreenToClient(&button);
    EXPECT_EQ(client.Width(), 410);
    // The expected rectangle borrows the measured bottom, so this pins the left, top and right
    // edges and leaves the height open.
    EXPECT_EQ(text, CRect(10, 10, 400, text.bottom));
    EXPECT_GT(text.Height(), 4 * 10) << "four lines";
    EXPECT_EQ(button.right, 400);
    EXPECT_EQ(button.top, text.bottom + 10);
    EXPECT_EQ(bar.right, button.left - 10);
    // The 30 is three gaps of 10: above the text, between text and button, and below the button.
    EXPECT_EQ(client.Height(), text.Height() + button.Height() + 30);
    SavePicture(&progress, "progress_window");

    progress.Reset();
    EXPECT_EQ(progress.GetDlgItemText(CProgressWnd::IDC_TEXT), "");
}

TEST_F(ProgressWindow, EscapeWhilePumpingAndTheButtonCancel) {
    CProgressWnd progress(nullptr, "Progress");
    // Posted rather than pressed here, so that the key arrives while PumpMessages is running.
    PostTask([&] { Key(&progress, VK_ESCAPE); });
    progress.PumpMessages(false);
    EXPECT_FALSE(progress.m_cancelled) << "Escape cancels only when asked for";

    PostTask([&] { Key(&progress, VK_ESCAPE); });
    progress.PumpMessages(true);
    EXPECT_TRUE(progress.m_cancelled);
    EXPECT_FALSE(progress.IsWindowVisible());

    progress.Reset();
    EXPECT_FALSE(progress.m_cancelled);
    progress.SetBarPos(1);  // shows the window again
    EXPECT_TRUE(progress.IsWindowVisible());
    ClickDlgItem(&progress, CProgressWnd::IDC_CANCEL);
    EXPECT_TRUE(progress.m_cancelled);
    EXPECT_FALSE(progress.IsWindowVisible());
}

TEST_F(ProgressWindow, ModalDisablesTheMainWindowUntilItCloses) {
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "Main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    AfxSetMainWnd(&main);
    CProgressWnd progress;
    // RunModal returns while the box is still open, so the checks and the click below run with the
    // main window disabled.
    ASSERT_TRUE(progress.RunModal("Writing"));
    EXPECT_FALSE(main.IsWindowEnabled());
    EXPECT_TRUE(progress.IsWindowEnabled());
    ClickDlgItem(&progress, CProgressWnd::IDC_CANCEL);
    EXPECT_TRUE(progress.m_cancelled);
    EXPECT_FALSE(progress.GetSafeHwnd()) << "a modal box closes on Cancel";
    EXPECT_TRUE(main.IsWindowEnabled());
    AfxSetMainWnd(nullptr);
    main.DestroyWindow();
}

TEST_F(ProgressWindow, KeepsItsPositionAndCentresAPositionOffTheScreen) {
    WriteProfileInt("Settings", "X", 100);
    WriteProfileInt("Settings", "Y", 80);
    CRect placed;
    {
        // The inner block ends this window's life before the settings are read back; reading them
        // earlier would still find 100 and 80.
        CProgressWnd progress(nullptr, "Progress");
        progress.GetWindowRect(&placed);
        EXPECT_EQ(placed.left, 100);
        EXPECT_EQ(placed.top, 80);
        progress.SetWindowPos(nullptr, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    EXPECT_EQ(GetProfileInt("Settings", "X", -1), 120) << "saved when the window goes";
    EXPECT_EQ(GetProfileInt("Settings", "Y", -1), 90);

    // -5 lies left of the screen, and SM_CXSCREEN is the first column past its right edge, as
    // columns run from 0 to width - 1. X is written anew in each pass because a window saves its
    // own position when it goes.
    for (int x : {-5, GetSystemMetrics(SM_CXSCREEN)}) {
        SCOPED_TRACE(x);
        WriteProfileInt("Settings", "X", x);
        CProgressWnd progress(nullptr, "Progress");
        CRect window;
        progress.GetWindowRect(&window);
        EXPECT_NEAR(window.left + window.Width() / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 2) << "centred";
    }
}

}  // namespace
