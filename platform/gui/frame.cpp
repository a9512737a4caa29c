/*
 * Runs a main window: builds its menu bar, stacks bars around the client area, and sends commands
 * and state updates to their handlers. LoadFrame starts creation; WM_CREATE then makes the menu
 * bar and the view, and InitialUpdateFrame activates the view and sets the title. Commands and
 * their update queries share one route, OnCmdMsg, which starts at the active view. RecalcLayout is
 * the one place that positions the bars and the view. Destruction clears the pointers to view and
 * menu widget and removes the input filter, so late calls find nothing to use.
 */
#include "platform/gui/frame.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>

#include "platform/gui/accel.h"
#include "platform/gui/app.h"
#include "platform/gui/bridge.h"
#include "platform/gui/doc.h"
#include "platform/gui/gdi.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/toolbar.h"
#include "platform/gui/view.h"

namespace plat {

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// isHidden tells whether the bar itself was hidden, where isVisible would also be false while the
// frame is not yet shown. The bars can thus be laid out before the frame first appears.
bool Shown(const CWnd* bar) { return bar->HasWidget() && !bar->GetWidget()->isHidden(); }

}  // namespace

// The menu bar and the tool bars' buttons are Qt's own widgets, not windows
// of ours: their key and mouse-button presses still go to the message
// core's input filter first (the application's PreTranslateMessage: a
// splash takes the first press), as the frame's messages; a consumed press
// never reaches the widget.
class CFrameWnd::BarInputFilter : public QObject {
public:
    explicit BarInputFilter(CFrameWnd* frame) : m_frame(frame) {}
    // The filter is installed on the application and so sees events of all its objects; other
    // event types are let go before any ownership test. The result of FilterMessage becomes the
    // filter's own: true stops the event here.
    bool eventFilter(QObject* target, QEvent* event) override {
        UINT message = 0;
        WPARAM wParam = 0;
        switch (event->type()) {
        case QEvent::KeyPress:
            message = WM_KEYDOWN;
            wParam = VkFromQtKey(static_cast<QKeyEvent*>(event)->key());
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Any button other than the right one is reported as a left press, and a double click
            // as a plain press.
            message = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
            break;
        default:
            return false;
        }
        // An application-wide filter also gets events for objects that are no widgets, so the type
        // is checked before the cast.
        if (!target->isWidgetType() || !m_frame->OwnsBarWidget(static_cast<QWidget*>(target))) return false;
        return FilterMessage(Msg{m_frame->m_hWnd, message, wParam, 0});
    }

private:
    CFrameWnd* m_frame;
};

// isAncestorOf matches only within one window, so the menu bar, the tool bars and the widgets
// inside them count, but an opened popup menu, a window of its own, does not.
bool CFrameWnd::OwnsBarWidget(const QWidget* widget) const {
    if (m_menuBarWidget && (widget == m_menuBarWidget || m_menuBarWidget->isAncestorOf(widget))) return true;
    for (const CToolBar* bar : m_toolBars)
        if (const QWidget* tools = bar->Bar(); tools && (widget == tools || tools->isAncestorOf(widget))) return true;
    return false;
}

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    // DestroyWindow leads to PostNcDestroy, which would delete the object a second time if the
    // flag were still set.
    m_bAutoDelete = false;
    DestroyWindow();
}

// Can be called repeatedly: the menu bar and each added tool bar ask for the filter, and just the
// first call installs it. On the way out the filter is taken off the application before it is
// deleted.
void CFrameWnd::FilterBarInput(bool on) {
    QCoreApplication* app = QCoreApplication::instance();
    if (on && !m_barFilter && app) {
        m_barFilter = std::make_unique<BarInputFilter>(this);
        app->installEventFilter(m_barFilter.get());
    } else if (!on && m_barFilter) {
        if (app) app->removeEventFilter(m_barFilter.get());
        m_barFilter.reset();
    }
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
    if (m_hWnd) return FALSE;
    m_resourceId = resourceId;
    const std::string docString = LoadStringResource(resourceId);
    // Without a '\n', find returns npos and the whole string becomes the title. cs.lpszName points
    // into this local string, which lives until CreateEx has returned.
    const std::string title = docString.substr(0, docString.find('\n'));
    CREATESTRUCT cs;
    cs.style = style;
    cs.parent = parent;
    cs.lpCreateParams = context;
    cs.lpszName = title.c_str();
    cs.x = cs.y = CW_USEDEFAULT;  // the window manager places the frame unless PreCreateWindow does
    if (!PreCreateWindow(cs)) return FALSE;
    // Built from what PreCreateWindow left in cs. A width or height of 0 or less takes the
    // default: position 10, 20 with no size gives the rectangle 10, 20, 650, 500.
    const CRect rect(cs.x, cs.y, cs.x + (cs.cx > 0 ? cs.cx : kDefaultWidth), cs.y + (cs.cy > 0 ? cs.cy : kDefaultHeight));
    const std::string cls = AfxRegisterWndClass(0, IDC_ARROW, GetSysColorBrush(COLOR_BTNFACE));
    return CreateEx(cs.dwExStyle, cls, cs.lpszName ? cs.lpszName : "", cs.style, rect, cs.parent, 0,
                    cs.lpCreateParams);
}

void CFrameWnd::MakeMenuBar() {
    // Copied before the menu is looked up, so a frame without a menu resource still has its
    // accelerators.
    if (const AccelTable* accel = FindAccelTable(m_resourceId)) m_accel = *accel;
    const MenuTemplate* menu = FindMenuTemplate(m_resourceId);
    if (!menu) return;
    m_menuBarWidget = new QMenuBar(GetWidget());
    FilterBarInput(true);
    m_menuBar.BuildMenuBar(m_menuBarWidget, *menu, m_hWnd);
    // Must follow BuildMenuBar, because it connects to the popup menus that call has made.
    ConnectMenuPrompts();
    SetMenu(&m_menuBar);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
    if (!OnCreateClient(cs, static_cast<CCreateContext*>(cs->lpCreateParams))) return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    // A frame created without a context, or with one that makes no view, is still a success; just
    // a view that fails to be created makes OnCreate return -1.
    if (!context || !context->newView) return TRUE;
    return CreateView(context) != nullptr;
}

CView* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
    CView* view = context && context->newView ? context->newView() : nullptr;
    if (!view) return nullptr;
    if (!view->Create(WS_CHILD | WS_VISIBLE, CRect(), this, id, context)) {
        delete view;
        return nullptr;
    }
    // Until Create succeeds, this method owns the view and deletes it on failure. From here on the
    // view is left to delete itself.
    view->m_bAutoDelete = true;
    // The first view becomes the active one without being told; InitialUpdateFrame sends the
    // activation later.
    if (!m_activeView) m_activeView = view;
    return view;
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
    // Loops over a copy of the view list, so a view that changes the list in OnInitialUpdate does
    // not upset the loop. Views of the same document in other frames are skipped.
    if (doc)
        for (CView* v : std::vector<CView*>(doc->Views()))
            if (v->GetParentFrame() == this) v->OnInitialUpdate();
    if (!m_activeView) m_activeView = dynamic_cast<CView*>(GetDlgItem(AFX_IDW_PANE_FIRST));
    // The view passed is already the active one, so nothing is deactivated and the view just gets
    // its activation call.
    if (m_activeView) SetActiveView(m_activeView);
    if ((GetStyle() & FWS_ADDTOTITLE) && doc) {
        const std::string docTitle = doc->GetTitle().empty() ? "Untitled" : doc->GetTitle();
        std::string title;
        if (CDocTemplate* t = AfxGetApp() ? AfxGetApp()->GetDocTemplate() : nullptr)
            t->GetDocString(title, CDocTemplate::windowTitle);
        // An untitled document in a template with the window title "Grid" gives "Untitled - Grid";
        // without a window title the document's name stands alone.
        SetWindowText(docTitle + (title.empty() ? std::string() : " - " + title));
    }
    RecalcLayout();
    if (makeVisible) ShowWindow(SW_SHOW);
}

void CFrameWnd::SetActiveView(CView* view) {
    CView* old = m_activeView;
    // Switched before the notifications, so a view that asks for the active view in OnActivateView
    // gets the new one. The old view hears first, and not at all when it stays active.
    m_activeView = view;
    if (old && old != view) old->OnActivateView(FALSE, view, old);
    if (view) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() const { return m_activeView ? m_activeView->GetDocument() : nullptr; }

BOOL CFrameWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_CREATE:
        MakeMenuBar();  // before OnCreate, whose bars lie below it
        break;
    case WM_IDLEUPDATECMDUI:
        OnIdleUpdateCmdUI();
        *result = 0;
        return TRUE;
    case WM_INITMENUPOPUP:
        // wParam carries the CMenu pointer itself here, not a menu handle.
        OnInitMenuPopup(reinterpret_cast<CMenu*>(wParam));
        *result = 0;
        return TRUE;
    default:
        break;
    }
    return CWnd::OnWndMsg(msg, wParam, lParam, result);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // wParam holds the id in its low word and the code in its high word. A menu item arrives with
    // code 0; anything with an lParam or another code is a control's notification and is passed on
    // with its code, without the enable check.
    if (lParam == 0 && (code == 0 || code == ACCEL_NOTIFICATION)) {
        // A menu item or accelerator whose command is disabled does nothing.
        CCmdUI state(id);
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state);
        // Only a handler that explicitly disabled the command stops it. If no handler set a state,
        // the command still goes its way. TRUE reports the disabled command as dealt with.
        if (state.m_enabled && !*state.m_enabled) return TRUE;
        return OnCmdMsg(id, CN_COMMAND, nullptr);
    }
    return OnCmdMsg(id, code, nullptr);
}

// The first target to return TRUE ends the route, so a view can take over an id that the
// application handles too. Update queries go the same way as the commands, so the state comes from
// the same order of targets.
BOOL CFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probeOnly) {
    if (m_activeView && m_activeView->OnCmdMsg(id, code, ui, probeOnly)) return TRUE;
    if (DispatchOwnCommand(id, code, ui, probeOnly)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, ui, probeOnly);
}

BOOL CFrameWnd::PreTranslateMessage(Msg* msg) {
    // A disabled frame, as during a modal dialog, must not run commands from the keyboard.
    if (!m_accel || !IsWindowEnabled()) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    // Only keys of this frame and the windows inside it (not a dialog's).
    const CWnd* target = WindowFromHandle(msg->hwnd);
    if (target != this && !IsChild(target)) return FALSE;
    // The frame's handle is passed, not the key's target, so the command arrives at the frame even
    // when a child has the focus.
    return TranslateAccelerator(m_hWnd, *m_accel, *msg);
}

void CFrameWnd::OnIdleUpdateCmdUI() {
    if (!m_hWnd) return;
    // The pass object is kept between idle calls and shared by the tool bars, so it has to be
    // restarted before the first bar uses it.
    m_idlePass.Restart();
    for (CToolBar* bar : m_toolBars) bar->OnUpdateCmdUI(m_idlePass);
    if (m_statusBar) m_statusBar->OnUpdateCmdUI(this, false);
    // The menu bar's items take their states when their menu is about to show.
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup) {
    // A pass of its own, so opening a menu does not disturb the states held in m_idlePass.
    CCmdUIPass pass(this);
    UpdateMenuItems(popup, pass);
}

void CFrameWnd::UpdateMenuItems(CMenu* menu, CCmdUIPass& pass) {
    if (!menu) return;
    // System commands (0xF000 and above) are never disabled for lack of a handler.
    for (QAction* a : menu->CommandActions()) {
        const UINT id = ActionCommand(a);
        ApplyCmdUI(a, pass.State(id, m_bAutoMenuEnable && id < 0xF000));
    }
}

void CFrameWnd::ConnectMenuPrompts() {
    for (int i = 0; i < m_menuBar.GetMenuItemCount(); ++i) {
        CMenu* popup = m_menuBar.GetSubMenu(i);
        auto* qmenu = popup ? qobject_cast<QMenu*>(popup->Widget()) : nullptr;
        if (!qmenu) continue;
        // Each connection has the popup's widget as its context and ends with it, so the captured
        // pointers are not used after the menu widget is gone.
        QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [this, popup] { OnInitMenuPopup(popup); });
        // While an item is highlighted, pane 0 shows its prompt; closing
        // the menu brings back what the pane showed before.
        QObject::connect(qmenu, &QMenu::hovered, qmenu, [this](QAction* a) {
            if (!m_statusBar || !ActionCommand(a)) return;
            // Only the first highlighted item saves the pane's text. Saving again at the next item
            // would store the previous item's prompt and bring that back on closing.
            if (!m_promptShown) {
                m_promptSaved = m_statusBar->GetPaneText(0);
                m_promptShown = true;
            }
            m_statusBar->SetPaneText(0, CommandPrompt(ActionCommand(a)));
        });
        QObject::connect(qmenu, &QMenu::aboutToHide, qmenu, [this] {
            // If no item was highlighted, nothing was saved, and the pane must keep its text.
            if (!m_promptShown || !m_statusBar) return;
            m_promptShown = false;
            m_statusBar->SetPaneText(0, m_promptSaved);
        });
    }
}

void CFrameWnd::SetMessageText(const std::string& text) {
    if (!m_statusBar) return;
    // While a prompt is showing, the new text replaces the saved one and appears when the menu
    // closes, so it neither hides the prompt nor gets lost.
    if (m_promptShown) m_promptSaved = text;
    else m_statusBar->SetPaneText(0, text);
}

void CFrameWnd::DrawMenuBar() { RecalcLayout(); }

// Stacks the menu bar and the shown tool bars from the top, with top as the running height. In a
// frame 480 high, a menu of 22, a tool bar of 28 and a status bar of 20 give margins of 50 and 20
// and leave 410 for the view.
void CFrameWnd::RecalcLayout(BOOL) {
    auto* frame = qobject_cast<QFrame*>(GetWidget());
    if (!frame) return;
    const int width = frame->width();
    int top = 0;
    if (m_menuBarWidget) {
        // The menu bar shows only while the frame's current menu is its own; with another menu or
        // none it is hidden and takes no height.
        const bool show = GetMenu() == &m_menuBar;
        m_menuBarWidget->setVisible(show);
        if (show) {
            const int h = m_menuBarWidget->sizeHint().height();
            m_menuBarWidget->setGeometry(0, 0, width, h);
            top += h;
        }
    }
    for (CToolBar* bar : m_toolBars) {
        if (!Shown(bar)) continue;
        const int h = bar->BarHeight();
        bar->GetWidget()->setGeometry(0, top, width, h);
        top += h;
    }
    int bottom = 0;
    if (m_statusBar && Shown(m_statusBar)) {
        bottom = m_statusBar->BarHeight();
        m_statusBar->GetWidget()->setGeometry(0, frame->height() - bottom, width, bottom);
    }
    // The margins define the client area, so they must be set before GetClientRect is read for the
    // view.
    frame->setContentsMargins(0, top, 0, bottom);
    if (CWnd* view = GetDlgItem(AFX_IDW_PANE_FIRST)) {
        CRect client;
        GetClientRect(&client);
        view->MoveWindow(0, 0, client.Width(), client.Height());
    }
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* oldWnd) {
    // The frame hands the keyboard focus on to its active view, and keeps it only when there is no
    // view with a widget.
    if (m_activeView && m_activeView->HasWidget()) m_activeView->SetFocus();
    else CWnd::OnSetFocus(oldWnd);
}

// A new status bar replaces the previous one. Tool bars are kept once each, in the order they were
// added, which is also their order from top to bottom.
void CFrameWnd::AddControlBar(CWnd* bar) {
    if (auto* status = dynamic_cast<CStatusBar*>(bar)) m_statusBar = status;
    else if (auto* tools = dynamic_cast<CToolBar*>(bar); tools && std::find(m_toolBars.begin(), m_toolBars.end(), tools) == m_toolBars.end()) {
        m_toolBars.push_back(tools);
        FilterBarInput(true);
    }
    RecalcLayout();
}

void CFrameWnd::RemoveControlBar(CWnd* bar) {
    if (m_statusBar == bar) m_statusBar = nullptr;
    std::erase(m_toolBars, bar);
    RecalcLayout();
}

void CFrameWnd::OnClose() {
    CWinApp* app = AfxGetApp();
    // Read before DestroyWindow, because OnDestroy clears m_pMainWnd and the frame may have
    // deleted itself by the time the call returns. After it, only the local is used.
    const bool isMain = app && app->m_pMainWnd == this;
    DestroyWindow();
    if (isMain) PostQuitMessage(0);
}

void CFrameWnd::OnDestroy() {
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    // Cleared before the rest is taken down, so no command or focus change is sent to a view that
    // is going away.
    m_activeView = nullptr;
    // The menu is detached from the window before DestroyMenu takes it apart.
    SetMenu(nullptr);
    m_menuBar.DestroyMenu();
    m_menuBarWidget = nullptr;  // the frame's widget takes it along
    FilterBarInput(false);
    CWnd::OnDestroy();
}

void CFrameWnd::PostNcDestroy() {
    // The object may be gone after this, so nothing that touches a member may follow.
    if (m_bAutoDelete) delete this;
}

}  // namespace plat
