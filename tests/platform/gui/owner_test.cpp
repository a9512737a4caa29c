// Owned windows named to the window manager by their owner: every dialog,
// property sheet, pop-up, message box and file chooser of ours carries its
// owner (transient-for), whatever opened it; the main window carries none.
// When an owned window closes, its owner has the keys again; a modeless
// window shown before its owner goes on the screen with it.
#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "guitest.h"
#include "platform/gui/filedlg.h"
#include "platform/gui/propsheet.h"
#include "platform/msgbox.h"

using namespace plat;
using namespace plat::test;

namespace {

// The window shown in front, modal or not, once Qt has shown it.
QWidget* InFront() {
    Flush();
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

class Owners : public GuiTest {
protected:
    CWnd main;
    CWnd view;  // a child of the main window, as a form view
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(view.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &main, 1));
        AfxSetMainWnd(&main);
        Flush();
    }
    void TearDown() override {
        AfxSetMainWnd(nullptr);
        main.DestroyWindow();
        GuiTest::TearDown();
    }
};

TEST_F(Owners, EveryOwnedWindowNamesItsOwnerWhateverOpenedIt) {
    EXPECT_EQ(OwnerNamedToTheWindowManager(main.GetWidget()), nullptr) << "the main window has no owner";

    // Modal dialogs: without a parent the main window owns one; one opened
    // from inside another (its parent given or not) is that one's, and so
    // are the boxes and choosers raised over it.
    CDialog outer(100);
    RunModal(outer, [&] {
        EXPECT_EQ(OwnerNamedToTheWindowManager(outer.GetWidget()), main.GetWidget());
        struct Case {
            const char* what;
            std::function<void(const std::function<void()>& whileShown)> open;
        };
        const Case cases[] = {
            {"a dialog without a parent",
             [](const std::function<void()>& whileShown) {
                 CDialog inner(100);
                 RunModal(inner, whileShown);
             }},
            {"a dialog of the main window's view",
             [&](const std::function<void()>& whileShown) {
                 CDialog inner(100, &view);
                 RunModal(inner, whileShown);
             }},
            {"a property sheet",
             [](const std::function<void()>& whileShown) {
                 CPropertySheet sheet("Sheet");
                 CPropertyPage page(101);
                 sheet.AddPage(&page);
                 RunModal([&] { return sheet.DoModal(); },
                          [&] {
                              whileShown();
                              sheet.EndDialog(IDCANCEL);
                          });
             }},
            {"a message box",
             [](const std::function<void()>& whileShown) {
                 MessageBoxWatch watch([&](QMessageBox* box) {
                     whileShown();
                     AnswerBox(box, QMessageBox::Ok);
                 });
                 MessageBox(HWND_NONE, "Text", "Caption", MB_OK);
             }},
            {"a file chooser",
             [](const std::function<void()>& whileShown) {
                 const UINT_PTR timer = SetTaskTimer(10, [&] {
                     whileShown();
                     if (QWidget* chooser = QApplication::activeModalWidget()) chooser->close();
                 });
                 CFileDialog(TRUE, {}, {}, 0, "All (*.*)|*.*||", nullptr).DoModal();
                 KillTaskTimer(timer);
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            bool shown = false;
            c.open([&] {
                QWidget* front = InFront();
                ASSERT_NE(front, nullptr);
                ASSERT_NE(front, outer.GetWidget());
                EXPECT_EQ(OwnerNamedToTheWindowManager(front), outer.GetWidget());
                shown = true;
            });
            EXPECT_TRUE(shown);
        }
    });

    // A modeless pop-up without a caption (an instruction window) created
    // with the view as its parent: the main window owns it.
    CDialog popup(103);
    ASSERT_TRUE(popup.Create(103, &view));
    popup.ShowWindow(SW_SHOW);
    Flush();
    EXPECT_EQ(OwnerNamedToTheWindowManager(popup.GetWidget()), main.GetWidget());
    EXPECT_TRUE(popup.GetWidget()->windowFlags() & Qt::FramelessWindowHint) << "still without a caption";
    popup.DestroyWindow();
}

// The keys go back to the window that opened the one that closed, whatever
// closed it, and stay with a window that the closing one brought up.
TEST_F(Owners, TheKeysGoBackToTheOwnerWhenAnOwnedWindowCloses) {
    main.GetWidget()->activateWindow();
    Flush();
    ASSERT_TRUE(main.GetWidget()->isActiveWindow());

    CDialog popup(103);
    ASSERT_TRUE(popup.Create(103, &main));
    popup.ShowWindow(SW_SHOW);
    Flush();
    ASSERT_TRUE(popup.GetWidget()->isActiveWindow());
    popup.DestroyWindow();
    Flush();
    EXPECT_TRUE(main.GetWidget()->isActiveWindow()) << "a modeless window destroyed";

    CDialog outer(100);
    RunModal(outer, [&] {
        MessageBoxWatch watch([&](QMessageBox* box) { AnswerBox(box, QMessageBox::Ok); });
        MessageBox(HWND_NONE, "Text", "Caption", MB_OK);
        Flush();
        EXPECT_TRUE(outer.GetWidget()->isActiveWindow()) << "a box over a dialog answered";

        // A window that the closing one brings up keeps the keys.
        CDialog first(103), second(103);
        ASSERT_TRUE(first.Create(103, &outer));
        first.ShowWindow(SW_SHOW);
        Flush();
        first.DestroyWindow();
        ASSERT_TRUE(second.Create(103, &outer));
        second.ShowWindow(SW_SHOW);
        Flush();
        EXPECT_TRUE(second.GetWidget()->isActiveWindow()) << "the window shown as the other closed";
        second.DestroyWindow();
    });
    Flush();
    EXPECT_TRUE(main.GetWidget()->isActiveWindow()) << "a modal dialog ended";
}

// A modeless window shown while its owner is not on the screen yet (a
// splash made as the main window is created) waits for it: it goes on the
// screen with its owner and names it.
TEST_F(Owners, AWindowShownBeforeItsOwnerGoesOnTheScreenWithIt) {
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    CWnd early;
    ASSERT_TRUE(early.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 50), &frame, 0));
    Flush();
    EXPECT_FALSE(early.IsWindowVisible()) << "not before its owner";
    frame.ShowWindow(SW_SHOW);
    Flush();
    EXPECT_TRUE(early.IsWindowVisible());
    EXPECT_EQ(OwnerNamedToTheWindowManager(early.GetWidget()), frame.GetWidget());

    // Hidden again before its owner shows: it stays hidden.
    CWnd hidden;
    ASSERT_TRUE(hidden.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 50), &early, 0));
    early.ShowWindow(SW_HIDE);
    hidden.ShowWindow(SW_HIDE);
    early.ShowWindow(SW_SHOW);
    Flush();
    EXPECT_FALSE(hidden.IsWindowVisible());
    frame.DestroyWindow();
}

}  // namespace
