/*
 * Drives the PTU frequency page: activating it over a usable link switches the device to its test
 * mode and starts the owner poll, and leaving it ends the run first. Each answer becomes one row
 * in either list under a shared timestamp, so the lists grow in step. Cancelling writes back the
 * settings in m_saved, which must therefore be filled before OnCancel can run.
 */
#include "conf/adjust/DlgCalPTU.h"

#include <cstdio>

using namespace plat;

namespace {

constexpr UINT kTemplateId = 139;
constexpr const char* kOwner = "CALPTU";
constexpr const char* kIntervalName = "PTUTestInterval";
constexpr int kNotifyInterval = 103;
const std::vector<const char*> kFirstValues = {"P1", "P2", "P3", "P4"};
const std::vector<const char*> kSecondValues = {"P5", "P6", "P7", "P8"};

}  // namespace

CDlgCalPTU::CDlgCalPTU()
    : CPairedTestPage(kTemplateId, {1170, 1550, 1536, kNotifyInterval, {1649, 1113}}, kSynchOwnerCalPTU, kOwner, kIntervalName,
                      "PT") {}

BOOL CDlgCalPTU::OnInitDialog() {
    m_timerId = 0;
    CPairedTestPage::OnInitDialog();
    SetUpInterval();
    DisableWhenAbsent(HasNoPtuSensors);
    // Five columns share the width left after 16 pixels are set aside. A width of 516 gives w =
    // 100, so list 1 gets 142 + 3 * 88 + 87 = 493 and list 2 one pixel less.
    const int w = (ResultListWidth(m_lists[0]) - 16) / 5;
    SetUpLists({{"Timestamp", w + 42}, {"T ext [Hz]", w - 12}, {"U ext [Hz]", w - 12}, {"Free1 [Hz]", w - 12},
                {"33 pF [Hz]", w - 13}},
               {{"Timestamp", w + 42}, {"T int [Hz]", w - 12}, {"P ext [Hz]", w - 12}, {"Free2 [Hz]", w - 12},
                {"0 pF [Hz]", w - 14}});
    return TRUE;
}

BOOL CDlgCalPTU::OnSetActive() {
    if (LinkUsable()) {
        m_showing = 0;
        ShowStoredInterval();
        SendSetting(Engine(), kOwner, this, "XU", "M", "T");
        SendSetting(Engine(), kOwner, this, "XU", "T", "4");
        StartOwnerPoll(this, m_timerId);
        m_edit.CommitValue();
        AddTestListener(Engine(), kOwner, this);
    } else {
        EnableInterval(FALSE);
    }
    return CPairedTestPage::OnSetActive();
}

void CDlgCalPTU::OnInterval(int notifyId, int seconds) {
    // Other notify ids are ignored, as is a change that arrives before the engine is lent.
    if (notifyId != kNotifyInterval || !m_pKVComFile) return;
    SendSetting(Engine(), kOwner, this, "TU", "I", std::to_string(seconds));
}

void CDlgCalPTU::AppendAnswer() {
    // Taken once, so that both halves of an answer carry the same time even if the clock ticks
    // between the two appends.
    const std::string stamp = ResultTimeStampNow();
    AppendResultRow(m_lists[0], stamp, AnswerValues(Engine(), "PT", kFirstValues));
    AppendResultRow(m_lists[1], stamp, AnswerValues(Engine(), "PT", kSecondValues));
    TrimResultList(m_lists[0]);
    TrimResultList(m_lists[1]);
}

BOOL CDlgCalPTU::OnKillActive() {
    // A refused end of the run returns FALSE, which keeps this page active with its state
    // untouched.
    if (!EndRun()) return FALSE;
    m_showing = 0;
    return CPairedTestPage::OnKillActive();
}

void CDlgCalPTU::OnCancel() {
    if (!m_pKVComFile) return;
    // Released before the link check, so this happens on a dead link too; the restores below need
    // the link.
    FreeFirstPending(Engine(), "TR");
    if (!LinkUp()) return;
    SendSetting(Engine(), kOwner, this, "SU", "R", m_saved.supervisorFields);
    SendSettingIfChanged(Engine(), kOwner, this, "TU", "I", m_saved.ptuInterval);
    SendSettingIfChanged(Engine(), kOwner, this, "IU", "I", m_saved.analogInterval);
    SendSettingIfChanged(Engine(), kOwner, this, "SU", "I", m_saved.supervisorInterval);
    SetTestModeBack(Engine(), m_saved.mode);
    // The test mode request goes last, after the fields and intervals, and carries kNotifyWaited.
    Engine().SendSettings(kOwner, GetSafeHwnd(), kNotifyWaited, "XU");
}

void CDlgCalPTU::OnClose() {
    if (m_pKVComFile) FreeFirstPending(Engine(), "TR");
    CPairedTestPage::OnClose();
}

// Each row of list 1 with the next selected row of list 2, all its columns.
void CDlgCalPTU::OnCopy() {
    const int columns = ColumnCount(m_lists[0]);
    const std::vector<int> first = SelectedRows(m_lists[0]);
    const std::vector<int> second = SelectedRows(m_lists[1]);
    const std::string separator = GetDecimalSeparator();
    std::vector<std::vector<std::string>> rows;
    // Pairs go by place in the selection, not by row index: rows 2, 5, 7 against 3, 4 give 2 with
    // 3 and 5 with 4, and row 7 is dropped.
    for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
        std::vector<std::string> cells = RowCells(m_lists[0], first[i], 0, columns);
        const std::vector<std::string> partner = RowCells(m_lists[1], second[i], 0, ColumnCount(m_lists[1]));
        cells.insert(cells.end(), partner.begin(), partner.end());
        rows.push_back(std::move(cells));
    }
    CopyToClipboard(this, ReplaceDecimalPoints(JoinCopiedRows(rows), separator));
}

BOOL CDlgCalPTU::OnHelpInfo(HELPINFO* info) {
    ShowPopupHelp(info, {{1724, 139, 1170},
                         {1170, 139, 1170},
                         {1550, 139, 1170},
                         {1536, 139, 1534},
                         {1, 155, 1},
                         {2, 224, 2},
                         {1649, 139, 1645},
                         {1113, 139, 1109}});
    return TRUE;
}
