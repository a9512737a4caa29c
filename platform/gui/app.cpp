#include "platform/gui/app.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "platform/gui/accel.h"
#include "platform/gui/app_resources.h"
#include "platform/gui/doc.h"
#include "platform/gui/filedlg.h"
#include "platform/gui/frame.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/thread.h"

#include "platform/settings.h"

namespace plat {

namespace {

CWinApp* g_app = nullptr;


// Turns the display's key and mouse-button presses into messages for the
// application's pre-translation (accelerators, a splash that swallows the
// first key); a consumed message never reaches the widget.
class InputFilter : public QObject {
public:
    bool eventFilter(QObject* target, QEvent* event) override {
        CWinApp* app = AfxGetApp();
        if (!app || !target->isWidgetType()) return false;
        Msg msg;
        auto* widget = static_cast<QWidget*>(target);
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const UINT vk = VirtualKeyFromQt(*key);
            if (!vk) return false;
            const bool alt = (key->modifiers() & Qt::AltModifier) != 0;
            msg.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
            msg.wParam = vk;
            BYTE modifiers = 0;
            if (key->modifiers() & Qt::ShiftModifier) modifiers |= FSHIFT;
            if (key->modifiers() & Qt::ControlModifier) modifiers |= FCONTROL;
            if (alt) modifiers |= FALT;
            SetCurrentKeyModifiers(modifiers, true);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto button = static_cast<QMouseEvent*>(event)->button();
            msg.message = button == Qt::RightButton ? WM_RBUTTONDOWN
                          : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                       : WM_LBUTTONDOWN;
            break;
        }
        default:
            return false;
        }
        // Messages for the main frame's window carry its handle.
        if (auto* frame = dynamic_cast<CFrameWnd*>(app->m_pMainWnd);
            frame && frame->Window() && widget->window() == frame->Window())
            msg.hwnd = frame->GetSafeHwnd();
        const bool consumed = app->PreTranslateMessage(msg) != FALSE;
        SetCurrentKeyModifiers(0, false);
        return consumed;
    }
};

InputFilter* g_inputFilter = nullptr;

// The message core's waits in Qt's event loop, for programs started by
// AfxWinMain when nothing else has installed them.
void InstallQtLoopHooks() {
    EventLoopHooks hooks;
    hooks.processEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    hooks.waitEvents = [](int64_t timeoutMs) {
        // A running timer ends the wait at the time-out at the latest.
        QTimer timer;
        timer.setSingleShot(true);
        if (timeoutMs >= 0) timer.start(static_cast<int>(std::min<int64_t>(timeoutMs, INT32_MAX)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    hooks.wake = [dispatcher] {
        if (dispatcher) dispatcher->wakeUp();
    };
    SetEventLoopHooks(std::move(hooks));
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
    if (g_inputFilter && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(g_inputFilter);
    delete g_inputFilter;
    g_inputFilter = nullptr;
    if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

BOOL CWinApp::InitApplication() {
    if (m_pszAppName.empty()) m_pszAppName = LoadStringResource(AFX_IDS_APP_TITLE);
    SetAppTitle(m_pszAppName);
    EnsureProfileName();
    SetMessageFilter([this](const Msg& msg) { return PreTranslateMessage(msg) != FALSE; });
    SetIdleHandler([this](long count) { return OnIdle(count) != FALSE; });
    if (QCoreApplication::instance() && !g_inputFilter) {
        g_inputFilter = new InputFilter;
        QCoreApplication::instance()->installEventFilter(g_inputFilter);
    }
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

BOOL CWinApp::PreTranslateMessage(const Msg& msg) {
    CFrameWnd* frame = MainFrame();
    return frame && frame->PreTranslateMessage(msg);
}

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

int AfxWinMain(int argc, char** argv) {
    static int qtArgc = 1;
    static char* qtArgv[] = {argv && argc > 0 ? argv[0] : const_cast<char*>("kvr"), nullptr};
    std::unique_ptr<QApplication> qt;
    if (!QCoreApplication::instance()) {
        qt = std::make_unique<QApplication>(qtArgc, qtArgv);
        InstallQtLoopHooks();
    }
    SetGuiThread();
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
