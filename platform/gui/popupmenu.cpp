/*
 * Keeps a menu as a tree of MenuItem values, fills it from resource text or by AppendMenu, and
 * shows it as a popup. LoadMenu passes the resource to ParseMenuResource, where ParseItems calls
 * itself for each nested POPUP and appends what it reads. TrackPopupMenu first lets the owner
 * update the tree, then gives it to the installed presenter or, without one, has FillQMenu copy it
 * into a QMenu. The methods that check, enable, modify or query an item by id or position share
 * Find.
 */
#include "platform/gui/popupmenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "platform/gui/bridge.h"
#include "platform/gui/dlgtemplate.h"
#include "platform/gui/resource.h"
#include "platform/text.h"

namespace plat {

namespace {

// A local static is built at first use, so a presenter can be set even while other statics are
// being constructed. Until then the function is empty, which TrackPopupMenu takes as the sign to
// show the Qt menu.
PopupMenuPresenter& Presenter() {
    static PopupMenuPresenter presenter;
    return presenter;
}

void FillQMenu(QMenu* qmenu, const CMenu& menu) {
    for (const MenuItem& item : menu.Items()) {
        if (item.flags & MF_SEPARATOR) {
            qmenu->addSeparator();
            continue;
        }
        const QString text = ToQ(item.text);
        if ((item.flags & MF_POPUP) && item.popup) {
            QMenu* sub = qmenu->addMenu(text);
            sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            FillQMenu(sub, *item.popup);
            continue;
        }
        QAction* a = qmenu->addAction(text);
        // The command id travels in the action's data; ShowQtMenu reads it back from the action
        // chosen.
        a->setData(item.id);
        a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        if (item.flags & MF_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
}

UINT ShowQtMenu(const CMenu& menu, int x, int y, CWnd* owner) {
    QMenu qmenu(owner && owner->GetWidget() ? owner->GetWidget()->window() : nullptr);
    FillQMenu(&qmenu, menu);
    QAction* chosen = qmenu.exec(QPoint(x, y));
    // exec gives null when the menu is dismissed. That becomes 0, so an item whose id is 0 looks
    // the same as no choice.
    return chosen ? chosen->data().toUInt() : 0;
}

// Reads one block from BEGIN to its matching END. A nested POPUP consumes its own END in the inner
// call, so the outer loop goes on right behind it. On an error the items read so far stay in the
// menu; LoadMenu clears them.
bool ParseItems(RcTokenizer& t, CMenu& menu, std::string& error) {
    if (!t.Accept("BEGIN") && !t.Accept("{")) {
        error = Format("line %d: BEGIN expected", t.Line());
        return false;
    }
    for (;;) {
        if (t.Accept("END") || t.Accept("}")) return true;
        const RcToken word = t.Next();
        if (word.type == RcToken::End) {
            error = "END expected";
            return false;
        }
        if (EqualsNoCase(word.text, "MENUITEM")) {
            if (t.Accept("SEPARATOR")) {
                menu.AppendMenu(MF_SEPARATOR);
                continue;
            }
            const RcToken text = t.Next();
            if (text.type != RcToken::String || !t.Accept(",")) {
                error = Format("line %d: MENUITEM \"text\", id expected", word.line);
                return false;
            }
            long id;
            if (!ReadExpression(t, 0, id, error)) return false;
            UINT flags = MF_STRING;
            // Options may come in any order and add up: CHECKED, GRAYED gives 0x0008 | 0x0001 =
            // 0x0009. HELP is accepted but sets no flag.
            while (t.Accept(",")) {
                const RcToken opt = t.Next();
                if (EqualsNoCase(opt.text, "CHECKED")) flags |= MF_CHECKED;
                else if (EqualsNoCase(opt.text, "GRAYED")) flags |= MF_GRAYED;
                else if (EqualsNoCase(opt.text, "INACTIVE")) flags |= MF_DISABLED;
                else if (EqualsNoCase(opt.text, "MENUBARBREAK")) flags |= MF_MENUBARBREAK;
                else if (EqualsNoCase(opt.text, "MENUBREAK")) flags |= MF_MENUBREAK;
                else if (EqualsNoCase(opt.text, "HELP")) {
                } else {
                    error = Format("line %d: unknown menu option '%s'", opt.line, opt.text.c_str());
                    return false;
                }
            }
            menu.AppendMenu(flags, static_cast<UINT_PTR>(id), text.text);
        } else if (EqualsNoCase(word.text, "POPUP")) {
            const RcToken text = t.Next();
            if (text.type != RcToken::String) {
                error = Format("line %d: POPUP \"text\" expected", word.line);
                return false;
            }
            UINT flags = MF_POPUP;
            // Unlike after MENUITEM, an option not known here is skipped without an error.
            while (t.Accept(",")) {
                const RcToken opt = t.Next();
                if (EqualsNoCase(opt.text, "GRAYED")) flags |= MF_GRAYED;
                else if (EqualsNoCase(opt.text, "INACTIVE")) flags |= MF_DISABLED;
            }
            // A temporary holder: AppendMenu moves its items into a new CMenu owned by the
            // appended item, so the pointer need only last for that call.
            CMenu sub;
            sub.CreatePopupMenu();
            if (!ParseItems(t, sub, error)) return false;
            menu.AppendMenu(flags, reinterpret_cast<UINT_PTR>(&sub), text.text);
        } else {
            error = Format("line %d: unknown menu statement '%s'", word.line, word.text.c_str());
            return false;
        }
    }
}

}  // namespace

// Setting an empty function brings the Qt menu back.
void SetPopupMenuPresenter(PopupMenuPresenter presenter) { Presenter() = std::move(presenter); }

bool ParseMenuResource(const std::string& text, CMenu& menu, std::string& error) {
    RcTokenizer t(text);
    // The old items go before any parsing, so the menu's former content is lost even when the text
    // turns out to be wrong.
    menu.DestroyMenu();
    menu.CreateMenu();
    // [name] MENU [options] BEGIN ... END
    if (t.Peek().type != RcToken::Name || !EqualsNoCase(t.Peek().text, "MENU")) t.Next();
    if (!t.Accept("MENU") && !t.Accept("MENUEX")) {
        error = "MENU expected";
        return false;
    }
    while (t.Peek().type == RcToken::Name && !EqualsNoCase(t.Peek().text, "BEGIN")) t.Next();
    return ParseItems(t, menu, error);
}

CMenu::CMenu() : m_hMenu(nullptr) {}
CMenu::~CMenu() = default;

BOOL CMenu::CreateMenu() {
    m_items.clear();
    // The handle is the object's own address, so an HMENU is good only as long as this CMenu
    // lives.
    m_hMenu = this;
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() { return CreateMenu(); }

BOOL CMenu::LoadMenu(UINT id) {
    std::string bytes, error;
    // When there is no such resource the menu keeps what it had, since clearing is left to
    // ParseMenuResource.
    if (!LoadResourceBytes("MENU", static_cast<int>(id), bytes)) return FALSE;
    if (!ParseMenuResource(bytes, *this, error)) {
        std::fprintf(stderr, "menu %u: %s\n", id, error.c_str());
        DestroyMenu();
        return FALSE;
    }
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    const bool was = m_hMenu != nullptr;
    m_items.clear();
    m_hMenu = nullptr;
    return was;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const std::string& text) {
    // MENU_ERROR as the position stands for the end of the menu.
    return InsertMenu(MENU_ERROR, flags | MF_BYPOSITION, idOrPopup, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const std::string& text) {
    if (!m_hMenu) m_hMenu = this;
    MenuItem item;
    // MF_BYPOSITION only says how to read `position`; it is not part of the item's state and is
    // not stored.
    item.flags = flags & ~MF_BYPOSITION;
    item.text = text;
    if (flags & MF_POPUP) {
        auto* source = reinterpret_cast<CMenu*>(idOrPopup);
        item.popup = std::make_unique<CMenu>();
        item.popup->CreatePopupMenu();
        if (source) {
            // The source menu is left empty but alive. Deeper submenus keep their addresses,
            // because only the pointers to them move, so handles to those stay good; a handle to
            // the source itself now names an empty menu.
            item.popup->m_items = std::move(source->m_items);
            source->m_items.clear();
        }
    } else {
        item.id = static_cast<UINT>(idOrPopup);
    }
    // The end is the default, also for an id that isn't found. A position is clamped: 10 in a menu
    // of three items inserts at 3. By id only this menu's own items are compared, not those in
    // submenus, and the last match wins.
    size_t index = m_items.size();
    if (position != MENU_ERROR) {
        if (flags & MF_BYPOSITION) {
            index = std::min<size_t>(position, m_items.size());
        } else {
            for (size_t i = 0; i < m_items.size(); ++i)
                if (m_items[i].id == position && !(m_items[i].flags & MF_POPUP)) index = i;
        }
    }
    m_items.insert(m_items.begin() + static_cast<long>(index), std::move(item));
    return TRUE;
}

MenuItem* CMenu::Find(UINT item, UINT flags) {
    return const_cast<MenuItem*>(static_cast<const CMenu*>(this)->Find(item, flags));
}

const MenuItem* CMenu::Find(UINT item, UINT flags) const {
    // A position counts in this menu alone. An id is searched depth first, entering each submenu
    // as it is met, and popups and separators never match by id.
    if (flags & MF_BYPOSITION) return item < m_items.size() ? &m_items[item] : nullptr;
    for (const MenuItem& m : m_items) {
        if (!(m.flags & (MF_POPUP | MF_SEPARATOR)) && m.id == item) return &m;
        if (m.popup)
            if (const MenuItem* found = m.popup->Find(item, flags)) return found;
    }
    return nullptr;
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, const std::string& text) {
    MenuItem* m = Find(position, flags);
    if (!m) return FALSE;
    // The popup bit is kept so that the entry stays a submenu. The other state is replaced:
    // modifying a checked item without MF_CHECKED removes its check mark.
    m->flags = (flags & ~MF_BYPOSITION) | (m->flags & MF_POPUP);
    if (!(m->flags & MF_POPUP)) m->id = static_cast<UINT>(id);
    m->text = text;
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
    if (flags & MF_BYPOSITION) {
        if (position >= m_items.size()) return FALSE;
        m_items.erase(m_items.begin() + position);
        return TRUE;
    }
    // This whole level is searched before any submenu, whereas Find enters submenus on the way;
    // with duplicate ids the two can pick different items.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == position && !(m_items[i].flags & MF_POPUP)) {
            m_items.erase(m_items.begin() + static_cast<long>(i));
            return TRUE;
        }
    for (MenuItem& m : m_items)
        if (m.popup && m.popup->RemoveMenu(position, flags)) return TRUE;
    return FALSE;
}

UINT CMenu::CheckMenuItem(UINT item, UINT check) {
    // `check` carries both the search mode and the new state. The return value is the old
    // MF_CHECKED bit, or MENU_ERROR when nothing is found.
    MenuItem* m = Find(item, check);
    if (!m) return MENU_ERROR;
    const UINT old = m->flags & MF_CHECKED;
    m->flags = (m->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
    MenuItem* m = Find(item, enable);
    if (!m) return MENU_ERROR;
    const UINT old = m->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so MF_ENABLED, being 0, clears either. Flags 0x0009 become
    // 0x0008 and 0x0001 is returned.
    m->flags = (m->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
    const MenuItem* m = Find(item, flags);
    if (!m) return MENU_ERROR;
    UINT state = m->flags & ~MF_POPUP;
    // A submenu's item count goes into the bits from 8 up: three items give 0x0300 | 0x0010 =
    // 0x0310.
    if (m->popup) state |= MF_POPUP | (static_cast<UINT>(m->popup->GetMenuItemCount()) << 8);
    return state;
}

UINT CMenu::GetMenuItemID(int position) const {
    if (position < 0 || position >= GetMenuItemCount()) return MENU_ERROR;
    const MenuItem& m = m_items[static_cast<size_t>(position)];
    if (m.flags & MF_POPUP) return MENU_ERROR;
    if (m.flags & MF_SEPARATOR) return 0;
    return m.id;
}

int CMenu::GetMenuString(UINT item, std::string& text, UINT flags) const {
    const MenuItem* m = Find(item, flags);
    text = m ? m->text : std::string();
    return static_cast<int>(text.size());
}

CMenu* CMenu::GetSubMenu(int position) const {
    if (position < 0 || position >= GetMenuItemCount()) return nullptr;
    // Null for an item without a submenu. The item owns the menu returned, so the pointer dies
    // when the item is removed.
    return m_items[static_cast<size_t>(position)].popup.get();
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT) {
    if (owner) {
        // The owner may check or enable items in this handler, so it must run before the menu is
        // shown. It may also destroy the window, hence the handle is saved first; the menu is then
        // still shown, but no command is posted.
        const HWND h = owner->m_hWnd;
        owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(this), 0);
        if (!IsWindow(h)) owner = nullptr;
    }
    const UINT chosen = Presenter() ? Presenter()(*this, x, y, owner) : ShowQtMenu(*this, x, y, owner);
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // Posted rather than sent, so the command's handler runs only after this call has returned to
    // the message loop.
    if (chosen && owner && !(flags & TPM_NONOTIFY)) owner->PostMessage(WM_COMMAND, chosen, 0);
    return TRUE;
}

}  // namespace plat
