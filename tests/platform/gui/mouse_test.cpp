// The mouse as people use it on every kind of control: a double-click
// reaches the window procedure once per Qt event (Qt's own double-click
// handler presses again, which must not come back to us), the wheel acts
// only on the control with the focus, a slider's press ends at the release
// however the release goes, a click on its groove pages and only the left
// button moves it, and an up-down's arrows leave the focus with its buddy.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "guitest.h"
#include "platform/gui/bridge.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/statusbar.h"
#include "platform/message.h"
#include "platform/msgbox.h"

using namespace plat;
using namespace plat::test;

namespace {

// Dialog 100 of the test resources holds one control of every kind; a
// status bar joins them below the buttons. The parent notes every scroll
// and notification its controls send.
class EveryControl : public CDialog {
public:
    EveryControl() : CDialog(100) {}
    CStatusBar m_status;
    struct Note {
        UINT msg;
        int id;
        int code;
        bool operator==(const Note&) const = default;
    };
    std::vector<Note> notes;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        static const UINT panes[] = {ID_SEPARATOR};
        m_status.Create(this);
        m_status.SetIndicators(panes, 1);
        CRect client;
        GetClientRect(&client);
        m_status.MoveWindow(0, client.bottom - 20, client.Width(), 20);
        auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider));
        slider->SetRange(1, 15);
        slider->SetPos(8);
        auto* list = static_cast<CListBox*>(GetDlgItem(kListBox));
        for (int i = 0; i < 12; ++i) list->AddString("line " + std::to_string(i));
        return TRUE;
    }
    BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        if (msg == WM_COMMAND) notes.push_back({msg, LOWORD(w), HIWORD(w)});
        if (msg == WM_HSCROLL) notes.push_back({msg, CWnd::FromHandle(LParamToHwnd(l))->GetDlgCtrlID(), LOWORD(w)});
        if (msg == WM_NOTIFY) {
            const auto* h = reinterpret_cast<const NMHDR*>(l);
            notes.push_back({msg, static_cast<int>(h->idFrom), static_cast<int>(h->code)});
        }
        return CDialog::OnWndMsg(msg, w, l, result);
    }
    std::vector<Note> Of(int id) const {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.id == id) out.push_back(n);
        return out;
    }
    CSliderCtrl* Slider() { return static_cast<CSliderCtrl*>(GetDlgItem(kSlider)); }

    static constexpr int kPortCombo = 1004, kParityCombo = 1006, kSlider = 1011, kListBox = 1019;
};

// The mouse-button messages that reach each window's procedure, in order
// (the input filter sees every one that is dispatched).
class ButtonMessages {
public:
    ButtonMessages() {
        SetMessageFilter([this](const Msg& m) {
            if (m.message >= WM_LBUTTONDOWN && m.message <= WM_MBUTTONDBLCLK) seen[m.hwnd.id].push_back(m.message);
            return false;
        });
    }
    ~ButtonMessages() { SetMessageFilter({}); }
    std::map<uint32_t, std::vector<UINT>> seen;
};

// A move of the pointer over the slider's widget with the buttons given.
void MoveOver(CSliderCtrl* slider, QPoint at, Qt::MouseButtons buttons) {
    QWidget* w = slider->GetWidget();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    Flush();
}

// Presses the slider's thumb and drags it by `dx` pixels in four moves,
// the button held.
void PressAndDrag(CSliderCtrl* slider, int dx) {
    const QPoint thumb = SliderThumb(slider);
    QTest::mousePress(slider->GetWidget(), Qt::LeftButton, Qt::NoModifier, thumb);
    for (int i = 1; i <= 4; ++i) MoveOver(slider, thumb + QPoint(dx * i / 4, 0), Qt::LeftButton);
}

int Count(const std::vector<EveryControl::Note>& notes, UINT msg, int code) {
    int n = 0;
    for (const auto& note : notes) n += note.msg == msg && note.code == code;
    return n;
}

class Mouse : public GuiTest {};

TEST_F(Mouse, ADoubleClickReachesEveryKindOfControlOncePerEvent) {
    EveryControl dlg;
    RunModal(dlg, [&] {
        std::vector<CWnd*> windows = dlg.GetChildren();
        windows.push_back(&dlg);
        ASSERT_GT(windows.size(), 20u);
        for (CWnd* c : windows) {
            SCOPED_TRACE(c->GetClassName() + " " + std::to_string(c->GetDlgCtrlID()));
            ButtonMessages messages;
            DoubleClick(c);
            ASSERT_TRUE(IsWindow(dlg.m_hWnd));
            // Qt: press, release, press, double-click, release. A class
            // without double-clicks has had the second press as a press.
            const std::string cls = ToLower(c->GetClassName());
            const bool takesDoubleClicks = cls != "msctls_trackbar32" && cls != "msctls_updown32" && cls != "msctls_progress32";
            const std::vector<UINT> expected =
                takesDoubleClicks ? std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP}
                                  : std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
            EXPECT_EQ(messages.seen[c->m_hWnd.id], expected);
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();  // a combo's list
            Flush();
        }
    });
}

TEST_F(Mouse, TheSliderTakesADoubleClickAsTwoClicksThatEachEndTheirMove) {
    EveryControl dlg;
    RunModal(dlg, [&] {
        const QPoint thumb = SliderThumb(dlg.Slider());
        dlg.notes.clear();
        QWidget* w = dlg.Slider()->GetWidget();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, thumb);
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, thumb);
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, thumb);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, thumb);
        Flush();
        const auto notes = dlg.Of(EveryControl::kSlider);
        EXPECT_EQ(Count(notes, WM_NOTIFY, static_cast<int>(NM_RELEASEDCAPTURE)), 2);
        EXPECT_EQ(Count(notes, WM_HSCROLL, TB_ENDTRACK), 2);
        EXPECT_EQ(dlg.Slider()->GetPos(), 8);
    });
}

// The wheel changes a combo's selection or a slider's position only while
// the control has the focus; a list scrolls under the pointer.
TEST_F(Mouse, TheWheelActsOnTheControlWithTheFocusOnly) {
    EveryControl dlg;
    RunModal(dlg, [&] {
        auto* parity = static_cast<CComboBox*>(dlg.GetDlgItem(EveryControl::kParityCombo));
        auto* port = static_cast<CComboBox*>(dlg.GetDlgItem(EveryControl::kPortCombo));
        parity->SetCurSel(0);
        port->SetCurSel(0);
        dlg.GetDlgItem(1002)->SetFocus();  // the name edit
        Flush();
        dlg.notes.clear();
        for (CWnd* c : {static_cast<CWnd*>(parity), static_cast<CWnd*>(port), static_cast<CWnd*>(dlg.Slider())}) Wheel(c, -1);
        EXPECT_TRUE(dlg.notes.empty()) << "an unfocused control changed by the wheel";
        EXPECT_EQ(parity->GetCurSel(), 0);
        EXPECT_EQ(port->GetCurSel(), 0);
        EXPECT_EQ(dlg.Slider()->GetPos(), 8);

        // With the focus: a notch toward the user is the next item, as Down.
        for (CComboBox* combo : {parity, port}) {
            combo->SetFocus();
            Flush();
            dlg.notes.clear();
            Wheel(combo, -1);
            EXPECT_EQ(combo->GetCurSel(), 1);
            EXPECT_EQ(Count(dlg.Of(combo->GetDlgCtrlID()), WM_COMMAND, CBN_SELCHANGE), 1);
        }
        // A slider's notch is a line step that ends its move, as a key's.
        dlg.Slider()->SetFocus();
        Flush();
        dlg.notes.clear();
        Wheel(dlg.Slider(), -1);
        EXPECT_EQ(dlg.Slider()->GetPos(), 9);
        Wheel(dlg.Slider(), 2);
        EXPECT_EQ(dlg.Slider()->GetPos(), 7);
        const std::vector<EveryControl::Note> expected = {
            {WM_HSCROLL, EveryControl::kSlider, TB_LINEDOWN}, {WM_HSCROLL, EveryControl::kSlider, TB_ENDTRACK},
            {WM_HSCROLL, EveryControl::kSlider, TB_LINEUP},   {WM_HSCROLL, EveryControl::kSlider, TB_LINEUP},
            {WM_HSCROLL, EveryControl::kSlider, TB_ENDTRACK}};
        EXPECT_EQ(dlg.Of(EveryControl::kSlider), expected);

        // A list scrolls under the pointer, the focus elsewhere.
        CWnd* list = dlg.GetDlgItem(EveryControl::kListBox);
        EXPECT_EQ(list->GetScrollPos(SB_VERT), 0);
        Wheel(list, -1);
        EXPECT_GT(list->GetScrollPos(SB_VERT), 0);
    });
}

// However the release goes, the press ends once, with the value under it,
// and nothing moves the thumb afterwards.
TEST_F(Mouse, ASliderPressEndsAtTheReleaseHoweverTheReleaseGoes) {
    struct Case {
        const char* how;
        std::function<void(EveryControl&)> release;
    };
    const std::vector<Case> cases = {
        {"at the slider",
         [](EveryControl& dlg) {
             QTest::mouseRelease(dlg.Slider()->GetWidget(), Qt::LeftButton, Qt::NoModifier,
                                 SliderThumb(dlg.Slider()));
         }},
        {"missed: the next move comes with the button up",
         [](EveryControl& dlg) { MoveOver(dlg.Slider(), SliderThumb(dlg.Slider()), Qt::NoButton); }},
        {"handed to another widget",
         [](EveryControl& dlg) {
             QTest::mouseRelease(dlg.GetDlgItem(1002)->GetWidget(), Qt::LeftButton, Qt::NoModifier);
         }},
        {"dropped while a box blocks the window",
         [](EveryControl& dlg) {
             AfxMessageBox("The link is lost.", MB_OK);
             QTest::mouseRelease(dlg.Slider()->GetWidget(), Qt::LeftButton, Qt::NoModifier, SliderThumb(dlg.Slider()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        EveryControl dlg;
        MessageBoxWatch boxes([](QMessageBox* box) { AnswerBox(box, QMessageBox::Ok); });
        RunModal(dlg, [&] {
            dlg.notes.clear();
            PressAndDrag(dlg.Slider(), 40);
            const int dragged = dlg.Slider()->GetPos();
            ASSERT_GT(dragged, 8);
            c.release(dlg);
            Flush();
            const auto notes = dlg.Of(EveryControl::kSlider);
            EXPECT_EQ(Count(notes, WM_NOTIFY, static_cast<int>(NM_RELEASEDCAPTURE)), 1);
            EXPECT_EQ(Count(notes, WM_HSCROLL, TB_THUMBPOSITION), 1);
            EXPECT_EQ(Count(notes, WM_HSCROLL, TB_ENDTRACK), 1);
            EXPECT_EQ(dlg.Slider()->GetPos(), dragged);
            // The pointer goes on, with or without a button: the thumb stays.
            MoveOver(dlg.Slider(), SliderThumb(dlg.Slider()) + QPoint(60, 0), Qt::NoButton);
            MoveOver(dlg.Slider(), SliderThumb(dlg.Slider()) + QPoint(60, 0), Qt::LeftButton);
            EXPECT_EQ(dlg.Slider()->GetPos(), dragged);
            EXPECT_EQ(Count(dlg.Of(EveryControl::kSlider), WM_NOTIFY, static_cast<int>(NM_RELEASEDCAPTURE)), 1);
        });
    }
}

// Each button on a slider's groove, where the groove is drawn (the middle
// of the control, tick marks below it): the left button pages toward the
// pointer by the page size and the move ends at the release, as a drag's
// does; the middle and the right button move nothing.
TEST_F(Mouse, AClickOnASlidersGroovePagesWithTheLeftButtonOnly) {
    struct Case {
        const char* how;
        Qt::MouseButton button;
        int side;  // -1 left of the thumb, +1 right of it
        int pos;
        std::vector<int> codes;  // the slider's scroll codes, then NM_RELEASEDCAPTURE (-1)
    };
    const std::vector<Case> cases = {
        {"left button, right of the thumb", Qt::LeftButton, 1, 9, {TB_PAGEDOWN, TB_ENDTRACK, -1}},
        {"left button, left of the thumb", Qt::LeftButton, -1, 7, {TB_PAGEUP, TB_ENDTRACK, -1}},
        {"middle button", Qt::MiddleButton, 1, 8, {}},
        {"right button", Qt::RightButton, -1, 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        EveryControl dlg;
        RunModal(dlg, [&] {
            dlg.Slider()->SetPageSize(1);
            QWidget* w = dlg.Slider()->GetWidget();
            const QPoint at(SliderThumb(dlg.Slider()).x() + c.side * w->width() / 4, w->height() / 2);
            dlg.notes.clear();
            QTest::mouseClick(w, c.button, Qt::NoModifier, at);
            Flush();
            EXPECT_EQ(dlg.Slider()->GetPos(), c.pos);
            std::vector<int> codes;
            for (const EveryControl::Note& n : dlg.Of(EveryControl::kSlider))
                codes.push_back(n.msg == WM_NOTIFY && n.code == static_cast<int>(NM_RELEASEDCAPTURE) ? -1 : n.code);
            EXPECT_EQ(codes, c.codes);
        });
    }
}

// A click on an up-down's arrow leaves the focus with its buddy, whose
// value the click steps; an up-down without a buddy takes the focus.
TEST_F(Mouse, AnUpDownsArrowsLeaveTheFocusWithItsBuddy) {
    EveryControl dlg;
    RunModal(dlg, [&] {
        auto* spin = static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(1015));
        CWnd* buddy = dlg.GetDlgItem(1014);
        ASSERT_EQ(spin->GetBuddy(), buddy);
        spin->SetRange32(0, 10);
        spin->SetPos(3);
        dlg.GetDlgItem(1002)->SetFocus();
        ClickUpDown(spin, true);
        EXPECT_EQ(CWnd::GetFocus(), buddy);
        EXPECT_EQ(buddy->GetWindowText(), "4");
        ClickUpDown(spin, true);
        EXPECT_EQ(CWnd::GetFocus(), buddy);
        EXPECT_EQ(buddy->GetWindowText(), "5");
        spin->SetBuddy(nullptr);
        ClickUpDown(spin, false);
        EXPECT_EQ(CWnd::GetFocus(), spin);
        EXPECT_EQ(spin->GetPos(), 4);
    });
}

}  // namespace
