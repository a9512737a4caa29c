#include "platform/gui/app.h"

#include <QApplication>
#include <QIcon>
#include <clocale>

#include "platform/gui/app_resources.h"
#include "platform/gui/doc.h"
#include "platform/gui/filedlg.h"
#include "platform/gui/frame.h"
#include "platform/gui/guiinit.h"
#include "platform/gui/resource.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace plat {

namespace {

CWinApp* g_app = nullptr;

// The program's icon (its ICON resource, the one its frame's template names)
// becomes the application's: Qt gives it to every top-level window that has
// none of its own (frame, dialogs, boxes, splash, help), so the task bar and
// the window switcher show it.
void SetProgramIcon() {
    const std::vector<int> ids = ResourceIds("ICON");
    if (ids.empty()) return;
    const QIcon icon(QString::fromStdString(ResourcePath("ICON", ids.front())));
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

}  // namespace

void CCommandLineInfo::ParseParam(const std::string& param, BOOL flag, BOOL) {
    if (flag) {
        if (EqualsNoCase(param, "nologo")) m_bShowSplash = FALSE;
        else if (EqualsNoCase(param, "Embedding")) {
            m_bShowSplash = FALSE;
            m_bRunEmbedded = TRUE;
        } else if (EqualsNoCase(param, "Automation")) {
            m_bShowSplash = FALSE;
            m_bRunAutomated = TRUE;
        }
        return;
    }
    if (m_strFileName.empty()) {
        m_strFileName = param;
        m_nShellCommand = FileOpen;
    }
}

CWinApp::CWinApp(const std::string& appName) : m_pszAppName(appName) {
    g_app = this;
    MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    MapCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    MapCommand(ID_FILE_OPEN, [this] {
        CFileDialog dialog(TRUE, {}, {}, OFN_FILEMUSTEXIST, "All Files (*.*)|*.*||", m_pMainWnd);
        if (dialog.DoModal() == IDOK) OpenDocumentFile(dialog.GetPathName());
    });
}

CWinApp::~CWinApp() {
    m_templates.clear();
    if (g_app == this) {
        g_app = nullptr;
        SetMessageFilter({});
        SetIdleHandler({});
    }
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : AfxGetSetMainWnd(); }

BOOL CWinApp::InitApplication() {
    // Qt's application object has set the user's locale: numbers stay "C".
    std::setlocale(LC_NUMERIC, "C");
    if (m_pszAppName.empty()) m_pszAppName = LoadStringResource(AFX_IDS_APP_TITLE);
    SetAppTitle(m_pszAppName);
    SetProgramIcon();
    EnsureProfileName();
    SetMessageFilter([this](const Msg& msg) {
        Msg copy = msg;
        return PreTranslateMessage(&copy) != FALSE;
    });
    SetIdleHandler([this](long count) { return OnIdle(count) != FALSE; });
    return TRUE;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
    const int code = RunMessageLoop();
    const int exitCode = ExitInstance();
    return exitCode != 0 ? exitCode : code;
}

CFrameWnd* CWinApp::MainFrame() const { return dynamic_cast<CFrameWnd*>(m_pMainWnd); }

BOOL CWinApp::PreTranslateMessage(Msg*) { return FALSE; }

BOOL CWinApp::OnIdle(long count) {
    if (count > 0) return FALSE;
    if (CFrameWnd* frame = MainFrame()) frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    return TRUE;
}

void CWinApp::SetRegistryKey(const std::string&) {
    m_profileNamed = false;
    EnsureProfileName();
}

void CWinApp::EnsureProfileName() {
    if (m_profileNamed || m_pszAppName.empty()) return;
    SetProfileName(m_pszAppName);
    m_profileNamed = true;
}

UINT CWinApp::GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) {
    EnsureProfileName();
    return static_cast<UINT>(plat::GetProfileInt(section, entry, defaultValue));
}

BOOL CWinApp::WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    EnsureProfileName();
    return plat::WriteProfileInt(section, entry, value) ? TRUE : FALSE;
}

std::string CWinApp::GetProfileString(const std::string& section, const std::string& entry,
                                      const std::string& defaultValue) {
    EnsureProfileName();
    return plat::GetProfileString(section, entry, defaultValue);
}

BOOL CWinApp::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) {
    EnsureProfileName();
    return plat::WriteProfileString(section, entry, value) ? TRUE : FALSE;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    for (size_t i = 0; i < m_args.size(); ++i) {
        const std::string& arg = m_args[i];
        const bool last = i + 1 == m_args.size();
        const bool flag = arg.size() > 1 && (arg[0] == '/' || arg[0] == '-');
        info.ParseParam(flag ? arg.substr(1) : arg, flag, last);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName) != nullptr;
    case CCommandLineInfo::FileNothing:
        return TRUE;
    default:
        return FALSE;  // printing and shell registration do not exist here
    }
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) { m_templates.emplace_back(docTemplate); }

void CWinApp::OnFileNew() {
    if (CDocTemplate* t = GetDocTemplate()) t->OpenDocumentFile(nullptr);
}

CDocument* CWinApp::OpenDocumentFile(const std::string& path) {
    CDocTemplate* t = GetDocTemplate();
    return t ? t->OpenDocumentFile(&path) : nullptr;
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
    else PostQuitMessage(0);
}

void UseQtEventDispatcher() {
    if (!QCoreApplication::instance()) qputenv("QT_NO_GLIB", "1");
}

int AfxWinMain(int argc, char** argv) {
    static int qtArgc = 1;
    static char* qtArgv[] = {argv && argc > 0 ? argv[0] : const_cast<char*>("kvr"), nullptr};
    std::unique_ptr<QApplication> qt;
    if (!QCoreApplication::instance()) qt = std::make_unique<QApplication>(qtArgc, qtArgv);
    InitGui();
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    app->SetCommandLine(std::move(args));
    if (!app->InitApplication() || !app->InitInstance()) {
        app->ExitInstance();
        return 1;
    }
    return app->Run();
}

}  // namespace plat
