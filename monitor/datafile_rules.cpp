#include "monitor/datafile_rules.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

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
    return DailyLogFailureText(opening, PathOf(log, log.name), error);
}

void Keep(DailyDataFile& log, const ReceivedLine& line, const plat::LocalTime& arrival) {
    log.kept.push_back({line, arrival});
    while (log.kept.size() > kMaxKeptLines) {
        log.lastDropped = std::move(log.kept.front());
        log.kept.pop_front();
        ++log.dropped;
    }
}

// Writes the kept lines in order, the note of dropped ones first, each into
// the file of its date. A failed write closes the file: the next attempt
// opens it again. Returns the failure to tell.
std::string WriteKept(DailyDataFile& log) {
    while (log.dropped > 0 || !log.kept.empty()) {
        const bool note = log.dropped > 0;
        const KeptLine& next = note ? log.lastDropped : log.kept.front();
        int error = 0;
        if (!OpenDailyLog(log, next.arrival, &error)) return Failure(log, true, error);
        if (!log.file.WriteText(note ? DroppedLinesLine(next, log.dropped) : DailyFileLine(next.line))) {
            error = errno;
            log.file.Close();
            return Failure(log, false, error);
        }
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

std::string DroppedLinesLine(const KeptLine& lastDropped, int64_t count) {
    return DailyFileLine({lastDropped.line.date, lastDropped.line.time,
                          plat::Format("%lld lines could not be written to this file and are lost",
                                       static_cast<long long>(count))});
}

std::string DailyLogFailureText(bool opening, const std::string& path, int error) {
    std::error_code ec;
    const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    return plat::Format("Error %s log file '%s': %s (errno=%d).\nUp to %zu received lines are kept and written once "
                        "the file can be written.",
                        opening ? "opening" : "writing", full.c_str(), ReasonText(error).c_str(), error,
                        kMaxKeptLines);
}

bool OpenDailyLog(DailyDataFile& log, const plat::LocalTime& now, int* error) {
    const std::string name = DailyFileName(now);
    if (name == log.name && log.IsOpen() && log.file.IsAtPath()) return true;
    log.file.Close();
    log.name = name;
    // One open that creates a missing file and appends to an existing one:
    // no second open that could empty a day's file which exists.
    plat::ExclusiveFile opened = plat::OpenExclusiveWrite(PathOf(log, name), false);
    const int why = errno;
    log.file = std::move(opened);
    if (!log.IsOpen() && error) *error = why;
    return log.IsOpen();
}

std::string SetDailyLog(DailyDataFile& log, bool on) {
    if (!on) {
        const std::string failure = WriteKept(log);
        log.file.Close();
        log.kept.clear();
        log.dropped = 0;
        log.failureTold = false;
        return failure;
    }
    int error = 0;
    if (!OpenDailyLog(log, plat::GetLocalTime(), &error)) return Failure(log, true, error);
    return WriteKept(log);
}

DailyLogResult LogReceivedLine(DailyDataFile& log, bool logFileFlag, const ReceivedLine& line,
                               const plat::LocalTime& arrival) {
    if (!logFileFlag) return {};
    Keep(log, line, arrival);
    DailyLogResult result;
    result.failure = WriteKept(log);
    result.written = log.kept.empty();
    return result;
}
