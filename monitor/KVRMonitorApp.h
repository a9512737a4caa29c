// CKVRMonitorApp: KVRMonitor's application object. It reads and defaults
// the settings of section "KVR Online Monitor", holds them for the view, the
// frame and the connection dialog, registers the single-document template
// (resource 128: CKVRMonitorDoc, CMainFrame, CKVRMonitorView), keeps the
// daily data file into which the view writes every received line, and runs
// the About box. The program's one object is in main.cpp; tests make their own.
//
// A failure of the daily data file (datafile_rules.h) is told in a box that
// is posted, not shown from inside the handling of received bytes, so the
// port's reader goes on delivering while the box is open. So is the notice
// that the file went to the user's data folder, because the working folder
// cannot take it; the port log says it too. One failure box at a time: a
// failure met while one is posted or stands brings no second one, and counts
// as not told, so that it is told once that box has gone.
//
// A settings file that is ignored or a change that cannot be written is said
// once a cause (platform/settings.h): in a box and in the port log. Those met
// at start-up are said before the view opens the port.
#pragma once

#include <string>

#include "monitor/datafile_rules.h"
#include "monitor/settings_rules.h"
#include "platform/gui/app.h"
#include "platform/settings.h"

class CKVRMonitorApp : public plat::CWinApp {
public:
    CKVRMonitorApp();
    ~CKVRMonitorApp() override;

    plat::BOOL InitInstance() override;

    // Makes the daily data file of the current date the open one.
    void OpenDailyLog();
    // on: opens the daily data file (OpenDailyLog); off: closes it. TRUE.
    plat::BOOL SetDailyLog(bool on);
    // Adds a received line to the daily data file's batch when LogFile is set.
    void LogReceivedLine(const ReceivedLine& line, const plat::LocalTime& arrival);
    // Writes the batched lines (those of one hand-over) in one write.
    void WriteLoggedLines();
    void OnAppAbout();
    // A problem of the settings files in the port log.
    void LogSettingsProblem(const plat::SettingsProblem& problem);

    MonitorSettings m_settings;
    DailyDataFile m_dailyLog;

private:
    void TellDailyLogFailure(const std::string& failure);
    // The daily data file's move to the user's data folder, said once: in
    // the port log and in a posted box.
    void TellDailyLogMove();
    void LogToPort(const std::string& text);
    // The box of a problem met at start-up: for an ignored file it names the port.
    std::string StartProblemText(const plat::SettingsProblem& problem) const;
};

// The application object, when it is a CKVRMonitorApp (null otherwise).
CKVRMonitorApp* MonitorApp();
