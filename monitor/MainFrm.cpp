/*
 * Builds the main window's status bar and keeps its port pane in step with the connection
 * settings. The constructor ties command and pane identifiers to handlers. OnCreate makes the bar
 * and its panes before it calls the base class, then sets the title, shows the splash and gives
 * the port pane its first text. Later updates format the application's settings, fit the pane to
 * that text and set it, using the width recorded in OnCreate as the lower limit.
 */
#include "monitor/MainFrm.h"

#include <algorithm>
#include <string>

#include "controls/Splash.h"
#include "monitor/KVRMonitorApp.h"
#include "monitor/resource.h"
#include "monitor/settings_rules.h"
#include "monitor/status_rules.h"
#include "platform/gui/app.h"
#include "platform/gui/help.h"

using namespace plat;

namespace {

constexpr UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_PORT, ID_INDICATOR_BITMAP};
// Zero-based positions in kIndicators, where 0 is the separator: reordering that array means
// changing both constants.
constexpr int kBitmapPane = 2;
constexpr int kPortPane = 1;

}  // namespace

CMainFrame::CMainFrame() : m_wndStatusBar(kBitmapPane) {
    MapUpdateCommandUI(ID_INDICATOR_PORT, [this](CCmdUI* ui) { OnUpdatePortSettings(ui); });
    MapUpdateCommandUI(ID_INDICATOR_BITMAP, [this](CCmdUI* ui) { OnUpdatePortSettings(ui); });
    MapCommand(ID_HELP_FINDER, [this] { OnHelpTopics(); });
    MapCommand(ID_CONTEXT_HELP, [this] { OnHelpTopics(); });
    MapCommand(ID_HELP, [this] { OnHelpTopics(); });
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR)) return -1;
    if (!m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)))) return -1;
    m_paneBitmap.LoadBitmap(IDB_STATUS_PANE);
    m_wndStatusBar.SetBitmap(&m_paneBitmap);

    UINT id, style;
    int width;
    // SetPaneInfo replaces identifier, style and width together, so they are read first and only
    // the style gains flags.
    m_wndStatusBar.GetPaneInfo(kBitmapPane, id, style, width);
    m_wndStatusBar.SetPaneInfo(kBitmapPane, id, style | SBPS_OWNERDRAW | SBPS_NOBORDERS, width);
    m_wndStatusBar.GetPaneInfo(kPortPane, id, style, width);
    m_wndStatusBar.SetPaneInfo(kPortPane, id, style, width);
    // Taken before any text has been fitted, so FitPortPane can return to this width later.
    m_portPaneWidth = width;

    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    SetWindowText(kMonitorWindowTitle);
    CSplashWnd::Show(this);
    m_wndStatusBar.SetPaneText(kPortPane, kPortPaneInitialText);
    return 0;
}

void CMainFrame::OnUpdatePortSettings(CCmdUI* ui) {
    // Both panes are enabled here; the bitmap pane has no text to set and stops at the next test.
    ui->Enable();
    if (ui->m_nID != ID_INDICATOR_PORT) return;
    CKVRMonitorApp* app = MonitorApp();
    if (!app) return;
    const std::string text = PortSettingsPaneText(app->m_settings);
    FitPortPane(text);
    ui->SetText(text);
}

// The port pane keeps the width of its string resource, or takes the text's
// in the bar's font where that is wider (a two-digit port at 115200 baud).
// The text is measured only when it changed: the idle updates ask for it
// after every message.
void CMainFrame::FitPortPane(const std::string& text) {
    if (text == m_fittedPortText) return;
    m_fittedPortText = text;
    CClientDC dc(&m_wndStatusBar);
    // With a resource width of 100, a text 130 wide gives 130, and a later one of 90 brings the
    // pane back to 100.
    const int wanted = std::max(m_portPaneWidth, static_cast<int>(dc.GetTextExtent(text).cx));
    UINT id, style;
    int width;
    m_wndStatusBar.GetPaneInfo(kPortPane, id, style, width);
    if (width != wanted) m_wndStatusBar.SetPaneInfo(kPortPane, id, style, wanted);
}

void CMainFrame::OnHelpTopics() { HtmlHelp(HWND{}, kMonitorHelpFile, HH_DISPLAY_TOPIC, 0); }
