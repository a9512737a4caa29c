#include "monitor/line_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The view's byte handling: LF ends a line, every other byte is appended.
std::vector<std::string> Lines(const std::string& bytes, bool showCrLf) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 10) lines.push_back(TakeReceivedLine(line, showCrLf, plat::LocalTime{}).text);
        else AppendReceivedByte(line, byte, showCrLf);
    }
    return lines;
}

std::string Bytes(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) s.push_back(static_cast<char>(c));
    return s;
}

struct LineCase {
    const char* name;
    std::string bytes;
    bool showCrLf;
    std::vector<std::string> lines;
};

TEST(LineAssembly, ShownAndHiddenUnprintableCharacters) {
    const std::string x9500(9500, 'x');
    const LineCase cases[] = {
        {"hidden CR LF", "abc\r\n", false, {"abc"}},
        {"hidden bare LF cuts the last character", "abc\n", false, {"ab"}},
        {"hidden lone LF", "\n", false, {""}},
        {"hidden control and high bytes stay raw", "a\tb" + Bytes({200, 13, 10}), false, {"a\tb" + Bytes({200})}},
        {"hidden zero byte adds nothing", Bytes({'a', 0, 'b', 13, 10}), false, {"ab"}},
        {"hidden lines one after another", "ab\r\ncd\r\n", false, {"ab", "cd"}},
        {"shown CR LF", "abc\r\n", true, {"abc,<13>,<10>"}},
        {"shown lone LF", "\n", true, {",<10>"}},
        {"shown CR LF alone: the leading CR is dropped", "\r\n", true, {",<10>"}},
        {"shown leading STX dropped, later codes shown", Bytes({2, 'a', 2, 'b', 200, 127, 0, 10}), true,
         {"a,<2>b,<200>,<127>,<0>,<10>"}},
        {"shown 9500 printable: cut at 9000, short form after", x9500 + "\r\n", true,
         {std::string(9000, 'x') + "<13>,<10>"}},
        {"hidden 9500 printable: the CR dropped at the limit, the LF cuts one more", x9500 + "\r\n", false,
         {std::string(8999, 'x')}},
    };
    for (const LineCase& c : cases) EXPECT_EQ(Lines(c.bytes, c.showCrLf), c.lines) << c.name;
}

// Codes past the limit fill the buffer only as far as the end mark and the
// terminating zero still fit; one that does not fit is dropped, a shorter one
// may still follow.
TEST(LineAssembly, CodesPastTheLimitNeverOverrunTheBuffer) {
    std::string bytes(kLineTextLimit, 'x');
    bytes += std::string(2000, static_cast<char>(200));
    bytes += "\r\n";
    const std::vector<std::string> lines = Lines(bytes, true);
    ASSERT_EQ(lines.size(), 1u);
    std::string expected(kLineTextLimit, 'x');
    for (int i = 0; i < 198; ++i) expected += "<200>";  // 9990 characters
    expected += "<13>";                                  // 9994: still fits
    expected += ",<10>";
    EXPECT_EQ(lines[0], expected);
    EXPECT_LE(lines[0].size() + 1, kLineBufferBytes);

    // Just below the limit the long form still applies and may pass it.
    std::string below(kLineTextLimit - 1, 'x');
    below += Bytes({200, 'y', 7, 10});
    EXPECT_EQ(Lines(below, true), (std::vector<std::string>{std::string(8999, 'x') + ",<200><7>,<10>"}));
}

TEST(LineAssembly, TakenLineCarriesArrivalTimeAndClearsTheBuffer) {
    std::string line = "12.5";
    const ReceivedLine taken = TakeReceivedLine(line, true, plat::LocalTime{2026, 3, 7, 6, 4, 5, 6, 789});
    EXPECT_EQ(taken, (ReceivedLine{"2026-03-07", "04:05:06", "12.5,<10>"}));
    EXPECT_TRUE(line.empty());
}

// The date and time columns as "%4.4d-%2.2d-%2.2d" and "%2.2d:%2.2d:%2.2d" write them.
TEST(LineAssembly, DateAndTimeTextsHaveTheirDigits) {
    const struct {
        plat::LocalTime t;
        const char* date;
        const char* time;
    } cases[] = {
        {{2026, 12, 31, 3, 23, 59, 58, 999}, "2026-12-31", "23:59:58"},
        {{99, 1, 2, 0, 0, 0, 0, 0}, "0099-01-02", "00:00:00"},
        {{12345, 10, 10, 0, 10, 10, 10, 0}, "12345-10-10", "10:10:10"},
        {{2026, -1, 5, 0, 7, -3, 9, 0}, "2026--01-05", "07:-03:09"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateText(c.t), c.date);
        EXPECT_EQ(TimeText(c.t), c.time);
    }
}

// A line that the port's closing ends keeps its text; only the CR of a CR LF
// cut in two goes, and only while line ends are hidden.
TEST(LineAssembly, APartialLineKeepsItsTextAndLosesOnlyAHiddenCr) {
    const struct {
        const char* name;
        std::string text;
        bool showCrLf;
        std::string taken;
    } cases[] = {
        {"hidden, no CR", "0R1,Dn=2", false, "0R1,Dn=2"},
        {"hidden, the CR of a CR LF", "0R1,Dn=236D\r", false, "0R1,Dn=236D"},
        {"shown, a CR shown as its code", "0R1,<13>", true, "0R1,<13>"},
    };
    for (const auto& c : cases) {
        std::string line = c.text;
        EXPECT_EQ(TakePartialLine(line, c.showCrLf, plat::LocalTime{2026, 3, 7, 6, 4, 5, 6, 0}),
                  (ReceivedLine{"2026-03-07", "04:05:06", c.taken}))
            << c.name;
        EXPECT_TRUE(line.empty());
    }
}

}  // namespace
