// CDlgAnalogSetup: the modal dialog "Analog Inputs Settings" (template 155)
// for the device's analog inputs: update interval and averaging time, solar
// radiation gain, aux. level range and gain, aux. temperature averaging time,
// and the aux. rain sensor's gain, counter reset mode and counter limit.
//
// While it is open the device runs in its test mode for analog inputs
// (("XU", "M") = "T", ("XU", "T") = "16"); OK and Cancel put the mode and the
// test bits that were in use back. The view opens it so (cancelling its own polls around it):
//
//     CDlgAnalogSetup dlg;                 // no parent
//     dlg.SetEngine(&engine);
//     dlg.SetProfile(&profile);            // the values of Defaults
//     const INT_PTR result = dlg.DoModal(); // IDOK after OK, else IDCANCEL
//
// Connected, DoModal returns only once every request that the dialog sent
// under "ANSET" and notify id 1 has been answered or dropped. Owner tag
// "ANSET", registration notify id 2, a test-reading listener ("TR") for the
// time it is open, no popup help (F1 asks the main window's help command).
#pragma once

#include <string>
#include <vector>

#include "conf/adjust/test_runs.h"
#include "conf/settings/DlgConventions.h"
#include "conf/settings/analog_rules.h"
#include "controls/KVSEdit.h"
#include "controls/KVSlider.h"
#include "controls/NumEdit.h"
#include "controls/NumSpinCtrl.h"
#include "platform/gui/controls.h"
#include "platform/gui/gdi.h"

class KVProfileBase;

// The update interval slider (1561) of the analog input settings: every
// scroll also lowers the averaging time's maximum to the interval, so that
// the averaging time is never set above the update interval.
class CUpdateTimeSlider : public CKVSlider {
public:
    // CKVSlider::HScroll, then UpdateAveragingLimit.
    void HScroll(int code);
    // The averaging spin of the parent dialog limited to the seconds of the
    // slider's position.
    void UpdateAveragingLimit();
    // Keeps the spin's minimum, sets its maximum to limit and its value to
    // the smaller of its value and limit.
    static void LimitSpin(CNumSpinCtrl& spin, double limit);

protected:
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
};

class CDlgAnalogSetup : public CKVSettingsDlg {
public:
    enum { IDD = 155 };
    explicit CDlgAnalogSetup(plat::CWnd* parent = nullptr);

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnOwnerFree(int notifyId) override;  // the completion wait (IDT_OWNER_POLL, 1000 ms)
    void OnDisconnected() override;           // WM_KV_DISCONNECTED (WM_KV_CONNECTED: the base's WM_CLOSE)
    void OnCommandDone(plat::WPARAM commandId) override;  // only whether the mode's restore was answered
    plat::BOOL OnCommand(plat::WPARAM wParam, plat::LPARAM lParam) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;

    void OnDefaults();             // button 1565: the values of the view's profile
    void OnSelchangeRainReset();   // 1852: the limit controls only for "L"

    // Fills the controls from a store (the engine or the profile); a value the
    // store lacks leaves its field as it is.
    void LoadValues(KVProfileBase* store);
    // What the controls show right after a fill: the plan OK would write, and
    // the interval's text.
    void RememberShown();
    // Sets the controls' values that the user changed since the last fill,
    // and after Defaults the profile's values that differ from the device's,
    // and sends them command by command.
    void WriteValues();
    // OK and every value control; Cancel and Defaults keep their state.
    void EnableControls(bool enable);

private:
    bool IsLinkUp() const;
    // What the controls hold, as OK writes them.
    AnalogValues ControlValues() const;
    // The mode and test bits found at the start back, in one "XU" request,
    // when the engine's differ from them.
    void RestoreProtocol();
    // Both buttons locked, then the wait for the requests of notify id 1.
    void WaitForAnswers();
    void FreeListener();

    plat::CFont m_valueFont;
    plat::CButton m_cancel;
    plat::CButton m_defaults;
    plat::CButton m_ok;
    CNumSpinCtrl m_averagingSpin;
    CNumEdit m_averagingEdit;
    CKVSEdit m_intervalEdit;
    CUpdateTimeSlider m_intervalSlider;
    CNumSpinCtrl m_solarGainSpin;
    CNumEdit m_solarGainEdit;
    CNumSpinCtrl m_auxTemperatureSpin;
    CNumEdit m_auxTemperatureEdit;
    plat::CComboBox m_levelRange;
    CNumEdit m_levelGainEdit;
    CNumSpinCtrl m_levelGainSpin;
    plat::CComboBox m_rainReset;
    CNumEdit m_rainGainEdit;
    CNumSpinCtrl m_rainGainSpin;
    CNumEdit m_rainLimitEdit;
    CNumSpinCtrl m_rainLimitSpin;
    int m_closingWithOk = 0;
    FoundTestMode m_savedMode;
    AwaitedRestore m_testModeAwaited;  // the "XU" that gives the mode back, until answered
    // What OK would have written right after the controls were last filled
    // (from the device, or by Defaults): the values the user has not changed.
    std::vector<AnalogCommandWrite> m_shownPlan;
    std::string m_shownInterval;
    // The profile's texts that Defaults put into the fields (empty before).
    AnalogTexts m_profileTexts;
};
