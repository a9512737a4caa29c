#include "conf/update/DlgBootLoader.h"

#include <filesystem>
#include <system_error>

#include "conf/KVHeronApp.h"
#include "conf/KVHeronAppSettings.h"
#include "conf/update/bootloader_rules.h"
#include "controls/KVMessages.h"
#include "platform/folders.h"
#include "platform/gui/filedlg.h"
#include "platform/gui/help.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "platform/text.h"

using namespace plat;

namespace {

constexpr const char* kPopupHelpFile = "KVRconf.chm::/popups.txt";
constexpr const char* kFirmwareFilter = "KV Flash files (*.txt)|*.txt||*.TXT|";

constexpr DWORD HelpTopic(UINT dialog, int control) {
    return 0x80000000u | (static_cast<DWORD>(dialog) << 16) | static_cast<DWORD>(control);
}

// {control, topic} pairs of the help popups, ended by {0, 0}: the labels take
// the topic of the control they label, Close the common Close topic.
const DWORD kHelpIds[] = {
    CDlgBootLoader::kFileLabel,     HelpTopic(224, CDlgBootLoader::kFileEdit),
    CDlgBootLoader::kFileEdit,      HelpTopic(224, CDlgBootLoader::kFileEdit),
    CDlgBootLoader::kBrowseButton,  HelpTopic(224, CDlgBootLoader::kBrowseButton),
    CDlgBootLoader::kPortLabel,     HelpTopic(224, CDlgBootLoader::kPortCombo),
    CDlgBootLoader::kPortCombo,     HelpTopic(224, CDlgBootLoader::kPortCombo),
    CDlgBootLoader::kOutputLabel,   HelpTopic(224, CDlgBootLoader::kOutputList),
    CDlgBootLoader::kOutputList,    HelpTopic(224, CDlgBootLoader::kOutputList),
    CDlgBootLoader::kClearButton,   HelpTopic(224, CDlgBootLoader::kClearButton),
    CDlgBootLoader::kLoadButton,    HelpTopic(224, CDlgBootLoader::kLoadButton),
    IDCANCEL,                       HelpTopic(157, 1844),
    CDlgBootLoader::kBusyIndicator, HelpTopic(224, CDlgBootLoader::kBusyIndicator),
    0, 0,
};

std::string CurrentFolder() {
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    return error ? std::string() : folder;
}

}  // namespace

CDlgBootLoader::CDlgBootLoader(CWnd* parent)
    : CDialog(kTemplateId, parent),
      m_backupPath(GetLocalAppDataFolder() + "/" + kBackupFileName) {}

std::vector<std::string> CDlgBootLoader::PatchFolders() { return GetDataFolders(); }

CDlgBootLoader::~CDlgBootLoader() {
    if (m_loaderStart) m_loaderStart->Join();
}

CKVHeronApp& CDlgBootLoader::App() { return dynamic_cast<CKVHeronApp&>(m_pEngine->GetApp()); }

void CDlgBootLoader::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kFileEdit, m_fileEdit);
    DDX_Control(dx, kPortCombo, m_portCombo);
    DDX_Control(dx, kOutputList, m_output);
    DDX_Control(dx, kBusyIndicator, m_busy);
    DDX_CBString(dx, kPortCombo, m_portName);
}

BOOL CDlgBootLoader::OnInitDialog() {
    CDialog::OnInitDialog();
    m_workingFolder = CurrentFolder();

    CKVHeronApp& app = App();
    m_savedPort = app.m_Port;
    m_savedBPS = app.m_BPS;
    m_savedDataBits = app.m_DataBits;
    m_savedStopBits = app.m_StopBits;
    m_savedParity = app.m_Parity;

    m_backupWritten = 0;
    m_busy.SetMode(kBusyMode);
    m_busy.SetInterval(250);
    m_busy.SetBusyType(kBusyWrap);

    m_pEngine->GetQueue().AddMessage(kBootLoaderOwner, m_hWnd, 1, OMK_OWNER, 0, "DO");
    m_deviceSerial = ReportedSerial();  // before the link goes, as the view read it
    TakeLinkOver();
    // The view's timer stays away from the link until Load: otherwise it
    // opens the port again and reads the device out while the user picks the
    // file.
    m_pEngine->SetLinkOwnedByUpdate(1);
    m_pEngine->SetAddress("");
    m_pEngine->SetProtocol("");

    m_settingsFailed = 0;
    m_factoryFailed = 0;
    m_restoreRunning = 0;

    m_portName = GetProfileString(kSettingsSection, "BootLoaderPort");
    if (m_portName.empty()) m_portName = "COM1";
    m_portCombo.SetWindowText(m_portName);

    m_savedShowMsgs = app.m_ShowMsgs;
    app.m_ShowMsgs = 0;

    SetTimer(kSequenceTimer, 10000);
    m_backupThisRun = 0;
    return TRUE;
}

// Disconnects the engine and closes its port, so that the dialog (or the
// loader) can open it with its own settings.
void CDlgBootLoader::TakeLinkOver() {
    m_pEngine->Disconnect();
    if (m_pEngine->GetPortNumber() != 0) {
        m_pEngine->SuspendPort();
        Sleep(500);
        m_pEngine->EnableOpenErrorBox();
        m_pEngine->ClosePort();
    }
}

void CDlgBootLoader::OnBrowse() {
    CFileDialog dialog(TRUE, kFirmwareFilter, GetProfileString(kSettingsSection, "DefaultFileFolder"), 0,
                       kFirmwareFilter, this);
    if (dialog.DoModal() == IDOK) m_fileEdit.SetWindowText(ShownPath(dialog.GetPathName()));
}

void CDlgBootLoader::OnLoad() {
    const std::string file = m_fileEdit.GetWindowPath();
    if (file.empty()) {
        AfxMessageBox("Please select the software file name to be updated to the device first.");
        return;
    }
    // Without a loader that can run, the update would take the device's
    // settings and report what it never did: it stops before anything changes.
    const std::string loaderFault = LoaderProgramFault(LoaderProgram(), GetProfileFilePath());
    if (!loaderFault.empty()) {
        AfxMessageBox(loaderFault, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_modeSending = 0;
    // The port shown now is the one of the service connection, the backup,
    // the loader and the restore alike.
    m_portName = m_portCombo.GetWindowText();
    CKVHeronApp& app = App();
    app.m_Port = m_portName;
    app.m_BPS = 19200;
    app.m_DataBits = 8;
    app.m_StopBits = 1;
    app.m_Parity = "None";

    DisableButtons();
    m_output.ResetContent();
    AddOutput("Waiting for service connection...");

    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        AfxMessageBox("The file specified in the Bootloader file field does not exist.");
        EnableButtons();
        return;
    }
    if (!HasFirmwareExtension(file)) {
        AfxMessageBox("The file specified in the Bootloader file field is not a valid text file.");
        EnableButtons();
        return;
    }
    if (!CopyPatchBeside(file)) {
        EnableButtons();
        return;
    }

    m_waitingForServiceLink = 1;
    m_loaderDone = 0;
    m_unitWait = UnitWait::None;
    m_restoreOwed = m_restoreConfirmed = false;
    m_askBeforeRestore = false;
    if (m_portName != GetProfileString(kSettingsSection, "BootLoaderPort")) {
        WriteProfileString(kSettingsSection, "BootLoaderPort", m_portName);
        app.m_Port = m_portName;
    }
    // The service connection starts from a link that is down, so that its
    // own read-out runs and its WM_KV_CONNECTED comes; the view's timer
    // drives it.
    TakeLinkOver();
    m_pEngine->SetLinkOwnedByUpdate(0);
    m_pEngine->SetPortOpenListener(m_hWnd);
    m_pEngine->Reconnect();
    if (m_pEngine->GetPortNumber() == 0) {
        m_output.ResetContent();
        m_waitingForServiceLink = 0;
        m_pEngine->SetLinkOwnedByUpdate(1);
        EnableButtons();
    }
}

// The loader wants the patch file beside the firmware file: one that is there
// in any case of its name stays; otherwise the first one of the patch folders
// is copied there. False, after its box, when none is found or the copy fails.
bool CDlgBootLoader::CopyPatchBeside(const std::string& firmwareFile) {
    const std::string folder = FolderOfPath(firmwareFile);
    if (!FindFileOfAnyCase(folder, kPatchFileName).empty()) return true;
    const std::vector<std::string> folders = PatchFolders();
    const std::string source = FindPatchFile(folders);
    if (source.empty()) {
        AfxMessageBox(PatchNotFoundText(folders));
        return false;
    }
    const PatchCopyFault fault = CopyPatchFile(source, folder + kPatchFileName);
    if (fault.kind != PatchCopyFault::None) {
        // A folder of that name in the way is named as such.
        const std::string other = FindNonFileOfAnyCase(folder, kPatchFileName);
        AfxMessageBox(PatchCopyFaultText(fault, other.empty() ? std::string() : NotAFileText(other)));
        return false;
    }
    return true;
}

std::string CDlgBootLoader::LoaderProgram() { return GetProfileString(kSettingsSection, kLoaderProgramSetting); }

void CDlgBootLoader::OnClear() { m_output.ResetContent(); }

void CDlgBootLoader::OnCancel() {
    // The window stays while the loader has the port and the device.
    if (m_loaderRunning) {
        AskStopLoader();
        return;
    }
    CKVHeronApp& app = App();
    app.m_Port = m_savedPort;
    app.m_BPS = m_savedBPS;
    app.m_DataBits = m_savedDataBits;
    app.m_StopBits = m_savedStopBits;
    app.m_Parity = m_savedParity;

    m_pEngine->Disconnect();
    m_pEngine->CancelMessages("DO", kBootLoaderOwner);
    if (m_pEngine->GetPortNumber() != 0) {
        m_pEngine->SuspendPort();
        m_pEngine->EnableOpenErrorBox();
        m_pEngine->ClosePort();
    }
    m_pEngine->SetWaitsR5(0);
    Sleep(500);
    m_pEngine->SetFastMode(0);
    m_pEngine->SetPortOpenListener(HWND{});
    m_pEngine->SetLinkOwnedByUpdate(0);  // the link goes back to the view

    m_portName = m_portCombo.GetWindowText();
    WriteProfileString(kSettingsSection, "BootLoaderPort", m_portName);

    app.m_ShowMsgs = m_savedShowMsgs;
    StopBusy();
    EndDialog(IDCANCEL);
}

BOOL CDlgBootLoader::OnHelpInfo(HELPINFO* info) {
    if (info && info->iContextType == HELPINFO_WINDOW)
        HtmlHelp(info->hItemHandle, kPopupHelpFile, HH_TP_HELP_WM_HELP, reinterpret_cast<uintptr_t>(kHelpIds));
    return TRUE;
}

BOOL CDlgBootLoader::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kBrowseButton: OnBrowse(); return TRUE;
        case kLoadButton: OnLoad(); return TRUE;
        case kClearButton: OnClear(); return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CDlgBootLoader::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_KV_PORT_OPENED: *result = OnPortOpened(); return TRUE;
    case WM_KV_CONNECTED: *result = OnConnected(); return TRUE;
    case WM_KV_DISCONNECTED: *result = OnDisconnected(); return TRUE;
    case WM_KV_COMMAND_DONE: *result = OnCommandDone(static_cast<int>(wParam)); return TRUE;
    case WM_KV_COMMAND_FAILED: *result = OnCommandFailed(static_cast<int>(wParam)); return TRUE;
    case kUnitStepMessage: OnUnitStep(wParam); *result = 0; return TRUE;
    default: break;
    }
    if (msg == UPM_PROCESS_HANDLE) {
        *result = OnLoaderProcess(reinterpret_cast<ProcessHandle*>(wParam));
        return TRUE;
    }
    if (msg == UPM_LINE) { *result = OnLoaderLine(reinterpret_cast<std::string*>(wParam)); return TRUE; }
    if (msg == UPM_FINISHED) { *result = OnLoaderFinished(static_cast<int>(wParam)); return TRUE; }
    return CDialog::OnWndMsg(msg, wParam, lParam, result);
}

// --- Window operations of the sequence -------------------------------------

void CDlgBootLoader::AddOutput(const std::string& text) { m_output.AddString(text); }

void CDlgBootLoader::ScrollOutputToEnd() { m_output.SetTopIndex(m_output.GetCount() - 1); }

void CDlgBootLoader::EnableButtons() {
    for (int id : {static_cast<int>(kLoadButton), static_cast<int>(kBrowseButton), static_cast<int>(IDCANCEL)})
        GetDlgItem(id)->EnableWindow(TRUE);
}

void CDlgBootLoader::DisableButtons() {
    for (int id : {static_cast<int>(kLoadButton), static_cast<int>(kBrowseButton), static_cast<int>(IDCANCEL)})
        GetDlgItem(id)->EnableWindow(FALSE);
}

void CDlgBootLoader::EnableLoad(bool enable) { GetDlgItem(kLoadButton)->EnableWindow(enable); }

void CDlgBootLoader::StopBusy() {
    m_busy.Stop();
    m_busy.ResetPosition();
    m_busy.SetPos(-1);
}

void CDlgBootLoader::UpdateControls() {
    for (int id : {static_cast<int>(kPortCombo), static_cast<int>(kFileEdit), static_cast<int>(kBrowseButton),
                   static_cast<int>(IDCANCEL), static_cast<int>(kClearButton), static_cast<int>(kLoadButton)})
        GetDlgItem(id)->EnableWindow(TRUE);
}
