/*
 * Brings the monitor up in a fixed order: splash, settings, start-up problems, then the document
 * template, whose view opens the port. After that it stands between the view and the daily data
 * file: its methods call global functions on m_dailyLog, then tell a failure or a move of the
 * file. These boxes are posted, while texts for the port log go through the frame's active view.
 */
#include "monitor/KVRMonitorApp.h"

#include <utility>

#include "controls/Splash.h"
#include "monitor/AboutDlg.h"
#include "monitor/KVRMonitorDoc.h"
#include "monitor/KVRMonitorView.h"
#include "monitor/MainFrm.h"
#include "monitor/resource.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/gui/doc.h"
#include "platform/gui/frame.h"
#include "platform/gui/view.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "platform/settings.h"
#include "platform/text.h"

using namespace plat;

namespace {

// The splash: picture 166 (165 by 200 pixels) in 300 by 200, for 3000 ms.
const SplashLook kSplashLook = {
    .pictureId = IDJ_MONITOR_PICTURE,
    .width = 300,
    .height = 200,
    .showMs = 3000,
    .title = kMonitorWindowTitle,
    .version = "Version 2.3",
    .bottomLines = {"Every line", "of the transmitter,", "listed and logged."},
    .textBkMode = TRANSPARENT,
};

}  // namespace

CKVRMonitorApp::CKVRMonitorApp() : CWinApp(kMonitorAppName) {
    MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
}

CKVRMonitorApp::~CKVRMonitorApp() {
    SetSettingsProblemHandler(nullptr);
    m_dailyLog.file.Close();
}

CKVRMonitorApp* MonitorApp() { return dynamic_cast<CKVRMonitorApp*>(AfxGetApp()); }

BOOL CKVRMonitorApp::InitInstance() {
    // Read here for the splash alone; the command that opens the document is parsed later into an
    // object of its own.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    CSplashWnd::Enable(cmdInfo.m_bShowSplash != FALSE, kSplashLook);
    AfxEnableControlContainer();
    SetRegistryKey("");
    // The settings file is named after the program, not its title.
    SetProfileName(kMonitorProfileName);
    // Has to follow SetProfileName, which names the settings file, and come before the view, which
    // opens its port from m_settings.
    m_settings = LoadMonitorSettings();
    m_dailyLog.fallbackFolder = GetUserDataFolder();
    // Said before the view opens the port: an ignored settings file leaves
    // the port to the defaults, which nobody chose.
    CheckSettingsFile(GetPortsFilePath());
    // Kept in a local list because the problems are needed twice: for the boxes now, and for the
    // port log once the view exists.
    const std::vector<SettingsProblem> atStart = TakeSettingsProblems();
    for (const SettingsProblem& problem : atStart) AfxMessageBox(StartProblemText(problem), MB_OK | MB_ICONEXCLAMATION);
    LoadStdProfileSettings(1);

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RuntimeClass<CKVRMonitorDoc>(), RuntimeClass<CMainFrame>(),
                                          RuntimeClass<CKVRMonitorView>()));
    CCommandLineInfo shellInfo;
    ParseCommandLine(shellInfo);
    if (!ProcessShellCommand(shellInfo)) return FALSE;
    // Later problems are said from the queue, never from inside the write
    // that met them.
    for (const SettingsProblem& problem : atStart) LogSettingsProblem(problem);
    SetSettingsProblemHandler([](const SettingsProblem& problem) {
        // The task holds a copy of the problem, as the handler's reference may be gone when it
        // runs. The application is looked up only then, for the same reason.
        PostTask([problem] {
            if (CKVRMonitorApp* app = MonitorApp()) app->LogSettingsProblem(problem);
            AfxMessageBox(problem.BoxText(), MB_OK | MB_ICONEXCLAMATION);
        });
    });

    // The main window's scroll bars are its form view's; the view lays its
    // list out over its whole width, so the horizontal one is not wanted.
    if (auto* view = dynamic_cast<CScrollView*>(static_cast<CFrameWnd*>(m_pMainWnd)->GetActiveView()))
        view->ShowScrollBar(SB_HORZ, FALSE);
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    m_pMainWnd->SetWindowText(kMonitorWindowTitle);
    if (m_settings.logFile) SetDailyLog(true);
    return TRUE;
}

void CKVRMonitorApp::OpenDailyLog() {
    ::OpenDailyLog(m_dailyLog, GetLocalTime());
    TellDailyLogMove();
}

BOOL CKVRMonitorApp::SetDailyLog(bool on) {
    TellDailyLogFailure(::SetDailyLog(m_dailyLog, on));
    TellDailyLogMove();
    return TRUE;
}

void CKVRMonitorApp::LogReceivedLine(const ReceivedLine& line, const LocalTime& arrival) {
    TellDailyLogFailure(::BatchReceivedLine(m_dailyLog, m_settings.logFile != 0, line, arrival).failure);
    TellDailyLogMove();
}

void CKVRMonitorApp::WriteLoggedLines() {
    TellDailyLogFailure(::WriteBatchedLines(m_dailyLog).failure);
    TellDailyLogMove();
}

void CKVRMonitorApp::TellDailyLogMove() {
    if (!m_dailyLog.untoldMove) return;
    // Emptied before anything is told, so a call that comes back here finds no move and tells it
    // only once.
    const DailyLogMove move = *std::exchange(m_dailyLog.untoldMove, std::nullopt);
    LogToPort(DailyLogMoveText(move, false));
    PostTask([move] { AfxMessageBox(DailyLogMoveText(move, true), MB_OK | MB_ICONINFORMATION); });
}

void CKVRMonitorApp::TellDailyLogFailure(const std::string& failure) {
    if (failure.empty()) return;
    // When a failure box is still posted or open, this one is not posted. Clearing failureTold
    // lets the failure be told at a later attempt.
    if (!PostMessageBoxOnce("daily data file", failure, MB_OK | MB_ICONEXCLAMATION)) m_dailyLog.failureTold = false;
}

std::string CKVRMonitorApp::StartProblemText(const SettingsProblem& problem) const {
    if (!problem.ignored) return problem.BoxText();
    // Reads m_settings, so the settings must be loaded first. With port COM3 and 9600 baud it says
    // "opens COM3 at 9600 baud".
    return problem.BoxText() + Format("\nKVRMonitor opens %s at %d baud until another port is chosen in Connection Setup.",
                                      m_settings.port.c_str(), m_settings.baudRate);
}

void CKVRMonitorApp::LogSettingsProblem(const SettingsProblem& problem) { LogToPort(problem.LogText()); }

void CKVRMonitorApp::LogToPort(const std::string& text) {
    // Without a frame or an active monitor view the text is dropped, which is why InitInstance
    // logs the start-up problems only after ProcessShellCommand.
    auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    if (auto* view = frame ? dynamic_cast<CKVRMonitorView*>(frame->GetActiveView()) : nullptr)
        view->Port().LogLine(text);
}

void CKVRMonitorApp::OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
}
