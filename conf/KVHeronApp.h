// CKVHeronApp: the application object of KVRConf. It starts the program
// (settings written as defaults and read back, the two fonts, the
// single-document template of document, frame and main view, the shell
// command line with its splash flag), holds the serial settings and the
// ShowMsgs, Composite and Polling flags that the engine, the view and the
// dialogs use, gives the reply time unit of the baud rate, lets the splash
// swallow the first key or click and runs the About box.
//
// A settings file that is ignored or a change that cannot be written is said
// once a cause (platform/settings.h): in a box and in the port log. A file
// ignored at start-up is said before the view opens the port, so that the
// program never wakes a port nobody chose without a word; a change that
// could not be written is said from the queue, and the link starts on the
// port the settings gave while its box stands.
//
// The engine sees it as its KVAppSettings.
#pragma once

#include <string>

#include "conf/KVHeronAppSettings.h"
#include "engine/KVAppSettings.h"
#include "platform/gui/app.h"
#include "platform/gui/gdi.h"
#include "platform/settings.h"

class CMainFrame;

// The window messages of the child-process runner (the firmware update),
// registered by name when the program starts, in this order.
extern const plat::UINT UPM_FINISHED;
extern const plat::UINT UPM_LINE;
extern const plat::UINT UPM_PROCESS_HANDLE;

class CKVHeronApp : public plat::CWinApp, public KVAppSettings {
public:
    CKVHeronApp();
    // Problems of the settings are no longer said once the application ends.
    ~CKVHeronApp() override;

    plat::BOOL InitInstance() override;
    // The splash takes the first key or mouse-button press.
    plat::BOOL PreTranslateMessage(plat::Msg* msg) override;

    // Bold "MS Sans Serif" of height 10 (captions) and 20 (measured values),
    // owned by the application.
    plat::CFont* GetCaptionFont() { return &m_captionFont; }
    plat::CFont* GetValueFont() { return &m_valueFont; }

    // Help, About: the About box, modal.
    void OnAppAbout();

    // The main frame once it exists, else null.
    CMainFrame* GetMainFrame() const;
    // The serial settings of the members, as the port pane shows them.
    KVHeronSettings CurrentSettings() const;

    // --- KVAppSettings ------------------------------------------------------
    std::string GetPort() const override { return m_Port; }
    int GetBPS() const override { return m_BPS; }
    int GetDataBits() const override { return m_DataBits; }
    int GetStopBits() const override { return m_StopBits; }
    std::string GetParity() const override { return m_Parity; }
    int GetShowMsgs() const override { return m_ShowMsgs; }
    int GetComposite() const override { return m_Composite; }
    int GetPolling() const override { return m_Polling; }
    void SetPolling(int polling) override;
    // 600 ms at 1200 baud, 500 at 2400, 400 at 4800 and 9600, else 100.
    int GetReplyTimeout() const override { return ReplyTimeUnitMs(m_BPS); }
    // A pane of the main frame's status bar; nothing before the frame exists.
    void SetStatusPaneText(int pane, const std::string& text) override;

    // The serial settings and flags: the connection setup dialog writes the
    // serial ones and ShowMsgs, the firmware update overwrites them for its
    // run, the engine reads them to open the port. Composite is the value
    // read at start.
    int m_BPS = 0;
    int m_DataBits = 0;
    int m_StopBits = 0;
    int m_ShowMsgs = 0;
    std::string m_Port;
    std::string m_Parity;
    int m_Composite = 0;
    int m_Polling = 0;

    // A problem of the settings files (platform/settings.h) in the port log.
    void LogSettingsProblem(const plat::SettingsProblem& problem);

private:
    void ApplySettings(const KVHeronSettings& settings);
    // The box of a settings file ignored at start-up, before the port opens:
    // it names the port that the program is to use.
    std::string IgnoredAtStartText(const plat::SettingsProblem& problem) const;
    void CreateFonts();

    plat::CFont m_captionFont;
    plat::CFont m_valueFont;
    plat::LOGFONT m_captionLogFont;
    plat::LOGFONT m_valueLogFont;
};

// The one application object (null before it exists).
CKVHeronApp* GetKVHeronApp();
