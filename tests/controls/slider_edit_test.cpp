// The slider/edit pair in a dialog, driven by real mouse and key events:
// what commits a value, what its notification carries, and what never opens
// a message box.
#include <gtest/gtest.h>

#include <QMessageBox>

#include "controls/KVMessages.h"
#include "controls/KVSEdit.h"
#include "tests/platform/gui/guitest.h"
#include "platform/msgbox.h"

using namespace plat;
using namespace plat::test;

namespace {

struct Entered {
    WPARAM id;
    LPARAM value;
    bool operator==(const Entered&) const = default;
};

// A time pair (notify id 101, range 1..15) and a number-table pair (102,
// scale 100, "%.2lf", range 1..13), committed on the slider's capture release
// as the program's owners do.
class PairDialog : public CDialog {
public:
    PairDialog() : CDialog(900) {}
    CKVSlider timeSlider, numberSlider;
    CKVSEdit timeEdit, numberEdit;
    std::vector<Entered> entered;

    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 9001, timeSlider);
        DDX_Control(dx, 9002, timeEdit);
        DDX_Control(dx, 9003, numberSlider);
        DDX_Control(dx, 9004, numberEdit);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        timeEdit.SetSlider(this, 9001);
        timeEdit.InitSlider();
        timeEdit.SetID(101);
        timeSlider.SetMode(kSliderTimeScale);
        timeSlider.SetRange(1, 15);
        timeSlider.SetPos(5);
        numberEdit.SetSlider(this, 9003);
        numberEdit.InitSlider();
        numberEdit.SetID(102);
        numberSlider.SetMode(kSliderNumberTable);
        numberSlider.SetNumberFormat("%.2lf");
        numberSlider.SetScale(100);
        numberSlider.SetRange(1, 13);
        numberSlider.SetPos(1);
        return TRUE;
    }
    BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        if (msg == WM_KV_VALUE_ENTERED) {
            entered.push_back({w, l});
            return TRUE;
        }
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == NM_RELEASEDCAPTURE) {
            if (w == 9001) timeEdit.CommitValue();
            if (w == 9003) numberEdit.CommitValue();
        }
        return CDialog::OnWndMsg(msg, w, l, result);
    }
};

void Retype(CEdit& edit, const std::string& text) {
    edit.SetWindowText("");
    Type(&edit, text);
    Key(&edit, VK_RETURN);
}

class SliderEditPair : public GuiTest {};

TEST_F(SliderEditPair, CommitsOnEnterCaptureReleaseTheKeyboardsEndOfScrollAndAWheelNotch) {
    PairDialog dlg;
    MessageBoxScript boxes;
    const INT_PTR result = RunModal(dlg, [&] {
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "10 s") << "the start position's text";

        Retype(dlg.timeEdit, "90");
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "90 s");
        EXPECT_EQ(dlg.timeSlider.GetPos(), 9);
        EXPECT_EQ(dlg.timeEdit.GetValue(), 90);
        EXPECT_EQ(dlg.entered, (std::vector<Entered>{{101, 90}}));
        EXPECT_TRUE(dlg.IsModalLoopRunning()) << "the edit takes Enter; the dialog's OK does not";

        dlg.entered.clear();
        DragSlider(&dlg.timeSlider, 12);
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "10 min");
        EXPECT_EQ(dlg.entered, (std::vector<Entered>{{101, 600}})) << "once, on the capture release";

        dlg.entered.clear();
        Key(&dlg.timeSlider, VK_RIGHT);
        EXPECT_EQ(dlg.timeSlider.GetPos(), 13);
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "15 min");
        EXPECT_EQ(dlg.entered, (std::vector<Entered>{{101, 900}})) << "a keyboard move commits at its end";
        Key(&dlg.timeSlider, VK_HOME);
        EXPECT_EQ(dlg.entered.back(), (Entered{101, 1}));

        // A wheel notch over the focused slider is a line step, committed as
        // the edit shows it.
        dlg.entered.clear();
        Wheel(&dlg.timeSlider, -1);
        EXPECT_EQ(dlg.timeSlider.GetPos(), 2);
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "2 s");
        EXPECT_EQ(dlg.entered, (std::vector<Entered>{{101, 2}}));

        // A held arrow key: Qt's auto-repeat release/press pairs, flagged or
        // not, are no end of the move; one commit when the key is let go, of
        // where it stopped. Values the program sets meanwhile (a device's
        // answer) do not move the slider under the key.
        for (const bool flagged : {true, false}) {
            SCOPED_TRACE(flagged ? "flagged pairs" : "unflagged pairs");
            Key(&dlg.timeSlider, VK_HOME);
            dlg.entered.clear();
            std::vector<bool> taken;
            HoldKey(&dlg.timeSlider, VK_RIGHT, 6, flagged, 40, [&] { taken.push_back(dlg.timeEdit.SetValue(1)); });
            EXPECT_EQ(taken, std::vector<bool>(6, true));
            EXPECT_EQ(dlg.timeSlider.GetPos(), 8);
            EXPECT_EQ(dlg.timeEdit.GetWindowText(), "1 min");
            EXPECT_EQ(dlg.entered, (std::vector<Entered>{{101, 60}}));
            EXPECT_TRUE(dlg.timeEdit.SetValue(1));  // let go: the program's values show again
            EXPECT_EQ(dlg.timeSlider.GetPos(), 1);
        }

        dlg.entered.clear();
        Retype(dlg.numberEdit, "1.13");
        EXPECT_EQ(dlg.entered, (std::vector<Entered>{{102, 113}})) << "a shown value reads back unchanged";
        EXPECT_EQ(dlg.numberEdit.GetWindowText(), "1.13");
        EXPECT_TRUE(boxes.Shown().empty());
        ClickDlgItem(&dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
}

// A click on the groove pages one position toward the pointer (the page
// size is 1) and commits there, as a drag's release does; the middle button
// moves nothing and commits nothing, on either side of the thumb.
TEST_F(SliderEditPair, AClickOnTheGroovePagesOnePositionAndCommits) {
    struct Case {
        const char* how;
        bool middle;
        int side;  // -1 left of the thumb, +1 right of it
        int pos;
        const char* text;
        std::vector<Entered> entered;
    };
    const Case cases[] = {
        {"left button, right of the thumb", false, 1, 6, "15 s", {{101, 15}}},
        {"left button, left of the thumb", false, -1, 4, "5 s", {{101, 5}}},
        {"middle button, right of the thumb", true, 1, 5, "10 s", {}},
        {"middle button, left of the thumb", true, -1, 5, "10 s", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        PairDialog dlg;
        RunModal(dlg, [&] {
            CRect client;
            dlg.timeSlider.GetClientRect(&client);
            const CPoint at(SliderThumb(&dlg.timeSlider).x() + c.side * client.Width() / 4, client.Height() / 2);
            if (c.middle) MiddleClick(&dlg.timeSlider, at);
            else Click(&dlg.timeSlider, at);
            EXPECT_EQ(dlg.timeSlider.GetPos(), c.pos);
            EXPECT_EQ(dlg.timeEdit.GetWindowText(), c.text);
            EXPECT_EQ(dlg.entered, c.entered);
        });
    }
}

TEST_F(SliderEditPair, ARejectedTextShowsItsBoxAndNotifiesNobody) {
    PairDialog dlg;
    MessageBoxScript boxes;
    RunModal(dlg, [&] {
        Retype(dlg.timeEdit, "2 min");
        ASSERT_EQ(dlg.entered, (std::vector<Entered>{{101, 120}}));
        struct Case { const char* text; const char* message; };
        const Case cases[] = {{"5x", "You must give time unit s or min."},
                              {"3601", "Given value is out of range."},
                              {"99999999999999999999 min", "Given value is out of range."}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            boxes.Clear();
            Retype(dlg.timeEdit, c.text);
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].text, c.message);
            EXPECT_EQ(dlg.timeEdit.GetWindowText(), c.text) << "the text stays as typed";
            EXPECT_EQ(dlg.timeEdit.GetValue(), 120);
            EXPECT_EQ(dlg.timeSlider.GetPos(), 9);
            EXPECT_EQ(dlg.timeSlider.GetNumberValue(), kNoNumberValue);
        }
        EXPECT_EQ(dlg.entered.size(), 1u) << "a failure never arrives as a committed value";

        boxes.Clear();
        Retype(dlg.numberEdit, "abc");
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "You must give a number.");
        EXPECT_EQ(dlg.entered.size(), 1u);
    });
}

TEST_F(SliderEditPair, ValuesTheProgramSetsNeverOpenABox) {
    PairDialog dlg;
    MessageBoxScript boxes;
    RunModal(dlg, [&] {
        EXPECT_TRUE(dlg.timeEdit.SetValue(120));
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "2 min");
        EXPECT_EQ(dlg.timeSlider.GetPos(), 9);
        EXPECT_EQ(dlg.timeEdit.GetValue(), 120);

        EXPECT_FALSE(dlg.timeEdit.SetValue(7200)) << "a device value outside the range";
        EXPECT_FALSE(dlg.timeEdit.SetValue(0));
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "2 min");
        EXPECT_EQ(dlg.timeEdit.GetValue(), 120);
        EXPECT_EQ(dlg.timeSlider.GetPos(), 9);

        EXPECT_TRUE(dlg.numberEdit.SetValue(1250));
        EXPECT_EQ(dlg.numberEdit.GetWindowText(), "12.50");
        EXPECT_EQ(dlg.numberSlider.GetPos(), 5);
        EXPECT_FALSE(dlg.numberEdit.SetValue(50));

        // ShowValue shows and keeps a value the range rejects, as it is; the
        // slider stays. Taken values are shown as SetValue shows them.
        EXPECT_FALSE(dlg.timeEdit.ShowValue(0));
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "0 s");
        EXPECT_EQ(dlg.timeEdit.GetValue(), 0);
        EXPECT_EQ(dlg.timeSlider.GetPos(), 9);
        EXPECT_FALSE(dlg.numberEdit.ShowValue(50));
        EXPECT_EQ(dlg.numberEdit.GetWindowText(), "0.50");
        EXPECT_EQ(dlg.numberEdit.GetValue(), 50);
        EXPECT_TRUE(dlg.timeEdit.ShowValue(90));
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "90 s");
        EXPECT_EQ(dlg.timeSlider.GetPos(), 9);
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_TRUE(dlg.entered.empty()) << "setting a value is no commit";
    });
}

TEST_F(SliderEditPair, NotifyIdZeroNeverNotifiesAndTabMovesOn) {
    PairDialog dlg;
    RunModal(dlg, [&] {
        dlg.timeEdit.SetID(0);
        Retype(dlg.timeEdit, "30");
        EXPECT_EQ(dlg.timeEdit.GetValue(), 30);
        DragSlider(&dlg.timeSlider, 3);
        EXPECT_EQ(dlg.timeEdit.GetValue(), 3);
        EXPECT_TRUE(dlg.entered.empty());

        Key(&dlg.timeEdit, VK_TAB);
        EXPECT_EQ(CWnd::GetFocus(), &dlg.numberSlider);
        Key(&dlg.numberEdit, VK_TAB, Qt::ShiftModifier);
        EXPECT_EQ(CWnd::GetFocus(), &dlg.numberSlider);
    });
}

// A pair whose owner acts on each commit: a text typed and left without
// Enter (Tab, a click on another control) goes back to what the edit shows
// for its value, the program's or the last commit's, and commits nothing. A
// rejected text stays while its box has the focus, and goes when the edit is
// left. A pair that does not put back keeps what is typed.
TEST_F(SliderEditPair, LeavingWithoutACommitPutsBackTheValuesText) {
    PairDialog dlg;
    RunModal(dlg, [&] {
        dlg.timeEdit.SetPutsBackOnLeave(true);
        dlg.timeEdit.SetValue(90);
        auto typeOver = [](CKVSEdit& edit, const std::string& text) {
            edit.SetFocus();
            edit.SetSel(0, -1);
            Type(&edit, text);
        };
        typeOver(dlg.timeEdit, "45");
        Key(&dlg.timeEdit, VK_TAB);
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "90 s") << "left by Tab";
        typeOver(dlg.timeEdit, "45");
        Click(&dlg.numberEdit);
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "90 s") << "left by a click";
        EXPECT_EQ(dlg.timeSlider.GetPos(), 9);
        EXPECT_EQ(dlg.timeEdit.GetValue(), 90);
        EXPECT_TRUE(dlg.entered.empty());

        typeOver(dlg.timeEdit, "2 min");
        Key(&dlg.timeEdit, VK_RETURN);
        typeOver(dlg.timeEdit, "45");
        Key(&dlg.timeEdit, VK_TAB);
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "2 min") << "the commit's text";
        EXPECT_EQ(dlg.entered, (std::vector<Entered>{{101, 120}}));

        {
            MessageBoxWatch box([&](QMessageBox* shown) {
                EXPECT_EQ(dlg.timeEdit.GetWindowText(), "5x");
                AnswerBox(shown, QMessageBox::Ok);
            });
            typeOver(dlg.timeEdit, "5x");
            Key(&dlg.timeEdit, VK_RETURN);
            ASSERT_EQ(box.Texts().size(), 1u);
        }
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "5x") << "the box took the focus and gave it back";
        dlg.timeEdit.SetFocus();
        Key(&dlg.timeEdit, VK_TAB);
        EXPECT_EQ(dlg.timeEdit.GetWindowText(), "2 min");
        EXPECT_EQ(dlg.entered.size(), 1u);

        typeOver(dlg.numberEdit, "12.5");
        Key(&dlg.numberEdit, VK_TAB);
        EXPECT_EQ(dlg.numberEdit.GetWindowText(), "12.5") << "its owner reads the text";
    });
}

// The edit takes every key but Escape, which stays the dialog's Cancel, also
// after a click into the edit (the focus there).
TEST_F(SliderEditPair, EscapeInTheEditCancelsTheDialog) {
    PairDialog dlg;
    const INT_PTR result = RunModal(dlg, [&] {
        Click(&dlg.timeEdit);
        ASSERT_EQ(CWnd::GetFocus(), &dlg.timeEdit);
        Key(&dlg.timeEdit, VK_ESCAPE);
        EXPECT_FALSE(dlg.IsModalLoopRunning());
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(dlg.entered.empty()) << "nothing committed";
}

}  // namespace
