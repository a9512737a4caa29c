// CDlgAnalog: the test monitor's "&AD Conversions" page (dialog 143, owner
// tag "CALANALOG"). While active it keeps the device in the analog test mode
// (XU T "16") and lists the six AD converter readings of each test answer in
// two lists in step; its interval is the device's analog interval (IU I) and
// "ADTestInterval".
#pragma once

#include "conf/adjust/TestMonitorPage.h"

class CDlgAnalog : public CPairedTestPage {
public:
    CDlgAnalog();

    // 1 on a device without analog inputs.
    int HasNoAnalog() const { return HasNoSensors(); }

protected:
    plat::BOOL OnInitDialog() override;
    plat::BOOL OnSetActive() override;
    plat::BOOL OnKillActive() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;

    // The interval goes out as IU I under the view's tag.
    void OnInterval(int notifyId, int seconds) override;
    // A1..A3 in list 1650, A4..A6 in list 1653, each list trimmed after its row.
    void AppendAnswer() override;
    void OnCopy() override;
};
