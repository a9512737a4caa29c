/*
 * Runs the voltage polling from the page's activation until it is left. OnSetActive notes the
 * protocol letter, sends the page's settings and queues "R5" as a repeating poll; an answer
 * reaches OnAnswer, which adds a row. A changed interval replaces the queued poll, and
 * OnKillActive cancels it and may send the noted letter back. While the heating is enabled the
 * interval is fixed.
 */
#include "conf/adjust/DlgVoltage.h"

#include "platform/gui/dialog.h"

using namespace plat;

namespace {

constexpr UINT kTemplateId = 142;
constexpr const char* kOwner = "MONVOLTAGE";
constexpr const char* kIntervalName = "VoltageTestInterval";
constexpr int kNotifyInterval = 1;
constexpr int kListId = 1110;

}  // namespace

CDlgVoltage::CDlgVoltage() : CTestMonitorPage(kTemplateId, {1454, 1457, 1030, kNotifyInterval, {kListId}}, kOwner, kIntervalName) {
    m_showing = 1;
}

void CDlgVoltage::DoDataExchange(CDataExchange* dx) {
    CTestMonitorPage::DoDataExchange(dx);
    DDX_Control(dx, kListId, m_list);
}

BOOL CDlgVoltage::OnInitDialog() {
    CTestMonitorPage::OnInitDialog();
    SetUpInterval();
    // A width of 416 gives w = 100 and columns of 121, 92, 91 and 91, together 395, which leaves
    // 21 free.
    const int w = (ResultListWidth(m_list) - 16) / 4;
    SetUpResultList(m_list, {{"Timestamp", w + 21}, {"AVccRef [V]", w - 8}, {"Heating [V]", w - 9}, {"Supply [V]", w - 9}});
    m_timerId = 0;
    if (LinkUp()) Engine().CancelMessages("R5", kOwner);
    return TRUE;
}

// Cancels the page's earlier poll first, so that a new interval replaces it instead of adding a
// second one. The interval comes from the edit, which OnSetActive therefore commits beforehand.
void CDlgVoltage::QueueR5() {
    Engine().CancelMessages("R5", kOwner);
    Engine().QueueCommand(kOwner, GetSafeHwnd(), kNotifyUnwaited, OMK_POLL_AUTO, m_edit.GetValue(), "R5");
}

BOOL CDlgVoltage::OnSetActive() {
    if (LinkUsable()) {
        // Read before "P" is sent, as OnKillActive needs the letter that was set before the page
        // changed it.
        m_savedProtocol = Engine().GetValue("XU", "M");
        SendSetting(Engine(), kOwner, this, "XU", "M", "P");
        SendSetting(Engine(), kOwner, this, "SU", "R", SupervisorFieldsOn(Engine().GetValue("SU", "R")));
        StartOwnerPoll(this, m_timerId);
        if (HeatingEnabled()) {
            m_edit.EnableWindow(FALSE);
            m_edit.SetWindowText("15 s");
            m_edit.CommitValue();
            m_slider.EnableWindow(FALSE);
        } else {
            ShowStoredInterval();
            m_edit.CommitValue();
        }
        QueueR5();
    } else {
        EnableInterval(FALSE);
    }
    return CTestMonitorPage::OnSetActive();
}

void CDlgVoltage::OnInterval(int notifyId, int seconds) {
    if (!m_pKVComFile || HeatingEnabled() || notifyId != kNotifyInterval) return;
    const std::string text = std::to_string(seconds);
    if (Engine().GetValue("SU", "I") == text) return;
    SendSetting(Engine(), kOwner, this, "SU", "I", text);
    QueueR5();
}

void CDlgVoltage::OnAnswer(const std::string& code) {
    if (code == "R5" && m_showing == 1) AddVoltageRow();
}

void CDlgVoltage::AddVoltageRow() {
    const std::string stamp = ResultTimeStampNow();
    const int count = m_list.GetItemCount();
    // Only the last row is compared. A further answer with the same stamp is dropped; it does not
    // update that row.
    if (count > 0 && m_list.GetItemText(count - 1, 0) == stamp) return;
    AppendResultRow(m_list, stamp, AnswerValues(Engine(), "R5", {"Vr", "Vh", "Vs"}));
    TrimResultList(m_list);
}

BOOL CDlgVoltage::OnKillActive() {
    // A refusal keeps the page active, so it must come before the poll is stopped or cancelled.
    if (RefuseWhileBusy()) return FALSE;
    StopOwnerPoll(this, m_timerId);
    if (m_pKVComFile)
        for (const char* key : {"TR", "R5", "r5"}) FreeFirstPending(Engine(), key);
    if (LinkUsable()) {
        // A noted "S" or "R" is not sent back here, so leaving the page then keeps "P"; the sheet
        // puts back the mode it found when it closes.
        if (m_savedProtocol != Engine().GetValue("XU", "M") && m_savedProtocol != "S" && m_savedProtocol != "R")
            SendSetting(Engine(), kOwner, this, "XU", "M", m_savedProtocol);
        Engine().CancelMessages("R5", kOwner);
        Engine().CancelMessages("r5", kOwner);
        // With the heating enabled the edit holds the fixed 15 s, which is not saved here as the
        // page's interval.
        if (m_list.IsWindowEnabled() && !HeatingEnabled()) SaveInterval();
    }
    return CTestMonitorPage::OnKillActive();
}

void CDlgVoltage::OnDestroy() {
    SaveInterval();
    if (m_pKVComFile) {
        FreeFirstPending(Engine(), "R5");
        FreeFirstPending(Engine(), "r5");
    }
    CTestMonitorPage::OnDestroy();
}

// The selected rows with their points: the page copies its values as shown.
void CDlgVoltage::OnCopy() {
    const int columns = ColumnCount(m_list);
    std::vector<std::vector<std::string>> rows;
    for (int row : SelectedRows(m_list)) rows.push_back(RowCells(m_list, row, 0, columns));
    CopyToClipboard(this, JoinCopiedRows(rows));
}

BOOL CDlgVoltage::OnHelpInfo(HELPINFO* info) {
    ShowPopupHelp(info, {{1456, 139, 1170},
                         {1454, 139, 1170},
                         {1457, 139, 1170},
                         {1030, 139, 1534},
                         {1, 155, 1},
                         {2, 224, 2},
                         {kListId, 142, 1110}});
    return TRUE;
}
