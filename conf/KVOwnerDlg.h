// CKVOwnerDlg: the plumbing that KVRConf's settings and adjustment dialogs
// share while they live beside the protocol engine: the owner registration
// with the engine's outstanding-command list, the dispatch of the engine's
// messages, and the owner-poll (completion or close) wait on timer 12.
//
//     class CDlgExample : public CKVOwnerDlg {
//     public:
//         CDlgExample() : CKVOwnerDlg(176, nullptr, "EXAMPLE", 2) {}
//     protected:
//         plat::BOOL OnInitDialog() override {
//             CKVOwnerDlg::OnInitDialog();
//             ...
//             RegisterOwner();
//             return TRUE;
//         }
//         void OnCancel() override {                    // Close: put back, then end
//             ...SendSettings("EXAMPLE", m_hWnd, 1, "XU")...
//             StartOwnerWait(1, 1000);
//         }
//         void OnOwnerFree(int) override { EndDialog(plat::IDCANCEL); }
//         void OnCommandDone(plat::WPARAM id) override { ... }
//         void OnDisconnected() override { StopOwnerWait(); ... }
//     };
//
// The opener lends the engine for the time of DoModal (m_pKVComFile); it
// may be null (a dialog shown without a device, as in layout tests): then
// registering and cancelling do nothing and a wait ends at its first tick.
//
// Registration: RegisterOwner adds {owner tag, this dialog, registration
// notify id, OMK_OWNER, 0, "DO"}, so that the dialog learns when the link
// comes up again or is lost. CancelOwner removes it (KVComFile::
// CancelMessages("DO", owner tag)); OnDestroy does so too, so the engine
// never notifies an ended dialog. A derived OnDestroy calls this one.
//
// Messages, each answered 0: WM_KV_COMMAND_DONE calls OnCommandDone (the
// answered command's dictionary id; default nothing), WM_KV_CONNECTED calls
// OnConnected (default: WM_CLOSE posted to itself, so that the close runs
// after the notice has returned; the platform ignores it while Cancel is
// disabled), WM_KV_DISCONNECTED calls OnDisconnected (default nothing). A derived OnWndMsg that handles one of them itself goes first.
//
// Owner wait: StartOwnerWait(notifyId, period) runs IDT_OWNER_POLL; each
// tick kills the timer, asks IsOwnerFree(owner tag, notifyId) and either
// starts it again or calls OnOwnerFree(notifyId), which may start the next
// wait. Choose a notify id other than the registration's, so that the
// registration never counts as outstanding. Other timers go to the base.
#pragma once

#include <string>

#include "conf/dialog_common.h"
#include "platform/gui/dialog.h"
#include "platform/types.h"

class KVComFile;

// The key of every owner registration.
inline constexpr const char* kOwnerKey = "DO";

class CKVOwnerDlg : public plat::CDialog {
public:
    CKVOwnerDlg(plat::UINT templateId, plat::CWnd* parent, std::string ownerTag, int registrationId);

    // The view's engine, lent for the time of DoModal; not owned.
    KVComFile* m_pKVComFile = nullptr;

    const std::string& GetOwnerTag() const { return m_ownerTag; }
    // The id of the running wait's timer, 0 while none runs.
    plat::UINT_PTR GetOwnerPollTimer() const { return m_ownerPollTimer; }

protected:
    void RegisterOwner();
    void CancelOwner();

    // Starting a wait stops a running one.
    void StartOwnerWait(int notifyId, plat::UINT periodMs);
    void StopOwnerWait();
    bool IsOwnerWaiting() const { return m_ownerPollTimer != 0; }
    bool IsOwnerWaitTimer(plat::UINT_PTR id) const { return m_ownerPollTimer != 0 && id == m_ownerPollTimer; }

    virtual void OnOwnerFree(int notifyId) { (void)notifyId; }
    virtual void OnCommandDone(plat::WPARAM commandId) { (void)commandId; }
    virtual void OnConnected();
    virtual void OnDisconnected() {}

    void OnDestroy() override;
    void OnTimer(plat::UINT_PTR id) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;

private:
    std::string m_ownerTag;
    int m_registrationId;
    plat::UINT_PTR m_ownerPollTimer = 0;
    int m_waitNotifyId = 0;
    plat::UINT m_waitPeriodMs = 0;
};
