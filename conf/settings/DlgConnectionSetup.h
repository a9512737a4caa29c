// CDlgConnectionSetup: the modal dialog "Connection Setup" (template 147).
// The user chooses the serial port by its friendly name, its bits per
// second, data bits, parity and stop bits, whether the engine shows its link
// messages, and the view's polling interval.
//
// The view's Connection command:
//     CDlgConnectionSetup dlg(nullptr);
//     dlg.SetEngine(&engine);
//     dlg.DoModal();                  // result unused; the view re-plans its polls
//
// OK without a change of the port or its parameters stores ShowMsgs and the
// polling interval and ends. With a change it takes the link down, closes
// the port and reopens it with the new parameters; the dialog ends with IDOK
// when the port reports itself open (WM_KV_PORT_OPENED), and stays open when
// the port cannot be opened (the port shows "Unable to open COMn" once), so
// that the user may choose again or cancel.
//
// Every choice is stored at OK (settings section and application object);
// a set that the port cannot open stays stored when the user cancels. An
// interval text that the pair rejects (its message box shows) leaves the
// stored interval and the engine's as they were. A failure of the port
// enumeration shows its text; the ports found before it stay listed.
#pragma once

#include <string>

#include "conf/settings/DlgConventions.h"
#include "conf/settings/connection_rules.h"
#include "controls/KVSEdit.h"
#include "controls/KVSlider.h"
#include "platform/gui/controls.h"

class CDlgConnectionSetup : public CKVSettingsDlg {
public:
    static constexpr plat::UINT IDD = 147;

    explicit CDlgConnectionSetup(plat::CWnd* parent = nullptr);

    // The present serial ports: one record per port appended to `ports`.
    static void EnumerateSerialPorts(CSerialInfoArray& ports);
    // The caller's array holds one empty record at index 0; the enumerated
    // records follow it, their names completed.
    static void GetSerialPorts(CSerialInfoArray& ports);

    // Fills the port list with the friendly names (item data: the port
    // number) and sets the port member to the item to select. Returns 1.
    int FillPortList(const std::string& savedPort);

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnConnected() override;
    void OnDisconnected() override;
    void OnPortOpened();
    void OnDestroy() override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;

private:
    ConnectionChoice ChoiceOfLists() const;
    void StorePollingInterval();
    void Reopen(bool portChanged);

    int m_baud = 0;
    int m_dataBits = 0;
    int m_stopBits = 0;
    int m_showMsgs = 0;
    std::string m_port;
    std::string m_parity;
    CKVSlider m_pollingSlider;
    CKVSEdit m_pollingEdit;
    plat::CButton m_showMsgsBox;
    plat::CComboBox m_stopBitsList;
    plat::CComboBox m_parityList;
    plat::CComboBox m_dataBitsList;
    plat::CComboBox m_portList;
    plat::CComboBox m_baudList;
    bool m_portOpenListener = false;  // this dialog waits for the reopened port
};
