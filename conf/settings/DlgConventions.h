// What the settings dialogs of KVRConf share: the owner registration with
// the engine's outstanding-command list, the completion wait on timer 12 and
// the link events (from CKVOwnerDlg, which the adjustment dialogs use too),
// the context-help popups, the application's fonts and the lent profile.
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
// Registration, link events and the completion wait are CKVOwnerDlg's
// (conf/KVOwnerDlg.h): RegisterOwner, OnConnected (default: WM_CLOSE to
// itself), OnDisconnected, StartOwnerWait / OnOwnerFree. The main view's
// records ("VIEW") and the dialog's own registration never count in a wait.
//
// Help: a dialog given a popup table answers WM_HELP with
// HtmlHelp(item window, "KVRconf.chm::/popups.txt", HH_TP_HELP_WM_HELP,
// table) and TRUE; without one (the analog input settings) the request takes
// the base handling (the main window's help command). Tables are static
// arrays of {control id, topic id} pairs ended by {0, 0}, so that they stay
// valid after the call.
//
// The engine may be null (a dialog shown without a device, as in tests of
// its layout).
#pragma once

#include <initializer_list>
#include <string>

#include "conf/KVOwnerDlg.h"
#include "conf/dialog_common.h"
#include "platform/types.h"

class KVComFile;
class CKVProfile;

// Topics shared across the dialogs: OK (1, and the message settings' 1625),
// Cancel (2), Defaults (3 or 1565).
constexpr plat::DWORD kHelpTopicOk = 0x809B0001;
constexpr plat::DWORD kHelpTopicCancel = 0x80E00002;
constexpr plat::DWORD kHelpTopicDefaults = 0x809B061D;

// The topic that a popup table gives a control, 0 when it lists none.
plat::DWORD FindHelpTopic(const plat::DWORD* table, int controlId);

class CKVSettingsDlg : public CKVOwnerDlg {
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

    const plat::DWORD* GetHelpTable() const { return m_helpTable; }

protected:
    // The application's caption font (group-box captions) and value font
    // (device identity fields) on these controls; nothing without the
    // application object.
    void SetCaptionFont(std::initializer_list<int> controlIds);
    void SetValueFont(std::initializer_list<int> controlIds);

    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;

    CKVProfile* m_pProfile = nullptr;

private:
    const plat::DWORD* m_helpTable;
};
