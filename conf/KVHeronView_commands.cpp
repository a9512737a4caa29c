// CKVHeronView: the commands of the menu, the tool bar and the view's hidden
// buttons. A dialog command lends the engine to its dialog, stops the view's
// polls while the dialog runs and brings the device and the panels back into
// step afterwards, by the plan of conf/view_dialog_commands.h.
#include <functional>

#include "conf/KVHeronView.h"
#include "conf/settings/DlgAnalogSetup.h"
#include "conf/settings/DlgConnectionSetup.h"
#include "conf/view_dialog_commands.h"
#include "conf/view_polling.h"
#include "engine/OutMessage.h"
#include "platform/folders.h"
#include "platform/gui/help.h"
#include "platform/msgbox.h"

using namespace plat;

namespace {

constexpr int kCmdConnectionSetup = 32772;
constexpr int kCmdHelpContents = 32791;
constexpr int kCmdHelp = 57670;
constexpr int kCmdConnect = 32770;
constexpr int kCmdDisconnect = 32771;
constexpr int kCmdSaveProfile = 32818;
constexpr int kErrorsButton = 1137;
constexpr int kSendButton = 1057;
constexpr int kSendTextEdit = 1003;
constexpr size_t kSendTextLimit = 2000;
// A relative path, resolved against the current directory.
const char kHelpFile[] = ".\\KVRconf.chm";
const char kProfileTraceName[] = "/KVRConf-prof_log.txt";

// Ties an edit control to the command and property whose interval it shows.
struct IntervalShown {
    int edit;
    const char* command;
    const char* property;
};
// These four are refreshed together; the analog interval stands apart because its own dialog step
// refreshes it alone.
constexpr IntervalShown kSensorIntervals[] = {{1352, "WU", "A"}, {1353, "WU", "I"}, {1114, "RU", "I"}, {1357, "TU", "I"}};
constexpr IntervalShown kAnalogInterval = {1118, "IU", "I"};

}  // namespace

// The handlers capture this, so they must not outlive the view. Commands that open a dialog end in
// RunDialogCommand, which looks up their plan by the same command id.
void CKVHeronView::MapDialogCommands() {
    MapCommand(kCmdHelpContents, [this] { OnHelpContents(); });
    MapCommand(kCmdHelp, [this] { OnHelp(); });
    MapCommand(kCmdConnect, [this] { OnConnect(); });
    MapCommand(kCmdDisconnect, [this] { OnDisconnect(); });
    MapCommand(kCmdReadProfile, [this] { OnReadProfile(); });
    MapCommand(kCmdWriteProfile, [this] { OnWriteProfile(); });
    MapCommand(kCmdSaveProfile, [this] { OnSaveProfile(); });
    MapCommand(kErrorsButton, [this] { OnShowMessageBoxes(); });
    MapCommand(kSendButton, [this] { OnSendText(); });
    MapUpdateCommandUI(kCmdFactoryManager, [](CCmdUI* ui) { ui->Enable(TRUE); });
    MapCommand(kCmdConnectionSetup, [this] { OnConnectionSetup(); });
    MapCommand(kCmdAnalogInputSettings, [this] { OnAnalogInputSettings(); });
}

// --- The dialogs ---------------------------------------------------------------------

void CKVHeronView::OnConnectionSetup() {
    // The dialog lives inside the callback: it is built after the plan's before steps and is gone
    // when the after steps start. It gets the engine but, unlike the device settings dialogs, no
    // profile.
    RunDialogCommand(kCmdConnectionSetup, [this] {
        CDlgConnectionSetup dialog(nullptr);
        dialog.SetEngine(&m_engine);
        return dialog.DoModal();
    });
}

// A settings dialog of the device: no parent, the engine and the profile.
template <class Dialog>
INT_PTR CKVHeronView::RunSettingsDialog(int command) {
    // The command only selects the plan; the dialog class comes from the template argument, so a
    // caller must pair the two correctly. The raw profile pointer is lent, and m_profile must stay
    // in place until DoModal returns.
    return RunDialogCommand(command, [this] {
        Dialog dialog(nullptr);
        dialog.SetEngine(&m_engine);
        dialog.SetProfile(m_profile.get());
        return dialog.DoModal();
    });
}

void CKVHeronView::OnAnalogInputSettings() { RunSettingsDialog<CDlgAnalogSetup>(kCmdAnalogInputSettings); }

// --- Dialog commands --------------------------------------------------------------

INT_PTR CKVHeronView::RunDialogCommand(int command, const std::function<INT_PTR()>& runDialog) {
    const DialogCommandPlan* plan = FindDialogCommandPlan(command);
    // A command without a plan opens no dialog, and its caller sees the same result as a cancelled
    // one.
    if (!plan) return IDCANCEL;
    // No result exists yet, so steps that depend on OK do nothing if they stand in the before
    // list.
    for (DialogStep step : plan->before) DoDialogStep(step, false);
    const INT_PTR result = runDialog();
    // The steps run in the plan's order, each finishing its call before the next starts. Only IDOK
    // counts as OK; any other result makes the OK-only steps do nothing.
    for (DialogStep step : plan->after) DoDialogStep(step, result == IDOK);
    return result;
}

void CKVHeronView::DoDialogStep(DialogStep step, bool endedWithOk) {
    // Asked anew for each step, because the dialog or an earlier step may have changed the link.
    const bool connected = m_engine.IsConnected() != 0;
    switch (step) {
    case DialogStep::CancelPolls: CancelPolls(); break;
    case DialogStep::RememberMode: RememberProtocol(); break;
    case DialogStep::WakeSdi: WakeSdi(); break;
    case DialogStep::RestoreMode: RestoreMode(); break;
    case DialogStep::RestoreTestMode:
        // Sends the remembered mode only if the engine is still in "T" when the dialog has ended;
        // in any other protocol the mode is left alone.
        if (m_engine.GetProtocol() == "T") RestoreMode();
        break;
    case DialogStep::Replan: UpdatePolling(1); break;
    case DialogStep::RefreshPanels: RefreshPanels(); break;
    case DialogStep::ClearValues: ClearValues(); break;
    case DialogStep::UpdateStatusPanes: UpdateStatusPanes(); break;
    case DialogStep::ShowSensorIntervals:
        // After Cancel, or without a link, the intervals on show stay as they are.
        if (endedWithOk && connected)
            for (const IntervalShown& i : kSensorIntervals) ShowIntervalSetting(i.edit, i.command, i.property);
        break;
    case DialogStep::ShowAnalogInterval:
        if (endedWithOk && connected) ShowIntervalSetting(kAnalogInterval.edit, kAnalogInterval.command, kAnalogInterval.property);
        break;
    case DialogStep::ShowAllIntervals:
        // Unlike the two steps above, this one ignores how the dialog ended and needs only the
        // link.
        if (connected) {
            for (const IntervalShown& i : kSensorIntervals) ShowIntervalSetting(i.edit, i.command, i.property);
            ShowIntervalSetting(kAnalogInterval.edit, kAnalogInterval.command, kAnalogInterval.property);
        }
        break;
    case DialogStep::ReadAgainIF: ReadAgain("IF"); break;
    case DialogStep::ReadAgainXU: ReadAgain("XU"); break;
    case DialogStep::ReadAgainXUSUOnOk:
        if (endedWithOk) {
            ReadAgain("XU");
            ReadAgain("SU");
        }
        break;
    case DialogStep::ReadAgainSF: ReadAgain("SF"); break;
    case DialogStep::ManagerOpen: m_engine.SetManagerOpen(1); break;
    case DialogStep::ManagerClosed: m_engine.SetManagerOpen(0); break;
    case DialogStep::FirmwareOpen: m_firmwareUpdateOpen = true; break;
    case DialogStep::FirmwareClosed:
        // The flag falls before Connect, so whatever runs during the connection already sees the
        // update as closed.
        m_firmwareUpdateOpen = false;
        m_engine.Connect(m_hWnd);
        break;
    }
}

// Only cancels the four groups of polls; planning them again is left to a later step of the plan.
void CKVHeronView::CancelPolls() {
    CancelWindPolling();
    CancelPtuPolling();
    CancelRainPolling();
    CancelAnalogPolling();
}

void CKVHeronView::RememberProtocol() {
    // The old value goes in too, since the result overwrites it. RestoreMode sends what is kept
    // here, so this step must come before the dialog can change the protocol.
    m_rememberedProtocol = RememberedProtocol(m_engine.IsConnected() != 0, m_engine.GetProtocol(), m_rememberedProtocol);
}

void CKVHeronView::RestoreMode() {
    // The value must be in the engine's settings before SendSettings, which names only the group
    // "XU" and not the value to send.
    m_engine.SetValue("XU", "M", m_rememberedProtocol, 1);
    m_engine.SendSettings(kViewOwner, m_hWnd, 1, "XU");
}

void CKVHeronView::WakeSdi() {
    // In any protocol other than "S" nothing is written.
    if (m_engine.GetProtocol() == "S") m_engine.WriteWithTimeout("?XZM!");
}

void CKVHeronView::ReadAgain(const std::string& code) {
    // Without a link nothing is queued, so no stale read waits for the next connection. The view
    // is the owner and its window the one to notify.
    if (m_engine.IsConnected()) m_engine.QueueCommand(kViewOwner, m_hWnd, 12, OMK_SEND_ONCE, 0, code);
}

// --- Help and the commands without a menu item -------------------------------------

void CKVHeronView::OnHelpContents() { HtmlHelp(HWND(), kHelpFile, HH_DISPLAY_TOPIC, 0); }
void CKVHeronView::OnHelp() { HtmlHelp(HWND(), kHelpFile, HH_DISPLAY_TOPIC, 0); }

void CKVHeronView::OnConnect() { AfxMessageBox("Connect to KV!", MB_OK); }
void CKVHeronView::OnDisconnect() { AfxMessageBox("Disconnect!", MB_OK); }
void CKVHeronView::OnReadProfile() { AfxMessageBox("Read values from device.", MB_OK); }
void CKVHeronView::OnWriteProfile() { AfxMessageBox("Write values to device.", MB_OK); }
void CKVHeronView::OnSaveProfile() { AfxMessageBox("Open Save As dialog.", MB_OK); }

void CKVHeronView::OnShowMessageBoxes() {
    AfxMessageBox("Connection established.", MB_OK | MB_ICONINFORMATION);
    AfxMessageBox("Disconnected.", MB_OK | MB_ICONINFORMATION);
    AfxMessageBox("Connection failed.\nCheck connection setup.", MB_OK | MB_ICONERROR);
    AfxMessageBox("Communication failed.", MB_OK | MB_ICONERROR);
}

// The form has no control 1003: without it nothing is sent.
void CKVHeronView::OnSendText() {
    CWnd* edit = GetDlgItem(kSendTextEdit);
    if (!edit) return;
    std::string text = edit->GetWindowText();
    // The cut comes before the check, so the warning judges exactly what will be sent. A text of
    // 2500 characters loses its last 500.
    if (text.size() > kSendTextLimit) text.resize(kSendTextLimit);
    const std::string warning = SendTextWarning(text);
    // The warning only informs: once its box is closed, the text is queued all the same.
    if (!warning.empty()) AfxMessageBox(warning, MB_OK);
    m_engine.QueueCommand(kViewOwner, m_hWnd, 1, OMK_SEND_ONCE, 0, text);
}

// --- The profile manager's trace -----------------------------------------------------

bool CKVHeronView::OpenProfileTrace() {
    // A standard file stream refuses to open while it still holds a file, so an earlier trace is
    // closed first. Closing when none is open sets the fail flag, which clear() removes.
    m_profileTrace.close();
    m_profileTrace.clear();
    // Truncation makes each opening start an empty trace, so the previous one is lost.
    m_profileTrace.open(GetLocalAppDataFolder() + kProfileTraceName, std::ios::out | std::ios::trunc);
    return m_profileTrace.is_open();
}

void CKVHeronView::CloseProfileTrace() { m_profileTrace.close(); }
