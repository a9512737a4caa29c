// The report list view (CListCtrl) and its header (CHeaderCtrl).
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "platform/gui/bridge.h"
#include "platform/gui/controls.h"
#include "platform/gui/controls_internal.h"
#include "platform/gui/listview.h"

namespace plat {

namespace {
// Connects the report list's window messages and CListCtrl calls to a ListViewWidget. Keys, clicks
// and scroll messages reach KindDefault, which lets the widget act and notifies the owner.
// Scrolling runs both ways: a scroll message moves the Qt bar through ApplyScroll, while a move of
// the bar by the user is sent out as a scroll message with nativeScrollApplied set, so that it is
// not applied again. The CListCtrl methods check their row and column arguments and pass the work
// on to the widget; rectangles and hit tests are shifted by the header's height, as the widget
// counts from below the header.
void ApplyScroll(QScrollBar* bar, int code, int pos) {
    switch (code) {
    case SB_LINEUP: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case SB_THUMBTRACK:
    // setValue keeps the position within the bar's range and, unlike triggerAction, emits no
    // actionTriggered.
    case SB_THUMBPOSITION: bar->setValue(pos); break;
    case SB_TOP: bar->setValue(bar->minimum()); break;
    case SB_BOTTOM: bar->setValue(bar->maximum()); break;
    // SB_ENDSCROLL ends up here: it marks the end of a scroll and moves nothing.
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
        // The owner hears of the key before the list acts on it, and its handler may destroy the
        // list. The handle is copied to a local so that the check below does not read a member of
        // a widget that is gone.
        const HWND self = hwnd;
        Notify(LVN_KEYDOWN, &kd.hdr);
        if (IsWindow(self)) DeliverNativeKey(msg, w, l);
        return true;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK: {
        const HWND self = hwnd;
        // For the mouse the list acts first, so that the owner finds the selection already changed
        // when the notification comes. The window can be gone after this call, hence the check
        // before members are used.
        DeliverNativeMouse(msg, w, l);
        if (!IsWindow(self)) return true;
        NMITEMACTIVATE act;
        // The casts to short keep the sign of coordinates left of or above the client area: 0xFFFB
        // is -5, not 65531.
        QPoint p(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
        // From client coordinates to the widget's, then to the viewport's, in which ColumnAt and
        // RowAt work.
        p = viewport()->mapFrom(this, p + ClientOrigin());
        const int column = ColumnAt(p.x());
        // A click beside the columns hits no row, even at the height of one: the notification then
        // carries item -1 and subitem 0.
        const int row = column >= 0 ? RowAt(p.y()) : -1;
        act.iItem = row;
        act.iSubItem = row >= 0 ? column : 0;
        // The point is reported in the message's client coordinates, not in the viewport's.
        act.ptAction.x = static_cast<short>(LOWORD(l));
        act.ptAction.y = static_cast<short>(HIWORD(l));
        Notify(msg == WM_LBUTTONUP ? NM_CLICK : msg == WM_RBUTTONUP ? NM_RCLICK : NM_DBLCLK, &act.hdr);
        return true;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (nativeScrollApplied) return true;  // Qt has scrolled already
        // ApplyScroll works from the bar's own value and range, so the bars are synchronised
        // before it runs.
        SyncScrollBars();
        ApplyScroll(msg == WM_VSCROLL ? verticalScrollBar() : horizontalScrollBar(), LOWORD(w), static_cast<short>(HIWORD(w)));
        return true;
    default: return false;
    }
}

QWidget* MakeListViewWidget(DWORD style, DWORD exStyle, QWidget* parent) {
    auto* v = new ListViewWidget(parent, style);
    v->kind = Kind::ListView;
    if (style & LVS_NOSCROLL) {
        v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    v->setFrameStyle((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    // The list's own scroll bars send WM_VSCROLL / WM_HSCROLL to the list.
    for (bool vertical : {true, false}) {
        QScrollBar* bar = vertical ? v->verticalScrollBar() : v->horizontalScrollBar();
        // Qt emits actionTriggered when the slider position has changed but the value has not. The
        // Qt action is translated to its SB_ code; one without a counterpart sends nothing.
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
            // Done before the message goes out, so that a handler which asks for the scroll
            // position gets the new one.
            bar->setValue(bar->sliderPosition());  // apply the action now
            const HWND self = v->hwnd;
            // Tells KindDefault that the bar has moved; without it a line step would scroll two
            // lines.
            v->nativeScrollApplied = true;
            plat::SendMessage(self, vertical ? WM_VSCROLL : WM_HSCROLL,
                              MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(bar->sliderPosition())), 0);
            v->nativeScrollApplied = false;
            // A single step ends at once. A drag goes on until the slider is released, and the
            // handler below ends it.
            if (code != SB_THUMBTRACK && IsWindow(self))
                plat::SendMessage(self, vertical ? WM_VSCROLL : WM_HSCROLL, SB_ENDSCROLL, 0);
        });
        // Closes a drag: after the SB_THUMBTRACK messages, a release at 12 sends SB_THUMBPOSITION
        // with 12 and then SB_ENDSCROLL.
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
// Takes a null widget as having no rows, so callers need no check of their own for it.
bool HasRow(const ListViewWidget* v, int item) { return v && item >= 0 && item < v->RowCount(); }
}  // namespace

// m_header is filled in by CListCtrl::GetHeaderCtrl; while it is null, the header counts no items
// and cannot be enabled.
int CHeaderCtrl::GetItemCount() const { return m_header ? m_header->count() : 0; }

// Returns whether the header was disabled before the call, as the Windows function does, not
// whether the call succeeded. A disabled header also has its sections fixed, so columns can be
// neither dragged wider nor clicked.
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

// A column out of range is appended and a negative width becomes 100. The result is the index
// used, which can differ from the one asked for.
int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width, int) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return -1;
    const int count = v->ColumnCount();
    if (column < 0 || column > count) column = count;
    // The first column is always left-aligned.
    const Qt::Alignment align = (format & 3) == LVCFMT_RIGHT && column > 0    ? Qt::AlignRight
                                : (format & 3) == LVCFMT_CENTER && column > 0 ? Qt::AlignHCenter
                                                                              : Qt::AlignLeft;
    v->InsertColumn(column, ToQ(heading), width < 0 ? 100 : width, align | Qt::AlignVCenter);
    return column;
}

BOOL CListCtrl::DeleteColumn(int column) {
    ListViewWidget* v = ViewOf(this);
    if (!v || column < 0 || column >= v->ColumnCount()) return FALSE;
    v->DeleteColumn(column);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
    ListViewWidget* v = ViewOf(this);
    return v && column >= 0 && column < v->ColumnCount() ? v->ColumnWidth(column) : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
    ListViewWidget* v = ViewOf(this);
    if (!v || column < 0 || column >= v->ColumnCount()) return FALSE;
    v->SetColumnWidth(column, width);
    return TRUE;
}

// An item out of range is appended: with 3 rows, item 10 becomes row 3, and 3 is returned.
// LVN_INSERTITEM goes out once the row exists, so a handler can already read it.
int CListCtrl::InsertItem(int item, const std::string& text) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return -1;
    const int count = v->RowCount();
    if (item < 0 || item > count) item = count;
    v->InsertRow(item, text);
    NMLISTVIEW nm;
    nm.iItem = item;
    v->Notify(LVN_INSERTITEM, &nm.hdr);
    return item;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const std::string& text) {
    ListViewWidget* v = ViewOf(this);
    // A list without columns still takes text for subitem 0, hence the minimum of 1.
    if (!HasRow(v, item) || subItem < 0 || subItem >= std::max(1, v->ColumnCount())) return FALSE;
    v->SetText(item, subItem, text);
    return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
    ListViewWidget* v = ViewOf(this);
    return HasRow(v, item) ? v->Text(item, subItem) : std::string();
}

// Copies at most size - 1 bytes and ends them with a zero: "abcdef" into a buffer of 4 gives "abc"
// and returns 3. The cut counts bytes, so it can fall inside a multibyte character.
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
    if (!HasRow(v, item)) return FALSE;
    v->RemoveRow(item);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    ListViewWidget* v = ViewOf(this);
    if (!v) return FALSE;
    v->RemoveAllRows();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    ListViewWidget* v = ViewOf(this);
    return v ? v->RowCount() : 0;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    ListViewWidget* v = ViewOf(this);
    if (!HasRow(v, item)) return FALSE;
    v->SetData(item, data);
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    ListViewWidget* v = ViewOf(this);
    return HasRow(v, item) ? v->Data(item) : 0;
}

// A negative item means all rows, and on an empty list that does nothing and still returns TRUE.
// The mask picks the states to change: with LVIS_SELECTED alone the focus stays where it is.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    ListViewWidget* v = ViewOf(this);
    if (!v || item >= v->RowCount()) return FALSE;
    v->Quicken();  // selections follow the user's clicks (lists in step)
    const int first = item < 0 ? 0 : item;
    const int last = item < 0 ? v->RowCount() - 1 : item;
    for (int i = first; i <= last; ++i) {
        if (mask & LVIS_SELECTED) v->Select(i, (state & LVIS_SELECTED) != 0);
        // The focus can be given but not taken away: a cleared LVIS_FOCUSED bit is ignored.
        // Applied to all rows, it ends on the last one.
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
            v->SetFocusRow(i);
            v->SetAnchor(i);
        }
    }
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    ListViewWidget* v = ViewOf(this);
    if (!HasRow(v, item)) return 0;
    UINT s = 0;
    if (v->IsSelected(item)) s |= LVIS_SELECTED;
    if (v->FocusRow() == item) s |= LVIS_FOCUSED;
    return s & mask;
}

// Searches the rows after start, so -1 begins at row 0. With both LVNI_SELECTED and LVNI_FOCUSED a
// row needs just one of the two states.
int CListCtrl::GetNextItem(int start, int flags) const {
    ListViewWidget* v = ViewOf(this);
    if (!v) return -1;
    for (int i = std::max(start + 1, 0); i < v->RowCount(); ++i) {
        const UINT s = GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED);
        // LVNI_ALL is 0 and has no bit to test, so it is compared as a whole.
        if (flags == LVNI_ALL || ((flags & LVNI_SELECTED) && (s & LVIS_SELECTED)) || ((flags & LVNI_FOCUSED) && (s & LVIS_FOCUSED)))
            return i;
    }
    return -1;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int i = GetNextItem(-1, LVNI_SELECTED);
    // A position is the row plus 1, so that row 0 differs from null, which means no selected row.
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(i) + 1);
}

// Returns the row in pos and moves pos to the next selected one. With rows 2 and 5 selected, pos 3
// returns 2 and becomes 6; the next call returns 5 and sets null. The next row is looked up before
// the caller acts on this one: if row 2 is deleted in between, the old row 5 is now row 4, but pos
// still names 5. Call it with a non-null pos; null returns -1 and starts over.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int i = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    const int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(next) + 1);
    return i;
}

UINT CListCtrl::GetSelectedCount() const {
    ListViewWidget* v = ViewOf(this);
    return v ? static_cast<UINT>(v->SelectedCount()) : 0;
}

// This is the focused row, not the anchor that SetItemState also sets.
int CListCtrl::GetSelectionMark() const {
    ListViewWidget* v = ViewOf(this);
    return v ? v->FocusRow() : -1;
}

int CListCtrl::GetTopIndex() const {
    ListViewWidget* v = ViewOf(this);
    return v && v->RowCount() > 0 ? v->TopRow() : 0;
}

int CListCtrl::GetCountPerPage() const {
    ListViewWidget* v = ViewOf(this);
    return v ? std::max(0, v->RowsPerPage()) : 0;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL partialOK) {
    ListViewWidget* v = ViewOf(this);
    if (!HasRow(v, item)) return FALSE;
    // With partialOK, a row of which some part shows is left where it is.
    if (partialOK && v->viewport()->rect().intersects(v->RowRect(item))) return TRUE;
    v->EnsureVisible(item);
    return TRUE;
}

// The rectangle counts from the header's top: under a header 20 high, a row at viewport height 0
// has its top at 20. The last argument is ignored, so each kind of rectangle asked for gives the
// whole row.
BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT) const {
    ListViewWidget* v = ViewOf(this);
    if (!rect || !HasRow(v, item)) return FALSE;
    *rect = FromQRect(v->RowRect(item).translated(0, v->HeaderHeight()));
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int, CRect& rect) const {
    ListViewWidget* v = ViewOf(this);
    if (!HasRow(v, item) || subItem < 0 || subItem >= std::max(1, v->ColumnCount())) return FALSE;
    // Subitem 0 gives the cell of the first column alone; without columns it gives the whole row.
    const QRect r = subItem < v->ColumnCount() ? v->CellRect(item, subItem) : v->RowRect(item);
    rect = FromQRect(r.translated(0, v->HeaderHeight()));
    return TRUE;
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const {
    ListViewWidget* v = ViewOf(this);
    if (!v) return -1;
    const int column = v->ColumnAt(point.x);
    // Takes off the header height that GetItemRect adds, so a point from its rectangle leads back
    // to the row. A point outside the columns hits nothing.
    const int row = column >= 0 ? v->RowAt(point.y - v->HeaderHeight()) : -1;
    if (flags) *flags = row >= 0 ? 0x0E : 0x01;  // LVHT_ONITEM, LVHT_NOWHERE
    return row;
}

BOOL CListCtrl::Scroll(CSize size) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return FALSE;
    v->Quicken();  // scrolls follow the user's (lists in step)
    // The vertical distance is in pixels but the list moves by whole rows, rounded towards zero:
    // with rows 18 high, 40 moves 2 rows and 10 moves none. The horizontal offset below moves by
    // pixels.
    if (size.cy && v->RowHeight() > 0) v->SetTopRow(v->TopRow() + static_cast<int>(size.cy / v->RowHeight()));
    if (size.cx) v->SetHorizontalOffset(v->HorizontalOffset() + static_cast<int>(size.cx));
    return TRUE;
}

// Replaces all the extended styles and returns the old ones; to add one, combine it with
// GetExtendedStyle first.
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

// The returned object is a member of this CListCtrl: it must not be deleted, and it goes with the
// list. Each call points it at the widget's header anew.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() {
    ListViewWidget* v = ViewOf(this);
    if (!v) return nullptr;
    m_headerCtrl.m_header = v->Header();
    return &m_headerCtrl;
}

// Redraws the whole list, whatever range is given, and returns TRUE even without a widget.
BOOL CListCtrl::RedrawItems(int, int) {
    if (ListViewWidget* v = ViewOf(this)) v->RedrawAll();
    return TRUE;
}

}  // namespace plat
