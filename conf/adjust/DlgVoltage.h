// CDlgVoltage: the test monitor's "&Voltage References" page (dialog 142,
// owner tag "MONVOLTAGE"). While active it switches the device to the polled
// protocol "P", switches on the first four supervisor message fields and
// polls "R5" at its interval (the device's SU I, or a fixed 15 s while the
// heating is enabled), listing the reference, heating and supply voltages.
#pragma once

#include <string>

#include "conf/adjust/TestMonitorPage.h"
#include "controls/KVListCtrl.h"

// The owner poll only waits for the page's settings; nothing follows it.
class CDlgVoltage : public CTestMonitorPage {
public:
    CDlgVoltage();

    CKVListCtrl& List() { return m_list; }
    // One row of the newest R5 values; at most one row per second.
    void AddVoltageRow();

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    plat::BOOL OnSetActive() override;
    plat::BOOL OnKillActive() override;
    void OnDestroy() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;

    void OnAnswer(const std::string& code) override;
    void OnInterval(int notifyId, int seconds) override;
    void OnCopy() override;

private:
    bool HeatingEnabled() { return Engine().GetValue("SU", "H") == "Y"; }
    void QueueR5();

    CKVListCtrl m_list;
    std::string m_savedProtocol;
};
