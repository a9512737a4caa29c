// CMainFrame: KVRMonitor's main window: the menu, the status bar with the
// message pane, the port-settings pane and the bitmap pane (drawn by
// CKVStatusBar, pane 2), the help commands and the start-up splash.
#pragma once

#include <string>

#include "controls/KVStatusBar.h"
#include "platform/gui/frame.h"
#include "platform/gui/gdi.h"

class CMainFrame : public plat::CFrameWnd {
public:
    CMainFrame();

    // The panes' texts for the program's tests.
    CKVStatusBar& StatusBar() { return m_wndStatusBar; }

protected:
    int OnCreate(plat::LPCREATESTRUCT cs) override;
    void OnUpdatePortSettings(plat::CCmdUI* ui);
    void FitPortPane(const std::string& text);
    void OnHelpTopics();

private:
    CKVStatusBar m_wndStatusBar;
    plat::CBitmap m_paneBitmap;
    int m_portPaneWidth = 0;  // from its string resource
    std::string m_fittedPortText;  // the text the pane was last fitted to
};
