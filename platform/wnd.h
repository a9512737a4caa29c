// CWnd: the class library's window.
//
// The message core needs only its first part: the checked handle, the
// message map and default handling, timers, modal loops and destruction. A
// window may exist without anything on the display (CreateMessageOnly, as
// the engine's tests use). The windowed part (creation, children, text,
// geometry, painting, focus, subclassing, dialog data exchange) is backed by
// a Qt widget and lives in platform/gui.
//
// Message map. A class handles messages by overriding the virtual handler
// of a standard message (OnPaint, OnSize, OnKeyDown, OnCtlColor, ... called
// by the base OnWndMsg) or by overriding OnWndMsg for any message (custom
// messages, WM_COMMAND and WM_NOTIFY of given controls) and passing what it
// does not handle to the base class's OnWndMsg. A handler's base version
// gives the message the default handling (Default(): what the control or
// window does natively).
//
// Notifications. A control's WM_COMMAND and WM_NOTIFY are offered first to
// the control itself as WM_REFLECT_BASE + message (reflection, through
// OnChildNotify): a control class that handles it there keeps it from the
// parent. WM_HSCROLL, WM_VSCROLL and WM_CTLCOLOR* go to the parent first;
// the parent's default handling (the base OnHScroll / OnVScroll / OnCtlColor)
// reflects them to the control.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/geometry.h"
#include "platform/gui/winuser.h"
#include "platform/message.h"
#include "platform/types.h"

class QWidget;

namespace plat {

class CDC;
class CFont;
class CBrush;
class CScrollBar;
class CDataExchange;
class CMenu;
using HBRUSH = CBrush*;
struct WidgetBridge;

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd;
    HWND GetSafeHwnd() const { return m_hWnd; }
    static CWnd* FromHandle(HWND hwnd) { return WindowFromHandle(hwnd); }
    operator HWND() const { return m_hWnd; }

    // Gives the object a handle without a display window; it receives
    // messages and timers.
    BOOL CreateMessageOnly();
    // Destroys the children, then sends WM_DESTROY and WM_NCDESTROY, frees
    // the handle and the widget and calls PostNcDestroy. FALSE without a window.
    virtual BOOL DestroyWindow();

    // Message handling: WindowProc reflects control notifications, then
    // offers the message to OnWndMsg (the message map, chained from derived
    // class to base class) and falls back to DefWindowProc.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // The default handling of the message being handled now (on this window).
    LRESULT Default();
    // A reflected notification (see above); the base offers it to OnWndMsg
    // as WM_REFLECT_BASE + msg.
    virtual BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The input filter of the message loop (keys and mouse buttons) for this
    // window; the platform asks the target window and its parents up to the
    // top-level window. True consumes the message.
    virtual BOOL PreTranslateMessage(Msg* msg);

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    UINT_PTR SetTimer(UINT_PTR id, UINT ms, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Runs a nested loop until EndModalLoop; returns the code given there.
    int RunModalLoop();
    void EndModalLoop(int code);
    bool IsModalLoopRunning() const { return m_modalRunning; }

    // --- Windowed part ----------------------------------------------------
    // Creates a window of a class: "Button", "Static", "Edit", "ComboBox",
    // "ListBox", "SysListView32", "msctls_trackbar32", "msctls_updown32",
    // "msctls_progress32", or any other name (a plain window that paints
    // through WM_PAINT; see AfxRegisterWndClass). A WS_CHILD window lies in
    // its parent's client area; otherwise it is a top-level window owned by
    // the parent. Sends WM_CREATE (-1 from OnCreate fails the creation).
    virtual BOOL CreateEx(DWORD exStyle, const std::string& className, const std::string& windowName,
                          DWORD style, const RECT& rect, CWnd* parent, UINT id, void* param = nullptr);
    virtual BOOL Create(const std::string& className, const std::string& windowName, DWORD style,
                        const RECT& rect, CWnd* parent, UINT id);
    // A window from a dialog template of the program's resources, with its
    // controls (the class library's CreateDlg; form views use it). Sends
    // WM_INITDIALOG.
    BOOL CreateDlg(int templateId, CWnd* parent);

    // Subclassing: this object takes over the window (the child of `parent`
    // with that id); its messages come here from now on.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    BOOL SubclassWindow(HWND hwnd);
    virtual void PreSubclassWindow() {}

    bool HasWidget() const { return m_widget != nullptr; }
    QWidget* GetWidget() const { return m_widget; }  // for the platform and tests

    // Family.
    CWnd* GetParent() const;
    CWnd* GetOwner() const { return GetParent(); }
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int id) const;
    HWND GetDlgItemHwnd(int id) const;
    int GetDlgCtrlID() const { return m_id; }
    int SetDlgCtrlID(int id);
    CWnd* GetWindow(UINT cmd) const;
    CWnd* GetNextWindow(UINT cmd = GW_HWNDNEXT) const { return GetWindow(cmd); }
    std::vector<CWnd*> GetChildren() const;  // in creation (z and tab) order
    CWnd* GetNextDlgTabItem(CWnd* from, BOOL previous = FALSE) const;
    CWnd* GetNextDlgGroupItem(CWnd* from, BOOL previous = FALSE) const;
    BOOL IsChild(const CWnd* wnd) const;

    // Text (8-bit).
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    // The text as the name of a file or folder, in the system's bytes: what the
    // user typed into an edit, or the path that SetWindowText(ShownPath(path))
    // put there, byte for byte.
    std::string GetWindowPath() const;
    void GetWindowText(std::string& text) const { text = GetWindowText(); }
    int GetWindowText(char* buffer, int size) const;
    int GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    int GetDlgItemText(int id, std::string& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const;
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // State.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const { return m_exStyle; }
    const std::string& GetClassName() const { return m_className; }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

    // Geometry: window rectangles in screen pixels, client rectangles from (0, 0).
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void MapDialogRect(LPRECT rect) const;  // dialog units of this dialog's font to pixels
    void CenterWindow(CWnd* alternateOwner = nullptr);
    CWnd* ChildWindowFromPoint(POINT clientPoint) const;

    // Painting. Invalidate and InvalidateRect may be called from any thread
    // (the repaint then happens on the GUI thread).
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr, UINT flags = RDW_INVALIDATE | RDW_ERASE);
    void SetRedraw(BOOL redraw = TRUE);
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    // Focus, activation, capture.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    static CWnd* GetActiveWindow();
    BOOL SetForegroundWindow();
    void BringWindowToTop();
    CWnd* SetCapture();
    static CWnd* GetCapture();

    // Fonts (the window keeps a pointer; the font object must outlive its use).
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

    // Scroll bars of the window itself (list controls).
    int GetScrollPos(int bar) const;
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
    int GetScrollLimit(int bar) const;

    int MessageBox(const std::string& text, const std::string& caption = "", UINT type = 0);

    // The window's menu (a frame's menu bar): the platform keeps the pointer;
    // a frame shows it by overriding DrawMenuBar, which SetMenu calls.
    CMenu* GetMenu() const { return m_menu; }
    BOOL SetMenu(CMenu* menu);
    virtual void DrawMenuBar() {}

    // Files dropped on the window arrive as WM_DROPFILES (wParam: an HDROP
    // for DragQueryFile; the receiver calls DragFinish).
    void DragAcceptFiles(BOOL accept = TRUE);

    // Dialog data exchange: DoDataExchange moves data between controls and
    // members; UpdateData(TRUE) reads the controls, UpdateData(FALSE) fills them.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }

    // --- Standard message handlers (the base gives the default handling) --
    virtual int OnCreate(LPCREATESTRUCT cs);
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnClose();
    virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual UINT OnGetDlgCode();
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    virtual void OnVScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    virtual BOOL OnHelpInfo(HELPINFO* info);
    virtual void OnSysColorChange();
    virtual void OnCaptureChanged(CWnd* wnd);
    // WM_COMMAND (after reflection): the base does nothing; a class that
    // routes commands (a frame, with the command targets of the frame layer)
    // overrides it or handles WM_COMMAND in OnWndMsg.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY (after reflection): the base does nothing.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    virtual void OnTimer(UINT_PTR id);
    virtual void OnDestroy() {}
    virtual void PostNcDestroy() {}

private:
    friend struct WidgetBridge;
    friend struct WindowAccess;
    bool m_modalRunning = false;
    int m_modalResult = 0;
    // The outer size, the place left as it is (SetWindowPos with SWP_NOMOVE).
    void SizeWindow(int width, int height);

    QWidget* m_widget = nullptr;  // the display window; null for message-only windows
    WidgetBridge* m_bridge = nullptr;
    std::string m_className;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    int m_id = 0;
    CFont* m_font = nullptr;
    HWND m_parent;  // the parent (children) or owner (top-level windows)
    std::vector<HWND> m_children;  // children and owned windows, in creation order
    std::vector<std::unique_ptr<CWnd>> m_owned;  // objects the platform made for template controls
    CSize m_dlgBaseUnits;  // dialog base units of a window made from a template
    CMenu* m_menu = nullptr;
};

// Dropped files (WM_DROPFILES).
struct DropFiles;
using HDROP = DropFiles*;
// index 0xFFFFFFFF: the number of files; otherwise the path of file `index`
// into `path` (8-bit) and its length.
UINT DragQueryFile(HDROP drop, UINT index, std::string* path);
void DragFinish(HDROP drop);

// The class of a plain window whose background is erased with `background`
// (nullptr: not erased); the class library's AfxRegisterWndClass.
std::string AfxRegisterWndClass(UINT classStyle, int cursor = 0, HBRUSH background = nullptr, int icon = 0);
enum : int { IDC_ARROW = 32512, IDC_WAIT = 32514, IDC_APPSTARTING = 32650 };
using HCURSOR = int;
inline HCURSOR LoadCursor(std::nullptr_t, int id) { return id; }
enum : UINT { CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8 };

// Releases the mouse capture of SetCapture.
BOOL ReleaseCapture();

// The program's main window; dialogs without a parent are owned by it and
// message boxes lie over it. The application object's AfxGetMainWnd (its
// m_pMainWnd) takes the place of this one where it is linked in; without it,
// the window set with AfxSetMainWnd (tests, programs without one).
CWnd* AfxGetMainWnd();
void AfxSetMainWnd(CWnd* wnd);
// The window set with AfxSetMainWnd while it exists (the default's answer,
// for an application object without a main window of its own).
CWnd* AfxGetSetMainWnd();

}  // namespace plat
