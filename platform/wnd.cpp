/*
 * Routes a window's messages and manages its handle, destruction and modal loop. WindowProc pushes
 * the message on a stack shared by all windows, offers a control's notification to that control,
 * then calls OnWndMsg, whose switch unpacks the parameters for a virtual handler. Most base
 * handlers call Default(), which takes the message back from the top of the stack and gives it to
 * DefWindowProc, and so to the widget's bridge. Since handlers can destroy windows, handles are
 * kept across calls and checked again before the code goes on.
 */
#include "platform/wnd.h"

#include <algorithm>

#include "platform/gui/bridge.h"
#include "platform/gui/gdi.h"

namespace plat {

namespace {

// The messages being handled, innermost last (Default() handles the last).
struct CurrentMsg {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
// The stack has no lock, so messages have to be handled on one thread.
std::vector<CurrentMsg>& CurrentMessages() {
    static std::vector<CurrentMsg> stack;
    return stack;
}
// Popping in the destructor also covers early returns. Once a nested message is done, Default() in
// the outer handler finds the outer message again.
struct CurrentMsgScope {
    CurrentMsgScope(UINT m, WPARAM w, LPARAM l) { CurrentMessages().push_back({m, w, l}); }
    ~CurrentMsgScope() { CurrentMessages().pop_back(); }
};

CWnd* g_mainWnd = nullptr;

// The child control named by a notification's lParam (WM_COMMAND) or
// header (WM_NOTIFY), when it is a child of `parent`.
CWnd* NotifyingChild(const CWnd* parent, UINT msg, LPARAM lParam) {
    HWND from;
    if (msg == WM_COMMAND) from = LParamToHwnd(lParam);
    else if (msg == WM_NOTIFY && lParam) from = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    CWnd* child = WindowFromHandle(from);
    if (!child || child == parent) return nullptr;
    // A notification that names a grandchild is not reflected; it goes straight to the parent's
    // own handlers.
    return child->GetParent() == parent ? child : nullptr;
}

}  // namespace

// Weak: the application object's definition replaces it where it is linked in.
CWnd* AfxGetSetMainWnd() { return IsWindow(g_mainWnd ? g_mainWnd->m_hWnd : HWND_NONE) ? g_mainWnd : nullptr; }
__attribute__((weak)) CWnd* AfxGetMainWnd() { return AfxGetSetMainWnd(); }
// Keeps a bare pointer and takes no ownership; DestroyWindow and the destructor clear it when it
// names their object, so it does not dangle.
void AfxSetMainWnd(CWnd* wnd) { g_mainWnd = wnd; }

CWnd::CWnd() : m_hWnd{} {}

CWnd::~CWnd() {
    if (g_mainWnd == this) g_mainWnd = nullptr;
    // A window that outlives its object goes with it (without messages to
    // the object, whose derived parts are gone already).
    for (HWND child : std::vector<HWND>(m_children))
        if (CWnd* c = WindowFromHandle(child)) c->DestroyWindow();
    // After an earlier DestroyWindow the widget and the handle are already cleared, so this
    // cleanup is not done twice.
    if (m_widget) {
        if (m_bridge) m_bridge->hwnd = HWND_NONE;
        ScheduleWidgetDelete(m_widget);
        m_widget = nullptr;
        m_bridge = nullptr;
    }
    if (CWnd* parent = WindowFromHandle(m_parent)) std::erase(parent->m_children, m_hWnd);
    if (m_hWnd) UnregisterWindow(m_hWnd);
    m_hWnd = HWND_NONE;
}

// Sends no WM_CREATE itself and makes no bridge, so default handling in such a window yields 0. An
// object that already has a handle keeps it and gets FALSE.
BOOL CWnd::CreateMessageOnly() {
    if (m_hWnd) return FALSE;
    m_hWnd = RegisterWindow(this);
    return TRUE;
}

// The handle stays registered until WM_NCDESTROY has been sent, because messages travel through it
// and children look up their parent by it. The loop walks a copy of m_children, since each child's
// DestroyWindow erases its own handle from that list.
BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    const HWND self = m_hWnd;
    SendMessage(WM_DESTROY);
    // Children go after their parent has seen WM_DESTROY (its handler may
    // still read them) and before it sees WM_NCDESTROY.
    for (HWND child : std::vector<HWND>(m_children))
        if (CWnd* c = WindowFromHandle(child)) c->DestroyWindow();
    m_children.clear();
    if (IsWindow(self)) SendMessage(WM_NCDESTROY);
    if (GetCapture() == this) ReleaseCapture();
    if (CWnd* parent = WindowFromHandle(m_parent)) std::erase(parent->m_children, self);
    UnregisterWindow(self);
    m_hWnd = HWND_NONE;
    if (m_widget) {
        if (m_bridge) m_bridge->hwnd = HWND_NONE;
        ScheduleWidgetDelete(m_widget);
        m_widget = nullptr;
        m_bridge = nullptr;
    }
    m_owned.clear();
    if (g_mainWnd == this) g_mainWnd = nullptr;
    // Applies to a loop that is still open, whose RunModalLoop then returns 2. After
    // EndModalLoop(IDOK) the flag is already down and the result stays 1.
    if (m_modalRunning) EndModalLoop(IDCANCEL);
    // Comes last because an override may delete the object; no member is used after it.
    PostNcDestroy();
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    CurrentMsgScope scope(msg, wParam, lParam);
    LRESULT result = 0;
    if (msg == WM_COMMAND || msg == WM_NOTIFY) {
        if (CWnd* child = NotifyingChild(this, msg, lParam)) {
            // The control's handler may destroy this window, so the handle is kept in a local and
            // tested before the object's members are used again.
            const HWND self = m_hWnd;
            if (child->OnChildNotify(msg, wParam, lParam, &result)) return result;
            if (!IsWindow(self)) return result;
        }
    }
    if (OnWndMsg(msg, wParam, lParam, &result)) return result;
    return DefWindowProc(msg, wParam, lParam);
}

// Uses the parameters as they arrived, so a handler that changes its own arguments does not alter
// the default handling. Outside a message it returns 0.
LRESULT CWnd::Default() {
    if (CurrentMessages().empty()) return 0;
    // A copy, because default handling may send further messages, and growing the vector would
    // leave a reference dangling.
    const CurrentMsg m = CurrentMessages().back();
    return DefWindowProc(m.msg, m.wParam, m.lParam);
}

// The raised number lets a control tell a notification about itself from one sent by its own
// children. No stack entry is added, so Default() in such a handler sees the original number, such
// as WM_COMMAND.
BOOL CWnd::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return OnWndMsg(WM_REFLECT_BASE + msg, wParam, lParam, result);
}

BOOL CWnd::PreTranslateMessage(Msg*) { return FALSE; }

// TRUE makes WindowProc skip its own default step, so a base handler has to call Default() itself.
// For void handlers the result stays 0, whatever Default() returned. WM_COMMAND and WM_NOTIFY pass
// on the handler's answer, and FALSE there leads to DefWindowProc.
BOOL CWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    // The casts to short keep the sign: a low word of 0xFFF6 gives x = -10, not 65526. The point
    // has meaning in the mouse cases only.
    const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    const UINT flags = static_cast<UINT>(wParam);
    switch (msg) {
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return TRUE;
    case WM_DESTROY: OnDestroy(); return TRUE;
    case WM_CREATE: *result = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); return TRUE;
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_ERASEBKGND: *result = OnEraseBkgnd(reinterpret_cast<CDC*>(wParam)); return TRUE;
    case WM_SIZE: OnSize(flags, LOWORD(lParam), HIWORD(lParam)); return TRUE;
    // Positions are signed and sizes are not: 0xFFFF is -1 here but 65535 in WM_SIZE.
    case WM_MOVE: OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); return TRUE;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return TRUE;
    case WM_CLOSE: OnClose(); return TRUE;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam), WindowFromHandle(LParamToHwnd(lParam)), HIWORD(wParam));
        return TRUE;
    case WM_SETFOCUS: OnSetFocus(WindowFromHandle(HWND{static_cast<uint32_t>(wParam)})); return TRUE;
    case WM_KILLFOCUS: OnKillFocus(WindowFromHandle(HWND{static_cast<uint32_t>(wParam)})); return TRUE;
    case WM_KEYDOWN: OnKeyDown(flags, LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_KEYUP: OnKeyUp(flags, LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_CHAR: OnChar(flags, LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_GETDLGCODE: *result = OnGetDlgCode(); return TRUE;
    case WM_LBUTTONDOWN: OnLButtonDown(flags, point); return TRUE;
    case WM_LBUTTONUP: OnLButtonUp(flags, point); return TRUE;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, point); return TRUE;
    case WM_RBUTTONDOWN: OnRButtonDown(flags, point); return TRUE;
    case WM_RBUTTONUP: OnRButtonUp(flags, point); return TRUE;
    case WM_MOUSEMOVE: OnMouseMove(flags, point); return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        CScrollBar* bar = reinterpret_cast<CScrollBar*>(WindowFromHandle(LParamToHwnd(lParam)));
        if (msg == WM_HSCROLL) OnHScroll(LOWORD(wParam), HIWORD(wParam), bar);
        else OnVScroll(LOWORD(wParam), HIWORD(wParam), bar);
        return TRUE;
    }
    // The handler gets the kind of control as the distance from WM_CTLCOLORMSGBOX, and the base
    // OnCtlColor adds it back to rebuild the message.
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        *result = reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<CDC*>(wParam),
                                                       WindowFromHandle(LParamToHwnd(lParam)), msg - WM_CTLCOLORMSGBOX));
        return TRUE;
    case WM_HELP: *result = OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam)); return TRUE;
    case WM_SYSCOLORCHANGE: OnSysColorChange(); return TRUE;
    case WM_CAPTURECHANGED: OnCaptureChanged(WindowFromHandle(LParamToHwnd(lParam))); return TRUE;
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_NOTIFY: return OnNotify(wParam, lParam, result);
    default: return FALSE;
    }
}

// Without a bridge, as in a message-only window or after DestroyWindow, the answer is 0.
LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (m_bridge) return m_bridge->DefaultProc(msg, wParam, lParam);
    return 0;
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The plat:: prefix is needed because the member of the same name hides the free function.
    return plat::SendMessage(m_hWnd, msg, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return plat::PostMessage(m_hWnd, msg, wParam, lParam) ? TRUE : FALSE;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT ms, void*) { return plat::SetTimer(m_hWnd, id, ms); }

BOOL CWnd::KillTimer(UINT_PTR id) { return plat::KillTimer(m_hWnd, id) ? TRUE : FALSE; }

// Resets flag and result on entry, so an EndModalLoop called earlier has no effect, and a quit
// without a code returns 0. The object must outlive the loop, as its members are read afterwards.
int CWnd::RunModalLoop() {
    m_modalRunning = true;
    m_modalResult = 0;
    // The loop ends by EndModalLoop, by the window's destruction or by a quit.
    const HWND self = m_hWnd;
    plat::RunModalLoop([&] { return IsWindow(self) && m_modalRunning; });
    m_modalRunning = false;
    return m_modalResult;
}

// Only records the code and lowers the flag; the window itself is neither hidden nor destroyed
// here.
void CWnd::EndModalLoop(int code) {
    m_modalResult = code;
    m_modalRunning = false;
    WakeGui();
}

void CWnd::OnTimer(UINT_PTR) {}

// --- Default handlers: the default handling of the message being handled ---

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }

// Scroll messages and control colours from a control are reflected to it
// when the parent does not handle them itself.
namespace {
// Takes the parameters from the stack, not from the handler's arguments, so it works only while a
// message is being handled. A null bar, or a control that leaves the message unhandled, gives
// false and the parent's default handling follows.
bool ReflectToControl(CWnd* parent, UINT msg, CScrollBar* bar) {
    CWnd* control = reinterpret_cast<CWnd*>(bar);
    LRESULT r = 0;
    return control && control != parent && !CurrentMessages().empty() &&
           control->OnChildNotify(msg, CurrentMessages().back().wParam, CurrentMessages().back().lParam, &r);
}
}  // namespace

void CWnd::OnHScroll(UINT, UINT, CScrollBar* bar) {
    if (!ReflectToControl(this, WM_HSCROLL, bar)) Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* bar) {
    if (!ReflectToControl(this, WM_VSCROLL, bar)) Default();
}

// Rebuilds the message from its arguments instead of the stack. A control that handles the
// reflection but returns no brush still gets the default one.
HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    LRESULT r = 0;
    if (wnd && wnd != this &&
        wnd->OnChildNotify(WM_CTLCOLORMSGBOX + ctlColor, reinterpret_cast<WPARAM>(dc), HwndToLParam(wnd->m_hWnd), &r) && r)
        return reinterpret_cast<HBRUSH>(r);
    return reinterpret_cast<HBRUSH>(DefWindowProc(WM_CTLCOLORMSGBOX + ctlColor, reinterpret_cast<WPARAM>(dc),
                                                  HwndToLParam(wnd ? wnd->m_hWnd : HWND_NONE)));
}

BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }

// FALSE reports the command as unhandled, so WindowProc goes on to DefWindowProc.
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }

}  // namespace plat
