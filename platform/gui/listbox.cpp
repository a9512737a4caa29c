// List boxes (CListBox).
#include "platform/gui/bridge.h"
#include "platform/gui/controls.h"
#include "platform/gui/controls_internal.h"

namespace plat {

// Builds list boxes on a Qt list widget. MakeListBoxWidget sets the widget up from the window
// styles and turns Qt's selection and double-click signals into LBN_ notifications; the CListBox
// methods look that widget up on each call and work on its items. An item holds its shown text,
// the bytes it was given and the caller's item data under separate roles. Sorting and searching
// compare the shown text, while GetText returns the bytes. Methods that add, remove or select
// items hold a Quiet on the widget while they do so.
bool ListBoxWidget::KindDefault(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    switch (msg) {
    case WM_GETDLGCODE: *result = DLGC_WANTCHARS | DLGC_WANTARROWS; return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Qt's own focus handling runs first and the notification follows. With no currentFocus
        // there is nothing to hand on, and just the notification goes out.
        if (currentFocus) NativeFocus(currentFocus);
        if (style & LBS_NOTIFY) Command(msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return true;
    default: return false;
    }
}

QWidget* MakeListBoxWidget(DWORD style, DWORD exStyle, QWidget* parent) {
    auto* l = new ListBoxWidget(parent);
    l->kind = Kind::ListBox;
    // Kept on the widget because it is read again later: the signal handlers test LBS_NOTIFY and
    // AddString tests LBS_SORT.
    l->style = style;
    // The order decides when several selection styles are set: LBS_NOSEL wins over
    // LBS_EXTENDEDSEL, which wins over LBS_MULTIPLESEL.
    if (style & LBS_NOSEL) l->setSelectionMode(QAbstractItemView::NoSelection);
    else if (style & LBS_EXTENDEDSEL) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (style & LBS_MULTIPLESEL) l->setSelectionMode(QAbstractItemView::MultiSelection);
    else l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setFrameStyle((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    l->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    l->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Qt then measures one item and takes its size for the rest, which keeps long lists quick but
    // needs items of equal height.
    l->setUniformItemSizes(true);
    // The captured widget is also the sender, so the connection ends with it and the pointer
    // cannot outlive it.
    QObject::connect(l, &QListWidget::itemSelectionChanged, [l] {
        EventScope scope;
        if (l->style & LBS_NOTIFY) l->Command(LBN_SELCHANGE);
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, [l] {
        EventScope scope;
        if (l->style & LBS_NOTIFY) l->Command(LBN_DBLCLK);
    });
    return l;
}

// --- CListBox -----------------------------------------------------------------

namespace {
ListBoxWidget* ListOf(const CWnd* w) { return WidgetAs<ListBoxWidget>(w); }
// An item's text as it was given (a path it shows included); Qt::UserRole is its item data.
constexpr int kItemBytes = Qt::UserRole + 1;
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "ListBox", "", style | WS_CHILD, rect, parent, id);
}

// With LBS_SORT the text goes before the first item that compares greater, so equal texts stay in
// the order they were added. The scan relies on the list being in order already: adding "b" to
// "a", "c", "b" stops at "c" and gives index 1.
int CListBox::AddString(const std::string& text) {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    int index = l->count();
    if (l->style & LBS_SORT) {
        const QString t = ToQ(text);
        index = 0;
        while (index < l->count() && CompareItems(l->item(index)->text(), t) <= 0) ++index;
    }
    return InsertString(index, text);
}

// Inserts at the index as given, even in a sorted list. An index out of range, such as -1,
// appends; the result is the index really used.
int CListBox::InsertString(int index, const std::string& text) {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    Quiet q(l);
    if (index < 0 || index > l->count()) index = l->count();
    l->insertItem(index, ToQ(text));
    l->item(index)->setData(kItemBytes, QByteArray::fromStdString(text));
    return index;
}

int CListBox::DeleteString(UINT index) {
    ListBoxWidget* l = ListOf(this);
    if (!l || static_cast<int>(index) >= l->count()) return LB_ERR;
    Quiet q(l);
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete l->takeItem(static_cast<int>(index));
    return l->count();
}

void CListBox::ResetContent() {
    if (ListBoxWidget* l = ListOf(this)) {
        Quiet q(l);
        l->clear();
    }
}

int CListBox::GetCount() const {
    ListBoxWidget* l = ListOf(this);
    return l ? l->count() : 0;
}

// In single selection Qt can have a current row with nothing selected, so the selection itself is
// asked. In the other modes this is the current row, selected or not, and -1 (LB_ERR) when there
// is none.
int CListBox::GetCurSel() const {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    if (l->selectionMode() == QAbstractItemView::SingleSelection) {
        const auto sel = l->selectedItems();
        return sel.isEmpty() ? LB_ERR : l->row(sel.front());
    }
    return l->currentRow();
}

int CListBox::SetCurSel(int index) {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    Quiet q(l);
    // An index out of range, usually -1, clears the selection. LB_ERR is the result of that too,
    // so it does not mean that nothing was done.
    if (index < 0 || index >= l->count()) {
        l->clearSelection();
        l->setCurrentRow(-1, QItemSelectionModel::Clear);
        return LB_ERR;
    }
    l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    l->scrollToItem(l->item(index));
    return index;
}

// Returns the length in bytes; on LB_ERR the caller's text is left as it was.
int CListBox::GetText(int index, std::string& text) const {
    ListBoxWidget* l = ListOf(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    text = l->item(index)->data(kItemBytes).toByteArray().toStdString();
    return static_cast<int>(text.size());
}

std::string CListBox::GetText(int index) const {
    std::string t;
    GetText(index, t);
    return t;
}

int CListBox::GetTextLen(int index) const {
    std::string t;
    return GetText(index, t);
}

int CListBox::FindString(int start, const std::string& prefix) const {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    return FindIn(l->count(), start, ToQ(prefix), false, [l](int i) { return l->item(i)->text(); });
}

int CListBox::FindStringExact(int start, const std::string& text) const {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    return FindIn(l->count(), start, ToQ(text), true, [l](int i) { return l->item(i)->text(); });
}

int CListBox::SelectString(int start, const std::string& prefix) {
    const int i = FindString(start, prefix);
    if (i >= 0) SetCurSel(i);
    return i;
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    ListBoxWidget* l = ListOf(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return LB_OKAY;
}

// An item whose data was never set gives 0. The error value is LB_ERR widened to DWORD_PTR, which
// item data of the same value cannot be told from.
DWORD_PTR CListBox::GetItemData(int index) const {
    ListBoxWidget* l = ListOf(this);
    if (!l || index < 0 || index >= l->count()) return static_cast<DWORD_PTR>(LB_ERR);
    return static_cast<DWORD_PTR>(l->item(index)->data(Qt::UserRole).toULongLong());
}

int CListBox::GetTopIndex() const {
    ListBoxWidget* l = ListOf(this);
    if (!l || l->count() == 0) return 0;
    // Asks for the item just inside the viewport's top left corner.
    QListWidgetItem* item = l->itemAt(QPoint(1, 1));
    return item ? l->row(item) : 0;
}

int CListBox::SetTopIndex(int index) {
    ListBoxWidget* l = ListOf(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    // Qt does not scroll past the end: with 10 items and 4 in view, index 8 leaves item 6 on top.
    l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
    return LB_OKAY;
}

int CListBox::GetSel(int index) const {
    ListBoxWidget* l = ListOf(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    return l->item(index)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select) {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    Quiet q(l);
    // A negative index stands for the whole list.
    if (index < 0) {
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(select);
        return LB_OKAY;
    }
    if (index >= l->count()) return LB_ERR;
    l->item(index)->setSelected(select);
    return LB_OKAY;
}

int CListBox::GetSelCount() const {
    ListBoxWidget* l = ListOf(this);
    return l ? static_cast<int>(l->selectedItems().size()) : LB_ERR;
}

// Writes the selected indices in ascending order, at most max of them, and returns how many: with
// 1, 4 and 6 selected and max 2 it writes 1 and 4 and returns 2.
int CListBox::GetSelItems(int max, int* items) const {
    ListBoxWidget* l = ListOf(this);
    if (!l || !items) return LB_ERR;
    int n = 0;
    for (int i = 0; i < l->count() && n < max; ++i)
        if (l->item(i)->isSelected()) items[n++] = i;
    return n;
}

}  // namespace plat
