// Accelerators: key presses that the frame turns into commands before any
// window sees them (the class library's TranslateAccelerator), and the key
// state of the modifier keys.
#pragma once

#include "platform/gui/app_resources.h"
#include "platform/message.h"
#include "platform/types.h"

class QKeyEvent;

namespace plat {

enum : int { VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12 };

// Negative while the key is down (VK_SHIFT, VK_CONTROL, VK_MENU for Alt),
// as GetKeyState gives it; 0 otherwise.
short GetKeyState(int virtualKey);

// The accelerator command for a WM_KEYDOWN or WM_SYSKEYDOWN message with
// the modifiers held now; 0 when the table has none for it.
UINT FindAccelerator(const AccelTable& table, const Msg& msg);
// Same for a key and modifier set (FSHIFT | FCONTROL | FALT).
UINT FindAccelerator(const AccelTable& table, UINT virtualKey, BYTE modifiers);

// If the message is an accelerator of the table, posts its WM_COMMAND
// (notification code 1) to `target` and returns TRUE.
BOOL TranslateAccelerator(HWND target, const AccelTable& table, const Msg& msg);

// --- For the input pre-translation of the application object ---------------
// The virtual-key code of a Qt key event; 0 for keys without one.
UINT VirtualKeyFromQt(const QKeyEvent& event);
// The modifiers of the key event being pre-translated (set around the call
// so that GetKeyState answers for that event).
void SetCurrentKeyModifiers(BYTE modifiers, bool known);

}  // namespace plat
