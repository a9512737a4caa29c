/*
 * Drives the pages of a test monitor sheet: the interval controls, the Stop/Start button and the
 * routing of engine messages, with a second class for pages that show two lists in step. OnWndMsg
 * turns a finished command into its code and passes it to OnAnswer, which in the paired page adds
 * rows only while m_showing is 1. That flag is set by the end of the owner poll or by the answer
 * "XU", and toggled by the button. The engine pointer is lent and may be null, so it is tested
 * before use. EndRun decides whether a page may be left.
 */
#include "conf/adjust/TestMonitorPage.h"

#include "engine/KVMessages.h"
#include "platform/gui/dialog.h"
#include "platform/msgbox.h"

using namespace plat;

// The owner tag is copied, but intervalName is kept as a bare pointer. Its text must outlive the
// page, because ShowStoredInterval and SaveInterval read it later.
CTestMonitorPage::CTestMonitorPage(UINT templateId, const Ids& ids, const char* owner, const char* intervalName)
    : CPropertyPage(templateId), m_ids(ids), m_owner(owner), m_intervalName(intervalName) {}

void CTestMonitorPage::DoDataExchange(CDataExchange* dx) {
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, m_ids.slider, m_slider);
    DDX_Control(dx, m_ids.edit, m_edit);
}

void CTestMonitorPage::SetUpInterval() {
    m_edit.SetSlider(this, m_ids.slider);
    m_edit.InitSlider();
    m_edit.SetID(m_ids.notifyId);
    m_edit.SetPutsBackOnLeave(true);  // a commit sets the polling of the readings
    m_slider.SetRange(1, 15);
    m_slider.SetPos(1);
    // The edit holds what its text shows (1 s) until a commit succeeds, so a
    // stored text that does not parse never leaves an interval of 0.
    m_edit.StoreValue(m_slider.PosToSeconds(1));
}

void CTestMonitorPage::EnableInterval(BOOL enable) {
    m_slider.EnableWindow(enable);
    m_edit.EnableWindow(enable);
}

bool CTestMonitorPage::RefuseWhileBusy() {
    // Without an engine nothing can be pending, so leaving is not refused.
    if (!m_pKVComFile || IsOwnerFree(Engine(), m_owner)) return false;
    AfxMessageBox("Please wait.", MB_OK);
    return true;
}

void CTestMonitorPage::ShowStoredInterval() {
    const std::string stored = ReadTestInterval(m_intervalName);
    if (!stored.empty()) m_edit.SetWindowText(stored);
}

void CTestMonitorPage::SaveInterval() { SaveTestInterval(m_intervalName, m_edit.GetWindowText()); }

void CTestMonitorPage::OnTimer(UINT_PTR id) {
    // A tick that arrives while m_timerId is 0 belongs to no running wait. It goes to the base
    // class and cannot trigger OnOwnerFree.
    if (id != IDT_OWNER_POLL || m_timerId == 0) {
        CPropertyPage::OnTimer(id);
        return;
    }
    // The wait is stopped before the owner is tested, so OnOwnerFree runs with no poll started; a
    // pending request begins a new wait.
    StopOwnerPoll(this, m_timerId);
    if (m_pKVComFile && !IsOwnerFree(Engine(), m_owner))
        StartOwnerPoll(this, m_timerId);
    else
        OnOwnerFree();
}

void CTestMonitorPage::OnStop() {
    // Nothing is sent here: the device goes on answering, and the paired page's OnAnswer drops the
    // test answers while the flag is 0.
    m_showing = m_showing ? 0 : 1;
    SetDlgItemText(m_ids.stop, m_showing ? "Stop" : "Start");
}

BOOL CTestMonitorPage::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (OnResultListMessage(this, msg, wParam, lParam, m_ids.lists, [this] { OnCopy(); }, result)) return TRUE;
    switch (msg) {
    case WM_KV_COMMAND_DONE:
        // The message counts as handled even without an engine, but then there is no code to look
        // up.
        if (m_pKVComFile) OnAnswer(AnsweredCode(Engine(), wParam));
        *result = 0;
        return TRUE;
    case WM_KV_VALUE_ENTERED:
        OnInterval(static_cast<int>(wParam), static_cast<int>(lParam));
        *result = 0;
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == m_ids.stop && HIWORD(wParam) == BN_CLICKED) {
            OnStop();
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        const auto* h = reinterpret_cast<const NMHDR*>(lParam);
        // A trackbar sends this code when the user lets go of the thumb, so a drag commits one
        // value and not each position passed.
        if (static_cast<int>(h->idFrom) == m_ids.slider && h->code == NM_RELEASEDCAPTURE) {
            m_edit.CommitValue();
            *result = 0;
            return TRUE;
        }
        break;
    }
    default: break;
    }
    return CPropertyPage::OnWndMsg(msg, wParam, lParam, result);
}

CPairedTestPage::CPairedTestPage(UINT templateId, const Ids& ids, int ownerKind, const char* owner,
                                 const char* intervalName, const char* answerCode)
    : CTestMonitorPage(templateId, ids, owner, intervalName), m_ownerKind(ownerKind), m_answerCode(answerCode) {}

void CPairedTestPage::DoDataExchange(CDataExchange* dx) {
    CTestMonitorPage::DoDataExchange(dx);
    // Ids::lists must hold at least two control ids for a paired page.
    DDX_Control(dx, m_ids.lists[0], m_lists[0]);
    DDX_Control(dx, m_ids.lists[1], m_lists[1]);
}

void CPairedTestPage::SetUpLists(const std::vector<ResultColumn>& first, const std::vector<ResultColumn>& second) {
    const std::vector<ResultColumn>* columns[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        // The lists are numbered from 1 for their owner. The number comes back as listNumber in
        // the Synch callbacks, and List() subtracts 1 again.
        m_lists[i].SetOwner(this, i + 1, m_ownerKind);
        SetUpResultList(m_lists[i], *columns[i]);
        m_lists[i].SetRowHeight(m_lists[i].GetRowHeight());
        m_lists[i].Invalidate();
    }
}

void CPairedTestPage::EnableLists(BOOL enable) {
    for (CKVSynchListCtrl& list : m_lists) list.EnableWindow(enable);
}

void CPairedTestPage::DisableWhenAbsent(bool (*absent)(const std::string& options)) {
    // Without a link the options are not read and the controls stay as they are.
    if (!LinkUp() || !absent(Engine().GetValue("XF", "f"))) return;
    EnableLists(FALSE);
    EnableInterval(FALSE);
    m_noSensors = 1;
}

void CPairedTestPage::OnAnswer(const std::string& code) {
    if (code == m_answerCode && m_showing == 1) {
        if (!m_noSensors) AppendAnswer();
    } else if (code == "XU") {
        m_showing = 1;
    }
}

bool CPairedTestPage::EndRun() {
    // The refusal comes before any change, so a page that has to stay keeps its poll and its
    // listener.
    if (RefuseWhileBusy()) return false;
    StopOwnerPoll(this, m_timerId);
    if (m_pKVComFile) FreeFirstPending(Engine(), "TR");
    if (ListsEnabled()) SaveInterval();
    return true;
}

void CPairedTestPage::OnDestroy() {
    if (m_pKVComFile) FreeFirstPending(Engine(), "TR");
    SaveInterval();
    CTestMonitorPage::OnDestroy();
}

void CPairedTestPage::SynchVScroll(int listNumber, UINT code, UINT pos, CScrollBar* bar) {
    CKVSynchListCtrl* lists[] = {&m_lists[0], &m_lists[1]};
    SynchPartnerVScroll(lists, listNumber, code, pos, bar);
}

void CPairedTestPage::SynchHScroll(int listNumber, UINT code, UINT pos, CScrollBar* bar) {
    CKVSynchListCtrl* lists[] = {&m_lists[0], &m_lists[1]};
    SynchPartnerHScroll(lists, listNumber, code, pos, bar);
}

void CPairedTestPage::SynchSelection(int listNumber) {
    CKVSynchListCtrl* lists[] = {&m_lists[0], &m_lists[1]};
    SynchPartnerSelection(lists, listNumber);
}
