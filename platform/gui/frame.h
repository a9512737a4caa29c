// CFrameWnd: the main frame window, a top-level CWnd of the window base with
// the menu bar, the control bars (tool bars, status bar), the view as its
// client, accelerators, command routing and idle updates of command states.
//
// Layout: the menu bar and the tool bars lie above the client area, the
// status bar below it (outside GetClientRect, as margins of the window);
// the view with id AFX_IDW_PANE_FIRST fills the client area. RecalcLayout
// places them; it runs on every size change and when bars come or go.
//
// Creation (LoadFrame, as the document template does it): PreCreateWindow,
// then the window (CWnd::CreateEx) with the title from the document string
// of the resource id (the text before the first '\n'). At WM_CREATE the
// frame first makes its menu bar and accelerators from the resources of
// that id, then calls OnCreate, whose base part creates the view of the
// create context (OnCreateClient). A derived OnCreate creates its bars
// before or after calling the base, as the class library's frames do; -1
// aborts (the window is gone again then).
//
// Commands (WM_COMMAND from menus, tool bar buttons, accelerators) go to
// the active view, its document, the frame, the application; a menu or
// accelerator command whose update handler disables it is not run.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/app_resources.h"
#include "platform/gui/docview.h"
#include "platform/gui/menu.h"
#include "platform/message.h"
#include "platform/wnd.h"

class QMenuBar;
class QWidget;

namespace plat {

class CView;
class CDocument;
class CStatusBar;
class CToolBar;

constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
// Ids of the frame's children.
enum : UINT { AFX_IDW_TOOLBAR = 59392, AFX_IDW_STATUS_BAR = 59393, AFX_IDW_PANE_FIRST = 59648 };

class CFrameWnd : public CWnd, public CCmdTarget {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Before creation: may change the style, position and size (cs.cx and
    // cs.cy 0 give the default size).
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Creates the frame from the resources of `resourceId`; FALSE when
    // WM_CREATE returned -1.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);
    // Makes the context's view as a child of the frame; nullptr when that fails.
    CView* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);

    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probeOnly = false) override;
    // Accelerators of the frame, for keys of the frame and its children.
    BOOL PreTranslateMessage(Msg* msg) override;
    // Updates tool bar buttons and status panes (idle); a menu updates its
    // items when it is about to show (OnInitMenuPopup).
    virtual void OnIdleUpdateCmdUI();
    // Updates the items of one menu (before it is shown; WM_INITMENUPOPUP).
    void OnInitMenuPopup(CMenu* popup);

    CView* GetActiveView() const { return m_activeView; }
    void SetActiveView(CView* view);
    CDocument* GetActiveDocument() const;
    CStatusBar* GetMessageBar() const { return m_statusBar; }
    // Pane 0 of the status bar.
    void SetMessageText(const std::string& text);
    void SetMessageText(UINT stringId) { SetMessageText(LoadStringResource(stringId)); }
    // Lays out menu bar, bars and view after a change of size or bars.
    virtual void RecalcLayout(BOOL notify = TRUE);
    // The views' initial update, the title, and showing the frame.
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    // Shows or hides the menu bar for the menu set with SetMenu.
    void DrawMenuBar() override;

    const AccelTable* Accelerators() const { return m_accel ? &*m_accel : nullptr; }
    QMenuBar* MenuBarWidget() const { return m_menuBarWidget; }  // for tests

    // --- For the bars -------------------------------------------------------
    void AddControlBar(CWnd* bar);
    void RemoveControlBar(CWnd* bar);

    BOOL m_bAutoMenuEnable = TRUE;
    // Frames made by a template delete themselves when destroyed.
    bool m_bAutoDelete = false;

protected:
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // WM_CREATE; the base creates the client view. 0, or -1 to abort.
    int OnCreate(LPCREATESTRUCT cs) override;
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    // WM_CLOSE: the main window closes the program.
    void OnClose() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnDestroy() override;
    void PostNcDestroy() override;
    // Runs a command from a menu, a button or an accelerator.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    class BarInputFilter;
    void MakeMenuBar();
    void FilterBarInput(bool on);
    bool OwnsBarWidget(const QWidget* widget) const;
    void ConnectMenuPrompts();
    // Shows the pass's states on the items of the menu and its submenus.
    void UpdateMenuItems(CMenu* menu, CCmdUIPass& pass);

    UINT m_resourceId = 0;
    CMenu m_menuBar;
    QMenuBar* m_menuBarWidget = nullptr;  // a child of the frame's widget
    std::optional<AccelTable> m_accel;
    CView* m_activeView = nullptr;
    CStatusBar* m_statusBar = nullptr;
    std::vector<CToolBar*> m_toolBars;
    std::string m_promptSaved;
    bool m_promptShown = false;
    std::unique_ptr<BarInputFilter> m_barFilter;
    CCmdUIPass m_idlePass{this};  // the states of each idle pass, its storage kept
};

}  // namespace plat
