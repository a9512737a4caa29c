// CToolBar: the frame's tool bar, a child window of the frame loaded from a
// tool bar resource (its buttons in order, separators between groups) and
// the bitmap resource of the same id, cut into buttons of the given size
// from left to right. Each button's tool tip is the command's string
// resource: the text after its first '\n' when it has one, else the whole
// string. A pressed button sends its command to the frame; idle processing
// updates enable and check states.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/statusbar.h"
#include "platform/types.h"
#include "platform/wnd.h"

class QToolBar;
class QAction;

namespace plat {

class CCmdUIPass;

// The tool tip and the status prompt that a command's string gives.
std::string CommandToolTip(UINT id);
std::string CommandPrompt(UINT id);

class CToolBar : public CWnd {
public:
    CToolBar();
    ~CToolBar() override;

    using CWnd::Create;
    using CWnd::CreateEx;
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                  UINT id = AFX_IDW_TOOLBAR);
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR) {
        return CreateEx(parent, 0, style, id);
    }
    // FALSE when the tool bar or its bitmap resource is missing.
    BOOL LoadToolBar(UINT resourceId);

    int GetCount() const;             // buttons and separators
    UINT GetItemID(int index) const;  // 0 for a separator
    int CommandToIndex(UINT id) const;
    QAction* ButtonAction(UINT id) const;
    void SetBarStyle(DWORD style) { m_barStyle = style & CBRS_ALL; }
    DWORD GetBarStyle() const { return m_barStyle; }
    // The height the bar takes in the frame.
    int BarHeight() const;

    // Shows the pass's states on the buttons (a command without a handler is disabled).
    void OnUpdateCmdUI(CCmdUIPass& pass);
    QToolBar* Bar() const { return m_bar; }

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

private:
    QToolBar* m_bar = nullptr;  // inside the window; goes with its widget
    DWORD m_barStyle = 0;
    std::vector<QAction*> m_items;  // nullptr for a separator
};

}  // namespace plat
