#include "conf/adjust/DlgCalRain.h"

#include <algorithm>
#include <array>
#include <climits>

#include "conf/KVHeronApp.h"
#include "conf/adjust/DlgCalData.h"
#include "conf/adjust/rain_rules.h"
#include "conf/adjust/test_runs.h"
#include "conf/adjust/voltage_cal_rules.h"
#include "controls/number_text_rules.h"
#include "engine/KVMessages.h"
#include "platform/msgbox.h"

using namespace plat;

namespace {

constexpr const char* kOwnerTag = "CALRAIN";
constexpr int kRequestId = 1;  // the settings requests that the close wait waits for
constexpr int kRegistrationId = 2;
constexpr int kAmplitudesList = 1108, kOffsetsList = 1111;
constexpr int kWindFilter = 1824, kShowAllHits = 1063, kStop = 1832, kSamples = 1542;
constexpr int kCalculate = 1545, kHiddenCalculate = 1546, kHiddenStore = 1164, kClose = IDCANCEL;
// Per side (positive, negative): the average, the target and gain edits,
// the Store button and the gain's property.
constexpr int kAverage[2] = {1395, 1397};
constexpr int kTargetEdit[2] = {1538, 1540};
constexpr int kGainEdit[2] = {1539, 1541};
constexpr int kStoreButton[2] = {1543, 1544};
constexpr const char* kGainProperty[2] = {"p", "n"};
constexpr const char* kOutOfRange = "Given value is out of range.";
constexpr const char* kNoHits = "There are no hits to average.";

const std::vector<HelpTopic> kHelpTopics = {
    {1271, 137, 1271}, {1725, 137, 1109}, {1111, 137, 1109}, {1727, 137, 1108}, {1108, 137, 1108},
    {1740, 137, 1824}, {1824, 137, 1824}, {1063, 137, 1062}, {1832, 137, 1832}, {1274, 137, 1274},
    {1728, 137, 1715}, {1730, 137, 1716}, {1731, 137, 1717}, {1831, 137, 1831}, {1395, 137, 1395},
    {1734, 137, 1395}, {1538, 137, 1538}, {1736, 137, 1538}, {1539, 137, 1539}, {1543, 137, 1543},
    {1545, 137, 1545}, {1830, 137, 1830}, {1397, 137, 1397}, {1735, 137, 1397}, {1540, 137, 1540},
    {1737, 137, 1540}, {1541, 137, 1541}, {1544, 137, 1544}, {1546, 137, 1546}, {1732, 137, 1542},
    {1542, 137, 1542}, {1733, 137, 1542}, {1164, 137, 1164}, {kClose, 224, 2},
};

// The cells of a column in the newest `count` rows, oldest first.
std::vector<std::string> NewestCells(CListCtrl& list, int column, int count) {
    const int rows = list.GetItemCount();
    std::vector<std::string> cells;
    for (int row = rows - std::clamp(count, 0, rows); row < rows; ++row) cells.push_back(list.GetItemText(row, column));
    return cells;
}

}  // namespace

CDlgCalRain::CDlgCalRain(CWnd* parent) : CKVOwnerDlg(kTemplateId, parent, kOwnerTag, kRegistrationId) {}

void CDlgCalRain::DoDataExchange(CDataExchange* dx) {
    CKVOwnerDlg::DoDataExchange(dx);
    DDX_Text(dx, kTargetEdit[kPositive], m_target[kPositive]);
    DDX_Text(dx, kGainEdit[kPositive], m_gain[kPositive]);
    DDX_Text(dx, kTargetEdit[kNegative], m_target[kNegative]);
    DDX_Text(dx, kGainEdit[kNegative], m_gain[kNegative]);
}

BOOL CDlgCalRain::OnInitDialog() {
    CKVOwnerDlg::OnInitDialog();
    m_closing = 0;
    m_stopped = 0;
    if (CKVHeronApp* app = GetKVHeronApp())
        for (int id : {1271, 1274})
            if (CWnd* box = GetDlgItem(id)) box->SetFont(app->GetCaptionFont());
    if (m_pKVComFile && m_pKVComFile->IsConnected()) {
        m_offline = false;
        StartTestRun();
    } else {
        m_offline = true;
        for (int id : {1540, 1538, 1541, 1539, kSamples, 1543, 1544, kCalculate, kHiddenCalculate, kHiddenStore,
                       kWindFilter, kStop, kShowAllHits})
            EnableControl(id, false);
    }
    RegisterOwner();
    SetUpLists();
    return TRUE;
}

// The fields from the device's gains, the listener, then the device into
// the precipitation test.
void CDlgCalRain::StartTestRun() {
    KVComFile& engine = *m_pKVComFile;
    m_startPositive = engine.GetValue("RF", "p");
    m_startNegative = engine.GetValue("RF", "n");
    m_target[kPositive] = m_target[kNegative] = kRainStartTarget;
    m_gain[kPositive] = LeadingDecimal(m_startPositive);
    m_gain[kNegative] = LeadingDecimal(m_startNegative);
    ShowFields();
    SetDlgItemText(kSamples, "1");
    ShowFilterSettings();
    AddTestListener(engine, kOwnerTag, this);
    m_startMode = FindTestMode(engine);
    m_unit = UnitOnLink(engine);
    engine.SetValue("XU", "T", "8", CHANGE_IF_DIFFERENT);
    engine.SetValue("XU", "M", "T", CHANGE_IF_DIFFERENT);
    engine.SendSettings(kOwnerTag, GetSafeHwnd(), kRequestId, "XU");
}

void CDlgCalRain::SetUpLists() {
    m_offsets.AttachDlgItem(this, kOffsetsList);
    m_offsets.SetOwner(this, 2, kSynchOwnerCalRain);
    const int w = (ResultListWidth(m_offsets) - 16) / 2;
    SetUpResultList(m_offsets, {{"Positive", w - 2}, {"Negative", w - 3}});
    m_amplitudes.AttachDlgItem(this, kAmplitudesList);
    m_amplitudes.SetOwner(this, 1, kSynchOwnerCalRain);
    const int h = (ResultListWidth(m_amplitudes) - 16) / 6;
    SetUpResultList(m_amplitudes, {{"Positive 1", h}, {"Negative 1", h}, {"Positive 2", h}, {"Negative 2", h},
                                   {"Positive 3", h}, {"Negative 3", h - 1}});
    for (CKVSynchListCtrl* list : {&m_offsets, &m_amplitudes}) {
        list->SetRowHeight(list->GetRowHeight());
        list->Invalidate();
    }
}

// --- Answers ------------------------------------------------------------------

void CDlgCalRain::OnCommandDone(WPARAM commandId) {
    if (!m_pKVComFile) return;
    const std::string code = AnsweredCode(*m_pKVComFile, commandId);
    if (code == "RT") {
        AddTestAnswer();
    } else if (code == "RF") {
        ShowFilterSettings();
    } else if (code == "XU" && m_closing) {
        m_testModeAwaited.Answered(code);
        StopOwnerWait();
        EndDialog(IDCANCEL);
    }
}

void CDlgCalRain::AddTestAnswer() {
    if (m_stopped) return;
    KVComFile& engine = *m_pKVComFile;
    AppendResultRow(m_amplitudes, engine.GetValue("RT", "R3"), AnswerValues(engine, "RT", {"R4", "R5", "R6", "R7", "R8"}));
    AppendResultRow(m_offsets, engine.GetValue("RT", "R1"), {engine.GetValue("RT", "R2")});
    TrimResultList(m_amplitudes);
    TrimResultList(m_offsets);
    UpdateAverages();
}

// The means of "Positive 1" and "Negative 1" over the newest Samples rows.
void CDlgCalRain::UpdateAverages() {
    const int samples = static_cast<int>(ReadLeadingInteger(GetDlgItemText(kSamples), INT_MAX));
    for (Side side : {kPositive, kNegative}) {
        const std::vector<std::string> column = NewestCells(m_amplitudes, side, samples);
        SetDlgItemText(kAverage[side], RainAverageText(MeanOfNewest(column, samples)));
    }
}

// --- Gains and targets ------------------------------------------------------------

bool CDlgCalRain::ReadFields() { return UpdateData(TRUE) != FALSE; }
void CDlgCalRain::ShowFields() { UpdateData(FALSE); }

// Without an average to divide by (no rows, Samples 0, a mean of 0) the
// gain stays as it is and false tells the caller.
bool CDlgCalRain::CalcGain(Side side) {
    const std::optional<double> gain =
        RainGainForTarget(m_target[side], LeadingDecimal(GetDlgItemText(kAverage[side])));
    if (gain) m_gain[side] = *gain;
    ShowFields();
    return gain.has_value();
}

void CDlgCalRain::CalcTarget(Side side) {
    const std::optional<double> target =
        RainTargetForGain(LeadingDecimal(GetDlgItemText(kAverage[side])), m_gain[side]);
    if (target) m_target[side] = *target;
    ShowFields();
}

void CDlgCalRain::OnCalculate() {
    if (m_amplitudes.GetItemCount() == 0) {
        AfxMessageBox(kNoHits, MB_OK);
        return;
    }
    const bool positive = CalcGain(kPositive);
    const bool negative = CalcGain(kNegative);
    if (!positive || !negative) AfxMessageBox(kOutOfRange, MB_OK);
}

// The field's gain, clamped to what the device takes, is sent when its text
// differs from the device's. A text that is no finite number is refused.
void CDlgCalRain::StoreGain(Side side) {
    if (!m_pKVComFile || m_offline) return;
    const std::optional<double> typed = ReadDecimalNumber(GetDlgItemText(kGainEdit[side]));
    const std::optional<double> gain = typed ? RainStoredGain(*typed) : std::nullopt;
    if (!gain) {
        AfxMessageBox(kOutOfRange, MB_OK);
        GotoDlgCtrl(GetDlgItem(kGainEdit[side]));
        return;
    }
    m_gain[side] = *gain;
    ShowFields();
    SendSettingIfChanged(*m_pKVComFile, kOwnerTag, this, "RF", kGainProperty[side], RainGainText(*gain));
}

// --- Filter options ------------------------------------------------------------------

void CDlgCalRain::OnWindFilter() {
    const int index = static_cast<CComboBox*>(GetDlgItem(kWindFilter))->GetCurSel();
    if (!m_pKVComFile || index < 0) return;
    SendSetting(*m_pKVComFile, kOwnerTag, this, "RF", "f", std::to_string(index));
}

void CDlgCalRain::OnShowAllHits() {
    if (!m_pKVComFile) return;
    SendSetting(*m_pKVComFile, kOwnerTag, this, "RF", "d", IsDlgButtonChecked(kShowAllHits) ? "Y" : "N");
}

void CDlgCalRain::ShowFilterSettings() {
    if (const std::optional<int> index = RainWindFilterIndex(m_pKVComFile->GetValue("RF", "f")))
        static_cast<CComboBox*>(GetDlgItem(kWindFilter))->SetCurSel(*index);
    CheckDlgButton(kShowAllHits, RainShowsAllHits(m_pKVComFile->GetValue("RF", "d")) ? 1 : 0);
}

void CDlgCalRain::OnStop() {
    if (GetDlgItemText(kStop) == "Stop") {
        SetDlgItemText(kStop, "Start");
        m_stopped = 1;
    } else {
        SetDlgItemText(kStop, "Stop");
        m_stopped = 0;
    }
    CalcGain(kPositive);
    CalcGain(kNegative);
}

// --- Closing --------------------------------------------------------------------------

// Close, Escape and WM_CLOSE: the filter options go back to their defaults,
// then the close wait restores the protocol letter and ends the dialog.
void CDlgCalRain::OnCancel() {
    if (!m_pKVComFile || !m_pKVComFile->IsConnected() || m_offline) {
        EndDialog(IDCANCEL);
        return;
    }
    if (IsOwnerWaiting()) return;  // the close wait runs already
    // A link that came back with another unit on it: what the dialog saved
    // is not that unit's, and nothing of it is written.
    if (!IsLinkToUnit(*m_pKVComFile, m_unit)) {
        EndDialog(IDCANCEL);
        return;
    }
    KVComFile& engine = *m_pKVComFile;
    FreeFirstPending(engine, "TR");
    engine.SetValue("RF", "d", "N", CHANGE_IF_DIFFERENT);
    engine.SetValue("RF", "f", "0", CHANGE_IF_DIFFERENT);
    engine.SendSettings(kOwnerTag, GetSafeHwnd(), kRequestId, "RF");
    // A close wait that a lost link stopped starts again on the new link,
    // without the calibration notes a second time.
    const bool firstClose = !m_closing;
    m_closing = 1;
    m_restoreSent = 0;
    m_testModeAwaited.Forget();
    StartOwnerWait(kRequestId, kOwnerPollMs);
    EnableControl(kClose, false);
    const bool gainChanged = engine.GetValue("RF", "p") != m_startPositive || engine.GetValue("RF", "n") != m_startNegative;
    if (firstClose && gainChanged) RunCalibrationNotes();
}

void CDlgCalRain::RunCalibrationNotes() {
    CDlgCalData notes(nullptr);
    notes.m_pKVComFile = m_pKVComFile;
    notes.DoModal();
}

void CDlgCalRain::OnOwnerFree(int) {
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
    SendTestModeBack(*m_pKVComFile, kOwnerTag, this, m_startMode, m_testModeAwaited, again ? CHANGE_ALWAYS : CHANGE_IF_DIFFERENT);
    StartOwnerWait(kRequestId, kOwnerPollMs);
}

// The engine has dropped the listener and the pending requests. A close
// wait stops; Close is enabled again, so that it ends the dialog at once
// (a later link-up closes the dialog through it too).
void CDlgCalRain::OnDisconnected() {
    StopOwnerWait();
    for (int id : {kWindFilter, kShowAllHits, kStoreButton[kPositive], kStoreButton[kNegative]}) EnableControl(id, false);
    if (m_closing) EnableControl(kClose, true);
}

void CDlgCalRain::OnDestroy() {
    if (m_pKVComFile) m_pKVComFile->CancelMessages("TR", kOwnerTag);
    CKVOwnerDlg::OnDestroy();
}

// Enter in a target or gain field computes as leaving the field does; the
// dialog ends only through Close.
void CDlgCalRain::OnOK() {
    const CWnd* focus = GetFocus();
    for (Side side : {kPositive, kNegative}) {
        if (focus == GetDlgItem(kTargetEdit[side])) {
            ReadFields();
            CalcGain(side);
        } else if (focus == GetDlgItem(kGainEdit[side])) {
            ReadFields();
            CalcTarget(side);
        }
    }
}

// --- Lists -------------------------------------------------------------------------------

// Each selected amplitude row with the offset row of the same index.
void CDlgCalRain::CopySelectedRows() {
    const std::vector<int> selected = SelectedRows(m_amplitudes);
    if (selected.empty() || SelectedRows(m_offsets).empty()) return;
    std::vector<std::vector<std::string>> rows;
    for (int row : selected) {
        std::vector<std::string> cells = RowCells(m_amplitudes, row, 0, ColumnCount(m_amplitudes));
        const std::vector<std::string> offsets = RowCells(m_offsets, row, 0, ColumnCount(m_offsets));
        cells.insert(cells.end(), offsets.begin(), offsets.end());
        rows.push_back(std::move(cells));
    }
    CopyToClipboard(this, ReplaceDecimalPoints(JoinCopiedRows(rows), GetDecimalSeparator()));
}

void CDlgCalRain::SynchVScroll(int listNumber, UINT code, UINT pos, CScrollBar* bar) {
    const std::array<CKVSynchListCtrl*, 2> lists = {&m_amplitudes, &m_offsets};
    SynchPartnerVScroll(lists, listNumber, code, pos, bar);
}

void CDlgCalRain::SynchHScroll(int listNumber, UINT code, UINT pos, CScrollBar* bar) {
    const std::array<CKVSynchListCtrl*, 2> lists = {&m_amplitudes, &m_offsets};
    SynchPartnerHScroll(lists, listNumber, code, pos, bar);
}

void CDlgCalRain::SynchSelection(int listNumber) {
    const std::array<CKVSynchListCtrl*, 2> lists = {&m_amplitudes, &m_offsets};
    if (listNumber < 1 || listNumber > 2) return;
    SynchPartnerSelection(lists, listNumber);
    m_listClicked = true;
}

// --- Messages ---------------------------------------------------------------------------

void CDlgCalRain::EnableControl(int id, bool enable) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

BOOL CDlgCalRain::OnHelpInfo(HELPINFO* info) {
    ShowPopupHelp(info, kHelpTopics);
    return TRUE;
}

BOOL CDlgCalRain::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (OnResultListMessage(this, msg, wParam, lParam, {kAmplitudesList, kOffsetsList}, [this] { CopySelectedRows(); },
                            result))
        return TRUE;
    switch (msg) {
    case WM_KV_VALUE_ENTERED:
        *result = 0;
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        for (Side side : {kPositive, kNegative}) {
            if (id == kTargetEdit[side] && code == EN_KILLFOCUS) {
                ReadFields();
                CalcGain(side);
                return TRUE;
            }
            if (id == kGainEdit[side] && code == EN_KILLFOCUS) {
                ReadFields();
                CalcTarget(side);
                return TRUE;
            }
            if (id == kStoreButton[side] && code == BN_CLICKED) {
                StoreGain(side);
                return TRUE;
            }
        }
        if (id == kSamples && code == CBN_KILLFOCUS) {
            UpdateAverages();
            CalcGain(kPositive);
            CalcGain(kNegative);
            return TRUE;
        }
        if (id == kWindFilter && code == CBN_SELCHANGE) {
            OnWindFilter();
            return TRUE;
        }
        if (code == BN_CLICKED) {
            switch (id) {
            case kShowAllHits: OnShowAllHits(); return TRUE;
            case kStop: OnStop(); return TRUE;
            case kCalculate: OnCalculate(); return TRUE;
            }
        }
        break;
    }
    }
    return CKVOwnerDlg::OnWndMsg(msg, wParam, lParam, result);
}
