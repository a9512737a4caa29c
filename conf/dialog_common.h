// What the settings and adjustment dialogs share: the completion wait's
// timer and the topics of their help popups.
#pragma once

#include "platform/types.h"

// The timer of the owner-poll (completion) wait.
inline constexpr plat::UINT IDT_OWNER_POLL = 12;
// The help popups of the dialogs.
inline constexpr const char* kPopupHelpFile = "KVRconf.chm::/popups.txt";

// The topic of control `controlId` of dialog `dialogId`.
constexpr plat::DWORD HelpTopicId(int dialogId, int controlId) {
    return 0x80000000u | (static_cast<plat::DWORD>(dialogId) << 16) | static_cast<plat::DWORD>(controlId);
}
