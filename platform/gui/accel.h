// Accelerators: key presses that the frame turns into commands before any
// window sees them (the class library's TranslateAccelerator).
#pragma once

#include "platform/gui/app_resources.h"
#include "platform/message.h"
#include "platform/types.h"

namespace plat {

// The accelerator command for a WM_KEYDOWN or WM_SYSKEYDOWN message with
// the modifiers of the input being handled (GetKeyState); 0 when the table
// has none for it.
UINT FindAccelerator(const AccelTable& table, const Msg& msg);
// Same for a key and modifier set (FSHIFT | FCONTROL | FALT).
UINT FindAccelerator(const AccelTable& table, UINT virtualKey, BYTE modifiers);

// If the message is an accelerator of the table, posts its WM_COMMAND
// (notification code 1) to `target` and returns TRUE.
BOOL TranslateAccelerator(HWND target, const AccelTable& table, const Msg& msg);

}  // namespace plat
