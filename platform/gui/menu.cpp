/*
 * Builds menus over Qt widgets, from templates or item by item, and translates between MF_ flags
 * and the state of Qt's actions. An item is a QAction whose data holds its command id, and a
 * pop-up is an action that has a menu, so look-ups walk the live actions and no second list has to
 * be kept in step. A CMenu either owns its widget or borrows a menu bar or a submenu. A menu bar's
 * choices are posted to its command window, while TrackPopupMenu collects a pop-up's choice
 * itself, from the user or from a script.
 */
#include "platform/gui/menu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "platform/gui/app_resources.h"
#include "platform/gui/bridge.h"
#include "platform/gui/docview.h"
#include "platform/message.h"

namespace plat {

namespace {

// The script that answers pop-ups in place of the user, or null to show them. Not owned: the
// script's constructor and destructor set and clear it.
PopupMenuScript* g_popupScript = nullptr;

// Qt has a single disabled state, so it is reported as MF_GRAYED and MF_DISABLED does not come
// back. A checked, disabled item gives 0x0008 | 0x0001 = 0x0009.
UINT StateOf(const QAction* a) {
    UINT state = 0;
    if (a->isChecked()) state |= MF_CHECKED;
    if (!a->isEnabled()) state |= MF_GRAYED;
    if (a->isSeparator()) state |= MF_SEPARATOR;
    if (a->menu()) state |= MF_POPUP;
    return state;
}

// Goes depth first, so a submenu's commands stand where the submenu does; the pop-up's own action
// is left out.
void CollectCommands(const QWidget* menu, std::vector<QAction*>* out) {
    for (QAction* a : menu->actions()) {
        if (a->menu()) CollectCommands(a->menu(), out);
        else if (!a->isSeparator()) out->push_back(a);
    }
}

// Only checked items are checkable, so that unchecked ones show no box.
void SetActionChecked(QAction* a, bool checked) {
    a->setCheckable(checked);
    a->setChecked(checked);
}

QAction* AddCommandAction(QWidget* menu, UINT id, const std::string& text, HWND commandWindow) {
    auto* action = new QAction(ToQ(text), menu);
    SetActionCommand(action, id);
    // Qt's own shortcuts stay off: accelerators are the frame's, and the
    // text after the tab only shows the key.
    action->setShortcutContext(Qt::WidgetShortcut);
    menu->addAction(action);
    if (commandWindow) {
        // Posted, so the command's handler runs from the message loop and not inside Qt's signal.
        // The high word 0 marks a command from a menu, and the id is cut to 16 bits.
        QObject::connect(action, &QAction::triggered, action, [commandWindow, id] {
            PostMessage(commandWindow, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
        });
    }
    return action;
}

}  // namespace

// A field that the handler left unset keeps the item as it is. Values are compared first, so an
// unchanged item is not touched; any nonzero m_checked, such as 2, counts as checked.
void ApplyCmdUI(QAction* action, const CCmdUI& ui) {
    if (ui.m_enabled && action->isEnabled() != *ui.m_enabled) action->setEnabled(*ui.m_enabled);
    if (ui.m_checked && action->isChecked() != (*ui.m_checked != 0)) SetActionChecked(action, *ui.m_checked != 0);
    if (ui.m_text) {
        const QString text = ToQ(*ui.m_text);
        if (action->text() != text) action->setText(text);
    }
}

// The id is the action's data: reading it costs no look-up by name (the
// idle pass reads every item's).
UINT ActionCommand(const QAction* action) { return action ? action->data().toUInt() : 0; }

void SetActionCommand(QAction* action, UINT id) { action->setData(id); }

CMenu::CMenu() = default;

CMenu::~CMenu() { DestroyMenu(); }

BOOL CMenu::DestroyMenu() {
    // The submenus' wrappers go first: they point to menus that are children of m_widget and are
    // deleted with it. They borrow those menus, so dropping them deletes no widget.
    m_subMenus.clear();
    if (m_owned) delete m_widget;
    m_widget = nullptr;
    m_owned = false;
    return TRUE;
}

void CMenu::Fill(QWidget* menu, const std::vector<MenuItemTemplate>& items, HWND commandWindow) {
    for (const MenuItemTemplate& item : items) {
        if (item.kind == MenuItemTemplate::Separator) {
            auto* sep = new QAction(menu);
            sep->setSeparator(true);
            menu->addAction(sep);
        } else if (item.kind == MenuItemTemplate::Popup) {
            auto* sub = new QMenu(ToQ(item.text), menu);
            Fill(sub, item.items, commandWindow);
            // The parent holds the submenu's own action, whose menu() leads back to the submenu;
            // that is how the look-ups recognise a pop-up.
            menu->addAction(sub->menuAction());
        } else {
            QAction* a = AddCommandAction(menu, item.id, item.text, commandWindow);
            SetActionChecked(a, item.checked);
            a->setEnabled(!item.grayed);
        }
    }
}

BOOL CMenu::LoadMenu(UINT resourceId) {
    // Looked up before DestroyMenu, so an unknown id leaves the present menu in place.
    const MenuTemplate* menu = FindMenuTemplate(resourceId);
    if (!menu) return FALSE;
    DestroyMenu();
    m_widget = new QMenu;
    m_owned = true;
    Fill(m_widget, menu->items, HWND_NONE);
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
    DestroyMenu();
    m_widget = new QMenu;
    m_owned = true;
    return TRUE;
}

void CMenu::BuildMenuBar(QWidget* bar, const MenuTemplate& menu, HWND commandWindow) {
    DestroyMenu();
    m_widget = bar;
    m_owned = false;
    Fill(bar, menu.items, commandWindow);
}

BOOL CMenu::AppendMenu(UINT flags, UINT id, const std::string& text) {
    if (!m_widget) return FALSE;
    if (flags & MF_SEPARATOR) {
        auto* sep = new QAction(m_widget);
        sep->setSeparator(true);
        m_widget->addAction(sep);
        return TRUE;
    }
    QAction* a = AddCommandAction(m_widget, id, text, HWND_NONE);
    SetActionChecked(a, (flags & MF_CHECKED) != 0);
    a->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    return TRUE;
}

int CMenu::GetMenuItemCount() const { return m_widget ? static_cast<int>(m_widget->actions().size()) : -1; }

UINT CMenu::GetMenuItemID(int position) const {
    if (!m_widget || position < 0 || position >= m_widget->actions().size()) return 0;
    const QAction* a = m_widget->actions().at(position);
    // The largest UINT, 0xFFFFFFFF. A separator falls through to ActionCommand and gives 0,
    // because no id was stored in it.
    if (a->menu()) return static_cast<UINT>(-1);
    return ActionCommand(a);
}

CMenu* CMenu::GetSubMenu(int position) {
    if (!m_widget || position < 0 || position >= m_widget->actions().size()) return nullptr;
    QMenu* sub = m_widget->actions().at(position)->menu();
    if (!sub) return nullptr;
    // One wrapper for a submenu, made when first asked for, so repeated calls return the same
    // pointer. It is valid until this menu is destroyed or built anew.
    for (auto& m : m_subMenus)
        if (m->m_widget == sub) return m.get();
    m_subMenus.push_back(std::make_unique<CMenu>());
    m_subMenus.back()->m_widget = sub;
    return m_subMenus.back().get();
}

std::vector<QAction*> CMenu::CommandActions() const {
    std::vector<QAction*> out;
    if (m_widget) CollectCommands(m_widget, &out);
    return out;
}

QAction* CMenu::FindAction(UINT id) const {
    for (QAction* a : CommandActions())
        if (ActionCommand(a) == id) return a;
    return nullptr;
}

// A position counts this level alone, separators and pop-ups included; a command id is searched
// through the submenus too, where the first match wins.
QAction* CMenu::ItemAt(UINT item, UINT flags) const {
    if (!m_widget) return nullptr;
    if (flags & MF_BYPOSITION) {
        const auto actions = m_widget->actions();
        return item < static_cast<UINT>(actions.size()) ? actions.at(static_cast<int>(item)) : nullptr;
    }
    return FindAction(item);
}

std::string CMenu::GetMenuString(UINT item, UINT flags) const {
    const QAction* a = ItemAt(item, flags);
    return a ? FromQ(a->text()) : std::string();
}

UINT CMenu::CheckMenuItem(UINT item, UINT flags) {
    QAction* a = ItemAt(item, flags);
    if (!a) return MENU_ITEM_NOT_FOUND;
    const UINT before = StateOf(a) & MF_CHECKED;
    SetActionChecked(a, (flags & MF_CHECKED) != 0);
    return before;
}

UINT CMenu::EnableMenuItem(UINT item, UINT flags) {
    QAction* a = ItemAt(item, flags);
    if (!a) return MENU_ITEM_NOT_FOUND;
    // Either 0 or MF_GRAYED: an item disabled with MF_DISABLED (2) reports 1 here.
    const UINT before = StateOf(a) & (MF_GRAYED | MF_DISABLED);
    a->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    return before;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
    const QAction* a = ItemAt(item, flags);
    return a ? StateOf(a) : MENU_ITEM_NOT_FOUND;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd) {
    auto* menu = qobject_cast<QMenu*>(m_widget);
    if (!menu) return FALSE;
    // The owner sets the items' states first (a frame updates them from its command route).
    if (wnd) {
        // The handle is copied first because the handler may destroy the window; after that, wnd
        // must not be used.
        const HWND owner = wnd->m_hWnd;
        wnd->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(this), 0);
        if (!IsWindow(owner)) return FALSE;
    }
    UINT chosen = 0;
    if (g_popupScript) {
        std::vector<std::string> texts;
        for (QAction* a : menu->actions()) texts.push_back(FromQ(a->text()));
        chosen = g_popupScript->Take(std::move(texts));
        // An answer that names no command of this menu counts as a dismissal.
        if (chosen && !FindAction(chosen)) chosen = 0;
    } else {
        // Becomes null if the menu is deleted while the loop runs, which also ends the loop.
        QPointer<QMenu> alive(menu);
        bool closed = false;
        QObject::connect(menu, &QMenu::triggered, menu, [&](QAction* a) { chosen = ActionCommand(a); });
        QObject::connect(menu, &QMenu::aboutToHide, menu, [&] { closed = true; });
        menu->popup(QPoint(x, y));
        RunModalLoop([&] { return alive && !closed; });
        // The handlers refer to this call's local variables, and the menu may be shown again, so
        // they must not stay connected.
        if (alive) menu->disconnect();
    }
    // A dismissed menu returns 0 here; without TPM_RETURNCMD it returns TRUE, as a choice does.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen && wnd) wnd->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}

PopupMenuScript::PopupMenuScript() { g_popupScript = this; }
PopupMenuScript::~PopupMenuScript() {
    // A script made later may have taken over; it must stay in place when an earlier one ends.
    if (g_popupScript == this) g_popupScript = nullptr;
}

UINT PopupMenuScript::Take(std::vector<std::string> items) {
    // Sent messages are handled before the answer is taken, so an answer that their handlers add
    // still counts for this pop-up.
    HandleSentMessages();
    m_shown.push_back(std::move(items));
    if (m_answers.empty()) return 0;
    const UINT answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

}  // namespace plat
