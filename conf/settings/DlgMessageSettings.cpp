/*
 * Runs the check box dialog as a round trip between the engine's selection strings and the screen.
 * Opening and Defaults copy the buttons into a SelectionPanel, let the plain rule functions change
 * it and write it back. OK reads a new panel, rebuilds the strings from it, and stores and sends
 * those that differ. The answers come back through OnCommandDone, which counts them down and ends
 * the dialog. A panel is only a snapshot, so a change to it shows on screen only after ApplyPanel.
 */
#include "conf/settings/DlgMessageSettings.h"

#include <vector>

#include "conf/view/KVHeronView.h"
#include "engine/KVComFile.h"
#include "engine/KVMessages.h"
#include "engine/KVProfile.h"

using namespace plat;

namespace {

constexpr const char* kOwnerTag = "MESSET";

}  // namespace

CDlgMessageSettings::CDlgMessageSettings(CKVHeronView* view)
    : CDlgMessageSettings(view, view && view->IsAnalogSupported()) {}

CDlgMessageSettings::CDlgMessageSettings(CWnd* parent, bool analogSupported)
    : CKVSettingsDlg(kTemplateId, parent, kOwnerTag, kRegistrationId, MessageSettingsHelpTable()),
      m_analog(analogSupported) {
    // Indexing creates an empty button for each id. This has to happen before DoDataExchange,
    // which binds just the entries already in the map.
    for (int box : AllSelectionBoxes()) m_checkBoxes[box];
}

void CDlgMessageSettings::DoDataExchange(CDataExchange* dx) {
    CKVSettingsDlg::DoDataExchange(dx);
    for (auto& [id, box] : m_checkBoxes) DDX_Control(dx, id, box);
    DDX_Control(dx, kOkButton, m_okButton);
    DDX_Control(dx, kDefaultsButton, m_defaultsButton);
}

BOOL CDlgMessageSettings::OnInitDialog() {
    CKVSettingsDlg::OnInitDialog();
    SetCaptionFont({kGroupBoxes[0], kGroupBoxes[1], kGroupBoxes[2], kGroupBoxes[3], kGroupBoxes[4], kGroupBoxes[5]});

    if (IsLinkUp()) {
        // The fill comes first; EnableAnalogBoxes below then decides anew which analog boxes are
        // enabled and leaves their checks alone.
        FillMessageFields();
        if (!m_pProfile || m_pProfile->GetProfileName().empty()) m_defaultsButton.EnableWindow(FALSE);
        // An analog message the device does not know keeps its boxes disabled.
        EnableAnalogBoxes(m_analog && IsUsableSelection(RemoveAmpersands(m_pKVComFile->GetValue("IU", "R"))));
    } else {
        m_okButton.EnableWindow(FALSE);
        m_defaultsButton.EnableWindow(FALSE);
        for (auto& [id, box] : m_checkBoxes) box.EnableWindow(FALSE);
        EnableAnalogBoxes(false);
    }

    RegisterOwner();
    return TRUE;
}

void CDlgMessageSettings::FillMessageFields() {
    // Without analog support "IU" gets no entry here, and FillSelectionBoxes passes over a command
    // that has none.
    SelectionTexts selections;
    for (const SelectionCommand& c : SelectionCommands())
        if (std::string(c.command) != "IU" || m_analog) selections[c.command] = m_pKVComFile->GetValue(c.command, "R");
    SelectionPanel panel = ReadPanel();
    FillSelectionBoxes(panel, selections, m_pKVComFile->GetValue("XF", "f"));
    ApplyPanel(panel);

    const std::string auxText = AuxTemperatureText(m_pKVComFile->GetValue("IP", "M"));
    SetDlgItemText(kAuxTemperatureBox, auxText);
    SetDlgItemText(kAuxTemperatureCompositeBox, auxText);
}

void CDlgMessageSettings::EnableAnalogBoxes(bool enable) {
    // The `::` below is needed: inside the class the plain name finds this member, not the rule
    // function.
    SelectionPanel panel = ReadPanel();
    ::EnableAnalogBoxes(panel, enable, m_pKVComFile ? m_pKVComFile->GetValue("XF", "f") : std::string());
    ApplyPanel(panel);
}

void CDlgMessageSettings::OnSendSelections() {
    m_sending = 1;
    m_answersAwaited = 0;
    if (!m_pKVComFile) return;

    // Every changed string is stored and counted first, then sent.
    const SelectionPanel panel = ReadPanel();
    std::vector<SelectionCommand> changed;
    for (const SelectionCommand& c : SelectionCommands()) {
        // A disabled box keeps the character the device has, so "IU" yields nothing to send while
        // its boxes are disabled.
        const std::optional<std::string> selection = TakeSelection(panel, c.command, m_pKVComFile->GetValue(c.command, "R"));
        if (!selection) continue;
        // SendSettings is given the command name but no text, so the new string has to be in the
        // dictionary beforehand.
        m_pKVComFile->GetDictionary().SetValue(c.command, "R", *selection, CHANGE_IF_DIFFERENT);
        changed.push_back(c);
    }
    m_answersAwaited = static_cast<int>(changed.size());
    // No request means no answer to wait for, so the dialog ends here.
    if (changed.empty()) {
        OnOK();
        return;
    }
    for (const SelectionCommand& c : changed) m_pKVComFile->SendSettings(kOwnerTag, m_hWnd, c.notifyId, c.command);
}

void CDlgMessageSettings::OnCommandDone(WPARAM commandId) {
    // Notices that come before OK was pressed are not answers to this dialog's selections and must
    // not lower the count.
    if (!m_sending || !m_pKVComFile) return;
    const KVComCommand* command = m_pKVComFile->GetDictionary().FindByID(static_cast<int>(commandId));
    if (!command || !IsSelectionCommand(command->GetName())) return;
    // With two changed strings the count starts at 2: the first answer leaves 1, the second
    // reaches 0 and ends the dialog.
    if (--m_answersAwaited <= 0) OnOK();
}

void CDlgMessageSettings::OnOK() { CDialog::OnOK(); }

void CDlgMessageSettings::OnDefaults() {
    if (!m_pProfile) return;
    SelectionTexts selections;
    for (const SelectionCommand& c : SelectionCommands()) {
        if (std::string(c.command) == "IU" && !m_analog) continue;
        const std::string selection = m_pProfile->GetValue(c.command, "R");
        // A short profile string is left out of the map; passed on, it would make
        // FillSelectionBoxes clear and disable the boxes.
        if (IsUsableSelection(RemoveAmpersands(selection))) selections[c.command] = selection;
    }
    SelectionPanel panel = ReadPanel();
    FillSelectionBoxes(panel, selections, m_pProfile->GetValue("XF", "f"));
    ApplyPanel(panel);
}

void CDlgMessageSettings::OnDisconnected() { m_okButton.EnableWindow(FALSE); }

BOOL CDlgMessageSettings::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        // This button has its own id, not IDOK, so a click starts the sending and OnOK is called
        // only when the dialog may end.
        if (LOWORD(wParam) == kOkButton) {
            OnSendSelections();
            return TRUE;
        }
        if (LOWORD(wParam) == kDefaultsButton) {
            OnDefaults();
            return TRUE;
        }
    }
    return CKVSettingsDlg::OnWndMsg(msg, wParam, lParam, result);
}

SelectionPanel CDlgMessageSettings::ReadPanel() const {
    SelectionPanel panel;
    for (const auto& [id, box] : m_checkBoxes)
        panel[id] = {box.GetCheck() == BST_CHECKED, box.IsWindowEnabled() != FALSE};
    return panel;
}

void CDlgMessageSettings::ApplyPanel(const SelectionPanel& panel) {
    for (const auto& [id, state] : panel) {
        const auto it = m_checkBoxes.find(id);
        if (it == m_checkBoxes.end()) continue;
        // Only differences reach the controls, so a box whose state stays the same is not touched.
        if ((it->second.GetCheck() == BST_CHECKED) != state.checked) it->second.SetCheck(state.checked ? BST_CHECKED : BST_UNCHECKED);
        if ((it->second.IsWindowEnabled() != FALSE) != state.enabled) it->second.EnableWindow(state.enabled);
    }
}

bool CDlgMessageSettings::IsLinkUp() const { return m_pKVComFile && m_pKVComFile->IsConnected() == 1; }
