// CWinApp: the application object, one per program. It names the program
// (string resource 57344 unless given), keeps the profile settings through
// the settings store, holds the main window and the document templates,
// sees every input message first (a splash that swallows the first key;
// the windows' own PreTranslateMessage, the frame's accelerators among
// them, come after it), updates command states when the loop is idle,
// parses the shell command line and runs the message loop.
//
// Numbers: Qt's application object sets the C library's locale to the
// user's; InitApplication puts LC_NUMERIC back to "C", so that printf and
// strtod read and write numbers with a decimal point whatever the user's
// locale (the monetary separator, platform/locale.h, reads the user's
// locale on its own).
//
// Start of a program:
//   int main(int argc, char** argv) { return plat::AfxWinMain(argc, argv); }
// with one global object of a class derived from CWinApp that overrides
// InitInstance.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/docview.h"
#include "platform/message.h"
#include "platform/types.h"

namespace plat {

class CWnd;
class CFrameWnd;
class CDocTemplate;
class CDocument;

// Ids of the class library's standard commands and strings.
enum : UINT {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PAGE_SETUP = 57605,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,
    ID_FILE_MRU_FILE16 = 57631,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_INDEX = 57666,
    ID_HELP_FINDER = 57667,
    ID_HELP_USING = 57668,
    ID_CONTEXT_HELP = 57669,
    ID_DEFAULT_HELP = 57671,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    AFX_IDS_APP_TITLE = 57344,
    AFX_IDS_IDLEMESSAGE = 57345,
};

// The shell command line: "file" opens a document, "/nologo" (or
// "-nologo") and "/Embedding" turn the splash off, other flags are ignored;
// no file gives a new document. A word after '-' is a flag; after '/' only
// a switch's word is ("nologo", "Embedding", "Automation" and the shell's
// "p", "pt", "dde", "Register", "Regserver", "Unregister", "Unregserver"), so
// "/home/user/a.kvc" is a file.
class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing };
    virtual ~CCommandLineInfo() = default;
    // One argument; flag = it began with '/' or '-' (which is taken off).
    virtual void ParseParam(const std::string& param, BOOL flag, BOOL last);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    ShellCommand m_nShellCommand = FileNew;
    std::string m_strFileName;
};

class CWinApp : public CCmdTarget {
public:
    // The application name; empty takes string resource 57344.
    explicit CWinApp(const std::string& appName = {});
    ~CWinApp() override;

    // Called once before InitInstance, after Qt's application object
    // exists: the numeric locale, the name, the message-box title, the
    // program's icon for every window (its ICON resource), the settings file
    // and the loop hooks. AfxWinMain calls it; tests that
    // build an application object call it themselves.
    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Runs the message loop until the main window closes or a quit is posted.
    virtual int Run();
    // Sees every input message (keys, mouse buttons) before the windows'
    // PreTranslateMessage; TRUE consumes it. The base takes none.
    virtual BOOL PreTranslateMessage(Msg* msg);
    // Idle processing: count 0 updates the command states of the main
    // frame (menus, tool bar, status panes). TRUE asks for another call.
    virtual BOOL OnIdle(long count);

    // --- Settings (the class library's profile functions) -------------------
    // Keeps the settings of this program in its own file; the company name
    // is not used (the file is named after the application).
    void SetRegistryKey(const std::string& company);
    UINT GetProfileInt(const std::string& section, const std::string& entry, int defaultValue);
    BOOL WriteProfileInt(const std::string& section, const std::string& entry, int value);
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue = {});
    BOOL WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
    // The recent-file list is not kept; accepted for the class library's call.
    void LoadStdProfileSettings(UINT maxRecentFiles = 4) { (void)maxRecentFiles; }

    // --- Command line and documents ----------------------------------------
    // The program's arguments (without the program name).
    void SetCommandLine(std::vector<std::string> args) { m_args = std::move(args); }
    void ParseCommandLine(CCommandLineInfo& info);
    // FileNew: a new document; FileOpen: the document of the file. FALSE
    // when that fails (the program then ends).
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    // Takes ownership of the template.
    void AddDocTemplate(CDocTemplate* docTemplate);
    CDocTemplate* GetDocTemplate() const { return m_templates.empty() ? nullptr : m_templates.front().get(); }
    // Shell registration and ActiveX hosting do not exist here; accepted so
    // that start-up reads as the class library's.
    void EnableShellOpen() {}
    void RegisterShellFileTypes(BOOL compatibility = FALSE) { (void)compatibility; }

    void OnFileNew();
    CDocument* OpenDocumentFile(const std::string& path);
    // Closes the main window (the class library's exit command).
    void OnAppExit();

    CWnd* m_pMainWnd = nullptr;
    std::string m_pszAppName;

protected:
    // Finds the main frame when the main window is one.
    CFrameWnd* MainFrame() const;

private:
    void EnsureProfileName();
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::vector<std::string> m_args;
    bool m_profileNamed = false;
};

// The one application object (null before it is constructed).
CWinApp* AfxGetApp();
// The application's main window (m_pMainWnd); without an application
// object, the window set with AfxSetMainWnd (wnd.h).
CWnd* AfxGetMainWnd();
// The class library's AfxEnableControlContainer; nothing to enable here.
inline void AfxEnableControlContainer() {}

// The program's entry: makes Qt's application object and joins the message
// core to it (InitGui), then runs the application object: InitApplication,
// InitInstance, Run (or ExitInstance when InitInstance fails). Resources
// come from the program's embedded res/<program>/. Returns the exit code.
// SIGTERM, SIGINT and SIGHUP, and the loss of the display, end the program
// as its Exit command does (the modal windows end, the main window closes),
// with status 0. A display that cannot be opened ends it with one line on
// standard error and status 1. desktopEntryId names the program's desktop
// entry (without ".desktop"), by which the desktop finds its icon and name.
int AfxWinMain(int argc, char** argv, const char* desktopEntryId = nullptr);
// Called before AfxWinMain: the loop waits in Qt's own event dispatcher
// instead of GLib's, which costs a fraction of the CPU time a wake-up. Only
// for a program that shows no native (GTK) dialogs: those need GLib's loop.
void UseQtEventDispatcher();

}  // namespace plat
