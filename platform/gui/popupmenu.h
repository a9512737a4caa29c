// Menus: the item tree of a menu resource (res/<program>/MENU/<id>.rc, see
// res/README.md) or of AppendMenu, and popup menus shown at a point.
// TrackPopupMenu shows a Qt menu (or, in tests, asks the presenter set with
// SetPopupMenuPresenter) and sends the chosen command as WM_COMMAND to the
// owner window; the owner first gets WM_INITMENUPOPUP.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wnd.h"

namespace plat {

enum : UINT {
    MF_STRING = 0x0000,
    MF_ENABLED = 0x0000,
    MF_UNCHECKED = 0x0000,
    MF_BYCOMMAND = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_CHECKED = 0x0008,
    MF_POPUP = 0x0010,
    MF_MENUBARBREAK = 0x0020,
    MF_MENUBREAK = 0x0040,
    MF_HILITE = 0x0080,
    MF_BYPOSITION = 0x0400,
    MF_SEPARATOR = 0x0800,
    MF_DEFAULT = 0x1000,
    TPM_LEFTALIGN = 0x0000,
    TPM_LEFTBUTTON = 0x0000,
    TPM_RIGHTBUTTON = 0x0002,
    TPM_CENTERALIGN = 0x0004,
    TPM_RIGHTALIGN = 0x0008,
    TPM_NONOTIFY = 0x0080,
    TPM_RETURNCMD = 0x0100,
};
constexpr UINT MENU_ERROR = 0xFFFFFFFF;

class CMenu;
using HMENU = CMenu*;

struct MenuItem {
    UINT flags = 0;  // MF_ flags: MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP ...
    UINT id = 0;
    std::string text;  // 8-bit; "\t" separates the accelerator text
    std::unique_ptr<CMenu> popup;
};

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu;  // this, once made
    operator HMENU() const { return m_hMenu; }
    static CMenu* FromHandle(HMENU h) { return h; }

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(UINT id);  // the MENU resource of the program
    BOOL DestroyMenu();

    // With MF_POPUP, `idOrPopup` is a CMenu* whose items move into the new submenu.
    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, const std::string& text = "");
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, const std::string& text = "");
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, const std::string& text = "");
    BOOL RemoveMenu(UINT position, UINT flags);
    BOOL DeleteMenu(UINT position, UINT flags) { return RemoveMenu(position, flags); }
    // Search by command id (MF_BYCOMMAND, also in submenus) or position (MF_BYPOSITION).
    UINT CheckMenuItem(UINT item, UINT check);
    UINT EnableMenuItem(UINT item, UINT enable);
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    UINT GetMenuItemID(int position) const;
    int GetMenuString(UINT item, std::string& text, UINT flags) const;
    CMenu* GetSubMenu(int position) const;

    // Returns the chosen command with TPM_RETURNCMD (0: none); otherwise
    // TRUE, and the command goes to `owner` as WM_COMMAND.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

    std::vector<MenuItem>& Items() { return m_items; }
    const std::vector<MenuItem>& Items() const { return m_items; }

private:
    MenuItem* Find(UINT item, UINT flags);
    const MenuItem* Find(UINT item, UINT flags) const;
    std::vector<MenuItem> m_items;
};

// How a popup menu is shown: returns the chosen command id, 0 for none.
// The default shows a Qt menu at (x, y); tests install their own choice.
using PopupMenuPresenter = std::function<UINT(const CMenu& menu, int x, int y, CWnd* owner)>;
void SetPopupMenuPresenter(PopupMenuPresenter presenter);

// Parses the text of a MENU resource into `menu`.
bool ParseMenuResource(const std::string& text, CMenu& menu, std::string& error);

}  // namespace plat
