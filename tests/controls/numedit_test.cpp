// The numeric edit and its spin control, and the profile cell editors, in a
// dialog driven by real key and mouse events.
#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

#include "controls/KVEditProfile.h"
#include "controls/KVMessages.h"
#include "controls/NumSpinCtrl.h"
#include "platform/msgbox.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/user_locale.h"

using namespace plat;
using namespace plat::test;

namespace {

// One WM_KV_VALUE_ENTERED as a parent window received it. In these tests which is 0 for a spin
// click and for Enter in a cell edit, 1 for Enter in the numeric edit or on the spin, and 2 for
// Enter in the cell combo.
struct Entered {
    WPARAM which;
    LPARAM lParam;
    std::string text;  // the sender's text when the parent heard of it
    bool operator==(const Entered&) const = default;
};

// Holds a spin with a numeric edit as buddy, a second spin with a plain edit, and the two cell
// editors, and logs the notifications they send to their parent.
class NumDialog : public CDialog {
public:
    NumDialog() : CDialog(900) {}
    CNumEdit edit;
    CNumSpinCtrl spin;
    CEdit plainEdit;
    CNumSpinCtrl plainSpin;
    CKVEditProfile cellEdit;
    CKVProfileCombo cellCombo;
    std::vector<Entered> entered;
    CWnd* lastSender = nullptr;

    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 9005, edit);
        DDX_Control(dx, 9006, spin);
        DDX_Control(dx, 9007, plainEdit);
        DDX_Control(dx, 9008, plainSpin);
        DDX_Control(dx, 9009, cellEdit);
        DDX_Control(dx, 9010, cellCombo);
    }
    BOOL OnInitDialog() override {
        // Has to come first: the base class runs DoDataExchange, which ties the members to the
        // dialog's controls. Before that the spin and the edits have no window to work on.
        CDialog::OnInitDialog();
        // The buddy is set before range, step and value because these act on the edit: the spin's
        // SetValue shows up as the edit's text, and the range given here is what makes the edit
        // refuse 11.
        spin.SetBuddy(&edit);
        spin.SetRange(0, 10);
        spin.SetStep(0.5);
        spin.SetValue(2.5);
        plainSpin.SetBuddy(&plainEdit);
        plainEdit.SetWindowText("7");
        return TRUE;
    }
    BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        if (msg == WM_KV_VALUE_ENTERED) {
            // The message does not carry the text, so it is read from the window with the focus
            // while the message is being handled. An entry thus also shows whether the text was
            // already rewritten when the parent was told.
            CWnd* focus = GetFocus();
            entered.push_back({w, l, focus ? focus->GetWindowText() : ""});
            return TRUE;
        }
        return CDialog::OnWndMsg(msg, w, l, result);
    }
};

class NumEditTest : public GuiTest {};

TEST_F(NumEditTest, TheSpinStepsItsEditWithinTheRangeAndNotifies) {
    NumDialog dlg;
    RunModal(dlg, [&] {
        EXPECT_EQ(dlg.edit.GetWindowText(), "2.5");
        // Setting the value leaves the spin's own position at its centre; the value lives in the
        // edit, not in the position.
        EXPECT_EQ(dlg.spin.GetPos(), 500);
        ClickUpDown(&dlg.spin, true);
        EXPECT_EQ(dlg.edit.GetWindowText(), "3.0");
        EXPECT_EQ(dlg.spin.GetPos(), 501) << "a click moves the spin's own position by one";
        ClickUpDown(&dlg.spin, false);
        ClickUpDown(&dlg.spin, false);
        EXPECT_EQ(dlg.edit.GetValue(), 2.0);
        // Three clicks, three notifications: one for a click, whichever way it goes.
        ASSERT_EQ(dlg.entered.size(), 3u);
        EXPECT_EQ(dlg.entered[0].which, 0u);
        EXPECT_EQ(dlg.entered[0].lParam, 0);

        dlg.spin.SetValue(10);
        ClickUpDown(&dlg.spin, true);
        EXPECT_EQ(dlg.edit.GetValue(), 10.0) << "held at the maximum";
        EXPECT_FALSE(dlg.edit.SetValue(11));
        EXPECT_EQ(dlg.edit.GetWindowText(), "10.0");

        // Far more steps down than the spin has positions: it never stalls.
        dlg.spin.SetRange(0, 1000);
        dlg.spin.SetStep(1);
        dlg.spin.SetValue(700);
        // 600 steps down from position 500 would pass 0 if the position were not moved back to the
        // centre on the way. The value must still take every step: 700 - 600 = 100.
        for (int i = 0; i < 600; ++i) ClickUpDown(&dlg.spin, false);
        EXPECT_EQ(dlg.edit.GetValue(), 100.0);
        EXPECT_GT(dlg.spin.GetPos(), 0);

        // A spin whose buddy is a plain edit changes nothing and still notifies.
        dlg.entered.clear();
        ClickUpDown(&dlg.plainSpin, true);
        EXPECT_EQ(dlg.plainEdit.GetWindowText(), "7");
        // A plain edit has no number to offer, so the spin reads 0 even though the buddy shows 7.
        EXPECT_EQ(dlg.plainSpin.GetValue(), 0.0);
        EXPECT_EQ(dlg.entered.size(), 1u);

        dlg.entered.clear();
        Key(&dlg.spin, VK_RETURN);
        ASSERT_EQ(dlg.entered.size(), 1u);
        // Enter on the spin is told apart from a click, which sends 0.
        EXPECT_EQ(dlg.entered[0].which, 1u);
    });
}

// The edit takes every key, Tab included, but Escape: that stays the
// dialog's Cancel, also after a click on its spin, which leaves the focus
// in the edit.
TEST_F(NumEditTest, EscapeInTheEditCancelsTheDialogAlsoAfterAClickOnItsSpin) {
    for (bool spinClicked : {false, true}) {
        SCOPED_TRACE(spinClicked ? "spin clicked" : "edit");
        NumDialog dlg;
        const INT_PTR result = RunModal(dlg, [&] {
            if (spinClicked) ClickUpDown(&dlg.spin, true);
            // In a dialog Tab would normally move the focus on; here the edit must still have it
            // afterwards, or the Escape below would be tested on another control.
            Key(&dlg.edit, VK_TAB);
            EXPECT_EQ(CWnd::GetFocus(), &dlg.edit);
            Key(&dlg.edit, VK_ESCAPE);
            // Checked right after the key, inside the callback, so that it is Escape that ends the
            // dialog and not the end of the test's own steps.
            EXPECT_FALSE(dlg.IsModalLoopRunning());
        });
        EXPECT_EQ(result, IDCANCEL);
    }
}

TEST_F(NumEditTest, TypedAndPastedTextMustStayANumber) {
    NumDialog dlg;
    RunModal(dlg, [&] {
        Type(&dlg.edit, "x");
        EXPECT_EQ(dlg.edit.GetWindowText(), "2.5") << "a letter restores the number";
        // Start from -1, which is not a position in the text, so that the checks fail if GetSel
        // leaves them unset.
        int start = -1, end = -1;
        dlg.edit.GetSel(start, end);
        EXPECT_EQ(start, 0);
        // With the restored text selected, the next character typed replaces it.
        EXPECT_EQ(end, 3) << "with all of it selected";

        struct Case { const char* pasted; const char* shown; };
        // nan, inf and 0x10 are texts a C number parser would take, so the edit has to refuse them
        // by its own rule.
        const Case cases[] = {{"nan", "2.5"}, {"inf", "2.5"}, {"12abc", "2.5"}, {"0x10", "2.5"}, {"7.25", "7.25"}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pasted);
            for (bool byShiftInsert : {false, true}) {
                // Set again for both ways of pasting; otherwise the 7.25 from Ctrl+V would still
                // be there and Shift+Insert would pass without doing anything.
                dlg.edit.SetValue(2.5);
                QApplication::clipboard()->setText(c.pasted);
                dlg.edit.SetFocus();
                // All is selected so that the paste replaces the text. Inserted beside the old
                // 2.5, even 7.25 would not leave a number.
                dlg.edit.SetSel(0, -1);
                if (byShiftInsert) Key(&dlg.edit, VK_INSERT, Qt::ShiftModifier);
                else Key(&dlg.edit, 'V', Qt::ControlModifier);
                EXPECT_EQ(dlg.edit.GetWindowText(), c.shown) << (byShiftInsert ? "Shift+Insert" : "Ctrl+V");
            }
        }

        // Text set by the program is not put through the check for typed text, so the edit can be
        // emptied here although an empty text typed by the user would be restored.
        dlg.edit.SetWindowText("");
        Type(&dlg.edit, "-");
        EXPECT_EQ(dlg.edit.GetWindowText(), "-") << "a lone sign is kept while typing";
        EXPECT_EQ(dlg.edit.GetValue(), 0.0) << "and reads as the minimum";
        Type(&dlg.edit, "q");
        EXPECT_EQ(dlg.edit.GetWindowText(), "-") << "a text that was no number comes back as it was";
        // Puts the caret behind the sign, so the 3 is added to it whatever selection the restore
        // left.
        dlg.edit.SetSel(1, 1);
        Type(&dlg.edit, "3");
        EXPECT_EQ(dlg.edit.GetWindowText(), "-3");
        EXPECT_EQ(dlg.edit.GetValue(), 0.0) << "out of range: kept, read as the minimum";
    });
}

// Under a decimal comma the comma is the point, typed, by the keypad's
// decimal key (a comma or a point, by the keyboard) and pasted; the point
// stays one. An edit that holds no number keeps its comma.
TEST_F(NumEditTest, TheUsersDecimalSeparatorIsThePoint) {
    UserNumberLocale german("de_DE");
    // Without this locale on the machine the comma would not be the decimal separator and the
    // checks would mean nothing, so the test is skipped with the reason.
    if (!german.Available()) GTEST_SKIP() << german.Why();
    NumDialog dlg;
    RunModal(dlg, [&] {
        for (const char* typed : {"1,5", "1.5"}) {
            dlg.edit.SetWindowText("");
            Type(&dlg.edit, typed);
            EXPECT_EQ(dlg.edit.GetWindowText(), "1.5") << typed;
            EXPECT_EQ(dlg.edit.GetValue(), 1.5) << typed;
        }
        // The key and the text it yields are given separately, because the same keypad key can
        // deliver either character. Both must end up as a point.
        for (const auto& [key, text] : {std::pair{Qt::Key_Comma, ","}, std::pair{Qt::Key_Period, "."}}) {
            dlg.edit.SetWindowText("");
            Type(&dlg.edit, "2");
            KeyWithText(&dlg.edit, key, text, Qt::KeypadModifier);
            Type(&dlg.edit, "5");
            EXPECT_EQ(dlg.edit.GetWindowText(), "2.5") << "keypad " << text;
        }
        dlg.edit.SetFocus();
        dlg.edit.SetSel(0, -1);
        QApplication::clipboard()->setText("7,25");
        Key(&dlg.edit, 'V', Qt::ControlModifier);
        EXPECT_EQ(dlg.edit.GetWindowText(), "7.25") << "pasted";
        dlg.edit.SetSel(0, -1);
        Type(&dlg.edit, "1,2,");
        // After "1.2" the second comma would make "1.2.", which is no number, so the edit puts its
        // value back. It does so with two decimals, left over from the 7.25 pasted before, hence
        // "1.20" and not "1.2".
        EXPECT_EQ(dlg.edit.GetWindowText(), "1.20") << "no number: the second comma refused";

        dlg.cellEdit.SetWindowText("");
        Type(&dlg.cellEdit, "a,b");
        EXPECT_EQ(dlg.cellEdit.GetWindowText(), "a,b") << "a text edit keeps its comma";
    });
}

TEST_F(NumEditTest, EnterWritesBackWithTheFewestDecimalsAndNotifies) {
    NumDialog dlg;
    RunModal(dlg, [&] {
        // Widened from 0..10 so that the 12 further down is in range and does not read as the
        // minimum.
        dlg.spin.SetRange(0, 100);
        dlg.edit.SetValue(1.125);
        dlg.edit.SetValue(2);
        EXPECT_EQ(dlg.edit.GetWindowText(), "2.000") << "digits only grow";
        Key(&dlg.edit, VK_RETURN);
        EXPECT_EQ(dlg.edit.GetWindowText(), "2");
        ASSERT_EQ(dlg.entered.size(), 1u);
        // The logged text is already "2", which shows that Enter rewrites the edit before it tells
        // the parent.
        EXPECT_EQ(dlg.entered[0], (Entered{1, 0, "2"}));

        dlg.edit.SetWindowText(" 12 ");
        EXPECT_EQ(dlg.edit.GetValue(), 12.0);
        dlg.edit.SetWindowText("12abc");
        // Nothing is restored after SetWindowText; the text stays wrong and just reads as the
        // minimum 0.
        EXPECT_EQ(dlg.edit.GetValue(), 0.0);

        // Created before the edit becomes verbose, so that the box raised by the letter is
        // recorded in Shown().
        MessageBoxScript boxes;
        dlg.edit.SetVerbose(true);
        dlg.edit.SetValue(5);
        Type(&dlg.edit, "z");
        // Exactly one box: putting the old text back must not count as another wrong entry.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "Characters must be a number.\n");
        EXPECT_EQ(boxes.Shown()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
    });
}

// Leaving the edit or pressing Enter writes a valid number back reformatted;
// a text out of range or a lone sign becomes the minimum, unless the dialog
// checks the text itself: then it stays as typed (and Enter still notifies).
TEST_F(NumEditTest, AnInvalidTextBecomesTheMinimumUnlessTheDialogChecksIt) {
    struct Case {
        bool keepsInvalid;
        const char* typed;
        const char* shown;
    };
    // 12 lies above the dialog's maximum of 10 and still becomes 0, the minimum, not the nearest
    // bound. The valid 7.50 is reformatted to 7.5 with either setting, so the flag matters only
    // for invalid text.
    const Case cases[] = {{false, "7.50", "7.5"}, {false, "12", "0"},   {false, "-", "0"},
                          {true, "7.50", "7.5"},  {true, "12", "12"},   {true, "-", "-"}};
    for (bool byEnter : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (c.keepsInvalid ? " checked by the dialog" : "") +
                         (byEnter ? ", Enter" : ", focus lost"));
            // A new dialog for every case, because the decimals grown and the flag set in one case
            // would carry over into the next.
            NumDialog dlg;
            RunModal(dlg, [&] {
                dlg.edit.SetKeepsInvalidText(c.keepsInvalid);
                dlg.edit.SetWindowText("");
                Type(&dlg.edit, c.typed);
                if (byEnter) Key(&dlg.edit, VK_RETURN);
                else dlg.plainEdit.SetFocus();
                EXPECT_EQ(dlg.edit.GetWindowText(), c.shown);
                // Both ways rewrite the text, but only Enter notifies the parent; losing the focus
                // does so silently.
                EXPECT_EQ(dlg.entered.size(), byEnter ? 1u : 0u);
            });
        }
}

// A plain window (no dialog keys) that hosts a profile cell edit.
class CellOwner : public CWnd {
public:
    std::vector<Entered> entered;
    BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        if (msg == WM_KV_VALUE_ENTERED) {
            // Text of the focused window at the time of the message, or empty when nothing has the
            // focus, as in NumDialog.
            entered.push_back({w, l, GetFocus() ? GetFocus()->GetWindowText() : ""});
            return TRUE;
        }
        return CWnd::OnWndMsg(msg, w, l, result);
    }
};

TEST_F(NumEditTest, TheProfileCellEditorsReportEnter) {
    CellOwner owner;
    // The owner needs its window first, since the cell edit is created as its child and sends its
    // notification there.
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "Grid", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 60), nullptr, 0));
    CKVEditProfile cell;
    ASSERT_TRUE(cell.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(5, 5, 120, 25), &owner, 1));
    Type(&cell, "abc");
    Key(&cell, VK_DOWN);
    EXPECT_TRUE(owner.entered.empty()) << "other keys never notify";
    Key(&cell, VK_RETURN);
    // Compares the whole list, so a second notification for the same Enter would fail as well.
    EXPECT_EQ(owner.entered, (std::vector<Entered>{{0, 0, "abc"}}));
    owner.DestroyWindow();

    NumDialog dlg;
    RunModal(dlg, [&] {
        // Down may change the choice in the list, but that alone is not an entered value.
        Key(&dlg.cellCombo, VK_DOWN);
        EXPECT_TRUE(dlg.entered.empty());
        dlg.cellCombo.SetWindowText("Odd");
        Key(&dlg.cellCombo, VK_RETURN);
        ASSERT_EQ(dlg.entered.size(), 1u);
        EXPECT_EQ(dlg.entered[0].which, 2u);
        EXPECT_EQ(dlg.entered[0].lParam, 0);
        EXPECT_TRUE(dlg.IsModalLoopRunning()) << "the choice list takes Enter; the dialog's OK does not";
        Type(&dlg.cellEdit, "x");
        Key(&dlg.cellEdit, VK_RETURN);
        ASSERT_EQ(dlg.entered.size(), 2u) << "the cell edit takes Enter in a dialog too";
        // The kind is 0 as under the plain window: the cell edit reports the same whether or not
        // its parent is a dialog.
        EXPECT_EQ(dlg.entered[1], (Entered{0, 0, "x"}));
        EXPECT_TRUE(dlg.IsModalLoopRunning());
        Key(&dlg.cellEdit, VK_DOWN);
        EXPECT_EQ(dlg.entered.size(), 2u);
    });
}

}  // namespace
