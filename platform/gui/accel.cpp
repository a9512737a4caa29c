#include "platform/gui/accel.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace plat {

namespace {
BYTE g_modifiers = 0;
bool g_known = false;

BYTE ModifiersNow() {
    if (g_known) return g_modifiers;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    BYTE out = 0;
    if (m & Qt::ShiftModifier) out |= FSHIFT;
    if (m & Qt::ControlModifier) out |= FCONTROL;
    if (m & Qt::AltModifier) out |= FALT;
    return out;
}
}  // namespace

void SetCurrentKeyModifiers(BYTE modifiers, bool known) {
    g_modifiers = modifiers;
    g_known = known;
}

short GetKeyState(int virtualKey) {
    const BYTE m = ModifiersNow();
    const bool down = (virtualKey == VK_SHIFT && (m & FSHIFT)) || (virtualKey == VK_CONTROL && (m & FCONTROL)) ||
                      (virtualKey == VK_MENU && (m & FALT));
    return down ? static_cast<short>(-128) : 0;
}

UINT FindAccelerator(const AccelTable& table, UINT virtualKey, BYTE modifiers) {
    for (const AccelEntry& e : table.entries)
        if (e.key == virtualKey && e.modifiers == modifiers) return e.command;
    return 0;
}

UINT FindAccelerator(const AccelTable& table, const Msg& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return 0;
    return FindAccelerator(table, static_cast<UINT>(msg.wParam), ModifiersNow());
}

BOOL TranslateAccelerator(HWND target, const AccelTable& table, const Msg& msg) {
    const UINT command = FindAccelerator(table, msg);
    if (!command) return FALSE;
    PostMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 1), 0);
    return TRUE;
}

UINT VirtualKeyFromQt(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    default: return 0;
    }
}

}  // namespace plat
