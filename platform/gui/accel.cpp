/*
 * Turns a key-down message into a command by looking up its key and the modifiers held in the
 * table, then posts that command to the target window.
 */
#include "platform/gui/accel.h"

#include "platform/gui/controls.h"
#include "platform/gui/docview.h"

namespace plat {

namespace {

BYTE ModifiersNow() {
    // A negative GetKeyState result means the key is down.
    BYTE out = 0;
    if (GetKeyState(VK_SHIFT) < 0) out |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0) out |= FCONTROL;
    if (GetKeyState(VK_MENU) < 0) out |= FALT;
    return out;
}

}  // namespace

UINT FindAccelerator(const AccelTable& table, UINT virtualKey, BYTE modifiers) {
    // Modifiers must match exactly: Ctrl+Shift+S does not find an entry for Ctrl+S. The first
    // match wins.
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
    // 0 means no match, so an entry whose command is 0 never fires.
    if (!command) return FALSE;
    PostMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), ACCEL_NOTIFICATION), 0);
    return TRUE;
}

}  // namespace plat
