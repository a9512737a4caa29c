/*
 * Lists the engine's message texts as commands complete and copies chosen rows to the clipboard.
 * WM_KV_COMMAND_DONE enters through OnWndMsg and reaches OnCommandDone, which appends a row while
 * m_running is nonzero; OnStartStop flips that flag. A right click on the list arrives as
 * WM_NOTIFY and opens a context menu, whose copy choice comes back to the dialog through OnCommand
 * and ends in OnCopy.
 */
#include "conf/settings/DlgOnlineMonitor.h"

#include <vector>

#include "conf/settings/online_monitor_rules.h"
#include "engine/KVComFile.h"
#include "engine/KVMessages.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/menu.h"
#include "platform/locale.h"

using namespace plat;

CDlgOnlineMonitor::CDlgOnlineMonitor(CWnd* parent) : CDialog(IDD, parent) {}

void CDlgOnlineMonitor::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_START_STOP, m_startStop);
}

BOOL CDlgOnlineMonitor::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list.AttachDlgItem(this, IDC_LIST);
    m_list.SetFullRowSelect();
    // The 1 is the list number that SynchVScroll tests before it passes a scroll on to the list.
    m_list.SetOwner(this, 1, kSynchOwnerMonitor);
    CRect rect;
    m_list.GetWindowRect(&rect);
    // The column is 20 pixels narrower than the list window: a list 300 wide gets a column of 280.
    m_list.InsertColumn(0, "", LVCFMT_LEFT, rect.Width() - 20);
    return TRUE;
}

BOOL CDlgOnlineMonitor::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case IDC_START_STOP:
        if (HIWORD(wParam) == BN_CLICKED) {
            OnStartStop();
            return TRUE;
        }
        break;
    case ID_COPY:
        OnCopy();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CDlgOnlineMonitor::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_KV_COMMAND_DONE) {
        *result = OnCommandDone();
        return TRUE;
    }
    if (msg == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == static_cast<UINT_PTR>(IDC_LIST) && header->code == NM_RCLICK) {
            OnListRightClick();
            *result = 0;
            return TRUE;
        }
    }
    return CDialog::OnWndMsg(msg, wParam, lParam, result);
}

LRESULT CDlgOnlineMonitor::OnCommandDone() {
    // A message that arrives while the listing is stopped is dropped, so a restart does not bring
    // it back. The item count as index puts the new row at the end; without an engine the row is
    // empty.
    if (m_running) m_list.InsertItem(m_list.GetItemCount(), m_pKVComFile ? m_pKVComFile->GetMessageText() : "");
    return 0;
}

void CDlgOnlineMonitor::OnStartStop() {
    m_running = m_running ? 0 : 1;
    m_startStop.SetWindowText(m_running ? "Stop" : "Start");
}

void CDlgOnlineMonitor::OnListRightClick() {
    CMenu menu;
    if (!menu.LoadMenu(IDR_LIST_MENU)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    CPoint at;
    GetCursorPos(&at);
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
}

void CDlgOnlineMonitor::OnCopy() {
    const int columns = m_list.GetHeaderCtrl()->GetItemCount();
    std::vector<std::vector<std::string>> rows;
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    while (pos) {
        const int item = m_list.GetNextSelectedItem(pos);
        std::vector<std::string> row;
        for (int c = 0; c < columns; ++c) row.push_back(m_list.GetItemText(item, c));
        rows.push_back(std::move(row));
    }
    const std::string text = OnlineMonitorCopyText(rows, GetMonetaryDecimalSeparator());
    // The text is already built here, so the clipboard is held briefly, and a failed open leaves
    // its old content in place.
    if (!OpenClipboard(GetSafeHwnd())) return;
    EmptyClipboard();
    SetClipboardText(text);
    CloseClipboard();
}

void CDlgOnlineMonitor::SynchVScroll(int listNumber, UINT code, UINT pos, CScrollBar* bar) {
    if (listNumber != 1) return;
    if (code == SB_THUMBTRACK) {
        m_list.SynchVScroll(SB_THUMBTRACK, pos, bar);
        m_list.SynchVScroll(SB_THUMBPOSITION, pos, bar);
        m_list.SynchVScroll(SB_ENDSCROLL, 0, bar);
    } else {
        m_list.SynchVScroll(code, pos, bar);
    }
}
