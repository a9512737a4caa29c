// Text resources of the frame layer: string tables, menus, accelerator
// tables and tool bars, written in the text format that res/README.md
// describes and looked up by id, as the class library's resources are.
//
// They come from the files res/<program>/*.rc.txt that the program embeds
// (kvr_add_resources): the first lookup, or the first after the resource
// program changed (SetResourceProgram) or ClearTextResources, reads every
// such file of the resource program. The files are UTF-8 like every text of
// res/; what the lookups give is 8-bit Windows-1252.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gui/winuser.h"
#include "platform/types.h"

namespace plat {

// --- Parsed forms -------------------------------------------------------------
struct MenuItemTemplate {
    enum Kind { Item, Separator, Popup } kind = Item;
    UINT id = 0;                  // Item: the command id
    std::string text;             // Item and Popup: "&File", "&Device...\tCtrl+D"
    bool checked = false;
    bool grayed = false;
    std::vector<MenuItemTemplate> items;  // Popup: its items
};
struct MenuTemplate {
    UINT id = 0;
    std::vector<MenuItemTemplate> items;  // the bar's pop-ups (or a pop-up menu's submenus)
};

// Key codes of accelerators are the class library's virtual-key codes (winuser.h).
enum : BYTE { FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
struct AccelEntry {
    BYTE modifiers = 0;  // FSHIFT | FCONTROL | FALT
    UINT key = 0;        // virtual-key code ('A'..'Z', '0'..'9', VK_*)
    UINT command = 0;
};
struct AccelTable {
    UINT id = 0;
    std::vector<AccelEntry> entries;
};

// A tool bar: buttons cut in order from one bitmap strip (bitmap resource
// of the same id), each `width` by `height`; a separator takes no image.
struct ToolBarTemplate {
    UINT id = 0;
    int width = 16;
    int height = 16;
    std::vector<UINT> items;  // command ids; 0 = separator
};

// --- Parsing and registry -----------------------------------------------------
// Parses a resource text (8-bit) and adds what it defines after the
// embedded files; a later definition of the same id replaces an earlier one.
// Returns false with a message (line number and reason) in *error when the
// text is malformed; nothing is added then.
bool AddResourceText(const std::string& text, std::string* error = nullptr);
// Forgets what was read and added; the next lookup reads the embedded files
// again (tests).
void ClearTextResources();

// The string resource `id`; nullopt when there is none.
std::optional<std::string> FindStringResource(UINT id);
// The class library's LoadString: the text, or "" when missing.
std::string LoadStringResource(UINT id);
const MenuTemplate* FindMenuTemplate(UINT id);
const AccelTable* FindAccelTable(UINT id);
const ToolBarTemplate* FindToolBarTemplate(UINT id);

// Parses a key description such as "Ctrl+A", "Alt+Enter", "Shift+F1",
// "Ctrl+Insert", "Shift+Delete", "F6"; false when it names no key.
bool ParseAccelKey(const std::string& text, AccelEntry* entry);

}  // namespace plat
