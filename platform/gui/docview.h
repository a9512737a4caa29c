// Command routing of the document/view architecture: command targets with
// their command maps (the class library's ON_COMMAND and
// ON_UPDATE_COMMAND_UI entries) and the command-state object that idle
// processing hands to them for menu items, tool bar buttons and status panes.
//
// Route of a command (WM_COMMAND to the frame): the active view, its
// document, the frame, the application. A command id that no target of the
// route handles is disabled in menus and tool bars, as the class library
// does; a status pane without an update handler stays enabled.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

// Codes of OnCmdMsg: a command (menu, button, accelerator) or a state query.
enum : int { CN_COMMAND = 0, CN_UPDATE_COMMAND_UI = -1 };
// The notification code that accelerators give in WM_COMMAND.
constexpr WORD ACCEL_NOTIFICATION = 1;

class CCmdTarget;
class CView;
class CDocument;
class CDocTemplate;

// What a document template hands to a new frame (the lpCreateParams of the
// frame's WM_CREATE) and the frame to its view: the view to make and the document.
struct CCreateContext {
    std::function<CView*()> newView;
    CDocument* currentDoc = nullptr;
    CDocTemplate* newDocTemplate = nullptr;
};

// The state of one user-interface item, as the update handlers set it.
// The item that asked (menu item, button, pane) applies what was set.
class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    UINT m_nID;

    void Enable(BOOL on = TRUE) { m_enabled = on != FALSE; }
    void SetCheck(int check = 1) { m_checked = check; }   // 0 off, 1 on, 2 indeterminate
    void SetRadio(BOOL on = TRUE) { m_checked = on ? 1 : 0; }
    void SetText(const std::string& text) { m_text = text; }

    // Asks the target's route for the state; when nothing handled the query
    // and disableIfNoHandler is set, the item is enabled only when some
    // target of the route handles the command itself.
    void DoUpdate(CCmdTarget* target, bool disableIfNoHandler);

    std::optional<bool> m_enabled;
    std::optional<int> m_checked;
    std::optional<std::string> m_text;
};

// The command states of one update pass over the menu and the tool bars:
// each command's state is asked of the route once, however many items and
// buttons show it. A frame keeps one for its idle passes and starts it anew
// for each (Restart), so a pass allocates nothing once the first has run.
class CCmdUIPass {
public:
    explicit CCmdUIPass(CCmdTarget* target) : m_target(target) { m_states.reserve(64); }
    // Forgets the states of the pass before; the next asks the route again.
    void Restart() { m_states.clear(); }
    // The command's state (CCmdUI::DoUpdate), asked at its first use in the
    // pass; the reference holds until the next call.
    const CCmdUI& State(UINT id, bool disableIfNoHandler);

private:
    struct Entry {
        Entry(UINT id, bool disable) : disableIfNoHandler(disable), ui(id) {}
        bool disableIfNoHandler;
        CCmdUI ui;
    };
    CCmdTarget* m_target;
    std::vector<Entry> m_states;
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Offers a command (code CN_COMMAND) or a state query (CN_UPDATE_COMMAND_UI,
    // with ui set) to this target's map and then along its route. With
    // probeOnly, no handler runs: the result only says whether one exists.
    // Routing classes override it and call the next target.
    virtual BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probeOnly = false);

protected:
    // The command map: what the class library writes as ON_COMMAND,
    // ON_COMMAND_RANGE, ON_UPDATE_COMMAND_UI and ON_UPDATE_COMMAND_UI_RANGE.
    void MapCommand(UINT id, std::function<void()> handler);
    void MapCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
    void MapUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler);
    void MapUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);

    // Only this object's own map, without routing. Command handlers answer
    // code CN_COMMAND only (a control's other notifications are not commands).
    BOOL DispatchOwnCommand(UINT id, int code, CCmdUI* ui, bool probeOnly);

private:
    struct Range {
        UINT last;
        std::function<void(UINT)> command;
        std::function<void(CCmdUI*)> update;
    };
    std::map<UINT, Range> m_commands;  // keyed by first id
    std::map<UINT, Range> m_updates;
};

}  // namespace plat
