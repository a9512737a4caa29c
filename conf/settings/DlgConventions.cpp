/*
 * Gives the settings dialogs their fonts and popup help. Fonts come from the application object
 * and go to those of the listed controls that exist; popup help hands the constructor's table to
 * the help viewer.
 */
#include "conf/settings/DlgConventions.h"

#include <utility>

#include "conf/KVHeronApp.h"
#include "platform/gui/help.h"

using namespace plat;

DWORD FindHelpTopic(const DWORD* table, int controlId) {
    if (!table) return 0;
    // The table ends only where both halves are 0, so a pair such as {5, 0} does not cut the
    // search short. The first pair with the control's id wins.
    for (const DWORD* pair = table; pair[0] != 0 || pair[1] != 0; pair += 2)
        if (pair[0] == static_cast<DWORD>(controlId)) return pair[1];
    return 0;
}

CKVSettingsDlg::CKVSettingsDlg(UINT templateId, CWnd* parent, std::string ownerTag, int registrationId,
                               const DWORD* helpTable)
    : CKVOwnerDlg(templateId, parent, std::move(ownerTag), registrationId), m_helpTable(helpTable) {}

void CKVSettingsDlg::SetCaptionFont(std::initializer_list<int> controlIds) {
    CKVHeronApp* app = GetKVHeronApp();
    if (!app) return;
    for (int id : controlIds)
        if (CWnd* control = GetDlgItem(id)) control->SetFont(app->GetCaptionFont());
}

void CKVSettingsDlg::SetValueFont(std::initializer_list<int> controlIds) {
    CKVHeronApp* app = GetKVHeronApp();
    if (!app) return;
    for (int id : controlIds)
        if (CWnd* control = GetDlgItem(id)) control->SetFont(app->GetValueFont());
}

BOOL CKVSettingsDlg::OnHelpInfo(HELPINFO* info) {
    if (!m_helpTable) return CDialog::OnHelpInfo(info);
    HtmlHelp(info->hItemHandle, kPopupHelpFile, HH_TP_HELP_WM_HELP, reinterpret_cast<uintptr_t>(m_helpTable));
    return TRUE;
}
