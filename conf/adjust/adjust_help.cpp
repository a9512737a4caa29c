/*
 * Opens the help popup for a control; a null info passes an empty window handle instead.
 */
#include "conf/adjust/adjust_help.h"

#include "platform/gui/help.h"

plat::BOOL ShowHelpPopup(const plat::HELPINFO* info, const plat::DWORD* table) {
    plat::HtmlHelp(info ? info->hItemHandle : plat::HWND{}, kAdjustPopupHelpFile, plat::HH_TP_HELP_WM_HELP,
                   reinterpret_cast<uintptr_t>(table));
    return plat::TRUE;
}
