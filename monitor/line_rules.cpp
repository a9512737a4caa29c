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

namespace {

// Three numbers of at least `widths` digits joined by the separator, as
// "%N.Nd" writes them; by hand, as every received line takes two.
std::string JoinedNumbers(const int (&values)[3], const int (&widths)[3], char separator) {
    std::string text;
    for (int i = 0; i < 3; ++i) {
        if (values[i] < 0) return plat::Format("%*.*d%c%*.*d%c%*.*d", widths[0], widths[0], values[0], separator,
                                               widths[1], widths[1], values[1], separator, widths[2], widths[2], values[2]);
        char digits[12];
        int n = 0;
        for (int v = values[i]; v > 0 || n < widths[i]; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
        if (i > 0) text += separator;
        while (n > 0) text += digits[--n];
    }
    return text;
}

}  // namespace

std::string DateText(const plat::LocalTime& t) { return JoinedNumbers({t.year, t.month, t.day}, {4, 2, 2}, '-'); }

std::string TimeText(const plat::LocalTime& t) { return JoinedNumbers({t.hour, t.minute, t.second}, {2, 2, 2}, ':'); }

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
