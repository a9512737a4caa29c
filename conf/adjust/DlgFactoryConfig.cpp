/*
 * Shows and edits the factory data of the connected unit: order code, serial number and option
 * flags, kept under "XF" in the engine's model. Opening the dialog fills the controls from that
 * model, or disables them when there is no link. OK checks the serial fields, puts the values into
 * the model and sends them as one "XF" write, and the dialog stays open until OnCommandDone sees
 * an answer. m_sending, m_pending and m_optionsChanged carry the state from the write to that
 * answer, and a change of options also makes the main view plan its polling anew.
 */
#include "conf/adjust/DlgFactoryConfig.h"

#include <algorithm>
#include <string>
#include <vector>

#include "conf/KVHeronApp.h"
#include "conf/view/KVHeronView.h"
#include "conf/adjust/factory_config_rules.h"
#include "conf/adjust/test_runs.h"
#include "engine/KVMessages.h"
#include "platform/msgbox.h"
#include "platform/text.h"

using namespace plat;

namespace {

constexpr const char* kOwnerTag = "FACCONF";
constexpr int kRegistrationId = 1;
constexpr int kOrderCode = 1483, kYear = 1484, kWeek = 1485, kDay = 1486, kNumber = 1487, kNumberSpin = 1592;
constexpr UINT kOrderCodeLimit = 20;
constexpr int kWriteNotifyId = 3;

// Entries can share a third value: 1781 and kOrderCode both carry kOrderCode, and the up-down
// control carries kNumber like the field it steps.
const std::vector<HelpTopic> kHelpTopics = {
    {1319, 146, 1319}, {1102, 146, 1102}, {1106, 146, 1106}, {1093, 146, 1093}, {1117, 146, 1117},
    {1119, 146, 1119}, {1088, 146, 1088}, {1143, 146, 1143}, {1099, 146, 1099}, {1124, 146, 1124},
    {1133, 146, 1133}, {1313, 146, 1313}, {1781, 146, kOrderCode}, {kOrderCode, 146, kOrderCode},
    {1782, 146, kYear}, {kYear, 146, kYear}, {1783, 146, kWeek}, {kWeek, 146, kWeek},
    {1784, 146, kDay}, {kDay, 146, kDay}, {1785, 146, kNumber}, {kNumber, 146, kNumber},
    {kNumberSpin, 146, kNumber}, {IDOK, 155, 1}, {IDCANCEL, 224, 2},
};

// Shows the item of the list whose text is `text`; none leaves the field empty.
void SelectItem(CComboBox& box, const std::string& text) {
    // The search starts at the top (-1) and compares whole items, so "1" cannot pick "10". No
    // match gives -1, which SetCurSel takes as "nothing selected".
    box.SetCurSel(text.empty() ? -1 : box.FindStringExact(-1, text));
}

}  // namespace

CDlgFactoryConfig::CDlgFactoryConfig(CWnd* parent) : CKVOwnerDlg(kTemplateId, parent, kOwnerTag, kRegistrationId) {}

void CDlgFactoryConfig::DoDataExchange(CDataExchange* dx) {
    CKVOwnerDlg::DoDataExchange(dx);
    DDX_Control(dx, kOrderCode, m_orderCode);
    DDX_Control(dx, kYear, m_year);
    DDX_Control(dx, kWeek, m_week);
    DDX_Control(dx, kDay, m_day);
    DDX_Control(dx, kNumberSpin, m_spin);
}

BOOL CDlgFactoryConfig::OnInitDialog() {
    CKVOwnerDlg::OnInitDialog();
    if (CKVHeronApp* app = GetKVHeronApp())
        for (int id : {1313, 1319})
            if (CWnd* box = GetDlgItem(id)) box->SetFont(app->GetCaptionFont());
    // Must be settled before ShowDeviceValues, because ShowOptions reads it. StoreValues uses the
    // same flag later, so the box offered and the choice stored agree.
    m_windCorrection = false;
    if (m_pKVComFile && m_pKVComFile->IsConnected()) {
        m_windCorrection = !m_pKVComFile->GetValue("XU", "I").empty();
        ShowDeviceValues();
    } else {
        // OK is disabled along with the fields; Cancel is not among them and remains the way out.
        EnableInputs(false);
    }
    RegisterOwner();
    return TRUE;
}

void CDlgFactoryConfig::ShowDeviceValues() {
    // The limit bounds what is typed; a longer code of the device is shown
    // whole (the edit cannot hold more than its limit), so that an OK that
    // leaves it alone does not write it back cut short.
    const std::string orderCode = m_pKVComFile->GetValue("XF", "o");
    // A code of 26 characters raises the limit to 26; one of 8 leaves it at 20.
    m_orderCode.SetLimitText(std::max<UINT>(kOrderCodeLimit, static_cast<UINT>(orderCode.size())));
    m_orderCode.SetWindowText(orderCode);
    ShowSerialNumber();
    ShowOptions();
}

// Runs once per opening: the lists are appended to without being cleared, so a second call would
// double their items. Each list is filled before its selection, which can only find items already
// there. Weeks and days are listed without a leading zero, so a field is selected only if it has
// that form.
void CDlgFactoryConfig::ShowSerialNumber() {
    const SerialFields fields = SplitSerial(m_pKVComFile->GetValue("XF", "n"));
    for (const std::string& item : SerialYearItems()) m_year.AddString(item);
    SelectItem(m_year, fields.year);
    for (int week = 1; week <= 52; ++week) m_week.AddString(std::to_string(week));
    SelectItem(m_week, fields.week);
    for (int day = 1; day <= 7; ++day) m_day.AddString(std::to_string(day));
    SelectItem(m_day, fields.day);
    SetDlgItemText(kNumber, fields.number);
    // The range comes before the position, because an up-down control clamps a position to the
    // range it has at that moment.
    m_spin.SetRange32(1, 9999);
    m_spin.SetPos(fields.numberValue);
    m_spin.SetBuddy(GetDlgItem(kNumber));
}

void CDlgFactoryConfig::ShowOptions() {
    const std::string options = FactoryOptionsText(m_pKVComFile->GetValue("XF", "f"));
    for (const FactoryOption& option : kFactoryOptions) {
        // A box is offered only if the device's option text has its position; wind correction also
        // needs a non-empty "XU" "I". Other boxes are shown unchecked and disabled.
        const bool offered = (option.position != kWindCorrectionPosition || m_windCorrection) &&
                             HasOptionPosition(options, option.position);
        CheckDlgButton(option.checkBox, offered && IsOptionPresent(options, option.position) ? 1 : 0);
        if (!offered) GetDlgItem(option.checkBox)->EnableWindow(FALSE);
    }
}

// --- OK -------------------------------------------------------------------------

void CDlgFactoryConfig::OnOK() {
    if (!m_pKVComFile) return;
    StoreValues();
}

// The fields are checked in order; the first out of range keeps the dialog
// open with the focus on it. Then every value goes into the model (marked
// only when it differs) and one "XF" write carries the changed ones.
bool CDlgFactoryConfig::StoreValues() {
    const std::string year = GetDlgItemText(kYear), week = GetDlgItemText(kWeek), day = GetDlgItemText(kDay);
    const std::string number = GetDlgItemText(kNumber);
    // Checked before anything is stored, so a refused field leaves the model as it was.
    const SerialField refused = FirstSerialFieldOutOfRange(year, week, day, number);
    if (refused != SerialField::None) {
        AfxMessageBox("Given value is out of range.", MB_OK);
        const int field = refused == SerialField::Year ? kYear
                          : refused == SerialField::Week ? kWeek
                          : refused == SerialField::Day  ? kDay
                                                         : kNumber;
        GotoDlgCtrl(GetDlgItem(field));
        return false;
    }
    // From here on OnCommandDone takes answers as the end of the write.
    m_sending = 1;
    m_pending = 0;
    m_optionsChanged = 0;
    KVComFile& engine = *m_pKVComFile;
    std::vector<OptionChoice> choices;
    // Without wind correction its box was forced to unchecked, so it is left out of the choices
    // rather than passed on as a wish to clear the option.
    for (const FactoryOption& option : kFactoryOptions)
        if (option.position != kWindCorrectionPosition || m_windCorrection)
            choices.push_back({option.position, IsDlgButtonChecked(option.checkBox) != 0});
    const MergedOptions options = MergeOptions(FactoryOptionsText(engine.GetValue("XF", "f")), choices);
    if (options.changed) {
        m_optionsChanged = 1;
        engine.SetValue("XF", "f", options.text, CHANGE_IF_DIFFERENT);
    }
    engine.SetValue("XF", "o", m_orderCode.GetWindowText(), CHANGE_IF_DIFFERENT);
    // The write goes out under the id the device has now, not the new serial's.
    engine.SetDeviceId(engine.GetDeviceId());
    engine.SetValue("XF", "n", BuildSerial(year, week, day, number), CHANGE_IF_DIFFERENT);
    engine.SendSettings(kOwnerTag, GetSafeHwnd(), kWriteNotifyId, "XF");
    m_pending = 1;
    return true;
}

// The first answer ends the dialog; a write split into several requests
// leaves the later ones in the queue.
void CDlgFactoryConfig::OnCommandDone(WPARAM commandId) {
    // Answers that arrive before OK was pressed must not end the dialog.
    if (!m_pKVComFile || !m_sending) return;
    const std::string code = AnsweredCode(*m_pKVComFile, commandId);
    if (code != "XU" && code != "XF") return;
    // StoreValues sets the count to 1, so the first answer brings it to 0 and passes.
    if (--m_pending > 0) return;
    EndDialog(IDOK);
    // EndDialog only ends the modal loop, so the members can still be used here.
    if (m_optionsChanged) ReplanViewPolling();
}

void CDlgFactoryConfig::ReplanViewPolling() {
    // The cast gives null when the engine's owner window is no CKVHeronView, and then nothing is
    // replanned.
    if (auto* view = dynamic_cast<CKVHeronView*>(CWnd::FromHandle(m_pKVComFile->GetOwnerWnd())))
        view->UpdatePolling(1);
}

// The number shows the up-down control's position after the step.
void CDlgFactoryConfig::OnSpinDelta(const NMUPDOWN* change) {
    int lower = 0, upper = 0;
    m_spin.GetRange32(lower, upper);
    // The notification comes before the control moves, so iPos is still the old position and
    // iDelta the step asked for. std::clamp needs its bounds in order, while an up-down range may
    // run from high to low, hence min and max. With the range 1 to 9999, 41 and a step of 1 show
    // "0042", and 9999 stays "9999".
    const int position = std::clamp(change->iPos + change->iDelta, std::min(lower, upper), std::max(lower, upper));
    SetDlgItemText(kNumber, Format("%4.4d", position));
}

// --- Link and window ----------------------------------------------------------------

void CDlgFactoryConfig::EnableInputs(bool enable) {
    for (int id : {static_cast<int>(IDOK), kDay, kWeek, kYear, kNumber, kNumberSpin, kOrderCode})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
    for (const FactoryOption& option : kFactoryOptions)
        if (CWnd* box = GetDlgItem(option.checkBox)) box->EnableWindow(enable);
}

BOOL CDlgFactoryConfig::OnHelpInfo(HELPINFO* info) {
    ShowPopupHelp(info, kHelpTopics);
    return TRUE;
}

BOOL CDlgFactoryConfig::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == static_cast<UINT_PTR>(kNumberSpin) && header->code == UDN_DELTAPOS) {
            // The zero result lets the control carry out the step; a nonzero one would cancel it
            // and leave the position behind the number shown.
            OnSpinDelta(reinterpret_cast<const NMUPDOWN*>(lParam));
            *result = 0;
            return TRUE;
        }
        break;
    }
    }
    return CKVOwnerDlg::OnWndMsg(msg, wParam, lParam, result);
}
