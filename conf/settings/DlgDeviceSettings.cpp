/*
 * Shows a device's settings and writes the user's changes back in two stages. Opening fills the
 * controls from the engine; Defaults overlays the profile's values in the controls alone. OK sends
 * SU, WU and an edited XF first (m_iStage 0). When the owner wait finds them answered, OnOwnerFree
 * sends XU, which carries protocol and line parameters (stage 1), and the next call ends the
 * dialog. m_iClosing marks the time after OK, and m_iOutstanding counts the answers still due, so
 * that a lost link can break off the wait.
 */
#include "conf/settings/DlgDeviceSettings.h"

#include "conf/KVHeronAppSettings.h"
#include "conf/view/KVHeronView.h"
#include "conf/settings/device_settings_rules.h"
#include "engine/KVComFile.h"
#include "engine/KVMessages.h"
#include "engine/KVProfile.h"
#include "platform/settings.h"
#include "platform/text.h"

using namespace plat;

namespace {

constexpr const char* kOwnerTag = "DEVSET";
constexpr const char* kCompositeSetting = "AutoCompositeInterval";

// The dictionary property of (code, propertyId), or null.
const KVComProp* FindProperty(KVComFile& engine, const std::string& code, const std::string& propertyId) {
    return engine.GetDictionary().FindProp(code, propertyId);
}

// The UnitID of the unit whose UnitDesc is `desc`; nothing when none is.
bool UnitIdOfDesc(const KVComProp* prop, const std::string& desc, std::string& unitId) {
    if (!prop) return false;
    const CKVUnitList& units = prop->GetUnits();
    for (int id = 1; id <= units.GetCount(); ++id) {
        const KVComUnit* unit = units.FindByID(id);
        if (unit && unit->GetDesc() == desc) {
            // WriteListValue passes one string as both desc and unitId, so this assignment
            // overwrites the text being searched for. It works only because the search returns at
            // once; a loop that went on would compare descriptions with a UnitID.
            unitId = unit->GetID();
            return true;
        }
    }
    return false;
}

// Unit ids run from 1 to GetCount() inclusive, here as in the other unit loops. A null property or
// an id without a unit gives no match, and WriteListValue then leaves the engine's value alone.
bool IsUnitId(const KVComProp* prop, const std::string& value) {
    if (!prop) return false;
    const CKVUnitList& units = prop->GetUnits();
    for (int id = 1; id <= units.GetCount(); ++id) {
        const KVComUnit* unit = units.FindByID(id);
        if (unit && unit->GetID() == value) return true;
    }
    return false;
}

// The main view starts the timing of its four panels again, as a data
// message of each family does.
void RestartViewPanelTiming(KVComFile& engine) {
    // The engine's owner window need not be the main view; the cast then gives null and nothing is
    // restarted.
    auto* view = dynamic_cast<CKVHeronView*>(WindowFromHandle(engine.GetOwnerWnd()));
    if (!view) return;
    for (const char* code : {"R1", "R2", "R3", "R4"}) view->OnDataMessage(code);
}

}  // namespace

CDlgDeviceSettings::CDlgDeviceSettings(CWnd* parent)
    : CKVSettingsDlg(kTemplateId, parent, kOwnerTag, kRegistrationId, kDeviceSettingsHelp) {}

KVProfileBase& CDlgDeviceSettings::EngineStore() { return *m_pKVComFile; }

void CDlgDeviceSettings::Enable(int id, bool enable) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable ? TRUE : FALSE);
}

void CDlgDeviceSettings::Check(int id, bool check) { CheckDlgButton(id, check ? BST_CHECKED : BST_UNCHECKED); }

void CDlgDeviceSettings::DoDataExchange(CDataExchange* dx) {
    CKVSettingsDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_DEV_SUPERVISION_SLIDER, m_supervisionSlider);
    DDX_Control(dx, IDC_DEV_SUPERVISION_EDIT, m_supervisionEdit);
    DDX_Control(dx, IDC_DEV_COMPOSITE_SLIDER, m_compositeSlider);
    DDX_Control(dx, IDC_DEV_COMPOSITE_EDIT, m_compositeEdit);
    DDX_Control(dx, IDC_DEV_ADDRESS, m_address);
    DDX_Control(dx, IDC_DEV_MODBUS_ADDRESS, m_modbusAddress);
    DDX_Control(dx, IDC_DEV_PORT_TYPE, m_portType);
    DDX_Control(dx, IDC_DEV_BPS, m_bps);
    DDX_Control(dx, IDC_DEV_DATA_BITS, m_dataBits);
    DDX_Control(dx, IDC_DEV_PARITY, m_parity);
    DDX_Control(dx, IDC_DEV_STOP_BITS, m_stopBits);
    DDX_Control(dx, IDC_DEV_LINE_DELAY, m_lineDelay);
    DDX_Control(dx, IDC_DEV_HEATING, m_heating);
    DDX_Control(dx, IDC_DEV_ERROR_MESSAGING, m_errorMessaging);
    DDX_Control(dx, IDC_DEV_COMPOSITE, m_composite);
    DDX_Control(dx, IDC_DEV_CONTINUOUS, m_continuous);
    DDX_Control(dx, IDC_DEV_XDR, m_xdr);
    DDX_Control(dx, IDC_DEV_QUERY_ONLY, m_queryOnly);
    DDX_Control(dx, IDC_DEV_POLLING_ONLY, m_pollingOnly);
    DDX_Control(dx, IDC_DEV_CRC, m_crc);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDC_DEV_DEFAULTS, m_defaults);
}

// --- Opening ---------------------------------------------------------------------

BOOL CDlgDeviceSettings::OnInitDialog() {
    // The base call comes first because it runs DoDataExchange, which attaches the control members
    // that the slider and edit calls below work on.
    CKVSettingsDlg::OnInitDialog();
    SetCaptionFont({IDC_DEV_GROUP_PORT, IDC_DEV_GROUP_PROTOCOL, IDC_DEV_GROUP_DEVICE, IDC_DEV_GROUP_ENHANCEMENTS});
    SetValueFont({IDC_DEV_MODEL, IDC_DEV_ORDER_CODE, IDC_DEV_PTU_SERIAL, IDC_DEV_SERIAL, IDC_DEV_CAL_DATE,
                  IDC_DEV_VERSION});
    SetDlgItemText(IDC_DEV_PTU_SERIAL, "210");
    SetDlgItemText(IDC_DEV_SERIAL, "X1230123");

    m_supervisionEdit.SetSlider(this, IDC_DEV_SUPERVISION_SLIDER);
    m_supervisionEdit.InitSlider();
    m_supervisionEdit.SetID(kSupervisionNotifyId);
    m_supervisionSlider.SetRange(1, 15);
    m_supervisionSlider.SetPos(1);

    m_compositeEdit.SetSlider(this, IDC_DEV_COMPOSITE_SLIDER);
    m_compositeEdit.InitSlider();
    m_compositeSlider.SetRange(1, 15);
    m_compositeSlider.SetPos(1);
    m_compositeSlider.SetMinValue(0);  // "0 s" is an accepted text

    m_compositeSupported = false;
    if (m_pKVComFile && m_pKVComFile->IsConnected()) {
        // An empty value is taken as a device without a composite interval, while "0" is an
        // interval that is switched off. The flag must be set before ShowProtocol, whose protocol
        // handlers end in OnComposite, which returns at once without it.
        m_compositeSupported = !m_pKVComFile->GetValue("XU", "I").empty();
        ShowCalibrationDate();
        ShowProtocol();
        m_iFilling = 1;
        FillChoiceLists();
        m_iFilling = 0;
        SetIntervalFromEngine(m_supervisionEdit, "SU", "I");
        SetCheckFromEngine(IDC_DEV_HEATING, "SU", "H", "Y");
        SetItemFromEngine(IDC_DEV_ADDRESS, "XU", "A");
        SetItemFromEngine(IDC_DEV_MODBUS_ADDRESS, "XU", "O");
        ShowUnitDesc(IDC_DEV_PORT_TYPE, "XU", "C");
        SetItemFromEngine(IDC_DEV_LINE_DELAY, "XU", "L");
        SetItemFromEngine(IDC_DEV_MODEL, "XU", "N");
        SetItemFromEngine(IDC_DEV_ORDER_CODE, "XF", "o");
        SetItemFromEngine(IDC_DEV_SERIAL, "XF", "n");
        SetItemFromEngine(IDC_DEV_PTU_SERIAL, "TF", "n");
        SetItemFromEngine(IDC_DEV_VERSION, "XU", "V");
        if (m_compositeSupported) {
            // The order counts: the edit gets the raw number, LoadCompositeText sets the text to
            // fall back on, and OnComposite then puts an accepted number into the time format.
            // OnComposite reads the box, which nothing has checked yet, so an interval other than
            // "0" gets its check mark and its enabled slider and edit afterwards.
            SetItemFromEngine(IDC_DEV_COMPOSITE_EDIT, "XU", "I");  // the raw seconds
            LoadCompositeText();
            OnComposite();
            if (m_pKVComFile->GetValue("XU", "I") != "0") {
                Check(IDC_DEV_COMPOSITE, true);
                Enable(IDC_DEV_COMPOSITE_SLIDER, true);
                Enable(IDC_DEV_COMPOSITE_EDIT, true);
            }
        }
        Check(IDC_DEV_ERROR_MESSAGING, m_pKVComFile->GetValue("SU", "S") == "Y");
        OnHeating();
        OnPortType();
        // Defaults needs a lent profile that has a name. LoadDefaults itself tests only the
        // pointers, so this is the one place where an unnamed profile is ruled out.
        if (!m_pProfile || m_pProfile->GetProfileName().empty()) Enable(IDC_DEV_DEFAULTS, false);
    } else {
        LockWithoutLink();
    }

    RegisterOwner();
    m_iStage = 0;
    // Kept so that WriteCommunicationSettings can tell a change of protocol, which cancels the
    // view's requests, from a rewrite of the same letter.
    m_protocolAtStart = m_pKVComFile ? m_pKVComFile->GetDictionary().GetValue("XU", "M") : std::string();
    return TRUE;
}

// Without a link only Cancel is left.
void CDlgDeviceSettings::LockWithoutLink() {
    for (int id : std::initializer_list<int>{IDC_DEV_ASCII, IDC_DEV_MODBUS, IDC_DEV_NMEA, IDC_DEV_SDI12, IDC_DEV_QUERY_ONLY, IDC_DEV_XDR,
                   IDC_DEV_CRC, IDC_DEV_POLLING_ONLY, IDC_DEV_HEATING, IDC_DEV_ERROR_MESSAGING, IDC_DEV_CONTINUOUS,
                   IDC_DEV_BPS, IDC_DEV_DATA_BITS, IDC_DEV_PARITY, IDC_DEV_PORT_TYPE, IDC_DEV_STOP_BITS,
                   IDC_DEV_LINE_DELAY, IDC_DEV_ADDRESS, IDC_DEV_MODBUS_ADDRESS, IDC_DEV_DEFAULTS, IDOK,
                   IDC_DEV_SUPERVISION_EDIT, IDC_DEV_SUPERVISION_SLIDER})
        Enable(id, false);
    // The composite box, its label, slider and edit are left out of the list above because
    // CompositeStateOf decides their state together.
    SetCompositeState(false, 0);
    Enable(IDC_DEV_INFO, false);
}

void CDlgDeviceSettings::FillChoiceLists() {
    struct ListFill {
        CComboBox& list;
        const char* propertyId;
        bool itemsAreDescriptions;
        bool textIsDescription;
    };
    // The first flag chooses UnitDesc or UnitID for the list items, the second for the text shown.
    // The port type lists descriptions but first shows the UnitID; ShowUnitDesc in OnInitDialog
    // replaces that text, so it has to run after this fill.
    const ListFill fills[] = {
        {m_address, "A", false, false},  {m_modbusAddress, "O", false, false}, {m_portType, "C", true, false},
        {m_bps, "B", false, false},      {m_dataBits, "D", false, false},      {m_parity, "P", true, true},
        {m_stopBits, "S", false, false},
    };
    for (const ListFill& fill : fills) {
        const KVComProp* prop = FindProperty(*m_pKVComFile, "XU", fill.propertyId);
        if (!prop) continue;
        const std::string value = m_pKVComFile->GetValue("XU", fill.propertyId);
        const CKVUnitList& units = prop->GetUnits();
        for (int id = 1; id <= units.GetCount(); ++id) {
            const KVComUnit* unit = units.FindByID(id);
            if (!unit) continue;
            fill.list.AddString(fill.itemsAreDescriptions ? unit->GetDesc() : unit->GetID());
            if (value == unit->GetID()) fill.list.SetWindowText(fill.textIsDescription ? unit->GetDesc() : value);
        }
    }
    // The XDR box shows the device's wind message form in every protocol (it
    // is enabled under NMEA only), so that OK writes back what the device has.
    Check(IDC_DEV_XDR, m_pKVComFile->GetValue("WU", "N") == "T");
    // Only the answer 0 disables the box, whereas OnHeating counts heating as fitted only on the
    // answer 1. Any other answer leaves the box usable but does not count as fitted.
    if (m_pKVComFile->IsParameterSelected("XF", 8, true) == 0) Enable(IDC_DEV_HEATING, false);
}

void CDlgDeviceSettings::ShowCalibrationDate() {
    SetDlgItemText(IDC_DEV_CAL_DATE, CalibrationDateText(m_pKVComFile->GetDictionary().GetValue("XF", "c")));
    ShowInfo();
}

void CDlgDeviceSettings::ShowInfo() {
    m_shownInfo = m_pKVComFile->GetValue("XF", "i");
    SetDlgItemText(IDC_DEV_INFO, m_shownInfo);
}

void CDlgDeviceSettings::SetItemFromEngine(int id, const std::string& code, const std::string& propertyId) {
    SetDlgItemText(id, EngineStore().GetValue(code, propertyId));
}

// Without a lent profile the result is an empty string. Callers put the result through
// HasStoredValue, so that a value the profile lacks leaves the control showing what it showed
// before.
std::string CDlgDeviceSettings::ProfileValue(const std::string& code, const std::string& propertyId) {
    return m_pProfile ? m_pProfile->GetValue(code, propertyId) : std::string();
}

void CDlgDeviceSettings::SetItemFromProfile(int id, const std::string& code, const std::string& propertyId) {
    const std::string value = ProfileValue(code, propertyId);
    if (HasStoredValue(value)) SetDlgItemText(id, value);
}

// The device's own value stays the pair's value even when the slider calls it
// out of range (OK then writes nothing new); a profile's value that the slider
// rejects is not taken, so OK cannot write it: the pair keeps its value.
void CDlgDeviceSettings::ShowInterval(CKVSEdit& edit, int seconds, bool keepRejected) {
    // Read before StoreValue overwrites it. If the pair holds 5 and the profile brings a number
    // that Validate rejects, the 5 goes back in, because SetIntervalFromProfile passes
    // keepRejected as false; SetIntervalFromEngine passes true and the device's number stays.
    const int previous = edit.GetValue();
    edit.StoreValue(seconds);
    edit.SetWindowText(IntervalFillText(seconds));
    if (!edit.Validate(false) && !keepRejected) edit.StoreValue(previous);
}

void CDlgDeviceSettings::SetIntervalFromEngine(CKVSEdit& edit, const std::string& code, const std::string& propertyId) {
    ShowInterval(edit, DecimalValue(m_pKVComFile->GetDictionary().GetValue(code, propertyId)), true);
}

void CDlgDeviceSettings::SetIntervalFromProfile(CKVSEdit& edit, const std::string& code,
                                                const std::string& propertyId) {
    const std::string value = ProfileValue(code, propertyId);
    if (HasStoredValue(value)) ShowInterval(edit, DecimalValue(value), false);
}

void CDlgDeviceSettings::SetCheckFromEngine(int id, const std::string& code, const std::string& propertyId,
                                            const std::string& on) {
    Check(id, m_pKVComFile->GetDictionary().GetValue(code, propertyId) == on);
}

void CDlgDeviceSettings::SetCheckFromProfile(int id, const std::string& code, const std::string& propertyId,
                                             const std::string& on) {
    const std::string value = ProfileValue(code, propertyId);
    if (HasStoredValue(value)) Check(id, value == on);
}

// Turns the engine's UnitID into its description for display, the reverse of what UnitIdOfDesc
// does at OK. A value that matches no unit leaves the control's text as it was.
void CDlgDeviceSettings::ShowUnitDesc(int id, const std::string& code, const std::string& propertyId) {
    const KVComProp* prop = FindProperty(*m_pKVComFile, code, propertyId);
    if (!prop) return;
    const std::string value = m_pKVComFile->GetValue(code, propertyId);
    const CKVUnitList& units = prop->GetUnits();
    for (int unitId = 1; unitId <= units.GetCount(); ++unitId) {
        const KVComUnit* unit = units.FindByID(unitId);
        if (unit && unit->GetID() == value) SetDlgItemText(id, unit->GetDesc());
    }
}

void CDlgDeviceSettings::OnDefaults() { LoadDefaults(); }

void CDlgDeviceSettings::LoadDefaults() {
    // Only controls change from here on. The engine's values stay as they are until OK, so Cancel
    // drops the defaults again.
    if (!m_pProfile || !m_pKVComFile) return;
    CKVProfile& profile = *m_pProfile;
    // The profile's value where it is one of the property's units.
    auto showMatch = [&](CComboBox& list, const char* propertyId, bool asDescription, bool select) {
        const KVComProp* prop = FindProperty(*m_pKVComFile, "XU", propertyId);
        if (!prop) return;
        const std::string value = profile.GetValue("XU", propertyId);
        const CKVUnitList& units = prop->GetUnits();
        for (int id = 1; id <= units.GetCount(); ++id) {
            const KVComUnit* unit = units.FindByID(id);
            if (!unit || unit->GetID() != value) continue;
            list.SetWindowText(asDescription ? unit->GetDesc() : value);
            // Unit ids count from 1 and list items from 0, so unit 3 is item 2. This relies on
            // FillChoiceLists having added one item per id in the same order. The selection
            // matters for the port type, because OnPortType prefers the selected item to the text.
            if (select) list.SetCurSel(id - 1);
        }
    };
    showMatch(m_address, "A", false, false);
    showMatch(m_modbusAddress, "O", false, false);
    showMatch(m_portType, "C", true, true);
    // Has to run between the port type and the line parameters. For a port type other than SDI-12
    // it sets bits per second, data bits, parity and stop bits back to the device's values, which
    // would wipe out the profile's if those had been shown first.
    OnPortType();
    showMatch(m_bps, "B", false, false);
    showMatch(m_dataBits, "D", false, false);
    showMatch(m_parity, "P", true, false);
    showMatch(m_stopBits, "S", false, false);
    ShowProtocolFromProfile();
    // The protocol fill has unchecked the XDR box: it shows the profile's
    // wind message form, so that OK writes what the profile holds.
    SetCheckFromProfile(IDC_DEV_XDR, "WU", "N", "T");
    SetIntervalFromProfile(m_supervisionEdit, "SU", "I");
    SetCheckFromProfile(IDC_DEV_HEATING, "SU", "H", "Y");
    SetItemFromProfile(IDC_DEV_LINE_DELAY, "XU", "L");
    // Runs once the profile's interval and heating mark are in place: HeatingRule reads the mark,
    // and its result may replace the interval with kHeatingSupervisionSeconds.
    OnHeating();
    SetCheckFromProfile(IDC_DEV_ERROR_MESSAGING, "SU", "S", "Y");
    const std::string composite = profile.GetValue("XU", "I");
    // The protocol shown above has already decided, through OnComposite, whether the box is
    // enabled. While it is disabled the profile's interval is passed over.
    if (m_composite.IsWindowEnabled() && HasStoredValue(composite)) {
        const int n = DecimalValue(composite);
        // An interval that the slider calls out of range (its box has come)
        // leaves the composite message as the device has it.
        if (n == 0) {
            Check(IDC_DEV_COMPOSITE, false);
        } else if (m_compositeEdit.SetValue(n)) {
            Check(IDC_DEV_COMPOSITE, true);
            Enable(IDC_DEV_COMPOSITE_SLIDER, true);
            Enable(IDC_DEV_COMPOSITE_EDIT, true);
        }
    }
}

// --- Control rules -------------------------------------------------------------------

void CDlgDeviceSettings::ShowProtocol() { ShowProtocolLetter(EngineStore().GetValue("XU", "M")); }

void CDlgDeviceSettings::ShowProtocolFromProfile() {
    const std::string letter = ProfileValue("XU", "M");
    if (HasStoredValue(letter)) ShowProtocolLetter(letter);
}

void CDlgDeviceSettings::ShowProtocolLetter(const std::string& letter) {
    // The old marks go first, since the handler called below runs OnHeating and OnComposite, which
    // read some of them. The new radio is checked only after its handler, so those rules have not
    // seen it yet; OnInitDialog and LoadDefaults therefore call OnHeating once more.
    for (int id : {IDC_DEV_SDI12, IDC_DEV_NMEA, IDC_DEV_ASCII, IDC_DEV_QUERY_ONLY, IDC_DEV_POLLING_ONLY, IDC_DEV_CRC,
                   IDC_DEV_XDR, IDC_DEV_CONTINUOUS})
        Check(id, false);
    const ProtocolControls c = ProtocolControlsOf(letter);
    int radio = 0;
    if (c.sdi12) {
        OnSdi12();
        radio = IDC_DEV_SDI12;
    } else if (c.nmea) {
        OnNmea();
        radio = IDC_DEV_NMEA;
    } else if (c.ascii) {
        OnAscii();
        radio = IDC_DEV_ASCII;
    } else if (c.modbus) {
        // Only a profile holds "M" (a device in Modbus RTU answers no text).
        OnModbus();
        radio = IDC_DEV_MODBUS;
    }
    // A letter that ProtocolControlsOf maps to none of the four radios leaves radio at 0: the
    // boxes stay cleared, and the enabling of the controls stays as it was.
    if (radio) {
        Check(radio, true);
        Check(IDC_DEV_CONTINUOUS, c.continuous);
        Check(IDC_DEV_QUERY_ONLY, c.queryOnly);
        Check(IDC_DEV_POLLING_ONLY, c.pollingOnly);
        Check(IDC_DEV_CRC, c.crc);
    }
    // CheckDlgButton sends no click, so OnPollingOnly does not run for the changes above. The
    // caption has to be renewed here, also when no radio matched and the polling mark was only
    // cleared.
    SetDlgItemText(IDC_DEV_ASCII, AsciiCaption(IsChecked(IDC_DEV_POLLING_ONLY)));
}

void CDlgDeviceSettings::ApplyRadioEnables(int radio) {
    const ProtocolRadio kinds[] = {ProtocolRadio::Sdi12, ProtocolRadio::Nmea, ProtocolRadio::Ascii,
                                   ProtocolRadio::Modbus};
    const int ids[] = {IDC_DEV_SDI12, IDC_DEV_NMEA, IDC_DEV_ASCII, IDC_DEV_MODBUS};
    for (int i = 0; i < 4; ++i) {
        if (ids[i] != radio) continue;
        const EnableChange change = ProtocolRadioEnables(kinds[i]);
        // Enabling comes before disabling, so an id that stood in both lists would end up
        // disabled.
        for (int id : change.enable) Enable(id, true);
        for (int id : change.disable) Enable(id, false);
    }
    // These two come last so that the heating and composite rules have the final say over the
    // supervision and composite controls, whatever the radio's lists have just set.
    OnHeating();
    OnComposite();
}

void CDlgDeviceSettings::OnSdi12() { ApplyRadioEnables(IDC_DEV_SDI12); }
void CDlgDeviceSettings::OnNmea() { ApplyRadioEnables(IDC_DEV_NMEA); }
void CDlgDeviceSettings::OnAscii() { ApplyRadioEnables(IDC_DEV_ASCII); }
void CDlgDeviceSettings::OnModbus() { ApplyRadioEnables(IDC_DEV_MODBUS); }

void CDlgDeviceSettings::OnContinuous() {
    OnHeating();
    OnComposite();
}

void CDlgDeviceSettings::OnPollingOnly() {
    SetDlgItemText(IDC_DEV_ASCII, AsciiCaption(IsChecked(IDC_DEV_POLLING_ONLY)));
}

void CDlgDeviceSettings::OnHeating() {
    const bool heatingFitted = m_pKVComFile && m_pKVComFile->IsParameterSelected("XF", 8, true) == 1;
    switch (HeatingRule(IsChecked(IDC_DEV_SDI12), IsChecked(IDC_DEV_CONTINUOUS), IsChecked(IDC_DEV_HEATING),
                        heatingFitted)) {
    case SupervisionState::Disabled:
        Enable(IDC_DEV_SUPERVISION_SLIDER, false);
        Enable(IDC_DEV_SUPERVISION_EDIT, false);
        break;
    case SupervisionState::FixedAtHeatingInterval:
        Enable(IDC_DEV_SUPERVISION_SLIDER, false);
        Enable(IDC_DEV_SUPERVISION_EDIT, false);
        // The fixed interval goes into the pair itself, so OK writes it like a chosen one. The
        // earlier interval is not remembered: when the rule later gives Enabled, the pair opens
        // with kHeatingSupervisionSeconds still in it.
        m_supervisionEdit.SetValue(kHeatingSupervisionSeconds);
        break;
    case SupervisionState::Enabled:
        Enable(IDC_DEV_SUPERVISION_SLIDER, true);
        Enable(IDC_DEV_SUPERVISION_EDIT, true);
        break;
    }
}

void CDlgDeviceSettings::OnComposite() {
    // m_iFilling holds the rule off while FillChoiceLists runs, and a device without a composite
    // interval keeps these controls as they are.
    if (!m_compositeSupported || m_iFilling) return;
    std::string text = m_compositeEdit.GetWindowText();
    // A text that fails this test is replaced by the last remembered one, so the edit falls back
    // to an earlier entry instead of keeping the failed one. ParseTime then judges whichever text
    // is left; on -1 it stays as it is and is not remembered anew.
    if (IsUsableCompositeText(text)) {
        m_rememberedComposite = text;
    } else {
        text = m_rememberedComposite;
        m_compositeEdit.SetWindowText(text);
    }
    // An accepted text is shown and remembered in the time format ("90 s").
    if (m_compositeSlider.ParseTime(text) != -1) {
        m_rememberedComposite = text;
        m_compositeEdit.SetWindowText(text);
    }
    if (IsChecked(IDC_DEV_SDI12)) {
        SetCompositeState(false, 0);
        return;
    }
    int n = DecimalValue(m_pKVComFile->GetValue("XU", "I"));
    // SetCompositeState gets 0 for SDI-12 and for a missing link. An interval of 0 from a
    // connected device is therefore passed as -1 to keep the cases apart, while 90, for example,
    // is passed unchanged.
    if (n == 0) n = -1;
    SetCompositeState(IsChecked(IDC_DEV_COMPOSITE), n);
}

void CDlgDeviceSettings::SetCompositeState(bool enable, int n) {
    // Change::Keep leaves the check mark or the enabling of slider and edit untouched, whereas the
    // box and its label are enabled or disabled on every call. The seconds are written only when
    // the rule asks for it, so a text in the edit can survive the call.
    const CompositeState state = CompositeStateOf(enable, n);
    if (state.boxCheck != Change::Keep) Check(IDC_DEV_COMPOSITE, state.boxCheck == Change::On);
    if (state.showSeconds) m_compositeEdit.SetValue(n);
    if (state.pairEnable != Change::Keep) {
        Enable(IDC_DEV_COMPOSITE_SLIDER, state.pairEnable == Change::On);
        Enable(IDC_DEV_COMPOSITE_EDIT, state.pairEnable == Change::On);
    }
    Enable(IDC_DEV_COMPOSITE, state.boxEnabled);
    Enable(IDC_DEV_COMPOSITE_LABEL, state.boxEnabled);
}

void CDlgDeviceSettings::LoadCompositeText() {
    m_rememberedComposite =
        RememberedCompositeText(m_pKVComFile->GetValue("XU", "I"), GetProfileString(kSettingsSection, kCompositeSetting));
}

void CDlgDeviceSettings::SaveCompositeText(const std::string& text) {
    // WriteCommunicationSettings passes only a text that ParseTime has accepted, so what
    // LoadCompositeText finds at a later opening was valid when it was stored.
    m_rememberedComposite = text;
    WriteProfileString(kSettingsSection, kCompositeSetting, text);
}

void CDlgDeviceSettings::SelectItemByText(CComboBox& list, const std::string& text) {
    int found = -1;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetLBText(i) == text) found = i;  // the later of two equal items
    // Without an equal item the list keeps its selection and text; SetCurSel(-1) would clear both.
    if (found >= 0) list.SetCurSel(found);
}

void CDlgDeviceSettings::OnPortType() {
    // While CBN_SELCHANGE is handled, a drop-down list's text can still be the old one, so the
    // selected item is read first. The text counts only when nothing is selected, as at opening,
    // where ShowUnitDesc has written the description.
    const int selected = m_portType.GetCurSel();
    const std::string text = selected >= 0 ? m_portType.GetLBText(selected) : m_portType.GetWindowText();
    Enable(IDC_DEV_LINE_DELAY, text == "RS-485");
    if (text == "SDI-12") {
        for (size_t i = 0; i < kLineLists.size(); ++i) {
            // The line lists are locked on the SDI-12 texts. WriteCommunicationSettings passes
            // over disabled lists, so these texts are shown but not written to B, D, P and S.
            Enable(kLineLists[i], false);
            SelectItemByText(*static_cast<CComboBox*>(GetDlgItem(kLineLists[i])), kSdiLineTexts[i]);
        }
        for (int id : kSdiPortDisabledOptions) Enable(id, false);
        // The protocol becomes SDI-12 before its handler runs, so that the
        // heating and composite rules see the SDI-12 protocol.
        for (int id : {IDC_DEV_ASCII, IDC_DEV_NMEA}) {
            Enable(id, false);
            Check(id, false);
        }
        Check(IDC_DEV_SDI12, true);
        OnSdi12();
        return;
    }
    // Lists and property ids pair up by index, and index 2 is the parity, whose stored value must
    // become the list's text first. The device's values come back here, so choosing another port
    // type drops line parameters the user had picked but not yet sent.
    CComboBox* lists[] = {&m_bps, &m_dataBits, &m_parity, &m_stopBits};
    const char* propertyIds[] = {"B", "D", "P", "S"};
    for (int i = 0; i < 4; ++i) {
        lists[i]->EnableWindow(TRUE);
        std::string value = m_pKVComFile ? m_pKVComFile->GetValue("XU", propertyIds[i]) : std::string();
        if (i == 2) value = ParityText(value);
        SelectItemByText(*lists[i], value);
    }
    Enable(IDC_DEV_ASCII, true);
    Enable(IDC_DEV_NMEA, true);
}

void CDlgDeviceSettings::SetPortPreset(int kind) {
    const std::array<std::string, 4> values = PortPresetValues(kind);
    const char* propertyIds[] = {"B", "D", "P", "S"};
    for (size_t i = 0; i < values.size(); ++i) {
        // The value goes into the engine first, because the control is then filled from the
        // engine's store. A preset is thus in the engine before OK, unlike a choice made in the
        // controls. Values, property ids and kLineLists share one index and must keep the same
        // order.
        m_pKVComFile->SetValue("XU", propertyIds[i], values[i], CHANGE_IF_DIFFERENT);
        SetItemFromEngine(kLineLists[i], "XU", propertyIds[i]);
    }
}

// --- Messages ----------------------------------------------------------------------------

BOOL CDlgDeviceSettings::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == CBN_SELCHANGE && id == IDC_DEV_PORT_TYPE) {
        OnPortType();
        return TRUE;
    }
    // Clicks handled here do not reach the base class. Any other id, IDOK and IDCANCEL among them,
    // falls through to it.
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_DEV_SDI12: OnSdi12(); return TRUE;
        case IDC_DEV_NMEA: OnNmea(); return TRUE;
        case IDC_DEV_ASCII: OnAscii(); return TRUE;
        case IDC_DEV_MODBUS: OnModbus(); return TRUE;
        case IDC_DEV_CONTINUOUS: OnContinuous(); return TRUE;
        case IDC_DEV_POLLING_ONLY: OnPollingOnly(); return TRUE;
        case IDC_DEV_HEATING: OnHeating(); return TRUE;
        case IDC_DEV_COMPOSITE: OnComposite(); return TRUE;
        case IDC_DEV_DEFAULTS: OnDefaults(); return TRUE;
        default: break;
        }
    }
    return CKVSettingsDlg::OnCommand(wParam, lParam);
}


// --- Writing -------------------------------------------------------------------------

void CDlgDeviceSettings::OnOK() {
    // One send at a time: OK again while the settings go out changes nothing.
    if (m_iClosing || !m_pKVComFile) return;
    // A disabled pair is not checked, since the user cannot change it. The result of the check is
    // not used: WriteSettings runs either way and takes the value from the pair.
    if (m_supervisionEdit.IsWindowEnabled()) m_supervisionEdit.Validate(true);
    WriteSettings();
    Enable(IDC_DEV_DEFAULTS, false);
    // From here on a second OK returns at once, OnCommandDone counts answers down, and
    // OnDisconnected may break off the wait.
    m_iClosing = 1;
}

void CDlgDeviceSettings::WriteSettings() {
    KVComFile& engine = *m_pKVComFile;
    engine.SetValue("SU", "I", m_supervisionEdit.GetValueText(), CHANGE_IF_DIFFERENT);
    engine.SetValue("SU", "H", IsChecked(IDC_DEV_HEATING) ? "Y" : "N", CHANGE_IF_DIFFERENT);
    engine.SetValue("WU", "N", IsChecked(IDC_DEV_XDR) ? "T" : "W", CHANGE_IF_DIFFERENT);
    engine.SetValue("SU", "S", IsChecked(IDC_DEV_ERROR_MESSAGING) ? "Y" : "N", CHANGE_IF_DIFFERENT);

    // Counts the answers due for SU and WU. With an edited Info text XF makes it 3; OnCommandDone
    // takes one off per answer, and XU adds one again in the second stage. The count serves
    // OnDisconnected only; moving on to the next stage depends on the owner wait.
    m_iOutstanding += 2;
    engine.SendSettings(kOwnerTag, m_hWnd, kSendNotifyId, "SU");
    engine.SendSettings(kOwnerTag, m_hWnd, kSendNotifyId, "WU");

    // The Info text only when the user edited it; the field shows what goes out.
    const std::string typed = GetDlgItemText(IDC_DEV_INFO);
    if (typed != m_shownInfo) {
        const std::string info = FilterInfoText(typed);
        m_shownInfo = info;
        if (info != typed) SetDlgItemText(IDC_DEV_INFO, info);
        // Filtering can bring the typed text back to what the engine holds. Then only the field is
        // corrected, no XF goes out and the count stays at 2.
        if (info != engine.GetValue("XF", "i")) {
            engine.SetValue("XF", "i", info, CHANGE_IF_DIFFERENT);
            engine.SendSettings(kOwnerTag, m_hWnd, kSendNotifyId, "XF");
            ++m_iOutstanding;
        }
    }

    m_waitedMs = 0;
    StartOwnerWait(kSendNotifyId, kOwnerPollMs);
    m_iStage = 0;
    // Cancel is locked so that the dialog does not go away between the stages with XU unsent.
    // OnTimer gives it back after kSendWaitBeforeCancelMs, and OnDisconnected at once.
    Enable(IDCANCEL, false);
}

void CDlgDeviceSettings::OnTimer(UINT_PTR id) {
    // A send that the engine keeps waiting for leaves Cancel to the user.
    if (id != 0 && id == GetOwnerPollTimer()) {
        // The time is counted in ticks, not measured: three ticks make three times kOwnerPollMs.
        // The test for 0 above keeps an id of 0 from matching when GetOwnerPollTimer returns 0.
        m_waitedMs += static_cast<int>(kOwnerPollMs);
        if (m_waitedMs >= kSendWaitBeforeCancelMs) Enable(IDCANCEL, true);
    }
    CKVSettingsDlg::OnTimer(id);
}

void CDlgDeviceSettings::OnOwnerFree(int notifyId) {
    if (notifyId != kSendNotifyId) return;
    // m_iStage tells what the finished wait was for: at 1 it was XU and the dialog ends, at 0 it
    // was the first group and XU is still to be sent.
    if (m_iStage == 1) {
        EndOK();
        return;
    }
    // Nothing is queued onto a lost link (it would go out to whatever device
    // answers the next identification).
    if (m_pKVComFile && m_pKVComFile->IsConnected()) WriteCommunicationSettings();
}

// A list's text into ("XU", propertyId) when it is one of the property's
// units (by UnitID, or by UnitDesc for the lists that show descriptions);
// any other typed text leaves the device's value as it is.
void CDlgDeviceSettings::WriteListValue(CComboBox& list, const std::string& propertyId, bool byDescription) {
    const KVComProp* prop = FindProperty(*m_pKVComFile, "XU", propertyId);
    std::string value = list.GetWindowText();
    // On success UnitIdOfDesc has already replaced the description in value with the UnitID that
    // SetValue needs, while IsUnitId only checks the text. A property that the dictionary lacks
    // makes both fail, so nothing is written.
    if (byDescription ? !UnitIdOfDesc(prop, value, value) : !IsUnitId(prop, value)) return;
    m_pKVComFile->SetValue("XU", propertyId, value, CHANGE_IF_DIFFERENT);
}

void CDlgDeviceSettings::WriteCommunicationSettings() {
    KVComFile& engine = *m_pKVComFile;
    WriteListValue(m_portType, "C", true);

    ProtocolControls controls;
    controls.sdi12 = IsChecked(IDC_DEV_SDI12);
    controls.nmea = IsChecked(IDC_DEV_NMEA);
    controls.ascii = IsChecked(IDC_DEV_ASCII);
    controls.modbus = IsChecked(IDC_DEV_MODBUS);
    controls.continuous = IsChecked(IDC_DEV_CONTINUOUS);
    controls.queryOnly = IsChecked(IDC_DEV_QUERY_ONLY);
    controls.pollingOnly = IsChecked(IDC_DEV_POLLING_ONLY);
    controls.crc = IsChecked(IDC_DEV_CRC);
    const std::string letter = ProtocolLetterOf(controls);
    // Kept for the end of this method, where Modbus means leaving without a wait. An empty letter
    // leaves the engine's protocol as it is.
    m_modbusChosen = letter == "M";
    if (!letter.empty()) engine.SetValue("XU", "M", letter, CHANGE_IF_DIFFERENT);

    if (m_bps.IsWindowEnabled()) WriteListValue(m_bps, "B", false);
    if (m_dataBits.IsWindowEnabled()) WriteListValue(m_dataBits, "D", false);
    if (m_parity.IsWindowEnabled()) WriteListValue(m_parity, "P", true);
    if (m_stopBits.IsWindowEnabled()) WriteListValue(m_stopBits, "S", false);
    WriteListValue(m_lineDelay, "L", false);
    WriteListValue(m_address, "A", false);
    WriteListValue(m_modbusAddress, "O", false);

    // Compared after the new letter has been stored and before XU is queued, so that the view's
    // waiting requests of the old protocol are gone by the time the change goes out.
    if (engine.GetDictionary().GetValue("XU", "M") != m_protocolAtStart) CancelViewRequestsOfOldProtocol();

    if (m_compositeSupported && engine.GetProtocol() != "S") {
        std::string text = m_compositeEdit.GetWindowText();
        // An unchecked box goes out as "0", the value that OnInitDialog reads as switched off.
        // With the box checked and "90 s" in the edit, ParseTime accepts the text, "90 s" is saved
        // for later openings and "90" goes to the engine. GetNumberValue has to follow ParseTime,
        // whose number it returns.
        if (!IsChecked(IDC_DEV_COMPOSITE)) {
            engine.SetValue("XU", "I", "0", CHANGE_IF_DIFFERENT);
        } else if (!text.empty() && m_compositeSlider.ParseTime(text) != -1) {
            SaveCompositeText(text);
            engine.SetValue("XU", "I", Format("%d", m_compositeSlider.GetNumberValue()), CHANGE_IF_DIFFERENT);
        }
        // An empty or rejected text (the slider has shown its message) is
        // not sent: the device keeps its interval.
    }

    engine.SendSettings(kOwnerTag, m_hWnd, kSendNotifyId, "XU");
    // Makes the next OnOwnerFree end the dialog. The waited time starts again from 0 for this
    // stage, but a Cancel that the first stage has already given back stays enabled.
    m_iStage = 1;
    m_waitedMs = 0;
    StartOwnerWait(kSendNotifyId, kOwnerPollMs);
    ++m_iOutstanding;

    // The device leaves the text protocols: no answer is awaited. The request
    // stays queued and goes out after the dialog has ended.
    if (m_modbusChosen) EndOK();
}

void CDlgDeviceSettings::CancelViewRequestsOfOldProtocol() {
    // Only requests under the tag "VIEW" are cancelled; this dialog's own go out under kOwnerTag
    // and are not touched.
    for (const char* key : kViewRequestsOfOldProtocol) m_pKVComFile->CancelMessages(key, "VIEW");
    RestartViewPanelTiming(*m_pKVComFile);
}

void CDlgDeviceSettings::EndOK() {
    StopOwnerWait();
    // The base version is named on purpose. A plain OnOK() would land in this class's handler,
    // which returns at once while m_iClosing is 1, and the dialog would never end.
    CKVSettingsDlg::OnOK();
}

void CDlgDeviceSettings::OnCommandDone(WPARAM id) {
    if (!m_pKVComFile) return;
    const KVComCommand* command = m_pKVComFile->GetDictionary().FindByID(static_cast<int>(id));
    if (!command) return;
    const std::string code = command->GetName();
    if (code == "SU" || code == "WU") {
        // SU and WU can also be answered before OK, for requests that this dialog did not count.
        // The number goes down only while closing, so it does not fall below zero through them.
        if (m_iClosing) --m_iOutstanding;
    } else if (code == "XU") {
        // The fields are refreshed on an XU answer before OK as well as after it; only the count
        // below depends on m_iClosing.
        SetItemFromEngine(IDC_DEV_ADDRESS, "XU", "A");
        SetItemFromEngine(IDC_DEV_MODBUS_ADDRESS, "XU", "O");
        ShowUnitDesc(IDC_DEV_PORT_TYPE, "XU", "C");
        SetItemFromEngine(IDC_DEV_BPS, "XU", "B");
        SetItemFromEngine(IDC_DEV_DATA_BITS, "XU", "D");
        SetItemFromEngine(IDC_DEV_PARITY, "XU", "P");
        SetItemFromEngine(IDC_DEV_STOP_BITS, "XU", "S");
        SetItemFromEngine(IDC_DEV_LINE_DELAY, "XU", "L");
        SetItemFromEngine(IDC_DEV_VERSION, "XU", "V");
        if (m_compositeSupported) SetIntervalFromEngine(m_compositeEdit, "XU", "I");
        // Hands the engine the protocol letter that it now holds and passes IsPolling back
        // unchanged, so a new protocol does not switch polling on or off.
        m_pKVComFile->SetPolling(m_pKVComFile->GetDictionary().GetValue("XU", "M"), m_pKVComFile->IsPolling());
        if (m_iClosing) --m_iOutstanding;
    } else if (code == "XF") {
        // ShowInfo also renews m_shownInfo, so that WriteSettings later compares the field with
        // this text and does not take a text from the device for an edit.
        ShowInfo();
        SetItemFromEngine(IDC_DEV_SERIAL, "XF", "n");
        if (m_iClosing) --m_iOutstanding;
    } else if (code == "TF") {
        SetItemFromEngine(IDC_DEV_PTU_SERIAL, "TF", "n");
    }
}

void CDlgDeviceSettings::OnDisconnected() {
    // Whatever is still outstanding went with the link: stop waiting for it,
    // and for the first stage's end too, so "XU" never goes out on a lost
    // link. A wait whose "XU" has been answered ends with OK on its next tick.
    if (m_iClosing && (m_iOutstanding > 0 || m_iStage == 0)) {
        StopOwnerWait();
        m_iOutstanding = 0;
        m_iClosing = 0;
    }
    Enable(IDOK, false);
    // WriteSettings may have locked Cancel, and with OK disabled it is the user's way out.
    Enable(IDCANCEL, true);
}
