// Helpers for offscreen GUI tests (kvr_gui_test): they reach a window
// through the same Qt events that a user's mouse and keyboard make, and save
// pictures of windows.
//
//   class MyDialogTest : public plat::test::GuiTest {};
//   TEST_F(MyDialogTest, EnterRunsApply) {
//       CMyDialog dlg;
//       const INT_PTR result = RunModal(dlg, [&] {
//           Type(dlg.GetDlgItem(1001), "90");
//           Key(dlg.GetDlgItem(1001), VK_RETURN);
//       });
//       EXPECT_EQ(result, IDOK);
//   }
#pragma once

#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <QPoint>
#include <QtCore/qnamespace.h>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/wnd.h"

class QMessageBox;
class QScrollBar;

class QWidget;

namespace plat::test {

// A fixture on the virtual clock with a fresh message core joined to Qt.
// Resources are the "test" program's unless the test sets another.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Lets Qt handle what is pending (activation, deferred layout, paints).
void Flush();

// Runs `script` inside the dialog's modal loop (after OnInitDialog and
// showing) and returns DoModal's result. The script drives the dialog; when
// it returns with the dialog still open, the dialog is cancelled by
// EndDialog(IDCANCEL) unless `leaveOpen` (then the test must end it).
INT_PTR RunModal(CDialog& dialog, const std::function<void()>& script, bool leaveOpen = false);
// The same for any window with a modal loop (property sheets).
INT_PTR RunModal(const std::function<INT_PTR()>& doModal, const std::function<void()>& script);

// Mouse: at a point of the window's client area (the centre when omitted).
void Click(CWnd* wnd, CPoint at = CPoint(-1, -1), Qt::KeyboardModifiers mods = Qt::NoModifier);
void RightClick(CWnd* wnd, CPoint at = CPoint(-1, -1));
void MiddleClick(CWnd* wnd, CPoint at = CPoint(-1, -1));
void DoubleClick(CWnd* wnd, CPoint at = CPoint(-1, -1));
void ClickDlgItem(CWnd* dialog, int id);
// A row of a report list view (in its first column), with modifiers (Ctrl, Shift).
void ClickListRow(CListCtrl* list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier);
// The Qt scroll bar (SB_VERT, SB_HORZ) of a window that scrolls (a list),
// up to date as when the user acts on it; nullptr for another window.
QScrollBar* ScrollBarOf(CWnd* wnd, int bar);
// Drags the right edge of a report list's column heading by dx pixels, as
// the mouse widens (dx > 0) or narrows the column.
void DragColumnEdge(CListCtrl* list, int column, int dx);
// Drags a slider's thumb to the position and releases it.
void DragSlider(CSliderCtrl* slider, int toPos);
// The centre of a slider's thumb, in the slider's widget.
QPoint SliderThumb(CSliderCtrl* slider);
// One click of an up-down control's upper (up == true) or lower arrow.
void ClickUpDown(CSpinButtonCtrl* spin, bool up);
// Opens the combo box's list and clicks the item.
void ChooseComboItem(CComboBox* combo, int index);
// Turns the mouse wheel over the window's centre by whole notches
// (positive: away from the user), as one event.
void Wheel(CWnd* wnd, int notches);

// The controls of the window, and of the windows in it (property pages),
// that the user can give the focus: shown, enabled, taking it.
std::vector<CWnd*> FocusableControls(CWnd* window);

// Keyboard: the window gets the focus first; text is 8-bit (Windows-1252).
void Type(CWnd* wnd, const std::string& text);
// Types a name in the user's script (UTF-8 text, a path or a file name) as a
// keyboard of that script does, character by character.
void TypeUtf8(CWnd* wnd, const std::string& utf8);
void Key(CWnd* wnd, UINT vk, Qt::KeyboardModifiers mods = Qt::NoModifier);
// A key as the keyboard gives it: Qt's key, the text it makes and its
// modifiers (the keypad's decimal key: Qt::Key_Comma, ",", Qt::KeypadModifier).
void KeyWithText(CWnd* wnd, Qt::Key key, const std::string& text, Qt::KeyboardModifiers mods);
// A key held down for `repeats` auto-repeats, as Qt delivers them: the press,
// a release/press pair for each repeat, `repeatMs` of the clock apart, and
// the release, let go at once. Qt flags the pairs as auto-repeat, but not
// always under X11 (`flagged` false: a release handled before its press came).
// `whileHeld` runs after each repeat. Key, Type and HoldKey end with the key
// let go: its release is not held back.
void HoldKey(CWnd* wnd, UINT vk, int repeats, bool flagged = true, int64_t repeatMs = 0,
             const std::function<void()>& whileHeld = {});
// Closes a top-level window as its title bar's close button does.
void CloseWindow(CWnd* wnd);

// Message boxes as the user meets them: shown through the platform
// (offscreen), each one waits in the modal loop until it is answered. While
// the watch lasts, `whileShown` runs inside the loop of every box shown, as
// soon as it stands: it drives the program meanwhile (RunFor, RunUntil) and
// answers the box (AnswerBox). A box it leaves standing is closed without
// an answer when it returns. No MessageBoxScript may be installed meanwhile.
class MessageBoxWatch {
public:
    explicit MessageBoxWatch(std::function<void(QMessageBox* box)> whileShown);
    ~MessageBoxWatch();
    MessageBoxWatch(const MessageBoxWatch&) = delete;
    MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;
    // The texts of the boxes shown so far (8-bit), in order.
    const std::vector<std::string>& Texts() const;

private:
    struct Filter;
    std::unique_ptr<Filter> m_filter;
};
// The box's text (8-bit).
std::string BoxText(QMessageBox* box);
// A click on the box's button (QMessageBox::Ok, Yes, No, ...).
void AnswerBox(QMessageBox* box, int standardButton);

// The window that the window manager is told owns the top-level `window`
// (transient-for): Qt names the transient parent to it for dialogs, tool
// windows and pop-ups only; nullptr for none.
QWidget* OwnerNamedToTheWindowManager(const QWidget* window);

// Saves a picture of the window as $KVR_TEST_OUTPUT/<name>.png (the build's
// test-output folder when unset) and returns the file's path.
std::string SavePicture(CWnd* wnd, const std::string& name);
// The same for a window of Qt's own (the help window).
std::string SavePicture(QWidget* widget, const std::string& name);

}  // namespace plat::test
