#include "conf/adjust/DlgMonitorSheet.h"

#include <algorithm>
#include <initializer_list>

#include "engine/KVMessages.h"
#include "platform/gui/help.h"

using namespace plat;

namespace {

constexpr int kCloseX = 393, kCloseY = 350, kCloseWidth = 64, kCloseHeight = 24;
constexpr int kSheetMargin = 7;  // the sheet's margin around its tabs and buttons

// The sheet holds the moved Close button with its margin right of and below it.
void HoldCloseButton(CWnd& sheet) {
    CRect client, outer;
    sheet.GetClientRect(&client);
    sheet.GetWindowRect(&outer);
    const int wider = std::max(0, kCloseX + kCloseWidth + kSheetMargin - static_cast<int>(client.Width()));
    const int taller = std::max(0, kCloseY + kCloseHeight + kSheetMargin - static_cast<int>(client.Height()));
    if (wider > 0 || taller > 0)
        sheet.SetWindowPos(nullptr, 0, 0, static_cast<int>(outer.Width()) + wider, static_cast<int>(outer.Height()) + taller,
                           SWP_NOMOVE | SWP_NOZORDER);
}

}  // namespace

CDlgMonitorSheet::CDlgMonitorSheet(UINT captionId, CWnd* parent, UINT selectPage)
    : CPropertySheet(captionId, parent, selectPage) {
    AddPage(&m_voltage);
    AddPage(&m_ptu);
    AddPage(&m_analog);
}

CDlgMonitorSheet::~CDlgMonitorSheet() {
    if (m_pKVComFile) {
        FreeFirstPending(*m_pKVComFile, "R5");
        FreeFirstPending(*m_pKVComFile, "r5");
    }
}

INT_PTR CDlgMonitorSheet::DoModal() { return CPropertySheet::DoModal(); }

BOOL CDlgMonitorSheet::OnInitDialog() {
    if (m_pKVComFile) {
        KVComFile& e = *m_pKVComFile;
        m_saved = {FindTestMode(e), e.GetValue("TU", "I"), e.GetValue("IU", "I"), e.GetValue("SU", "I"),
                   e.GetValue("SU", "R")};
        m_unit = UnitOnLink(e);
    }
    m_bLinkDown = (m_pKVComFile && m_pKVComFile->IsConnected()) ? 0 : 1;
    for (CTestMonitorPage* page : {static_cast<CTestMonitorPage*>(&m_voltage), static_cast<CTestMonitorPage*>(&m_ptu),
                                   static_cast<CTestMonitorPage*>(&m_analog)}) {
        page->m_pKVComFile = m_pKVComFile;
        page->m_bLinkDown = m_bLinkDown;
    }
    m_ptu.m_saved = m_saved;
    m_restoreStage = 0;
    const BOOL result = CPropertySheet::OnInitDialog();
    ModifyStyleEx(0, WS_EX_CONTEXTHELP);
    // Hidden and disabled: Enter does not end the sheet past its closing procedure.
    for (int id : std::initializer_list<int>{IDOK, ID_APPLY_NOW, IDHELP})
        if (CWnd* button = GetDlgItem(id)) {
            button->ShowWindow(SW_HIDE);
            button->EnableWindow(FALSE);
        }
    if (CWnd* close = GetDlgItem(IDCANCEL)) {
        close->SetWindowText("Close");
        close->MoveWindow(kCloseX, kCloseY, kCloseWidth, kCloseHeight, TRUE);
        HoldCloseButton(*this);
    }
    SetTitle("Test Monitor");
    m_timerId = 0;
    m_closing = 0;
    if (m_pKVComFile) m_pKVComFile->GetQueue().AddMessage(kOwner, m_hWnd, kNotifyUnwaited, OMK_OWNER, 0, "DO");
    return result;
}

BOOL CDlgMonitorSheet::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        OnClose();
        return TRUE;
    }
    if (msg == WM_KV_COMMAND_DONE) {
        if (m_pKVComFile) m_testModeAwaited.Answered(AnsweredCode(*m_pKVComFile, wParam));
        *result = 0;
        return TRUE;
    }
    if (msg == WM_KV_CONNECTED) {  // a link that comes back closes the sheet
        SendMessage(WM_CLOSE);
        *result = 0;
        return TRUE;
    }
    return CPropertySheet::OnWndMsg(msg, wParam, lParam, result);
}

// The restores go out under the PTU page's tag; the sheet ends after two
// waits (the settings, then the protocol letter with the test bits found,
// in the one "XU" request that ends the test). From the first request on
// the sheet takes neither keys nor clicks: no page opens meanwhile whose
// test the close would not end. A link that comes back while it closes runs
// the close anew, as what was queued went with the lost link. Another unit
// on a link that came back gets nothing of the saved settings.
void CDlgMonitorSheet::OnClose() {
    if (!LinkUsable() || !IsLinkToUnit(*m_pKVComFile, m_unit)) {
        EndDialog(1);
        return;
    }
    QueueSettingsBack();
    m_closing = 1;
    m_restoreStage = 0;
    m_testModeAwaited.Forget();
    StartOwnerPoll(this, m_timerId);
    if (CWnd* close = GetDlgItem(IDCANCEL)) close->EnableWindow(FALSE);
    EnableWindow(FALSE);
}

void CDlgMonitorSheet::QueueSettingsBack() {
    KVComFile& e = *m_pKVComFile;
    const std::string& tag = m_ptu.GetOwner();
    SendSettingIfChanged(e, tag, this, "SU", "R", m_saved.supervisorFields);
    SendSettingIfChanged(e, tag, this, "TU", "I", m_saved.ptuInterval);
    SendSettingIfChanged(e, tag, this, "IU", "I", m_saved.analogInterval);
    SendSettingIfChanged(e, tag, this, "SU", "I", m_saved.supervisorInterval);
}

void CDlgMonitorSheet::QueueTestModeBack(int change) {
    SendTestModeBack(*m_pKVComFile, m_ptu.GetOwner(), this, m_saved.mode, m_testModeAwaited, change);
}

bool CDlgMonitorSheet::PagesFree() {
    return IsOwnerFree(*m_pKVComFile, m_ptu.GetOwner()) && IsOwnerFree(*m_pKVComFile, m_voltage.GetOwner()) &&
           IsOwnerFree(*m_pKVComFile, m_analog.GetOwner());
}

void CDlgMonitorSheet::OnTimer(UINT_PTR id) {
    if (m_pKVComFile) FreeFirstPending(*m_pKVComFile, "TR");
    if (m_timerId == 0 || id != m_timerId) {
        CPropertySheet::OnTimer(id);
        return;
    }
    StopOwnerPoll(this, m_timerId);
    // A link lost while the close ran has dropped its requests: nothing goes
    // to a device that answers next, and the sheet ends (the view puts the
    // settings back when the same device returns).
    if (!LinkUsable()) {
        EndDialog(1);
        return;
    }
    if (!PagesFree()) {
        StartOwnerPoll(this, m_timerId);
        return;
    }
    if (m_restoreStage == 0) {
        QueueTestModeBack();
        m_restoreStage = 1;
        StartOwnerPoll(this, m_timerId);
        return;
    }
    // The engine gave the request up unanswered: it goes again.
    if (m_testModeAwaited.SendAgain()) {
        QueueTestModeBack(CHANGE_ALWAYS);
        StartOwnerPoll(this, m_timerId);
        return;
    }
    m_restoreStage = 0;
    EndDialog(1);
}

void CDlgMonitorSheet::OnDestroy() {
    StopOwnerPoll(this, m_timerId);
    if (m_pKVComFile) m_pKVComFile->CancelMessages("DO", kOwner);
    if (m_closing == 0) {
        // Ended without the close: its restores are queued all the same.
        m_closing = 1;
        if (LinkUsable() && IsLinkToUnit(*m_pKVComFile, m_unit)) {
            QueueSettingsBack();
            QueueTestModeBack();
        }
    }
    CPropertySheet::OnDestroy();
}

BOOL CDlgMonitorSheet::OnHelpInfo(HELPINFO* info) {
    if (info->iContextType != HELPINFO_WINDOW) return TRUE;
    const DWORD_PTR topic = info->iCtrlId == IDCANCEL ? HelpTopicId(157, 1844) : info->dwContextId;
    HtmlHelp(m_hWnd, ".\\KVRconf.chm", HELP_CONTEXTPOPUP, topic);
    return TRUE;
}
