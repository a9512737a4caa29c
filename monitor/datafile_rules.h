// The daily data file of KVRMonitor, which CKVRMonitorApp keeps and into which
// CKVRMonitorView writes every received line.
//
// The file is named "%04d%02d%02d.txt" from the local date and lies in the
// current working folder. It is opened for writing with other writers denied
// (a second monitor in the same folder logs nothing), created when missing
// and appended to when it exists: the day's file is never emptied. Each line
// is "%s,%s,%s\n" (date, time, text) in text mode, so it ends with CR LF on
// disk. The lines of one hand-over of the port go into the file in one write
// (one system call and one look at the file's name a hand-over, not a line)
// and are on disk when it returns.
//
// The file changes with the date: each line goes into the file of its date,
// so the first line after midnight opens the new day's file.
//
// Where the working folder cannot take the file (no permission, a read-only
// file system, a folder gone: a program started in "/" by a launcher), the
// file goes to the fallback folder, the user's data folder
// $XDG_DATA_HOME/KVR: it is there for every user, made by the programs
// without touching the folders of the user's own, unlike the documents
// folder, which may be missing or be the home itself. The lines stay there
// for the rest of the run, the next days' files too, and the move is told
// once (DailyLogMove).
//
// Recording goes on through trouble. A line that cannot be written (the file
// does not open: held by another program, no permission; a write fails: the
// disk is full) is kept, and each later line tries again: once writing works,
// the kept lines go to their days' files in order, before the new one. At
// most kMaxKeptLines are kept; past that the oldest go, and a line in the file
// then says how many (DroppedLinesNote). The first failure after writing
// worked is told once (DailyLogFailureText: the file and the system's
// reason); the next one only after writing has worked again. A failed write
// leaves no piece of its line in the file (plat::ExclusiveFile), so nothing is
// glued to the next line. A file removed or renamed while open is opened anew
// under its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "monitor/line_rules.h"
#include "monitor/list_rules.h"
#include "platform/clock.h"
#include "platform/folders.h"

// As many lines as the list holds rows.
constexpr std::size_t kMaxKeptLines = kMaxListRows;

// A received line with its arrival, not written yet.
struct KeptLine {
    ReceivedLine line;
    plat::LocalTime arrival;
};

// The file's move to the fallback folder, to be told once.
struct DailyLogMove {
    std::string from;  // the working folder, its full path
    std::string to;    // the file in the fallback folder
    int error = 0;     // why the working folder could not take it
};

// The daily data file as the application object holds it.
struct DailyDataFile {
    std::string folder;          // "" for the current working folder
    std::string fallbackFolder;  // where the file goes when the working folder cannot take it; "" for nowhere
    bool moved = false;          // the file went to the fallback folder in this run
    std::optional<DailyLogMove> untoldMove;  // the move, until it is told
    std::string name;       // the name last opened or tried; empty at start
    int day = 0;            // its date as yyyymmdd
    plat::ExclusiveFile file;
    std::deque<KeptLine> kept;  // not written yet, oldest first
    int64_t dropped = 0;        // kept lines that went over the limit, not told in the file yet
    KeptLine lastDropped;       // the newest of them: the file's note takes its date and time
    bool failureTold = false;   // a failure was told and writing has not worked since
    unsigned refusedType = 0;   // the last open found no regular file under the name: its type (st_mode & S_IFMT)
    std::string diskLine;       // the bytes of the kept line being written (buffer reused)
    std::vector<KeptLine> batch;  // the first batchCount are the lines batched, not written yet (slots reused)
    size_t batchCount = 0;
    std::string batchBytes;  // their bytes as on disk, for one write (buffer reused)
    bool IsOpen() const { return file.IsOpen(); }
};

// "%04d%02d%02d.txt" of the local date.
std::string DailyFileName(const plat::LocalTime& date);

// "%s,%s,%s\n": date text, time text, the line's text.
std::string DailyFileLine(const ReceivedLine& line);

// The note in place of lines that were dropped: the date and time of the
// newest of them, then "%lld lines could not be written to this file and are
// lost".
ReceivedLine DroppedLinesNote(const KeptLine& lastDropped, int64_t count);

// The box of a failure: "Error opening log file '%s': %s (errno=%d)." or
// "Error writing log file '%s': ..." with the file's full path and the
// system's reason, and a second line that the received lines are kept. A
// name that stands for no regular file (refusedType, st_mode & S_IFMT) is
// said so in place of the reason: "it is a named pipe, not a regular file".
std::string DailyLogFailureText(bool opening, const std::string& path, int error, unsigned refusedType = 0);

// What the box and the port log say of the move: "The daily file cannot be
// written in the working folder '%s': %s (errno=%d). Received lines are
// logged to '%s'." (the paths through ShownPath for the box when shown).
std::string DailyLogMoveText(const DailyLogMove& move, bool shown);

// CKVRMonitorApp::OpenDailyLog: makes the file of the given date the open
// one. Nothing happens when it is open already and still under its name;
// otherwise the open file is closed and the date's file opened (created when
// missing, else appended to), in the fallback folder when the working folder
// cannot take it (untoldMove then says so). Returns whether a file is open;
// when not, *error (when given) is why the working folder's file did not
// open.
bool OpenDailyLog(DailyDataFile& log, const plat::LocalTime& now, int* error = nullptr);

// CKVRMonitorApp::SetDailyLog: first writes the batch; on opens the file of the current local date
// (plat::GetLocalTime); off writes the kept lines as far as that goes and
// closes the file, and what could not be written is dropped. Returns the
// failure to tell now ("" for none).
std::string SetDailyLog(DailyDataFile& log, bool on);

struct DailyLogResult {
    bool written = false;  // the line is in its file, and every kept one before it
    std::string failure;   // the failure to tell now, or ""
};

// Step 4 of the view's LF handling, paused or not, for the lines of one
// hand-over of the port: when the LogFile flag is set, adds the line to the
// batch that WriteBatchedLines writes in one write. A line of another date
// than the batch's first writes the batch before it; while kept lines wait,
// the line is kept behind them. The result tells only a failure of that
// earlier write.
DailyLogResult BatchReceivedLine(DailyDataFile& log, bool logFileFlag, const ReceivedLine& line,
                                 const plat::LocalTime& arrival);

// Writes the batch in one write into the file of its date (opened anew when
// it was removed or renamed), or, with no batch, the kept lines as far as
// that works. A failed write leaves nothing in the file and keeps the
// batch's lines, in order. written: nothing waits any more.
DailyLogResult WriteBatchedLines(DailyDataFile& log);

// BatchReceivedLine and WriteBatchedLines for one line: keeps the line and
// writes the kept lines, each to the file of its arrival's date, as far as
// that works.
DailyLogResult LogReceivedLine(DailyDataFile& log, bool logFileFlag, const ReceivedLine& line,
                               const plat::LocalTime& arrival);
