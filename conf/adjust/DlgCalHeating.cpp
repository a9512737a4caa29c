/*
 * Runs a live test of the heating temperatures and stores a correction and three limits in the
 * device. On opening, the dialog saves the device's unit, protocol, intervals and report settings,
 * changes them for the test and queues polls; the answers come back through OnCommandDone, which
 * gathers Ta, Tp and Th into rows. Closing takes several steps: OnCloseButton puts the saved
 * settings back and waits for the requests, OnOwnerFree then restores the protocol and waits once
 * more before the dialog ends. A dialog opened without a link neither stores nor restores, even if
 * the link comes up later.
 */
#include "conf/adjust/DlgCalHeating.h"

#include <cstdlib>

#include "conf/KVHeronApp.h"
#include "conf/adjust/DlgCalData.h"
#include "conf/adjust/heating_rules.h"
#include "conf/adjust/test_run_rules.h"
#include "conf/adjust/test_runs.h"
#include "conf/adjust/voltage_cal_rules.h"
#include "engine/KVMessages.h"
#include "platform/msgbox.h"

using namespace plat;

namespace {

constexpr int kCorrection = 1500, kCorrectionSpin = 1259, kUpper = 1563, kUpperSpin = 1255;
constexpr int kMiddle = 1556, kMiddleSpin = 1257, kLower = 1558, kLowerSpin = 1258;
constexpr int kList = 1551, kSlider = 1532, kInterval = 1535, kIntervalId = 120;
constexpr int kStoreLimits = 6, kStore = 5, kClose = 4;
constexpr const char* kOwnerTag = "CALHEAT";
constexpr const char* kIntervalName = "HeatTestInterval";
constexpr int kRequestId = 3;  // the settings requests that the close wait waits for
constexpr int kRegistrationId = 1;
constexpr UINT kCloseWaitMs = 1000;
constexpr int kPictureX = 386, kPictureY = 125;
// CancelPolls goes through all of these whatever the last plan queued, so nothing has to remember
// which codes are running.
const char* const kPollKeys[] = {"R2", "R5", "RC2", "RC5", "r2", "r5"};
constexpr const char* kOutOfRange = "Given value is out of range.";

const std::vector<HelpTopic> kHelpTopics = {
    {1623, 141, 1623},
    {1624, 141, 1624},
    {1717, 141, kCorrection},
    {kCorrection, 141, kCorrection},
    {kCorrectionSpin, 141, kCorrection},
    {1810, 141, kCorrection},
    {1811, 141, 1811},
    {1718, 141, 1718},
    {1719, 141, 1719},
    {1720, 141, 1720},
    {1662, 141, 1662},
    {kUpper, 141, kUpper},
    {kMiddle, 141, kUpper},
    {kLower, 141, kUpper},
    {kUpperSpin, 141, kUpper},
    {kMiddleSpin, 141, kUpper},
    {kLowerSpin, 141, kUpper},
    {1721, 141, kUpper},
    {1722, 141, kUpper},
    {1723, 141, kUpper},
    {kList, 141, kList},
    {1716, 141, kSlider},
    {kSlider, 141, kSlider},
    {kInterval, 141, kSlider},
    {kStoreLimits, 157, 1843},
    {kStore, 157, 1843},
    {kClose, 157, 1844},
};

}  // namespace

CDlgCalHeating::CDlgCalHeating(CWnd* parent) : CKVOwnerDlg(kTemplateId, parent, kOwnerTag, kRegistrationId) {
    // Loaded before the window exists, so the first OnPaint already has a picture to draw.
    LoadPicture(kHeatPictureEmpty);
}

void CDlgCalHeating::DoDataExchange(CDataExchange* dx) {
    CKVOwnerDlg::DoDataExchange(dx);
    DDX_Control(dx, kCorrection, m_correction);
    DDX_Control(dx, kCorrectionSpin, m_correctionSpin);
    DDX_Control(dx, kUpper, m_upper);
    DDX_Control(dx, kUpperSpin, m_upperSpin);
    DDX_Control(dx, kMiddle, m_middle);
    DDX_Control(dx, kMiddleSpin, m_middleSpin);
    DDX_Control(dx, kLower, m_lower);
    DDX_Control(dx, kLowerSpin, m_lowerSpin);
    DDX_Control(dx, kList, m_list);
    DDX_Control(dx, kSlider, m_slider);
    DDX_Control(dx, kInterval, m_interval);
}

void CDlgCalHeating::LoadPicture(int id) {
    // m_pictureId follows only a load that succeeded, so a failed one leaves the earlier id in
    // place.
    if (m_picture.LoadFromResource(static_cast<UINT>(id), "GIF")) m_pictureId = id;
}

// Settings requests all carry kRequestId, the id that the close wait is started with. The polls
// are queued with id 0 instead, so they stay apart from it. There is no null check here: callers
// must have an engine.
void CDlgCalHeating::Send(const char* code) { m_pKVComFile->SendSettings(kOwnerTag, GetSafeHwnd(), kRequestId, code); }

BOOL CDlgCalHeating::OnInitDialog() {
    CKVOwnerDlg::OnInitDialog();
    const bool connected = m_pKVComFile && m_pKVComFile->IsConnected();
    if (m_pKVComFile) {
        // Both intervals are read before StartHeatTest can overwrite them, as OnCloseButton
        // compares against them and writes them back. An empty value is kept as 0.
        m_savedPtuInterval = std::atoi(m_pKVComFile->GetValue("TU", "I").c_str());
        m_savedSupervisorInterval = std::atoi(m_pKVComFile->GetValue("SU", "I").c_str());
    }
    CRect outer;
    m_list.GetWindowRect(&outer);
    const int w = outer.Width();
    // A list 300 wide gets columns of 94, 94 and 93, together 281, which leaves 19 for the border
    // and a scroll bar. The degree sign and the C are separate literals because C is a hex digit:
    // written together, the escape would swallow it.
    SetUpResultList(m_list, {{"Ta [\xB0" "C]", w / 3 - 6}, {"Tp [\xB0" "C]", w / 3 - 6}, {"Th [\xB0" "C]", w / 3 - 7}});
    if (CKVHeronApp* app = GetKVHeronApp())
        for (int id : {1623, 1624})
            if (CWnd* box = GetDlgItem(id)) box->SetFont(app->GetCaptionFont());

    m_interval.SetSlider(this, kSlider);
    m_interval.SetID(kIntervalId);
    m_slider.SetRange(3, 15);
    std::string interval = ReadTestInterval(kIntervalName);
    if (!interval.empty()) {
        m_interval.SetWindowText(interval);
        m_slider.ParseTime(interval);
        m_interval.SetWindowText(interval);
    }
    // The owner is registered before SetUpDeviceForTest sends the first request under its tag.
    RegisterOwner();

    // Fixed for the dialog's whole life. If the link comes up later, the device's settings were
    // never saved or prepared, so CanStore and OnCloseButton still treat the dialog as having no
    // link.
    m_openedDisconnected = !connected;
    if (connected) {
        SetUpDeviceForTest();
    } else {
        for (int id : {kStore, kStoreLimits, kSlider, kInterval, kCorrection, kLower, kMiddle, kUpper, kCorrectionSpin,
                       kLowerSpin, kMiddleSpin, kUpperSpin})
            EnableControl(id, false);
    }
    // Has to follow SetUpDeviceForTest: the plan is made from the protocol letter and from
    // m_ptuActive, which are both set there.
    if (connected) StartHeatTest();
    ShowHeatingState(false, "");
    if (CWnd* close = GetDlgItem(kClose)) GotoDlgCtrl(close);
    // FALSE, because the focus was put on Close here and the dialog manager must not move it.
    return FALSE;
}

// The device reports in degrees Celsius, polled, with the heating
// temperatures in its PTU and supervisor messages.
void CDlgCalHeating::SetUpDeviceForTest() {
    KVComFile& engine = *m_pKVComFile;
    // The unit is remembered before it is overwritten. With "C" already set nothing is sent, and
    // OnCloseButton has no unit to put back.
    m_savedUnit = engine.GetValue("TU", "T");
    if (m_savedUnit != "C") {
        engine.SetValue("TU", "T", "C", CHANGE_IF_DIFFERENT);
        Send("TU");
    }
    m_savedProtocol = engine.GetValue("XU", "M");
    // Remembers which unit was on the link while the settings were saved, so that OnCloseButton
    // can refuse to write them to a different one.
    m_unit = UnitOnLink(engine);
    engine.SetValue("XU", "M", "P", CHANGE_IF_DIFFERENT);
    Send("XU");
    // Decides how rows are completed: when it is 0, no Ta and Tp are waited for and each R5 or r5
    // answer makes a row of its own.
    m_ptuActive = engine.GetCommandState("R2", false);

    struct Pair {
        CNumSpinCtrl& spin;
        CNumEdit& edit;
        double min, max;
    } pairs[] = {{m_upperSpin, m_upper, -100.0, 100.0},
                 {m_middleSpin, m_middle, -100.0, 100.0},
                 {m_lowerSpin, m_lower, -100.0, 100.0},
                 {m_correctionSpin, m_correction, -50.0, 60.0}};
    for (Pair& p : pairs) {
        p.spin.SetBuddy(&p.edit);
        p.spin.SetRange(p.min, p.max);
        p.spin.SetStep(0.1);
        p.edit.SetKeepsInvalidText(true);  // Store refuses what was typed
    }
    // The three limits exist only with this option. Without it their fields are emptied and
    // disabled, while the correction below is shown either way.
    if (engine.IsParameterSelected("XF", 8, true)) {
        m_upper.SetWindowText(engine.GetValue("SF", "h"));
        m_middle.SetWindowText(engine.GetValue("SF", "m"));
        m_lower.SetWindowText(engine.GetValue("SF", "l"));
    } else {
        for (CNumEdit* edit : {&m_upper, &m_middle, &m_lower}) edit->SetWindowText("");
        for (int id : {kUpper, kMiddle, kLower, kUpperSpin, kMiddleSpin, kLowerSpin}) EnableControl(id, false);
    }
    m_correction.SetWindowText(engine.GetValue("SF", "t"));

    // Each call edits the report text and tells whether the position was zero. The flags make
    // OnCloseButton lower just the positions raised here and leave those that were already on.
    std::string ptuReport = engine.GetValue("TU", "R");
    m_ptuPos2WasZero = RaiseReportPosition(ptuReport, 2);
    m_ptuPos1WasZero = RaiseReportPosition(ptuReport, 1);
    engine.SetValue("TU", "R", ptuReport, CHANGE_IF_DIFFERENT);
    Send("TU");
    std::string supReport = engine.GetValue("SU", "R");
    m_supPos0WasZero = RaiseReportPosition(supReport, 0);
    if (m_supPos0WasZero) {
        engine.SetValue("SU", "R", supReport, CHANGE_IF_DIFFERENT);
        Send("SU");
    }
}

void CDlgCalHeating::CancelPolls() {
    for (const char* key : kPollKeys) m_pKVComFile->CancelMessages(key, kOwnerTag);
}

void CDlgCalHeating::StartHeatTest() {
    std::string text;
    m_interval.GetWindowText(text);
    // An interval that can't be read leaves the running polls as they are, since nothing has been
    // cancelled yet.
    if (m_slider.ParseTime(text) < 0) return;
    m_interval.SetWindowText(text);
    const int seconds = m_slider.GetNumberValue();
    // The old polls go before the new ones are queued; otherwise a changed interval would add a
    // second set beside the first.
    CancelPolls();
    const HeatTestPlan plan = PlanHeatTest(m_pKVComFile->GetValue("XU", "M"), m_ptuActive != 0);
    if (plan.setsIntervals) {
        const std::string value = std::to_string(seconds);
        m_pKVComFile->SetValue("TU", "I", value, CHANGE_IF_DIFFERENT);
        Send("TU");
        m_pKVComFile->SetValue("SU", "I", value, CHANGE_IF_DIFFERENT);
        Send("SU");
    }
    for (const std::string& code : plan.codes)
        m_pKVComFile->QueueCommand(kOwnerTag, GetSafeHwnd(), 0, plan.kind, seconds, code);
}

void CDlgCalHeating::OnCommandDone(WPARAM commandId) {
    if (!m_pKVComFile) return;
    const std::string name = AnsweredCode(*m_pKVComFile, commandId);
    // With PTU active the rows are made here, not at the R5 answer. After R2, R5, R2 the first R2
    // finds no Th and adds nothing, R5 only records Th, and the second R2 adds a row from its own
    // Ta and Tp and that Th.
    if (name == "R2" || name == "r2") {
        m_ta = m_pKVComFile->GetValue(name, "Ta");
        m_tp = m_pKVComFile->GetValue(name, "Tp");
        m_taArrived = m_tpArrived = true;
        AddResultRow();
    } else if (name == "R5" || name == "r5") {
        ShowHeatingState(true, name);
        m_th = m_pKVComFile->GetValue(name, "Th");
        m_thArrived = true;
        if (m_ptuActive == 0) AddResultRow();
    } else if (name == "SU") {
        EnableControl(kStoreLimits, true);
    } else if (name == "SF") {
        EnableControl(kStore, true);
        // The fields take over the device's values, so they count as unchanged at the next Store
        // unless the user edits them.
        m_upper.SetValue(std::atof(m_pKVComFile->GetValue("SF", "h").c_str()));
        m_middle.SetValue(std::atof(m_pKVComFile->GetValue("SF", "m").c_str()));
        m_lower.SetValue(std::atof(m_pKVComFile->GetValue("SF", "l").c_str()));
    }
}

void CDlgCalHeating::AddResultRow() {
    // Without PTU answers the first two cells show a dash and count as arrived, so Th alone
    // completes the row.
    if (m_ptuActive == 0) {
        m_ta = m_tp = "-";
        m_taArrived = m_tpArrived = true;
    }
    if (!(m_taArrived && m_tpArrived && m_thArrived)) return;
    // All three flags are cleared together, so every value has to arrive anew before the next row.
    m_taArrived = m_tpArrived = m_thArrived = false;
    AppendResultRow(m_list, m_ta, {m_tp, m_th});
}

void CDlgCalHeating::ShowHeatingState(bool answered, const std::string& name) {
    if (!m_pKVComFile || !m_pKVComFile->IsConnected()) {
        LoadPicture(kHeatPictureEmpty);
    } else if (answered) {
        // A result of 0 means no picture for this state, and the one shown before stays.
        if (const int picture = HeatingStatePicture(m_pKVComFile->GetValue2(name, "Vh"))) LoadPicture(picture);
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CDlgCalHeating::OnPaint() {
    CPaintDC dc(this);
    // The size must be fitted to the device context first, because the width and height passed to
    // Draw are read after it.
    m_picture.UpdateSizeForDC(&dc);
    m_picture.Draw(&dc, kPictureX, kPictureY, m_picture.GetWidth(), m_picture.GetHeight(), 0, 0);
}

bool CDlgCalHeating::CanStore() const { return !m_openedDisconnected && m_pKVComFile && m_pKVComFile->IsConnected(); }

bool CDlgCalHeating::HasHeatingOption() const { return m_pKVComFile->IsParameterSelected("XF", 8, true) != 0; }

HeatField CDlgCalHeating::ReadField(CNumEdit& edit, const char* id) {
    double min = 0, max = 0;
    edit.GetRange(min, max);
    return ReadHeatField(edit.GetWindowText(), m_pKVComFile->GetValue("SF", id), min, max);
}

// Returns true when the field was refused, after the message and with the focus on that field.
// RefuseLimits chains its calls with ||, so it stops at the first bad limit and shows one message,
// not three.
bool CDlgCalHeating::Refuse(CNumEdit& edit, const HeatField& field) {
    if (field.state != HeatFieldState::Refused) return false;
    AfxMessageBox(kOutOfRange, MB_OK);
    GotoDlgCtrl(&edit);
    return true;
}

bool CDlgCalHeating::RefuseLimits() {
    if (!HasHeatingOption()) return false;
    return Refuse(m_upper, ReadField(m_upper, "h")) || Refuse(m_middle, ReadField(m_middle, "m")) ||
           Refuse(m_lower, ReadField(m_lower, "l"));
}

// Writes the number into the dictionary only; StoreLimits does the sending. The field is rewritten
// in the stored form first, so a value that differs just in its spelling compares equal and
// returns false. m_settingsChanged stays set from the first real change on, and OnDestroy uses it
// to open the calibration notes.
bool CDlgCalHeating::StoreNumber(CNumEdit& edit, double value, const char* id) {
    const std::string text = HeatNumberText(value);
    edit.SetWindowText(text);
    if (text == m_pKVComFile->GetValue("SF", id)) return false;
    m_settingsChanged = 1;
    m_pKVComFile->SetValue("SF", id, text, CHANGE_IF_DIFFERENT);
    return true;
}

// A field that still shows the device's value is neither checked nor
// written; any other must hold a number within its range, or nothing is sent.
void CDlgCalHeating::OnStore() {
    if (!CanStore()) return;
    const HeatField correction = ReadField(m_correction, "t");
    // Everything is checked before the first write, so a bad lower limit also keeps a good
    // correction from being stored.
    if (Refuse(m_correction, correction) || RefuseLimits()) return;
    if (correction.state == HeatFieldState::Given && StoreNumber(m_correction, *correction.number, "t"))
        EnableControl(kStore, false);
    // Must run even when no limit changed, because it sends the SF request that carries the
    // correction too.
    StoreLimits();
}

void CDlgCalHeating::StoreLimits() {
    // The limits are checked here as well, since the button for the limits calls this method
    // without going through OnStore.
    if (!CanStore() || RefuseLimits()) return;
    // Limits of a device without the heating option are neither shown nor stored.
    if (HasHeatingOption()) {
        // All three fields are read before any is written, as StoreNumber changes both the field's
        // text and the dictionary value that ReadField compares.
        const HeatLimitsToStore limits =
            PlanHeatLimits(ReadField(m_upper, "h"), ReadField(m_middle, "m"), ReadField(m_lower, "l"));
        if (limits.upper) StoreNumber(m_upper, *limits.upper, "h");
        if (limits.middle) StoreNumber(m_middle, *limits.middle, "m");
        if (limits.lower) StoreNumber(m_lower, *limits.lower, "l");
    }
    if (m_settingsChanged) {
        Send("SF");
        EnableControl(kStoreLimits, false);
    }
}

void CDlgCalHeating::OnCloseButton() {
    if (IsOwnerWaiting()) return;  // the close wait runs already (WM_CLOSE or a link-up during it)
    // Saved ahead of the link checks, so the test interval is kept for the next opening even when
    // the device can't be reached.
    SaveTestInterval(kIntervalName, GetDlgItemText(kInterval));
    if (!m_pKVComFile || !m_pKVComFile->IsConnected() || m_openedDisconnected) {
        EndDialog(IDOK);
        return;
    }
    // A link that came back with another unit on it: what the dialog saved
    // is not that unit's, and nothing of it is written.
    if (!IsLinkToUnit(*m_pKVComFile, m_unit)) {
        EndDialog(IDOK);
        return;
    }
    // Both buttons go off for the length of the wait. OnDisconnected turns Close on again, so a
    // lost link can't lock the user in.
    EnableControl(kStore, false);
    EnableControl(kClose, false);
    // The polls stop before the intervals and reports they depend on are put back.
    CancelPolls();
    KVComFile& engine = *m_pKVComFile;
    // An interval is written back only if it differs: saved 10 and now 5 sends 10, while saved 5
    // and now 5 sends nothing here.
    if (std::atoi(engine.GetValue("TU", "I").c_str()) != m_savedPtuInterval) {
        engine.SetValue("TU", "I", std::to_string(m_savedPtuInterval), CHANGE_IF_DIFFERENT);
        Send("TU");
    }
    if (std::atoi(engine.GetValue("SU", "I").c_str()) != m_savedSupervisorInterval) {
        engine.SetValue("SU", "I", std::to_string(m_savedSupervisorInterval), CHANGE_IF_DIFFERENT);
        Send("SU");
    }
    // Changes the dictionary only; the unit travels with the TU request sent below.
    if (m_savedUnit != "C") engine.SetValue("TU", "T", m_savedUnit, CHANGE_IF_DIFFERENT);
    std::string ptuReport = engine.GetValue("TU", "R");
    if (m_ptuPos2WasZero) LowerReportPosition(ptuReport, 2);
    if (m_ptuPos1WasZero) LowerReportPosition(ptuReport, 1);
    engine.SetValue("TU", "R", ptuReport, CHANGE_IF_DIFFERENT);
    std::string supReport = engine.GetValue("SU", "R");
    if (m_supPos0WasZero) LowerReportPosition(supReport, 0);
    engine.SetValue("SU", "R", supReport, CHANGE_IF_DIFFERENT);
    Send("TU");
    Send("SU");
    CancelOwner();
    // Reset before the wait starts, because OnOwnerFree uses it to tell the first free report from
    // the second.
    m_closeStep = 0;
    StartOwnerWait(kRequestId, kCloseWaitMs);
}

void CDlgCalHeating::OnTimer(UINT_PTR id) {
    // The registration is gone during the close wait, so a lost link shows
    // here: the wait stops and Close ends the dialog at once.
    if (IsOwnerWaitTimer(id) && !m_pKVComFile->IsConnected()) {
        OnDisconnected();
        return;
    }
    CKVOwnerDlg::OnTimer(id);
}

// The close wait found the requests answered: the protocol letter goes back
// last, and its answer ends the dialog.
void CDlgCalHeating::OnOwnerFree(int) {
    if (NextCloseWaitAction(true, m_closeStep) == CloseWaitAction::End) {
        EndDialog(IDOK);
        return;
    }
    m_pKVComFile->SetValue("XU", "M", m_savedProtocol, CHANGE_IF_DIFFERENT);
    Send("XU");
    StartOwnerWait(kRequestId, kCloseWaitMs);
}

// Stopping the wait is what lets Close work again: OnCloseButton returns at once while a wait
// runs, and without a link it then goes straight to EndDialog.
void CDlgCalHeating::OnDisconnected() {
    for (int id : {kStore, kSlider, kInterval}) EnableControl(id, false);
    EnableControl(kClose, true);
    StopOwnerWait();
}

void CDlgCalHeating::OnDestroy() {
    CKVOwnerDlg::OnDestroy();
    // The notes open only after a change was stored in this dialog and while the link is still up.
    // This window is already being destroyed, which is why RunCalibrationNotes passes no parent.
    if (m_pKVComFile && m_pKVComFile->IsConnected() && !m_openedDisconnected && m_settingsChanged) RunCalibrationNotes();
}

void CDlgCalHeating::RunCalibrationNotes() {
    CDlgCalData notes(nullptr);
    notes.m_pKVComFile = m_pKVComFile;
    notes.DoModal();
}

void CDlgCalHeating::OnCopy() {
    std::vector<std::vector<std::string>> rows;
    const int columns = ColumnCount(m_list);
    for (int row : SelectedRows(m_list)) rows.push_back(RowCells(m_list, row, 0, columns));
    // Decimal points are replaced after the rows are joined, so one pass covers all the cells.
    CopyToClipboard(this, ReplaceDecimalPoints(JoinCopiedRows(rows), GetDecimalSeparator()));
}

void CDlgCalHeating::EnableControl(int id, bool enable) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

// Enter, Escape and the window's close box all take the path of the Close button, so none of them
// can skip putting the device's settings back.
void CDlgCalHeating::OnOK() { OnCloseButton(); }
void CDlgCalHeating::OnCancel() { OnCloseButton(); }
void CDlgCalHeating::OnClose() { OnCloseButton(); }

BOOL CDlgCalHeating::OnHelpInfo(HELPINFO* info) {
    ShowPopupHelp(info, kHelpTopics);
    return TRUE;
}

BOOL CDlgCalHeating::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The list's messages are offered first; what it handles, such as a copy, doesn't reach the
    // switch or the base class.
    if (OnResultListMessage(this, msg, wParam, lParam, {kList}, [this] { OnCopy(); }, result)) return TRUE;
    switch (msg) {
    case WM_KV_VALUE_ENTERED:
        // Without a link the entered interval is still taken as handled, but no test is started.
        if (wParam == static_cast<WPARAM>(kIntervalId) && m_pKVComFile && m_pKVComFile->IsConnected()) StartHeatTest();
        *result = 0;
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kStore) {
            OnStore();
            return TRUE;
        }
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kStoreLimits) {
            StoreLimits();
            return TRUE;
        }
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kClose) {
            OnCloseButton();
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Sent when the mouse lets go of the slider, so a drag commits one interval at its end
        // instead of one for each position passed.
        if (header->idFrom == static_cast<UINT_PTR>(kSlider) && header->code == NM_RELEASEDCAPTURE) {
            m_interval.CommitValue();
            return TRUE;
        }
        break;
    }
    }
    return CKVOwnerDlg::OnWndMsg(msg, wParam, lParam, result);
}
