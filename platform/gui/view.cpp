/*
 * Gives a document's views their window behaviour: a view joins its document once its window
 * exists, offers commands to its own map before the document's, and leaves the document again when
 * the window goes. Scrolling rests on one stored position, from which the bars, the children's
 * places and the painting offset are derived. New total sizes, resizes and hidden bars all lead to
 * a fresh layout of the bars, which ends by fitting the position into the new ranges. Form views
 * take their total size from a dialog template.
 */
#include "platform/gui/view.h"

#include <QFrame>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

#include "platform/gui/bridge.h"
#include "platform/gui/dialog.h"
#include "platform/gui/doc.h"
#include "platform/gui/frame.h"
#include "platform/gui/gdi.h"

namespace plat {

CView::CView() = default;

CView::~CView() {
    // DestroyWindow can lead to PostNcDestroy, which would delete the object a second time while
    // it is already being destroyed.
    m_bAutoDelete = false;
    DestroyWindow();
    if (m_document) m_document->RemoveView(this);
}

BOOL CView::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, CCreateContext* context) {
    const std::string cls = AfxRegisterWndClass(CS_DBLCLKS, IDC_ARROW, GetSysColorBrush(COLOR_WINDOW));
    if (!CreateEx(0, cls, "", style | WS_CHILD, rect, parent, id, context)) return FALSE;
    JoinDocument(context);
    return TRUE;
}

void CView::JoinDocument(CCreateContext* context) {
    if (context && context->currentDoc) context->currentDoc->AddView(this);
}

CFrameWnd* CView::GetParentFrame() const {
    for (CWnd* w = GetParent(); w; w = w->GetParent())
        if (auto* frame = dynamic_cast<CFrameWnd*>(w)) return frame;
    return nullptr;
}

void CView::OnInitialUpdate() { Invalidate(); }

void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::OnDraw(CDC*) {}

void CView::OnPrepareDC(CDC*) {}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

BOOL CView::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probeOnly) {
    if (DispatchOwnCommand(id, code, ui, probeOnly)) return TRUE;
    return m_document && m_document->OnCmdMsg(id, code, ui, probeOnly);
}

BOOL CView::OnCommand(WPARAM wParam, LPARAM) {
    // An accelerator's command is given the code CN_COMMAND, so one command map entry serves menus
    // and keys alike; a control's notification code passes unchanged.
    const int code = HIWORD(wParam) == ACCEL_NOTIFICATION ? static_cast<int>(CN_COMMAND) : HIWORD(wParam);
    return OnCmdMsg(LOWORD(wParam), code, nullptr);
}

void CView::OnDestroy() {
    // The frame must drop its active view while the parent chain can still be climbed. Clearing
    // m_document afterwards keeps the destructor from leaving the document twice.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr);
    if (m_document) m_document->RemoveView(this);
    m_document = nullptr;
    CWnd::OnDestroy();
}

void CView::PostNcDestroy() {
    if (m_bAutoDelete) delete this;
}

// --- CScrollView --------------------------------------------------------------

CScrollView::CScrollView() = default;

void CScrollView::SetScrollSizes(int, SIZE total) {
    m_total = CSize(std::max<long>(0, total.cx), std::max<long>(0, total.cy));
    UpdateBars();
}

void CScrollView::UpdateBars() {
    auto* frame = qobject_cast<QFrame*>(GetWidget());
    // Without a widget the total size is just stored; the next call that finds one makes the bars
    // from it.
    if (!frame) return;
    if (!m_hBar) {
        m_hBar = new QScrollBar(Qt::Horizontal, frame);
        m_vBar = new QScrollBar(Qt::Vertical, frame);
        for (QScrollBar* bar : {m_hBar, m_vBar}) {
            bar->hide();
            QObject::connect(bar, &QScrollBar::valueChanged, bar,
                             [this](int) { ScrollToPosition(CPoint(m_hBar->value(), m_vBar->value())); });
        }
    }
    // A bar takes room from the other side, which may then need its bar too.
    const QSize full = frame->size();
    const int barW = m_vBar->sizeHint().width(), barH = m_hBar->sizeHint().height();
    // With 16-pixel bars, a total of 300 x 200 in a view of 300 x 190 first needs the vertical bar
    // (200 > 190); that leaves 284 of width, so the horizontal bar comes too.
    bool needH = !m_hBarHidden && m_total.cx > full.width(), needV = !m_vBarHidden && m_total.cy > full.height();
    needV = needV || (!m_vBarHidden && needH && m_total.cy > full.height() - barH);
    needH = needH || (!m_hBarHidden && needV && m_total.cx > full.width() - barW);
    frame->setContentsMargins(0, 0, needV ? barW : 0, needH ? barH : 0);
    const QSize client = frame->contentsRect().size();
    // A new range can change a bar's value, and the signal would scroll while the other bar is
    // still out of date.
    const QSignalBlocker blockH(m_hBar), blockV(m_vBar);
    m_hBar->setRange(0, needH ? std::max(0, static_cast<int>(m_total.cx) - client.width()) : 0);
    m_hBar->setPageStep(std::max(1, client.width()));
    m_hBar->setGeometry(0, full.height() - barH, client.width(), barH);
    m_hBar->setVisible(needH);
    m_vBar->setRange(0, needV ? std::max(0, static_cast<int>(m_total.cy) - client.height()) : 0);
    m_vBar->setPageStep(std::max(1, client.height()));
    m_vBar->setGeometry(full.width() - barW, 0, barW, client.height());
    m_vBar->setVisible(needV);
    m_hBar->raise();
    m_vBar->raise();
    // A view that grew may stand beyond the new end: at position 200 with a maximum now 150, the
    // children move back by 50.
    ScrollToPosition(CPoint(std::min<long>(m_pos.x, m_hBar->maximum()), std::min<long>(m_pos.y, m_vBar->maximum())));
}

void CScrollView::ScrollToPosition(POINT pos) {
    if (!m_hBar) return;
    const CPoint to(std::clamp<long>(pos.x, 0, m_hBar->maximum()), std::clamp<long>(pos.y, 0, m_vBar->maximum()));
    // Children move against the scrolling: going from 0 to 40 gives -40.
    const QPoint delta(static_cast<int>(m_pos.x - to.x), static_cast<int>(m_pos.y - to.y));
    m_pos = to;
    {
        // setValue would otherwise come back here through the valueChanged connection.
        const QSignalBlocker blockH(m_hBar), blockV(m_vBar);
        m_hBar->setValue(static_cast<int>(to.x));
        m_vBar->setValue(static_cast<int>(to.y));
    }
    if (delta.isNull()) return;
    // As the class library's scrolling: the children move with the content.
    for (CWnd* child : GetChildren()) child->GetWidget()->move(child->GetWidget()->pos() + delta);
    Invalidate();
}

void CScrollView::ShowScrollBar(UINT bar, BOOL show) {
    if (bar == SB_HORZ) m_hBarHidden = !show;
    else if (bar == SB_VERT) m_vBarHidden = !show;
    UpdateBars();
}

void CScrollView::OnPrepareDC(CDC* dc) {
    if (QPainter* painter = dc ? dc->Painter() : nullptr) painter->translate(-m_pos.x, -m_pos.y);
}

void CScrollView::ResizeParentToFit(BOOL shrinkOnly) {
    CFrameWnd* frame = GetParentFrame();
    if (!frame || !HasWidget()) return;
    // The client area as if no scroll bars were shown: the whole window.
    const CSize client(GetWidget()->width(), GetWidget()->height());
    CSize wanted = m_total;
    if (shrinkOnly) {
        if (client.cx <= wanted.cx) wanted.cx = client.cx;
        if (client.cy <= wanted.cy) wanted.cy = client.cy;
    }
    CRect rect;
    frame->GetWindowRect(&rect);
    // Only the difference is added, so the frame's borders and bars keep their room: a client of
    // 400 that wants 300 makes the frame 100 narrower.
    frame->SetWindowPos(nullptr, 0, 0, rect.Width() + wanted.cx - client.cx, rect.Height() + wanted.cy - client.cy,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CScrollView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    UpdateBars();
}

void CScrollView::OnDestroy() {
    m_hBar = m_vBar = nullptr;  // the window's widget takes them along
    CView::OnDestroy();
}

// --- CFormView ----------------------------------------------------------------

BOOL CFormView::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, CCreateContext* context) {
    if (!CreateDlg(static_cast<int>(m_templateId), parent)) return FALSE;
    if (!(GetStyle() & WS_CHILD)) {
        std::fprintf(stderr, "CFormView: dialog %u is no WS_CHILD template\n", m_templateId);
        DestroyWindow();
        return FALSE;
    }
    SetDlgCtrlID(static_cast<int>(id));
    // The template's size is read before the move to the given rectangle, or the total size would
    // follow the frame instead of the controls.
    CRect templateRect;
    GetWindowRect(&templateRect);
    SetScrollSizes(MM_TEXT, templateRect.Size());
    const CRect r(rect);
    if (!r.IsRectEmpty()) MoveWindow(&r);
    if (style & WS_VISIBLE) ShowWindow(SW_SHOW);
    JoinDocument(context);
    return TRUE;
}

void CFormView::OnInitialUpdate() {
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

BOOL CFormView::PreTranslateMessage(Msg* msg) {
    // The frame's accelerators first: the dialog keys would take some of them.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->PreTranslateMessage(msg)) return TRUE;
    return HandleDialogKeys(this, msg, 0) ? TRUE : FALSE;
}

void CFormView::OnSetFocus(CWnd* oldWnd) {
    // No control equals nullptr, so the search answers with the first tab item.
    if (CWnd* first = GetNextDlgTabItem(nullptr)) first->SetFocus();
    else CScrollView::OnSetFocus(oldWnd);
}

}  // namespace plat
