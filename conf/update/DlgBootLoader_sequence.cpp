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
        m_secondTick = 0;
        m_waitingForServiceLink = 0;
        m_restoreRunning = 0;
        m_pEngine->SetLinkOwnedByUpdate(1);
        m_backupThisRun = 0;
        if (!m_noLink) {
            if (BackupSettings()) {
                m_backupWritten = 1;
                m_backupThisRun = 1;
            } else if (!AskUpdateWithoutBackup()) {
                // Without a backup the device would lose its calibration:
                // the update goes on only when the user says so.
                m_pEngine->SetLinkOwnedByUpdate(0);
                EndSequence();
                return 1;
            }
        }
        AddOutput("Connected.");
        // The loader takes the port that Load took (m_portName), not what
        // the port box may show by now: the backup was made on that port.
        StartLoader();
        return 1;
    }
    if (m_loaderDone && !m_restoreRunning) BeginRestore();
    return 1;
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
    m_retryAsked = 0;

    std::error_code ignored;
    if (!m_workingFolder.empty()) std::filesystem::current_path(m_workingFolder, ignored);
    if (m_loaderStart) m_loaderStart->Join();
    m_loaderStart = std::make_unique<Thread>();
    const HWND dialog = m_hWnd;
    m_loaderStart->Start([argv, dialog] { (new CProcessRunner(argv, dialog, 0))->Run(); });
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
    if (errorCode != 0) {
        AddOutput(GetErrorText(errorCode));
        m_noLink = 1;
    }
    UpdateControls();
    AddOutput("Boot loader sequence completed.");
    ScrollOutputToEnd();
    m_loaderRunning = 0;
    m_loaderDone = 1;
    m_waitingForServiceLink = 0;
    // While the retry question stands, or its Yes waits for this end, the
    // view's timer stays off the link.
    if (!m_retryQuestion && !m_retryWhenEnded) m_pEngine->SetProgramming(0);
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
    return 0;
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
    m_programmingCompleted = 0;
    if (!m_backupThisRun) {
        // An earlier backup, perhaps of another unit: the question names both
        // serial numbers, and No is the default when they differ.
        const std::string fileSerial = CIniFile(m_backupPath).GetString("n", "XF");
        const UINT type = MB_YESNO | (SerialNumbersDiffer(fileSerial, m_deviceSerial) ? UINT{MB_DEFBUTTON2} : 0u);
        if (AfxMessageBox(RestoreQuestionText(fileSerial, m_deviceSerial), type) != IDYES) {
            EndWithoutRestore();
            return;
        }
    }
    AddOutput("Restoring old settings...");
    DisableButtons();
    ScrollOutputToEnd();
    RestoreSettings();
    Sleep(200);
    m_pEngine->SetLinkOwnedByUpdate(0);
    if (m_noLink) {
        m_pEngine->SetPortOpenListener(m_hWnd);
        m_pEngine->Connect(m_pEngine->GetOwnerWnd());
    }
    m_noLink = 0;
}

// The update ends with nothing restored: ready for Close, not for another Load.
void CDlgBootLoader::EndWithoutRestore() {
    m_pEngine->SetLinkOwnedByUpdate(0);
    m_noLink = 0;
    m_loaderDone = 0;
    StopBusy();
    EnableButtons();
    AddOutput(kAllDone);
    ScrollOutputToEnd();
    EnableLoad(false);
}

LRESULT CDlgBootLoader::OnCommandDone(int commandId) {
    if (m_pEngine->GetDictionary().FindByID(commandId)) SetTimer(kAnswerTimer, 60000);
    return 1;
}

LRESULT CDlgBootLoader::OnCommandFailed(int commandId) {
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
        if (AfxMessageBox(kRestoreAgainQuestion, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
            SendFinalMode();
            DisableButtons();
            m_busy.Start();
            SetTimer(kSequenceTimer, 10000);
            SetTimer(kAnswerTimer, 60000);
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
        AfxMessageBox("Software update and restoring configuration/calibration settings succesfully done.");
        AddOutput("All succesfully done.");
        ScrollOutputToEnd();
        EnableButtons();
        EnableLoad(false);
        m_loaderDone = 0;
    }
}

void CDlgBootLoader::OnAnswerTimeout() {
    KillTimer(kAnswerTimer);
    KillTimer(kSequenceTimer);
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
        const bool goOn = BackupExists() || AskUpdateWithoutBackup();
        if (!m_waitingForServiceLink) {  // the service connection came while the question stood
            SetTimer(kSequenceTimer, 10000);
            return;
        }
        if (!goOn) {
            EndSequence();
            return;
        }
        m_noLink = 1;
        OnConnected();
        SetTimer(kSequenceTimer, 10000);
        return;
    }
    if (m_loaderDone && m_restoreRunning) {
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

void CDlgBootLoader::AskRestoreAgain() {
    if (AfxMessageBox(kRestoreAgainQuestion, MB_YESNO) == IDYES) {
        m_settingsFailed = m_factoryFailed = m_modeFailed = m_modeSending = 0;
        m_pEngine->SuspendPort();
        ReconnectForRestore();
        AddOutput("Restoring old settings...");
        ScrollOutputToEnd();
        DisableButtons();
        m_busy.Start();
        RestoreSettings();
        Sleep(200);
        m_pEngine->SetLinkOwnedByUpdate(0);
        m_noLink = 0;
        SetTimer(kSequenceTimer, 10000);
    } else {
        KillTimer(kSequenceTimer);
        AfxMessageBox("The Device shall be sent to Norlume for recalibration");
        AddOutput(kAllDone);
        ScrollOutputToEnd();
        EnableButtons();
        StopBusy();
        EnableLoad(false);
    }
}
