// The daily data file of KVRMonitor, which CKVRMonitorApp keeps and into which
// CKVRMonitorView writes every received line.
//
// The file is named "%04d%02d%02d.txt" from the local date and lies in the
// current working folder. It is opened for writing with other writers denied
// (a second monitor in the same folder logs nothing), created when missing
// and appended to when it exists: the day's file is never emptied. Each line
// is "%s,%s,%s\n" (date, time, text) in text mode, so it ends with CR LF on
// disk, and is on disk when the write returns.
//
// The file changes with the date: before each line the view switches to the
// file of that line's date, so the first line after midnight opens the new
// day's file.
#pragma once

#include <string>

#include "monitor/line_rules.h"
#include "platform/clock.h"
#include "platform/folders.h"

// The daily data file as the application object holds it.
struct DailyDataFile {
    std::string folder;     // "" for the current working folder
    std::string name;       // the name last opened or tried; empty at start
    plat::ExclusiveFile file;
    bool IsOpen() const { return file.IsOpen(); }
};

// "%04d%02d%02d.txt" of the local date.
std::string DailyFileName(const plat::LocalTime& date);

// "%s,%s,%s\n": date text, time text, the line's text.
std::string DailyFileLine(const ReceivedLine& line);

// CKVRMonitorApp::OpenDailyLog: makes the file of the given date the open
// one. Nothing happens when it is open already; otherwise the open file is
// closed and the date's file opened (created when missing, else appended to).
// When the open fails (held by another writer, folder not writable) the file
// stays closed and nothing is shown. Returns whether a file is open.
bool OpenDailyLog(DailyDataFile& log, const plat::LocalTime& now);

// CKVRMonitorApp::SetDailyLog: on opens the file of the current local date
// (plat::GetLocalTime), off closes it. Returns TRUE as the application's does.
bool SetDailyLog(DailyDataFile& log, bool on);

// Step 4 of the view's LF handling, paused or not: when the LogFile flag is
// set and a daily data file is open, switches to the file of the line's
// arrival and writes the line to it. Returns whether the line was written.
// A closed file stays closed: it is opened again only by SetDailyLog.
bool LogReceivedLine(DailyDataFile& log, bool logFileFlag, const ReceivedLine& line, const plat::LocalTime& arrival);
