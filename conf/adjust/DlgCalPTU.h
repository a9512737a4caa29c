// CDlgCalPTU: the test monitor's "&PTU Frequencies" page (dialog 139). While
// active it keeps the device in the PTU test mode (XU T "4") and lists the
// eight raw frequencies of each test answer in two lists in step; its
// interval is the device's PTU interval (TU I) and "PTUTestInterval".
#pragma once

#include <string>

#include "conf/adjust/TestMonitorPage.h"

// The settings that the test monitor sheet saves when it opens and puts back
// when it closes.
struct MonitorSavedSettings {
    std::string protocol;            // XU M
    std::string ptuInterval;         // TU I
    std::string analogInterval;      // IU I
    std::string supervisorInterval;  // SU I
    std::string supervisorFields;    // SU R
};

class CDlgCalPTU : public CPairedTestPage {
public:
    enum : plat::UINT { IDD = 139 };
    static constexpr const char* kOwner = "CALPTU";
    static constexpr const char* kIntervalName = "PTUTestInterval";

    CDlgCalPTU();
    ~CDlgCalPTU() override;

    MonitorSavedSettings m_saved;  // written by the sheet with the engine

    int HasNoPtu() const { return m_noPtu; }

protected:
    plat::BOOL OnInitDialog() override;
    void OnCancel() override;
    plat::BOOL OnSetActive() override;
    plat::BOOL OnKillActive() override;
    void OnClose() override;
    void OnDestroy() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;

    void OnAnswer(const std::string& code) override;
    void OnInterval(int notifyId, int seconds) override;
    void OnCopy() override;

private:
    void AppendAnswer();
    int m_noPtu = 0;
};
