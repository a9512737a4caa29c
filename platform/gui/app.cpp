#include "platform/gui/app.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/app_resources.h"
#include "platform/gui/bridge.h"
#include "platform/gui/doc.h"
#include "platform/gui/filedlg.h"
#include "platform/gui/frame.h"
#include "platform/gui/guiinit.h"
#include "platform/gui/resource.h"
#include "platform/logfile.h"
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

// --- The end of the program on a signal and on the display's loss ----------

int g_endPipe[2] = {-1, -1};
bool g_endRequested = false;  // a signal asked for the end
bool g_running = false;       // from InitInstance to the end of Run

// Only a write: what a signal handler may do.
void OnEndSignal(int) {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(g_endPipe[1], &byte, 1);
    errno = saved;
}

// SIGTERM, SIGINT and SIGHUP (a shutdown or logout, Ctrl+C, a closed
// terminal) end the program as its Exit command does. The handler writes a
// byte into a pipe that the loop watches; there a quit ends every modal loop
// (a message box answers as closed without a button), and Run then closes
// the main window.
void WatchEndSignals() {
    if (::pipe2(g_endPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[64];
        while (::read(g_endPipe[0], bytes, sizeof bytes) > 0) {
        }
        g_endRequested = true;
        PostQuitMessage(0);
    });
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// The display has gone (Qt ends the program with exit() from inside its
// event handling). The program ends as Exit ends it, without handling the
// display again: the modal windows go, the newest first, as their loops
// would have ended them, then the main window closes; the logs are written
// and the status is 0.
[[noreturn]] void EndWithoutDisplay() {
    std::fputs("The display has gone: the program ends.\n", stderr);
    SetEventLoopHooks({});
    for (QWidget* last = nullptr; QWidget* modal = QApplication::activeModalWidget(); last = modal) {
        if (modal == last) break;
        if (CWnd* wnd = WndOfWidget(modal)) wnd->DestroyWindow();
        else modal->hide();  // a message box, whose loop does not come back
    }
    if (g_app) {
        g_app->OnAppExit();
        g_app->ExitInstance();
    }
    FlushLogFiles();
    std::fflush(nullptr);
    ::_exit(0);
}

// exit() runs the destructors of the calling thread's thread-local objects
// before any other: this one, made on the GUI thread, ends the program there
// while everything is still in place, when the end comes from inside Run.
struct DisplayLossWatch {
    ~DisplayLossWatch() {
        if (std::exchange(g_running, false)) EndWithoutDisplay();
    }
};

void WatchDisplayLoss() {
    thread_local DisplayLossWatch watch;
    (void)watch;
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
    int code = RunMessageLoop();
    if (g_endRequested) {  // a signal: the modal loops have ended, the main window closes as Exit closes it
        OnAppExit();
        code = 0;
    }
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

namespace {
// The words that make "/word" a switch: the splash flag and the shell's own
// switches. Any other word after a '/' is a path ("/home/user/a.kvc").
bool IsSwitchWord(const std::string& word) {
    for (const char* w : {"nologo", "Embedding", "Automation", "p", "pt", "dde", "Register", "Regserver", "Unregister",
                          "Unregserver"})
        if (EqualsNoCase(word, w)) return true;
    return false;
}
}  // namespace

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    for (size_t i = 0; i < m_args.size(); ++i) {
        const std::string& arg = m_args[i];
        const bool last = i + 1 == m_args.size();
        const bool flag = arg.size() > 1 && (arg[0] == '-' || (arg[0] == '/' && IsSwitchWord(arg.substr(1))));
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

namespace {

// While Qt opens its display, the display's own warnings are held: a display
// that cannot be opened (a DISPLAY that names no X server that lets us in, a
// Wayland socket that is gone) ends the program with one line naming it and
// status 1 instead of Qt's abort; an open that works gives them on.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QtMessageHandler g_handlerBeforeDisplay = nullptr;
std::vector<HeldMessage> g_heldDisplayMessages;
std::string g_programName;

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_handlerBeforeDisplay) g_handlerBeforeDisplay(type, context, text);
}

void DisplayOpenMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // The first thing the display's plugin said names the cause best.
        const QString cause = g_heldDisplayMessages.empty() ? text.section('\n', 0, 0) : g_heldDisplayMessages.front().text;
        std::fprintf(stderr, "%s: cannot open the display (DISPLAY=%s, WAYLAND_DISPLAY=%s): %s\n",
                     g_programName.c_str(), display ? display : "", wayland ? wayland : "",
                     cause.toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (context.category && QByteArray(context.category).startsWith("qt.qpa"))
        g_heldDisplayMessages.push_back({type, context.category, text});
    else
        PassOn(type, context, text);
}

std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv) {
    const std::string_view program = argv[0];
    g_programName = std::string(program.substr(program.find_last_of('/') + 1));
    g_handlerBeforeDisplay = qInstallMessageHandler(DisplayOpenMessage);
    auto qt = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(g_handlerBeforeDisplay);
    for (const HeldMessage& held : g_heldDisplayMessages)
        PassOn(held.type, QMessageLogContext(nullptr, 0, nullptr, held.category.constData()), held.text);
    g_heldDisplayMessages.clear();
    return qt;
}

}  // namespace

int AfxWinMain(int argc, char** argv, const char* desktopEntryId) {
    static int qtArgc = 1;
    static char* qtArgv[] = {argv && argc > 0 ? argv[0] : const_cast<char*>("kvr"), nullptr};
    std::unique_ptr<QApplication> qt;
    if (!QCoreApplication::instance()) qt = OpenDisplay(qtArgc, qtArgv);
    if (desktopEntryId) QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopEntryId));
    InitGui();
    WatchEndSignals();
    WatchDisplayLoss();
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    app->SetCommandLine(std::move(args));
    if (!app->InitApplication()) {
        app->ExitInstance();
        return 1;
    }
    g_running = true;
    if (!app->InitInstance()) {
        g_running = false;
        app->ExitInstance();
        return 1;
    }
    const int code = app->Run();
    g_running = false;
    return code;
}

}  // namespace plat
