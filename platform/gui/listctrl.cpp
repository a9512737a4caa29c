// The report list view (CListCtrl) and its header (CHeaderCtrl).
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "platform/gui/bridge.h"
#include "platform/gui/controls.h"
#include "platform/gui/controls_internal.h"

namespace plat {

namespace {
void ApplyScroll(QScrollBar* bar, int code, int pos) {
    switch (code) {
    case SB_LINEUP: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: bar->setValue(pos); break;
    case SB_TOP: bar->setValue(bar->minimum()); break;
    case SB_BOTTOM: bar->setValue(bar->maximum()); break;
    default: break;
    }
}
}  // namespace

bool ListViewWidget::KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    switch (msg) {
    case WM_GETDLGCODE: *result = DLGC_WANTCHARS | DLGC_WANTARROWS; return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (currentFocus) NativeFocus(currentFocus);
        Notify(msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return true;
    case WM_KEYDOWN: {
        NMLVKEYDOWN kd;
        kd.wVKey = static_cast<WORD>(w);
        const HWND self = hwnd;
        Notify(LVN_KEYDOWN, &kd.hdr);
        if (IsWindow(self)) DeliverNativeKey(msg, w, l);
        return true;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK: {
        const HWND self = hwnd;
        DeliverNativeMouse(msg, w, l);
        if (!IsWindow(self)) return true;
        NMITEMACTIVATE act;
        QPoint p(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
        p = viewport()->mapFrom(this, p + ClientOrigin());
        const QModelIndex index = indexAt(p);
        act.iItem = index.isValid() ? index.row() : -1;
        act.iSubItem = index.isValid() ? index.column() : 0;
        act.ptAction.x = static_cast<short>(LOWORD(l));
        act.ptAction.y = static_cast<short>(HIWORD(l));
        Notify(msg == WM_LBUTTONUP ? NM_CLICK : msg == WM_RBUTTONUP ? NM_RCLICK : NM_DBLCLK, &act.hdr);
        return true;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (nativeScrollApplied) return true;  // Qt has scrolled already
        ApplyScroll(msg == WM_VSCROLL ? verticalScrollBar() : horizontalScrollBar(), LOWORD(w), static_cast<short>(HIWORD(w)));
        return true;
    default: return false;
    }
}

QWidget* MakeListViewWidget(DWORD style, DWORD exStyle, QWidget* parent) {
    auto* v = new ListViewWidget(parent);
    v->kind = Kind::ListView;
    v->style = style;
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setItemsExpandable(false);
    v->setAllColumnsShowFocus(true);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setColumnCount(0);
    v->header()->setStretchLastSection(false);
    v->header()->setSectionsMovable(false);
    v->header()->setSortIndicatorShown(false);
    v->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (style & LVS_NOCOLUMNHEADER) v->header()->hide();
    if (style & LVS_NOSCROLL) {
        v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    v->setFrameStyle((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    // The list's own scroll bars send WM_VSCROLL / WM_HSCROLL to the list.
    for (bool vertical : {true, false}) {
        QScrollBar* bar = vertical ? v->verticalScrollBar() : v->horizontalScrollBar();
        QObject::connect(bar, &QAbstractSlider::actionTriggered, [v, bar, vertical](int action) {
            EventScope scope;
            if (v->quiet || !v->Wnd()) return;
            int code = -1;
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
            case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
            case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
            case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
            case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
            case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
            case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
            default: return;
            }
            bar->setValue(bar->sliderPosition());  // apply the action now
            const HWND self = v->hwnd;
            v->nativeScrollApplied = true;
            plat::SendMessage(self, vertical ? WM_VSCROLL : WM_HSCROLL,
                              MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(bar->sliderPosition())), 0);
            v->nativeScrollApplied = false;
            if (code != SB_THUMBTRACK && IsWindow(self))
                plat::SendMessage(self, vertical ? WM_VSCROLL : WM_HSCROLL, SB_ENDSCROLL, 0);
        });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, [v, bar, vertical] {
            EventScope scope;
            if (v->quiet || !v->Wnd()) return;
            const HWND self = v->hwnd;
            v->nativeScrollApplied = true;
            plat::SendMessage(self, vertical ? WM_VSCROLL : WM_HSCROLL,
                              MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(bar->value())), 0);
            v->nativeScrollApplied = false;
            if (IsWindow(self)) plat::SendMessage(self, vertical ? WM_VSCROLL : WM_HSCROLL, SB_ENDSCROLL, 0);
        });
    }
    return v;
}

// --- CListCtrl ----------------------------------------------------------------

namespace {
ListViewWidget* ViewOf(const CWnd* w) { return WidgetAs<ListViewWidget>(w); }
}

int CHeaderCtrl::GetItemCount() const { return m_header ? m_header->count() : 0; }

BOOL CHeaderCtrl::EnableWindow(BOOL enable) {
    if (!m_header) return FALSE;
    const BOOL was = !m_header->isEnabled();
    m_header->setEnabled(enable != FALSE);
    m_header->setSectionResizeMode(enable ? QHeaderView::Interactive : QHeaderView::Fixed);
    m_header->setSectionsClickable(enable != FALSE);
    return was;
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "SysListView32", "", style | WS_CHILD, rect, parent, id);
}

int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width, int) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return -1;
    Quiet q(v);
    const int count = v->columnCount();
    if (column < 0 || column > count) column = count;
    QStringList labels;
    for (int i = 0; i < count; ++i) labels << v->headerItem()->text(i);
    std::vector<int> widths, aligns;
    for (int i = 0; i < count; ++i) {
        widths.push_back(v->columnWidth(i));
        aligns.push_back(v->headerItem()->textAlignment(i));
    }
    labels.insert(column, ToQ(heading));
    widths.insert(widths.begin() + column, width < 0 ? 100 : width);
    const int align = (format & 3) == LVCFMT_RIGHT && column > 0 ? Qt::AlignRight : (format & 3) == LVCFMT_CENTER && column > 0 ? Qt::AlignHCenter : Qt::AlignLeft;
    aligns.insert(aligns.begin() + column, align | Qt::AlignVCenter);
    v->setColumnCount(count + 1);
    // Existing items shift their sub-items right of the new column.
    for (int r = 0; r < v->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = v->topLevelItem(r);
        for (int c = count; c > column; --c) item->setText(c, item->text(c - 1));
        item->setText(column, QString());
        for (int c = 0; c <= count; ++c) item->setTextAlignment(c, Qt::Alignment(aligns[static_cast<size_t>(c)]));
    }
    v->setHeaderLabels(labels);
    for (int i = 0; i <= count; ++i) {
        v->setColumnWidth(i, widths[static_cast<size_t>(i)]);
        v->headerItem()->setTextAlignment(i, Qt::Alignment(aligns[static_cast<size_t>(i)]));
    }
    return column;
}

BOOL CListCtrl::DeleteColumn(int column) {
    ListViewWidget* v = ViewOf(this);
    if (!v || column < 0 || column >= v->columnCount()) return FALSE;
    Quiet q(v);
    const int count = v->columnCount();
    QStringList labels;
    std::vector<int> widths;
    for (int i = 0; i < count; ++i)
        if (i != column) {
            labels << v->headerItem()->text(i);
            widths.push_back(v->columnWidth(i));
        }
    for (int r = 0; r < v->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = v->topLevelItem(r);
        for (int c = column; c + 1 < count; ++c) item->setText(c, item->text(c + 1));
    }
    v->setColumnCount(count - 1);
    v->setHeaderLabels(labels);
    for (int i = 0; i < count - 1; ++i) v->setColumnWidth(i, widths[static_cast<size_t>(i)]);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
    ListViewWidget* v = ViewOf(this);
    return v && column >= 0 && column < v->columnCount() ? v->columnWidth(column) : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
    ListViewWidget* v = ViewOf(this);
    if (!v || column < 0 || column >= v->columnCount()) return FALSE;
    v->setColumnWidth(column, width);
    return TRUE;
}

int CListCtrl::InsertItem(int item, const std::string& text) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return -1;
    const int count = v->topLevelItemCount();
    if (item < 0 || item > count) item = count;
    auto* row = new QTreeWidgetItem;
    row->setText(0, ToQ(text));
    for (int c = 0; c < v->columnCount(); ++c) row->setTextAlignment(c, Qt::Alignment(v->headerItem()->textAlignment(c)));
    {
        Quiet q(v);
        v->insertTopLevelItem(item, row);
    }
    NMLISTVIEW nm;
    nm.iItem = item;
    v->Notify(LVN_INSERTITEM, &nm.hdr);
    return item;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const std::string& text) {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount() || subItem < 0 || subItem >= std::max(1, v->columnCount())) return FALSE;
    v->topLevelItem(item)->setText(subItem, ToQ(text));
    return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return {};
    return FromQ(v->topLevelItem(item)->text(subItem));
}

int CListCtrl::GetItemText(int item, int subItem, char* buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    const std::string t = GetItemText(item, subItem);
    const int n = std::min<int>(size - 1, static_cast<int>(t.size()));
    std::copy(t.begin(), t.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

BOOL CListCtrl::DeleteItem(int item) {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return FALSE;
    Quiet q(v);
    delete v->takeTopLevelItem(item);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    ListViewWidget* v = ViewOf(this);
    if (!v) return FALSE;
    Quiet q(v);
    v->clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    ListViewWidget* v = ViewOf(this);
    return v ? v->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return FALSE;
    v->topLevelItem(item)->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return 0;
    return static_cast<DWORD_PTR>(v->topLevelItem(item)->data(0, Qt::UserRole).toULongLong());
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return FALSE;
    Quiet q(v);
    const int first = item < 0 ? 0 : item;
    const int last = item < 0 ? v->topLevelItemCount() - 1 : item;
    if (item >= v->topLevelItemCount()) return FALSE;
    for (int i = first; i <= last; ++i) {
        QTreeWidgetItem* row = v->topLevelItem(i);
        if (mask & LVIS_SELECTED) row->setSelected((state & LVIS_SELECTED) != 0);
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            v->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    }
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return 0;
    UINT s = 0;
    QTreeWidgetItem* row = v->topLevelItem(item);
    if (row->isSelected()) s |= LVIS_SELECTED;
    if (v->currentItem() == row) s |= LVIS_FOCUSED;
    return s & mask;
}

int CListCtrl::GetNextItem(int start, int flags) const {
    ListViewWidget* v = ViewOf(this);
    if (!v) return -1;
    for (int i = start + 1; i < v->topLevelItemCount(); ++i) {
        const UINT s = GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED);
        if (flags == LVNI_ALL || ((flags & LVNI_SELECTED) && (s & LVIS_SELECTED)) || ((flags & LVNI_FOCUSED) && (s & LVIS_FOCUSED)))
            return i;
    }
    return -1;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int i = GetNextItem(-1, LVNI_SELECTED);
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(i) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int i = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    const int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(next) + 1);
    return i;
}

UINT CListCtrl::GetSelectedCount() const {
    ListViewWidget* v = ViewOf(this);
    return v ? static_cast<UINT>(v->selectedItems().size()) : 0;
}

int CListCtrl::GetSelectionMark() const {
    ListViewWidget* v = ViewOf(this);
    return v && v->currentItem() ? v->indexOfTopLevelItem(v->currentItem()) : -1;
}

int CListCtrl::GetTopIndex() const {
    ListViewWidget* v = ViewOf(this);
    if (!v || v->topLevelItemCount() == 0) return 0;
    return v->verticalScrollBar()->value();
}

int CListCtrl::GetCountPerPage() const {
    ListViewWidget* v = ViewOf(this);
    if (!v) return 0;
    int rowHeight = 0;
    if (v->topLevelItemCount() > 0) rowHeight = v->visualItemRect(v->topLevelItem(0)).height();
    if (rowHeight <= 0) rowHeight = v->fontMetrics().height() + 4;
    return std::max(0, v->viewport()->height() / rowHeight);
}

BOOL CListCtrl::EnsureVisible(int item, BOOL partialOK) {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return FALSE;
    QTreeWidgetItem* row = v->topLevelItem(item);
    if (partialOK && v->viewport()->rect().intersects(v->visualItemRect(row))) return TRUE;
    Quiet q(v);
    v->scrollToItem(row, QAbstractItemView::EnsureVisible);
    return TRUE;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT) const {
    ListViewWidget* v = ViewOf(this);
    if (!v || !rect || item < 0 || item >= v->topLevelItemCount()) return FALSE;
    QRect r = v->visualItemRect(v->topLevelItem(item));
    int width = 0;
    for (int c = 0; c < v->columnCount(); ++c) width += v->columnWidth(c);
    r.setLeft(-v->horizontalScrollBar()->value());
    r.setWidth(std::max(width, 1));
    const int headerHeight = v->header()->isHidden() ? 0 : v->header()->height();
    *rect = FromQRect(r.translated(0, headerHeight));
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int, CRect& rect) const {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount() || subItem < 0 || subItem >= std::max(1, v->columnCount())) return FALSE;
    QRect r = v->visualRect(v->model()->index(item, subItem));
    const int headerHeight = v->header()->isHidden() ? 0 : v->header()->height();
    rect = FromQRect(r.translated(0, headerHeight));
    return TRUE;
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const {
    ListViewWidget* v = ViewOf(this);
    if (!v) return -1;
    const int headerHeight = v->header()->isHidden() ? 0 : v->header()->height();
    const QModelIndex index = v->indexAt(QPoint(point.x, point.y - headerHeight));
    if (flags) *flags = index.isValid() ? 0x0E : 0x01;  // LVHT_ONITEM, LVHT_NOWHERE
    return index.isValid() ? index.row() : -1;
}

BOOL CListCtrl::Scroll(CSize size) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return FALSE;
    Quiet q(v);
    if (size.cy) {
        int rowHeight = v->topLevelItemCount() > 0 ? v->visualItemRect(v->topLevelItem(0)).height() : 0;
        if (rowHeight <= 0) rowHeight = 1;
        v->verticalScrollBar()->setValue(v->verticalScrollBar()->value() + static_cast<int>(size.cy / rowHeight));
    }
    if (size.cx) v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->value() + static_cast<int>(size.cx));
    return TRUE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return 0;
    const DWORD old = v->exStyle;
    v->exStyle = exStyle;
    return old;
}

DWORD CListCtrl::GetExtendedStyle() const {
    ListViewWidget* v = ViewOf(this);
    return v ? v->exStyle : 0;
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() {
    ListViewWidget* v = ViewOf(this);
    if (!v) return nullptr;
    m_headerCtrl.m_header = v->header();
    return &m_headerCtrl;
}

BOOL CListCtrl::RedrawItems(int, int) {
    if (ListViewWidget* v = ViewOf(this)) v->viewport()->update();
    return TRUE;
}

}  // namespace plat
