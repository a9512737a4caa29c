// CDlgCalData: the calibration notes (dialog 157, "Calibration Notes"). It
// shows the calibration date that the device's code ("XF", "c") stands for
// and its info text ("XF", "i"), and Store sends a new date and text.
//
// The opener builds it on its stack, sets the engine and runs it:
//
//     CDlgCalData notes(nullptr);
//     notes.m_pKVComFile = &engine;
//     notes.DoModal();            // the result carries no meaning
//
// Its owner registration is "CALDATA"; the stores go out under "DEVSET".
// A date that is no calendar date, or lies outside the code years 2005 to
// 2028, is refused with a message box and nothing is sent.
#pragma once

#include <string>

#include "conf/KVOwnerDlg.h"
#include "conf/adjust/caldata_rules.h"
#include "controls/NumEdit.h"
#include "controls/NumSpinCtrl.h"
#include "engine/KVComFile.h"
#include "platform/gui/controls.h"

class CDlgCalData : public CKVOwnerDlg {
public:
    static constexpr int kTemplateId = 157;

    explicit CDlgCalData(plat::CWnd* parent = nullptr);

    // The date read from the device or, after a Store, the date stored.
    const CalDate& GetCurrentDate() const { return m_date; }
    int GetPendingStores() const { return m_pendingStores; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnCommandDone(plat::WPARAM commandId) override;
    void OnDisconnected() override { EnableInputs(false); }

private:
    void InitYearField();
    void ShowDeviceCode();
    void FillDayList();
    void ShowCurrentDayAndMonth();
    void OnStore();
    void EnableInputs(bool enable);
    int GetDaysInMonth(int month) const { return ::GetDaysInMonth(m_date.year, month); }

    int m_storeSent = 0;
    int m_pendingStores = 0;
    bool m_monthTyped = false;  // the month box's text was typed since the last choice
    CalDate m_date;
    plat::CEdit m_info;
    plat::CComboBox m_day;
    plat::CComboBox m_month;
    CNumSpinCtrl m_spin;
    CNumEdit m_year;
};
