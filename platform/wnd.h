// CWnd: the class library's window. Here the part of it that the message
// core needs: the checked handle, the message map and default handling,
// timers, modal loops and destruction. A window may exist without anything
// on the display (a message-only window, as the engine's tests use); the
// windowed layer adds what is shown.
#pragma once

#include <string>

#include "platform/message.h"
#include "platform/types.h"

namespace plat {

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd;
    HWND GetSafeHwnd() const { return m_hWnd; }
    static CWnd* FromHandle(HWND hwnd) { return WindowFromHandle(hwnd); }

    // Gives the object a handle without a display window; it receives
    // messages and timers.
    BOOL CreateMessageOnly();
    // Sends WM_DESTROY and WM_NCDESTROY, frees the handle and calls
    // PostNcDestroy. Returns FALSE when there is no window.
    virtual BOOL DestroyWindow();

    // Message handling: WindowProc offers the message to OnWndMsg (the
    // message map, chained from derived class to base class) and falls back
    // to DefWindowProc.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    UINT_PTR SetTimer(UINT_PTR id, UINT ms, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Runs a nested loop until EndModalLoop; returns the code given there.
    int RunModalLoop();
    void EndModalLoop(int code);
    bool IsModalLoopRunning() const { return m_modalRunning; }

protected:
    virtual void OnTimer(UINT_PTR id);
    virtual void OnDestroy() {}
    virtual void PostNcDestroy() {}

private:
    bool m_modalRunning = false;
    int m_modalResult = 0;
};

}  // namespace plat
