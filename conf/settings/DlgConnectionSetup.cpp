/*
 * Lets the user choose the serial port, its parameters and the polling interval, and reopens the
 * engine's port when a link value changed. The dialog starts from the application's values; on OK
 * the difference is worked out by PlanSerialChange, then stored and copied into the application.
 * Without a link change, or without an engine, it closes at once. Otherwise Reopen starts the port
 * again and the dialog stays until the engine reports the port open or the device connected.
 */
#include "conf/settings/DlgConnectionSetup.h"

#include <cstdlib>

#include "conf/KVHeronApp.h"
#include "engine/KVComFile.h"
#include "engine/KVMessages.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "platform/thread.h"

using namespace plat;

namespace {

constexpr const char* kOwnerTag = "CONSETUP";
constexpr const char* kPollingIntervalEntry = "Polling interval";
constexpr const char* kDefaultPollingInterval = "3 s";
constexpr int kReopenPauseMs = 500;

// Pairs of control id and help topic, ended by the pair of zeros.
const DWORD kHelpIds[] = {
    1763, 0x809305D9, 1497, 0x809305D9,
    1501, 0x809305DD,
    1676, 0x8093068C, 1764, 0x8093068C,
    1677, 0x809005D6, 1765, 0x809005D6,  // the device settings dialog's data bits topic
    1766, 0x8093068E, 1678, 0x8093068E,
    1679, 0x8093068F, 1767, 0x8093068F,
    1822, 0x8093071E, 1848, 0x8093071E, 1823, 0x8093071E,
    1,    kHelpTopicOk,
    2,    kHelpTopicCancel,
    0,    0,
};

// Selects the item whose text is `text`; selects nothing when none is.
void SelectExact(CComboBox& list, const std::string& text) { list.SetCurSel(list.FindStringExact(-1, text)); }

// The selected item's text, when an item is selected and the list offers a
// choice (more than one item).
std::optional<std::string> ChosenText(const CComboBox& list) {
    const int sel = list.GetCurSel();
    if (sel < 0 || list.GetCount() <= 1) return std::nullopt;
    return list.GetLBText(sel);
}

void ApplyLinkSettings(CKVHeronApp& app, const KVHeronSettings& s) {
    app.m_Port = s.port;
    app.m_BPS = s.bps;
    app.m_DataBits = s.dataBits;
    app.m_Parity = s.parity;
    app.m_StopBits = s.stopBits;
    app.m_ShowMsgs = s.showMsgs;
}

}  // namespace

CDlgConnectionSetup::CDlgConnectionSetup(CWnd* parent) : CKVSettingsDlg(IDD, parent, kOwnerTag, 1, kHelpIds) {}

void CDlgConnectionSetup::EnumerateSerialPorts(CSerialInfoArray& ports) {
    AppendSerialInfos(ListSerialPorts(), ports);
}

void CDlgConnectionSetup::GetSerialPorts(CSerialInfoArray& ports) {
    EnumerateSerialPorts(ports);
    // Starts at 1 because element 0 is the blank entry that FillPortList puts in before the ports
    // are appended. A caller with an empty array would leave its first port without completed
    // names.
    for (size_t i = 1; i < ports.size(); ++i) CompleteSerialNames(ports[i]);
}

void CDlgConnectionSetup::DoDataExchange(CDataExchange* dx) {
    CKVSettingsDlg::DoDataExchange(dx);
    DDX_Control(dx, 1822, m_pollingSlider);
    DDX_Control(dx, 1823, m_pollingEdit);
    DDX_Control(dx, 1501, m_showMsgsBox);
    DDX_Control(dx, 1679, m_stopBitsList);
    DDX_Control(dx, 1678, m_parityList);
    DDX_Control(dx, 1677, m_dataBitsList);
    DDX_Control(dx, 1497, m_portList);
    DDX_Control(dx, 1676, m_baudList);
}

BOOL CDlgConnectionSetup::OnInitDialog() {
    CKVSettingsDlg::OnInitDialog();

    if (CKVHeronApp* app = GetKVHeronApp()) {
        m_baud = app->m_BPS;
        m_dataBits = app->m_DataBits;
        m_stopBits = app->m_StopBits;
        m_port = app->m_Port;
        m_parity = app->m_Parity;
        m_showMsgs = app->m_ShowMsgs;
    }
    SelectExact(m_baudList, std::to_string(m_baud));
    SelectExact(m_dataBitsList, std::to_string(m_dataBits));
    SelectExact(m_stopBitsList, std::to_string(m_stopBits));
    SelectExact(m_portList, m_port);
    SelectExact(m_parityList, m_parity);
    m_showMsgsBox.SetCheck(m_showMsgs ? BST_CHECKED : BST_UNCHECKED);

    SetCaptionFont({1402});

    // A missing interval is written back at once, so that the settings hold the same value the
    // dialog shows.
    std::string interval = GetProfileString(kSettingsSection, kPollingIntervalEntry);
    if (interval.empty()) {
        interval = kDefaultPollingInterval;
        WriteProfileString(kSettingsSection, kPollingIntervalEntry, interval);
    }

    m_pollingEdit.SetSlider(this, 1822);
    m_pollingEdit.InitSlider();
    m_pollingEdit.SetID(1);
    m_pollingSlider.SetRange(3, 15);
    m_pollingSlider.SetPos(1);
    m_pollingEdit.SetWindowText(interval);
    m_pollingEdit.Validate(false);

    RegisterOwner();

    FillPortList(m_port);
    // Selected again because FillPortList has emptied the list and may have replaced m_port with
    // the port its plan selects.
    SelectExact(m_portList, m_port);
    return TRUE;
}

int CDlgConnectionSetup::FillPortList(const std::string& savedPort) {
    m_portList.ResetContent();
    CSerialInfoArray ports(1);
    try {
        GetSerialPorts(ports);
    } catch (const std::string& failure) {
        // After a failure the list is still built from the entries gathered so far, at least the
        // blank one.
        AfxMessageBox(failure, MB_ICONEXCLAMATION);
    }
    const PortListPlan plan = PlanPortList(ports, savedPort);
    for (const PortListItem& item : plan.items) {
        const int index = m_portList.AddString(item.text);
        // The number travels with the item and ChoiceOfLists reads it back, so the shown text can
        // take any form.
        m_portList.SetItemData(index, static_cast<DWORD_PTR>(item.portNumber));
    }
    m_port = plan.select;
    return 1;
}

// A list without a selection, or with no more than one item, leaves its parameter unset, which is
// different from choosing a value.
ConnectionChoice CDlgConnectionSetup::ChoiceOfLists() const {
    ConnectionChoice choice;
    const int port = m_portList.GetCurSel();
    if (port >= 0 && m_portList.GetCount() > 0) choice.portNumber = static_cast<int>(m_portList.GetItemData(port));
    choice.bps = ChosenText(m_baudList);
    choice.dataBits = ChosenText(m_dataBitsList);
    choice.parity = ChosenText(m_parityList);
    choice.stopBits = ChosenText(m_stopBitsList);
    return choice;
}

void CDlgConnectionSetup::OnOK() {
    CKVHeronApp* app = GetKVHeronApp();
    if (!app) {
        CKVSettingsDlg::OnOK();
        return;
    }

    // Stored before the link is compared, so the box takes effect even when no serial value
    // changed.
    m_showMsgs = m_showMsgsBox.GetCheck() == BST_CHECKED ? 1 : 0;
    WriteProfileInt(kSettingsSection, "ShowMsgs", m_showMsgs);
    app->m_ShowMsgs = m_showMsgs;

    // The port compares with the stored setting, the parameters with the
    // application's values.
    KVHeronSettings current = app->CurrentSettings();
    current.port = GetProfileString(kSettingsSection, "Port");
    const SerialChange change = PlanSerialChange(current, ChoiceOfLists());
    if (change.changed) {
        // Both copies change together: the dialog opens with the application's values, while the
        // port is compared with the stored one.
        StoreLinkSettings(change.next);
        ApplyLinkSettings(*app, change.next);
    }

    // Comes before both ways out, so a new interval is kept whether or not the port reopens.
    StorePollingInterval();

    if (!change.changed || !m_pKVComFile) {
        CKVSettingsDlg::OnOK();
        return;
    }
    Reopen(change.portChanged);
}

void CDlgConnectionSetup::StorePollingInterval() {
    if (!m_pollingEdit.CommitValue()) return;  // rejected: its box has shown, the interval stays
    const std::string text = m_pollingEdit.GetValueText();
    WriteProfileString(kSettingsSection, kPollingIntervalEntry, text);
    // atoi stops at the first character that is no digit, so "3 s" sets 3.
    if (m_pKVComFile) m_pKVComFile->SetPollingInterval(std::atoi(text.c_str()));
}

// The order matters: pending requests are cancelled and the link ended before the port closes, and
// a pause follows before it is opened again. The listener is set before Reconnect, so that the
// notice of the opened port cannot be missed.
void CDlgConnectionSetup::Reopen(bool portChanged) {
    KVComFile& engine = *m_pKVComFile;
    if (portChanged) engine.EnableOpenErrorBox();
    engine.CancelPending();
    engine.Disconnect();
    engine.SuspendPort();
    engine.ClosePort();
    Sleep(kReopenPauseMs);
    engine.SetPortOpenListener(m_hWnd);
    m_portOpenListener = true;
    engine.Reconnect();
}

// Calls the base's OnOK by name; this class's own would store the settings and compare them again.
void CDlgConnectionSetup::OnPortOpened() { CKVSettingsDlg::OnOK(); }

// Closing as Cancel loses nothing, since OnOK stores the settings before it reopens the port.
void CDlgConnectionSetup::OnConnected() { OnCancel(); }

void CDlgConnectionSetup::OnDisconnected() {
    // The four parameter lists; the port list is not among them.
    for (int id : {1676, 1677, 1678, 1679})
        if (CWnd* list = GetDlgItem(id)) list->EnableWindow(TRUE);
}

void CDlgConnectionSetup::OnDestroy() {
    // Takes the window's handle back from the engine, which would otherwise notify a window that
    // no longer exists.
    if (m_portOpenListener && m_pKVComFile) m_pKVComFile->SetPortOpenListener(HWND());
    m_portOpenListener = false;
    CKVSettingsDlg::OnDestroy();
}

BOOL CDlgConnectionSetup::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_KV_PORT_OPENED) {
        OnPortOpened();
        *result = 0;
        return TRUE;
    }
    return CKVSettingsDlg::OnWndMsg(msg, wParam, lParam, result);
}
