#include "monitor/datafile_rules.h"

#include "platform/text.h"

std::string DailyFileName(const plat::LocalTime& date) {
    return plat::Format("%04d%02d%02d.txt", date.year, date.month, date.day);
}

std::string DailyFileLine(const ReceivedLine& line) { return line.date + "," + line.time + "," + line.text + "\n"; }

bool OpenDailyLog(DailyDataFile& log, const plat::LocalTime& now) {
    const std::string name = DailyFileName(now);
    if (name == log.name && log.IsOpen()) return true;
    log.file.Close();
    log.name = name;
    // One open that creates a missing file and appends to an existing one:
    // no second open that could empty a day's file which exists.
    const std::string path = log.folder.empty() ? name : log.folder + "/" + name;
    log.file = plat::OpenExclusiveWrite(path, false);
    return log.IsOpen();
}

bool SetDailyLog(DailyDataFile& log, bool on) {
    if (on) OpenDailyLog(log, plat::GetLocalTime());
    else log.file.Close();
    return true;
}

bool LogReceivedLine(DailyDataFile& log, bool logFileFlag, const ReceivedLine& line, const plat::LocalTime& arrival) {
    if (!logFileFlag || !log.IsOpen()) return false;
    if (!OpenDailyLog(log, arrival)) return false;
    return log.file.WriteText(DailyFileLine(line));
}
