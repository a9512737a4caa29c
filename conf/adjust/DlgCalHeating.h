// CDlgCalHeating: "Heat Control Adjustments" (dialog 141). It sets the Th
// correction ("SF", "t") and the heating limits ("SF", "h", "m", "l") while
// a heating test polls the PTU and supervisor data (protocol "P"), lists
// Ta, Tp and Th and shows the heating state as a picture. Store writes the
// fields the user changed (one that still shows the device's value is left
// alone) and refuses a field out of its range with "Given value is out of
// range.", sending nothing. Closing puts the changed device settings back,
// the protocol letter last; after a changing Store the calibration notes
// follow.
//
// The opener builds it on its stack, lends it the engine and runs it:
//
//     CDlgCalHeating dlg(nullptr);
//     dlg.m_pKVComFile = &engine;
//     dlg.DoModal();              // the result carries no meaning
//
// Its requests go under "CALHEAT" (notify id 3, polls 0, registration 1).
#pragma once

#include <string>

#include "conf/KVOwnerDlg.h"
#include "conf/adjust/heating_rules.h"
#include "controls/KVListCtrl.h"
#include "controls/KVSEdit.h"
#include "controls/KVSlider.h"
#include "controls/NumEdit.h"
#include "controls/NumSpinCtrl.h"
#include "controls/PictureAll.h"
#include "engine/KVComFile.h"

class CDlgCalHeating : public CKVOwnerDlg {
public:
    static constexpr int kTemplateId = 141;

    explicit CDlgCalHeating(plat::CWnd* parent = nullptr);

    int GetPictureId() const { return m_pictureId; }
    bool GetSettingsChanged() const { return m_settingsChanged != 0; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose() override;
    void OnTimer(plat::UINT_PTR id) override;
    void OnPaint() override;
    void OnDestroy() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnCommandDone(plat::WPARAM commandId) override;
    void OnDisconnected() override;
    void OnOwnerFree(int notifyId) override;
    // The calibration notes after a changing Store, modal on the engine.
    virtual void RunCalibrationNotes();

private:
    void SetUpDeviceForTest();
    void StartHeatTest();
    void CancelPolls();
    void AddResultRow();
    void ShowHeatingState(bool answered, const std::string& name);
    void LoadPicture(int id);
    void OnStore();
    void StoreLimits();
    bool CanStore() const;
    bool HasHeatingOption() const;
    // The field against the device's ("SF", id); see heating_rules.h.
    HeatField ReadField(CNumEdit& edit, const char* id);
    // A refused field: "Given value is out of range." and the focus on it.
    bool RefuseLimits();
    bool Refuse(CNumEdit& edit, const HeatField& field);
    bool StoreNumber(CNumEdit& edit, double value, const char* id);
    void OnCloseButton();
    void OnCopy();
    void EnableControl(int id, bool enable);
    void Send(const char* code);

    bool m_openedDisconnected = false;
    std::string m_savedProtocol;
    std::string m_unit;  // the serial number of the unit at the opening
    std::string m_savedUnit = "C";
    int m_savedPtuInterval = 0;
    int m_savedSupervisorInterval = 0;
    bool m_ptuPos2WasZero = false, m_ptuPos1WasZero = false, m_supPos0WasZero = false;
    int m_ptuActive = 0;
    std::string m_ta, m_tp, m_th;
    bool m_taArrived = false, m_tpArrived = false, m_thArrived = false;
    int m_settingsChanged = 0;
    int m_closeStep = 0;
    CPictureAll m_picture;
    int m_pictureId = 0;

    CNumEdit m_correction, m_upper, m_middle, m_lower;
    CNumSpinCtrl m_correctionSpin, m_upperSpin, m_middleSpin, m_lowerSpin;
    CKVListCtrl m_list;
    CKVSEdit m_interval;
    CKVSlider m_slider;
};
