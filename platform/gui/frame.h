// CFrameWnd: the main frame window: menu bar, control bars (tool bar,
// status bar), the view as its client, accelerators, command routing and
// idle updates of command states.
//
// Creation (LoadFrame, as the document template does it): PreCreateWindow,
// the window with the menu and accelerator table of the resource id and the
// window title from its document string (the text before the first '\n'),
// then WM_CREATE: OnCreate, whose base part creates the view of the create
// context (OnCreateClient). A derived OnCreate creates its bars before or
// after calling the base, as the class library's frames do; -1 aborts.
//
// Commands (WM_COMMAND from menus, tool bar buttons, accelerators) go to
// the active view, its document, the frame, the application; a menu or
// accelerator command whose update handler disables it is not run.
#pragma once

#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/app_resources.h"
#include "platform/gui/docview.h"
#include "platform/gui/menu.h"
#include "platform/message.h"
#include "platform/wnd.h"

class QMainWindow;
class QWidget;

namespace plat {

class CView;
class CDocument;
class CDocTemplate;
class CStatusBar;
class CToolBar;

enum : DWORD {
    FWS_ADDTOTITLE = 0x00008000,
    WS_OVERLAPPEDWINDOW_FRAME = 0x00CF0000,
};
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5, SW_RESTORE = 9 };

// What the template hands to a new frame: the view to make and the document.
struct CCreateContext {
    std::function<CView*()> newView;
    CDocument* currentDoc = nullptr;
    CDocTemplate* newDocTemplate = nullptr;
};

// The frame's creation parameters (the class library's CREATESTRUCT).
struct FrameCreateStruct {
    DWORD style = WS_OVERLAPPEDWINDOW_FRAME | FWS_ADDTOTITLE;
    int x = 0, y = 0, cx = 0, cy = 0;  // 0 size: the frame's default
    std::string title;
    CCreateContext* context = nullptr;
};

class CFrameWnd : public CWnd, public CCmdTarget {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    virtual BOOL PreCreateWindow(FrameCreateStruct& cs);
    // Creates the frame from the resources of `resourceId`; FALSE when
    // WM_CREATE returned -1 (the window is gone again then).
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW_FRAME | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);

    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probeOnly = false) override;
    // Pre-translation of the message loop: accelerators of the frame.
    virtual BOOL PreTranslateMessage(const Msg& msg);
    // Updates tool bar buttons, status panes and menu items (idle).
    virtual void OnIdleUpdateCmdUI();
    // Updates the items of one menu (before it is shown).
    void OnInitMenuPopup(CMenu* popup);

    CView* GetActiveView() const { return m_activeView; }
    void SetActiveView(CView* view);
    CDocument* GetActiveDocument() const;
    CStatusBar* GetMessageBar() const { return m_statusBar; }
    // Pane 0 of the status bar.
    void SetMessageText(const std::string& text);
    void SetMessageText(UINT stringId) { SetMessageText(LoadStringResource(stringId)); }
    // Lays out bars and view after a change of size or bars.
    virtual void RecalcLayout(BOOL notify = TRUE);
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);

    // --- Window -------------------------------------------------------------
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    BOOL ShowWindow(int command);
    void UpdateWindow();
    BOOL IsWindowVisible() const;
    BOOL IsZoomed() const;
    BOOL IsIconic() const;
    // Outer frame rectangle on the screen, and moving/sizing it.
    QRect GetWindowRect() const;
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void DragAcceptFiles(BOOL accept = TRUE) { m_acceptFiles = accept != FALSE; }
    CMenu* GetMenu() { return m_menu.IsLoaded() ? &m_menu : nullptr; }
    void DrawMenuBar() {}
    BOOL DestroyWindow() override;

    // The window of the display: menu bar, bars and client.
    QMainWindow* Window() const { return m_window; }
    QWidget* ClientArea() const;
    const AccelTable* Accelerators() const { return m_accel ? &*m_accel : nullptr; }

    // --- For the bars -------------------------------------------------------
    void AddStatusBar(CStatusBar* bar);
    void AddToolBar(CToolBar* bar);
    void RemoveBar(CWnd* bar);

    BOOL m_bAutoMenuEnable = TRUE;
    // Frames made by a template delete themselves when destroyed.
    bool m_bAutoDelete = false;

protected:
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // WM_CREATE; the base creates the client view. 0, or -1 to abort.
    virtual int OnCreate(FrameCreateStruct& cs);
    virtual BOOL OnCreateClient(FrameCreateStruct& cs, CCreateContext* context);
    // WM_CLOSE: the main window closes the program.
    virtual void OnClose();
    void OnDestroy() override;
    void PostNcDestroy() override;
    // Runs a command from a menu, a button or an accelerator.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

private:
    QMainWindow* m_window = nullptr;
    DWORD m_style = 0;
    CMenu m_menu;
    std::optional<AccelTable> m_accel;
    CView* m_activeView = nullptr;
    CStatusBar* m_statusBar = nullptr;
    std::vector<CToolBar*> m_toolBars;
    bool m_acceptFiles = false;
    std::string m_promptSaved;
    bool m_promptShown = false;
    void ConnectMenuPrompts();
};

}  // namespace plat
