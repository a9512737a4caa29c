// CDlgBootLoader: the firmware update dialog (template 224). The user picks
// the firmware file and the port and presses Load; the dialog then takes the
// serial link over from the main view, connects at 19200 baud 8N1, saves the
// device's settings into the backup file, closes the port, runs the external
// loader through CProcessRunner, connects again, writes the saved settings
// back, restores the communication mode and reports the result.
//
// The main view runs it so (its Bootloader command):
//
//     CDlgBootLoader dlg(nullptr);
//     dlg.m_pEngine = &m_engine;    // the engine's settings object must be the
//     dlg.DoModal();                // application object (CKVHeronApp)
//     m_engine.Connect(this);       // the dialog leaves the port closed
//
// While it runs the dialog owns the link (the engine's programming and
// boot-loader-owns-link flags keep the view's timer away from the opening to
// Load, while the loader runs and between the phases; the view's timer drives
// the service connection and the reconnection); it overwrites the
// application's serial settings and gives them back when it closes.
//
// Its questions wait in the modal loop, where the loader's lines and end and
// the timers go on. After a loader error the view stays off the link until
// the update has ended, in whichever order the loader's end and the answer
// come; Yes starts the next run only once the failed one has ended, and the
// question is asked once a run. The sequence clock stops while it asks
// whether to update without a backup, and the restore's answer time-out
// while it asks to restore the mode again.
//
// Every end of the loader ends the sequence with Browse and Close enabled
// and the busy bar stopped: a loader that did not print "Programming
// completed!" leaves the device as the loader left it, and an error leaves
// Load enabled for another attempt with the backup kept. A loader that does
// not end leaves a way out too: Close (enabled while it runs), Escape or the
// close box ask whether to stop it (No the default); Yes asks it and its
// process group to end and ends them kLoaderStopGraceMs later if they have
// not, and the update goes on as after a loader that failed: with a backup,
// the device is read again and its restore is asked.
//
// Nothing of the backup is written before the device on the line has been
// identified and has given its serial number, read when the restore is to
// begin: the first read names the unit the restore is for, and a read
// after a question or a lost link must give that unit's or the backup's
// serial number. A link that is down when the user answers, or that does
// not come back within the answer time-out, is handled as a link lost
// during the restore: nothing is written and "Try restoring again?" is
// asked, whose Yes waits for the device again.
//
// The class is split by concern:
//   DlgBootLoader.cpp           the window: opening, file, Load, Close, help
//   DlgBootLoader_sequence.cpp  the update sequence (messages and timers)
//   DlgBootLoader_backup.cpp    the settings backup file: backup and restore
//
// Settings: "BootLoaderPort" (the port of the last update), "DefaultFileFolder"
// (where Browse opens) and "BootLoaderProgram" (the loader program). There is
// no default loader: while the setting names no program that can be run, Load
// stops before anything is changed and says which setting to set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/QdBusyProgressCtrl.h"
#include "engine/KVComFile.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/process.h"
#include "platform/thread.h"

class CKVHeronApp;

class CDlgBootLoader : public plat::CDialog {
public:
    static constexpr plat::UINT kTemplateId = 224;
    enum : int {
        kFileLabel = 1680,
        kFileEdit = 1001,
        kBrowseButton = 1014,
        kPortLabel = 1681,
        kPortCombo = 1121,
        kOutputLabel = 1682,
        kOutputList = 1107,
        kClearButton = 1050,
        kLoadButton = 1835,
        kBusyIndicator = 1826,
    };
    static constexpr plat::UINT_PTR kSequenceTimer = 12;  // the sequence clock
    static constexpr plat::UINT_PTR kAnswerTimer = 10;    // answer time-out of the restore
    // A loader asked to stop (SIGTERM) that is still running this long after
    // is ended (SIGKILL), with the programs it started.
    static constexpr plat::UINT_PTR kLoaderStopTimer = 11;
    static constexpr int kLoaderStopGraceMs = 2000;
    static constexpr int kRestoreNotifyId = 2;
    static constexpr int kUnitNotifyId = 3;  // the read of the serial number before the restore writes

    // The backup is kept in $XDG_STATE_HOME/KVR; "Patch.txt" is found in
    // PatchFolders().
    explicit CDlgBootLoader(plat::CWnd* parent = nullptr);
    ~CDlgBootLoader() override;

    KVComFile* m_pEngine = nullptr;  // the view's engine, for the modal loop

    // --- Settings backup file ------------------------------------------------
    // Writes the backup from the values of the engine's model that the
    // device reported since the port opened; false when the file could not
    // be written whole (then the previous backup stays as it was).
    bool BackupSettings();
    // Reads the backup into the engine's model and queues the restoring
    // requests under "BOOTLOADER" with notify id 2.
    void RestoreSettings();
    static bool IsValidProtocolLetter(const std::string& letter);
    // A backup file exists, holds the serial number ("XF" n) and the
    // communication mode ("XU" M), and only values that the device can take
    // back (FindBackupFault).
    bool BackupExists() const;
    // The backup's restore is owed (kRestoreOwedSuffix): the loader was
    // started with it and no restore has been done whole since.
    bool IsRestoreOwed() const;
    void SetRestoreOwed(bool owed);
    const std::string& GetBackupPath() const { return m_backupPath; }

    // --- Window operations of the sequence --------------------------------------
    void ScrollOutputToEnd();
    void EnableButtons();
    void DisableButtons();
    void StopBusy();
    void UpdateControls();
    void AddOutput(const std::string& text);

    // --- Sequence handlers --------------------------------------------------------
    plat::LRESULT OnPortOpened();
    plat::LRESULT OnConnected();
    plat::LRESULT OnDisconnected() { return 1; }
    plat::LRESULT OnCommandDone(int commandId);
    plat::LRESULT OnCommandFailed(int commandId);
    plat::LRESULT OnLoaderProcess(plat::ProcessHandle* handle);
    plat::LRESULT OnLoaderLine(std::string* line);
    plat::LRESULT OnLoaderFinished(int errorCode);
    void StartLoader();
    void BeginRestore();
    void ReportRestoreIncomplete();
    void AskRestoreAgain();
    // Close, Escape or the close box while the loader runs: whether to stop it.
    void AskStopLoader();

    // --- Window ------------------------------------------------------------------
    plat::BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnBrowse();
    void OnLoad();
    void OnClear();

    // The output list's lines (for tests and the report).
    std::string GetPortName() const { return m_portName; }
    // The loader program: the setting "BootLoaderProgram" (empty when unset).
    static std::string LoaderProgram();
    // Where the loader's "Patch.txt" is looked for: the data folders, the
    // user's data folder ($XDG_DATA_HOME/KVR) among them.
    static std::vector<std::string> PatchFolders();

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    plat::BOOL OnCommand(plat::WPARAM wParam, plat::LPARAM lParam) override;
    void OnTimer(plat::UINT_PTR id) override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;

private:
    // What the restore waits for before it writes, and what follows then.
    // Answer: one of its questions stands; Step: the wait is over and what
    // follows is posted.
    enum class UnitWait { None, Link, Serial, Answer, Step };
    enum class AfterUnit { Begin, Ask, Restore, FinalMode };
    // Posted when a wait of the restore is over (wParam: UnitEvent), so that
    // what follows runs after the engine's notice, not inside it.
    static constexpr plat::UINT kUnitStepMessage = plat::WM_APP + 1;
    enum UnitEvent : plat::WPARAM { kLinkUp, kSerialRead, kSerialFailed };

    CKVHeronApp& App();
    void WaitForLink(AfterUnit after);
    void CheckUnit(AfterUnit after);
    void PostUnitStep(UnitEvent event);
    void OnUnitStep(plat::WPARAM event);
    void OnUnitSerial(const std::string& serial);
    void AskRestoreQuestion();
    void StartRestore();
    void RetryFinalMode();
    AfterUnit RetryTarget() const;
    bool WouldRestore() const;
    bool IsUnitAnswer(int commandId) const;
    void TakeLinkOver();
    bool CopyPatchBeside(const std::string& firmwareFile);
    void PulseModemLines();
    void ReconnectForRestore();
    void TrackRestore();
    void OnAnswerTimeout();
    void SendFinalMode();
    void EndSequence();
    bool AskUpdateWithoutBackup();
    void OnServiceConnection(bool updateWithoutBackupSaid);
    void GiveUpServiceConnection();
    void GoOnAfterStoppedLoader();
    void EndWithoutRestore();
    std::string ReportedSerial() const;
    void EnableLoad(bool enable);
    void StopLoader();

    // Controls.
    plat::CEdit m_fileEdit;
    plat::CComboBox m_portCombo;
    plat::CListBox m_output;
    CQdBusyProgressCtrl m_busy{10, 0};

    // Members beside the controls.
    std::string m_portName;
    std::string m_savedPort;
    int m_savedBPS = 0;
    int m_savedDataBits = 0;
    int m_savedStopBits = 0;
    std::string m_savedParity;
    int m_savedShowMsgs = 0;
    std::string m_workingFolder;
    std::string m_backupPath;
    std::unique_ptr<plat::Thread> m_loaderStart;  // the short-lived loader-start thread
    std::unique_ptr<plat::ProcessHandle> m_loader;  // the running loader, from its start to its end

    // Sequence state.
    int m_waitingForServiceLink = 0;
    int m_secondTick = 0;
    int m_loaderDone = 0;
    int m_loaderRunning = 0;   // a loader started and its end has not come
    int m_loaderRuns = 0;      // the loader runs started
    int m_loaderStopped = 0;   // the user asked to stop the running loader
    int m_retryAsked = 0;      // this run's error line has asked to program again
    int m_retryQuestion = 0;   // that question stands
    int m_retryWhenEnded = 0;  // Yes came while the run went on: the next starts at its end
    int m_restoreRunning = 0;
    int m_noLink = 0;
    int m_programmingCompleted = 0;
    int m_backupThisRun = 0;
    int m_backupWritten = 0;
    int m_settingsFailed = 0;
    int m_factoryFailed = 0;
    int m_modeSending = 0;
    int m_modeFailed = 0;
    int m_modeSent = 0;
    std::string m_savedModeLetter;
    int m_askingWithoutBackup = 0;  // "Update the software anyway?" stands
    int m_linkWhileAsking = 0;      // and the service connection came meanwhile
    bool m_askBeforeRestore = false;  // the loader was stopped: even this run's backup is restored only on Yes
    UnitWait m_unitWait = UnitWait::None;
    AfterUnit m_afterUnit = AfterUnit::Begin;
    bool m_restoreOwed = false;        // the restore's checks passed: it is to be written
    bool m_restoreConfirmed = false;   // and needs no question (a backup of this run, or Yes)
    std::string m_restoreUnit;         // the serial number of the unit the restore is for
    // The serial number that the device on the line reported last (at the
    // opening, from the view's read-out; then at each connection).
    std::string m_deviceSerial;
};
