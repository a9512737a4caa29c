// What the settings dialogs of KVRConf share: the owner registration with
// the engine's outstanding-command list, the completion wait on timer 12, the
// link events, the context-help popups and the application's fonts.
//
// CKVSettingsDlg is the base of CDlgConnectionSetup, CDlgDeviceSettings,
// CDlgMessageSettings, CDlgSensorSetup and CDlgAnalogSetup:
//
//     class CDlgSensorSetup : public CKVSettingsDlg {
//     public:
//         explicit CDlgSensorSetup(plat::CWnd* parent = nullptr)
//             : CKVSettingsDlg(154, parent, "SENSET", 1, kSensorHelp) {}
//     protected:
//         plat::BOOL OnInitDialog() override {
//             CKVSettingsDlg::OnInitDialog();
//             SetCaptionFont({1402, 1403});
//             ...
//             RegisterOwner();                  // last step of OnInitDialog
//             return TRUE;
//         }
//         void OnOK() override {
//             m_pKVComFile->SendSettings("SENSET", m_hWnd, 3, "WU");
//             StartOwnerWait(3, 500);            // OnOwnerFree(3) once answered
//         }
//         void OnOwnerFree(int) override { EndDialog(plat::IDOK); }
//         void OnDisconnected() override { StopOwnerWait(); ... }
//     };
//
// The view lends the engine (and the profile, where the dialog offers
// Defaults) before DoModal:
//
//     CDlgSensorSetup dlg;
//     dlg.SetEngine(&engine);
//     dlg.SetProfile(&profile);
//     dlg.DoModal();
//
// Registration: RegisterOwner adds the record {owner tag, this dialog,
// registration notify id, OMK_OWNER, 0, "DO"}; OnDestroy cancels it
// (KVComFile::CancelMessages("DO", owner tag)), so the engine never notifies
// an ended dialog. A derived OnDestroy calls this one.
//
// Link events: WM_KV_CONNECTED calls OnConnected (default: WM_CLOSE to
// itself, which the platform ignores while Cancel is disabled),
// WM_KV_DISCONNECTED calls OnDisconnected (default: nothing); both answer 0.
//
// Completion wait: StartOwnerWait(notifyId, period) runs IDT_OWNER_POLL;
// each tick kills the timer, asks IsOwnerFree(owner tag, notifyId) and either
// starts it again or calls OnOwnerFree(notifyId). The main view's records
// ("VIEW") and the dialog's own registration never count.
//
// Help: a dialog given a popup table answers WM_HELP with
// HtmlHelp(item window, "KVRconf.chm::/popups.txt", HH_TP_HELP_WM_HELP,
// table) and TRUE; without one (the analog input settings) the request takes
// the base handling (the main window's help command). Tables are static
// arrays of {control id, topic id} pairs ended by {0, 0}, so that they stay
// valid after the call.
//
// The engine may be null (a dialog shown without a device, as in tests of
// its layout): registration, cancelling and the wait then do nothing.
#pragma once

#include <initializer_list>
#include <string>

#include "conf/dialog_common.h"
#include "platform/gui/dialog.h"
#include "platform/types.h"

class KVComFile;
class CKVProfile;

// The key of every owner registration.
inline constexpr const char* kOwnerKey = "DO";
// Topics shared across the dialogs: OK (1, and the message settings' 1625),
// Cancel (2), Defaults (3 or 1565).
constexpr plat::DWORD kHelpTopicOk = 0x809B0001;
constexpr plat::DWORD kHelpTopicCancel = 0x80E00002;
constexpr plat::DWORD kHelpTopicDefaults = 0x809B061D;

// The topic that a popup table gives a control, 0 when it lists none.
plat::DWORD FindHelpTopic(const plat::DWORD* table, int controlId);

class CKVSettingsDlg : public plat::CDialog {
public:
    // ownerTag: "CONSETUP", "DEVSET", ...; registrationId: the notify id of
    // the owner registration; helpTable: the popup table, or nullptr for none.
    CKVSettingsDlg(plat::UINT templateId, plat::CWnd* parent, std::string ownerTag, int registrationId,
                   const plat::DWORD* helpTable);

    // Lent by the view for the time of DoModal; not owned.
    void SetEngine(KVComFile* engine) { m_pKVComFile = engine; }
    KVComFile* GetEngine() const { return m_pKVComFile; }
    void SetProfile(CKVProfile* profile) { m_pProfile = profile; }
    CKVProfile* GetProfile() const { return m_pProfile; }

    const std::string& GetOwnerTag() const { return m_ownerTag; }
    const plat::DWORD* GetHelpTable() const { return m_helpTable; }
    // The id of the running wait's timer, 0 while none runs.
    plat::UINT_PTR GetOwnerPollTimer() const { return m_ownerPollTimer; }

protected:
    // The owner registration; the last step of a dialog's OnInitDialog.
    void RegisterOwner();

    // The completion wait (see above). Starting a wait stops a running one.
    void StartOwnerWait(int notifyId, plat::UINT periodMs);
    void StopOwnerWait();
    bool IsOwnerWaiting() const { return m_ownerPollTimer != 0; }
    // The wait found nothing outstanding under the owner tag and notifyId.
    virtual void OnOwnerFree(int notifyId) { (void)notifyId; }

    // The link came up again / was lost (WM_KV_CONNECTED / WM_KV_DISCONNECTED).
    virtual void OnConnected();
    virtual void OnDisconnected() {}

    // The application's caption font (group-box captions) and value font
    // (device identity fields) on these controls; nothing without the
    // application object.
    void SetCaptionFont(std::initializer_list<int> controlIds);
    void SetValueFont(std::initializer_list<int> controlIds);

    void OnDestroy() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;
    void OnTimer(plat::UINT_PTR id) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;

    KVComFile* m_pKVComFile = nullptr;
    CKVProfile* m_pProfile = nullptr;

private:
    std::string m_ownerTag;
    int m_registrationId;
    const plat::DWORD* m_helpTable;
    plat::UINT_PTR m_ownerPollTimer = 0;
    int m_waitNotifyId = 0;
    plat::UINT m_waitPeriodMs = 0;
};
