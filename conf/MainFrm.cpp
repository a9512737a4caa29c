/*
 * Builds the main window around its status bar and keeps the panes filled. OnCreate makes the
 * status bar first, then lets the base class do its part, then adds the tool bar and shows the
 * splash. Later the idle update refreshes the port pane from the application's current settings,
 * while the other texts come in through ShowPaneText. Help requests all open the one help file.
 */
#include "conf/MainFrm.h"

#include "conf/KVHeronApp.h"
#include "controls/Splash.h"
#include "platform/gui/app.h"
#include "platform/gui/help.h"
#include "platform/msgbox.h"

using namespace plat;

namespace {

// The application's help file.
constexpr const char* kHelpFile = ".\\KVRconf.chm";

// The position here is the pane's index, so the order must match kPaneLink to kPaneBitmap; the ids
// themselves do not rise in that order.
const UINT kIndicators[] = {
    ID_SEPARATOR,
    CMainFrame::ID_INDICATOR_DEVICE,
    CMainFrame::ID_INDICATOR_MODE,
    CMainFrame::ID_INDICATOR_PORT,
    CMainFrame::ID_INDICATOR_BITMAP,
};

// Changes one pane's width, keeping its id and style.
void WidenPane(CStatusBar& bar, int index, int by) {
    // SetPaneInfo replaces id, style and width together, so the present values are read first. A
    // negative `by` narrows the pane.
    UINT id = 0, style = 0;
    int width = 0;
    bar.GetPaneInfo(index, id, style, width);
    bar.SetPaneInfo(index, id, style, width + by);
}

}  // namespace

CMainFrame::CMainFrame() {
    // The range runs over the ids 59142 to 59145. It covers all four panes because the device id
    // is the lowest and the mode id the highest, although the mode pane is not the last.
    MapUpdateCommandUIRange(ID_INDICATOR_DEVICE, ID_INDICATOR_MODE, [this](CCmdUI* ui) { OnUpdatePanes(ui); });
    MapCommand(ID_HELP_FINDER, [this] { OnHelpFinder(); });
    MapCommand(ID_DEFAULT_HELP, [this] { OnHelpFinder(); });
    MapCommand(ID_HELP, [this] { OnHelp(); });
    MapCommand(ID_CONTEXT_HELP, [this] { OnContextHelp(); });
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    // Cleared after the base call, so that a style set there cannot bring the document name back.
    cs.style &= ~FWS_ADDTOTITLE;
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    // Any -1 from here on makes the creation of the window fail.
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return -1;
    // A missing bitmap is not an error: pane 4 then stays empty.
    if (m_statusBitmap.LoadBitmap(IDB_STATUS)) m_wndStatusBar.SetBitmap(&m_statusBitmap);
    UINT id = 0, style = 0;
    int width = 0;
    m_wndStatusBar.GetPaneInfo(kPaneBitmap, id, style, width);
    // The new flags are added to the style just read, which keeps the pane's other style bits.
    m_wndStatusBar.SetPaneInfo(kPaneBitmap, id, style | SBPS_OWNERDRAW | SBPS_NOBORDERS, width);
    WidenPane(m_wndStatusBar, kPanePort, 6);
    WidenPane(m_wndStatusBar, kPaneLink, -230);

    // In MFC the base call creates the client view, so the status bar is complete by then and the
    // view can already write to its panes.
    if (CFrameWnd::OnCreate(cs) == -1) return -1;

    // Tool tips over the buttons, no fly-by prompts in the status bar.
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC,
                               AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_TOOLBAR))
        return -1;

    SetWindowText("Norlume Configuration Tool");
    CSplashWnd::Show(this);
    return 0;
}

void CMainFrame::OnUpdatePanes(CCmdUI* ui) {
    ui->Enable();
    // All panes of the range are enabled, but only the port pane has its text replaced at idle
    // time.
    if (ui->m_nID != ID_INDICATOR_PORT) return;
    if (CKVHeronApp* app = GetKVHeronApp()) ui->SetText(PortPaneText(app->CurrentSettings()));
}

void CMainFrame::SetOwnerDrawnText(const std::string& text) {
    m_wndStatusBar.SetOwnerDrawnText(text);
    UINT id = 0, style = 0;
    int width = 0;
    m_wndStatusBar.GetPaneInfo(kPaneLink, id, style, width);
    m_wndStatusBar.SetPaneInfo(kPaneLink, id, style | SBPS_OWNERDRAW, width);
    m_wndStatusBar.SetPaneText(kPaneLink, "");
}

void CMainFrame::ShowPaneText(int pane, const std::string& text) {
    if (pane == kPaneDevice || pane == kPaneMode) {
        UINT id = 0, style = 0;
        int width = 0;
        m_wndStatusBar.GetPaneInfo(pane, id, style, width);
        CClientDC dc(&m_wndStatusBar);
        const int needed = static_cast<int>(dc.GetTextExtent(text).cx);
        // A pane 80 wide given a text of 120 grows to 120; a later text of 50 leaves it at 120.
        if (needed > width) m_wndStatusBar.SetPaneInfo(pane, id, style, needed);
    }
    m_wndStatusBar.SetPaneText(pane, text);
}

void CMainFrame::SetStatusbarText(const std::string&) { AfxMessageBox("SetStatusbarText", MB_OK); }

void CMainFrame::OnContextHelp() { OnHelpFinder(); }

void CMainFrame::OnHelpFinder() { HtmlHelp(m_hWnd, kHelpFile, HELP_FINDER, 0); }

// The frame's own help topic: the help context of its resource.
void CMainFrame::OnHelp() { HtmlHelp(m_hWnd, kHelpFile, HELP_CONTEXT, 0x20000 + IDR_MAINFRAME); }
