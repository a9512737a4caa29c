/*
 * Fills the analog input controls from the connected device, switches the device to its test mode
 * and, on OK, writes back the values that changed. Each fill is followed by a snapshot of the
 * write plan it would give, and OK compares the controls with that snapshot, so the two steps must
 * stay paired. OK and Cancel both give the earlier mode back and close only after the wait for the
 * outstanding requests, in OnOwnerFree. Without a link the controls are disabled and both buttons
 * close at once.
 */
#include "conf/settings/DlgAnalogSetup.h"

#include <algorithm>

#include "conf/settings/analog_rules.h"
#include "conf/settings/settings_values.h"
#include "controls/KVMessages.h"
#include "engine/KVComFile.h"
#include "engine/KVProfile.h"

using namespace plat;

namespace {

// Goes with the requests and the listener into the engine's queue; FreeListener compares it to
// tell this dialog's listener from another's.
constexpr const char* kOwnerTag = "ANSET";
constexpr int kRegistrationId = 2;  // the owner registration and the listener
constexpr int kRequestId = 1;       // the requests that OK and Cancel wait for
constexpr UINT kWaitPeriodMs = 1000;
constexpr const char* kListenerKey = "TR";
// The notify id of the interval edit's commit (Enter), distinct from the
// numeric edits' and spins' 0 and 1.
constexpr int kIntervalNotifyId = 1562;

enum : int {
    IDC_DEFAULTS = 1565,
    IDC_INTERVAL_SLIDER = 1561,
    IDC_INTERVAL_EDIT = 1562,
    IDC_LEVEL_RANGE = 1851,
    IDC_RAIN_RESET = 1852,
};

}  // namespace

// --- CUpdateTimeSlider ----------------------------------------------------------

void CUpdateTimeSlider::HScroll(int code) {
    // The base handles the scroll first, so that the limit is taken from the position it leaves.
    CKVSlider::HScroll(code);
    UpdateAveragingLimit();
}

void CUpdateTimeSlider::UpdateAveragingLimit() {
    CWnd* parent = GetParent();
    // Without a parent, or when the control is no CNumSpinCtrl, nothing is limited.
    auto* spin = parent ? dynamic_cast<CNumSpinCtrl*>(parent->GetDlgItem(kAveragingSpinId)) : nullptr;
    if (spin) LimitSpin(*spin, PosToSeconds(GetPos()));
}

void CUpdateTimeSlider::LimitSpin(CNumSpinCtrl& spin, double limit) {
    // The value is read before the range changes, so the comparison uses the value as it was. With
    // a value of 10, a limit of 5 gives 5; a later limit of 15 widens the range but leaves the 5.
    const double value = spin.GetValue();
    double min = 0, max = 0;
    spin.GetRange(min, max);
    spin.SetRange(min, limit);
    spin.SetValue(std::min(value, limit));
}

BOOL CUpdateTimeSlider::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The parent hands the slider's own scroll message back to it in this reflected form. HScroll
    // calls the base's scroll handling itself, so the message ends here.
    if (msg == WM_REFLECT_BASE + WM_HSCROLL) {
        HScroll(LOWORD(wParam));
        *result = 0;
        return TRUE;
    }
    return CKVSlider::OnWndMsg(msg, wParam, lParam, result);
}

// --- CDlgAnalogSetup --------------------------------------------------------------

CDlgAnalogSetup::CDlgAnalogSetup(CWnd* parent) : CKVSettingsDlg(IDD, parent, kOwnerTag, kRegistrationId, nullptr) {}

// OnInitDialog finds the spins by id and casts them to CNumSpinCtrl without a test, so every spin
// of kAnalogSpinPairs must be bound here.
void CDlgAnalogSetup::DoDataExchange(CDataExchange* dx) {
    CKVSettingsDlg::DoDataExchange(dx);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, IDC_DEFAULTS, m_defaults);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, 1298, m_averagingSpin);
    DDX_Control(dx, 1564, m_averagingEdit);
    DDX_Control(dx, IDC_INTERVAL_EDIT, m_intervalEdit);
    DDX_Control(dx, IDC_INTERVAL_SLIDER, m_intervalSlider);
    DDX_Control(dx, 1572, m_solarGainSpin);
    DDX_Control(dx, 1566, m_solarGainEdit);
    DDX_Control(dx, 1575, m_auxTemperatureSpin);
    DDX_Control(dx, 1850, m_auxTemperatureEdit);
    DDX_Control(dx, IDC_LEVEL_RANGE, m_levelRange);
    DDX_Control(dx, 1567, m_levelGainEdit);
    DDX_Control(dx, 1573, m_levelGainSpin);
    DDX_Control(dx, IDC_RAIN_RESET, m_rainReset);
    DDX_Control(dx, 1570, m_rainGainEdit);
    DDX_Control(dx, 1577, m_rainGainSpin);
    DDX_Control(dx, 1571, m_rainLimitEdit);
    DDX_Control(dx, 1578, m_rainLimitSpin);
}

BOOL CDlgAnalogSetup::OnInitDialog() {
    // Comes first because the base's initialisation binds the controls that the lines below use.
    CKVSettingsDlg::OnInitDialog();
    m_valueFont.CreateFont(10, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");

    m_intervalEdit.SetSlider(this, IDC_INTERVAL_SLIDER);
    m_intervalEdit.InitSlider();
    m_intervalEdit.SetID(kIntervalNotifyId);
    m_intervalEdit.SetFont(&m_valueFont);
    m_intervalSlider.SetRange(1, 15);
    m_intervalSlider.SetPos(1);

    for (const AnalogSpinPair& pair : kAnalogSpinPairs) {
        auto* spin = dynamic_cast<CNumSpinCtrl*>(GetDlgItem(pair.spinId));
        CWnd* edit = GetDlgItem(pair.editId);
        spin->SetBuddy(edit);
        spin->SetRange(pair.min, pair.max);
        spin->SetStep(pair.step);
        edit->SetFont(&m_valueFont);
    }
    // Items are inserted at their table index, because the selection index stands for the table
    // entry: LoadValues selects by it and ControlValues hands it on.
    for (int i = 0; i < static_cast<int>(std::size(kLevelRangeItems)); ++i)
        m_levelRange.InsertString(i, kLevelRangeItems[i]);
    // The table ends at the entry without a letter.
    for (int i = 0; kRainResetItems[i].letter; ++i) m_rainReset.InsertString(i, kRainResetItems[i].text);
    m_levelRange.SetFont(&m_valueFont);
    m_rainReset.SetFont(&m_valueFont);

    m_closingWithOk = 0;

    if (IsLinkUp()) {
        // Under this protocol the interval cannot be edited. OnOK recognises that by the disabled
        // edit and skips its check.
        if (m_pKVComFile->GetProtocol() == "S") {
            m_intervalEdit.EnableWindow(FALSE);
            m_intervalSlider.EnableWindow(FALSE);
        }
        LoadValues(m_pKVComFile);
        // Taken from the filled controls and not from the device's texts, so that rounding alone
        // is no change: a gain of 1.04 shown as 1.0 is 1.0 in both plans and is not written.
        RememberShown();
        // Stays in the queue until OnDestroy removes it through FreeListener, which looks it up by
        // the same key.
        m_pKVComFile->GetQueue().AddMessage(kOwnerTag, m_hWnd, kRegistrationId, OMK_LISTEN, 0, kListenerKey);
        // Must be read before the two SetValue calls below overwrite the mode and test bits;
        // afterwards the test mode itself would be saved and later "restored".
        m_savedMode = FindTestMode(*m_pKVComFile);
        // The device's test mode with the analog-input test bit.
        m_pKVComFile->SetValue("XU", "M", "T", CHANGE_IF_DIFFERENT);
        m_pKVComFile->SetValue("XU", "T", "16", CHANGE_IF_DIFFERENT);
        // Sent once both values are set, so one request carries them, and under the notify id that
        // OK and Cancel wait for.
        m_pKVComFile->SendSettings(kOwnerTag, m_hWnd, kRequestId, "XU");
        if (!m_pProfile || m_pProfile->GetProfileName().empty()) m_defaults.EnableWindow(FALSE);
    } else {
        EnableControls(false);
    }

    RegisterOwner();
    return TRUE;
}

// True also means that the engine pointer is set; RestoreProtocol uses it without a test of its
// own and must only be called after this check.
bool CDlgAnalogSetup::IsLinkUp() const { return m_pKVComFile && m_pKVComFile->IsConnected(); }

void CDlgAnalogSetup::LoadValues(KVProfileBase* store) {
    // A value the store lacks (a profile without it) leaves its field as it is.
    const auto has = [store](const char* code, const char* id) { return HasStoredValue(store->GetValue(code, id)); };
    const auto number = [store](const char* code, const char* id) { return SettingNumber(store->GetValue(code, id)); };
    const auto setNumber = [&](CNumEdit& edit, const char* code, const char* id, double step) {
        if (has(code, id)) edit.SetValue(RoundToStep(number(code, id), step));
    };

    if (has("IU", "I")) {
        const int interval = SettingInteger(store->GetValue("IU", "I"));
        m_intervalEdit.StoreValue(interval);
        // The text has to be in place before Validate reads it. The argument false is the quiet
        // form; OnOK passes true, which shows a message for a bad text.
        m_intervalEdit.SetWindowText(IntervalFillText(interval));
        m_intervalEdit.Validate(false);
    }
    // The averaging edit takes any value of its table's range: the limit of
    // the interval in use is set again below, once the new interval is in.
    m_averagingSpin.SetRange(kAveragingMin, kAveragingMax);
    setNumber(m_averagingEdit, "IU", "A", 0.25);
    setNumber(m_auxTemperatureEdit, "IP", "A", 0.1);
    // Runs after the averaging value is in, so that a stored value above the interval is cut: 12
    // with the slider at 10 seconds becomes 10.
    m_intervalSlider.UpdateAveragingLimit();
    setNumber(m_solarGainEdit, "IB", "G", 0.1);
    if (has("IS", "M")) m_levelRange.SetCurSel(LevelRangeIndex(store->GetValue("IS", "M")));
    setNumber(m_levelGainEdit, "IS", "G", 0.1);
    setNumber(m_rainGainEdit, "IA", "G", 0.1);
    setNumber(m_rainLimitEdit, "IA", "L", 0.1);
    const int reset = RainResetIndex(store->GetValue("IA", "M"));
    // A missing or unknown mode gives a negative index and leaves the selection alone.
    if (reset >= 0) m_rainReset.SetCurSel(reset);
    // Selecting by code sends no CBN_SELCHANGE, so the limit controls are brought in line by hand.
    OnSelchangeRainReset();
}

// Call it only right after a fill. A user's edit made before the call would count as shown and OK
// would not write it.
void CDlgAnalogSetup::RememberShown() {
    m_shownPlan = AnalogWritePlan(ControlValues());
    m_shownInterval = m_intervalEdit.GetWindowText();
}

// Nothing selected in a list is passed on as -1. The solar gain goes as its text, the other fields
// as numbers or indexes.
AnalogValues CDlgAnalogSetup::ControlValues() const {
    AnalogValues values;
    values.intervalSeconds = m_intervalEdit.GetValue();
    values.averaging = m_averagingEdit.GetValue();
    values.levelRange = m_levelRange.GetCurSel();
    values.levelGain = m_levelGainEdit.GetValue();
    values.auxTemperature = m_auxTemperatureEdit.GetValue();
    values.solarGainText = m_solarGainEdit.GetWindowText();
    values.rainGain = m_rainGainEdit.GetValue();
    values.rainLimit = m_rainLimitEdit.GetValue();
    values.rainReset = m_rainReset.GetCurSel();
    return values;
}

void CDlgAnalogSetup::WriteValues() {
    if (!IsLinkUp()) return;
    AnalogTexts device;
    // Needed for the values of Defaults, which are in the controls and the snapshot alike. With
    // 1.5 from the profile and 1.2 in the device, the plans agree on 1.5, and only this comparison
    // shows that it must be written. Read before the loop, whose SetValue calls change the
    // engine's values.
    for (const auto& [key, text] : m_profileTexts) device[key] = m_pKVComFile->GetValue(key.first, key.second);
    for (const AnalogCommandWrite& write :
         WithoutUnchangedValues(AnalogWritePlan(ControlValues()), m_shownPlan, m_profileTexts, device)) {
        // All values of a command are set before its single request goes out.
        for (const auto& [id, value] : write.values) m_pKVComFile->SetValue(write.command, id, value, CHANGE_IF_DIFFERENT);
        m_pKVComFile->SendSettings(kOwnerTag, m_hWnd, kRequestId, write.command);
    }
}

void CDlgAnalogSetup::RestoreProtocol() {
    // Drops what an earlier restore was waiting for, so that OnOwnerFree repeats only the request
    // sent below, and none when the mode is already back.
    m_testModeAwaited.Forget();
    if (HoldsTestMode(*m_pKVComFile, m_savedMode)) return;
    SendTestModeBack(*m_pKVComFile, kOwnerTag, this, m_savedMode, m_testModeAwaited);
}

// Locking both buttons keeps a second click from sending everything again during the wait. The
// wait ends in OnOwnerFree, or in OnDisconnected, which unlocks Cancel.
void CDlgAnalogSetup::WaitForAnswers() {
    m_ok.EnableWindow(FALSE);
    m_cancel.EnableWindow(FALSE);
    StartOwnerWait(kRequestId, kWaitPeriodMs);
}

void CDlgAnalogSetup::OnOK() {
    if (!IsLinkUp()) {
        EndDialog(IDOK);
        return;
    }
    // An interval the user changed is read from its text; a text that is no
    // interval has shown its message, and nothing is written until the user
    // gives one. One left as shown (or that cannot be edited, under SDI-12)
    // keeps the device's value, also one outside the edit's range.
    const bool intervalEdited = m_intervalEdit.IsWindowEnabled() && m_intervalEdit.GetWindowText() != m_shownInterval;
    if (intervalEdited && !m_intervalEdit.Validate(true)) return;
    // An interval typed without Enter has not limited the averaging time yet, so this is done
    // before the values are read.
    m_intervalSlider.UpdateAveragingLimit();
    WriteValues();
    // Follows WriteValues, so the values are sent before the request that ends the test mode.
    RestoreProtocol();
    m_closingWithOk = 1;
    WaitForAnswers();
}

// Edited values are dropped, but the test mode still has to be undone, so a connected Cancel waits
// as OK does. The flag for OK stays 0 and the result is IDCANCEL.
void CDlgAnalogSetup::OnCancel() {
    if (!IsLinkUp()) {
        EndDialog(IDCANCEL);
        return;
    }
    RestoreProtocol();
    WaitForAnswers();
}

// The mode's request that the engine gave up unanswered with the link kept
// goes again (a few times at most) before the dialog ends.
void CDlgAnalogSetup::OnOwnerFree(int notifyId) {
    if (notifyId != kRequestId) return;
    if (IsLinkUp() && m_testModeAwaited.SendAgain()) {
        // CHANGE_ALWAYS, because the first try has already put the saved mode into the engine's
        // values and a comparison would find nothing to send.
        SendTestModeBack(*m_pKVComFile, kOwnerTag, this, m_savedMode, m_testModeAwaited, CHANGE_ALWAYS);
        StartOwnerWait(kRequestId, kWaitPeriodMs);
        return;
    }
    EndDialog(m_closingWithOk == 1 ? IDOK : IDCANCEL);
}

// Notes the answer to the mode's request, which keeps OnOwnerFree from sending it again.
void CDlgAnalogSetup::OnCommandDone(WPARAM commandId) {
    if (m_pKVComFile) m_testModeAwaited.Answered(AnsweredCode(*m_pKVComFile, commandId));
}

// The dialog stays open with its values disabled. Cancel is unlocked because a wait may have
// locked it, and without a link it closes at once. Clearing the flag drops an OK that was still
// waiting.
void CDlgAnalogSetup::OnDisconnected() {
    EnableControls(false);
    m_closingWithOk = 0;
    StopOwnerWait();
    m_cancel.EnableWindow(TRUE);
}

// Only fills the fields; nothing is sent before OK. The snapshot taken here also serves below as
// the list of commands and ids to look up in the profile.
void CDlgAnalogSetup::OnDefaults() {
    if (!m_pProfile) return;
    LoadValues(m_pProfile);
    RememberShown();
    // What the profile gave: OK writes those that differ from the device's.
    m_profileTexts.clear();
    for (const AnalogCommandWrite& write : m_shownPlan)
        for (const auto& [id, text] : write.values)
            if (const std::string value = m_pProfile->GetValue(write.command, id); HasStoredValue(value))
                m_profileTexts[{write.command, id}] = value;
}

void CDlgAnalogSetup::OnSelchangeRainReset() {
    const BOOL enable = RainLimitEnabled(m_rainReset.GetCurSel()) ? TRUE : FALSE;
    m_rainLimitEdit.EnableWindow(enable);
    m_rainLimitSpin.EnableWindow(enable);
}

// The callers here pass false. With true the rain limit pair would be enabled whatever the reset
// mode, so OnSelchangeRainReset would have to follow.
void CDlgAnalogSetup::EnableControls(bool enable) {
    const BOOL state = enable ? TRUE : FALSE;
    m_ok.EnableWindow(state);
    m_intervalEdit.EnableWindow(state);
    m_intervalSlider.EnableWindow(state);
    for (const AnalogSpinPair& pair : kAnalogSpinPairs) {
        GetDlgItem(pair.spinId)->EnableWindow(state);
        GetDlgItem(pair.editId)->EnableWindow(state);
    }
    m_levelRange.EnableWindow(state);
    m_rainReset.EnableWindow(state);
}

void CDlgAnalogSetup::FreeListener() {
    if (!m_pKVComFile) return;
    COutMessageList& queue = m_pKVComFile->GetQueue();
    COutMessage* listener = queue.FindPending(kListenerKey);
    // Only this dialog's: another window's listener stays.
    if (listener && listener->GetOwner() == kOwnerTag) queue.FreeMessage(listener);
}

void CDlgAnalogSetup::OnDestroy() {
    // The listener carries this window's handle, so it leaves the queue before the window is gone.
    FreeListener();
    CKVSettingsDlg::OnDestroy();
}

BOOL CDlgAnalogSetup::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_DEFAULTS && HIWORD(wParam) == BN_CLICKED) {
        OnDefaults();
        return TRUE;
    }
    if (LOWORD(wParam) == IDC_RAIN_RESET && HIWORD(wParam) == CBN_SELCHANGE) {
        OnSelchangeRainReset();
        return TRUE;
    }
    return CKVSettingsDlg::OnCommand(wParam, lParam);
}

BOOL CDlgAnalogSetup::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // A typed interval limits the averaging time as a slider move does.
    if (msg == WM_KV_VALUE_ENTERED && wParam == static_cast<WPARAM>(kIntervalNotifyId)) {
        m_intervalSlider.UpdateAveragingLimit();
        *result = 0;
        return TRUE;
    }
    return CKVSettingsDlg::OnWndMsg(msg, wParam, lParam, result);
}
