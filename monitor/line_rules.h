// Assembly of the received bytes into lines, as CKVRMonitorView::OnRxChar
// does it, free of any window: the view keeps the line being received in a
// std::string, calls AppendReceivedByte for every byte other than LF and
// TakeReceivedLine for the LF, then adds the row and logs the line. When the
// port closes (exit, reopen, a vanished device) a line without its LF is
// ended by TakePartialLine, so that it is listed and logged and the next
// device's first line does not begin with it.
//
// Limits. The line stands for a buffer of kLineBufferBytes bytes with its
// terminating zero. Bytes are appended in full form while the line is below
// kLineTextLimit characters. With unprintable characters shown, a code that
// arrives at or past the limit is appended in the short form "<%d>" only
// when it fits with room left for the end mark ",<10>" (kMaxTextBeforeEnd);
// a code that does not fit is dropped (a shorter one after it may still fit),
// and the LF still ends the line with its mark. Nothing ever grows past the
// buffer.
#pragma once

#include <cstddef>
#include <string>

#include "platform/clock.h"

constexpr std::size_t kLineBufferBytes = 10000;
constexpr std::size_t kLineTextLimit = 9000;
// ",<10>", the mark that ends a line while unprintable characters are shown.
extern const char* const kLineEndMark;
// The longest text the line may hold before its LF: the end mark and the
// terminating zero must still fit into the buffer.
constexpr std::size_t kMaxTextBeforeEnd = kLineBufferBytes - 1 - 5;

// Codes 32 to 126.
bool IsPrintableByte(unsigned char byte);

// One received byte other than LF (10), appended to the line being received.
// showCrLf off: every byte is appended as it is while the line is below the
// limit (control characters and codes 128 to 255 included); a zero byte
// appends nothing. showCrLf on: printable bytes as above; an unprintable byte
// is dropped at the start of a line, appended as ",<%d>" below the limit and
// as "<%d>" from the limit on while it fits (see above).
void AppendReceivedByte(std::string& line, unsigned char byte, bool showCrLf);

// A complete line with the date and time of its arrival.
struct ReceivedLine {
    std::string date;  // "%4.4d-%2.2d-%2.2d"
    std::string time;  // "%2.2d:%2.2d:%2.2d"
    std::string text;
    bool operator==(const ReceivedLine&) const = default;
};

std::string DateText(const plat::LocalTime& t);
std::string TimeText(const plat::LocalTime& t);

// The LF that ends a line: with showCrLf on the line gets ",<10>"; with it
// off its last character goes (the CR of the device's CR LF; whatever it is
// when the line ended with a bare LF; an empty line stays empty). Returns the
// line with the given arrival time and clears the line being received.
ReceivedLine TakeReceivedLine(std::string& line, bool showCrLf, const plat::LocalTime& now);

// A line that the port's closing ends before its LF came: its text as it
// stands, with showCrLf off a CR at its end dropped (the CR of a CR LF cut
// in two). Returns the line with the given time and clears the line being
// received.
ReceivedLine TakePartialLine(std::string& line, bool showCrLf, const plat::LocalTime& now);
