// Context help of the adjustment dialogs: a table of {control id, topic id}
// pairs ending with a zero pair, shown as a popup of the program's help file.
#pragma once

#include "platform/gui/winuser.h"
#include "platform/types.h"

inline constexpr const char* kAdjustPopupHelpFile = "KVRconf.chm::/popups.txt";

constexpr plat::DWORD HelpTopicId(int dialogId, int controlId) {
    return 0x80000000u | (static_cast<plat::DWORD>(dialogId) << 16) | static_cast<plat::DWORD>(controlId);
}

// The help popup for the control of `info`, from `table`; returns 1.
plat::BOOL ShowHelpPopup(const plat::HELPINFO* info, const plat::DWORD* table);
