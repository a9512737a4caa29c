#include "conf/settings/DlgConventions.h"

#include <utility>

#include "conf/KVHeronApp.h"
#include "engine/KVComFile.h"
#include "engine/KVMessages.h"
#include "platform/gui/help.h"

using namespace plat;

DWORD FindHelpTopic(const DWORD* table, int controlId) {
    if (!table) return 0;
    for (const DWORD* pair = table; pair[0] != 0 || pair[1] != 0; pair += 2)
        if (pair[0] == static_cast<DWORD>(controlId)) return pair[1];
    return 0;
}

CKVSettingsDlg::CKVSettingsDlg(UINT templateId, CWnd* parent, std::string ownerTag, int registrationId,
                               const DWORD* helpTable)
    : CDialog(templateId, parent),
      m_ownerTag(std::move(ownerTag)),
      m_registrationId(registrationId),
      m_helpTable(helpTable) {}

void CKVSettingsDlg::RegisterOwner() {
    if (m_pKVComFile)
        m_pKVComFile->GetQueue().AddMessage(m_ownerTag, m_hWnd, m_registrationId, OMK_OWNER, 0, kOwnerKey);
}

void CKVSettingsDlg::StartOwnerWait(int notifyId, UINT periodMs) {
    StopOwnerWait();
    m_waitNotifyId = notifyId;
    m_waitPeriodMs = periodMs;
    m_ownerPollTimer = SetTimer(IDT_OWNER_POLL, periodMs);
}

void CKVSettingsDlg::StopOwnerWait() {
    if (m_ownerPollTimer) KillTimer(m_ownerPollTimer);
    m_ownerPollTimer = 0;
}

void CKVSettingsDlg::OnTimer(UINT_PTR id) {
    if (m_ownerPollTimer == 0 || id != m_ownerPollTimer) {
        CDialog::OnTimer(id);
        return;
    }
    KillTimer(m_ownerPollTimer);
    m_ownerPollTimer = 0;
    const bool free = !m_pKVComFile || m_pKVComFile->GetQueue().IsOwnerFree(m_ownerTag, m_waitNotifyId);
    if (!free) {
        m_ownerPollTimer = SetTimer(IDT_OWNER_POLL, m_waitPeriodMs);
        return;
    }
    OnOwnerFree(m_waitNotifyId);
}

void CKVSettingsDlg::OnConnected() { SendMessage(WM_CLOSE); }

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

void CKVSettingsDlg::OnDestroy() {
    StopOwnerWait();
    if (m_pKVComFile) m_pKVComFile->CancelMessages(kOwnerKey, m_ownerTag);
    CDialog::OnDestroy();
}

BOOL CKVSettingsDlg::OnHelpInfo(HELPINFO* info) {
    if (!m_helpTable) return CDialog::OnHelpInfo(info);
    HtmlHelp(info->hItemHandle, kPopupHelpFile, HH_TP_HELP_WM_HELP, reinterpret_cast<uintptr_t>(m_helpTable));
    return TRUE;
}

BOOL CKVSettingsDlg::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_KV_CONNECTED:
        OnConnected();
        *result = 0;
        return TRUE;
    case WM_KV_DISCONNECTED:
        OnDisconnected();
        *result = 0;
        return TRUE;
    default: return CDialog::OnWndMsg(msg, wParam, lParam, result);
    }
}
