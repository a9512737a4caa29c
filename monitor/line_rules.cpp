#include "monitor/line_rules.h"

#include "platform/text.h"

const char* const kLineEndMark = ",<10>";

bool IsPrintableByte(unsigned char byte) { return byte >= 32 && byte <= 126; }

void AppendReceivedByte(std::string& line, unsigned char byte, bool showCrLf) {
    if (!showCrLf || IsPrintableByte(byte)) {
        if (byte != 0 && line.size() < kLineTextLimit) line.push_back(static_cast<char>(byte));
        return;
    }
    if (line.empty()) return;  // a control character that starts a line is not shown
    if (line.size() < kLineTextLimit) {
        line += plat::Format(",<%d>", byte);
        return;
    }
    const std::string code = plat::Format("<%d>", byte);
    if (line.size() + code.size() <= kMaxTextBeforeEnd) line += code;
}

std::string DateText(const plat::LocalTime& t) { return plat::Format("%4.4d-%2.2d-%2.2d", t.year, t.month, t.day); }

std::string TimeText(const plat::LocalTime& t) {
    return plat::Format("%2.2d:%2.2d:%2.2d", t.hour, t.minute, t.second);
}

namespace {

// The line with its arrival; the line being received is empty again.
ReceivedLine Taken(std::string& line, const plat::LocalTime& now) {
    ReceivedLine done{DateText(now), TimeText(now), {}};
    done.text.swap(line);
    line.clear();
    return done;
}

}  // namespace

ReceivedLine TakeReceivedLine(std::string& line, bool showCrLf, const plat::LocalTime& now) {
    if (showCrLf) line += kLineEndMark;
    else if (!line.empty()) line.pop_back();
    return Taken(line, now);
}

ReceivedLine TakePartialLine(std::string& line, bool showCrLf, const plat::LocalTime& now) {
    if (!showCrLf && !line.empty() && line.back() == '\r') line.pop_back();
    return Taken(line, now);
}
