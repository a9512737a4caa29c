/*
 * Turns the monitor's settings into selections of the dialog's controls, and on OK turns the
 * selections back into settings. The rules for both directions are in free functions that see only
 * item texts and indices; the dialog carries values between them and the controls. The settings as
 * they were at opening are kept in a copy, from which the port is selected.
 */
#include "monitor/DlgConnectionSetup.h"

#include <optional>

#include "monitor/connection_rules.h"
#include "monitor/resource.h"
#include "platform/gui/help.h"
#include "platform/msgbox.h"
#include "platform/serial.h"

using namespace plat;

namespace {

// Keeps the list's order, so an index found in the result can be given to SetCurSel.
std::vector<std::string> ItemsOf(const CComboBox& combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo.GetCount(); ++i) items.push_back(combo.GetLBText(i));
    return items;
}

// The text of the combo's selected item; none when no item of its list is
// selected (text typed into the edit field does not count).
std::optional<std::string> SelectedItem(const CComboBox& combo) {
    const int sel = combo.GetCurSel();
    if (sel < 0 || sel >= combo.GetCount()) return std::nullopt;
    return combo.GetLBText(sel);
}

}  // namespace

CDlgConnectionSetup::CDlgConnectionSetup(MonitorSettings& settings, CWnd* parent)
    : CDialog(IDD_CONNECTION_SETUP, parent), m_settings(settings) {}

void CDlgConnectionSetup::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SHOWCRLF_CHECK, m_showCrLf);
    DDX_Control(dx, IDC_LOGFILE_CHECK, m_logFile);
    DDX_Control(dx, IDC_STOPBITS_COMBO, m_stopBits);
    DDX_Control(dx, IDC_PARITY_COMBO, m_parity);
    DDX_Control(dx, IDC_DATABITS_COMBO, m_dataBits);
    DDX_Control(dx, IDC_PORT_COMBO, m_port);
    DDX_Control(dx, IDC_BAUD_COMBO, m_baud);
}

BOOL CDlgConnectionSetup::OnInitDialog() {
    CDialog::OnInitDialog();
    m_opened = m_settings;
    const ConnectionSelection sel = InitialConnectionSelection(m_opened, ItemsOf(m_port));
    m_baud.SetCurSel(sel.baud);
    m_dataBits.SetCurSel(sel.dataBits);
    m_stopBits.SetCurSel(sel.stopBits);
    m_port.SetCurSel(sel.port);
    m_parity.SetCurSel(sel.parity);
    m_logFile.SetCheck(sel.logFile ? BST_CHECKED : BST_UNCHECKED);
    m_showCrLf.SetCheck(sel.showCrLf ? BST_CHECKED : BST_UNCHECKED);
    // Refilling the port list drops the selection made above, and the same port can have another
    // index in the new list. SelectPort therefore has to come after it.
    FillPortList();
    SelectPort();
    return TRUE;
}

void CDlgConnectionSetup::SelectPort() {
    m_port.SetCurSel(InitialConnectionSelection(m_opened, ItemsOf(m_port)).port);
}

// The present ports in place of the template's COM1 to COM16. With none
// present the user is told where to look, and the template's ports stay to
// choose from.
BOOL CDlgConnectionSetup::FillPortList() {
    const std::vector<SerialPortInfo> ports = ListSerialPorts();
    if (ports.empty()) {
        AfxMessageBox(NoActivePortsText(), MB_OK);
        return FALSE;
    }
    m_port.ResetContent();
    for (const SerialPortInfo& port : ports) m_port.AddString(port.portName);
    return TRUE;
}

void CDlgConnectionSetup::OnOK() {
    // Set before the outcome is known, because OK can end through either branch below.
    m_okPressed = true;
    ConnectionChoice choice;
    if (m_port.GetCount() > 0) choice.port = SelectedItem(m_port);
    // The texts are passed on, not the indices: an index into the port list means something only
    // for the ports present now.
    choice.baud = SelectedItem(m_baud);
    choice.dataBits = SelectedItem(m_dataBits);
    choice.parity = SelectedItem(m_parity);
    choice.stopBits = SelectedItem(m_stopBits);
    choice.logFile = m_logFile.GetCheck() == BST_CHECKED;
    choice.showCrLf = m_showCrLf.GetCheck() == BST_CHECKED;
    // The choices go into m_settings, the application's own object, before the dialog ends.
    // OnCancel here only gives the result IDCANCEL and takes nothing back.
    if (ApplyConnectionChoice(choice, m_settings) == IDOK) CDialog::OnOK();
    else CDialog::OnCancel();
}

BOOL CDlgConnectionSetup::OnHelpInfo(HELPINFO* info) {
    if (info && info->iContextType == HELPINFO_WINDOW) HtmlHelp(HWND{}, kMonitorHelpFile, HH_DISPLAY_TOPIC, 0);
    return TRUE;
}
