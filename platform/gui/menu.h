// CMenu: menus from menu resources (app_resources.h) over Qt menus: the
// frame's menu bar and pop-up menus. Item states (checked, grayed) are set
// by command (MF_BYCOMMAND, searched through every submenu) or by position.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

class QWidget;
class QMenu;
class QAction;

namespace plat {

class CWnd;
struct MenuTemplate;
struct MenuItemTemplate;

enum : UINT {
    MF_BYCOMMAND = 0x0000,
    MF_BYPOSITION = 0x0400,
    MF_ENABLED = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_UNCHECKED = 0x0000,
    MF_CHECKED = 0x0008,
    MF_POPUP = 0x0010,
    MF_SEPARATOR = 0x0800,
    MF_STRING = 0x0000,
    TPM_LEFTALIGN = 0x0000,
    TPM_RIGHTBUTTON = 0x0002,
    TPM_RETURNCMD = 0x0100,
};
constexpr UINT MENU_ITEM_NOT_FOUND = 0xFFFFFFFF;

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Builds the menu of a resource: its top level holds the pop-ups.
    BOOL LoadMenu(UINT resourceId);
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    bool IsLoaded() const { return m_widget != nullptr; }

    // Adds an item at the end (MF_STRING, MF_SEPARATOR, MF_GRAYED, MF_CHECKED).
    BOOL AppendMenu(UINT flags, UINT id = 0, const std::string& text = {});

    int GetMenuItemCount() const;
    // The command id at a position; 0 for a separator, -1 (as UINT) for a pop-up.
    UINT GetMenuItemID(int position) const;
    // A pop-up at a position (owned by this menu), or nullptr.
    CMenu* GetSubMenu(int position);
    // The item's text ("&Device...\tCtrl+D"); "" when not found.
    std::string GetMenuString(UINT item, UINT flags) const;

    // Return the previous state (MF_CHECKED / MF_GRAYED bits), or
    // MENU_ITEM_NOT_FOUND when there is no such item.
    UINT CheckMenuItem(UINT item, UINT flags);
    UINT EnableMenuItem(UINT item, UINT flags);
    UINT GetMenuState(UINT item, UINT flags) const;

    // Shows the menu at (x, y) in screen coordinates and sends the chosen
    // command to `wnd` as WM_COMMAND (posted). With TPM_RETURNCMD the
    // command is returned instead of sent. Runs in the platform's modal
    // loop; PopupMenuScript answers it in tests. Returns the command (with
    // TPM_RETURNCMD) or TRUE/FALSE.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd);

    // --- For the frame and the tests ----------------------------------------
    QWidget* Widget() const { return m_widget; }
    // Every command item of the menu and its submenus, in order.
    std::vector<QAction*> CommandActions() const;
    QAction* FindAction(UINT id) const;
    // Builds a menu bar from a template into `bar` (a QMenuBar). Commands
    // chosen there go to `commandWindow` as posted WM_COMMAND.
    void BuildMenuBar(QWidget* bar, const MenuTemplate& menu, HWND commandWindow);

private:
    QAction* ItemAt(UINT item, UINT flags) const;
    void Fill(QWidget* menu, const std::vector<MenuItemTemplate>& items, HWND commandWindow);

    QWidget* m_widget = nullptr;  // a QMenuBar or a QMenu
    bool m_owned = false;
    std::deque<std::unique_ptr<CMenu>> m_subMenus;
};

// The command id of a Qt menu action or tool bar button; 0 for none.
UINT ActionCommand(const QAction* action);
void SetActionCommand(QAction* action, UINT id);
class CCmdUI;
// Applies what an update handler set (enable, check, text) to a menu item.
void ApplyCmdUI(QAction* action, const CCmdUI& ui);

// Test answers for TrackPopupMenu: each shown pop-up takes the next answer
// (a command id, or 0 for a dismissed menu); none left dismisses it.
class PopupMenuScript {
public:
    PopupMenuScript();
    ~PopupMenuScript();
    PopupMenuScript(const PopupMenuScript&) = delete;
    PopupMenuScript& operator=(const PopupMenuScript&) = delete;
    void Answer(UINT command) { m_answers.push_back(command); }
    // The items of each shown pop-up (their texts).
    const std::vector<std::vector<std::string>>& Shown() const { return m_shown; }
    UINT Take(std::vector<std::string> items);

private:
    std::deque<UINT> m_answers;
    std::vector<std::vector<std::string>> m_shown;
};

}  // namespace plat
