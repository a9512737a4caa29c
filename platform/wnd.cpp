#include "platform/wnd.h"

namespace plat {

CWnd::CWnd() : m_hWnd{} {}

CWnd::~CWnd() {
    if (m_hWnd) UnregisterWindow(m_hWnd);
    m_hWnd = HWND_NONE;
}

BOOL CWnd::CreateMessageOnly() {
    if (m_hWnd) return FALSE;
    m_hWnd = RegisterWindow(this);
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    SendMessage(WM_DESTROY);
    SendMessage(WM_NCDESTROY);
    UnregisterWindow(m_hWnd);
    m_hWnd = HWND_NONE;
    if (m_modalRunning) EndModalLoop(IDCANCEL);
    PostNcDestroy();
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (OnWndMsg(msg, wParam, lParam, &result)) return result;
    return DefWindowProc(msg, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
    switch (msg) {
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        *result = 0;
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        *result = 0;
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM) { return 0; }

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return plat::SendMessage(m_hWnd, msg, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return plat::PostMessage(m_hWnd, msg, wParam, lParam) ? TRUE : FALSE;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT ms, void*) { return plat::SetTimer(m_hWnd, id, ms); }

BOOL CWnd::KillTimer(UINT_PTR id) { return plat::KillTimer(m_hWnd, id) ? TRUE : FALSE; }

int CWnd::RunModalLoop() {
    m_modalRunning = true;
    m_modalResult = 0;
    // The loop ends by EndModalLoop, by the window's destruction or by a quit.
    const HWND self = m_hWnd;
    plat::RunModalLoop([&] { return IsWindow(self) && m_modalRunning; });
    m_modalRunning = false;
    return m_modalResult;
}

void CWnd::EndModalLoop(int code) {
    m_modalResult = code;
    m_modalRunning = false;
    WakeGui();
}

void CWnd::OnTimer(UINT_PTR) {}

}  // namespace plat
