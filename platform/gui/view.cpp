#include "platform/gui/view.h"

#include <QLayout>
#include <QPainter>
#include <QScrollArea>

#include "platform/gui/doc.h"
#include "platform/gui/frame.h"

namespace plat {

namespace {

// A widget that paints through its view's OnDraw.
class ViewWidget : public QWidget {
public:
    ViewWidget(CView* view, QWidget* parent) : QWidget(parent), m_view(view) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_view->OnDraw(painter);
    }

private:
    CView* m_view;
};

}  // namespace

CView::CView() = default;

CView::~CView() {
    m_bAutoDelete = false;
    DestroyWindow();
}

BOOL CView::CreateInFrame(CFrameWnd* frame, CDocument* doc) {
    if (m_hWnd || !frame || !frame->ClientArea()) return FALSE;
    CreateMessageOnly();
    m_frame = frame;
    m_widget = CreateWidget(frame->ClientArea());
    if (!m_widget) {
        CWnd::DestroyWindow();
        return FALSE;
    }
    if (QLayout* layout = frame->ClientArea()->layout()) layout->addWidget(m_widget);
    if (doc) doc->AddView(this);
    return TRUE;
}

QWidget* CView::CreateWidget(QWidget* parent) { return new ViewWidget(this, parent); }

void CView::OnInitialUpdate() {
    if (m_widget) m_widget->update();
}

void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::OnDraw(QPainter&) {}

BOOL CView::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probeOnly) {
    if (DispatchOwnCommand(id, code, ui, probeOnly)) return TRUE;
    return m_document && m_document->OnCmdMsg(id, code, ui, probeOnly);
}

BOOL CView::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Commands from the view's own controls go to its command map first.
    const int code = HIWORD(wParam) == ACCEL_NOTIFICATION ? static_cast<int>(CN_COMMAND) : HIWORD(wParam);
    if (msg == WM_COMMAND && OnCmdMsg(LOWORD(wParam), code, nullptr)) {
        *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(msg, wParam, lParam, result);
}

BOOL CView::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    if (m_frame && m_frame->GetActiveView() == this) m_frame->SetActiveView(nullptr);
    if (m_document) m_document->RemoveView(this);
    m_document = nullptr;
    delete m_widget;
    m_widget = nullptr;
    return CWnd::DestroyWindow();
}

void CView::PostNcDestroy() {
    if (m_bAutoDelete) delete this;
}

QWidget* CScrollView::CreateWidget(QWidget* parent) {
    m_scroll = new QScrollArea(parent);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_content = new ViewWidget(this, nullptr);
    m_scroll->setWidget(m_content);
    return m_scroll;
}

void CScrollView::SetScrollSizes(int, QSize total) {
    m_total = total;
    // The content follows the view's size but never gets smaller than the
    // total, so scroll bars appear when the view is smaller.
    if (m_content) m_content->setMinimumSize(total);
}

}  // namespace plat
