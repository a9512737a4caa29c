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

using namespace plat;

CKVRMonitorView::CKVRMonitorView() : CFormView(IDD_KVRMONITOR_FORM) {
    MapCommand(IDC_STOP_START, [this] { OnStopStart(); });
    MapCommand(ID_COPY_CLIPBOARD, [this] { OnCopyClipBoard(); });
    MapCommand(ID_CONNECTION_SETUP, [this] { OnConnectionSetup(); });
}

CKVRMonitorView::~CKVRMonitorView() {
    if (m_openPort != 0) {
        m_port.StopReader();
        if (GetParentFrame()) SetMessageText(kDisconnectedText);
        m_port.ClosePort();
    }
    if (CKVRMonitorApp* app = MonitorApp()) app->SetDailyLog(false);
}

CKVRMonitorApp& CKVRMonitorView::App() const { return *MonitorApp(); }

void CKVRMonitorView::DoDataExchange(CDataExchange* dx) {
    CFormView::DoDataExchange(dx);
    DDX_Control(dx, IDC_LINE_LIST, m_list);
}

void CKVRMonitorView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout();
    m_line.clear();
    m_list.SetFullRowSelect();
    CRect rect;
    m_list.GetWindowRect(&rect);
    CClientDC dc(&m_list);  // the list's font
    const int dateWidth = ColumnWidthFor(kDateColumnWidth, static_cast<int>(dc.GetTextExtent(kWidestDateText).cx));
    const int timeWidth = ColumnWidthFor(kTimeColumnWidth, static_cast<int>(dc.GetTextExtent(kWidestTimeText).cx));
    m_list.InsertColumn(0, kDateColumnHeading, LVCFMT_LEFT, dateWidth);
    m_list.InsertColumn(1, kTimeColumnHeading, LVCFMT_LEFT, timeWidth);
    m_list.InsertColumn(2, kDataColumnHeading, LVCFMT_LEFT, DataColumnWidth(rect.Width(), dateWidth, timeWidth));
    m_timerId = SetTimer(kStatusTimerId, kStatusTimerMs);
    StartPort(this);
}

// The list takes the view's size at every repaint; a list already in place
// is left alone, so that moving it starts no further repaint.
void CKVRMonitorView::OnDraw(CDC* dc) {
    (void)dc;
    if (!m_list.GetSafeHwnd()) return;
    CRect view, list;
    GetWindowRect(&view);
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    const CRect wanted(5, 28, 5 + view.Width() - 20, 28 + view.Height() - 40);
    if (list != wanted) m_list.MoveWindow(&wanted);
}

BOOL CKVRMonitorView::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_KV_RXCHAR:
        *result = OnRxChar(static_cast<unsigned char>(wParam));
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
    if (!m_paused) AddRow(line);
    LogReceivedLine(App().m_dailyLog, settings.logFile != 0, line, now);
    // The line's buffer takes the next line: no allocation a line but the row's copy.
    m_line.swap(line.text);
    m_line.clear();
    return 0;
}

void CKVRMonitorView::AddRow(const ReceivedLine& line) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), line.date);
    if (FollowsNewRow(m_list.GetTopIndex(), m_list.GetItemCount(), m_list.GetCountPerPage()))
        m_list.EnsureVisible(m_list.GetItemCount() - 1, FALSE);
    m_list.SetItemText(row, 1, line.time);
    m_list.SetItemText(row, 2, line.text);
    for (int n = RowsOverLimit(m_list.GetItemCount()); n > 0; --n) m_list.DeleteItem(0);
}

void CKVRMonitorView::OnTimer(UINT_PTR id) {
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
    m_port.StopReader();
    m_port.ClosePort();
}

void CKVRMonitorView::StartPort(CWnd* owner) {
    const MonitorSettings& s = App().m_settings;
    const unsigned port = PortNumberFromSetting(s.port);
    const BOOL opened = m_port.OpenPort(owner ? owner->GetSafeHwnd() : HWND{}, port, s.baudRate, ParityLetter(s.parity),
                                        s.dataBits, s.stopBits, kEngineEventMask, kEngineWriteBufferSize);
    m_paused = false;
    if (opened) {
        m_port.StartReader();
        m_openPort = port;
        m_connectSeconds = MonotonicSeconds();
        SetDlgItemText(IDC_STOP_START, PauseButtonCaption(false));
    } else {
        m_openPort = 0;
        SetMessageText(kDisconnectedText);
    }
}

void CKVRMonitorView::RestartPort() {
    m_port.StopReader();
    if (m_openPort != 0) m_port.ClosePort();
    m_openPort = 0;
    StartPort(this);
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
    if (dlg.DoModal() == IDOK) RestartPort();
    app.SetDailyLog(app.m_settings.logFile != 0);
}

void CKVRMonitorView::SetMessageText(const std::string& text) {
    if (CFrameWnd* frame = GetParentFrame()) frame->SetMessageText(text);
}
