#include "conf/adjust/DlgVoltageCal.h"

#include "conf/adjust/DlgCalData.h"
#include "conf/adjust/test_runs.h"
#include "conf/adjust/test_run_rules.h"
#include "conf/adjust/voltage_cal_rules.h"

using namespace plat;

namespace {

constexpr int kRef2500 = 1098, kRef3500 = 1537;
constexpr int kStore = IDOK, kClose = IDCANCEL;
constexpr const char* kOwnerTag = "VOLTCAL";
constexpr int kRequestId = 1;  // the requests that the close wait waits for
constexpr int kRegistrationId = 2;
constexpr UINT kCloseWaitMs = 1000;

const std::vector<HelpTopic> kHelpTopics = {
    {1738, 176, kRef2500}, {kRef3500, 176, kRef2500}, {1742, 176, kRef2500}, {1743, 176, kRef2500},
    {kRef2500, 176, kRef2500}, {1744, 176, kRef2500}, {kStore, 157, 1843}, {kClose, 224, 2},
};

}  // namespace

CDlgVoltageCal::CDlgVoltageCal(CWnd* parent) : CKVOwnerDlg(kTemplateId, parent, kOwnerTag, kRegistrationId) {}

BOOL CDlgVoltageCal::OnInitDialog() {
    CKVOwnerDlg::OnInitDialog();
    for (int id : {kRef2500, kRef3500}) SetDecimalNumberInput(GetDlgItem(id));
    if (m_pKVComFile && m_pKVComFile->IsConnected()) {
        m_offline = false;
        ReadReferences();
        m_startMode = FindTestMode(*m_pKVComFile);
        m_unit = UnitOnLink(*m_pKVComFile);
        m_pKVComFile->SetValue("XU", "M", "T", CHANGE_IF_DIFFERENT);
        m_pKVComFile->SetValue("XU", "T", "32", CHANGE_IF_DIFFERENT);
        m_pKVComFile->SendSettings(kOwnerTag, GetSafeHwnd(), kRequestId, "XU");
    } else {
        m_offline = true;
        for (int id : {kStore, kRef2500, kRef3500}) EnableControl(id, false);
    }
    RegisterOwner();
    return TRUE;
}

void CDlgVoltageCal::ReadReferences() {
    SetDlgItemText(kRef2500, m_pKVComFile->GetValue("XF", "2"));
    SetDlgItemText(kRef3500, m_pKVComFile->GetValue("XF", "3"));
}

void CDlgVoltageCal::StoreReferences() {
    int changed = 0, refused = 0;
    for (const auto& [id, propertyId] : {std::pair{kRef2500, "2"}, std::pair{kRef3500, "3"}}) {
        const std::string text = GetDlgItemText(id);
        if (text == m_pKVComFile->GetValue("XF", propertyId)) continue;
        ++changed;
        if (!IsSafeRequestValue(text)) ++refused;
        m_pKVComFile->SetValue("XF", propertyId, text, CHANGE_IF_DIFFERENT);
    }
    // Before the send: the engine's box of refused texts may stand while the
    // answer comes, or the link comes back and closes the dialog.
    if (StoreStoredSomething(changed, refused)) m_stored = 1;
    m_pKVComFile->SendSettings(kOwnerTag, GetSafeHwnd(), kRequestId, "XF");
}

// Store: the dialog stays open; Store waits for the answer.
void CDlgVoltageCal::OnOK() {
    if (m_offline || !m_pKVComFile || !m_pKVComFile->IsConnected()) return;
    EnableControl(kStore, false);
    m_storeWaiting = true;
    StoreReferences();
}

void CDlgVoltageCal::OnCommandDone(WPARAM commandId) {
    if (!m_pKVComFile) return;
    const KVComCommand* command = m_pKVComFile->GetDictionary().FindByID(static_cast<int>(commandId));
    if (command) m_testModeAwaited.Answered(command->GetName());
    if (!command || command->GetName() != "XF") return;
    ReadReferences();
    if (m_storeWaiting && !m_closing) {
        m_storeWaiting = false;
        EnableControl(kStore, true);
        if (CWnd* store = GetDlgItem(kStore)) GotoDlgCtrl(store);
    }
}

void CDlgVoltageCal::OnCancel() {
    if (m_offline || !m_pKVComFile || !m_pKVComFile->IsConnected()) {
        EndDialog(IDCANCEL);
        return;
    }
    // A link that came back with another unit on it: what the dialog saved
    // is not that unit's, and nothing of it is written.
    if (!IsLinkToUnit(*m_pKVComFile, m_unit)) {
        EndDialog(IDCANCEL);
        return;
    }
    // A close wait that a lost link stopped starts again on the new link,
    // without the calibration notes a second time.
    const bool firstClose = !m_closing;
    m_closing = true;
    m_restoreSent = 0;
    m_testModeAwaited.Forget();
    StartOwnerWait(kRequestId, kCloseWaitMs);
    EnableControl(kStore, false);
    EnableControl(kClose, false);
    if (firstClose && m_stored) RunCalibrationNotes();
}

void CDlgVoltageCal::RunCalibrationNotes() {
    CDlgCalData notes(nullptr);
    notes.m_pKVComFile = m_pKVComFile;
    notes.DoModal();
}

// The close wait found the requests answered: the found test mode goes back
// last, and its answer ends the dialog.
void CDlgVoltageCal::OnOwnerFree(int) {
    // The engine dropped what was queued with the link: nothing goes out blind.
    if (!m_pKVComFile->IsConnected()) {
        OnDisconnected();
        return;
    }
    // The engine gave the protocol letter's request up unanswered: it goes again.
    const bool again = m_restoreSent && m_testModeAwaited.SendAgain();
    if (!again && NextCloseWaitAction(true, m_restoreSent) == CloseWaitAction::End) {
        EndDialog(IDCANCEL);
        return;
    }
    CancelOwner();
    SendTestModeBack(*m_pKVComFile, kOwnerTag, this, m_startMode, m_testModeAwaited, again ? CHANGE_ALWAYS : CHANGE_IF_DIFFERENT);
    StartOwnerWait(kRequestId, kCloseWaitMs);
}

// A lost link stops a running close wait. The engine has dropped the
// dialog's requests, so Close is enabled again and ends the dialog at once
// (else a closing dialog could never end: a later link-up would press the
// disabled Close).
void CDlgVoltageCal::OnDisconnected() {
    for (int id : {kStore, kRef2500, kRef3500}) EnableControl(id, false);
    StopOwnerWait();
    if (m_closing) EnableControl(kClose, true);
}

void CDlgVoltageCal::EnableControl(int id, bool enable) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

BOOL CDlgVoltageCal::OnHelpInfo(HELPINFO* info) {
    ShowPopupHelp(info, kHelpTopics);
    return TRUE;
}
