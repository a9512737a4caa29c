// CDlgMonitorSheet: the modal property sheet "Test Monitor" with the voltage
// monitor, PTU frequency and AD conversion pages. It saves the settings that
// its pages change (the protocol letter and test bits among them), lends the
// pages the engine and, when closed, puts the saved settings back on the
// device before the modal loop ends; while it closes it takes no input.
//
//   CDlgMonitorSheet sheet(57344, nullptr, 0);   // page 0, 1 or 2 first
//   sheet.m_pKVComFile = &engine;
//   sheet.DoModal();
#pragma once

#include <string>

#include "conf/adjust/DlgAnalog.h"
#include "conf/adjust/DlgCalPTU.h"
#include "conf/adjust/DlgVoltage.h"
#include "engine/KVComFile.h"
#include "platform/gui/propsheet.h"

class CDlgMonitorSheet : public plat::CPropertySheet {
public:
    static constexpr const char* kOwner = "MONSHEET";

    CDlgMonitorSheet(plat::UINT captionId, plat::CWnd* parent = nullptr, plat::UINT selectPage = 0);
    ~CDlgMonitorSheet() override;

    plat::INT_PTR DoModal() override;

    KVComFile* m_pKVComFile = nullptr;  // the view's engine, not owned

    CDlgVoltage& VoltagePage() { return m_voltage; }
    CDlgCalPTU& PtuPage() { return m_ptu; }
    CDlgAnalog& AnalogPage() { return m_analog; }
    int IsClosing() const { return m_closing; }

protected:
    plat::BOOL OnInitDialog() override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnClose() override;
    void OnTimer(plat::UINT_PTR id) override;
    void OnDestroy() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;

private:
    bool LinkUsable() const { return m_pKVComFile && m_pKVComFile->IsConnected() && !m_bLinkDown; }
    bool PagesFree();
    // The intervals and the supervisor fields found at the opening, each
    // that differs; then the protocol letter and the test bits found.
    void QueueSettingsBack();
    void QueueTestModeBack(int change = CHANGE_IF_DIFFERENT);

    CDlgVoltage m_voltage;
    CDlgCalPTU m_ptu;
    CDlgAnalog m_analog;
    plat::BYTE m_bLinkDown = 0;
    plat::UINT_PTR m_timerId = 0;
    int m_closing = 0;
    int m_restoreStage = 0;
    MonitorSavedSettings m_saved;
    AwaitedRestore m_testModeAwaited;  // the "XU" that ends the test, until answered
    std::string m_unit;  // the serial number of the unit at the opening
};
