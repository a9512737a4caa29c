#include "monitor/KVRMonitorView.h"

#include "engine/KVMessages.h"
#include "monitor/DlgConnectionSetup.h"
#include "monitor/KVRMonitorApp.h"
#include "monitor/copy_rules.h"
#include "monitor/line_rules.h"
#include "monitor/list_rules.h"
#include "monitor/resource.h"
#include "monitor/status_rules.h"
#include "platform/clock.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/frame.h"
#include "platform/gui/gdi.h"
#include "platform/gui/menu.h"
#include "platform/locale.h"
#include "platform/serial.h"

using namespace plat;

CKVRMonitorView::CKVRMonitorView() : CFormView(IDD_KVRMONITOR_FORM) {
    MapCommand(IDC_STOP_START, [this] { OnStopStart(); });
    MapCommand(ID_COPY_CLIPBOARD, [this] { OnCopyClipBoard(); });
    MapCommand(ID_CONNECTION_SETUP, [this] { OnConnectionSetup(); });
    m_port.SetVanishedHandler([this] { OnPortVanished(); });
}

CKVRMonitorView::~CKVRMonitorView() {
    if (m_openPort != 0) {
        m_port.StopReader();
        if (GetParentFrame()) SetMessageText(kDisconnectedText);
        m_port.ClosePort();
    }
    if (CKVRMonitorApp* app = MonitorApp()) app->SetDailyLog(false);
}

CKVRMonitorApp& CKVRMonitorView::App() const {
    if (!m_app) m_app = MonitorApp();
    return *m_app;
}

void CKVRMonitorView::DoDataExchange(CDataExchange* dx) {
    CFormView::DoDataExchange(dx);
    DDX_Control(dx, IDC_LINE_LIST, m_list);
}

void CKVRMonitorView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout();
    m_line.clear();
    m_list.SetFullRowSelect();
    CClientDC dc(&m_list);  // the list's font
    const int dateWidth = ColumnWidthFor(kDateColumnWidth, static_cast<int>(dc.GetTextExtent(kWidestDateText).cx));
    const int timeWidth = ColumnWidthFor(kTimeColumnWidth, static_cast<int>(dc.GetTextExtent(kWidestTimeText).cx));
    m_list.InsertColumn(0, kDateColumnHeading, LVCFMT_LEFT, dateWidth);
    m_list.InsertColumn(1, kTimeColumnHeading, LVCFMT_LEFT, timeWidth);
    // The list has its shown size only at the first repaint, which fits the column again.
    m_list.InsertColumn(2, kDataColumnHeading, LVCFMT_LEFT, DataColumnWidthNow());
    m_timerId = SetTimer(kStatusTimerId, kStatusTimerMs);
    StartPort(this);
}

// The list takes the view's size at every repaint; a list already in place
// is left alone, so that moving it starts no further repaint. At the first
// repaint the data column takes the rest of the list's shown width.
void CKVRMonitorView::OnDraw(CDC* dc) {
    (void)dc;
    if (!m_list.GetSafeHwnd()) return;
    CRect view, list;
    GetWindowRect(&view);
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    const CRect wanted(5, 28, 5 + view.Width() - 20, 28 + view.Height() - 40);
    if (list != wanted) m_list.MoveWindow(&wanted);
    if (!m_dataColumnFitted && m_list.GetHeaderCtrl()->GetItemCount() > 2) {
        m_dataColumnFitted = true;
        m_list.SetColumnWidth(2, DataColumnWidthNow());
    }
}

int CKVRMonitorView::DataColumnWidthNow() {
    CRect client;
    m_list.GetClientRect(&client);
    return DataColumnWidth(client.Width() - GetSystemMetrics(SM_CXVSCROLL), m_list.GetColumnWidth(0), m_list.GetColumnWidth(1));
}

BOOL CKVRMonitorView::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_KV_RXCHAR:
        *result = OnRxChar(static_cast<unsigned char>(wParam));
        return TRUE;
    case WM_KV_WRITE_LINES:
        m_writeLinesPosted = false;
        App().WriteLoggedLines();
        *result = 0;
        return TRUE;
    case WM_KV_CONNECTED:
        SetMessageText(kConnectedStartText);
        *result = 1;
        return TRUE;
    case WM_KV_DISCONNECTED:
        SetMessageText(kDisconnectedText);
        *result = 1;
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == static_cast<UINT_PTR>(IDC_LINE_LIST) && header->code == NM_RCLICK) {
            OnRClickList();
            *result = 0;
            return TRUE;
        }
        break;
    }
    }
    return CFormView::OnWndMsg(msg, wParam, lParam, result);
}

LRESULT CKVRMonitorView::OnRxChar(unsigned char byte) {
    const MonitorSettings& settings = App().m_settings;
    if (byte != '\n') {
        AppendReceivedByte(m_line, byte, settings.showCrLf != 0);
        return 0;
    }
    const LocalTime now = GetLocalTime();
    ReceivedLine line = TakeReceivedLine(m_line, settings.showCrLf != 0, now);
    OnLine(line, now);
    // The line's buffer takes the next line: no allocation a line but the row's copy.
    m_line.swap(line.text);
    m_line.clear();
    return 0;
}

// A complete line: a row unless paused, and a line of the daily data file.
// The lines of one hand-over are written together once it has been handled:
// the message posted now comes after the hand-over's last byte.
void CKVRMonitorView::OnLine(const ReceivedLine& line, const LocalTime& arrival) {
    if (!m_paused) AddRow(line);
    App().LogReceivedLine(line, arrival);
    if (!m_writeLinesPosted && App().m_settings.logFile) m_writeLinesPosted = PostMessage(WM_KV_WRITE_LINES) != FALSE;
}

// The port closes before the line's LF came: what came of it is a line. The
// lines handed over go into the daily file now, before the port closes.
void CKVRMonitorView::EndPartialLine() {
    if (!m_line.empty()) {
        const LocalTime now = GetLocalTime();
        OnLine(TakePartialLine(m_line, App().m_settings.showCrLf != 0, now), now);
    }
    if (CKVRMonitorApp* app = MonitorApp()) app->WriteLoggedLines();
}

void CKVRMonitorView::AddRow(const ReceivedLine& line) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), line.date);
    const bool follows = FollowsNewRow(m_list.GetTopIndex(), m_list.GetItemCount(), m_list.GetCountPerPage(), m_followedTop);
    if (follows) m_list.EnsureVisible(m_list.GetItemCount() - 1, FALSE);
    m_list.SetItemText(row, 1, line.time);
    m_list.SetItemText(row, 2, line.text);
    for (int n = RowsOverLimit(m_list.GetItemCount()); n > 0; --n) m_list.DeleteItem(0);
    m_followedTop = follows ? m_list.GetTopIndex() : kNotFollowing;
}

void CKVRMonitorView::OnTimer(UINT_PTR id) {
    if (id == kPortRetryTimerId) {
        OnPortRetryTimer();
        return;
    }
    if (id != kStatusTimerId) return;
    KillTimer(kStatusTimerId);
    if (m_openPort != 0) {
        const int64_t now = MonotonicSeconds();
        if (StatusTextDue(m_lastStatusSeconds, now)) {
            m_lastStatusSeconds = now;
            SetMessageText(ConnectedText(now - m_connectSeconds));
        }
    }
    m_timerId = SetTimer(kStatusTimerId, StatusTimerDelayMs(NowMs()));
}

void CKVRMonitorView::OnDestroy() {
    CFormView::OnDestroy();
    ClosePortKeepingLines();
}

// Stops the reader, which hands over the bytes it holds, ends a line still
// without its LF, and closes the port.
void CKVRMonitorView::ClosePortKeepingLines() {
    m_port.StopReader();
    EndPartialLine();
    m_port.ClosePort();
}

void CKVRMonitorView::StartPort(CWnd* owner) {
    // The retries are armed first: the box of a failed open waits in the
    // modal loop, and they go on while it stands (an open stops them).
    RetryPortLater();
    const bool opened = OpenPortFromSettings(owner ? owner->GetSafeHwnd() : HWND{});
    m_paused = false;
    if (opened) {
        SetDlgItemText(IDC_STOP_START, PauseButtonCaption(false));
    } else {
        SetMessageText(kDisconnectedText);
        RetryPortLater();
    }
}

// Opens the port of the settings (its COM number resolved to a path now) and
// starts the reader; the connection time counts from here. Also true when
// a retry opened the port while the box of this open's failure stood: that
// open, and what came after it, stands.
bool CKVRMonitorView::OpenPortFromSettings(HWND owner) {
    const MonitorSettings& s = App().m_settings;
    const unsigned port = PortNumberFromSetting(s.port);
    const uint64_t opens = m_port.GetOpenCount();
    if (!m_port.OpenPort(owner, port, s.baudRate, ParityLetter(s.parity), s.dataBits, s.stopBits, kEngineEventMask,
                         kEngineWriteBufferSize)) {
        if (m_port.GetOpenCount() != opens) return true;
        m_openPort = 0;
        return false;
    }
    m_port.StartReader();
    m_openPort = port;
    m_connectSeconds = MonotonicSeconds();
    m_lastStatusSeconds.reset();
    m_timerId = SetTimer(kStatusTimerId, kStatusTimerMs);  // timer 1 waits for whole seconds: the first text shows now
    KillTimer(kPortRetryTimerId);
    return true;
}

// The port the user picked (Connection Setup's OK): a failure to open it is
// told, also when the retries of a vanished port went silent before.
void CKVRMonitorView::RestartPort() {
    m_port.StopReader();
    EndPartialLine();
    if (m_openPort != 0) m_port.ClosePort();
    m_openPort = 0;
    m_port.SetOpenFailureReported(false);
    StartPort(this);
}

// The device has gone: the port closes, the pane says so, and the retries
// (silent: the pane tells) open it again once it is back.
void CKVRMonitorView::OnPortVanished() {
    const unsigned port = m_openPort;
    ClosePortKeepingLines();
    m_port.SetOpenFailureReported(true);
    m_openPort = 0;
    SetMessageText(PortGoneText(port));
    RetryPortLater();
}

// Timer 2, unless the settings are ones that no retry can open.
void CKVRMonitorView::RetryPortLater() {
    const MonitorSettings& s = App().m_settings;
    if (PortNumberFromSetting(s.port) == 0 ||
        RefusedLineSetting(s.baudRate, ParityLetter(s.parity), s.dataBits, s.stopBits) != LineSetting::None)
        return;
    SetTimer(kPortRetryTimerId, kPortRetryMs);
}

void CKVRMonitorView::OnPortRetryTimer() {
    KillTimer(kPortRetryTimerId);
    if (m_openPort != 0) return;
    ++m_portRetries;
    if (!OpenPortFromSettings(GetSafeHwnd())) RetryPortLater();
}

std::string CKVRMonitorView::GetDecimalSeparator() { return GetMonetaryDecimalSeparator(); }

void CKVRMonitorView::OnStopStart() {
    m_paused = !m_paused;
    SetDlgItemText(IDC_STOP_START, PauseButtonCaption(m_paused));
}

void CKVRMonitorView::OnRClickList() {
    CMenu menu;
    if (!menu.LoadMenu(IDR_LIST_POPUP)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    CPoint at;
    GetCursorPos(&at);
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
}

void CKVRMonitorView::OnCopyClipBoard() {
    const int columns = m_list.GetHeaderCtrl()->GetItemCount();
    std::vector<CopiedRow> rows;
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    while (pos) {
        const int item = m_list.GetNextSelectedItem(pos);
        CopiedRow row;
        for (int c = 0; c < columns; ++c) row.push_back(m_list.GetItemText(item, c));
        rows.push_back(std::move(row));
    }
    const std::string text = CopyTextOfRows(rows, GetDecimalSeparator());
    if (!OpenClipboard(GetSafeHwnd())) return;
    EmptyClipboard();
    SetClipboardText(text);
    CloseClipboard();
}

void CKVRMonitorView::OnConnectionSetup() {
    CKVRMonitorApp& app = App();
    CDlgConnectionSetup dlg(app.m_settings);
    // OK reopens a closed port also when no setting changed.
    if (dlg.DoModal() == IDOK || (dlg.WasOkPressed() && m_openPort == 0)) RestartPort();
    app.SetDailyLog(app.m_settings.logFile != 0);
}

void CKVRMonitorView::SetMessageText(const std::string& text) {
    if (CFrameWnd* frame = GetParentFrame()) frame->SetMessageText(text);
}
