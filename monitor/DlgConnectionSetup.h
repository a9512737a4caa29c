// CDlgConnectionSetup: KVRMonitor's connection dialog (dialog 153). The user
// chooses the port from the present serial ports, the line settings, and the
// LogFile and ShowCrLf flags. OK writes every choice to section "KVR Online
// Monitor" and to the application's settings, and ends with IDOK only when a
// line setting changed (so the view reopens the port only then), else with
// IDCANCEL. Cancel writes nothing. WasOkPressed tells OK from Cancel, for a
// caller that reopens a closed port on OK whatever changed.
//
// The dialog works on the settings it is given (the application's).
#pragma once

#include <string>
#include <vector>

#include "monitor/settings_rules.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

class CDlgConnectionSetup : public plat::CDialog {
public:
    explicit CDlgConnectionSetup(MonitorSettings& settings, plat::CWnd* parent = nullptr);

    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    // Fills the port combo with the names of the present ports
    // (plat::ListSerialPorts); with none, shows NoActivePortsText, keeps the
    // template's COM1 to COM16 and returns FALSE.
    plat::BOOL FillPortList();
    // Whether the dialog ended by OK (with IDOK or IDCANCEL).
    bool WasOkPressed() const { return m_okPressed; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;

private:
    void SelectPort();

    MonitorSettings& m_settings;
    // The application's values when the dialog opened (the initial selections).
    MonitorSettings m_opened;
    bool m_okPressed = false;

    plat::CButton m_showCrLf;
    plat::CButton m_logFile;
    plat::CComboBox m_stopBits;
    plat::CComboBox m_parity;
    plat::CComboBox m_dataBits;
    plat::CComboBox m_port;
    plat::CComboBox m_baud;
};
