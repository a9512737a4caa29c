// CDlgDeviceSettings: the modal dialog "Device Settings" (template 144) of
// the main view's Device command. It shows the device's identity and lets the
// user change the address, the Info text, heating, error messaging, the
// supervision interval, the automatic composite message, the communication
// protocol and the user port.
//
// The view lends it the engine and its profile (the source of Defaults)
// for the time of DoModal and re-plans its polling afterwards:
//
//     CDlgDeviceSettings dlg;          // no parent
//     dlg.SetEngine(&m_KVComFile);
//     dlg.SetProfile(&m_Profile);
//     dlg.DoModal();
//
// OK sends in two stages under the owner tag "DEVSET", notify id 2: first
// "SU", "WU" and (when the user edited the Info text: it loses "+", "-" and
// "!" and is cut to 10 characters, and the field shows what goes out) "XF";
// once all are answered "XU", which may change the protocol, address or line
// of the device; nothing of it once the link is lost. Defaults shows the
// profile's values; a field whose value the profile lacks keeps the device's.
// The dialog ends with IDOK when "XU" is answered, or at once after choosing
// Modbus RTU (the device answers no text from then on; the "XU" request
// stays queued and its notice goes to the ended dialog's dead handle, where
// it is dropped). A link loss during the send stops the wait and leaves only
// Cancel. A wait that takes longer than kSendWaitBeforeCancelMs enables
// Cancel, so that a request the engine keeps waiting for cannot hold the
// dialog open for ever.
//
// The control rules are plain functions in device_settings_rules.h.
#pragma once

#include <string>

#include "conf/settings/DlgConventions.h"
#include "controls/KVSEdit.h"
#include "controls/KVSlider.h"
#include "platform/gui/controls.h"

class KVProfileBase;

class CDlgDeviceSettings : public CKVSettingsDlg {
public:
    static constexpr plat::UINT kTemplateId = 144;
    static constexpr int kRegistrationId = 1;
    static constexpr int kSendNotifyId = 2;
    static constexpr plat::UINT kOwnerPollMs = 400;
    static constexpr int kSendWaitBeforeCancelMs = 30000;

    explicit CDlgDeviceSettings(plat::CWnd* parent = nullptr);

    // The stages of OK (Part of the state the tests look at).
    int GetStage() const { return m_iStage; }
    bool IsClosing() const { return m_iClosing != 0; }
    int GetOutstandingSends() const { return m_iOutstanding; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    plat::BOOL OnCommand(plat::WPARAM wParam, plat::LPARAM lParam) override;
    void OnTimer(plat::UINT_PTR id) override;
    void OnCommandDone(plat::WPARAM id) override;
    void OnOwnerFree(int notifyId) override;
    void OnDisconnected() override;

private:
    // --- Fill (opening, answers, Defaults) ------------------------------------
    void FillChoiceLists();
    void ShowCalibrationDate();
    void ShowInfo();  // ("XF", "i") into the Info edit, remembered as shown
    std::string ProfileValue(const std::string& code, const std::string& propertyId);
    void LockWithoutLink();
    void SetItemFromEngine(int id, const std::string& code, const std::string& propertyId);
    void SetItemFromProfile(int id, const std::string& code, const std::string& propertyId);
    void SetIntervalFromEngine(CKVSEdit& edit, const std::string& code, const std::string& propertyId);
    void SetIntervalFromProfile(CKVSEdit& edit, const std::string& code, const std::string& propertyId);
    void SetCheckFromEngine(int id, const std::string& code, const std::string& propertyId, const std::string& on);
    void SetCheckFromProfile(int id, const std::string& code, const std::string& propertyId, const std::string& on);
    void ShowUnitDesc(int id, const std::string& code, const std::string& propertyId);
    void ShowInterval(CKVSEdit& edit, int seconds, bool keepRejected);
    void OnDefaults();
    void LoadDefaults();

    // --- Control rules -----------------------------------------------------------
    void ShowProtocol();
    void ShowProtocolFromProfile();
    void ShowProtocolLetter(const std::string& letter);
    void OnSdi12();
    void OnNmea();
    void OnAscii();
    void OnModbus();
    void OnContinuous();
    void OnPollingOnly();
    void OnHeating();
    void OnComposite();
    void OnPortType();
    void ApplyRadioEnables(int radio);
    void SetCompositeState(bool enable, int n);
    void LoadCompositeText();
    void SaveCompositeText(const std::string& text);
    void SetPortPreset(int kind);
    void SelectItemByText(plat::CComboBox& list, const std::string& text);

    // --- Writing -----------------------------------------------------------------
    void WriteSettings();
    void WriteCommunicationSettings();
    void WriteListValue(plat::CComboBox& list, const std::string& propertyId, bool byDescription);
    void CancelViewRequestsOfOldProtocol();
    void EndOK();

    bool IsChecked(int id) const { return IsDlgButtonChecked(id) == plat::BST_CHECKED; }
    void Enable(int id, bool enable);
    void Check(int id, bool check);
    KVProfileBase& EngineStore();

    // Bound controls.
    CKVSlider m_supervisionSlider;  // 1453
    CKVSEdit m_supervisionEdit;     // 1489
    CKVSlider m_compositeSlider;    // 1454
    CKVSEdit m_compositeEdit;       // 1491
    plat::CComboBox m_address;      // 1488
    plat::CComboBox m_modbusAddress;  // 1497
    plat::CComboBox m_portType;     // 1152
    plat::CComboBox m_bps;          // 1493
    plat::CComboBox m_dataBits;     // 1494
    plat::CComboBox m_parity;       // 1495
    plat::CComboBox m_stopBits;     // 1496
    plat::CComboBox m_lineDelay;    // 1498
    plat::CButton m_heating;        // 1451
    plat::CButton m_errorMessaging;  // 1455
    plat::CButton m_composite;      // 1456
    plat::CButton m_continuous;     // 1070
    plat::CButton m_xdr;            // 1064
    plat::CButton m_queryOnly;      // 1065
    plat::CButton m_pollingOnly;    // 1068
    plat::CButton m_crc;            // 1067
    plat::CButton m_ok;             // 1
    plat::CButton m_defaults;       // 3

    int m_iClosing = 0;             // 1 from OK until the end or a link loss
    int m_iOutstanding = 0;         // settings requests sent on OK and not yet answered
    bool m_compositeSupported = false;
    std::string m_rememberedComposite;
    std::string m_shownInfo;        // the device's Info text as the edit showed it
    int m_iFilling = 0;             // 1 while the choice lists are filled
    std::string m_protocolAtStart;
    int m_iStage = 0;               // 0 before "XU" is sent, 1 after
    bool m_modbusChosen = false;
    int m_waitedMs = 0;             // time the current send has been waited for
};
