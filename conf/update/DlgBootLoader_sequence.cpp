// The firmware update sequence: service connection, backup, loader run,
// reconnection, restore, communication mode and result report.
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "conf/update/DlgBootLoader.h"
#include "conf/update/IniFile.h"
#include "conf/update/ProcessRunner.h"
#include "conf/update/bootloader_rules.h"
#include "platform/msgbox.h"
#include "platform/text.h"

using namespace plat;

namespace {

constexpr const char* kAllDone = "Action terminated. All done.";
constexpr const char* kRestoreAgainQuestion = "An error occured during restoring calibration settings.\nTry restoring again?";
constexpr const char* kStopLoaderQuestion =
    "The loader is still running. Stopping it can leave the device without working firmware. Stop the loader?";

}  // namespace

// --- Service connection -------------------------------------------------------

void CDlgBootLoader::PulseModemLines() {
    CSerialPort& port = m_pEngine->GetPort();
    port.DropDtr();
    port.DropRts();
    Sleep(10);
    port.RaiseDtr();
    port.DropRts();
}

LRESULT CDlgBootLoader::OnPortOpened() {
    Sleep(500);
    if (m_waitingForServiceLink) {
        PulseModemLines();
    } else if (m_loaderDone) {
        m_pEngine->SetDeviceId(kServiceDeviceId);
        PulseModemLines();
    }
    return 1;
}

LRESULT CDlgBootLoader::OnConnected() {
    if (std::string serial = ReportedSerial(); !serial.empty()) m_deviceSerial = serial;
    if (m_waitingForServiceLink) {
        // "Update the software anyway?" stands: the update waits for its
        // answer, which is acted on with the link as it is then.
        if (m_askingWithoutBackup) {
            m_linkWhileAsking = 1;
            return 1;
        }
        OnServiceConnection(false);
        return 1;
    }
    if (m_unitWait == UnitWait::Link) {
        PostUnitStep(kLinkUp);
        return 1;
    }
    // A question of the restore stands, the serial number is being read, or
    // what follows is on its way: that decides.
    if (m_unitWait != UnitWait::None) return 1;
    if (m_loaderDone && !m_restoreRunning) BeginRestore();
    return 1;
}

// The service connection is up (or given up on: no-link): the backup, then
// the loader. updateWithoutBackupSaid: the user has said Yes to updating
// without a backup already.
void CDlgBootLoader::OnServiceConnection(bool updateWithoutBackupSaid) {
    m_secondTick = 0;
    m_waitingForServiceLink = 0;
    m_restoreRunning = 0;
    m_pEngine->SetLinkOwnedByUpdate(1);
    m_backupThisRun = 0;
    if (!m_noLink) {
        const bool owed = IsRestoreOwed() && BackupExists();
        const std::string owedUnit = owed ? CIniFile(m_backupPath).GetString("n", "XF") : std::string();
        if (owed && owedUnit == ReportedSerial()) {
            // The restore of the last update did not complete: its backup
            // stays, to be offered once the loader has programmed the device.
            AddOutput("The settings of the last update were not restored: its backup is kept.");
        } else if (owed) {
            // Another unit's backup is owed its restore: it is not stored over.
            AddOutput("The backup of unit S/N " + owedUnit + " is not restored yet: it is kept.");
            if (!updateWithoutBackupSaid && !AskUpdateWithoutBackup()) {
                m_pEngine->SetLinkOwnedByUpdate(0);
                EndSequence();
                return;
            }
        } else if (BackupSettings()) {
            m_backupWritten = 1;
            m_backupThisRun = 1;
        } else if (!updateWithoutBackupSaid && !AskUpdateWithoutBackup()) {
            // Without a backup the device would lose its calibration:
            // the update goes on only when the user says so.
            m_pEngine->SetLinkOwnedByUpdate(0);
            EndSequence();
            return;
        }
    }
    AddOutput("Connected.");
    // The loader takes the port that Load took (m_portName), not what
    // the port box may show by now: the backup was made on that port.
    StartLoader();
}

// The second tick without a service connection: without a backup file the
// user decides. The question waits in the modal loop; a connection that
// comes meanwhile waits for its answer, and a Yes then makes the backup
// from it (not asked again should that fail).
void CDlgBootLoader::GiveUpServiceConnection() {
    if (!BackupExists()) {
        m_askingWithoutBackup = 1;
        const bool goOn = AskUpdateWithoutBackup();
        m_askingWithoutBackup = 0;
        const bool linkCame = std::exchange(m_linkWhileAsking, 0) && m_pEngine->IsConnected();
        if (!m_waitingForServiceLink) return;
        if (!goOn) {
            EndSequence();
            return;
        }
        if (linkCame) {
            OnServiceConnection(true);
            return;
        }
    }
    m_noLink = 1;
    OnServiceConnection(true);
}

bool CDlgBootLoader::AskUpdateWithoutBackup() {
    return AfxMessageBox("Configuration/calibration settings of the device could not be stored. Update the software "
                         "anyway?\nIn that case the configuration/calibration paremeters are replaced with factory "
                         "defaults.",
                         MB_YESNO) == IDYES;
}

// The sequence ends without going on: ready for Close, not for another Load.
void CDlgBootLoader::EndSequence() {
    m_waitingForServiceLink = 0;
    EnableButtons();
    AddOutput(kAllDone);
    ScrollOutputToEnd();
    StopBusy();
    EnableLoad(false);
}

// --- Loader ------------------------------------------------------------------------

void CDlgBootLoader::StartLoader() {
    DisableButtons();
    AddOutput("...");
    const std::string file = m_fileEdit.GetWindowPath();
    std::vector<std::string> argv = {LoaderProgram()};
    for (std::string& arg : LoaderArguments(m_portName, file)) argv.push_back(std::move(arg));
    m_pEngine->Log(LoaderCommandLineText(argv[0], m_portName, file));

    TakeLinkOver();
    m_pEngine->SetProgramming(1);
    m_pEngine->SetLinkOwnedByUpdate(0);

    AddOutput("Starting boot loader sequence...");
    DisableButtons();
    ScrollOutputToEnd();
    m_busy.Start();
    m_loaderRunning = 1;
    ++m_loaderRuns;
    // From now on the device may lose what it had: the backup of this run
    // stays until it has been restored whole.
    if (m_backupThisRun) SetRestoreOwed(true);
    m_loaderStopped = 0;
    m_retryAsked = 0;
    // Close stays for a loader that does not end: it asks to stop it.
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);

    std::error_code ignored;
    if (!m_workingFolder.empty()) std::filesystem::current_path(m_workingFolder, ignored);
    if (m_loaderStart) m_loaderStart->Join();
    m_loaderStart = std::make_unique<Thread>();
    const HWND dialog = m_hWnd;
    m_loaderStart->Start([argv, dialog] { (new CProcessRunner(argv, dialog, 0))->Run(); });
}

LRESULT CDlgBootLoader::OnLoaderProcess(ProcessHandle* handle) {
    m_loader.reset(handle);
    // Stop was answered before the loader's start was known.
    if (m_loaderStopped) StopLoader();
    return 0;
}

// The question waits in the modal loop, where the loader goes on: the answer
// is acted on as things are then (the run asked about may have ended).
void CDlgBootLoader::AskStopLoader() {
    if (m_loaderStopped) return;
    const int run = m_loaderRuns;
    const bool yes = AfxMessageBox(kStopLoaderQuestion, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
    if (!yes || !m_loaderRunning || run != m_loaderRuns || m_loaderStopped) return;
    m_loaderStopped = 1;
    m_retryWhenEnded = 0;
    GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
    AddOutput("Stopping the loader...");
    ScrollOutputToEnd();
    StopLoader();
}

// Asks the loader and its process group to end; the timer ends them should
// they take too long over it.
void CDlgBootLoader::StopLoader() {
    if (!m_loader) return;  // its start is on its way: OnLoaderProcess stops it
    m_loader->Terminate();
    SetTimer(kLoaderStopTimer, kLoaderStopGraceMs);
}

// The question waits in the modal loop, where the run's further lines and
// its end arrive: it is asked once a run, the link stays the update's while
// it stands, and Yes starts the next run only once this one has ended, on a
// free port.
LRESULT CDlgBootLoader::OnLoaderLine(std::string* line) {
    std::unique_ptr<std::string> text(line);
    AddOutput(*text);
    if (IsProgrammingCompletedLine(*text)) m_programmingCompleted = 1;
    if (!IsLoaderErrorLine(*text)) return 0;
    m_noLink = 1;
    m_programmingCompleted = 0;
    if (std::exchange(m_retryAsked, 1)) return 0;
    m_retryQuestion = 1;
    const bool again = AfxMessageBox(LoaderErrorQuestion(*text), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    m_retryQuestion = 0;
    if (again) {
        if (m_loaderRunning) {
            m_retryWhenEnded = 1;
            return 0;
        }
        StartLoader();
        BeginRestore();
        return 0;
    }
    EnableButtons();
    AddOutput(kAllDone);
    ScrollOutputToEnd();
    StopBusy();
    EnableLoad(false);
    // The run ended while the question stood: the update has ended with it.
    if (!m_loaderRunning) m_pEngine->SetProgramming(0);
    return 0;
}

LRESULT CDlgBootLoader::OnLoaderFinished(int errorCode) {
    m_loader.reset();
    if (errorCode != 0) {
        AddOutput(GetErrorText(errorCode));
        m_noLink = 1;
    }
    // A loader that was stopped failed: it did not complete the sequence.
    const bool stopped = std::exchange(m_loaderStopped, 0) != 0;
    if (stopped) {
        KillTimer(kLoaderStopTimer);
        AddOutput("The loader was stopped.");
        m_noLink = 1;
    }
    UpdateControls();
    if (!stopped) AddOutput("Boot loader sequence completed.");
    ScrollOutputToEnd();
    m_loaderRunning = 0;
    m_loaderDone = 1;
    m_waitingForServiceLink = 0;
    // While the retry question stands, or its Yes waits for this end, the
    // view's timer stays off the link.
    if (!m_retryQuestion && !m_retryWhenEnded) m_pEngine->SetProgramming(0);
    if (stopped && BackupExists()) {
        GoOnAfterStoppedLoader();
        return 0;
    }
    if (m_noLink) {
        OnConnected();
        if (std::exchange(m_retryWhenEnded, 0)) {
            StartLoader();
            BeginRestore();
        }
        return 0;
    }
    AddOutput("Waiting for service connection...");
    ScrollOutputToEnd();
    DisableButtons();
    ReconnectForRestore();
    WaitForLink(AfterUnit::Begin);
    return 0;
}

// A stopped loader may have left the device with anything between its old
// and its new firmware: with a backup, its restore is offered (asked also
// of this run's backup) once the device is back.
void CDlgBootLoader::GoOnAfterStoppedLoader() {
    m_programmingCompleted = 1;
    m_askBeforeRestore = true;
    BeginRestore();
}

// Opens the port again for a fresh identification and read-out in fast mode.
void CDlgBootLoader::ReconnectForRestore() {
    m_pEngine->SetAddress("");
    m_pEngine->SetProtocol("");
    m_pEngine->SetReadoutActive(1);
    m_pEngine->SetFastMode(1);
    m_pEngine->SetIdentStep(0);
    m_pEngine->ClosePort();
    Sleep(50);
    m_pEngine->SetPortOpenListener(m_hWnd);
    m_pEngine->SetLinkOwnedByUpdate(0);
    m_pEngine->Connect(m_pEngine->GetOwnerWnd());
}

// --- Restore -------------------------------------------------------------------------

// The serial number that the device reported since the port opened; empty
// when it reported none.
std::string CDlgBootLoader::ReportedSerial() const {
    const KVComProp* serial = m_pEngine->GetDictionary().FindProp("XF", "n");
    return serial && serial->IsReported() ? serial->GetValue() : std::string();
}

void CDlgBootLoader::BeginRestore() {
    // A run started again after an error: its end decides.
    if (m_loaderRunning) return;
    const BackupFault fault = FindBackupFault(m_backupPath, m_pEngine->GetDictionary());
    if (fault.kind != BackupFault::None) {
        // A backup that the device cannot take back is not restored, and
        // stays as it is; the box comes when the restore would have run.
        if (fault.kind != BackupFault::NoFile && m_programmingCompleted) {
            m_programmingCompleted = 0;
            AfxMessageBox(BackupFaultText(m_backupPath, fault), MB_OK | MB_ICONEXCLAMATION);
            EndWithoutRestore();
            return;
        }
        StopBusy();
        EnableButtons();
        EnableLoad(false);
        return;
    }
    if (!m_programmingCompleted) {
        // The loader ended without programming the device: after an error
        // every control stays enabled for another attempt; otherwise the
        // update ends here.
        if (m_noLink) StopBusy();
        else EndWithoutRestore();
        return;
    }
    if (m_noLink) {
        // The port was closed for the loader and no link was made since:
        // the restore waits for the device to be identified.
        m_noLink = 0;
        AddOutput("Waiting for service connection...");
        ScrollOutputToEnd();
        DisableButtons();
        ReconnectForRestore();
        WaitForLink(AfterUnit::Begin);
        return;
    }
    m_programmingCompleted = 0;
    m_restoreOwed = true;
    m_restoreConfirmed = m_backupThisRun != 0 && !m_askBeforeRestore;
    m_restoreUnit.clear();
    CheckUnit(m_restoreConfirmed ? AfterUnit::Restore : AfterUnit::Ask);
}

// An earlier backup, perhaps of another unit: the question names both serial
// numbers (the device's as it reported it before the update), and No is the
// default when they differ. Yes is acted on as the link is when it comes.
void CDlgBootLoader::AskRestoreQuestion() {
    const std::string fileSerial = CIniFile(m_backupPath).GetString("n", "XF");
    const UINT type = MB_YESNO | (SerialNumbersDiffer(fileSerial, m_deviceSerial) ? UINT{MB_DEFBUTTON2} : 0u);
    m_unitWait = UnitWait::Answer;
    const bool yes = AfxMessageBox(RestoreQuestionText(fileSerial, m_deviceSerial), type) == IDYES;
    m_unitWait = UnitWait::None;
    if (!yes) {
        // The user does not want it back: the next update backs the device up anew.
        SetRestoreOwed(false);
        EndWithoutRestore();
        return;
    }
    m_restoreConfirmed = true;
    CheckUnit(AfterUnit::Restore);
}

void CDlgBootLoader::StartRestore() {
    AddOutput("Restoring old settings...");
    DisableButtons();
    ScrollOutputToEnd();
    m_busy.Start();
    RestoreSettings();
    Sleep(200);
    m_pEngine->SetLinkOwnedByUpdate(0);
    m_noLink = 0;
    SetTimer(kSequenceTimer, 10000);
}

// --- The device on the line before the restore writes -------------------------

// The port is open again and the device is being identified: what follows
// waits for its link, at most the answer time-out.
void CDlgBootLoader::WaitForLink(AfterUnit after) {
    m_unitWait = UnitWait::Link;
    m_afterUnit = after;
    SetTimer(kAnswerTimer, 60000);
}

// Reads the serial number of the device on the line ("XF"), when the link is
// up; a link that is down writes nothing and asks whether to restore again.
void CDlgBootLoader::CheckUnit(AfterUnit after) {
    if (!m_pEngine->IsConnected() || m_pEngine->GetPortNumber() == 0) {
        AskRestoreAgain();
        return;
    }
    m_unitWait = UnitWait::Serial;
    m_afterUnit = after;
    // The read answers with the device's values: the marks that a restore
    // which did not get through left would have them refused.
    if (const KVComCommand* xf = m_pEngine->GetDictionary().FindByName("XF"))
        for (int id = 1; id <= xf->GetPropCount(); ++id)
            if (KVComProp* prop = xf->GetProps().FindByID(id)) prop->SetValue(prop->GetValue(), 0);
    m_pEngine->QueueCommand(kBootLoaderOwner, m_hWnd, kUnitNotifyId, OMK_SEND_ONCE, 0, "XF");
    SetTimer(kAnswerTimer, 60000);
}

// A wait is over: what follows runs after the engine's notice, not inside it.
void CDlgBootLoader::PostUnitStep(UnitEvent event) {
    m_unitWait = UnitWait::Step;
    KillTimer(kAnswerTimer);
    PostMessage(kUnitStepMessage, event);
}

void CDlgBootLoader::OnUnitStep(WPARAM event) {
    if (m_unitWait != UnitWait::Step) return;
    m_unitWait = UnitWait::None;
    switch (event) {
    case kLinkUp:
        if (m_afterUnit == AfterUnit::Begin) BeginRestore();
        else CheckUnit(m_afterUnit);
        break;
    case kSerialRead: OnUnitSerial(ReportedSerial()); break;
    case kSerialFailed: AskRestoreAgain(); break;
    default: break;
    }
}

// The first serial number read names the unit of the restore; a later one
// must be that unit's or the backup's (its factory values were written).
void CDlgBootLoader::OnUnitSerial(const std::string& serial) {
    const std::string backupSerial = CIniFile(m_backupPath).GetString("n", "XF");
    if (m_restoreUnit.empty() && !serial.empty()) {
        m_restoreUnit = serial;
    } else if (serial.empty() || (serial != m_restoreUnit && serial != backupSerial)) {
        AddOutput(serial.empty() ? std::string("The connected device reported no S/N.")
                                 : "The connected device reported S/N " + serial + ".");
        AddOutput("Serial numbers do not match.");
        ScrollOutputToEnd();
        AskRestoreAgain();
        return;
    }
    switch (m_afterUnit) {
    case AfterUnit::Ask: AskRestoreQuestion(); break;
    case AfterUnit::FinalMode: RetryFinalMode(); break;
    default: StartRestore(); break;
    }
}

// What Yes to restoring again goes on with once the device is back.
CDlgBootLoader::AfterUnit CDlgBootLoader::RetryTarget() const {
    if (!m_restoreOwed) return AfterUnit::Begin;
    return m_restoreConfirmed ? AfterUnit::Restore : AfterUnit::Ask;
}

// Whether the restore would run once the device is back after the loader.
bool CDlgBootLoader::WouldRestore() const {
    return m_programmingCompleted && FindBackupFault(m_backupPath, m_pEngine->GetDictionary()).kind == BackupFault::None;
}

// The update ends with nothing restored: ready for Close, not for another Load.
void CDlgBootLoader::EndWithoutRestore() {
    m_pEngine->SetLinkOwnedByUpdate(0);
    m_noLink = 0;
    m_loaderDone = 0;
    m_restoreOwed = false;
    StopBusy();
    EnableButtons();
    AddOutput(kAllDone);
    ScrollOutputToEnd();
    EnableLoad(false);
}

// The answer to the read of the serial number (the only request of the
// update while it waits for it).
bool CDlgBootLoader::IsUnitAnswer(int commandId) const {
    const KVComCommand* command = m_pEngine->GetDictionary().FindByID(commandId);
    return m_unitWait == UnitWait::Serial && command && command->GetName() == "XF";
}

LRESULT CDlgBootLoader::OnCommandDone(int commandId) {
    if (IsUnitAnswer(commandId)) {
        PostUnitStep(kSerialRead);
        return 1;
    }
    if (m_pEngine->GetDictionary().FindByID(commandId)) SetTimer(kAnswerTimer, 60000);
    return 1;
}

LRESULT CDlgBootLoader::OnCommandFailed(int commandId) {
    if (IsUnitAnswer(commandId)) {
        PostUnitStep(kSerialFailed);
        return 1;
    }
    const KVComCommand* command = m_pEngine->GetDictionary().FindByID(commandId);
    if (!command) return 1;
    SetTimer(kAnswerTimer, 60000);
    if (IsFactoryGroup(command->GetName())) m_factoryFailed = 1;
    else if (IsSettingsGroup(command->GetName())) (m_modeSending ? m_modeFailed : m_settingsFailed) = 1;
    return 1;
}

// The final step: the saved communication mode with its address and CRC mode.
void CDlgBootLoader::SendFinalMode() {
    if (!IsValidProtocolLetter(m_savedModeLetter)) {
        m_modeFailed = 1;
        return;
    }
    m_modeSending = 1;
    CIniFile backup(m_backupPath);
    for (const char* id : {"A", "C", "M"})
        if (backup.HasKey(id, "XU")) m_pEngine->SetValue("XU", id, backup.GetString(id, "XU"), 2);
    m_pEngine->SendSettings(kBootLoaderOwner, m_hWnd, kRestoreNotifyId, "XU");
}

void CDlgBootLoader::TrackRestore() {
    if (!m_pEngine->GetQueue().IsOwnerFree(kBootLoaderOwner, kRestoreNotifyId)) {
        SetTimer(kSequenceTimer, 1000);
        return;
    }
    if (!m_modeSent && !m_savedModeLetter.empty() && !m_factoryFailed) {
        SendFinalMode();
        m_modeSent = 1;
        SetTimer(kSequenceTimer, 1000);
        return;
    }
    // A report ends the tracking: the timer stops until a retry arms it again.
    KillTimer(kSequenceTimer);
    if (m_factoryFailed) {
        KillTimer(kAnswerTimer);
        AskRestoreAgain();
    } else if (m_settingsFailed) {
        KillTimer(kAnswerTimer);
        ReportRestoreIncomplete();
    } else if (m_modeFailed) {
        m_modeFailed = m_settingsFailed = m_factoryFailed = m_modeSending = 0;
        // The question waits in the modal loop: the answer time-out waits
        // with it, and guards the request sent again after Yes.
        KillTimer(kAnswerTimer);
        m_unitWait = UnitWait::Answer;
        const bool yes = AfxMessageBox(kRestoreAgainQuestion, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
        m_unitWait = UnitWait::None;
        if (yes) {
            // Sent again only to the unit restored, with the link up now.
            DisableButtons();
            m_busy.Start();
            CheckUnit(AfterUnit::FinalMode);
        } else {
            AddOutput(kAllDone);
            ScrollOutputToEnd();
            EnableButtons();
            StopBusy();
            EnableLoad(false);
            KillTimer(kAnswerTimer);
        }
    } else {
        KillTimer(kAnswerTimer);
        StopBusy();
        SetRestoreOwed(false);
        AfxMessageBox("Software update and restoring configuration/calibration settings succesfully done.");
        AddOutput("All succesfully done.");
        ScrollOutputToEnd();
        EnableButtons();
        EnableLoad(false);
        m_loaderDone = 0;
    }
}

void CDlgBootLoader::RetryFinalMode() {
    SendFinalMode();
    DisableButtons();
    m_busy.Start();
    SetTimer(kSequenceTimer, 10000);
    SetTimer(kAnswerTimer, 60000);
}

void CDlgBootLoader::OnAnswerTimeout() {
    // A question's answer decides, or what a wait's end posted.
    if (m_unitWait == UnitWait::Answer || m_unitWait == UnitWait::Step) return;
    KillTimer(kAnswerTimer);
    KillTimer(kSequenceTimer);
    if (m_unitWait != UnitWait::None) {
        // The device did not come back, or did not give its serial number.
        const bool begin = m_afterUnit == AfterUnit::Begin;
        m_unitWait = UnitWait::None;
        m_pEngine->Disconnect();
        if (begin && !WouldRestore()) EndWithoutRestore();
        else AskRestoreAgain();
        return;
    }
    m_pEngine->Disconnect();
    if (m_factoryFailed) AskRestoreAgain();
    else if (m_settingsFailed || m_modeFailed) ReportRestoreIncomplete();
    else AskRestoreAgain();
}

void CDlgBootLoader::OnTimer(UINT_PTR id) {
    if (id == kAnswerTimer) {
        OnAnswerTimeout();
        return;
    }
    if (id == kLoaderStopTimer) {
        KillTimer(kLoaderStopTimer);
        if (m_loader) m_loader->Kill();
        return;
    }
    if (id != kSequenceTimer) {
        CDialog::OnTimer(id);
        return;
    }
    if (m_waitingForServiceLink) {
        if (!m_secondTick) {
            m_secondTick = 1;
            SetTimer(kSequenceTimer, 10000);
            return;
        }
        // The question waits in the modal loop: the clock stops meanwhile, so
        // that its next tick does not ask again.
        KillTimer(kSequenceTimer);
        GiveUpServiceConnection();
        SetTimer(kSequenceTimer, 10000);
        return;
    }
    if (m_loaderDone && m_restoreRunning && m_unitWait == UnitWait::None) {
        TrackRestore();
        return;
    }
    SetTimer(kSequenceTimer, 10000);
}

// --- Result reports ------------------------------------------------------------------

void CDlgBootLoader::ReportRestoreIncomplete() {
    m_settingsFailed = m_factoryFailed = m_modeFailed = m_modeSending = 0;
    AfxMessageBox("Could not restore all configuration parameters.\nAdjust these parameters manually using the "
                  "Norlume Configuration Tool dialogs.");
    AddOutput(kAllDone);
    ScrollOutputToEnd();
    StopBusy();
    EnableButtons();
    EnableLoad(false);
}

// Yes waits for the device to be identified again, then for its serial
// number, before anything is written.
void CDlgBootLoader::AskRestoreAgain() {
    KillTimer(kAnswerTimer);
    m_unitWait = UnitWait::Answer;
    const bool yes = AfxMessageBox(kRestoreAgainQuestion, MB_YESNO) == IDYES;
    m_unitWait = UnitWait::None;
    if (yes) {
        m_settingsFailed = m_factoryFailed = m_modeFailed = m_modeSending = 0;
        // The link comes first; the restore waits for the supervisor message again when it begins.
        m_pEngine->SetWaitsR5(0);
        m_pEngine->SuspendPort();
        ReconnectForRestore();
        AddOutput("Waiting for service connection...");
        ScrollOutputToEnd();
        DisableButtons();
        m_busy.Start();
        m_pEngine->SetLinkOwnedByUpdate(0);
        m_noLink = 0;
        WaitForLink(RetryTarget());
        SetTimer(kSequenceTimer, 10000);
    } else {
        KillTimer(kSequenceTimer);
        AfxMessageBox("The Device shall be sent to Norlume for recalibration");
        AddOutput(kAllDone);
        ScrollOutputToEnd();
        EnableButtons();
        StopBusy();
        EnableLoad(false);
        m_loaderDone = 0;
        m_restoreOwed = false;
    }
}
