#include "conf/adjust/DlgCalWinds.h"

#include <array>
#include <cstdio>
#include <vector>

#include "conf/adjust/DlgCalData.h"
#include "conf/adjust/DlgStoreZeroWind.h"
#include "conf/adjust/test_runs.h"
#include "controls/scroll_rules.h"
#include "engine/KVMessages.h"
#include "platform/gui/gdi.h"

using namespace plat;

namespace {

constexpr const char* kOwnerTag = "CALWIND";
constexpr int kRegistrationId = 2;
constexpr int kRestoreId = 1;  // the requests that each restore stage waits for
constexpr int kDuration = 1534, kDurationSlider = 1531, kInterval = 1834, kIntervalSlider = 1833;
constexpr int kStop = 1536, kZeroWind = 1400, kClose = 1647, kFakeDefault = 1675;
constexpr int kDetectIds[6] = {1503, 1504, 1509, 1513, 1505, 1506};
constexpr int kNeDropDownTopItem = 9;  // "70"
constexpr const char* kDetectProps[6] = {"a", "b", "x", "y", "u", "v"};
constexpr int kTransducerIds[4] = {1514, 1510, 1511, 1512};
constexpr const char* kTransducerLetters = "ANES";
// Buttons of SetPulseLength 1..5 and their letters.
constexpr int kPulseIds[5] = {1516, 1515, 1517, 1519, 1520};
constexpr const char* kPulseLetters = "NASET";
constexpr const char* kCopiedProps[13] = {"a", "b", "x", "y", "u", "v", "l", "0", "1", "2", "3", "4", "5"};
constexpr int kTimeSliderStart = 1;
// Enter in a detect-level box sends the boxes in this order: SN, SE, NS, NE, ES, EN.
constexpr int kEnterOrder[6] = {2, 5, 3, 0, 4, 1};

const std::vector<HelpTopic> kHelpTopics = {
    {1282, 140, 1282}, {1750, 140, 1750}, {1754, 140, 1503}, {1503, 140, 1503}, {1755, 140, 1504},
    {1504, 140, 1504}, {1751, 140, 1751}, {1756, 140, 1509}, {1509, 140, 1509}, {1757, 140, 1513},
    {1513, 140, 1513}, {1752, 140, 1752}, {1753, 140, 1505}, {1505, 140, 1505}, {1758, 140, 1506},
    {1506, 140, 1506}, {1412, 140, 1412}, {1514, 140, 1514}, {1510, 140, 1510}, {1511, 140, 1511},
    {1512, 140, 1512}, {1416, 140, 1416}, {1516, 140, 1516}, {1515, 140, 1515}, {1517, 140, 1517},
    {1520, 140, 1520}, {1519, 140, 1519}, {1761, 140, 1531}, {1531, 140, 1531}, {1534, 140, 1531},
    {1536, 139, 1534}, {1762, 140, 1833}, {1833, 140, 1833}, {1834, 140, 1833}, {1400, 140, 1400},
    {1647, 157, 1844}, {1291, 140, 1291}, {1109, 140, 1109}, {1112, 140, 1112}, {1115, 140, 1115},
};

std::vector<ResultColumn> WindColumns(const char* first, const char* second, int width) {
    const int w = width / 8;
    return {{first, w},       {"Hits", w - 18}, {"Error", w - 8}, {"Peak [mV]", w + 13},
            {second, w},      {"Hits", w - 18}, {"Error", w - 4}, {"Peak [mV]", w + 12}};
}

std::vector<const char*> WtIds(int first) {
    static const char* const kIds[24] = {"W1",  "W2",  "W3",  "W4",  "W5",  "W6",  "W7",  "W8",
                                         "W9",  "W10", "W11", "W12", "W13", "W14", "W15", "W16",
                                         "W17", "W18", "W19", "W20", "W21", "W22", "W23", "W24"};
    return std::vector<const char*>(kIds + first - 1, kIds + first + 7);
}

void RunCalibrationNotes(KVComFile* engine) {
    CDlgCalData notes(nullptr);
    notes.m_pKVComFile = engine;
    notes.DoModal();
}

}  // namespace

CDlgCalWinds::CDlgCalWinds(CWnd* parent)
    : CKVOwnerDlg(kTemplateId, parent, kOwnerTag, kRegistrationId), m_runCalibrationNotes(RunCalibrationNotes) {
    m_picture.LoadFromResource(241, "GIF");
}

CDlgCalWinds::~CDlgCalWinds() = default;

void CDlgCalWinds::DoDataExchange(CDataExchange* dx) {
    CKVOwnerDlg::DoDataExchange(dx);
    for (int i = 0; i < 6; ++i) DDX_Control(dx, kDetectIds[i], m_detect[i]);
    DDX_Control(dx, kDurationSlider, m_durationSlider);
    DDX_Control(dx, kDuration, m_durationEdit);
    DDX_Control(dx, kIntervalSlider, m_intervalSlider);
    DDX_Control(dx, kInterval, m_intervalEdit);
}

BOOL CDlgCalWinds::OnInitDialog() {
    m_sendingEnabled = 0;
    CKVOwnerDlg::OnInitDialog();
    m_paused = 0;
    SetUpTiming();
    SetUpLists();
    if (m_pKVComFile && m_pKVComFile->IsConnected()) {
        m_offline = 0;
        m_unit = UnitOnLink(*m_pKVComFile);
        StartTestRun();
        m_sendingEnabled = 1;
        ShowFactoryValues();
        for (int i = 0; i < 13; ++i) m_openingCopies[i] = m_pKVComFile->GetValue("WF", kCopiedProps[i]);
    } else {
        m_offline = 1;
        EnableSettings(false);
        GetDlgItem(kStop)->EnableWindow(FALSE);
    }
    // SetUpResultList has disabled the three headers.
    RegisterOwner();
    GotoDlgCtrl(GetDlgItem(1514));
    return FALSE;
}

// --- Test run ---------------------------------------------------------------

void CDlgCalWinds::SetUpTiming() {
    m_durationEdit.SetSlider(this, kDurationSlider);
    m_durationEdit.InitSlider();
    m_durationEdit.SetID(1);
    m_durationEdit.SetPutsBackOnLeave(true);  // a commit writes the test timing to the device
    m_durationSlider.SetRange(1, 13);
    m_durationSlider.SetPos(kTimeSliderStart);
    m_intervalEdit.SetSlider(this, kIntervalSlider);
    m_intervalEdit.InitSlider();
    m_intervalEdit.SetID(2);
    m_intervalEdit.SetPutsBackOnLeave(true);
    m_intervalSlider.SetRange(1, 15);
    m_intervalSlider.SetPos(kTimeSliderStart);
    // Each edit holds what its text shows (1 s) until a commit succeeds, so
    // a stored text that does not parse never makes a test timing of 0.
    m_durationEdit.StoreValue(m_durationSlider.PosToSeconds(kTimeSliderStart));
    m_intervalEdit.StoreValue(m_intervalSlider.PosToSeconds(kTimeSliderStart));
}

void CDlgCalWinds::SetUpLists() {
    struct {
        CKVSynchListCtrl& list;
        int id;
        int number;
        const char* first;
        const char* second;
    } const lists[] = {{m_list1109, 1109, 1, "NE [\xB5s]", "EN [\xB5s]"},
                       {m_list1115, 1115, 2, "SN [\xB5s]", "NS [\xB5s]"},
                       {m_list1112, 1112, 3, "ES [\xB5s]", "SE [\xB5s]"}};
    for (const auto& l : lists) {
        l.list.AttachDlgItem(this, l.id);
        SetUpResultList(l.list, WindColumns(l.first, l.second, ResultListWidth(l.list)));
        l.list.SetOwner(this, l.number, kSynchOwnerCalWinds);
    }
}

void CDlgCalWinds::StartTestRun() {
    m_savedAveraging = m_pKVComFile->GetValue("WU", "A");
    m_savedInterval = m_pKVComFile->GetValue("WU", "I");
    AddTestListener(*m_pKVComFile, kOwnerTag, this);
    m_savedMode = FindTestMode(*m_pKVComFile);
    m_pKVComFile->SetValue("XU", "T", "1", CHANGE_IF_DIFFERENT);
    m_pKVComFile->SetValue("XU", "M", "T", CHANGE_IF_DIFFERENT);
    Send("XU", 1);
    m_storedInterval = ReadTestInterval("WindTestInterval");
    if (!m_storedInterval.empty() && m_storedInterval != "0") m_intervalEdit.SetWindowText(m_storedInterval);
    m_intervalEdit.CommitValue();
    m_storedDuration = ReadTestInterval("WindTestDuration");
    if (!m_storedDuration.empty() && m_storedDuration != "0") m_durationEdit.SetWindowText(m_storedDuration);
    m_durationEdit.CommitValue();
}

void CDlgCalWinds::EndTestRun() {
    FreeFirstPending(*m_pKVComFile, "TR");
    SaveTestInterval("WindTestInterval", m_intervalEdit.GetValueText());
    SaveTestInterval("WindTestDuration", m_durationEdit.GetValueText());
}

void CDlgCalWinds::ApplyTestTiming() {
    if (m_timingApplied) return;
    m_pKVComFile->SetValue("WU", "A", m_durationEdit.GetValueText(), CHANGE_ALWAYS);
    m_pKVComFile->SetValue("WU", "I", m_intervalEdit.GetValueText(), CHANGE_ALWAYS);
    Send("WU", 2);
    m_timingApplied = 1;
}

void CDlgCalWinds::OnValueEntered(WPARAM id) {
    if (!m_pKVComFile) return;
    if (id == 1)
        m_pKVComFile->SetValue("WU", "A", m_durationEdit.GetValueText(), CHANGE_IF_DIFFERENT);
    else if (id == 2)
        m_pKVComFile->SetValue("WU", "I", m_intervalEdit.GetValueText(), CHANGE_IF_DIFFERENT);
    else
        return;
    if (!m_sendingEnabled) return;
    Send("WU", 1);
    Send("WF", 1);
}

void CDlgCalWinds::OnDurationReleased() {
    m_durationEdit.CommitValue();
    LimitTestDuration();
}

void CDlgCalWinds::OnIntervalReleased() {
    m_intervalEdit.CommitValue();
    LimitTestDuration();
}

void CDlgCalWinds::LimitTestDuration() {
    const int d = m_durationEdit.GetValue(), i = m_intervalEdit.GetValue();
    if (d <= 12 * i) return;
    std::string limited = std::to_string(12 * i);
    m_durationEdit.SetWindowText(limited);
    std::string text = limited;
    m_durationSlider.ParseTime(text, false);
    std::string interval = std::to_string(i);
    m_intervalSlider.ParseTime(interval, false);
}

void CDlgCalWinds::AddTestResults() {
    if (m_paused) return;
    struct {
        CKVSynchListCtrl& list;
        int first;
    } const lists[] = {{m_list1109, 1}, {m_list1115, 17}, {m_list1112, 9}};
    for (const auto& l : lists) {
        const std::vector<std::string> values = AnswerValues(*m_pKVComFile, "WT", WtIds(l.first));
        const int item = l.list.InsertItem(l.list.GetItemCount(), values[0]);
        for (int c = 1; c < 8; ++c) l.list.SetItemText(item, c, values[c]);
        const int n = l.list.GetItemCount();
        if (FollowsNewestRow(l.list.GetTopIndex(), n, l.list.GetCountPerPage())) l.list.EnsureVisible(n - 1, FALSE);
    }
    for (CListCtrl* list : {static_cast<CListCtrl*>(&m_list1112), static_cast<CListCtrl*>(&m_list1115),
                            static_cast<CListCtrl*>(&m_list1109)})
        TrimResultList(*list);
}

void CDlgCalWinds::OnStop() {
    if (GetDlgItemText(kStop) == "Stop") {
        SetDlgItemText(kStop, "Start");
        m_paused = 1;
    } else {
        SetDlgItemText(kStop, "Stop");
        m_paused = 0;
    }
}

// --- Factory settings -------------------------------------------------------

// A detect box that the user is typing in keeps the text until Enter stores
// it: an answer (to another box's Enter, a transducer's click) does not wipe
// it. Nor does an answer that brings the level the box shows: the text the
// user has selected in it stays selected, to be typed over.
void CDlgCalWinds::ShowFactoryValues() {
    for (int i : {2, 3, 4, 5, 0, 1}) {
        if (m_typed[i]) continue;
        const std::string level = m_pKVComFile->GetValue("WF", kDetectProps[i]);
        if (m_detect[i].GetWindowText() != level) m_detect[i].SetWindowText(level);
    }
    const std::string t = m_pKVComFile->GetValue("WF", "t");
    for (int b = 0; b < 4; ++b)
        if (t.size() == 1 && t[0] == kTransducerLetters[b]) static_cast<CButton*>(GetDlgItem(kTransducerIds[b]))->SetCheck(1);
    const std::string l = m_pKVComFile->GetValue("WF", "l");
    for (int b = 0; b < 5; ++b)
        if (l.size() == 1 && l[0] == kPulseLetters[b]) static_cast<CButton*>(GetDlgItem(kPulseIds[b]))->SetCheck(1);
}

void CDlgCalWinds::OnDetectSelChange(int box) {
    m_typed[box] = false;  // the choice replaces what was typed
    if (!m_pKVComFile) return;
    const int selected = m_detect[box].GetCurSel();
    const std::string value =
        selected >= 0 ? m_detect[box].GetLBText(selected) : m_pKVComFile->GetValue("WF", kDetectProps[box]);
    m_pKVComFile->SetValue("WF", kDetectProps[box], value, CHANGE_IF_DIFFERENT);
    SendDetectLevel(box);
}

void CDlgCalWinds::OnDetectEdit(int box, bool typed) {
    if (typed) m_typed[box] = true;
    SetDefID(kFakeDefault);
}

void CDlgCalWinds::OnDetectDropDown() { m_detect[0].SetTopIndex(kNeDropDownTopItem); }

// Each box's text as typed is stored and sent; the engine refuses a text
// that the device would read as a command (with its box), and the device's
// answer then shows what it holds. The texts are all read first: an answer
// that comes while a refusal's box stands rewrites the boxes, and a close
// begun meanwhile stops the rest.
void CDlgCalWinds::OnEnterDetect() {
    SetDefID(kClose);
    if (!m_pKVComFile) return;
    std::string typed[6];
    for (int box : kEnterOrder) {
        m_detect[box].GetWindowText(typed[box]);
        m_typed[box] = false;
    }
    for (int box : kEnterOrder) {
        if (m_closing) return;
        m_pKVComFile->SetValue("WF", kDetectProps[box], typed[box], CHANGE_IF_DIFFERENT);
        SendDetectLevel(box);
    }
}

void CDlgCalWinds::SetTransducers(int button) {
    if (m_pKVComFile) SendSettingIfChanged(*m_pKVComFile, kOwnerTag, this, "WF", "t", std::string(1, kTransducerLetters[button - 1]));
}

void CDlgCalWinds::SetPulseLength(int button) {
    if (m_pKVComFile) SendSettingIfChanged(*m_pKVComFile, kOwnerTag, this, "WF", "l", std::string(1, kPulseLetters[button - 1]));
}

bool CDlgCalWinds::HasFactoryChanges() {
    for (int i = 0; i < 13; ++i)
        if (i != 6 && FactoryValueToBe(i) != m_openingCopies[i]) return true;
    return false;
}

// What the device will hold once the levels sent are answered: an earlier
// level's answer that comes in meanwhile is not what the user chose last.
std::string CDlgCalWinds::FactoryValueToBe(int copied) {
    if (copied < 6 && !m_levelsOnTheirWay[copied].empty()) return m_levelsOnTheirWay[copied];
    return m_pKVComFile->GetValue("WF", kCopiedProps[copied]);
}

// The level as stored (a refused text leaves the device's) goes out.
void CDlgCalWinds::SendDetectLevel(int box) {
    m_levelsOnTheirWay[box] = m_pKVComFile->GetValue("WF", kDetectProps[box]);
    ++m_levelWritesOut;
    Send("WF", 1);
}

void CDlgCalWinds::Send(const std::string& code, int notifyId) {
    m_pKVComFile->SendSettings(kOwnerTag, GetSafeHwnd(), notifyId, code);
}

// --- Closing ----------------------------------------------------------------

void CDlgCalWinds::OnCloseButton() {
    if (!m_pKVComFile || !m_pKVComFile->IsConnected() || m_offline) {
        EndDialog(IDOK);
        return;
    }
    // A close request while the restore stages run (Esc, the close box, the
    // link coming back) is ignored: the stages end the dialog.
    if (IsOwnerWaiting()) return;
    EndTestRun();
    // A link that came back with another unit on it: what the dialog saved
    // is not that unit's, and nothing of it is written.
    if (!IsLinkToUnit(*m_pKVComFile, m_unit)) {
        EndDialog(IDOK);
        return;
    }
    const bool firstClose = !m_closing;
    m_closing = true;
    const bool notes = firstClose && HasFactoryChanges() && m_runCalibrationNotes;
    m_restoreStage = 0;
    m_restoreAwaited.Forget();
    QueueRestoreStage(CHANGE_IF_DIFFERENT);
    GetDlgItem(kClose)->EnableWindow(FALSE);
    // The restore stages run on while the notes stand, so the device is back
    // in its own mode however long the user takes over them; the dialog ends
    // when both are done.
    if (notes) m_runCalibrationNotes(m_pKVComFile);
}

// Each stage's settings in one request: the transducers and the pulse
// length, the protocol letter and the test bits found, the averaging.
void CDlgCalWinds::QueueRestoreStage(int change) {
    static const char* const kStageCodes[kRestoreStages] = {"WF", "XU", "WU"};
    switch (m_restoreStage) {
    case 0:
        m_pKVComFile->SetValue("WF", "l", "N", change);
        m_pKVComFile->SetValue("WF", "t", "A", change);
        break;
    case 1: SetTestModeBack(*m_pKVComFile, m_savedMode, change); break;
    default:
        m_pKVComFile->SetValue("WU", "A", m_savedAveraging, CHANGE_ALWAYS);
        m_pKVComFile->SetValue("WU", "I", m_savedInterval, CHANGE_ALWAYS);
        break;
    }
    m_restoreAwaited.Sent(kStageCodes[m_restoreStage]);
    Send(kStageCodes[m_restoreStage], kRestoreId);
    StartOwnerWait(kRestoreId, kOwnerPollMs);
}

// A stage whose request went without its answer (the engine gave it up)
// is sent again, a few times at most; then the next, the last to the end.
void CDlgCalWinds::OnOwnerFree(int) {
    // The engine dropped what was queued with the link: nothing goes out blind.
    if (!m_pKVComFile->IsConnected()) {
        OnDisconnected();
        return;
    }
    if (m_restoreAwaited.SendAgain()) {
        QueueRestoreStage(CHANGE_ALWAYS);
        return;
    }
    m_restoreAwaited.Forget();
    if (++m_restoreStage < kRestoreStages) {
        QueueRestoreStage(CHANGE_IF_DIFFERENT);
        return;
    }
    m_restoreStage = 0;
    EndDialog(IDOK);
}

void CDlgCalWinds::OnSetZeroWind() {
    CDlgStoreZeroWind zero(nullptr);
    zero.m_pList1 = &m_list1109;
    zero.m_pList2 = &m_list1112;
    zero.m_pList3 = &m_list1115;
    zero.m_pKVComFile = m_pKVComFile;
    zero.DoModal();
}

void CDlgCalWinds::OnCommandDone(WPARAM commandId) {
    if (!m_pKVComFile) return;
    const std::string code = AnsweredCode(*m_pKVComFile, commandId);
    m_restoreAwaited.Answered(code);
    if (code == "XU") ApplyTestTiming();
    else if (code == "WF") {
        if (m_levelWritesOut > 0 && --m_levelWritesOut == 0)
            for (std::string& level : m_levelsOnTheirWay) level.clear();
        ShowFactoryValues();
    }
    else if (code == "WT") AddTestResults();
}

// The engine has dropped the pending requests: a running restore stops, and
// Close ends the dialog at once again.
void CDlgCalWinds::OnDisconnected() {
    EnableSettings(false);
    m_levelWritesOut = 0;
    for (std::string& level : m_levelsOnTheirWay) level.clear();
    if (!IsOwnerWaiting()) return;
    StopOwnerWait();
    GetDlgItem(kClose)->EnableWindow(TRUE);
}

void CDlgCalWinds::EnableSettings(bool enable) {
    for (int id : {kInterval, kDuration, kDurationSlider, kIntervalSlider}) GetDlgItem(id)->EnableWindow(enable);
    for (int id : kDetectIds) GetDlgItem(id)->EnableWindow(enable);
    for (int id : kTransducerIds) GetDlgItem(id)->EnableWindow(enable);
    for (int id : kPulseIds) GetDlgItem(id)->EnableWindow(enable);
}

// The selected rows of the three lists side by side, lists 1109, 1112, 1115.
void CDlgCalWinds::CopySelectedRows() {
    std::vector<std::vector<std::string>> rows;
    for (int row : SelectedRows(m_list1109)) {
        std::vector<std::string> cells;
        for (CListCtrl* list : {static_cast<CListCtrl*>(&m_list1109), static_cast<CListCtrl*>(&m_list1112),
                                static_cast<CListCtrl*>(&m_list1115)})
            for (const std::string& cell : RowCells(*list, row, 0, ColumnCount(*list))) cells.push_back(cell);
        rows.push_back(cells);
    }
    CopyToClipboard(this, ReplaceDecimalPoints(JoinCopiedRows(rows), GetDecimalSeparator()));
}

void CDlgCalWinds::SynchVScroll(int listNumber, UINT code, UINT pos, CScrollBar* bar) {
    const std::array<CKVSynchListCtrl*, 3> lists = {&m_list1109, &m_list1115, &m_list1112};
    SynchPartnerVScroll(lists, listNumber, code, pos, bar);
}

void CDlgCalWinds::SynchHScroll(int listNumber, UINT code, UINT pos, CScrollBar* bar) {
    const std::array<CKVSynchListCtrl*, 3> lists = {&m_list1109, &m_list1115, &m_list1112};
    SynchPartnerHScroll(lists, listNumber, code, pos, bar);
}

void CDlgCalWinds::SynchSelection(int listNumber) {
    const std::array<CKVSynchListCtrl*, 3> lists = {&m_list1109, &m_list1115, &m_list1112};
    if (listNumber < 1 || listNumber > 3) return;
    SynchPartnerSelection(lists, listNumber);
    m_listClicked = true;
}

void CDlgCalWinds::OnPaint() {
    CPaintDC dc(this);
    if (!m_picture.HasPicture()) return;
    m_picture.UpdateSizeForDC(&dc);
    m_picture.Draw(&dc, 128, 88, m_picture.GetWidth(), m_picture.GetHeight(), 0, 0);
}

BOOL CDlgCalWinds::OnHelpInfo(HELPINFO* info) {
    ShowPopupHelp(info, kHelpTopics);
    return TRUE;
}

// Enter presses the default button (Close, or the hidden 1675 while a
// detect-level box is being typed in); Esc runs the close sequence.
void CDlgCalWinds::OnOK() { OnCloseButton(); }
void CDlgCalWinds::OnCancel() { OnCloseButton(); }

BOOL CDlgCalWinds::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (OnResultListMessage(this, msg, wParam, lParam, {1109, 1112, 1115}, [this] { CopySelectedRows(); }, result))
        return TRUE;
    switch (msg) {
    case WM_KV_VALUE_ENTERED:
        OnValueEntered(wParam);
        *result = 0;
        return TRUE;
    case WM_CLOSE:
        OnCloseButton();
        *result = 0;
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        for (int box = 0; box < 6; ++box)
            if (id == kDetectIds[box]) {
                if (code == CBN_SELCHANGE) OnDetectSelChange(box);
                else if (code == CBN_SETFOCUS || code == CBN_EDITCHANGE) OnDetectEdit(box, code == CBN_EDITCHANGE);
                else if (code == CBN_DROPDOWN && box == 0) OnDetectDropDown();
                else break;
                return TRUE;
            }
        if (code == BN_CLICKED) {
            for (int b = 0; b < 4; ++b)
                if (id == kTransducerIds[b]) {
                    SetTransducers(b + 1);
                    return TRUE;
                }
            for (int b = 0; b < 5; ++b)
                if (id == kPulseIds[b]) {
                    SetPulseLength(b + 1);
                    return TRUE;
                }
            switch (id) {
            case kFakeDefault: OnEnterDetect(); return TRUE;
            case kStop: OnStop(); return TRUE;
            case kZeroWind: OnSetZeroWind(); return TRUE;
            case kClose: OnCloseButton(); return TRUE;
            }
        }
        break;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == NM_RELEASEDCAPTURE && header->idFrom == static_cast<UINT_PTR>(kDurationSlider)) {
            OnDurationReleased();
            *result = 0;
            return TRUE;
        }
        if (header->code == NM_RELEASEDCAPTURE && header->idFrom == static_cast<UINT_PTR>(kIntervalSlider)) {
            OnIntervalReleased();
            *result = 0;
            return TRUE;
        }
        break;
    }
    }
    return CKVOwnerDlg::OnWndMsg(msg, wParam, lParam, result);
}
