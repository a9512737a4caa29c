#include "conf/KVHeronApp.h"

#include <cstring>

#include "conf/AboutDlg.h"
#include "conf/KVHeronDoc.h"
#include "conf/view/KVHeronView.h"
#include "conf/MainFrm.h"
#include "controls/Splash.h"
#include "platform/gui/doc.h"
#include "platform/gui/view.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "platform/settings.h"
#include "platform/text.h"

using namespace plat;

const UINT UPM_FINISHED = RegisterWindowMessage("UPM_FINISHED-{D741F7E0-9F58-11d5-A043-006067718D04}");
const UINT UPM_LINE = RegisterWindowMessage("UPM_LINE-{D741F7E1-9F58-11d5-A043-006067718D04}");
const UINT UPM_PROCESS_HANDLE = RegisterWindowMessage("UPM_PROCESS_HANDLE-{D741F7E2-9F58-11d5-A043-006067718D04}");

namespace {

// The program's settings file: KVRConf.ini, as the tools beside it expect.
constexpr const char* kProfileName = "KVRConf";
constexpr UINT kTemplateId = 127;

// The splash: picture 259 (165 by 200 pixels) in 320 by 200, for 4500 ms.
const SplashLook kSplashLook = {
    .pictureId = 259,
    .width = 320,
    .height = 200,
    .showMs = 4500,
    .title = "Norlume Configuration Tool",
    .version = "Version 2.62 r.3",
    .bottomLines = {"Copyright (C)", "Norlume 2012", "All rights reserved."},
    .textBkMode = OPAQUE,
};

LOGFONT BoldSansSerif(LONG height) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    return lf;
}

// A problem of the settings, said in the port log and a box once the loop
// takes it.
void SayFromTheQueue(const SettingsProblem& problem) {
    PostTask([problem] {
        if (CKVHeronApp* app = GetKVHeronApp()) app->LogSettingsProblem(problem);
        AfxMessageBox(problem.BoxText(), MB_OK | MB_ICONEXCLAMATION);
    });
}

}  // namespace

CKVHeronApp* GetKVHeronApp() { return dynamic_cast<CKVHeronApp*>(AfxGetApp()); }

CKVHeronApp::CKVHeronApp() { MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); }); }

CKVHeronApp::~CKVHeronApp() { SetSettingsProblemHandler(nullptr); }

BOOL CKVHeronApp::InitInstance() {
    CCommandLineInfo splashInfo;
    ParseCommandLine(splashInfo);
    CSplashWnd::Enable(splashInfo.m_bShowSplash != FALSE, kSplashLook);

    AfxEnableControlContainer();

    SetRegistryKey("");
    SetProfileName(kProfileName);
    WriteMissingSettings();
    ApplySettings(ReadSettings());
    // An ignored settings file is said before the view opens a port: it
    // leaves the port to the defaults, which nobody chose. A setting that
    // could not be saved is said once the program runs: the settings were
    // read, and the link starts on the user's port while the box stands.
    CheckSettingsFile(GetPortsFilePath());
    const std::vector<SettingsProblem> atStart = TakeSettingsProblems();
    for (const SettingsProblem& problem : atStart)
        if (problem.ignored) AfxMessageBox(IgnoredAtStartText(problem), MB_OK | MB_ICONEXCLAMATION);

    LoadStdProfileSettings(1);
    CreateFonts();

    AddDocTemplate(new CSingleDocTemplate(kTemplateId, RuntimeClass<CKVHeronDoc>(), RuntimeClass<CMainFrame>(),
                                          RuntimeClass<CKVHeronView>()));
    EnableShellOpen();
    RegisterShellFileTypes(TRUE);

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) return FALSE;

    // Later problems are said from the queue, never from inside the write
    // that met them.
    for (const SettingsProblem& problem : atStart) {
        if (problem.ignored)
            LogSettingsProblem(problem);
        else
            SayFromTheQueue(problem);
    }
    SetSettingsProblemHandler(SayFromTheQueue);

    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    m_pMainWnd->DragAcceptFiles();
    m_pMainWnd->SetWindowText("Norlume Configuration Tool - No profile");
    return TRUE;
}

void CKVHeronApp::ApplySettings(const KVHeronSettings& s) {
    m_Port = s.port;
    m_BPS = s.bps;
    m_Parity = s.parity;
    m_DataBits = s.dataBits;
    m_StopBits = s.stopBits;
    m_ShowMsgs = s.showMsgs;
    m_Composite = s.composite;
    m_Polling = s.polling;
}

KVHeronSettings CKVHeronApp::CurrentSettings() const {
    KVHeronSettings s;
    s.port = m_Port;
    s.bps = m_BPS;
    s.parity = m_Parity;
    s.dataBits = m_DataBits;
    s.stopBits = m_StopBits;
    s.showMsgs = m_ShowMsgs;
    s.composite = m_Composite;
    s.polling = m_Polling;
    return s;
}

void CKVHeronApp::CreateFonts() {
    m_captionLogFont = BoldSansSerif(10);
    m_valueLogFont = BoldSansSerif(20);
    m_captionFont.CreateFontIndirect(&m_captionLogFont);
    m_valueFont.CreateFontIndirect(&m_valueLogFont);
}

BOOL CKVHeronApp::PreTranslateMessage(Msg* msg) {
    if (CSplashWnd::FilterAppMessage(msg)) return TRUE;
    return CWinApp::PreTranslateMessage(msg);
}

void CKVHeronApp::OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
}

CMainFrame* CKVHeronApp::GetMainFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }

void CKVHeronApp::SetPolling(int polling) {
    m_Polling = polling;
    WriteProfileInt(kSettingsSection, "Polling", polling);
}

std::string CKVHeronApp::IgnoredAtStartText(const SettingsProblem& problem) const {
    return problem.BoxText() + Format("\nKVRConf connects on %s at %d baud until another port is chosen in Connection Setup.",
                                      m_Port.c_str(), m_BPS);
}

void CKVHeronApp::LogSettingsProblem(const SettingsProblem& problem) {
    CMainFrame* frame = GetMainFrame();
    if (auto* view = frame ? dynamic_cast<CKVHeronView*>(frame->GetActiveView()) : nullptr)
        view->GetEngine().GetPort().LogLine(problem.LogText());
}

void CKVHeronApp::SetStatusPaneText(int pane, const std::string& text) {
    if (CMainFrame* frame = GetMainFrame()) frame->ShowPaneText(pane, text);
}
