#include "platform/gui/frame.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/gui/accel.h"
#include "platform/gui/app.h"
#include "platform/gui/doc.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/toolbar.h"
#include "platform/gui/view.h"
#include "platform/text.h"

namespace plat {

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

QString ToQt(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// The frame's window: closing it asks the frame (posted, so that the frame
// may destroy the window outside Qt's event handling).
class FrameWindow : public QMainWindow {
public:
    explicit FrameWindow(HWND frame) : m_frame(frame) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        PostMessage(m_frame, WM_CLOSE);
    }

private:
    HWND m_frame;
};

}  // namespace

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    m_bAutoDelete = false;
    DestroyWindow();
}

BOOL CFrameWnd::PreCreateWindow(FrameCreateStruct&) { return TRUE; }

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd*, CCreateContext* context) {
    if (m_hWnd) return FALSE;
    FrameCreateStruct cs;
    cs.style = style;
    cs.context = context;
    const std::string docString = LoadStringResource(resourceId);
    cs.title = docString.substr(0, docString.find('\n'));
    if (!PreCreateWindow(cs)) return FALSE;

    CreateMessageOnly();
    m_style = cs.style;
    m_window = new FrameWindow(m_hWnd);
    m_window->resize(cs.cx > 0 ? cs.cx : kDefaultWidth, cs.cy > 0 ? cs.cy : kDefaultHeight);
    if (cs.cx > 0 || cs.x != 0 || cs.y != 0) m_window->move(cs.x, cs.y);
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    m_window->setCentralWidget(client);
    if (const MenuTemplate* menu = FindMenuTemplate(resourceId)) {
        m_menu.BuildMenuBar(m_window->menuBar(), *menu, m_hWnd);
        ConnectMenuPrompts();
    }
    if (const AccelTable* accel = FindAccelTable(resourceId)) m_accel = *accel;
    SetWindowText(cs.title);

    const HWND self = m_hWnd;
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (IsWindow(self)) DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

int CFrameWnd::OnCreate(FrameCreateStruct& cs) { return OnCreateClient(cs, cs.context) ? 0 : -1; }

BOOL CFrameWnd::OnCreateClient(FrameCreateStruct&, CCreateContext* context) {
    if (!context || !context->newView) return TRUE;
    CView* view = context->newView();
    if (!view) return FALSE;
    view->m_bAutoDelete = true;
    if (!view->CreateInFrame(this, context->currentDoc)) {
        delete view;
        return FALSE;
    }
    if (!m_activeView) m_activeView = view;
    return TRUE;
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
    if (doc)
        for (CView* v : doc->Views())
            if (v->GetParentFrame() == this) v->OnInitialUpdate();
    if (m_activeView) SetActiveView(m_activeView);
    if ((m_style & FWS_ADDTOTITLE) && doc) {
        const std::string docTitle = doc->GetTitle().empty() ? "Untitled" : doc->GetTitle();
        std::string title;
        if (CDocTemplate* t = AfxGetApp() ? AfxGetApp()->GetDocTemplate() : nullptr)
            t->GetDocString(title, CDocTemplate::windowTitle);
        SetWindowText(docTitle + (title.empty() ? std::string() : " - " + title));
    }
    if (makeVisible) ShowWindow(SW_SHOW);
}

void CFrameWnd::SetActiveView(CView* view) {
    CView* old = m_activeView;
    m_activeView = view;
    if (old && old != view) old->OnActivateView(FALSE, view, old);
    if (view) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() const { return m_activeView ? m_activeView->GetDocument() : nullptr; }

BOOL CFrameWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_CREATE:
        *result = OnCreate(*reinterpret_cast<FrameCreateStruct*>(lParam));
        return TRUE;
    case WM_COMMAND:
        *result = OnCommand(wParam, lParam) ? 0 : 1;
        return TRUE;
    case WM_IDLEUPDATECMDUI:
        OnIdleUpdateCmdUI();
        *result = 0;
        return TRUE;
    case WM_CLOSE:
        OnClose();
        *result = 0;
        return TRUE;
    default:
        return CWnd::OnWndMsg(msg, wParam, lParam, result);
    }
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (lParam == 0 && (code == 0 || code == ACCEL_NOTIFICATION)) {
        // A menu item or accelerator whose command is disabled does nothing.
        CCmdUI state(id);
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state);
        if (state.m_enabled && !*state.m_enabled) return TRUE;
        return OnCmdMsg(id, CN_COMMAND, nullptr);
    }
    return OnCmdMsg(id, code, nullptr);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probeOnly) {
    if (m_activeView && m_activeView->OnCmdMsg(id, code, ui, probeOnly)) return TRUE;
    if (DispatchOwnCommand(id, code, ui, probeOnly)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, ui, probeOnly);
}

BOOL CFrameWnd::PreTranslateMessage(const Msg& msg) {
    if (!m_accel || !m_window || !m_window->isEnabled()) return FALSE;
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return FALSE;
    // Only keys meant for this frame's window (not a dialog's).
    if (msg.hwnd != m_hWnd) return FALSE;
    return TranslateAccelerator(m_hWnd, *m_accel, msg);
}

void CFrameWnd::OnIdleUpdateCmdUI() {
    if (!m_hWnd) return;
    for (CToolBar* bar : m_toolBars) bar->OnUpdateCmdUI(this, true);
    if (m_statusBar) m_statusBar->OnUpdateCmdUI(this, false);
    OnInitMenuPopup(&m_menu);
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup) {
    if (!popup) return;
    // System commands (0xF000 and above) are never disabled for lack of a handler.
    for (QAction* a : popup->CommandActions()) {
        const UINT id = ActionCommand(a);
        CCmdUI ui(id);
        ui.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
        ApplyCmdUI(a, ui);
    }
}

void CFrameWnd::ConnectMenuPrompts() {
    auto* bar = qobject_cast<QMenuBar*>(m_menu.Widget());
    if (!bar) return;
    for (int i = 0; i < m_menu.GetMenuItemCount(); ++i) {
        CMenu* popup = m_menu.GetSubMenu(i);
        auto* qmenu = popup ? qobject_cast<QMenu*>(popup->Widget()) : nullptr;
        if (!qmenu) continue;
        QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [this, popup] { OnInitMenuPopup(popup); });
        // While an item is highlighted, pane 0 shows its prompt; closing
        // the menu brings back what the pane showed before.
        QObject::connect(qmenu, &QMenu::hovered, qmenu, [this](QAction* a) {
            if (!m_statusBar || !ActionCommand(a)) return;
            if (!m_promptShown) {
                m_promptSaved = m_statusBar->GetPaneText(0);
                m_promptShown = true;
            }
            m_statusBar->SetPaneText(0, CommandPrompt(ActionCommand(a)));
        });
        QObject::connect(qmenu, &QMenu::aboutToHide, qmenu, [this] {
            if (!m_promptShown || !m_statusBar) return;
            m_promptShown = false;
            m_statusBar->SetPaneText(0, m_promptSaved);
        });
    }
}

void CFrameWnd::SetMessageText(const std::string& text) {
    if (!m_statusBar) return;
    if (m_promptShown) m_promptSaved = text;
    else m_statusBar->SetPaneText(0, text);
}

void CFrameWnd::RecalcLayout(BOOL) {
    if (m_window && m_window->layout()) m_window->layout()->activate();
}

QWidget* CFrameWnd::ClientArea() const { return m_window ? m_window->centralWidget() : nullptr; }

void CFrameWnd::AddStatusBar(CStatusBar* bar) {
    m_statusBar = bar;
    m_window->setStatusBar(static_cast<QStatusBar*>(bar->Widget()));
}

void CFrameWnd::AddToolBar(CToolBar* bar) {
    m_toolBars.push_back(bar);
    m_window->addToolBar(Qt::TopToolBarArea, bar->Bar());
}

void CFrameWnd::RemoveBar(CWnd* bar) {
    if (m_statusBar == bar) m_statusBar = nullptr;
    std::erase(m_toolBars, bar);
}

void CFrameWnd::SetWindowText(const std::string& text) {
    if (m_window) m_window->setWindowTitle(ToQt(text));
}

std::string CFrameWnd::GetWindowText() const {
    return m_window ? Utf8ToCp1252(m_window->windowTitle().toStdString()) : std::string();
}

BOOL CFrameWnd::ShowWindow(int command) {
    if (!m_window) return FALSE;
    const BOOL wasVisible = m_window->isVisible();
    switch (command) {
    case SW_HIDE: m_window->hide(); break;
    case SW_SHOWMAXIMIZED: m_window->showMaximized(); break;
    case SW_SHOWMINIMIZED: m_window->showMinimized(); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: m_window->showNormal(); break;
    default: m_window->show(); break;
    }
    return wasVisible;
}

void CFrameWnd::UpdateWindow() {
    if (m_window) m_window->repaint();
}

BOOL CFrameWnd::IsWindowVisible() const { return m_window && m_window->isVisible(); }
BOOL CFrameWnd::IsZoomed() const { return m_window && m_window->isMaximized(); }
BOOL CFrameWnd::IsIconic() const { return m_window && m_window->isMinimized(); }

QRect CFrameWnd::GetWindowRect() const { return m_window ? m_window->frameGeometry() : QRect(); }

BOOL CFrameWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
    if (!m_window) return FALSE;
    // The given size is the outer frame's; Qt sizes the inside.
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    m_window->move(x, y);
    m_window->resize(std::max(1, width - (outer.width() - inner.width())),
                     std::max(1, height - (outer.height() - inner.height())));
    return TRUE;
}

void CFrameWnd::OnClose() {
    CWinApp* app = AfxGetApp();
    const bool isMain = app && app->m_pMainWnd == this;
    DestroyWindow();
    if (isMain) PostQuitMessage(0);
}

BOOL CFrameWnd::DestroyWindow() { return CWnd::DestroyWindow(); }

void CFrameWnd::OnDestroy() {
    if (m_activeView) {
        CView* view = m_activeView;
        m_activeView = nullptr;
        view->DestroyWindow();
    }
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    m_statusBar = nullptr;
    m_toolBars.clear();
    m_menu.DestroyMenu();
    delete m_window;
    m_window = nullptr;
}

void CFrameWnd::PostNcDestroy() {
    if (m_bAutoDelete) delete this;
}

}  // namespace plat
