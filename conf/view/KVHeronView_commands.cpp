// CKVHeronView: the commands of the menu, the tool bar and the view's hidden
// buttons. A dialog command lends the engine to its dialog, stops the view's
// polls while the dialog runs and brings the device and the panels back into
// step afterwards, by the plan of conf/view/view_dialog_commands.h.
#include <fcntl.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "conf/view/KVHeronView.h"
#include "conf/adjust/DlgCalData.h"
#include "conf/adjust/DlgCalHeating.h"
#include "conf/adjust/DlgCalRain.h"
#include "conf/adjust/DlgCalWinds.h"
#include "conf/adjust/DlgFactoryConfig.h"
#include "conf/adjust/DlgMonitorSheet.h"
#include "conf/adjust/DlgVoltageCal.h"
#include "conf/files/DlgFactoryManager.h"
#include "conf/files/DlgProfileManager.h"
#include "conf/settings/DlgAnalogSetup.h"
#include "conf/settings/DlgConnectionSetup.h"
#include "conf/settings/DlgDeviceSettings.h"
#include "conf/settings/DlgMessageSettings.h"
#include "conf/settings/DlgSensorSetup.h"
#include "conf/update/DlgBootLoader.h"
#include "conf/view/view_dialog_commands.h"
#include "conf/view/view_polling.h"
#include "engine/OutMessage.h"
#include "platform/folders.h"
#include "platform/gui/help.h"
#include "platform/msgbox.h"

using namespace plat;

namespace {

constexpr int kCmdConnectionSetup = 32772;
constexpr int kCmdDeviceSettings = 32784;
constexpr int kCmdProfileManager = 32805;
constexpr int kCmdSensorSettings = 32785;
constexpr int kCmdMessageSettings = 32821;
constexpr int kCmdTestMonitor = 32793;
constexpr int kCmdTestMonitorPtu = 32794;
constexpr int kCmdTestMonitorAnalog = 32795;
constexpr int kCmdVoltageReferences = 32810;
constexpr int kCmdCalibrationDate = 32803;
constexpr int kCmdFactoryConfig = 32790;
constexpr UINT kApplicationTitle = 57344;
const char* const kHeatOwner = "CALHEAT";
constexpr int kCmdHelpContents = 32791;
constexpr int kCmdHelp = 57670;
constexpr int kCmdConnect = 32770;
constexpr int kCmdDisconnect = 32771;
constexpr int kCmdSaveProfile = 32818;
constexpr int kErrorsButton = 1137;
constexpr int kSendButton = 1057;
constexpr int kSendTextEdit = 1003;
constexpr size_t kSendTextLimit = 2000;
const char kHelpFile[] = ".\\KVRconf.chm";
const char kProfileTraceName[] = "/KVRConf-prof_log.txt";

struct IntervalShown {
    int edit;
    const char* command;
    const char* property;
};
constexpr IntervalShown kSensorIntervals[] = {{1352, "WU", "A"}, {1353, "WU", "I"}, {1114, "RU", "I"}, {1357, "TU", "I"}};
constexpr IntervalShown kAnalogInterval = {1118, "IU", "I"};

}  // namespace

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
    MapCommand(kCmdFactoryManager, [this] { OnFactoryManager(); });
    // Enabled with the link up or down: the factory manager works on its files too.
    MapUpdateCommandUI(kCmdFactoryManager, [](CCmdUI* ui) { ui->Enable(TRUE); });
    MapCommand(kCmdConnectionSetup, [this] { OnConnectionSetup(); });
    MapCommand(kCmdAnalogInputSettings, [this] { OnAnalogInputSettings(); });
    MapCommand(kCmdDeviceSettings, [this] { OnDeviceSettings(); });
    MapCommand(kCmdProfileManager, [this] { OnProfileManager(); });
    MapCommand(kCmdBootloader, [this] { OnBootloader(); });
    MapCommand(kCmdSensorSettings, [this] { OnSensorSettings(); });
    MapCommand(kCmdMessageSettings, [this] { OnMessageSettings(); });
    MapCommand(kCmdTestMonitor, [this] { OnTestMonitor(); });
    MapCommand(kCmdTestMonitorPtu, [this] { OnTestMonitorPtu(); });
    MapCommand(kCmdTestMonitorAnalog, [this] { OnTestMonitorAnalog(); });
    MapCommand(kCmdWindAdjust, [this] { OnWindAdjust(); });
    MapCommand(kCmdPrecipitationAdjust, [this] { OnPrecipitationAdjust(); });
    MapCommand(kCmdVoltageReferences, [this] { OnVoltageReferences(); });
    MapCommand(kCmdCalibrationDate, [this] { OnCalibrationDate(); });
    MapCommand(kCmdFactoryConfig, [this] { OnFactoryConfig(); });
    MapCommand(kCmdHeatControl, [this] { OnHeatControl(); });
}

// --- The dialogs ---------------------------------------------------------------------

void CKVHeronView::OnConnectionSetup() {
    RunDialogCommand(kCmdConnectionSetup, [this] {
        CDlgConnectionSetup dialog(nullptr);
        dialog.SetEngine(&m_engine);
        return dialog.DoModal();
    });
}

// A settings dialog of the device: no parent, the engine and the profile.
template <class Dialog>
INT_PTR CKVHeronView::RunSettingsDialog(int command) {
    return RunDialogCommand(command, [this] {
        Dialog dialog(nullptr);
        dialog.SetEngine(&m_engine);
        dialog.SetProfile(m_profile.get());
        return dialog.DoModal();
    });
}

void CKVHeronView::OnDeviceSettings() { RunSettingsDialog<CDlgDeviceSettings>(kCmdDeviceSettings); }
void CKVHeronView::OnAnalogInputSettings() { RunSettingsDialog<CDlgAnalogSetup>(kCmdAnalogInputSettings); }
void CKVHeronView::OnSensorSettings() { RunSettingsDialog<CDlgSensorSetup>(kCmdSensorSettings); }

void CKVHeronView::OnMessageSettings() {
    RunDialogCommand(kCmdMessageSettings, [this] {
        CDlgMessageSettings dialog(this);
        dialog.SetEngine(&m_engine);
        dialog.SetProfile(m_profile.get());
        return dialog.DoModal();
    });
}

void CKVHeronView::RunTestMonitor(int command, UINT firstPage) {
    RunDialogCommand(command, [this, firstPage] {
        CDlgMonitorSheet sheet(kApplicationTitle, nullptr, firstPage);
        sheet.m_pKVComFile = &m_engine;
        return sheet.DoModal();
    });
}

void CKVHeronView::OnTestMonitor() { RunTestMonitor(kCmdTestMonitor, 0); }
void CKVHeronView::OnTestMonitorPtu() { RunTestMonitor(kCmdTestMonitorPtu, 1); }
void CKVHeronView::OnTestMonitorAnalog() { RunTestMonitor(kCmdTestMonitorAnalog, 2); }

// An adjustment dialog: no parent, the engine.
template <class Dialog>
INT_PTR CKVHeronView::RunAdjustmentDialog(int command) {
    return RunDialogCommand(command, [this] {
        Dialog dialog(nullptr);
        dialog.m_pKVComFile = &m_engine;
        return dialog.DoModal();
    });
}

void CKVHeronView::OnWindAdjust() { RunAdjustmentDialog<CDlgCalWinds>(kCmdWindAdjust); }
void CKVHeronView::OnPrecipitationAdjust() { RunAdjustmentDialog<CDlgCalRain>(kCmdPrecipitationAdjust); }
void CKVHeronView::OnVoltageReferences() { RunAdjustmentDialog<CDlgVoltageCal>(kCmdVoltageReferences); }
void CKVHeronView::OnCalibrationDate() { RunAdjustmentDialog<CDlgCalData>(kCmdCalibrationDate); }
void CKVHeronView::OnFactoryConfig() { RunAdjustmentDialog<CDlgFactoryConfig>(kCmdFactoryConfig); }

// Heat control: none for the analog-input models; the composite message is
// off while the dialog runs, and the dialog's and the view's data requests
// are cancelled after it; the refresh then shows the restored intervals.
void CKVHeronView::OnHeatControl() {
    CDlgCalHeating dialog(nullptr);
    if (IsAnalogModel()) return;
    dialog.m_pKVComFile = &m_engine;
    CancelPolls();
    RememberProtocol();
    KeepTestSettings(kCmdHeatControl);
    const bool composite = m_engine.IsComposite();
    m_engine.SetComposite(false);
    dialog.DoModal();
    EndTestSettings();
    for (const char* owner : {kHeatOwner, kViewOwner})
        for (const char* code : {"R1", "R2", "R3", "R4"}) m_engine.CancelMessages(code, owner);
    m_engine.SetComposite(composite);
    DoDialogStep(DialogStep::ReadAgainSF, kCmdHeatControl, false);
    DoDialogStep(DialogStep::RestoreTestMode, kCmdHeatControl, false);
    RefreshPanels();
    WakeSdi();
    UpdatePolling(1);
    UpdateStatusPanes();
}

// The firmware update owns the link while it runs; the port opens again
// with the application's settings after it.
void CKVHeronView::OnBootloader() {
    RunDialogCommand(kCmdBootloader, [this] {
        CDlgBootLoader dialog(nullptr);
        dialog.m_pEngine = &m_engine;
        return dialog.DoModal();
    });
}

// The factory manager: the view's polls stay cancelled while it runs.
void CKVHeronView::OnFactoryManager() {
    RunDialogCommand(kCmdFactoryManager, [this] {
        CDlgFactoryManager dialog(nullptr);
        dialog.m_pEngine = &m_engine;
        return dialog.DoModal();
    });
}

// The profile manager, with its trace file beside the other logs.
void CKVHeronView::OnProfileManager() {
    CDlgProfileManager dialog(this);
    const bool traced = OpenProfileTrace();
    WriteProfileTrace("Log file opened.");
    m_engine.SetManagerOpen(1);
    CancelPolls();
    WriteProfileTrace("Polling cancelled.");
    dialog.m_pEngine = &m_engine;
    dialog.m_pProfile = m_profile.get();
    dialog.m_pTrace = traced ? &m_profileTrace : nullptr;
    WriteProfileTrace("DoModal.");
    dialog.DoModal();
    DoDialogStep(DialogStep::ShowAllIntervals, kCmdProfileManager, false);
    m_engine.SetManagerOpen(0);
    UpdateStatusPanes();
    WriteProfileTrace("DoModal ended.");
    WriteProfileTrace("Log file closed.");
    CloseProfileTrace();
    RefreshPanels();
    WakeSdi();
    UpdatePolling(1);
}

// --- Dialog commands --------------------------------------------------------------

INT_PTR CKVHeronView::RunDialogCommand(int command, const std::function<INT_PTR()>& runDialog) {
    const DialogCommandPlan* plan = FindDialogCommandPlan(command);
    if (!plan) return IDCANCEL;
    for (DialogStep step : plan->before) DoDialogStep(step, command, false);
    const INT_PTR result = runDialog();
    for (DialogStep step : plan->after) DoDialogStep(step, command, result == IDOK);
    return result;
}

void CKVHeronView::DoDialogStep(DialogStep step, int command, bool endedWithOk) {
    const bool connected = m_engine.IsConnected() != 0;
    switch (step) {
    case DialogStep::CancelPolls: CancelPolls(); break;
    case DialogStep::RememberMode: RememberProtocol(); break;
    case DialogStep::WakeSdi: WakeSdi(); break;
    case DialogStep::RestoreMode: RestoreMode(); break;
    case DialogStep::RestoreTestMode:
        if (m_engine.GetProtocol() == "T") RestoreMode();
        break;
    case DialogStep::KeepTestSettings: KeepTestSettings(command); break;
    case DialogStep::EndTestSettings: EndTestSettings(); break;
    case DialogStep::Replan: UpdatePolling(1); break;
    case DialogStep::RefreshPanels: RefreshPanels(); break;
    case DialogStep::ClearValues: ClearValues(); break;
    case DialogStep::UpdateStatusPanes: UpdateStatusPanes(); break;
    case DialogStep::ShowSensorIntervals:
        if (endedWithOk && connected)
            for (const IntervalShown& i : kSensorIntervals) ShowIntervalSetting(i.edit, i.command, i.property);
        break;
    case DialogStep::ShowAnalogInterval:
        if (endedWithOk && connected) ShowIntervalSetting(kAnalogInterval.edit, kAnalogInterval.command, kAnalogInterval.property);
        break;
    case DialogStep::ShowAllIntervals:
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
        m_firmwareUpdateOpen = false;
        m_engine.Connect(m_hWnd);
        break;
    }
}

void CKVHeronView::CancelPolls() {
    CancelWindPolling();
    CancelPtuPolling();
    CancelRainPolling();
    CancelAnalogPolling();
}

void CKVHeronView::RememberProtocol() {
    m_rememberedProtocol = RememberedProtocol(m_engine.IsConnected() != 0, m_engine.GetProtocol(), m_rememberedProtocol);
}

void CKVHeronView::RestoreMode() {
    const std::optional<std::string> letter = ModeToRestore(m_engine.IsConnected() != 0, m_rememberedProtocol);
    if (!letter) return;
    m_engine.SetValue("XU", "M", *letter, 1);
    m_engine.SendSettings(kViewOwner, m_hWnd, 1, "XU");
}

void CKVHeronView::KeepTestSettings(int command) {
    m_testWindowOpen = false;
    m_testRestoresOut.clear();
    if (!m_engine.IsConnected() || TestSettingsChangedBy(command).empty()) return;
    m_testSettings = KeepTestSettingsOf(command, m_engine.GetValue("XF", "n"), m_rememberedProtocol, Values().value);
    m_testWindowOpen = true;
}

// A window that ends with the link up has put its test settings back.
void CKVHeronView::EndTestSettings() {
    if (m_testWindowOpen && m_engine.IsConnected()) m_testSettings.reset();
    m_testWindowOpen = false;
}

// At the end of a read-out: the same device is back with a window's test
// settings still on it, and what differs goes back (the protocol letter
// last) before the polls start. They are kept until each request is
// answered: a link lost meanwhile puts back, at the next read-out, what
// still differs. Another device keeps its settings; one in test mode is
// identified anew, and the question to force ASCII is asked.
void CKVHeronView::RestoreTestSettings() {
    if (!m_testSettings || m_testWindowOpen) return;
    const std::optional<std::vector<SettingsRequest>> requests =
        PlanTestSettingsRestore(*m_testSettings, m_engine.GetValue("XF", "n"), Values().value);
    m_testRestoresOut.clear();
    if (!requests) {
        m_testSettings.reset();
        m_reidentify = m_engine.GetProtocol() == "T";
        return;
    }
    for (const SettingsRequest& request : *requests) {
        for (const auto& [property, value] : request.values) m_engine.SetValue(request.command, property, value, 1);
        m_engine.SendSettings(kViewOwner, m_hWnd, 1, request.command);
        m_testRestoresOut.insert(request.command);
    }
    if (m_testRestoresOut.empty()) m_testSettings.reset();
}

// An answer of a command of the test settings' restore on the link: once
// the device holds the kept values of the command, it is done; the last
// forgets them. (A read-out's answer that shows them still differing, or an
// answer while the link is not up, leaves them owed.)
void CKVHeronView::TestRestoreAnswered(const std::string& code) {
    if (!m_testSettings || m_testWindowOpen || !m_engine.IsConnected() || !m_testRestoresOut.count(code)) return;
    const std::optional<std::vector<SettingsRequest>> left =
        PlanTestSettingsRestore(*m_testSettings, m_engine.GetValue("XF", "n"), Values().value);
    const auto differs = [&](const SettingsRequest& r) { return r.command == code; };
    if (left && std::any_of(left->begin(), left->end(), differs)) return;
    m_testRestoresOut.erase(code);
    if (m_testRestoresOut.empty()) m_testSettings.reset();
}

void CKVHeronView::WakeSdi() {
    if (m_engine.GetProtocol() == "S") m_engine.WriteWithTimeout("?XZM!");
}

// A command that the read-out found missing would go unanswered again, and
// its writes running out would take the link down: it is not asked.
void CKVHeronView::ReadAgain(const std::string& code) {
    const ViewEngineValues values = Values();
    if (values.connected && values.supported(code)) m_engine.QueueCommand(kViewOwner, m_hWnd, 12, OMK_SEND_ONCE, 0, code);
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
    if (text.size() > kSendTextLimit) text.resize(kSendTextLimit);
    const std::string warning = SendTextWarning(text);
    if (!warning.empty()) AfxMessageBox(warning, MB_OK);
    m_engine.QueueCommand(kViewOwner, m_hWnd, 1, OMK_SEND_ONCE, 0, text);
}

// --- The profile manager's trace -----------------------------------------------------

bool CKVHeronView::OpenProfileTrace() {
    return m_profileTrace.Open(GetLocalAppDataFolder() + kProfileTraceName, O_WRONLY | O_CREAT | O_TRUNC);
}

void CKVHeronView::CloseProfileTrace() { m_profileTrace.Close(); }
