#include "monitor/datafile_rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "monitor/line_rules.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_home.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class DailyFile : public ::testing::Test {
protected:
    void SetUp() override { log.folder = home.Path(); }
    std::string PathOf(const std::string& name) const { return home.Path() + "/" + name; }

    TempHome home;
    DailyDataFile log;
};

TEST_F(DailyFile, NameAndLineForm) {
    EXPECT_EQ(DailyFileName(plat::LocalTime{2026, 1, 5, 1, 9, 0, 0, 0}), "20260105.txt");
    EXPECT_EQ(DailyFileName(plat::LocalTime{2027, 12, 31, 5, 23, 59, 59, 999}), "20271231.txt");
    EXPECT_EQ(DailyFileLine({"2026-01-05", "09:00:00", "abc"}), "2026-01-05,09:00:00,abc\n");

    const plat::LocalTime at{2026, 1, 5, 1, 9, 0, 7, 0};
    ASSERT_TRUE(OpenDailyLog(log, at));
    EXPECT_TRUE(LogReceivedLine(log, true, {"2026-01-05", "09:00:07", "0R0,Dm=12.5D"}, at));
    EXPECT_EQ(ReadFileBytes(PathOf("20260105.txt")), "2026-01-05,09:00:07,0R0,Dm=12.5D\r\n");  // on disk at once
}

// The first line after midnight closes the old day's file and opens the new
// day's one, on the platform's local time.
TEST_F(DailyFile, ChangesAtMidnight) {
    plat::UseVirtualClock(plat::LocalTime{2026, 12, 31, 4, 23, 59, 58, 0});
    ASSERT_TRUE(SetDailyLog(log, true));
    EXPECT_EQ(log.name, "20261231.txt");

    std::string buffer;
    auto receive = [&](const std::string& text) {
        buffer = text + "\r";
        const plat::LocalTime now = plat::GetLocalTime();
        EXPECT_TRUE(LogReceivedLine(log, true, TakeReceivedLine(buffer, false, now), now)) << text;
    };
    receive("a");
    plat::AdvanceVirtualClock(1500);  // 23:59:59.5
    receive("b");
    plat::AdvanceVirtualClock(1500);  // 00:00:01 of the new year
    receive("c");
    EXPECT_EQ(log.name, "20270101.txt");
    plat::UseRealClock();

    EXPECT_EQ(ReadFileBytes(PathOf("20261231.txt")), "2026-12-31,23:59:58,a\r\n2026-12-31,23:59:59,b\r\n");
    EXPECT_EQ(ReadFileBytes(PathOf("20270101.txt")), "2027-01-01,00:00:01,c\r\n");
}

TEST_F(DailyFile, ExistingDayIsAppendedNeverEmptied) {
    const plat::LocalTime at{2026, 1, 5, 1, 9, 0, 0, 0};
    const std::string path = PathOf("20260105.txt");
    WriteFile(path, "2026-01-05,08:00:00,old\r\n");
    const ReceivedLine line{"2026-01-05", "09:00:00", "new"};

    // Held by another writer (a second monitor in the same folder): the open
    // fails, nothing is written, the day's file keeps its content.
    {
        plat::ExclusiveFile other = plat::OpenExclusiveWrite(path, false);
        ASSERT_TRUE(other.IsOpen());
        EXPECT_FALSE(OpenDailyLog(log, at));
        EXPECT_FALSE(LogReceivedLine(log, true, line, at));
        EXPECT_EQ(ReadFileBytes(path), "2026-01-05,08:00:00,old\r\n");
    }
    // A closed file is not retried by the lines, only by SetDailyLog.
    EXPECT_FALSE(LogReceivedLine(log, true, line, at));

    // Released: opened again, appended to; off and on the same day appends again.
    ASSERT_TRUE(OpenDailyLog(log, at));
    EXPECT_TRUE(LogReceivedLine(log, true, line, at));
    SetDailyLog(log, false);
    EXPECT_FALSE(log.IsOpen());
    ASSERT_TRUE(OpenDailyLog(log, at));
    EXPECT_TRUE(LogReceivedLine(log, true, line, at));
    EXPECT_FALSE(LogReceivedLine(log, false, line, at));  // LogFile off: not written
    EXPECT_EQ(ReadFileBytes(path), "2026-01-05,08:00:00,old\r\n2026-01-05,09:00:00,new\r\n2026-01-05,09:00:00,new\r\n");
}

// The view's LF handling with the pause button: bytes are assembled and every
// line is logged whether or not the list is paused; rows are added only while
// running, so lines completed while paused never reach the list.
TEST_F(DailyFile, PauseAndResumeWithLoggingGoingOn) {
    const plat::LocalTime at{2026, 1, 5, 1, 9, 0, 0, 0};
    ASSERT_TRUE(OpenDailyLog(log, at));

    std::string buffer;
    bool paused = false;
    std::vector<std::string> rows;
    auto receive = [&](const std::string& bytes) {
        for (char c : bytes) {
            if (c != '\n') {
                AppendReceivedByte(buffer, static_cast<unsigned char>(c), false);
                continue;
            }
            const ReceivedLine line = TakeReceivedLine(buffer, false, at);
            if (!paused) rows.push_back(line.text);
            LogReceivedLine(log, true, line, at);
        }
    };
    struct Step {
        const char* bytes;
        bool pressPause;  // press the button after the bytes
    } steps[] = {
        {"one\r\n", true},     // running, then paused
        {"two\r\nthr", true},  // a whole line while paused, a part; then resumed
        {"ee\r\nfour\r\n", false},
    };
    for (const Step& s : steps) {
        receive(s.bytes);
        if (s.pressPause) paused = !paused;
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"one", "three", "four"}));
    EXPECT_EQ(ReadFileBytes(PathOf("20260105.txt")),
              "2026-01-05,09:00:00,one\r\n2026-01-05,09:00:00,two\r\n2026-01-05,09:00:00,three\r\n"
              "2026-01-05,09:00:00,four\r\n");
}

}  // namespace
