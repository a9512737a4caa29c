/*
 * Lays out, paints and updates a row of text panes. The shared state is m_panes: SetIndicators
 * rebuilds it, the setters change single entries, and painting reads it. No rectangle is stored;
 * GetItemRect works it out from the pane widths and the client size whenever OnPaint or
 * InvalidatePane asks. Create must come before SetIndicators, which needs the window to measure
 * text. A bar whose parent is a CFrameWnd registers with it on creation and leaves it in
 * OnDestroy.
 */
#include "platform/gui/statusbar.h"

#include <QPainter>
#include <algorithm>

#include "platform/gui/app_resources.h"
#include "platform/gui/bridge.h"
#include "platform/gui/controls.h"
#include "platform/gui/docview.h"
#include "platform/gui/frame.h"
#include "platform/gui/gdi.h"

namespace plat {

namespace {

constexpr int kMargin = 2;   // left of the first pane and right of the last
constexpr int kGap = 2;      // between panes
constexpr int kTextPad = 3;  // inside a pane, on each side of the text

}  // namespace

CStatusBar::CStatusBar() = default;

// The window is destroyed here, while virtual calls still reach this class's OnDestroy; from the
// base destructor they would reach only CWnd's.
CStatusBar::~CStatusBar() { DestroyWindow(); }

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
    if (!parent || m_hWnd) return FALSE;
    m_barStyle = style & CBRS_ALL;
    const std::string cls = AfxRegisterWndClass(0, IDC_ARROW, GetSysColorBrush(COLOR_BTNFACE));
    if (!CreateEx(0, cls, "", (style & ~CBRS_ALL) | WS_CHILD, CRect(0, 0, 0, BarHeight()), parent, id)) return FALSE;
    if (auto* frame = dynamic_cast<CFrameWnd*>(parent)) frame->AddControlBar(this);
    return TRUE;
}

// Create calls this before the window exists, which is why a default font stands in for the
// widget's. A font 16 pixels high gives a bar of 24.
int CStatusBar::BarHeight() const {
    const QWidget* w = GetWidget();
    const QFontMetrics metrics(w ? w->font() : QFont());
    return metrics.height() + 8;
}

// The new panes are gathered in a local vector, so a missing string returns FALSE with the old
// panes intact. An indicator's string only sizes its pane; the text stays empty until SetPaneText
// or an update handler supplies one. A count of 0 removes the panes.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    if (!m_hWnd || count < 0 || (count > 0 && !ids)) return FALSE;
    std::vector<Pane> panes;
    CClientDC dc(this);
    for (int i = 0; i < count; ++i) {
        Pane pane;
        pane.id = ids[i];
        if (pane.id != ID_SEPARATOR) {
            const std::optional<std::string> text = FindStringResource(pane.id);
            if (!text) return FALSE;  // an indicator needs its string
            pane.width = static_cast<int>(dc.GetTextExtent(*text).cx);
        } else {
            // No indicator: a quarter of the screen; the first one stretches.
            pane.width = GetSystemMetrics(SM_CXSCREEN) / 4;
            // A separator further along keeps its border and a fixed width, for example 480 on a
            // screen 1920 wide.
            if (i == 0) pane.style |= SBPS_STRETCH | SBPS_NOBORDERS;
        }
        panes.push_back(pane);
    }
    m_panes = std::move(panes);
    Invalidate();
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const {
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id) return static_cast<int>(i);
    return -1;
}

// Returns 0 for a bad index, which is also the value of ID_SEPARATOR, so the result alone does not
// tell the two apart.
UINT CStatusBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].id : 0;
}

// With a bad index the three outputs are left untouched, so callers should initialize them.
void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
    if (index < 0 || index >= GetCount()) return;
    const Pane& p = m_panes[static_cast<size_t>(index)];
    id = p.id;
    style = p.style;
    width = p.width;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    if (index < 0 || index >= GetCount()) return;
    Pane& p = m_panes[static_cast<size_t>(index)];
    p.id = id;
    p.style = style;
    // A negative width becomes 0; such a pane still takes up its padding of 6 pixels.
    p.width = std::max(0, width);
    Invalidate();
}

UINT CStatusBar::GetPaneStyle(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style) {
    if (index < 0 || index >= GetCount()) return;
    m_panes[static_cast<size_t>(index)].style = style;
    // The whole bar is repainted because the stretch bit may have changed, and that moves the
    // neighbouring panes.
    Invalidate();
}

std::string CStatusBar::GetPaneText(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].text : std::string();
}

BOOL CStatusBar::SetPaneText(int index, const std::string& text, BOOL update) {
    if (index < 0 || index >= GetCount()) return FALSE;
    Pane& p = m_panes[static_cast<size_t>(index)];
    // Unchanged text counts as success and causes no repaint, which keeps repeated idle updates
    // from flickering. With `update` FALSE a new text is stored but appears at the next repaint.
    if (p.text == text) return TRUE;
    p.text = text;
    if (update) InvalidatePane(index);
    return TRUE;
}

void CStatusBar::InvalidatePane(int index) {
    CRect r;
    GetItemRect(index, &r);
    if (!r.IsRectEmpty()) InvalidateRect(&r);
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const {
    if (!rect) return;
    *rect = CRect();
    if (index < 0 || index >= GetCount()) return;
    CRect client;
    GetClientRect(&client);
    // Fixed panes keep their width plus padding; the stretching pane takes
    // what is left, but never less than its own width.
    int fixed = 2 * kMargin - kGap;
    for (const Pane& p : m_panes) fixed += ((p.style & SBPS_STRETCH) ? 0 : p.width + 2 * kTextPad) + kGap;
    int x = kMargin;
    const int top = 2;
    const int height = static_cast<int>(client.Height()) - 3;
    for (int i = 0; i < GetCount(); ++i) {
        const Pane& p = m_panes[static_cast<size_t>(i)];
        const int own = p.width + 2 * kTextPad;
        const int w = (p.style & SBPS_STRETCH) ? std::max(own, static_cast<int>(client.Width()) - fixed) : own;
        if (i == index) {
            *rect = CRect(x, top, x + w, top + height);
            return;
        }
        x += w + kGap;
    }
}

void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

void CStatusBar::OnPaint() {
    CPaintDC dc(this);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < GetCount(); ++i) {
        const Pane& p = m_panes[static_cast<size_t>(i)];
        CRect r;
        GetItemRect(i, &r);
        // Only the panes that need it: a pane's text is laid out anew each time.
        if (!ToQRect(r).intersects(ToQRect(dc.m_rcPaint))) continue;
        if (!(p.style & SBPS_NOBORDERS)) {
            // Sunken pane border (raised for SBPS_POPOUT).
            const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
            const bool raised = (p.style & SBPS_POPOUT) != 0;
            dc.Draw3dRect(&r, raised ? light : shadow, raised ? shadow : light);
        }
        CRect inner = r;
        inner.DeflateRect(1, 1);
        // Owner drawing is tested before the disabled style, so DrawItem is called for a disabled
        // pane too and can read the state itself.
        if (p.style & SBPS_OWNERDRAW) {
            DRAWITEMSTRUCT item;
            item.CtlID = static_cast<UINT>(GetDlgCtrlID());
            item.itemID = static_cast<UINT>(i);
            item.hwndItem = m_hWnd;
            item.hDC = &dc;
            item.rcItem = inner;
            // The pane's drawing stays inside the pane.
            QPainter* painter = dc.Painter();
            if (painter) {
                // Saving and restoring keeps this pane's clip, and painter settings changed by
                // DrawItem, from carrying over to the next pane.
                painter->save();
                painter->setClipRect(ToQRect(inner), Qt::IntersectClip);
            }
            DrawItem(&item);
            if (painter) painter->restore();
        } else if (!(p.style & SBPS_DISABLED) && !p.text.empty()) {
            CRect text = inner;
            // One pixel of the padding already went with the border, so the text area is exactly
            // p.width wide.
            text.DeflateRect(kTextPad - 1, 0);
            dc.DrawText(p.text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
}

void CStatusBar::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A new width resizes the stretching pane and shifts those after it, so the newly exposed
    // strip alone would not be enough.
    Invalidate();
}

void CStatusBar::OnDestroy() {
    if (auto* frame = dynamic_cast<CFrameWnd*>(GetParent())) frame->RemoveControlBar(this);
    CWnd::OnDestroy();
}

// A handler that sets neither state nor text leaves the pane as it was. Only the disabled bit can
// change here, which never affects the layout, so repainting the one pane is enough. Text given to
// a disabled pane is stored and shows once it is enabled.
void CStatusBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
    for (int i = 0; i < GetCount(); ++i) {
        Pane& p = m_panes[static_cast<size_t>(i)];
        if (p.id == ID_SEPARATOR) continue;
        CCmdUI ui(p.id);
        ui.DoUpdate(target, disableIfNoHandler);
        if (ui.m_enabled) {
            const UINT style = *ui.m_enabled ? (p.style & ~SBPS_DISABLED) : (p.style | SBPS_DISABLED);
            if (style != p.style) {
                p.style = style;
                InvalidatePane(i);
            }
        }
        if (ui.m_text) SetPaneText(i, *ui.m_text);
    }
}

}  // namespace plat
