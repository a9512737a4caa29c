/*
 * Shows the wind, PTU and rain settings of the device for editing and writes the changes back.
 * OnInitDialog binds the slider and edit pairs, then fills the controls from the engine, or
 * disables them when the link is down. Edits go into the engine's dictionary, and SendSettings
 * sends them command by command under one owner tag: the two wind times already while the dialog
 * is open, the rest at OK. The enabled state of a control decides whether SendChanges takes its
 * value. After OK the dialog stays open until the owner wait ends in OnOwnerFree, and Cancel may
 * first write back the wind times saved at opening.
 */
#include "conf/settings/DlgSensorSetup.h"

#include "conf/settings/DlgSensorSetup_rules.h"
#include "conf/settings/settings_values.h"
#include "conf/view/view_answers.h"
#include "controls/slider_rules.h"
#include "engine/KVComFile.h"
#include "engine/KVMessages.h"
#include "engine/KVProfile.h"
#include "platform/msgbox.h"
#include "platform/text.h"

using namespace plat;

namespace {

// Marks this dialog's requests: SendSettings gets the tag with every write, and HasRequest looks
// for it in the queue, so the two must use the same text.
constexpr const char* kOwnerTag = "SENSET";

// A pair's binding: slider mode, range and start position, notify id.
struct PairBinding {
    // Refers to the dialog's own edit, so BindPairs sets up the real control through a table that
    // lives only during that call.
    CKVSEdit& edit;
    int sliderId;
    // Only the two wind times carry an id of their own. The other pairs have 0, which
    // OnValueEntered does not accept, so their values wait for OK.
    int notifyId;
    int mode;
    int maxPos;
    int startPos;
    // The scale and the number format are applied only to pairs in kSliderNumberTable mode, the
    // two limits; the other pairs keep these defaults unused.
    double scale = 1.0;
    const char* numberFormat = "%d";
};

}  // namespace

CDlgSensorSetup::CDlgSensorSetup(CWnd* parent)
    : CKVSettingsDlg(kTemplateId, parent, kOwnerTag, kRegistrationId, SensorSetupHelpTable()) {}

void CDlgSensorSetup::DoDataExchange(CDataExchange* dx) {
    CKVSettingsDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_SENS_GUST_BOX, m_gustBox);
    DDX_Control(dx, IDC_SENS_SPEED_UNIT_BOX, m_speedUnitBox);
    DDX_Control(dx, IDC_SENS_SAMPLING_BOX, m_samplingBox);
    DDX_Control(dx, IDC_SENS_DIRECTION_SLIDER, m_directionSlider);
    DDX_Control(dx, IDC_SENS_DIRECTION_EDIT, m_directionEdit);
    DDX_Control(dx, IDC_SENS_AVERAGING_SLIDER, m_averagingSlider);
    DDX_Control(dx, IDC_SENS_AVERAGING_EDIT, m_averagingEdit);
    DDX_Control(dx, IDC_SENS_WIND_UPDATE_SLIDER, m_windUpdateSlider);
    DDX_Control(dx, IDC_SENS_WIND_UPDATE_EDIT, m_windUpdateEdit);
    DDX_Control(dx, IDC_SENS_TEMPERATURE_UNIT_BOX, m_temperatureUnitBox);
    DDX_Control(dx, IDC_SENS_PRESSURE_UNIT_BOX, m_pressureUnitBox);
    DDX_Control(dx, IDC_SENS_PTU_UPDATE_SLIDER, m_ptuUpdateSlider);
    DDX_Control(dx, IDC_SENS_PTU_UPDATE_EDIT, m_ptuUpdateEdit);
    DDX_Control(dx, IDC_SENS_RAIN_UNIT_BOX, m_rainUnitBox);
    DDX_Control(dx, IDC_SENS_HAIL_UNIT_BOX, m_hailUnitBox);
    DDX_Control(dx, IDC_SENS_COUNTER_RESET_BOX, m_counterResetBox);
    DDX_Control(dx, IDC_SENS_REPORT_BASIS_BOX, m_reportBasisBox);
    DDX_Control(dx, IDC_SENS_REPORT_INTERVAL_SLIDER, m_reportIntervalSlider);
    DDX_Control(dx, IDC_SENS_REPORT_INTERVAL_EDIT, m_reportIntervalEdit);
    DDX_Control(dx, IDC_SENS_RAIN_LIMIT_SLIDER, m_rainLimitSlider);
    DDX_Control(dx, IDC_SENS_RAIN_LIMIT_EDIT, m_rainLimitEdit);
    DDX_Control(dx, IDC_SENS_HAIL_LIMIT_SLIDER, m_hailLimitSlider);
    DDX_Control(dx, IDC_SENS_HAIL_LIMIT_EDIT, m_hailLimitEdit);
    DDX_Control(dx, IDOK, m_okButton);
    DDX_Control(dx, IDC_SENS_DEFAULTS, m_defaultsButton);
}

// --- Opening -----------------------------------------------------------------

BOOL CDlgSensorSetup::OnInitDialog() {
    // The base class goes first, because the controls must be attached before BindPairs can work
    // on their edits and sliders.
    CKVSettingsDlg::OnInitDialog();
    SetCaptionFont({IDC_SENS_WIND_GROUP, IDC_SENS_PTU_GROUP, IDC_SENS_RAIN_GROUP});
    BindPairs();

    if (IsLinkUp()) {
        FillFromDevice();
        // Taken before the user can change anything. OnValueEntered sends wind times while the
        // dialog is open, so these two copies are what OnCancel compares with and what
        // RestoreWindIntervals writes back.
        m_savedUpdateInterval = DecimalValue(m_pKVComFile->GetValue("WU", "I"));
        m_savedAveragingTime = DecimalValue(m_pKVComFile->GetValue("WU", "A"));
        EnablePair(m_reportIntervalEdit, IsReportIntervalActive(BoxText(m_reportBasisBox), m_pKVComFile->GetProtocol()));
        if (!IsProfileChosen()) m_defaultsButton.EnableWindow(FALSE);
        if (m_pKVComFile->GetValue("XU", "M") == "S") EnablePair(m_windUpdateEdit, false);
        // Must come before the two limits are loaded, since it gives their sliders the scale and
        // number format of the chosen units. It also reads the box texts, so it has to follow
        // FillFromDevice.
        UpdateOverflowRanges();
        // With an empty value the edit stays blank, as BindPairs left it, instead of showing a
        // number the device did not give.
        if (!m_pKVComFile->GetValue("RU", "X").empty()) SetEditFromDevice(m_rainLimitEdit, "RU", "X");
        if (!m_pKVComFile->GetValue("RU", "Y").empty()) SetEditFromDevice(m_hailLimitEdit, "RU", "Y");
    } else {
        m_okButton.EnableWindow(FALSE);
        m_defaultsButton.EnableWindow(FALSE);
        DisableValueControls();
        // DisableValueControls does not include the two limit pairs, so they are disabled
        // separately.
        EnablePair(m_rainLimitEdit, false);
        EnablePair(m_hailLimitEdit, false);
        m_savedUpdateInterval = 0;
        m_savedAveragingTime = 0;
    }

    RegisterOwner();
    return TRUE;
}

void CDlgSensorSetup::BindPairs() {
    const PairBinding pairs[] = {
        {m_averagingEdit, IDC_SENS_AVERAGING_SLIDER, kAveragingNotifyId, kSliderTimeScale, 15, 1},
        {m_windUpdateEdit, IDC_SENS_WIND_UPDATE_SLIDER, kWindUpdateNotifyId, kSliderTimeScale, 15, 1},
        {m_ptuUpdateEdit, IDC_SENS_PTU_UPDATE_SLIDER, 0, kSliderTimeScale, 15, 1},
        {m_reportIntervalEdit, IDC_SENS_REPORT_INTERVAL_SLIDER, 0, kSliderTimeScale, 15, 1},
        {m_directionEdit, IDC_SENS_DIRECTION_SLIDER, 0, kSliderLinearScale, 25, 13},
        {m_rainLimitEdit, IDC_SENS_RAIN_LIMIT_SLIDER, 0, kSliderNumberTable, 13, 1, kRainLimitInitialScale,
         kLimitInitialFormat},
        {m_hailLimitEdit, IDC_SENS_HAIL_LIMIT_SLIDER, 0, kSliderNumberTable, 13, 1, kHailLimitInitialScale,
         kLimitInitialFormat},
    };
    for (const PairBinding& b : pairs) {
        // The slider is bound first, because InitSlider and GetSlider below depend on that
        // binding.
        b.edit.SetSlider(this, b.sliderId);
        b.edit.InitSlider();
        b.edit.SetID(b.notifyId);
        CKVSlider* slider = b.edit.GetSlider();
        slider->SetMode(b.mode);
        if (b.mode == kSliderNumberTable) {
            slider->SetNumberFormat(b.numberFormat);
            slider->SetScale(b.scale);
        }
        slider->SetRange(1, b.maxPos);
        slider->SetPos(b.startPos);
        // A limit starts blank although its slider has a start position; the text is cleared last,
        // so nothing set above remains in the edit.
        if (b.mode == kSliderNumberTable) b.edit.SetWindowText("");
    }
}

// Works in three steps: it collects which parameters are selected and what the device supports,
// lets PlanSensorControls decide which controls are active, and carries that plan out. The
// decisions belong to the plan, so a new condition goes there and not among the fill calls. An
// inactive box is disabled without being filled, and a pair of an inactive group is blanked by
// ResetPair.
void CDlgSensorSetup::FillFromDevice() {
    KVComFile& engine = *m_pKVComFile;
    SensorSelections s;
    s.windOn = IsOn("R1");
    s.ptuOn = IsOn("R2");
    s.rainOn = IsOn("R3");
    for (size_t p = 0; p < s.wind.size(); ++p) s.wind[p] = engine.IsParameterSelected("R1", static_cast<int>(p), false);
    for (size_t p = 0; p < s.ptu.size(); ++p) s.ptu[p] = engine.IsParameterSelected("R2", static_cast<int>(p), false);
    for (size_t p = 0; p < s.rain.size(); ++p) s.rain[p] = engine.IsParameterSelected("R3", static_cast<int>(p), false);
    s.heatingTemperature = engine.IsParameterSelected("SU", 0, false) != 0;
    s.temperatureSensor = engine.IsParameterSelected("XF", 3, false) != 0;
    SensorDeviceState device;
    device.protocol = engine.GetProtocol();
    device.communicationMode = engine.GetValue("XU", "M");
    // Asks the dictionary whether the property has a value; an empty one counts as a device
    // without it. The same test guards the sampling box in SendChanges and OnDefaults.
    device.hasSamplingFrequency = !engine.GetDictionary().GetValue("WU", "F").empty();
    device.hasGustAveraging = !engine.GetValue("WU", "G").empty();
    device.reportBasis = engine.GetValue("RU", "M");
    const SensorControlPlan plan = PlanSensorControls(s, device);

    auto fillOrDisable = [this](bool active, CComboBox& box, const char* command, const char* propertyId) {
        if (active) FillBox(box, command, propertyId);
        else box.EnableWindow(FALSE);
    };

    if (plan.windGroup) {
        fillOrDisable(plan.speedUnit, m_speedUnitBox, "WU", "U");
        fillOrDisable(plan.samplingFrequency, m_samplingBox, "WU", "F");
        SetEditFromDevice(m_averagingEdit, "WU", "A");
        SetEditFromDevice(m_windUpdateEdit, "WU", "I");
        SetDirectionFromDevice("WU", "D");
        // The value is loaded first and the pair disabled afterwards, so the user still sees the
        // device's direction but cannot change it. The wind update pair below is treated the same
        // way.
        if (!plan.direction) EnablePair(m_directionEdit, false);
        fillOrDisable(plan.gustAveraging, m_gustBox, "WU", "G");
        if (!plan.windUpdatePair) EnablePair(m_windUpdateEdit, false);
    } else {
        for (CKVSEdit* edit : {&m_averagingEdit, &m_directionEdit, &m_windUpdateEdit}) ResetPair(*edit);
        for (CComboBox* box : {&m_speedUnitBox, &m_samplingBox, &m_gustBox}) box->EnableWindow(FALSE);
    }

    fillOrDisable(plan.temperatureUnit, m_temperatureUnitBox, "TU", "T");
    fillOrDisable(plan.pressureUnit, m_pressureUnitBox, "TU", "P");
    if (plan.ptuGroup) {
        SetEditFromDevice(m_ptuUpdateEdit, "TU", "I");
        if (!plan.ptuUpdatePair) EnablePair(m_ptuUpdateEdit, false);
    } else {
        ResetPair(m_ptuUpdateEdit);
    }

    fillOrDisable(plan.rainUnit, m_rainUnitBox, "RU", "U");
    fillOrDisable(plan.hailUnit, m_hailUnitBox, "RU", "S");
    if (plan.rainGroup) {
        FillBox(m_reportBasisBox, "RU", "M");
        EnablePair(m_reportIntervalEdit, plan.reportIntervalPair);
        FillBox(m_counterResetBox, "RU", "Z");
        SetEditFromDevice(m_reportIntervalEdit, "RU", "I");
    } else {
        m_reportBasisBox.EnableWindow(FALSE);
        m_counterResetBox.EnableWindow(FALSE);
        ResetPair(m_reportIntervalEdit);
    }

    if (!plan.okAndDefaults) {
        m_okButton.EnableWindow(FALSE);
        m_defaultsButton.EnableWindow(FALSE);
    }
}

// Adds the unit texts in the order of UnitTexts and uses the index from UnitIndexOfId directly as
// the box index, so the box has to keep that order. It does not empty the box first, so a second
// call would list the texts twice. A value that matches no unit leaves the box without a
// selection.
void CDlgSensorSetup::FillBox(CComboBox& box, const char* command, const char* propertyId) {
    const std::string current = m_pKVComFile->GetValue(command, propertyId);
    const KVComProp* prop = m_pKVComFile->GetDictionary().FindProp(command, propertyId);
    if (!prop) return;
    for (const std::string& text : UnitTexts(*prop)) box.AddString(text);
    const int index = UnitIndexOfId(*prop, current);
    if (index >= 0) box.SetCurSel(index);
}

// Brings both limit pairs in line with the unit boxes and the counter reset box. They are enabled
// only when "R3" is on, "RU" "X" has a value and the counter reset choice calls for limits. When
// one of the first two fails, the scales and labels stay as they were and both pairs are disabled.
void CDlgSensorSetup::UpdateOverflowRanges() {
    bool enable = false;
    if (IsOn("R3") && !m_pKVComFile->GetValue("RU", "X").empty()) {
        enable = AreOverflowPairsActive(BoxText(m_counterResetBox));
        const OverflowScale rain = RainOverflowScale(BoxText(m_rainUnitBox));
        m_rainLimitSlider.SetScale(rain.scale);
        m_rainLimitSlider.SetNumberFormat(rain.numberFormat);
        SetDlgItemText(IDC_SENS_RAIN_LIMIT_LABEL, rain.label);
        const OverflowScale hail = HailOverflowScale(BoxText(m_hailUnitBox));
        m_hailLimitSlider.SetScale(hail.scale);
        m_hailLimitSlider.SetNumberFormat(hail.numberFormat);
        SetDlgItemText(IDC_SENS_HAIL_LIMIT_LABEL, hail.label);
    }
    EnablePair(m_hailLimitEdit, enable);
    EnablePair(m_rainLimitEdit, enable);
}

// --- Field loaders ---------------------------------------------------------------

void CDlgSensorSetup::SetEditFromDevice(CKVSEdit& edit, const char* command, const char* propertyId, bool report) {
    // A value that the pair's scale rejects is still shown as the device has
    // it (and its box comes up); left alone, it is not written back.
    const bool taken = edit.ShowValue(DecimalValue(m_pKVComFile->GetDictionary().GetValue(command, propertyId)));
    // OnCommandDone passes false for report, so an answer that arrives while the user is working
    // opens no message box.
    if (!taken && report) AfxMessageBox(kMsgOutOfRange, MB_OK);
    // Done for a rejected value too, so that IsEdited reports the field as unchanged and OnOK does
    // not validate it.
    RememberShown(edit);
}

void CDlgSensorSetup::SetEditFromProfile(CKVSEdit& edit, const char* command, const char* propertyId) {
    // A value the profile lacks leaves the field as it is; one the pair's
    // scale rejects shows its box and leaves the edit as it was.
    const std::string value = m_pProfile->GetValue(command, propertyId);
    // RememberShown is left out on purpose of the comparison: a profile value that differs from
    // the device's text counts as edited, and OnOK validates it like typed input.
    if (HasStoredValue(value) && !edit.SetValue(DecimalValue(value))) AfxMessageBox(kMsgOutOfRange, MB_OK);
}

// Keeps the text and not the number, so a different spelling also counts as an edit: if "10" was
// shown and "010" is typed, IsEdited returns true. The key is the address of the edit, which is a
// member and lives as long as the dialog.
void CDlgSensorSetup::RememberShown(const CKVSEdit& edit) { m_shownTexts[&edit] = edit.GetWindowText(); }

bool CDlgSensorSetup::IsEdited(const CKVSEdit& edit) const {
    const auto shown = m_shownTexts.find(&edit);
    // A field that was never loaded from the device has no entry and counts as edited, so OnOK
    // checks its text.
    return shown == m_shownTexts.end() || shown->second != edit.GetWindowText();
}

void CDlgSensorSetup::SetDirectionFromDevice(const char* command, const char* propertyId) {
    ShowDirection(DecimalValue(m_pKVComFile->GetDictionary().GetValue(command, propertyId)));
    RememberShown(m_directionEdit);
}

void CDlgSensorSetup::SetDirectionFromProfile(const char* command, const char* propertyId) {
    const std::string value = m_pProfile->GetValue(command, propertyId);
    if (HasStoredValue(value)) ShowDirection(DecimalValue(value));
}

// Puts the number into the edit without a range test, so a direction outside the pair's scale is
// still displayed. Validate comes last so that it finds the new text.
void CDlgSensorSetup::ShowDirection(int value) {
    m_directionEdit.StoreValue(value);
    m_directionEdit.SetWindowText(Format("%d", value));
    m_directionEdit.Validate(false);  // moves the slider to the value's position
}

// --- OK, Cancel and the wait -------------------------------------------------------

void CDlgSensorSetup::OnOK() {
    // A field still showing the device's value keeps it (also one the pair's
    // scale rejects); what the user changed is read from its text.
    for (CKVSEdit* edit : {&m_averagingEdit, &m_windUpdateEdit, &m_ptuUpdateEdit, &m_reportIntervalEdit,
                           &m_rainLimitEdit, &m_hailLimitEdit})
        if (edit->IsWindowEnabled() && IsEdited(*edit)) edit->Validate(true);
    // Tells OnDisconnected that a wait is running and has to be stopped if the link is lost.
    m_sending = 1;
    m_okPressed = true;
    SendChanges();
    m_defaultsButton.EnableWindow(FALSE);
}

// Copies the enabled controls into the dictionary and then sends the commands whose messages are
// on. CHANGE_IF_DIFFERENT is passed throughout, for values equal to those the dictionary already
// holds. A disabled control is skipped, so its property keeps the dictionary's value.
void CDlgSensorSetup::SendChanges() {
    if (!m_pKVComFile) return;
    CKVComList& model = m_pKVComFile->GetDictionary();
    auto set = [&model](const char* command, const char* propertyId, int value) {
        model.SetValue(command, propertyId, Format("%d", value), CHANGE_IF_DIFFERENT);
    };

    if (m_windUpdateEdit.IsWindowEnabled()) set("WU", "I", m_windUpdateEdit.GetValue());
    if (m_averagingEdit.IsWindowEnabled()) {
        const int averaging = m_averagingEdit.GetValue();
        // The averaging time is limited against the update interval in the edit, not the one last
        // read from the device, so two values changed together are judged together. A limited
        // value is written back to the edit, so the field shows what is sent.
        const int limited = LimitAveragingTime(averaging, m_windUpdateEdit.GetValue());
        if (limited != averaging) m_averagingEdit.SetWindowText(Format("%d", limited));
        set("WU", "A", limited);
    }
    if (m_ptuUpdateEdit.IsWindowEnabled()) set("TU", "I", m_ptuUpdateEdit.GetValue());
    if (m_reportIntervalEdit.IsWindowEnabled()) set("RU", "I", m_reportIntervalEdit.GetValue());
    // The direction as typed must be a whole number of the pair's range.
    if (m_directionEdit.IsWindowEnabled() && (!IsEdited(m_directionEdit) || m_directionEdit.Validate(true)))
        set("WU", "D", m_directionEdit.GetValue());

    if (m_speedUnitBox.IsWindowEnabled()) CommitUnitChoice("WU", "U", m_speedUnitBox);
    if (m_samplingBox.IsWindowEnabled() && !model.GetValue("WU", "F").empty())
        CommitUnitChoice("WU", "F", m_samplingBox);
    if (m_gustBox.IsWindowEnabled()) CommitUnitChoice("WU", "G", m_gustBox);
    if (m_temperatureUnitBox.IsWindowEnabled()) CommitUnitChoice("TU", "T", m_temperatureUnitBox);
    if (m_pressureUnitBox.IsWindowEnabled()) CommitUnitChoice("TU", "P", m_pressureUnitBox);
    if (m_rainUnitBox.IsWindowEnabled()) CommitUnitChoice("RU", "U", m_rainUnitBox);
    if (m_hailUnitBox.IsWindowEnabled()) CommitUnitChoice("RU", "S", m_hailUnitBox);
    if (m_reportBasisBox.IsWindowEnabled()) CommitUnitChoice("RU", "M", m_reportBasisBox);
    if (m_counterResetBox.IsWindowEnabled()) CommitUnitChoice("RU", "Z", m_counterResetBox);

    // A limit whose typed text was rejected keeps the device's value.
    if (m_rainLimitEdit.IsWindowEnabled() && IsValidOverflowLimit(m_rainLimitSlider.GetNumberValue()))
        set("RU", "X", m_rainLimitSlider.GetNumberValue());
    // The limit is read from the slider and not from the edit, because the text is in the scale of
    // the chosen unit while the slider gives the number that the dictionary stores.
    if (m_hailLimitEdit.IsWindowEnabled() && IsValidOverflowLimit(m_hailLimitSlider.GetNumberValue()))
        set("RU", "Y", m_hailLimitSlider.GetNumberValue());

    // The sends follow all the SetValue calls, so each command goes out with its complete set of
    // changes. They share one notify id, which lets the single wait below cover all of them.
    if (IsOn("R1")) m_pKVComFile->SendSettings(kOwnerTag, m_hWnd, kSendNotifyId, "WU");
    if (IsOn("R2")) m_pKVComFile->SendSettings(kOwnerTag, m_hWnd, kSendNotifyId, "TU");
    if (IsOn("R3")) m_pKVComFile->SendSettings(kOwnerTag, m_hWnd, kSendNotifyId, "RU");
    StartOwnerWait(kSendNotifyId, kPollMs);
}

// Goes by the box's text and not its selection, because SelectFromProfile can show a text that is
// not in the list. A text that matches no unit of the property stores nothing.
void CDlgSensorSetup::CommitUnitChoice(const char* command, const char* propertyId, CComboBox& box) {
    CKVComList& model = m_pKVComFile->GetDictionary();
    const KVComProp* prop = model.FindProp(command, propertyId);
    if (!prop) return;
    if (const std::optional<std::string> unitId = UnitIdOfText(*prop, box.GetWindowText()))
        model.SetValue(command, propertyId, *unitId, CHANGE_IF_DIFFERENT);
}

void CDlgSensorSetup::OnOwnerFree(int notifyId) {
    // Calls the CDialog version, since this class's own OnOK would send the settings again. The
    // wait started by RestoreWindIntervals also ends here, so a cancel that had to restore closes
    // by the same way.
    if (notifyId == kSendNotifyId) CDialog::OnOK();
}

// After OK the user's values stand: a close after a link lost during OK's
// wait (the link's return closes the dialog through here) restores nothing.
void CDlgSensorSetup::OnCancel() {
    if (IsLinkUp() && !m_okPressed) {
        const int nowUpdate = DecimalValue(m_pKVComFile->GetValue("WU", "I"));
        const int nowAveraging = DecimalValue(m_pKVComFile->GetValue("WU", "A"));
        // If the dialog opened with an update interval of 60 and the user entered 30, the 30 has
        // already been sent, and closing alone would leave it in the device. When a restore is
        // needed the dialog stays open, and OnOwnerFree closes it after the write.
        if (NeedsWindRestore(m_savedUpdateInterval, m_savedAveragingTime, nowUpdate, nowAveraging)) {
            RestoreWindIntervals();
            return;
        }
    }
    CDialog::OnCancel();
}

void CDlgSensorSetup::RestoreWindIntervals() {
    CKVComList& model = m_pKVComFile->GetDictionary();
    model.SetValue("WU", "I", Format("%d", m_savedUpdateInterval), CHANGE_IF_DIFFERENT);
    model.SetValue("WU", "A", Format("%d", m_savedAveragingTime), CHANGE_IF_DIFFERENT);
    m_sending = 1;
    m_pKVComFile->SendSettings(kOwnerTag, m_hWnd, kSendNotifyId, "WU");
    StartOwnerWait(kSendNotifyId, kPollMs);
    m_defaultsButton.EnableWindow(FALSE);
    // With Cancel disabled as well, the user cannot start a second restore during the wait.
    // OnDisconnected enables the button again if the link is lost.
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
    m_okButton.EnableWindow(FALSE);
}

// --- Link events and answers ---------------------------------------------------------

void CDlgSensorSetup::OnDisconnected() {
    m_okButton.EnableWindow(FALSE);
    m_defaultsButton.EnableWindow(FALSE);
    DisableValueControls();
    // The answers that would end the wait cannot arrive without the link, so it is stopped here.
    // Cancel is then enabled below, because a restore may have disabled it and the user needs a
    // way out.
    if (m_sending) StopOwnerWait();
    m_sending = 0;
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(TRUE);
}

void CDlgSensorSetup::OnCommandDone(WPARAM commandId) {
    if (!m_pKVComFile) return;
    const KVComCommand* command = m_pKVComFile->GetDictionary().FindByID(static_cast<int>(commandId));
    // Only "WU" is sent while the user is still editing, so answers to other commands change
    // nothing here.
    if (!command || command->GetName() != "WU") return;
    // The answer to an earlier write while a later one of the user's waits
    // leaves the pairs as the user set them: shown, it would move them back
    // for as long as the device takes, and the last answer shows what it keeps.
    if (m_pKVComFile->GetQueue().HasRequest(kOwnerTag, "WU")) return;
    SetEditFromDevice(m_averagingEdit, "WU", "A", false);
    SetEditFromDevice(m_windUpdateEdit, "WU", "I", false);
}

void CDlgSensorSetup::OnValueEntered(int notifyId, int value) {
    // Maps the notify id given in BindPairs to its "WU" property; any other id yields null and is
    // ignored.
    const char* propertyId = notifyId == kAveragingNotifyId ? "A" : notifyId == kWindUpdateNotifyId ? "I" : nullptr;
    if (!propertyId || !m_pKVComFile) return;
    // Asked before SendSettings below adds a request of its own, which would make the answer true
    // each time. EntryStoreMode chooses the way of storing from it.
    const bool writeOpen = m_pKVComFile->GetQueue().HasRequest(kOwnerTag, "WU");
    m_pKVComFile->GetDictionary().SetValue("WU", propertyId, Format("%d", value), EntryStoreMode(writeOpen));
    // Without a link the value stays in the dictionary and nothing is sent.
    if (IsLinkUp()) m_pKVComFile->SendSettings(kOwnerTag, m_hWnd, kSendNotifyId, "WU");
}

// --- Defaults and the boxes' changes -------------------------------------------------------

void CDlgSensorSetup::OnDefaults() {
    // Loads the profile's values into the enabled controls; storing and sending the unit choices
    // is left to OK. Both objects are needed, since the profile gives the values and the engine's
    // dictionary the unit lists.
    if (!m_pProfile || !m_pKVComFile) return;
    if (m_speedUnitBox.IsWindowEnabled()) SelectFromProfile(m_speedUnitBox, "WU", "U");
    if (m_samplingBox.IsWindowEnabled() && !m_pKVComFile->GetDictionary().GetValue("WU", "F").empty())
        SelectFromProfile(m_samplingBox, "WU", "F");
    if (m_gustBox.IsWindowEnabled()) SelectFromProfile(m_gustBox, "WU", "G");
    if (m_temperatureUnitBox.IsWindowEnabled()) SelectFromProfile(m_temperatureUnitBox, "TU", "T");
    if (m_pressureUnitBox.IsWindowEnabled()) SelectFromProfile(m_pressureUnitBox, "TU", "P");
    if (m_rainUnitBox.IsWindowEnabled()) SelectFromProfile(m_rainUnitBox, "RU", "U");
    if (m_hailUnitBox.IsWindowEnabled()) SelectFromProfile(m_hailUnitBox, "RU", "S");
    if (m_reportBasisBox.IsWindowEnabled()) {
        // The report basis comes before the pairs, because its change handler enables or disables
        // the report interval and loads the device's value into it. The loop below then sees the
        // new state and puts the profile's interval over that value.
        if (SelectFromProfile(m_reportBasisBox, "RU", "M")) OnAutoReportBasisChange();
        SelectFromProfile(m_counterResetBox, "RU", "Z");
    }

    struct PairSetting {
        CKVSEdit* edit;
        const char* command;
        const char* propertyId;
    };
    const PairSetting pairs[] = {
        {&m_averagingEdit, "WU", "A"}, {&m_windUpdateEdit, "WU", "I"}, {&m_ptuUpdateEdit, "TU", "I"},
        {&m_reportIntervalEdit, "RU", "I"}, {&m_rainLimitEdit, "RU", "X"}, {&m_hailLimitEdit, "RU", "Y"},
    };
    for (const PairSetting& p : pairs)
        if (p.edit->IsWindowEnabled()) SetEditFromProfile(*p.edit, p.command, p.propertyId);
    if (m_directionEdit.IsWindowEnabled()) SetDirectionFromProfile("WU", "D");
}

// Returns false and leaves the box alone when the property is missing or the profile's value
// matches none of its units. OnDefaults uses the result to run the report basis handler only after
// a real choice.
bool CDlgSensorSetup::SelectFromProfile(CComboBox& box, const char* command, const char* propertyId) {
    const KVComProp* prop = m_pKVComFile->GetDictionary().FindProp(command, propertyId);
    if (!prop) return false;
    const int index = UnitIndexOfId(*prop, m_pProfile->GetValue(command, propertyId));
    if (index < 0) return false;
    // The index counts the property's units, and the box may hold fewer. With two entries in the
    // box, index 1 is selected, while index 2 is shown as plain text, which CommitUnitChoice can
    // still read.
    if (index < box.GetCount()) box.SetCurSel(index);
    else box.SetWindowText(UnitTexts(*prop)[static_cast<size_t>(index)]);
    return true;
}

void CDlgSensorSetup::OnAutoReportBasisChange() {
    const int sel = m_reportBasisBox.GetCurSel();
    // The text comes from the selected list entry, because during CBN_SELCHANGE the window text of
    // a combo box can still be the previous choice. No selection gives an empty text.
    const std::string text = sel >= 0 ? m_reportBasisBox.GetLBText(sel) : std::string();
    const bool active = m_pKVComFile && IsReportIntervalActive(text, m_pKVComFile->GetProtocol());
    EnablePair(m_reportIntervalEdit, active);
    // Loads the device's interval again, which replaces whatever was typed there and makes the
    // field count as unchanged.
    if (active) SetEditFromDevice(m_reportIntervalEdit, "RU", "I");
}

void CDlgSensorSetup::OnRainUnitChange() {
    if (!m_pKVComFile) return;
    // The new scale must be set before ShowLimitInNewScale writes the limit, or the text would
    // still be in the old unit.
    UpdateOverflowRanges();
    if (!m_pKVComFile->GetValue("RU", "X").empty()) ShowLimitInNewScale(m_rainLimitEdit);
}

void CDlgSensorSetup::OnHailUnitChange() {
    if (!m_pKVComFile) return;
    UpdateOverflowRanges();
    if (!m_pKVComFile->GetValue("RU", "Y").empty()) ShowLimitInNewScale(m_hailLimitEdit);
}

// The edited state is asked before SetValue, since that call changes the text IsEdited compares. A
// field the user did change keeps its old remembered text and so normally still counts as edited.
void CDlgSensorSetup::ShowLimitInNewScale(CKVSEdit& edit) {
    // The same limit in the unit's scale: a field the user had not changed
    // still counts as unchanged.
    const bool edited = IsEdited(edit);
    if (edit.SetValue(edit.GetSlider()->GetNumberValue()) && !edited) RememberShown(edit);
}

void CDlgSensorSetup::OnCounterResetChange() {
    if (m_pKVComFile) UpdateOverflowRanges();
}

// --- Messages ------------------------------------------------------------------------

BOOL CDlgSensorSetup::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_KV_VALUE_ENTERED:
        OnValueEntered(static_cast<int>(wParam), static_cast<int>(lParam));
        *result = 0;
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDC_SENS_DEFAULTS && code == BN_CLICKED) {
            OnDefaults();
            return TRUE;
        }
        // Only the boxes that influence other controls are handled at once; the choices in the
        // other boxes are read at OK.
        if (code == CBN_SELCHANGE) {
            switch (id) {
            case IDC_SENS_REPORT_BASIS_BOX: OnAutoReportBasisChange(); return TRUE;
            case IDC_SENS_RAIN_UNIT_BOX: OnRainUnitChange(); return TRUE;
            case IDC_SENS_HAIL_UNIT_BOX: OnHailUnitChange(); return TRUE;
            case IDC_SENS_COUNTER_RESET_BOX: OnCounterResetChange(); return TRUE;
            default: break;
            }
        }
        break;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // A slider sends this when the mouse lets it go, so a whole drag is handled as one change
        // and not step by step.
        if (header && header->code == NM_RELEASEDCAPTURE) {
            if (header->idFrom == IDC_SENS_WIND_UPDATE_SLIDER) {
                OnWindUpdateReleased();
                *result = 0;
                return TRUE;
            }
            if (header->idFrom == IDC_SENS_AVERAGING_SLIDER) {
                OnAveragingReleased();
                *result = 0;
                return TRUE;
            }
        }
        break;
    }
    default: break;
    }
    // Whatever was not handled above goes on to the base class, including WM_COMMAND and WM_NOTIFY
    // messages that left the switch by break.
    return CKVSettingsDlg::OnWndMsg(msg, wParam, lParam, result);
}

// --- Helpers ---------------------------------------------------------------------------

bool CDlgSensorSetup::IsLinkUp() const { return m_pKVComFile && m_pKVComFile->IsConnected() == 1; }

// Without an engine a message counts as off, so callers need no null test of their own.
bool CDlgSensorSetup::IsOn(const char* dataCode) const {
    return m_pKVComFile && m_pKVComFile->GetCommandState(dataCode, false) != 0;
}

// A profile object alone is not enough: one with an empty name counts as not chosen, and
// OnInitDialog then disables the Defaults button.
bool CDlgSensorSetup::IsProfileChosen() const { return m_pProfile && !m_pProfile->GetProfileName().empty(); }

// Prefers the selected entry, which is already current inside a selection change. The window text
// is used when nothing is selected, as after SelectFromProfile has set a text outside the list.
std::string CDlgSensorSetup::BoxText(CComboBox& box) {
    const int sel = box.GetCurSel();
    return sel >= 0 ? box.GetLBText(sel) : box.GetWindowText();
}

// Edit and slider change together, because SendChanges looks only at the edit's state to decide
// whether the pair's value is taken.
void CDlgSensorSetup::EnablePair(CKVSEdit& edit, bool enable) {
    edit.EnableWindow(enable);
    if (CKVSlider* slider = edit.GetSlider()) slider->EnableWindow(enable);
}

void CDlgSensorSetup::ResetPair(CKVSEdit& edit) {
    // The slider moves first and the text is cleared afterwards, so the edit ends up blank even if
    // the move writes a number into it.
    if (CKVSlider* slider = edit.GetSlider()) slider->MovePos(1);
    edit.SetWindowText("");
    EnablePair(edit, false);
}

void CDlgSensorSetup::DisableValueControls() {
    for (CComboBox* box : {&m_gustBox, &m_speedUnitBox, &m_samplingBox, &m_temperatureUnitBox, &m_pressureUnitBox,
                           &m_rainUnitBox, &m_hailUnitBox, &m_counterResetBox, &m_reportBasisBox})
        box->EnableWindow(FALSE);
    for (CKVSEdit* edit : {&m_ptuUpdateEdit, &m_reportIntervalEdit, &m_averagingEdit, &m_directionEdit,
                           &m_windUpdateEdit})
        EnablePair(*edit, false);
}
