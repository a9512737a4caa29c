#include "conf/adjust/DlgVoltageCal.h"

#include "conf/adjust/DlgCalData.h"
#include "conf/adjust/test_runs.h"
#include "conf/adjust/test_run_rules.h"
#include "conf/adjust/voltage_cal_rules.h"
#include "engine/KVMessages.h"

using namespace plat;

namespace {

constexpr int kRef2500 = 1098, kRef3500 = 1537;
constexpr int kStore = IDOK, kClose = IDCANCEL;
constexpr const char* kOwnerTag = "VOLTCAL";
constexpr UINT kCloseWaitMs = 1000;

const std::vector<HelpTopic> kHelpTopics = {
    {1738, 176, kRef2500}, {kRef3500, 176, kRef2500}, {1742, 176, kRef2500}, {1743, 176, kRef2500},
    {kRef2500, 176, kRef2500}, {1744, 176, kRef2500}, {kStore, 157, 1843}, {kClose, 224, 2},
};

}  // namespace

CDlgVoltageCal::CDlgVoltageCal(CWnd* parent) : CDialog(kTemplateId, parent) {}

BOOL CDlgVoltageCal::OnInitDialog() {
    m_timerId = 0;
    CDialog::OnInitDialog();
    if (m_pKVComFile && m_pKVComFile->IsConnected()) {
        m_offline = false;
        ReadReferences();
        m_startProtocol = m_pKVComFile->GetValue("XU", "M");
        m_pKVComFile->SetValue("XU", "M", "T", CHANGE_IF_DIFFERENT);
        m_pKVComFile->SetValue("XU", "T", "32", CHANGE_IF_DIFFERENT);
        m_pKVComFile->SendSettings(kOwnerTag, GetSafeHwnd(), 1, "XU");
    } else {
        m_offline = true;
        for (int id : {kStore, kRef2500, kRef3500}) EnableControl(id, false);
    }
    if (m_pKVComFile) m_pKVComFile->GetQueue().AddMessage(kOwnerTag, GetSafeHwnd(), 2, OMK_OWNER, 0, "DO");
    return TRUE;
}

void CDlgVoltageCal::ReadReferences() {
    SetDlgItemText(kRef2500, m_pKVComFile->GetValue("XF", "2"));
    SetDlgItemText(kRef3500, m_pKVComFile->GetValue("XF", "3"));
}

void CDlgVoltageCal::StoreReferences() {
    m_pKVComFile->SetValue("XF", "2", GetDlgItemText(kRef2500), CHANGE_IF_DIFFERENT);
    m_pKVComFile->SetValue("XF", "3", GetDlgItemText(kRef3500), CHANGE_IF_DIFFERENT);
    m_pKVComFile->SendSettings(kOwnerTag, GetSafeHwnd(), 1, "XF");
}

// Store: the dialog stays open; Store waits for the answer.
void CDlgVoltageCal::OnOK() {
    if (m_offline || !m_pKVComFile || !m_pKVComFile->IsConnected()) return;
    StoreReferences();
    m_stored = 1;
    EnableControl(kStore, false);
}

void CDlgVoltageCal::OnCommandDone(WPARAM commandId) {
    if (!m_pKVComFile) return;
    const KVComCommand* command = m_pKVComFile->GetDictionary().FindByID(static_cast<int>(commandId));
    if (!command || command->GetName() != "XF") return;
    ReadReferences();
    if (m_stored && !m_closing) {
        EnableControl(kStore, true);
        if (CWnd* store = GetDlgItem(kStore)) GotoDlgCtrl(store);
    }
}

void CDlgVoltageCal::OnCancel() {
    if (m_offline || !m_pKVComFile || !m_pKVComFile->IsConnected()) {
        EndDialog(IDCANCEL);
        return;
    }
    m_closing = true;
    m_restoreSent = 0;
    StartCloseTimer();
    EnableControl(kStore, false);
    EnableControl(kClose, false);
    if (m_stored) RunCalibrationNotes();
}

void CDlgVoltageCal::RunCalibrationNotes() {
    CDlgCalData notes(nullptr);
    notes.m_pKVComFile = m_pKVComFile;
    notes.DoModal();
}

void CDlgVoltageCal::StartCloseTimer() { m_timerId = SetTimer(IDT_OWNER_POLL, kCloseWaitMs); }

void CDlgVoltageCal::OnTimer(UINT_PTR id) {
    if (id != m_timerId || m_timerId == 0) {
        CDialog::OnTimer(id);
        return;
    }
    KillTimer(m_timerId);
    m_timerId = 0;
    const bool ownerFree = m_pKVComFile->GetQueue().IsOwnerFree(kOwnerTag, 1) != 0;
    switch (NextCloseWaitAction(ownerFree, m_restoreSent)) {
    case CloseWaitAction::Wait:
        StartCloseTimer();
        break;
    case CloseWaitAction::RestoreProtocol:
        m_pKVComFile->CancelMessages("DO", kOwnerTag);
        m_pKVComFile->SetValue("XU", "M", m_startProtocol, CHANGE_IF_DIFFERENT);
        m_pKVComFile->SendSettings(kOwnerTag, GetSafeHwnd(), 1, "XU");
        StartCloseTimer();
        break;
    case CloseWaitAction::End:
        EndDialog(IDCANCEL);
        break;
    }
}

// A lost link stops a running close wait. The engine has dropped the
// dialog's requests, so Close is enabled again and ends the dialog at once
// (else a closing dialog could never end: a later link-up would press the
// disabled Close).
void CDlgVoltageCal::OnDisconnected() {
    for (int id : {kStore, kRef2500, kRef3500}) EnableControl(id, false);
    if (m_timerId) {
        KillTimer(m_timerId);
        m_timerId = 0;
    }
    if (m_closing) EnableControl(kClose, true);
}

void CDlgVoltageCal::EnableControl(int id, bool enable) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

void CDlgVoltageCal::OnDestroy() {
    if (m_pKVComFile) m_pKVComFile->CancelMessages("DO", kOwnerTag);
    CDialog::OnDestroy();
}

BOOL CDlgVoltageCal::OnHelpInfo(HELPINFO* info) {
    ShowPopupHelp(info, kHelpTopics);
    return TRUE;
}

BOOL CDlgVoltageCal::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_KV_COMMAND_DONE:
        OnCommandDone(wParam);
        *result = 0;
        return TRUE;
    case WM_KV_DISCONNECTED:
        OnDisconnected();
        *result = 0;
        return TRUE;
    case WM_KV_CONNECTED:
        SendMessage(WM_CLOSE);
        *result = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(msg, wParam, lParam, result);
}
