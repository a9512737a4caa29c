// CStatusBar: the frame's status bar, a child window of the frame with a
// row of panes with ids, widths, styles and texts. Pane widths come from the
// text of each indicator's string resource in the bar's font; a pane with
// SBPS_STRETCH (pane 0 when its id is ID_SEPARATOR) takes the room that is
// left, but never less than its own width. An owner-drawn pane
// (SBPS_OWNERDRAW) is drawn by DrawItem with the bar's drawing context; a
// disabled pane shows no text. Idle processing asks the frame's command
// route for each pane's state (ON_UPDATE_COMMAND_UI with the pane's id):
// enable and text.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/frame.h"
#include "platform/types.h"
#include "platform/wnd.h"

namespace plat {

class CCmdTarget;

enum : UINT {
    ID_SEPARATOR = 0,
    ID_INDICATOR_EXT = 59136,
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
};
enum : UINT {
    SBPS_NORMAL = 0x0000,
    SBPS_NOBORDERS = 0x0100,
    SBPS_POPOUT = 0x0200,
    SBPS_OWNERDRAW = 0x1000,
    SBPS_DISABLED = 0x04000000,
    SBPS_STRETCH = 0x08000000,
};
// Styles of control bars, given with the window styles (WS_CHILD |
// WS_VISIBLE | CBRS_TOP ...): the bar keeps the CBRS_ bits, the window the rest.
enum : DWORD {
    CBRS_TOOLTIPS = 0x0010,
    CBRS_FLYBY = 0x0020,
    CBRS_SIZE_DYNAMIC = 0x0080,
    CBRS_BORDER_TOP = 0x0200,
    CBRS_BORDER_BOTTOM = 0x0800,
    CBRS_ALIGN_TOP = 0x1000,
    CBRS_ALIGN_BOTTOM = 0x4000,
    CBRS_GRIPPER = 0x00400000,
    CBRS_ALL = 0x0040FFFF,
    CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM,
    CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP,
    TBSTYLE_FLAT = 0x0800,
};

class CStatusBar : public CWnd {
public:
    CStatusBar();
    ~CStatusBar() override;

    using CWnd::Create;
    // Creates the bar at the bottom of the parent frame.
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    // One pane per id; ID_SEPARATOR as the first id makes a stretching pane.
    // FALSE when an indicator has no string resource.
    BOOL SetIndicators(const UINT* ids, int count);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    int CommandToIndex(UINT id) const;  // -1 when no pane has the id
    UINT GetItemID(int index) const;
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, UINT style);
    std::string GetPaneText(int index) const;
    BOOL SetPaneText(int index, const std::string& text, BOOL update = TRUE);
    // The pane's rectangle in the bar's client coordinates (empty for no pane).
    void GetItemRect(int index, LPRECT rect) const;
    DWORD GetBarStyle() const { return m_barStyle; }
    // The height the bar takes in the frame.
    int BarHeight() const;

    // Draws an owner-drawn pane (itemID: the pane's index); the base draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    // Idle update of the panes through the target's command route.
    void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler);

protected:
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

private:
    struct Pane {
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        std::string text;
    };
    void InvalidatePane(int index);
    std::vector<Pane> m_panes;
    DWORD m_barStyle = 0;
};

}  // namespace plat
