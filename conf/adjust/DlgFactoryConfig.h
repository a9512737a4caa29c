// CDlgFactoryConfig: "Factory Configurations" (dialog 146). It shows and
// sets three factory items of the device: the features of its options
// string ("XF", "f") as check boxes, the order code ("XF", "o") and the
// serial number ("XF", "n") split into year, week, day and running number.
// OK checks the fields, puts the changed values into the engine's model and
// writes them in one "XF" request (the device id item first, the id that
// the device last reported); the dialog ends with OK on the answer. When a
// feature changed, the main view plans its polls again.
//
// The opener builds it on its stack, lends it the engine and runs it:
//
//     CDlgFactoryConfig dlg(nullptr);
//     dlg.m_pKVComFile = &engine;
//     if (dlg.DoModal() == IDOK) ...   // the device has answered the write
//
// Its owner registration and the write go under "FACCONF". Feature check
// boxes whose position the device's options string does not reach are
// disabled, and such positions are not written.
#pragma once

#include "conf/KVOwnerDlg.h"
#include "engine/KVComFile.h"
#include "platform/gui/controls.h"

class CDlgFactoryConfig : public CKVOwnerDlg {
public:
    static constexpr int kTemplateId = 146;

    explicit CDlgFactoryConfig(plat::CWnd* parent = nullptr);

    bool GetOptionsChanged() const { return m_optionsChanged != 0; }
    bool HasWindCorrection() const { return m_windCorrection; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnCommandDone(plat::WPARAM commandId) override;
    void OnDisconnected() override { EnableInputs(false); }
    // After an OK that changed a feature: the main view (the engine's owner
    // window) plans its periodic requests anew.
    virtual void ReplanViewPolling();

private:
    void ShowDeviceValues();
    void ShowSerialNumber();
    void ShowOptions();
    bool StoreValues();
    void OnSpinDelta(const plat::NMUPDOWN* change);
    void EnableInputs(bool enable);

    int m_sending = 0;
    int m_pending = 0;
    int m_optionsChanged = 0;
    bool m_windCorrection = false;

    plat::CEdit m_orderCode;
    plat::CComboBox m_year, m_week, m_day;
    plat::CSpinButtonCtrl m_spin;
};
