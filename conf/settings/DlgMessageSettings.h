// CDlgMessageSettings: the modal dialog "Message Settings" (template 192).
// The user chooses which measured parameters the device puts into its wind,
// PTU, precipitation, analog input and self-diagnostic messages and into the
// composite message: one check box per character of the selection strings
// ("WU", "TU", "RU", "IU", "SU" property "R"; the rules are
// DlgMessageSettings_rules.h). OK (button 1625) writes back only the strings
// that changed, each under its own notify id (1 to 5), counts the answers in
// WM_KV_COMMAND_DONE and ends with IDOK when the last one has come (at once
// when nothing changed). Cancel sends nothing.
//
// The main view's message settings command runs it with the view as parent
// (the constructor asks the view IsAnalogSupported):
//
//     CDlgMessageSettings dlg(this);
//     dlg.SetEngine(&m_engine);
//     dlg.SetProfile(m_profile.get());   // source of Defaults
//     dlg.DoModal();
//
// Decisions beyond the plain steps:
// - A selection string shorter than 16 characters (a command the device does
//   not support reads as the empty text) shows its boxes cleared and
//   disabled and is never written back; a profile's such string leaves the
//   boxes as they are.
// - OK stores every changed string and counts the requests before it sends
//   the first one, so that an answer given at once cannot end the dialog
//   while further requests are still to go.
#pragma once

#include <map>
#include <string>

#include "conf/settings/DlgConventions.h"
#include "conf/settings/DlgMessageSettings_rules.h"
#include "platform/gui/controls.h"

class CKVHeronView;

class CDlgMessageSettings : public CKVSettingsDlg {
public:
    static constexpr plat::UINT kTemplateId = 192;
    static constexpr int kRegistrationId = 1;
    static constexpr int kOkButton = 1625;
    static constexpr int kDefaultsButton = 1565;
    static constexpr int kGroupBoxes[] = {1430, 1431, 1432, 1433, 1434, 1435};

    // The view as parent; the analog flag is its IsAnalogSupported.
    explicit CDlgMessageSettings(CKVHeronView* view);
    // `parent` and the analog flag given (a dialog without the view).
    CDlgMessageSettings(plat::CWnd* parent, bool analogSupported);
    ~CDlgMessageSettings() override = default;

    bool IsAnalogFlag() const { return m_analog; }
    int IsSending() const { return m_sending; }
    int GetAnswersAwaited() const { return m_answersAwaited; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnCommandDone(plat::WPARAM commandId) override;
    void OnDisconnected() override;

private:
    void OnSendSelections();
    void OnDefaults();
    void FillMessageFields();
    void EnableAnalogBoxes(bool enable);

    // The boxes' states, read from and written to the check boxes.
    SelectionPanel ReadPanel() const;
    void ApplyPanel(const SelectionPanel& panel);
    bool IsLinkUp() const;

    int m_sending = 0;
    int m_answersAwaited = 0;
    bool m_analog = false;
    std::map<int, plat::CButton> m_checkBoxes;  // by control id
    plat::CButton m_okButton;
    plat::CButton m_defaultsButton;
};
