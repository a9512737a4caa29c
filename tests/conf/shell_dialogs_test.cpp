// The About box and the Modbus reset instruction window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <memory>

#include "conf/AboutDlg.h"
#include "conf/DlgModbusReset.h"
#include "platform/gui/resource.h"
#include "tests/platform/gui/guitest.h"

using namespace plat;

namespace {

// Both dialogs are tested with the resources of "conf", which are selected after the base fixture
// has set itself up and before any dialog object is made.
class ShellDialogs : public test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        SetResourceProgram("conf");
    }
};

TEST_F(ShellDialogs, AboutBoxShowsTitleVersionNoticeAndArtworkAndClosesWithOk) {
    CAboutDlg dlg;
    // The checks run while the box is open. The click on OK must come last, since it ends the
    // modal run and makes IDOK the result.
    const INT_PTR result = test::RunModal(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), "About Norlume Configuration Tool");
        EXPECT_EQ(dlg.GetDlgItemText(1589), "Norlume Configuration Tool");
        EXPECT_EQ(dlg.GetDlgItemText(1590), "Version 2.62 r.3");
        EXPECT_FALSE(dlg.GetDlgItemText(1591).empty());
        CRect strip;
        dlg.GetDlgItem(1407)->GetWindowRect(&strip);
        EXPECT_GT(strip.Width(), 350);
        test::SavePicture(&dlg, "shell_about");
        test::ClickDlgItem(&dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
}

class ModbusWindow : public ShellDialogs {
protected:
    // The window goes before the base fixture tears down, so it does not outlive the environment
    // it was made in.
    void TearDown() override {
        window.reset();
        ShellDialogs::TearDown();
    }
    // A failed ASSERT here leaves only Open(), not the test that called it.
    void Open() {
        window = std::make_unique<CDlgModbusReset>();
        ASSERT_TRUE(window->Create(nullptr));
        EXPECT_FALSE(window->IsWindowVisible()) << "hidden until the view shows it";
        window->ShowWindow(SW_SHOW);
        test::Flush();
    }
    std::unique_ptr<CDlgModbusReset> window;
};

TEST_F(ModbusWindow, ShowsTheInstructionWithoutCaptionAndCancelHidesAndMarksDone) {
    Open();
    EXPECT_TRUE(window->GetWidget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->GetDlgItemText(IDCANCEL), "Cancel");
    test::SavePicture(window.get(), "shell_modbus_reset");
    EXPECT_FALSE(window->IsDone());
    test::ClickDlgItem(window.get(), IDCANCEL);
    EXPECT_TRUE(window->IsDone());
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_TRUE(IsWindow(window->GetSafeHwnd())) << "hidden, not destroyed";

    // The view lets the object go: window and object go together.
    const HWND handle = window->GetSafeHwnd();
    window.reset();
    EXPECT_FALSE(IsWindow(handle));
}

TEST_F(ModbusWindow, EscapeEndsItAsCancelDoes) {
    Open();
    // The key goes to the button, not to the window, so Escape has to work from the child that
    // receives it.
    test::Key(window->GetDlgItem(IDCANCEL), VK_ESCAPE);
    EXPECT_TRUE(window->IsDone());
    EXPECT_FALSE(window->IsWindowVisible());
}

TEST_F(ModbusWindow, ActivationCentresItAgainOverItsOwner) {
    Open();
    CRect before;
    window->GetWindowRect(&before);
    // Were the window already at the left edge, moving it there would prove nothing about the
    // centring that follows.
    ASSERT_GT(before.left, 0);
    window->MoveWindow(0, 0, before.Width(), before.Height());
    CRect moved;
    window->GetWindowRect(&moved);
    ASSERT_EQ(moved.left, 0);
    window->SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    CRect after;
    window->GetWindowRect(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_FALSE(window->IsDone());
}

}  // namespace
