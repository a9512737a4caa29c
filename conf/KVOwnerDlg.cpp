/*
 * Registers a dialog with the engine's queue, passes the engine's window messages to virtual
 * handlers and polls until the owner's commands are finished. A wait is a chain of single timer
 * ticks whose state is m_ownerPollTimer, where 0 means no wait. Destruction ends both the wait and
 * the registration.
 */
#include "conf/KVOwnerDlg.h"

#include <utility>

#include "engine/KVComFile.h"
#include "engine/KVMessages.h"

using namespace plat;

CKVOwnerDlg::CKVOwnerDlg(UINT templateId, CWnd* parent, std::string ownerTag, int registrationId)
    : CDialog(templateId, parent), m_ownerTag(std::move(ownerTag)), m_registrationId(registrationId) {}

void CKVOwnerDlg::RegisterOwner() {
    if (m_pKVComFile)
        m_pKVComFile->GetQueue().AddMessage(m_ownerTag, m_hWnd, m_registrationId, OMK_OWNER, 0, kOwnerKey);
}

void CKVOwnerDlg::CancelOwner() {
    if (m_pKVComFile) m_pKVComFile->CancelMessages(kOwnerKey, m_ownerTag);
}

void CKVOwnerDlg::StartOwnerWait(int notifyId, UINT periodMs) {
    StopOwnerWait();
    // Both values are kept because a tick that finds the owner busy needs them to start the timer
    // again.
    m_waitNotifyId = notifyId;
    m_waitPeriodMs = periodMs;
    m_ownerPollTimer = SetTimer(IDT_OWNER_POLL, periodMs);
}

void CKVOwnerDlg::StopOwnerWait() {
    if (m_ownerPollTimer) KillTimer(m_ownerPollTimer);
    m_ownerPollTimer = 0;
}

void CKVOwnerDlg::OnTimer(UINT_PTR id) {
    // Once a wait has stopped, its late tick no longer matches and goes to the base class.
    if (!IsOwnerWaitTimer(id)) {
        CDialog::OnTimer(id);
        return;
    }
    // The timer is cleared before the question is asked, so OnOwnerFree finds no wait running and
    // can start the next one without it being undone here.
    KillTimer(m_ownerPollTimer);
    m_ownerPollTimer = 0;
    const bool free = !m_pKVComFile || m_pKVComFile->GetQueue().IsOwnerFree(m_ownerTag, m_waitNotifyId);
    if (!free) {
        m_ownerPollTimer = SetTimer(IDT_OWNER_POLL, m_waitPeriodMs);
        return;
    }
    OnOwnerFree(m_waitNotifyId);
}

// Posted: the close (a restore, the calibration notes) runs once the notice
// has returned, so the engine's tick and the link go on while it stands.
void CKVOwnerDlg::OnConnected() { PostMessage(WM_CLOSE); }

void CKVOwnerDlg::OnDestroy() {
    // Both calls come before the base class's own cleanup, while the dialog's window still exists.
    StopOwnerWait();
    CancelOwner();
    CDialog::OnDestroy();
}

BOOL CKVOwnerDlg::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_KV_COMMAND_DONE:
        OnCommandDone(wParam);
        *result = 0;
        return TRUE;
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
