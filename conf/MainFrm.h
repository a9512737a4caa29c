// CMainFrame: the main window of KVRConf: tool bar 129, the status bar with
// its five panes (link state, device name, communication mode, port
// settings, a small bitmap) and the main view as its client, made by the
// document template. It shows the splash at creation, keeps the port pane
// up to date at idle time and answers the help commands that the view
// leaves. The engine and the view reach the status bar through
// GetStatusBar (the engine by way of the application object's
// SetStatusPaneText).
#pragma once

#include <string>

#include "controls/KVStatusBar.h"
#include "platform/gui/docview.h"
#include "platform/gui/frame.h"
#include "platform/gui/gdi.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/toolbar.h"

class CMainFrame : public plat::CFrameWnd {
public:
    CMainFrame();

    // Status bar panes by index.
    enum : int { kPaneLink = 0, kPaneDevice = 1, kPaneMode = 2, kPanePort = 3, kPaneBitmap = 4 };
    // Indicator ids of panes 1 to 4.
    enum : plat::UINT { ID_INDICATOR_DEVICE = 59142, ID_INDICATOR_PORT = 59143, ID_INDICATOR_BITMAP = 59144,
                        ID_INDICATOR_MODE = 59145 };
    enum : plat::UINT { IDR_MAINFRAME = 127, IDR_TOOLBAR = 129, IDB_STATUS = 212 };

    // The one way to the status bar.
    CKVStatusBar* GetStatusBar() { return &m_wndStatusBar; }
    plat::CToolBar* GetToolBar() { return &m_wndToolBar; }
    // A pane's text; the device and mode panes widen to hold it whole (the
    // blanks of their indicators are narrower than the longest mode
    // description in this font), and never narrow again.
    void ShowPaneText(int pane, const std::string& text);
    // Keeps the text in the status bar and makes pane 0 owner-drawn and
    // empty (the status bar draws pane 4 only, so pane 0 then shows nothing).
    void SetOwnerDrawnText(const std::string& text);
    // Shows the box "SetStatusbarText"; the text is not used.
    void SetStatusbarText(const std::string& text);

protected:
    // Keeps the document name out of the title.
    plat::BOOL PreCreateWindow(plat::CREATESTRUCT& cs) override;
    int OnCreate(plat::LPCREATESTRUCT cs) override;
    // Idle state of panes 1 to 4; pane 3 gets the port settings.
    void OnUpdatePanes(plat::CCmdUI* ui);
    // Shift+F1: the help finder.
    void OnContextHelp();
    void OnHelpFinder();
    void OnHelp();

private:
    CKVStatusBar m_wndStatusBar{kPaneBitmap};  // pane 4 drawn from the bitmap below
    plat::CToolBar m_wndToolBar;
    // The bitmap of pane 4, owned here for the frame's life.
    plat::CBitmap m_statusBitmap;
};
