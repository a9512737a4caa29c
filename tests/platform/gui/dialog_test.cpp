// Dialogs from templates: layout, pictures, and the dialog keys driven by
// real Qt key and mouse events.
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>

#include "guitest.h"
#include "platform/clock.h"
#include "platform/gui/dialog.h"
#include "platform/text.h"
#include "platform/gui/resource.h"
#include "platform/gui/dlgtemplate.h"
#include "platform/message.h"
#include "platform/thread.h"

using namespace plat;
using namespace plat::test;

namespace {

// A control that wants every key (as the Parts' slider edits do) and records them.
template <class Control>
class AllKeys : public Control {
public:
    std::vector<UINT> keys;
    UINT OnGetDlgCode() override { return Control::OnGetDlgCode() | DLGC_WANTALLKEYS; }
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override {
        keys.push_back(ch);
        Control::OnKeyDown(ch, repeat, flags);
    }
};
using AllKeysEdit = AllKeys<CEdit>;

class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(100) {}
    CEdit m_name;
    AllKeysEdit m_interval;
    std::vector<int> clicked;  // BN_CLICKED of the dialog's own buttons
    int oks = 0;
    int cancels = 0;

    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 1002, m_name);
        DDX_Control(dx, 1012, m_interval);
    }
    BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED && LOWORD(w) == 1021) {
            clicked.push_back(LOWORD(w));
            return TRUE;
        }
        return CDialog::OnWndMsg(msg, w, l, result);
    }
    void OnOK() override {
        ++oks;
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++cancels;
        CDialog::OnCancel();
    }
};

class Dialogs : public GuiTest {};

CRect ClientRectOf(CWnd* control) {
    CRect r;
    control->GetWindowRect(&r);
    control->GetParent()->ScreenToClient(&r);
    return r;
}

TEST_F(Dialogs, ShowControlsWhereTheTemplatePutsThem) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(100));
    dlg.ShowWindow(SW_SHOW);
    Flush();
    const CSize base(6, 13);
    CRect client;
    dlg.GetClientRect(&client);
    EXPECT_EQ(client.Size(), DialogUnitsToPixels(CRect(0, 0, 300, 186), base).Size());
    struct Case {
        int id;
        CRect dlu;
    };
    const Case cases[] = {
        {1001, CRect(14, 20, 54, 28)},   {1002, CRect(60, 18, 140, 30)},  {1007, CRect(14, 68, 114, 78)},
        {1011, CRect(154, 17, 254, 35)}, {1017, CRect(7, 112, 293, 160)}, {1021, CRect(7, 166, 57, 180)},
        {IDCANCEL, CRect(243, 166, 293, 180)},
    };
    for (const Case& c : cases) {
        CWnd* control = dlg.GetDlgItem(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(ClientRectOf(control), DialogUnitsToPixels(c.dlu, base)) << "control " << c.id;
    }
    // The up-down control sits at its buddy's right edge inside the buddy's old width.
    const CRect buddy = ClientRectOf(dlg.GetDlgItem(1014));
    const CRect spin = ClientRectOf(dlg.GetDlgItem(1015));
    EXPECT_EQ(buddy.left, DialogUnitsToPixels(CRect(190, 42, 230, 54), base).left);
    EXPECT_EQ(spin.right, DialogUnitsToPixels(CRect(190, 42, 230, 54), base).right);
    EXPECT_EQ(dlg.GetWindowText(), "Test Dialog");

    const std::string path = SavePicture(&dlg, "test_dialog");
    QImage picture(QString::fromStdString(path));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), client.Width());
    EXPECT_EQ(picture.height(), client.Height());
    dlg.DestroyWindow();
}

TEST_F(Dialogs, TextOfTheCodePageShowsAndComesBackAsTheSameBytes) {
    TestDialog dlg;
    RunModal(dlg, [&] {
        const std::string label = dlg.GetDlgItemText(1018);
        EXPECT_EQ(label, "Temperature \xB0" "C, area m\xB2");
        auto* shown = qobject_cast<QLabel*>(dlg.GetDlgItem(1018)->GetWidget());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), QString::fromUtf8("Temperature °C, area m²"));
        Type(&dlg.m_name, "20\xB0" "C 5 m\xB2");
        EXPECT_EQ(dlg.m_name.GetWindowText(), "20\xB0" "C 5 m\xB2");
        dlg.m_name.SetWindowText("\xB0\xB2");
        EXPECT_EQ(dlg.m_name.GetWindowText(), "\xB0\xB2");
    });
}

TEST_F(Dialogs, EnterRunsTheDefaultButtonAndEscapeCancels) {
    TestDialog dlg;
    const INT_PTR result = RunModal(dlg, [&] {
        Type(&dlg.m_name, "abc");
        Key(&dlg.m_name, VK_RETURN);
        EXPECT_EQ(dlg.clicked, std::vector<int>{1021}) << "Apply is the default button, not OK";
        EXPECT_EQ(dlg.oks, 0);
        EXPECT_TRUE(dlg.IsModalLoopRunning());
        Key(&dlg.m_name, VK_ESCAPE);
    }, true);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.cancels, 1);
}

// A default button that is hidden takes Enter while it is enabled (a dialog
// may keep one for Enter); a disabled one, hidden or shown, takes nothing.
TEST_F(Dialogs, EnterPressesAHiddenDefaultButtonWhileItIsEnabled) {
    struct Case {
        bool hidden, disabled;
        std::vector<int> clicked;
    };
    const Case cases[] = {{true, false, {1021}}, {true, true, {}}, {false, true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hidden " << c.hidden << ", disabled " << c.disabled);
        TestDialog dlg;
        RunModal(dlg, [&] {
            CWnd* apply = dlg.GetDlgItem(1021);
            if (c.hidden) apply->ShowWindow(SW_HIDE);
            if (c.disabled) apply->EnableWindow(FALSE);
            Key(&dlg.m_name, VK_RETURN);
            EXPECT_EQ(dlg.clicked, c.clicked);
            EXPECT_EQ(dlg.oks, 0);
            EXPECT_TRUE(dlg.IsModalLoopRunning());
        });
    }
}

// A combo box class that asks for every key gets them as a drop-down list,
// which holds the focus itself; a combo box with an edit field holds it in
// that field, whose keys are the dialog's: Enter presses the default
// button, Escape cancels.
TEST_F(Dialogs, AnEditableComboBoxLeavesEnterAndEscapeToTheDialog) {
    class ComboDialog : public TestDialog {
    public:
        AllKeys<CComboBox> port, parity;  // 1004 with an edit field, 1006 a drop-down list
        void DoDataExchange(CDataExchange* dx) override {
            TestDialog::DoDataExchange(dx);
            DDX_Control(dx, 1004, port);
            DDX_Control(dx, 1006, parity);
        }
    };
    ComboDialog dlg;
    const INT_PTR result = RunModal(dlg, [&] {
        Key(&dlg.parity, VK_RETURN);
        Key(&dlg.parity, VK_ESCAPE);
        EXPECT_EQ(dlg.parity.keys, (std::vector<UINT>{VK_RETURN, VK_ESCAPE}));
        EXPECT_TRUE(dlg.clicked.empty());
        Type(&dlg.port, "COM7");
        Key(&dlg.port, VK_RETURN);
        EXPECT_EQ(dlg.clicked, std::vector<int>{1021});
        EXPECT_EQ(dlg.port.GetWindowText(), "COM7");
        Key(&dlg.port, VK_ESCAPE);
        EXPECT_FALSE(dlg.IsModalLoopRunning());
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.cancels, 1);
}

TEST_F(Dialogs, EnterOnAFocusedButtonClicksThatButton) {
    TestDialog dlg;
    const INT_PTR result = RunModal(dlg, [&] { Key(dlg.GetDlgItem(IDOK), VK_RETURN); }, true);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(dlg.clicked.empty());
}

TEST_F(Dialogs, AControlThatWantsAllKeysGetsEnterAndTab) {
    TestDialog dlg;
    RunModal(dlg, [&] {
        Key(&dlg.m_interval, VK_RETURN);
        Key(&dlg.m_interval, VK_TAB);
        EXPECT_EQ(dlg.m_interval.keys, (std::vector<UINT>{VK_RETURN, VK_TAB}));
        EXPECT_TRUE(dlg.clicked.empty());
        EXPECT_EQ(CWnd::GetFocus(), &dlg.m_interval);
    });
}

// An edit that records its key messages: "down", "repeat" (a WM_KEYDOWN
// with the previous-state bit) and "up", each with its key.
class KeyRecorder : public CEdit {
public:
    std::vector<std::string> messages;
    BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        const std::string key = w == VK_RIGHT ? "Right" : w == VK_LEFT ? "Left" : std::to_string(w);
        if (msg == WM_KEYDOWN) messages.push_back(((l >> 30) & 1 ? "repeat " : "down ") + key);
        if (msg == WM_KEYUP) messages.push_back("up " + key);
        return CEdit::OnWndMsg(msg, w, l, result);
    }
};

class KeyDialog : public CDialog {
public:
    KeyDialog() : CDialog(100) {}
    KeyRecorder edit;
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1002, edit); }
};

// A held key gives repeated WM_KEYDOWNs and one WM_KEYUP however Qt reports
// its repeats: flagged release/press pairs, or (X11) unflagged ones whose
// press follows at once. A release is held back a while for that press; the
// next other key or the wait's end lets it go, and a press of the same key
// later than the repeat's time is a new press.
TEST_F(Dialogs, AHeldKeyGivesOneKeyUpHoweverItsRepeatsCome) {
    struct Event {
        bool press;
        int key;
        bool flagged;
        quint64 at;  // time stamp (ms)
    };
    const int R = Qt::Key_Right, L = Qt::Key_Left;
    const struct {
        const char* what;
        std::vector<Event> events;
        std::vector<std::string> messages;
    } cases[] = {
        {"flagged pairs",
         {{true, R, false, 1000}, {false, R, true, 1500}, {true, R, true, 1500}, {false, R, true, 1540},
          {true, R, true, 1540}, {false, R, false, 1570}},
         {"down Right", "repeat Right", "repeat Right", "up Right"}},
        {"unflagged pairs",
         {{true, R, false, 1000}, {false, R, false, 1500}, {true, R, false, 1500}, {false, R, false, 1540},
          {true, R, false, 1540}, {false, R, false, 1570}},
         {"down Right", "repeat Right", "repeat Right", "up Right"}},
        {"pairs without time stamps", {{true, R, false, 0}, {false, R, false, 0}, {true, R, false, 0}, {false, R, false, 0}},
         {"down Right", "repeat Right", "up Right"}},
        {"a press later than the repeat's time", {{true, R, false, 1000}, {false, R, false, 1100}, {true, R, false, 1400}, {false, R, false, 1500}},
         {"down Right", "up Right", "down Right", "up Right"}},
        {"another key next", {{true, R, false, 1000}, {false, R, false, 1100}, {true, L, false, 1100}, {false, L, false, 1200}},
         {"down Right", "up Right", "down Left", "up Left"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyDialog dlg;
        RunModal(dlg, [&] {
            dlg.edit.SetFocus();
            Flush();
            for (const Event& e : c.events) {
                QKeyEvent event(e.press ? QEvent::KeyPress : QEvent::KeyRelease, e.key, Qt::NoModifier, QString(), e.flagged);
                event.setTimestamp(e.at);
                QApplication::sendEvent(dlg.edit.GetWidget(), &event);
                Flush();
            }
            RunFor(1000);  // the last release's wait ends
            EXPECT_EQ(dlg.edit.messages, c.messages);
            dlg.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(Dialogs, TabMovesThroughTheTabStopsInTemplateOrder) {
    TestDialog dlg;
    RunModal(dlg, [&] {
        Type(&dlg.m_name, "x");
        Key(&dlg.m_name, VK_TAB);
        EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(1004));
        Key(dlg.GetDlgItem(1004), VK_TAB, Qt::ShiftModifier);
        EXPECT_EQ(CWnd::GetFocus(), &dlg.m_name);
    });
}

TEST_F(Dialogs, ClosingIsRefusedWhileCancelIsDisabled) {
    TestDialog dlg;
    const INT_PTR result = RunModal(dlg, [&] {
        dlg.GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
        CloseWindow(&dlg);
        Key(&dlg.m_name, VK_ESCAPE);
        RunFor(100);
        EXPECT_TRUE(dlg.IsModalLoopRunning());
        EXPECT_EQ(dlg.cancels, 0);
        dlg.GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
        CloseWindow(&dlg);
        RunFor(100);
    }, true);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.cancels, 1);
}

TEST_F(Dialogs, TimersRunDuringTheModalLoop) {
    TestDialog dlg;
    int ticks = 0;
    class Ticker : public CWnd {
    public:
        std::function<void()> tick;
        void OnTimer(UINT_PTR) override { tick(); }
    } ticker;
    ticker.CreateMessageOnly();
    ticker.tick = [&] {
        if (++ticks == 3) dlg.EndDialog(IDOK);
    };
    const int64_t start = NowMs();
    const INT_PTR result = RunModal(dlg, [&] { ticker.SetTimer(1, 500); }, true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(NowMs() - start, 1500) << "virtual time runs while the dialog waits";
    ticker.DestroyWindow();
}

TEST_F(Dialogs, AMissingTemplateFailsDoModal) {
    CDialog dlg(999);
    EXPECT_EQ(dlg.DoModal(), -1);
}

}  // namespace

namespace {

// An edit that refuses letters by not passing their WM_CHAR on.
class DigitsEdit : public CEdit {
public:
    void OnChar(UINT ch, UINT repeat, UINT flags) override {
        if (ch >= 'a' && ch <= 'z') return;
        CEdit::OnChar(ch, repeat, flags);
    }
};

// A list that takes every key itself: the base never sees them.
class KeyTakingList : public CListCtrl {
protected:
    void OnKeyDown(UINT, UINT, UINT) override {}
};

class HelpDialog : public CDialog {
public:
    HelpDialog() : CDialog(100) {}
    DigitsEdit m_name;
    KeyTakingList m_list;
    std::vector<int> helpIds;
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 1002, m_name);
        DDX_Control(dx, 1017, m_list);
    }
    BOOL OnHelpInfo(HELPINFO* info) override {
        helpIds.push_back(info->iCtrlId);
        return TRUE;
    }
};

TEST_F(Dialogs, AControlFiltersTheCharactersItIsTyped) {
    HelpDialog dlg;
    RunModal(dlg, [&] {
        Type(&dlg.m_name, "1a2b3");
        EXPECT_EQ(dlg.m_name.GetWindowText(), "123");
        dlg.m_name.SetSel(1, 2);
        int start = 0, end = 0;
        dlg.m_name.GetSel(start, end);
        EXPECT_EQ(start, 1);
        EXPECT_EQ(end, 2);
        dlg.m_name.ReplaceSel("x");
        EXPECT_EQ(dlg.m_name.GetWindowText(), "1x3");
        dlg.m_name.SetLimitText(4);
        Type(&dlg.m_name, "456");
        EXPECT_EQ(dlg.m_name.GetWindowText().size(), 4u);
        dlg.m_name.SetReadOnly(TRUE);
        Type(&dlg.m_name, "7");
        EXPECT_EQ(dlg.m_name.GetWindowText().size(), 4u);
    });
}

// F1 asks once, whatever the focused control does with keys: the slider, the
// up-down control and the lists take them themselves, one list every key.
TEST_F(Dialogs, F1AsksTheDialogForHelpOnTheFocusedControl) {
    HelpDialog dlg;
    RunModal(dlg, [&] {
        const std::vector<int> controls = {1002, 1004, 1006, 1007, 1008, 1011, 1014, 1015, 1017, 1019, 1021};
        for (int id : controls) Key(dlg.GetDlgItem(id), VK_F1);
        EXPECT_EQ(dlg.helpIds, controls);
    });
}

// The checked ones of the buttons.
std::vector<int> CheckedOf(CWnd& dialog, const std::vector<int>& ids) {
    std::vector<int> checked;
    for (int id : ids)
        if (dialog.IsDlgButtonChecked(id)) checked.push_back(id);
    return checked;
}

// A click anywhere on a radio button's or check box's window, beside its
// text too, is a click on it; an automatic radio button that a click or the
// program checks is the one checked button of its group (ASCII and NMEA:
// the static after them starts the next group).
TEST_F(Dialogs, AnAutoRadioButtonIsTheOneCheckedOfItsGroup) {
    HelpDialog dlg;
    RunModal(dlg, [&] {
        const std::vector<int> group = {1008, 1009};
        auto clickBesideText = [&](int id) {
            CRect r;
            dlg.GetDlgItem(id)->GetClientRect(&r);
            Click(dlg.GetDlgItem(id), CPoint(r.right - 3, r.Height() / 2));
        };
        clickBesideText(1008);
        EXPECT_EQ(CheckedOf(dlg, group), std::vector<int>{1008});
        clickBesideText(1009);
        EXPECT_EQ(CheckedOf(dlg, group), std::vector<int>{1009});
        static_cast<CButton*>(dlg.GetDlgItem(1008))->SetCheck(BST_CHECKED);
        EXPECT_EQ(CheckedOf(dlg, group), std::vector<int>{1008});
        static_cast<CButton*>(dlg.GetDlgItem(1008))->SetCheck(BST_UNCHECKED);
        EXPECT_EQ(CheckedOf(dlg, group), std::vector<int>{});

        const UINT box = dlg.IsDlgButtonChecked(1007);
        clickBesideText(1007);
        EXPECT_NE(dlg.IsDlgButtonChecked(1007), box);
    });
}

// Every automatic radio button of KVRConf's dialogs, clicked by the mouse or
// checked by the program, is the one checked button of its group as the
// template makes it: the buttons from a WS_GROUP control to the next.
TEST_F(Dialogs, EveryAutoRadioButtonOfKVRConfIsTheOneCheckedOfItsGroup) {
    SetResourceProgram("conf");
    int dialogs = 0;
    for (int id : ResourceIds("DIALOG")) {
        DlgTemplate tpl;
        std::string error;
        ASSERT_TRUE(LoadDialogTemplate(id, tpl, error)) << error;
        if (tpl.style & WS_CHILD) continue;
        std::vector<std::vector<int>> groups;
        for (const DlgItemTemplate& item : tpl.items) {
            if (groups.empty() || (item.style & WS_GROUP)) groups.emplace_back();
            if (ToLower(item.className) == "button" && (item.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                groups.back().push_back(item.id);
        }
        std::erase_if(groups, [](const std::vector<int>& g) { return g.size() < 2; });
        if (groups.empty()) continue;
        ++dialogs;
        CDialog dlg;
        ASSERT_TRUE(dlg.Create(static_cast<UINT>(id)));
        dlg.ShowWindow(SW_SHOW);
        Flush();
        for (const std::vector<int>& group : groups)
            for (int button : group) {
                CWnd* b = dlg.GetDlgItem(button);
                CRect r;
                b->GetClientRect(&r);
                Click(b, CPoint(r.right - 3, r.Height() / 2));
                EXPECT_EQ(CheckedOf(dlg, group), std::vector<int>{button}) << "dialog " << id << ", a click on " << button;
            }
        for (const std::vector<int>& group : groups)
            for (auto it = group.rbegin(); it != group.rend(); ++it) {
                static_cast<CButton*>(dlg.GetDlgItem(*it))->SetCheck(BST_CHECKED);
                EXPECT_EQ(CheckedOf(dlg, group), std::vector<int>{*it}) << "dialog " << id << ", " << *it << " checked";
            }
        dlg.DestroyWindow();
    }
    EXPECT_GE(dialogs, 2) << "the wind adjustment and the device settings";
}

TEST_F(Dialogs, AModelessDialogHidesOnEndDialog) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(100));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dlg.IsWindowVisible());
    ClickDlgItem(&dlg, IDCANCEL);
    EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd())) << "a modeless dialog is not destroyed by Cancel";
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.DestroyWindow();
    EXPECT_FALSE(IsWindow(dlg.GetSafeHwnd()));
}

TEST_F(Dialogs, AChildWindowFromATemplateLiesInItsParentsClientArea) {
    // As a form view: a bordered window, the template's controls inside it.
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 300), nullptr, 0));
    CWnd view;
    ASSERT_TRUE(view.CreateEx(WS_EX_CLIENTEDGE, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 200), &frame, 1));
    CWnd form;
    ASSERT_TRUE(form.CreateDlg(101, &view));
    Flush();
    CWnd* edit = form.GetDlgItem(1101);
    ASSERT_NE(edit, nullptr);
    CRect inForm, viewWindow, inView;
    edit->GetWindowRect(&inForm);
    view.GetWindowRect(&viewWindow);
    inView = inForm;
    view.ScreenToClient(&inView);
    // The border of 2 pixels lies between the window's corner and its client area.
    EXPECT_EQ(inForm.left - viewWindow.left - 2, inView.left);
    EXPECT_EQ(inView, DialogUnitsToPixels(CRect(50, 7, 110, 19), CSize(6, 13)));
    CRect client;
    view.GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(396, 196));
    const HWND editHandle = edit->GetSafeHwnd();
    frame.DestroyWindow();
    EXPECT_FALSE(IsWindow(form.GetSafeHwnd())) << "children go with their parent";
    EXPECT_FALSE(IsWindow(editHandle)) << "and the controls the platform made for them";
}

}  // namespace

namespace {

TEST_F(Dialogs, AnotherThreadMayAskForARepaint) {
    class Painted : public CWnd {
    public:
        int paints = 0;
        void OnPaint() override {
            CPaintDC dc(this);
            ++paints;
        }
    } wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    Flush();
    const int before = wnd.paints;
    Thread t;
    t.Start([&] { wnd.Invalidate(); });
    t.Join();
    ProcessPending();
    Flush();
    EXPECT_GT(wnd.paints, before);
    wnd.DestroyWindow();
}

}  // namespace

namespace {

TEST_F(Dialogs, SubclassingKeepsTheHandleAndItsTimers) {
    class TimedEdit : public CEdit {
    public:
        int ticks = 0;
        void OnTimer(UINT_PTR) override { ++ticks; }
    };
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(100));
    CWnd* placeholder = dlg.GetDlgItem(1002);
    const HWND handle = placeholder->GetSafeHwnd();
    placeholder->SetTimer(5, 100);
    TimedEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(1002, &dlg));
    EXPECT_EQ(edit.GetSafeHwnd(), handle);
    EXPECT_EQ(CWnd::FromHandle(handle), &edit);
    EXPECT_EQ(dlg.GetDlgItem(1002), &edit);
    RunFor(250);
    EXPECT_EQ(edit.ticks, 2);
    dlg.DestroyWindow();
    EXPECT_FALSE(IsWindow(edit.GetSafeHwnd()));
}

}  // namespace

namespace {

TEST_F(Dialogs, FilesDroppedOnAWindowArriveAsDropFiles) {
    class Target : public CWnd {
    public:
        std::vector<std::string> paths;
        BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
            if (msg == WM_DROPFILES) {
                auto drop = reinterpret_cast<HDROP>(w);
                for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr); ++i) {
                    std::string p;
                    DragQueryFile(drop, i, &p);
                    paths.push_back(p);
                }
                DragFinish(drop);
                return TRUE;
            }
            return CWnd::OnWndMsg(msg, w, l, result);
        }
    } wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    wnd.DragAcceptFiles();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a profile.kvc")});
    // As a drag from the file manager: it enters the window, then drops.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wnd.GetWidget(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wnd.GetWidget(), &drop);
    ProcessPending();
    EXPECT_EQ(wnd.paths, std::vector<std::string>{"/tmp/a profile.kvc"});
    wnd.DestroyWindow();
}

}  // namespace
