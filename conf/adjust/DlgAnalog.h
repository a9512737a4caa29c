// CDlgAnalog: the test monitor's "&AD Conversions" page (dialog 143). While
// active it keeps the device in the analog test mode (XU T "16") and lists
// the six AD converter readings of each test answer in two lists in step;
// its interval is the device's analog interval (IU I) and "ADTestInterval".
#pragma once

#include <string>

#include "conf/adjust/TestMonitorPage.h"

class CDlgAnalog : public CPairedTestPage {
public:
    enum : plat::UINT { IDD = 143 };
    static constexpr const char* kOwner = "CALANALOG";
    static constexpr const char* kIntervalName = "ADTestInterval";

    CDlgAnalog();
    ~CDlgAnalog() override;

    int HasNoAnalog() const { return m_noAnalog; }

protected:
    plat::BOOL OnInitDialog() override;
    plat::BOOL OnSetActive() override;
    plat::BOOL OnKillActive() override;
    void OnDestroy() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;

    void OnAnswer(const std::string& code) override;
    void OnInterval(int notifyId, int seconds) override;
    void OnCopy() override;

private:
    void AppendAnswer();
    int m_noAnalog = 0;
};
