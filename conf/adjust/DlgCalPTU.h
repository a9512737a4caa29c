// CDlgCalPTU: the test monitor's "&PTU Frequencies" page (dialog 139, owner
// tag "CALPTU", which the sheet's restores use too). While active it keeps
// the device in the PTU test mode (XU T "4") and lists the eight raw
// frequencies of each test answer in two lists in step; its interval is the
// device's PTU interval (TU I) and "PTUTestInterval".
#pragma once

#include <string>

#include "conf/adjust/TestMonitorPage.h"

// The settings that the test monitor sheet saves when it opens and puts back
// when it closes.
struct MonitorSavedSettings {
    FoundTestMode mode;              // XU M and T
    std::string ptuInterval;         // TU I
    std::string analogInterval;      // IU I
    std::string supervisorInterval;  // SU I
    std::string supervisorFields;    // SU R
};

class CDlgCalPTU : public CPairedTestPage {
public:
    CDlgCalPTU();

    MonitorSavedSettings m_saved;  // written by the sheet with the engine

    // 1 on a device without any of the three PTU sensors.
    int HasNoPtu() const { return HasNoSensors(); }

protected:
    plat::BOOL OnInitDialog() override;
    // The sheet's cancel: the saved settings go back at once.
    void OnCancel() override;
    plat::BOOL OnSetActive() override;
    plat::BOOL OnKillActive() override;
    void OnClose() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;

    // The interval goes out as TU I under the page's tag.
    void OnInterval(int notifyId, int seconds) override;
    // P1..P4 in list 1649, P5..P8 in list 1113, then both lists trimmed.
    void AppendAnswer() override;
    void OnCopy() override;
};
