#include "monitor/datafile_rules.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/text.h"

namespace {

std::string PathOf(const DailyDataFile& log, const std::string& name) {
    return log.folder.empty() ? name : log.folder + "/" + name;
}

// The system's reason in English (a translated text could be UTF-8); a file
// that another monitor holds says so.
std::string ReasonText(int error) {
    if (error == EWOULDBLOCK) return "the file is open for writing in another program";
    const char* text = strerrordesc_np(error);
    return text ? text : plat::Format("error %d", error);
}

// The failure to tell: none while one has been told since writing last worked.
std::string Failure(DailyDataFile& log, bool opening, int error) {
    if (log.failureTold) return {};
    log.failureTold = true;
    return DailyLogFailureText(opening, PathOf(log, log.name), error, opening ? log.refusedType : 0);
}

void Keep(DailyDataFile& log, const ReceivedLine& line, const plat::LocalTime& arrival) {
    log.kept.push_back({line, arrival});
    while (log.kept.size() > kMaxKeptLines) {
        log.lastDropped = std::move(log.kept.front());
        log.kept.pop_front();
        ++log.dropped;
    }
}

int DayOf(const plat::LocalTime& date) { return date.year * 10000 + date.month * 100 + date.day; }

// Appends the bytes of DailyFileLine as text mode puts them on disk (LF as
// CR LF) to a buffer that serves every line.
void AppendDiskLine(std::string& out, const ReceivedLine& line) {
    for (const std::string_view part : {std::string_view(line.date), std::string_view(","), std::string_view(line.time),
                                        std::string_view(","), std::string_view(line.text), std::string_view("\n")})
        for (const char c : part) {
            if (c == '\n') out += '\r';
            out += c;
        }
}

// Writes one line into the file of its date. A failed write closes the
// file: the next attempt opens it again. 0, or the error, with opening set
// when the file did not open.
int WriteLine(DailyDataFile& log, const ReceivedLine& line, const plat::LocalTime& arrival, bool& opening) {
    int error = 0;
    opening = !OpenDailyLog(log, arrival, &error);
    if (opening) return error;
    log.diskLine.clear();
    AppendDiskLine(log.diskLine, line);
    if (log.file.Write(log.diskLine)) return 0;
    error = errno;
    log.file.Close();
    return error;
}

// Writes the kept lines in order, the note of dropped ones first, each into
// the file of its date. Returns the failure to tell.
std::string WriteKept(DailyDataFile& log) {
    while (log.dropped > 0 || !log.kept.empty()) {
        const bool note = log.dropped > 0;
        const KeptLine& next = note ? log.lastDropped : log.kept.front();
        bool opening = false;
        const int error = note ? WriteLine(log, DroppedLinesNote(next, log.dropped), next.arrival, opening)
                               : WriteLine(log, next.line, next.arrival, opening);
        if (error != 0) return Failure(log, opening, error);
        if (note) log.dropped = 0;
        else log.kept.pop_front();
    }
    log.failureTold = false;
    return {};
}

}  // namespace

std::string DailyFileName(const plat::LocalTime& date) {
    return plat::Format("%04d%02d%02d.txt", date.year, date.month, date.day);
}

std::string DailyFileLine(const ReceivedLine& line) { return line.date + "," + line.time + "," + line.text + "\n"; }

ReceivedLine DroppedLinesNote(const KeptLine& lastDropped, int64_t count) {
    return {lastDropped.line.date, lastDropped.line.time,
            plat::Format("%lld lines could not be written to this file and are lost", static_cast<long long>(count))};
}


std::string DailyLogFailureText(bool opening, const std::string& path, int error, unsigned refusedType) {
    std::error_code ec;
    const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    const std::string reason = refusedType ? "it is " + plat::FileTypeText(refusedType) + ", not a regular file"
                                           : plat::Format("%s (errno=%d)", ReasonText(error).c_str(), error);
    return plat::Format("Error %s log file '%s': %s.\nUp to %zu received lines are kept and written once "
                        "the file can be written.",
                        opening ? "opening" : "writing", plat::ShownPath(full).c_str(), reason.c_str(), kMaxKeptLines);
}

std::string DailyLogMoveText(const DailyLogMove& move, bool shown) {
    const auto path = [&](const std::string& p) { return shown ? plat::ShownPath(p) : p; };
    return plat::Format("The daily file cannot be written in the working folder '%s': %s (errno=%d). Received lines "
                        "are logged to '%s'.",
                        path(move.from).c_str(), ReasonText(move.error).c_str(), move.error, path(move.to).c_str());
}

namespace {

// The working folder cannot take a file: it may not be written, or is gone.
bool IsFolderRefusal(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ENOENT; }

// The working folder's full path, also when it is gone: the system then
// names it no more (getcwd fails) but still knows the name it had.
std::string WorkingFolderName() {
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    if (!ec) return current.string();
    const std::filesystem::path had = std::filesystem::read_symlink("/proc/self/cwd", ec);
    constexpr std::string_view kGone = " (deleted)";
    std::string name = ec ? std::string(".") : had.string();
    if (name.ends_with(kGone)) name.resize(name.size() - kGone.size());
    return name;
}

// The file of the name in the fallback folder, made when missing; true when
// it opened there (the file then lives in that folder for the run).
bool OpenInFallbackFolder(DailyDataFile& log, const std::string& name, int workingFolderError) {
    if (log.moved || log.fallbackFolder.empty() || !IsFolderRefusal(workingFolderError)) return false;
    plat::MakeFolders(log.fallbackFolder);
    const std::string path = log.fallbackFolder + "/" + name;
    log.file = plat::OpenExclusiveWrite(path, false);
    if (!log.IsOpen()) return false;
    log.untoldMove = DailyLogMove{!log.folder.empty() ? log.folder : WorkingFolderName(), path, workingFolderError};
    log.folder = log.fallbackFolder;
    log.moved = true;
    return true;
}

}  // namespace

bool OpenDailyLog(DailyDataFile& log, const plat::LocalTime& now, int* error) {
    // The date of the name, compared without formatting it for every line.
    const int day = DayOf(now);
    if (day == log.day && log.IsOpen() && log.file.IsAtPath()) return true;
    const std::string name = DailyFileName(now);
    log.file.Close();
    log.name = name;
    log.day = day;
    // One open that creates a missing file and appends to an existing one:
    // no second open that could empty a day's file which exists.
    plat::FileFault fault;
    plat::ExclusiveFile opened = plat::OpenExclusiveWrite(PathOf(log, name), false, &fault);
    const int why = errno;
    log.refusedType = fault.kind == plat::FileFault::NotAFile ? static_cast<unsigned>(fault.error) : 0;
    log.file = std::move(opened);
    if (!log.IsOpen() && OpenInFallbackFolder(log, name, why)) return true;
    if (!log.IsOpen() && error) *error = why;
    return log.IsOpen();
}

std::string SetDailyLog(DailyDataFile& log, bool on) {
    std::string failure = WriteBatchedLines(log).failure;
    if (!on) {
        if (const std::string kept = WriteKept(log); failure.empty()) failure = kept;
        log.file.Close();
        log.kept.clear();
        log.dropped = 0;
        log.failureTold = false;
        return failure;
    }
    int error = 0;
    if (!OpenDailyLog(log, plat::GetLocalTime(), &error)) return failure.empty() ? Failure(log, true, error) : failure;
    if (const std::string kept = WriteKept(log); failure.empty()) failure = kept;
    return failure;
}

DailyLogResult BatchReceivedLine(DailyDataFile& log, bool logFileFlag, const ReceivedLine& line,
                                 const plat::LocalTime& arrival) {
    if (!logFileFlag) return {};
    DailyLogResult result;
    // Each line goes into its own day's file: the lines of the day before go first.
    if (log.batchCount > 0 && DayOf(log.batch.front().arrival) != DayOf(arrival)) result = WriteBatchedLines(log);
    if (!log.kept.empty() || log.dropped > 0) {
        // Lines wait already: this one follows them.
        Keep(log, line, arrival);
        return result;
    }
    if (log.batchCount == log.batch.size()) log.batch.emplace_back();
    KeptLine& slot = log.batch[log.batchCount++];
    slot.line = line;  // into the slot's strings of an earlier hand-over: no allocation once they are grown
    slot.arrival = arrival;
    AppendDiskLine(log.batchBytes, line);
    return result;
}

DailyLogResult WriteBatchedLines(DailyDataFile& log) {
    DailyLogResult result;
    if (log.batchCount == 0) {
        result.failure = WriteKept(log);
        result.written = log.kept.empty() && log.dropped == 0;
        return result;
    }
    // One look at the file's name for the whole batch: a file removed while open is made again here.
    int error = 0;
    const bool opening = !OpenDailyLog(log, log.batch.front().arrival, &error);
    if (!opening && log.file.Write(log.batchBytes)) {
        log.failureTold = false;
        result.written = true;
    } else {
        // The write left nothing in the file: the batch's lines are kept, in order.
        if (!opening) {
            error = errno;
            log.file.Close();
        }
        for (size_t n = 0; n < log.batchCount; ++n) Keep(log, log.batch[n].line, log.batch[n].arrival);
        result.failure = Failure(log, opening, error);
    }
    log.batchCount = 0;
    log.batchBytes.clear();
    return result;
}

DailyLogResult LogReceivedLine(DailyDataFile& log, bool logFileFlag, const ReceivedLine& line,
                               const plat::LocalTime& arrival) {
    if (!logFileFlag) return {};
    const DailyLogResult batched = BatchReceivedLine(log, true, line, arrival);
    DailyLogResult result = WriteBatchedLines(log);
    if (!batched.failure.empty()) result.failure = batched.failure;
    return result;
}
