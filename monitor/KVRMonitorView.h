// CKVRMonitorView: KVRMonitor's one form view (template 101). It owns the
// program's serial port (the read-only CSerialPort::MonitorVariant, with this
// view as its owner), assembles the received bytes into lines, lists each
// line with the date and time of its arrival (at most 10000 rows, following
// the newest row while the user has not scrolled back), writes every line to
// the application's daily data file, shows the connection time in the
// frame's message pane, pauses and resumes the list (button 1006), copies
// the selected rows, and runs the connection dialog, after which it reopens
// the port when a line setting changed, or when the port is closed.
//
// The port's lifecycle. A vanished device (a USB adapter pulled, the far
// side of a pseudo-terminal gone) closes the port: the message pane says so
// (PortGoneText) instead of counting "Connected". While the port is closed,
// after a vanish or a failed open, timer 2 tries to open the same COM number
// again once a second (kPortRetryMs), resolving it to its path anew each
// time; the retries stay silent, and "Connected" counts again from the
// reopen. Settings that no line takes, and a port setting without a number,
// are not retried: only the connection dialog mends them. Whenever the port
// closes (exit, reopen, vanish), the bytes its reader still holds and a line
// still without its LF reach the list and the daily data file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "controls/KVListCtrl.h"
#include "engine/SerialPort.h"
#include "monitor/line_rules.h"
#include "monitor/list_rules.h"
#include "platform/gui/view.h"

class CKVRMonitorApp;


class CKVRMonitorView : public plat::CFormView {
public:
    CKVRMonitorView();
    ~CKVRMonitorView() override;

    void OnInitialUpdate() override;
    void OnDraw(plat::CDC* dc) override;

    // Opens the port from the application's settings and starts the reader;
    // when it fails, "Disconnected" and the retries.
    void StartPort(plat::CWnd* owner);
    // Stops and closes an open port, then StartPort with this view.
    void RestartPort();
    // The user's monetary decimal separator.
    static std::string GetDecimalSeparator();

    void OnStopStart();
    void OnCopyClipBoard();
    void OnConnectionSetup();

    // For the program's tests.
    CKVListCtrl& LineList() { return m_list; }
    CSerialPort& Port() { return m_port; }
    unsigned OpenPortNumber() const { return m_openPort; }
    bool IsPaused() const { return m_paused; }
    int PortRetries() const { return m_portRetries; }  // open attempts of timer 2

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnTimer(plat::UINT_PTR id) override;
    void OnDestroy() override;

private:
    plat::LRESULT OnRxChar(unsigned char byte);
    void OnLine(const ReceivedLine& line, const plat::LocalTime& arrival);
    void AddRow(const ReceivedLine& line);
    // The data column over the rest of the rows' width (list_rules.h).
    int DataColumnWidthNow();
    bool OpenPortFromSettings(plat::HWND owner);
    void ClosePortKeepingLines();
    void EndPartialLine();
    void OnPortVanished();
    void RetryPortLater();
    void OnPortRetryTimer();
    void OnRClickList();
    void SetMessageText(const std::string& text);
    CKVRMonitorApp& App() const;
    mutable CKVRMonitorApp* m_app = nullptr;  // looked up once: every received byte asks for it

    CKVListCtrl m_list;
    CSerialPort m_port{CSerialPort::MonitorVariant()};
    // The line being received; it never grows past the 10000-byte buffer
    // that it stands for (line_rules.h).
    std::string m_line;
    unsigned m_openPort = 0;
    plat::UINT_PTR m_timerId = 0;
    int64_t m_connectSeconds = 0;                 // monotonic (status_rules.h)
    std::optional<int64_t> m_lastStatusSeconds;   // none until the first status text
    bool m_paused = false;
    int m_followedTop = kNotFollowing;  // the list's top row after the last row it followed
    bool m_dataColumnFitted = false;    // to the list as first shown
    bool m_writeLinesPosted = false;  // WM_KV_WRITE_LINES is on its way
    int m_portRetries = 0;
};
