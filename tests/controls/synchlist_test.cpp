// Lists that scroll and select in step, with small owners as the adjustment
// dialogs will be: two lists (as the precipitation adjustment) and three
// (as the wind adjustment), moved through their scroll bars, keys and clicks.
#include <QScrollBar>
#include <gtest/gtest.h>

#include "controls/KVSynchDialog.h"
#include "controls/KVSynchListCtrl.h"
#include "platform/gui/resource.h"
#include "tests/platform/gui/guitest.h"

using namespace plat;
using namespace plat::test;

namespace {

// Enough rows for the lists to scroll well past the thumb positions used below; the first test
// asserts this.
constexpr int kRows = 60;

// The owner that the lists call back. A list reports its own scroll or selection with its number,
// and the owner passes this on to the partner functions together with the lists that take part.
class ListsDialog : public CDialog, public CKVSynchOwner {
public:
    ListsDialog(int listCount, int ownerKind) : CDialog(901), m_count(listCount), m_kind(ownerKind) {}
    CKVSynchListCtrl lists[3];
    CKVSynchListCtrl alone;
    std::vector<int> clicked;  // the list numbers of the clicks, as the owners record them

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Lists are numbered from 1 for the owner and the control ids (9101 to 9103) but from 0 in
        // the array. All three are filled even for a pair.
        for (int n = 1; n <= 3; ++n) {
            CKVSynchListCtrl& list = lists[n - 1];
            EXPECT_TRUE(list.AttachDlgItem(this, 9100 + n));
            list.SetFullRowSelect();
            list.InsertColumn(0, "Run", LVCFMT_LEFT, 60);
            list.InsertColumn(1, "Value", LVCFMT_RIGHT, 200);  // wider than the list: it scrolls sideways too
            for (int i = 0; i < kRows; ++i) {
                list.InsertItem(i, std::to_string(i));
                list.SetItemText(i, 1, std::to_string(i * n));
            }
            // A list beyond m_count gets no calling owner, so in a pair the third list stays out
            // of step.
            list.SetOwner(this, n, n <= m_count ? m_kind : kSynchOwnerNone);
            // The row height is measured with the help of a second row, so this must come after
            // the rows are inserted; a list with one row gives 0.
            list.SetRowHeight(list.GetRowHeight());
        }
        alone.AttachDlgItem(this, 9104);
        alone.InsertColumn(0, "Only", LVCFMT_LEFT, 60);
        alone.InsertItem(0, "one row");
        return TRUE;
    }
    void SynchVScroll(int n, UINT code, UINT pos, CScrollBar* bar) override {
        SynchPartnerVScroll(Lists(), n, code, pos, bar);
    }
    void SynchHScroll(int n, UINT code, UINT pos, CScrollBar* bar) override {
        SynchPartnerHScroll(Lists(), n, code, pos, bar);
    }
    // The call is recorded before the partners are changed. If selecting rows in a partner called
    // back as well, extra numbers would appear in clicked.
    void SynchSelection(int n) override {
        clicked.push_back(n);
        SynchPartnerSelection(Lists(), n);
    }
    std::vector<int> Tops() const {
        std::vector<int> tops;
        for (int n = 0; n < m_count; ++n) tops.push_back(lists[n].GetTopIndex());
        return tops;
    }
    std::vector<int> Scrolled() const {
        std::vector<int> x;
        for (int n = 0; n < m_count; ++n) x.push_back(lists[n].GetScrollPos(SB_HORZ));
        return x;
    }

private:
    // The span refers to m_ptrs, which is a member so that the pointers outlive this call. Its
    // length leaves out the lists that don't take part.
    std::span<CKVSynchListCtrl* const> Lists() {
        m_ptrs = {&lists[0], &lists[1], &lists[2]};
        return std::span<CKVSynchListCtrl* const>(m_ptrs.data(), static_cast<size_t>(m_count));
    }
    int m_count;
    int m_kind;
    std::array<CKVSynchListCtrl*, 3> m_ptrs{};
};

QScrollBar* VBar(CListCtrl& list) { return ScrollBarOf(&list, SB_VERT); }
QScrollBar* HBar(CListCtrl& list) { return ScrollBarOf(&list, SB_HORZ); }

std::vector<int> SelectedRows(CListCtrl& list) {
    std::vector<int> rows;
    // GetNextSelectedItem moves the position on and makes it null after the last selected row,
    // which ends the loop.
    for (POSITION at = list.GetFirstSelectedItemPosition(); at;) rows.push_back(list.GetNextSelectedItem(at));
    return rows;
}

// Drags a list's vertical thumb to a row, as the user does: tracking, then the release.
void DragThumb(CListCtrl& list, const std::vector<int>& rows, const std::function<void()>& whileDragging) {
    // Qt reports a slider move as dragging only while the slider is held down; setting the
    // position without this would not be seen as thumb tracking. Letting go below produces the
    // release.
    QScrollBar* bar = VBar(list);
    bar->setSliderDown(true);
    for (int row : rows) {
        bar->setSliderPosition(row);
        Flush();
        whileDragging();
    }
    bar->setSliderDown(false);
    Flush();
}

class ListsInStep : public GuiTest {};

TEST_F(ListsInStep, APairFollowsTheThumbKeysPagesAndClicks) {
    ListsDialog dlg(2, kSynchOwnerCalRain);
    RunModal(dlg, [&] {
        // A shorter range would cut the drag to row 17 short, and the comparisons below would fail
        // for the wrong reason.
        ASSERT_GT(VBar(dlg.lists[0])->maximum(), 20) << "the lists must be able to scroll";
        EXPECT_GT(dlg.lists[0].GetRowHeight(), 0);

        // The check runs at all three stops, so partners that only catch up on release would fail.
        DragThumb(dlg.lists[0], {3, 9, 17}, [&] { EXPECT_EQ(dlg.Tops()[1], dlg.Tops()[0]) << "in step while dragging"; });
        EXPECT_EQ(dlg.Tops(), (std::vector<int>{17, 17}));

        // List 2 leads this time, which shows that the link works in both directions.
        VBar(dlg.lists[1])->triggerAction(QAbstractSlider::SliderPageStepSub);  // a click above the thumb of list 2
        Flush();
        EXPECT_EQ(dlg.Tops()[0], dlg.Tops()[1]);
        EXPECT_LT(dlg.Tops()[0], 17);

        ClickListRow(&dlg.lists[0], dlg.lists[0].GetTopIndex() + 1);
        const int row = dlg.lists[0].GetTopIndex() + 1;
        EXPECT_EQ(SelectedRows(dlg.lists[1]), std::vector<int>{row});
        // One click leaves one entry: the selection copied to list 2 is not reported as a click of
        // its own.
        EXPECT_EQ(dlg.clicked, std::vector<int>{1});
        Key(&dlg.lists[0], VK_DOWN);
        Key(&dlg.lists[0], VK_DOWN);
        EXPECT_EQ(dlg.lists[0].GetSelectionMark(), row + 2);
        EXPECT_EQ(dlg.lists[1].GetSelectionMark(), row + 2) << "the focus row moves down in both lists";
        Key(&dlg.lists[1], 'X');
        EXPECT_EQ(dlg.lists[1].GetSelectionMark(), row + 2) << "other keys (no incremental search) are swallowed";

        HBar(dlg.lists[0])->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        Flush();
        // Checked first because two lists that never scrolled would also be equal, both at 0.
        EXPECT_GT(dlg.Scrolled()[0], 0);
        EXPECT_EQ(dlg.Scrolled()[1], dlg.Scrolled()[0]);
    });
}

TEST_F(ListsInStep, ThreeListsMoveOnceForEveryScrollOfAnyOfThem) {
    ListsDialog dlg(3, kSynchOwnerCalWinds);
    RunModal(dlg, [&] {
        // The middle list leads, so it has one partner before it and one after it.
        DragThumb(dlg.lists[1], {5, 12}, [&] {
            const auto tops = dlg.Tops();
            EXPECT_EQ(tops[0], tops[1]);
            EXPECT_EQ(tops[2], tops[1]);
        });
        EXPECT_EQ(dlg.Tops(), (std::vector<int>{12, 12, 12}));

        // Line and page steps of each list: the partners repeat each step exactly once.
        int expected = 12;
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n + 1);
            VBar(dlg.lists[n])->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            Flush();
            // One step from any list adds one row everywhere: 13, 14, then 15. If a partner passed
            // the step back to the others, the lists would run ahead of this count.
            ++expected;
            EXPECT_EQ(dlg.Tops(), (std::vector<int>{expected, expected, expected}));
        }
        const int page = VBar(dlg.lists[0])->pageStep();
        VBar(dlg.lists[2])->triggerAction(QAbstractSlider::SliderPageStepAdd);
        Flush();
        // The sum is exact only while the page step is not cut short at the bottom of the lists.
        expected += page;
        EXPECT_EQ(dlg.Tops(), (std::vector<int>{expected, expected, expected}));

        // End and Home act as in a list control, in every list.
        ClickListRow(&dlg.lists[2], dlg.lists[2].GetTopIndex());
        // The click before this selects a row in list 3. End then puts the focus row at 59 in
        // every list.
        Key(&dlg.lists[2], VK_END);
        for (int n = 0; n < 3; ++n) EXPECT_EQ(dlg.lists[n].GetSelectionMark(), kRows - 1);
        // The tops are compared with each other because the last top row depends on how many rows
        // are visible.
        EXPECT_EQ(dlg.Tops()[0], dlg.Tops()[2]);
        EXPECT_EQ(dlg.Tops()[1], dlg.Tops()[2]);
        // Home is sent to list 1 although list 3 led before, so the lead can change between keys.
        Key(&dlg.lists[0], VK_HOME);
        EXPECT_EQ(dlg.Tops(), (std::vector<int>{0, 0, 0}));

        const int top = dlg.lists[2].GetTopIndex();
        ClickListRow(&dlg.lists[2], top);
        // With Control held, the second click adds a row to the selection, so the partners must
        // copy a set with a gap: rows 0 and 2.
        ClickListRow(&dlg.lists[2], top + 2, Qt::ControlModifier);
        const std::vector<int> rows{top, top + 2};
        EXPECT_EQ(SelectedRows(dlg.lists[0]), rows);
        EXPECT_EQ(SelectedRows(dlg.lists[1]), rows);
        // One entry is from the click before End and two are from the clicks just made; the End
        // and Home keys add none.
        EXPECT_EQ(dlg.clicked, (std::vector<int>{3, 3, 3}));
    });
}

TEST_F(ListsInStep, WithoutACallingOwnerAListScrollsAlone) {
    // Neither kind makes a list call its owner, even though SetOwner was given one.
    for (int kind : {int(kSynchOwnerNone), int(kSynchOwnerMonitor)}) {
        SCOPED_TRACE(kind);
        ListsDialog dlg(2, kind);
        RunModal(dlg, [&] {
            VBar(dlg.lists[0])->triggerAction(QAbstractSlider::SliderPageStepAdd);
            Flush();
            // The list itself must still scroll; only the passing on to its partner is absent.
            EXPECT_GT(dlg.Tops()[0], 0);
            EXPECT_EQ(dlg.Tops()[1], 0);
            ClickListRow(&dlg.lists[0], dlg.lists[0].GetTopIndex());
            EXPECT_TRUE(SelectedRows(dlg.lists[1]).empty());
            EXPECT_TRUE(dlg.clicked.empty());
            EXPECT_EQ(dlg.alone.GetRowHeight(), 0) << "a list with one row has no second row";
        });
    }
}

TEST_F(ListsInStep, TheMonitoringFrameIsAPlainDialog) {
    SetResourceProgram("conf");
    CKVSynchDialog dlg;
    const INT_PTR result = RunModal(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), "Monitoring");
        CRect client;
        dlg.GetClientRect(&client);
        // Dialog units are quarters of the average character width, here 6 pixels, so 340 units
        // make 510 pixels.
        EXPECT_EQ(client.Width(), 340 * 6 / 4);
        ClickDlgItem(&dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
}

}  // namespace
