/*
 * Fills two result lists with converter readings while the page is active, three values of one
 * test answer to each list. OnSetActive shows the stored interval, sends test mode 16 to the
 * device and then starts the poll and the listener; OnKillActive sends mode 0 once EndRun agrees.
 * Each answer goes through AppendAnswer, which adds one row to both lists, so equal row numbers
 * belong to one answer, and OnCopy relies on that when it joins them.
 */
#include "conf/adjust/DlgAnalog.h"

using namespace plat;

namespace {

constexpr UINT kTemplateId = 143;
constexpr const char* kOwner = "CALANALOG";
constexpr const char* kIntervalName = "ADTestInterval";
constexpr int kNotifyInterval = 105;
const std::vector<const char*> kFirstValues = {"A1", "A2", "A3"};
const std::vector<const char*> kSecondValues = {"A4", "A5", "A6"};

}  // namespace

CDlgAnalog::CDlgAnalog()
    : CPairedTestPage(kTemplateId, {1480, 1481, 1482, kNotifyInterval, {1650, 1653}}, kSynchOwnerAnalog, kOwner, kIntervalName,
                      "AT") {}

BOOL CDlgAnalog::OnInitDialog() {
    CPairedTestPage::OnInitDialog();
    m_timerId = 0;
    SetUpInterval();
    // A list 416 wide gives w = 100, so the columns are 130, 88, 88 and 88. They add up to 4w - 6
    // = 394, which stays inside the list.
    const int w = (ResultListWidth(m_lists[0]) - 16) / 4;
    SetUpLists({{"Timestamp", w + 30}, {"ADC 1 [mV]", w - 12}, {"ADC 2 [mV]", w - 12}, {"ADC 3 [mV]", w - 12}},
               {{"Timestamp", w + 30}, {"ADC 4 [mV]", w - 12}, {"ADC 5 [mV]", w - 12}, {"ADC 6 [mV]", w - 12}});
    // A listener left by an earlier window must not take this page's answers.
    if (m_pKVComFile) FreeFirstPending(Engine(), "TR");
    DisableWhenAbsent(HasNoAnalogInputs);
    return TRUE;
}

BOOL CDlgAnalog::OnSetActive() {
    if (LinkUsable()) {
        m_showing = 0;
        ShowStoredInterval();
        Engine().SetValue("XU", "T", "16", CHANGE_IF_DIFFERENT);
        SendSetting(Engine(), kOwner, this, "XU", "M", "T");
        StartOwnerPoll(this, m_timerId);
        AddTestListener(Engine(), kOwner, this);
        m_edit.CommitValue();
    } else {
        EnableInterval(FALSE);
    }
    return CPairedTestPage::OnSetActive();
}

// Under the view's tag, leaving the page does not wait for the interval.
void CDlgAnalog::OnInterval(int notifyId, int seconds) {
    if (notifyId != kNotifyInterval || !m_pKVComFile) return;
    SendSetting(Engine(), "VIEW", this, "IU", "I", std::to_string(seconds));
}

void CDlgAnalog::AppendAnswer() {
    // One stamp serves both rows, so the clock moving on between the two appends can't make
    // partner rows differ.
    const std::string stamp = ResultTimeStampNow();
    AppendResultRow(m_lists[0], stamp, AnswerValues(Engine(), "AT", kFirstValues));
    TrimResultList(m_lists[0]);
    AppendResultRow(m_lists[1], stamp, AnswerValues(Engine(), "AT", kSecondValues));
    TrimResultList(m_lists[1]);
}

// The test mode ends; the protocol letter stays "T".
BOOL CDlgAnalog::OnKillActive() {
    // This comes before the mode is sent: when EndRun refuses, the page stays active and no mode 0
    // goes out from here.
    if (!EndRun()) return FALSE;
    if (LinkUsable()) SendSetting(Engine(), kOwner, this, "XU", "T", "0");
    return CPairedTestPage::OnKillActive();
}

// Each selected row of list 1 with the value cells of the same row of list 2.
void CDlgAnalog::OnCopy() {
    const int columns = ColumnCount(m_lists[0]);
    const std::string separator = GetDecimalSeparator();
    std::vector<std::vector<std::string>> rows;
    for (int row : SelectedRows(m_lists[0])) {
        std::vector<std::string> cells = RowCells(m_lists[0], row, 0, columns);
        // Starts at column 1 because the partner's timestamp equals the first cell already taken:
        // 4 cells plus 3 give 7 in a copied row.
        const std::vector<std::string> partner = RowCells(m_lists[1], row, 1, columns);
        cells.insert(cells.end(), partner.begin(), partner.end());
        rows.push_back(std::move(cells));
    }
    CopyToClipboard(this, ReplaceDecimalPoints(JoinCopiedRows(rows), separator));
}

BOOL CDlgAnalog::OnHelpInfo(HELPINFO* info) {
    ShowPopupHelp(info, {{1786, 139, 1170},
                         {1480, 139, 1170},
                         {1481, 139, 1170},
                         {1482, 139, 1534},
                         {1, 155, 1},
                         {2, 224, 2},
                         {1650, 143, 1650},
                         {1653, 143, 1653}});
    return TRUE;
}
