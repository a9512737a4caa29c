// The common controls: their notifications to the parent and to themselves
// (reflection), driven by real Qt mouse and key events.
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "guitest.h"
#include "platform/gui/bridge.h"
#include "platform/gui/dialog.h"
#include "platform/gui/listview.h"
#include "platform/message.h"

using namespace plat;
using namespace plat::test;

namespace {

struct Note {
    UINT msg;
    int id;
    int code;
    int pos;
    bool operator==(const Note&) const = default;
};

// A slider that handles its own scroll codes (reflected), as the Parts' sliders do.
class ReflectingSlider : public CSliderCtrl {
public:
    std::vector<int> codes;
    std::vector<int> positions;
    BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        if (msg == WM_REFLECT_BASE + WM_HSCROLL) {
            codes.push_back(LOWORD(w));
            positions.push_back(GetPos());
            return TRUE;
        }
        return CSliderCtrl::OnWndMsg(msg, w, l, result);
    }
};

// An up-down that steps its own way (reflected UDN_DELTAPOS) and lets the parent know too.
class StepSpin : public CSpinButtonCtrl {
public:
    std::vector<int> deltas;
    bool refuse = false;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == UDN_DELTAPOS) {
            auto* nm = reinterpret_cast<NMUPDOWN*>(l);
            deltas.push_back(nm->iDelta);
            if (nm->iPos + nm->iDelta >= 1000) SetPos(500);  // keep away from the end, as CNumSpinCtrl does
            if (refuse) {
                *result = 1;  // refused; the parent does not see it
                return TRUE;
            }
            return FALSE;  // the parent sees it as well
        }
        return CSpinButtonCtrl::OnChildNotify(msg, w, l, result);
    }
};

class ControlsDialog : public CDialog {
public:
    ControlsDialog() : CDialog(100) {}
    ReflectingSlider m_slider;
    StepSpin m_spin;
    CListCtrl m_list;
    CComboBox m_port;
    CComboBox m_parity;
    CStatic m_label;
    CEdit m_step;
    std::vector<Note> notes;
    HBRUSH brush = nullptr;

    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 1011, m_slider);
        DDX_Control(dx, 1015, m_spin);
        DDX_Control(dx, 1017, m_list);
        DDX_Control(dx, 1004, m_port);
        DDX_Control(dx, 1006, m_parity);
        DDX_Control(dx, 1018, m_label);
        DDX_Control(dx, 1014, m_step);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_slider.SetRange(1, 15);
        m_slider.SetPos(1);
        m_spin.SetRange(0, 1000);
        m_spin.SetPos(998);
        m_list.InsertColumn(0, "Timestamp", LVCFMT_LEFT, 120);
        m_list.InsertColumn(1, "Value", LVCFMT_RIGHT, 80);
        for (int i = 0; i < 5; ++i) {
            m_list.InsertItem(i, "row " + std::to_string(i));
            m_list.SetItemText(i, 1, std::to_string(i * 10));
        }
        return TRUE;
    }
    BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        switch (msg) {
        case WM_COMMAND:
            notes.push_back({msg, LOWORD(w), static_cast<short>(HIWORD(w)), 0});
            break;
        case WM_NOTIFY: {
            auto* h = reinterpret_cast<NMHDR*>(l);
            int pos = 0;
            if (h->code == NM_CLICK) pos = reinterpret_cast<NMITEMACTIVATE*>(l)->iItem;
            notes.push_back({msg, static_cast<int>(h->idFrom), static_cast<int>(h->code), pos});
            break;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            notes.push_back({msg, CWnd::FromHandle(LParamToHwnd(l))->GetDlgCtrlID(), LOWORD(w), HIWORD(w)});
            break;
        default: break;
        }
        return CDialog::OnWndMsg(msg, w, l, result);
    }
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type) override {
        HBRUSH b = CDialog::OnCtlColor(dc, wnd, type);
        if (wnd == &m_label && brush) {
            dc->SetBkMode(TRANSPARENT);
            dc->SetTextColor(RGB(200, 0, 0));
            return brush;
        }
        return b;
    }
    std::vector<Note> Of(UINT msg, int id) const {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.msg == msg && n.id == id) out.push_back(n);
        return out;
    }
};

class Controls : public GuiTest {};

TEST_F(Controls, ASliderDragTracksThePositionAndReportsTheCaptureRelease) {
    ControlsDialog dlg;
    RunModal(dlg, [&] {
        DragSlider(&dlg.m_slider, 9);
        EXPECT_EQ(dlg.m_slider.GetPos(), 9);
        // The parent sees the scroll codes first, then the slider gets them reflected.
        const auto scrolls = dlg.Of(WM_HSCROLL, 1011);
        ASSERT_GE(scrolls.size(), 3u);
        EXPECT_EQ(scrolls.front().code, TB_THUMBTRACK);
        EXPECT_EQ(scrolls[scrolls.size() - 2].code, TB_THUMBPOSITION);
        EXPECT_EQ(scrolls[scrolls.size() - 2].pos, 9);
        EXPECT_EQ(scrolls.back().code, TB_ENDTRACK);
        ASSERT_FALSE(dlg.m_slider.codes.empty());
        EXPECT_EQ(dlg.m_slider.codes.front(), TB_THUMBTRACK);
        EXPECT_EQ(dlg.m_slider.positions.back(), 9) << "the position is the new one when the code arrives";
        const auto notifies = dlg.Of(WM_NOTIFY, 1011);
        ASSERT_FALSE(notifies.empty());
        EXPECT_EQ(static_cast<UINT>(notifies.back().code), NM_RELEASEDCAPTURE);

        dlg.notes.clear();
        Key(&dlg.m_slider, VK_RIGHT);
        EXPECT_EQ(dlg.m_slider.GetPos(), 10);
        EXPECT_EQ(dlg.Of(WM_HSCROLL, 1011), (std::vector<Note>{{WM_HSCROLL, 1011, TB_LINEDOWN, 10}, {WM_HSCROLL, 1011, TB_ENDTRACK, 0}}));
        Key(&dlg.m_slider, VK_END);
        EXPECT_EQ(dlg.m_slider.GetPos(), 15);
        dlg.m_slider.SetPos(30);
        EXPECT_EQ(dlg.m_slider.GetPos(), 15) << "positions are clamped to the range";
    });
}

TEST_F(Controls, AnUpDownStepIsProposedThenDoneAndCanBeRefused) {
    ControlsDialog dlg;
    RunModal(dlg, [&] {
        // The buddy found at creation is still the buddy once bound to an object of ours.
        EXPECT_EQ(dlg.m_spin.GetBuddy(), &dlg.m_step);
        CRect before;
        dlg.m_step.GetWindowRect(&before);
        dlg.m_spin.SetBuddy(&dlg.m_step);
        CRect after;
        dlg.m_step.GetWindowRect(&after);
        EXPECT_EQ(after, before) << "setting the same buddy again does not narrow it twice";
        ClickUpDown(&dlg.m_spin, true);
        EXPECT_EQ(dlg.m_spin.deltas, std::vector<int>{1});
        EXPECT_EQ(dlg.m_spin.GetPos(), 999);
        ClickUpDown(&dlg.m_spin, true);  // would reach 1000: the handler moves the start to 500
        EXPECT_EQ(dlg.m_spin.GetPos(), 501);
        EXPECT_EQ(dlg.GetDlgItemText(1014), "501") << "UDS_SETBUDDYINT writes the buddy";
        const auto notifies = dlg.Of(WM_NOTIFY, 1015);
        ASSERT_EQ(notifies.size(), 2u);
        EXPECT_EQ(static_cast<UINT>(notifies[0].code), UDN_DELTAPOS);
        const auto scrolls = dlg.Of(WM_VSCROLL, 1015);
        ASSERT_EQ(scrolls.size(), 4u);
        EXPECT_EQ(scrolls[2], (Note{WM_VSCROLL, 1015, SB_THUMBPOSITION, 501}));
        EXPECT_EQ(scrolls[3].code, SB_ENDSCROLL);

        dlg.m_spin.refuse = true;
        ClickUpDown(&dlg.m_spin, false);
        EXPECT_EQ(dlg.m_spin.GetPos(), 501);
        EXPECT_EQ(dlg.m_spin.deltas.back(), -1);
        EXPECT_EQ(dlg.Of(WM_VSCROLL, 1015).size(), 4u) << "a refused step changes nothing";
        EXPECT_EQ(dlg.Of(WM_NOTIFY, 1015).size(), 2u);
    });
}

TEST_F(Controls, AReportListSelectsSeveralRowsAndReportsClicks) {
    ControlsDialog dlg;
    RunModal(dlg, [&] {
        ClickListRow(&dlg.m_list, 1);
        ClickListRow(&dlg.m_list, 3, Qt::ControlModifier);
        ClickListRow(&dlg.m_list, 4, Qt::ControlModifier);
        std::vector<int> selected;
        for (POSITION pos = dlg.m_list.GetFirstSelectedItemPosition(); pos;) selected.push_back(dlg.m_list.GetNextSelectedItem(pos));
        EXPECT_EQ(selected, (std::vector<int>{1, 3, 4}));
        EXPECT_EQ(dlg.m_list.GetSelectedCount(), 3u);
        const auto clicks = dlg.Of(WM_NOTIFY, 1017);
        std::vector<int> items;
        for (const Note& n : clicks)
            if (static_cast<UINT>(n.code) == NM_CLICK) items.push_back(n.pos);
        EXPECT_EQ(items, (std::vector<int>{1, 3, 4}));

        dlg.m_list.SetItemState(-1, 0, LVIS_SELECTED);
        dlg.m_list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_EQ(dlg.m_list.GetNextItem(-1, LVNI_SELECTED), 2);
        EXPECT_EQ(dlg.m_list.GetItemText(2, 1), "20");
        EXPECT_EQ(dlg.m_list.GetHeaderCtrl()->GetItemCount(), 2);

        // Rows, pages and visibility.
        for (int i = 5; i < 40; ++i) dlg.m_list.InsertItem(i, "row " + std::to_string(i));
        const int perPage = dlg.m_list.GetCountPerPage();
        EXPECT_GT(perPage, 0);
        EXPECT_EQ(dlg.m_list.GetTopIndex(), 0);
        dlg.m_list.EnsureVisible(39, FALSE);
        Flush();
        EXPECT_EQ(dlg.m_list.GetTopIndex(), 40 - perPage);
        CRect row;
        ASSERT_TRUE(dlg.m_list.GetItemRect(39, &row, LVIR_BOUNDS));
        CRect client;
        dlg.m_list.GetClientRect(&client);
        EXPECT_LE(row.bottom, client.bottom);
        dlg.m_list.Scroll(CSize(0, -3 * row.Height()));
        EXPECT_EQ(dlg.m_list.GetTopIndex(), 40 - perPage - 3);
    });
}

// A column widened by the mouse past the list's width brings a horizontal
// scroll bar, which takes the bottom row's room: the top row stays, the page
// holds fewer rows, and the last row made visible lies whole above the bar.
// Narrowed again, the bar goes and the page has its rows again.
TEST_F(Controls, AWidenedColumnsScrollBarTakesTheBottomRowsRoom) {
    ControlsDialog dlg;
    RunModal(dlg, [&] {
        CListCtrl& list = dlg.m_list;
        for (int i = 5; i < 60; ++i) list.InsertItem(i, "row " + std::to_string(i));
        list.EnsureVisible(59, FALSE);
        const int top = list.GetTopIndex(), perPage = list.GetCountPerPage();
        ASSERT_EQ(top + perPage, 60);
        CRect client;
        list.GetClientRect(&client);
        DragColumnEdge(&list, 1, client.Width());
        EXPECT_EQ(list.GetColumnWidth(1), 80 + client.Width());
        QScrollBar* bar = ScrollBarOf(&list, SB_HORZ);
        Flush();  // the bar shows
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(list.GetTopIndex(), top);
        EXPECT_LT(list.GetCountPerPage(), perPage);

        list.EnsureVisible(59, FALSE);
        CRect row;
        ASSERT_TRUE(list.GetItemRect(59, &row, LVIR_BOUNDS));
        list.GetClientRect(&client);
        EXPECT_LE(row.bottom, client.bottom);
        EXPECT_EQ(list.GetTopIndex() + list.GetCountPerPage(), 60);

        DragColumnEdge(&list, 1, 80 - list.GetColumnWidth(1));
        EXPECT_EQ(list.GetColumnWidth(1), 80);
        ScrollBarOf(&list, SB_HORZ);
        Flush();
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(list.GetCountPerPage(), perPage);
    });
}

// Rows that the program adds show four times a second; after a frame whose
// new rows filled the page (a flood), twice; while the user acts, at the
// input's pace.
TEST(ListFrames, FollowTheUserTheRowsOrTheFlood) {
    struct Case {
        bool userActs;
        int rowsAdded, perPage, gapMs;
    } cases[] = {
        {false, 0, 20, kListRowsFrameMs},  {false, 19, 20, kListRowsFrameMs}, {false, 20, 20, kListFloodFrameMs},
        {false, 60, 20, kListFloodFrameMs}, {true, 60, 20, kListFrameMs},     {false, 1, 0, kListFloodFrameMs},
        {false, 0, 0, kListRowsFrameMs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListFrameGapMs(c.userActs, c.rowsAdded, c.perPage), c.gapMs)
            << c.userActs << " " << c.rowsAdded << " of " << c.perPage;
    EXPECT_LT(kListRowsFrameMs, kListFloodFrameMs);
}

// The list paints its own background: under the rows and below the last one
// it shows its base colour, and its rows' texts on it.
TEST_F(Controls, AReportListPaintsItsBaseUnderAndBelowItsRows) {
    ControlsDialog dlg;
    RunModal(dlg, [&] {
        auto* view = WidgetAs<ListViewWidget>(&dlg.m_list);
        ASSERT_NE(view, nullptr);
        while (dlg.m_list.GetItemCount() > 2) dlg.m_list.DeleteItem(2);
        const QImage image = view->viewport()->grab().toImage();
        const QColor base = view->viewport()->palette().color(QPalette::Base);
        const QRect last = view->RowRect(dlg.m_list.GetItemCount() - 1);
        ASSERT_LT(last.bottom() + 2, image.height()) << "room below the rows";
        EXPECT_EQ(image.pixelColor(image.width() / 2, last.bottom() + 2), base);
        EXPECT_EQ(image.pixelColor(last.right() - 2, last.center().y()), base) << "right of the row's texts";
        bool text = false;
        for (int x = 0; x < 60; ++x) text = text || image.pixelColor(x, last.center().y()) != base;
        EXPECT_TRUE(text) << "the row's text shows";
    });
}

// A list text drawn again comes from the picture made of it: it looks as its
// glyphs drawn one by one, in each pen (a selected row's text is another).
TEST_F(Controls, AListTextDrawnAgainLooksAsItsGlyphs) {
    auto draw = [](ListTextPainter& text, const std::string& s, const QColor& pen) {
        QImage image(120, 18, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(250, 240, 200));
        QPainter painter(&image);
        painter.setPen(pen);
        text.Draw(painter, QRect(10, 1, 100, 16), Qt::AlignLeft | Qt::AlignVCenter, s);
        return image;
    };
    auto largestDifference = [](const QImage& a, const QImage& b) {
        int most = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q))});
            }
        return most;
    };
    ListTextPainter repeated;
    repeated.SetFont(QFont());
    for (const QColor& pen : {QColor(Qt::black), QColor(Qt::white), QColor(200, 30, 30)}) {
        for (const std::string& s : {std::string("2026-12-16"), std::string("A long line that ends in dots somewhere")}) {
            ListTextPainter once;
            once.SetFont(QFont());
            const QImage glyphs = draw(once, s, pen);
            ASSERT_NE(glyphs, draw(once, "", pen)) << "the text shows";
            draw(repeated, s, pen);  // first sight: glyphs
            for (int again = 0; again < 2; ++again)
                EXPECT_LE(largestDifference(draw(repeated, s, pen), glyphs), 1) << s << " in " << pen.name().toStdString();
        }
    }
}

// A top index set while the list is closed holds when it drops down, after
// the list's own scrolling to the selection; an open list scrolls at once,
// at most to its end.
TEST_F(Controls, AComboListComesFirstAtItsTopIndex) {
    ControlsDialog dlg;
    RunModal(dlg, [&] {
        dlg.m_port.ResetContent();
        for (int i = 0; i < 40; ++i) dlg.m_port.AddString("COM" + std::to_string(i + 1));
        dlg.m_port.SetCurSel(0);
        EXPECT_EQ(dlg.m_port.SetTopIndex(40), CB_ERR);
        EXPECT_EQ(dlg.m_port.SetTopIndex(12), 0);
        dlg.m_port.ShowDropDown(TRUE);
        Flush();
        ASSERT_TRUE(dlg.m_port.GetDroppedState());
        EXPECT_EQ(dlg.m_port.GetTopIndex(), 12);
        dlg.m_port.SetTopIndex(39);
        const int last = dlg.m_port.GetTopIndex();
        EXPECT_GT(last, 12);
        EXPECT_LT(last, 39) << "the list shows more than one item: its end stops the scrolling";
        dlg.m_port.ShowDropDown(FALSE);
        dlg.m_port.ShowDropDown(TRUE);
        Flush();
        EXPECT_EQ(dlg.m_port.GetTopIndex(), 0) << "dropped again: at its selection";
        dlg.m_port.ShowDropDown(FALSE);
    });
}

// The list of an editable combo follows the text it shows, set or typed: Up
// and Down, the wheel and the dropped list go from the item the text names
// (the same text in any case, else the first that begins with it), not
// from an earlier choice; a text that names none steps from the list's top.
TEST_F(Controls, AnEditableCombosListFollowsItsText) {
    ControlsDialog dlg;
    RunModal(dlg, [&] {
        dlg.m_port.ResetContent();
        for (const char* level : {"25", "30", "45", "50", "55", "70"}) dlg.m_port.AddString(level);
        dlg.m_port.SetCurSel(0);
        const struct {
            const char* shown;
            bool typed;
            UINT key;
            const char* stepped;
        } cases[] = {
            {"50", false, VK_DOWN, "55"}, {"50", false, VK_UP, "45"}, {"70", false, VK_DOWN, "70"},
            {"5", true, VK_DOWN, "55"},   {"3", true, VK_UP, "25"},   {"60", false, VK_DOWN, "25"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.shown) + (c.typed ? " typed" : " set"));
            dlg.GotoDlgCtrl(&dlg.m_port);
            if (c.typed) {
                dlg.m_port.SetEditSel(0, -1);
                Type(&dlg.m_port, c.shown);
            } else {
                dlg.m_port.SetWindowText(c.shown);
            }
            EXPECT_EQ(dlg.m_port.GetWindowText(), c.shown);
            Key(&dlg.m_port, c.key);
            EXPECT_EQ(dlg.m_port.GetWindowText(), c.stepped);
            if (std::string(c.stepped) != c.shown) {
                EXPECT_EQ(dlg.m_port.GetCurSel(), dlg.m_port.FindStringExact(-1, c.stepped));
                EXPECT_EQ(dlg.Of(WM_COMMAND, 1004).back().code, CBN_SELENDOK);
            }
        }
        dlg.m_port.SetWindowText("45");
        dlg.m_port.ShowDropDown(TRUE);
        Flush();
        EXPECT_EQ(dlg.m_port.GetCurSel(), CB_ERR) << "a text set is no choice";
        dlg.m_port.ShowDropDown(FALSE);
    });
}

TEST_F(Controls, AComboKeepsTypedTextApartFromItsSelection) {
    ControlsDialog dlg;
    RunModal(dlg, [&] {
        dlg.m_port.SetCurSel(1);
        EXPECT_EQ(dlg.m_port.GetWindowText(), "COM2");
        EXPECT_TRUE(dlg.Of(WM_COMMAND, 1004).empty()) << "a selection by the program sends no CBN_SELCHANGE";
        ChooseComboItem(&dlg.m_port, 2);
        EXPECT_EQ(dlg.m_port.GetCurSel(), 2);
        EXPECT_EQ(dlg.m_port.GetWindowText(), "COM3");
        auto codes = dlg.Of(WM_COMMAND, 1004);
        ASSERT_FALSE(codes.empty());
        EXPECT_TRUE(std::any_of(codes.begin(), codes.end(), [](const Note& n) { return n.code == CBN_SELCHANGE; }));
        Type(&dlg.m_port, "7");
        EXPECT_EQ(dlg.m_port.GetWindowText(), "COM37");
        EXPECT_EQ(dlg.m_port.GetCurSel(), CB_ERR) << "typed text is no item of the list";
        codes = dlg.Of(WM_COMMAND, 1004);
        EXPECT_EQ(codes.back().code, CBN_EDITCHANGE);
        dlg.m_port.SetWindowText("COM9");
        EXPECT_EQ(dlg.m_port.GetCurSel(), CB_ERR);
        // A text that names an item is still no choice when the focus
        // leaves: the box sends no CBN_SELCHANGE of its own on the way out.
        dlg.m_port.SetWindowText("COM2");
        dlg.GotoDlgCtrl(&dlg.m_port);
        Type(&dlg.m_port, "3");
        Key(&dlg.m_port, VK_BACK);
        const size_t notes = dlg.Of(WM_COMMAND, 1004).size();
        dlg.GotoDlgCtrl(&dlg.m_step);
        Flush();
        codes = dlg.Of(WM_COMMAND, 1004);
        EXPECT_TRUE(std::none_of(codes.begin() + notes, codes.end(), [](const Note& n) { return n.code == CBN_SELCHANGE; }))
            << "the focus left the box";
        EXPECT_EQ(dlg.m_port.GetCurSel(), CB_ERR);
        EXPECT_EQ(dlg.m_port.GetWindowText(), "COM2");
        EXPECT_EQ(dlg.m_port.FindStringExact(-1, "com2"), 1);
        EXPECT_EQ(dlg.m_port.SelectString(-1, "COM"), 0);
        dlg.m_port.SetItemData(0, 7);
        EXPECT_EQ(dlg.m_port.GetItemData(0), 7u);

        // A drop-down list shows only its items.
        dlg.m_parity.SetWindowText("Odd");
        EXPECT_EQ(dlg.m_parity.GetCurSel(), 2);
        dlg.m_parity.SetWindowText("Mark");
        EXPECT_EQ(dlg.m_parity.GetWindowText(), "Odd");
    });
}

TEST_F(Controls, TheParentColoursAStaticThroughCtlColor) {
    ControlsDialog dlg;
    CBrush yellow(RGB(255, 255, 0));
    dlg.brush = yellow;
    RunModal(dlg, [&] {
        dlg.m_label.Invalidate();
        const QImage picture(QString::fromStdString(SavePicture(&dlg, "ctlcolor")));
        CRect r;
        dlg.m_label.GetWindowRect(&r);
        dlg.ScreenToClient(&r);
        const QColor corner = picture.pixelColor(static_cast<int>(r.right) - 2, static_cast<int>(r.bottom) - 2);
        EXPECT_EQ(corner, QColor(255, 255, 0)) << "the brush fills the static's background";
    });
}

// BS_LEFTTEXT: the text begins at the window's left and the box stands at
// its right end; without it the box comes first and the right end is empty.
TEST_F(Controls, ALeftTextCheckBoxDrawsItsTextBeforeItsBox) {
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 100), nullptr, 0));
    CButton left, right;
    ASSERT_TRUE(left.Create("Log data to file:", BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_VISIBLE, CRect(10, 10, 190, 26), &host, 1));
    ASSERT_TRUE(right.Create("Log data to file:", BS_AUTOCHECKBOX | WS_VISIBLE, CRect(10, 40, 190, 56), &host, 2));
    left.SetCheck(BST_CHECKED);
    right.SetCheck(BST_CHECKED);
    Flush();
    // The columns of the picture that hold ink (pixels darker than the background).
    auto inkColumns = [](CButton& box) {
        const QImage image = box.GetWidget()->grab().toImage();
        const int background = qGray(image.pixel(image.width() / 2, 0));
        std::vector<bool> ink(static_cast<size_t>(image.width()));
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) ink[x] = ink[x] || qGray(image.pixel(x, y)) < background - 60;
        return ink;
    };
    auto anyIn = [](const std::vector<bool>& ink, int from, int to) {
        return std::any_of(ink.begin() + from, ink.begin() + to, [](bool b) { return b; });
    };
    const std::vector<bool> leftInk = inkColumns(left), rightInk = inkColumns(right);
    const int width = static_cast<int>(leftInk.size());
    EXPECT_TRUE(anyIn(leftInk, 0, 3)) << "the text begins at the left";
    EXPECT_TRUE(anyIn(leftInk, width - 16, width)) << "the box at the right end";
    EXPECT_FALSE(anyIn(rightInk, width - 40, width)) << "the usual box leaves the right end empty";
    host.DestroyWindow();
}

TEST_F(Controls, ABitmapStaticTakesItsPictureAndAPlainClassPaintsItself) {
    class Painted : public CWnd {
    public:
        int paints = 0;
        void OnPaint() override {
            CPaintDC dc(this);
            CRect r;
            GetClientRect(&r);
            dc.FillSolidRect(&r, RGB(0, 128, 0));
            ++paints;
        }
    };
    CDialog dlg(103);
    Painted custom;
    RunModal(dlg, [&] {
        ASSERT_TRUE(custom.SubclassDlgItem(1302, &dlg));
        custom.Invalidate();
        const QImage picture(QString::fromStdString(SavePicture(&dlg, "bitmap_static")));
        CRect bmp;
        dlg.GetDlgItem(1301)->GetWindowRect(&bmp);
        EXPECT_EQ(bmp.Size(), CSize(16, 8)) << "a bitmap static takes the bitmap's size";
        dlg.ScreenToClient(&bmp);
        EXPECT_EQ(picture.pixelColor(static_cast<int>(bmp.left) + 2, static_cast<int>(bmp.top) + 2), QColor(255, 0, 0));
        EXPECT_EQ(picture.pixelColor(static_cast<int>(bmp.left) + 12, static_cast<int>(bmp.top) + 2), QColor(0, 0, 255));
        CRect c;
        custom.GetWindowRect(&c);
        dlg.ScreenToClient(&c);
        EXPECT_GT(custom.paints, 0);
        EXPECT_EQ(picture.pixelColor(static_cast<int>(c.left) + 5, static_cast<int>(c.top) + 5), QColor(0, 128, 0));
    });
}

}  // namespace

namespace {

// Two lists that scroll in step: the second repeats what the first is
// handling through the default handling of the current message.
class StepList : public CListCtrl {
public:
    StepList* partner = nullptr;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override {
        CListCtrl::OnVScroll(code, pos, bar);
        if (partner) partner->CListCtrl::OnVScroll(code, pos, bar);
    }
    void OnKeyDown(UINT ch, UINT, UINT) override {
        if (ch == VK_DOWN) OnVScroll(SB_LINEDOWN, 0, nullptr);
    }
};

class TwoLists : public CDialog {
public:
    TwoLists() : CDialog(103) {}
    StepList a, b;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        for (StepList* l : {&a, &b}) {
            l->Create(LVS_REPORT | WS_BORDER | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL, CRect(5, 5, 170, 60), this, l == &a ? 2001 : 2002);
            l->InsertColumn(0, "Row", LVCFMT_LEFT, 100);
            for (int i = 0; i < 30; ++i) l->InsertItem(i, std::to_string(i));
        }
        b.MoveWindow(5, 60, 165, 40);
        a.MoveWindow(5, 5, 165, 50);
        a.partner = &b;
        return TRUE;
    }
};

TEST_F(Controls, APartnerListRepeatsTheMessageBeingHandled) {
    TwoLists dlg;
    RunModal(dlg, [&] {
        dlg.a.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        dlg.b.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        Key(&dlg.a, VK_DOWN);
        EXPECT_EQ(dlg.a.GetNextItem(-1, LVNI_FOCUSED), 1);
        EXPECT_EQ(dlg.b.GetNextItem(-1, LVNI_FOCUSED), 1) << "the partner handled the same key";
        // The first list's scroll bar: its WM_VSCROLL goes to the list, and the partner follows.
        dlg.a.EnsureVisible(0, FALSE);
        dlg.b.EnsureVisible(0, FALSE);
        ScrollBarOf(&dlg.a, SB_VERT)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        Flush();
        EXPECT_EQ(dlg.a.GetTopIndex(), 1);
        EXPECT_EQ(dlg.b.GetTopIndex(), 1);
    });
}

}  // namespace

namespace {

// A group box draws only its frame and title: a repaint inside the frame (a
// control in the box changed) paints nothing of it, one that reaches the
// frame or the title paints it.
TEST_F(Controls, AGroupBoxSkipsRepaintsThatLieInsideItsFrame) {
    ControlsDialog dlg;
    RunModal(dlg, [&] {
        auto* box = WidgetAs<GroupBoxWidget>(dlg.GetDlgItem(1000));
        ASSERT_NE(box, nullptr);
        CRect label;
        dlg.GetDlgItem(1001)->GetWindowRect(&label);
        const QRect inner = ToQRect(label).translated(-box->mapToGlobal(QPoint(0, 0)));
        const QRect all = box->rect();
        EXPECT_TRUE(box->PaintsNothing(QRegion(inner))) << "the label \"Name:\" in the box";
        EXPECT_TRUE(box->PaintsNothing(QRegion(all.center().x(), all.center().y(), 20, 10))) << "the middle";
        EXPECT_FALSE(box->PaintsNothing(QRegion(all))) << "the whole box";
        EXPECT_FALSE(box->PaintsNothing(QRegion(0, 0, 30, 8))) << "the title";
        EXPECT_FALSE(box->PaintsNothing(QRegion(all.center().x(), all.bottom() - 4, 20, 10))) << "the bottom line";
        EXPECT_FALSE(box->PaintsNothing(QRegion(all.right() - 2, all.center().y(), 10, 10))) << "the right line";
        // What the box was laid out for changes: a smaller box has its bottom
        // line in the middle, a longer title reaches over a spot right of the
        // short one.
        const QRect middle(all.center().x(), all.center().y(), 20, 10);
        box->resize(all.width(), middle.bottom() + 3);
        EXPECT_FALSE(box->PaintsNothing(QRegion(middle))) << "the bottom line of the smaller box";
        box->resize(all.size());
        EXPECT_TRUE(box->PaintsNothing(QRegion(middle))) << "the middle of the box again";
        dlg.GetDlgItem(1000)->SetWindowText("A");
        const QFontMetrics metrics(box->font());
        const QRect pastTitle(metrics.horizontalAdvance("A") + 40, metrics.height() + 1, 20, 2);
        EXPECT_TRUE(box->PaintsNothing(QRegion(pastTitle))) << "right of a short title";
        dlg.GetDlgItem(1000)->SetWindowText("A title much longer than the short one");
        EXPECT_FALSE(box->PaintsNothing(QRegion(pastTitle))) << "under a longer title";
    });
}

}  // namespace
