#include "monitor/datafile_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "monitor/line_rules.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_home.h"
#include "tests/support/unprivileged_files.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The file's lines without their CR LF.
std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string bytes = ReadFileBytes(path);
    for (size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    return lines;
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
    EXPECT_TRUE(LogReceivedLine(log, true, {"2026-01-05", "09:00:07", "0R0,Dm=12.5D"}, at).written);
    EXPECT_EQ(ReadFileBytes(PathOf("20260105.txt")), "2026-01-05,09:00:07,0R0,Dm=12.5D\r\n");  // on disk at once
}

// The first line after midnight closes the old day's file and opens the new
// day's one, on the platform's local time.
TEST_F(DailyFile, ChangesAtMidnight) {
    plat::UseVirtualClock(plat::LocalTime{2026, 12, 31, 4, 23, 59, 58, 0});
    ASSERT_EQ(SetDailyLog(log, true), "");
    EXPECT_EQ(log.name, "20261231.txt");

    std::string buffer;
    auto receive = [&](const std::string& text) {
        buffer = text + "\r";
        const plat::LocalTime now = plat::GetLocalTime();
        EXPECT_TRUE(LogReceivedLine(log, true, TakeReceivedLine(buffer, false, now), now).written) << text;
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

// The lines of one hand-over go in together, each into its own day's file;
// a batch that does not fit leaves nothing in the file, and its lines follow
// in order, behind the lines batched after it failed, once there is room.
TEST_F(DailyFile, ABatchIsWrittenWholeIntoEachDaysFileOrKeptWhole) {
    const plat::LocalTime day1{2026, 12, 31, 4, 23, 59, 59, 0}, day2{2027, 1, 1, 5, 0, 0, 0, 0};
    const std::string path1 = PathOf("20261231.txt"), path2 = PathOf("20270101.txt");
    ASSERT_TRUE(OpenDailyLog(log, day1));
    EXPECT_EQ(BatchReceivedLine(log, true, {"2026-12-31", "23:59:59", "a"}, day1).failure, "");
    BatchReceivedLine(log, true, {"2026-12-31", "23:59:59", "b"}, day1);
    EXPECT_EQ(ReadFileBytes(path1), "") << "nothing before the batch is written";
    BatchReceivedLine(log, true, {"2027-01-01", "00:00:00", "c"}, day2);
    EXPECT_EQ(ReadFileBytes(path1), "2026-12-31,23:59:59,a\r\n2026-12-31,23:59:59,b\r\n") << "the old day's lines first";
    EXPECT_TRUE(WriteBatchedLines(log).written);
    EXPECT_EQ(ReadFileBytes(path2), "2027-01-01,00:00:00,c\r\n");
    EXPECT_FALSE(BatchReceivedLine(log, false, {"2027-01-01", "00:00:00", "off"}, day2).written);
    EXPECT_EQ(log.batchCount, 0u) << "not batched without the LogFile flag";

    plat::SimulateDiskFull(path2, 30);  // room for one line of the two
    BatchReceivedLine(log, true, {"2027-01-01", "00:00:00", "d"}, day2);
    BatchReceivedLine(log, true, {"2027-01-01", "00:00:00", "e"}, day2);
    const DailyLogResult full = WriteBatchedLines(log);
    EXPECT_FALSE(full.written);
    EXPECT_NE(full.failure, "");
    EXPECT_EQ(ReadFileBytes(path2), "2027-01-01,00:00:00,c\r\n") << "no piece of the batch";
    BatchReceivedLine(log, true, {"2027-01-01", "00:00:01", "f"}, day2);
    EXPECT_EQ(WriteBatchedLines(log).failure, "") << "told once";
    plat::EndSimulatedDiskFull();
    BatchReceivedLine(log, true, {"2027-01-01", "00:00:02", "g"}, day2);
    EXPECT_TRUE(WriteBatchedLines(log).written);
    EXPECT_EQ(ReadFileBytes(path2),
              "2027-01-01,00:00:00,c\r\n2027-01-01,00:00:00,d\r\n2027-01-01,00:00:00,e\r\n"
              "2027-01-01,00:00:01,f\r\n2027-01-01,00:00:02,g\r\n");

    BatchReceivedLine(log, true, {"2027-01-01", "00:00:03", "h"}, day2);
    std::filesystem::remove(path2);
    EXPECT_TRUE(WriteBatchedLines(log).written);
    EXPECT_EQ(ReadFileBytes(path2), "2027-01-01,00:00:03,h\r\n") << "a removed file is made again";
    BatchReceivedLine(log, true, {"2027-01-01", "00:00:04", "i"}, day2);
    EXPECT_EQ(SetDailyLog(log, false), "");
    EXPECT_EQ(ReadFileBytes(path2), "2027-01-01,00:00:03,h\r\n2027-01-01,00:00:04,i\r\n") << "written at the close";
}

TEST_F(DailyFile, ExistingDayIsAppendedNeverEmptied) {
    const plat::LocalTime at{2026, 1, 5, 1, 9, 0, 0, 0};
    const std::string path = PathOf("20260105.txt");
    WriteFile(path, "2026-01-05,08:00:00,old\r\n");
    const ReceivedLine line{"2026-01-05", "09:00:00", "new"};

    ASSERT_TRUE(OpenDailyLog(log, at));
    EXPECT_TRUE(LogReceivedLine(log, true, line, at).written);
    EXPECT_EQ(SetDailyLog(log, false), "");
    EXPECT_FALSE(log.IsOpen());
    ASSERT_TRUE(OpenDailyLog(log, at));  // off and on the same day: appended again
    EXPECT_TRUE(LogReceivedLine(log, true, line, at).written);
    EXPECT_FALSE(LogReceivedLine(log, false, line, at).written);  // LogFile off: not written
    EXPECT_EQ(ReadFileBytes(path), "2026-01-05,08:00:00,old\r\n2026-01-05,09:00:00,new\r\n2026-01-05,09:00:00,new\r\n");
}

// A working folder that takes no file (a monitor started in "/", or in a
// folder since removed): the lines go to the fallback folder, made when
// missing, for the rest of the run, the next day's file too, and the move is
// to be told once. Where the fallback folder takes no file either, the
// failure is the working folder's, and the lines are kept.
TEST_F(DailyFile, AWorkingFolderThatTakesNoFileSendsTheLinesToTheFallbackFolder) {
    const plat::LocalTime evening{2026, 1, 5, 1, 23, 59, 59, 0}, night{2026, 1, 6, 2, 0, 0, 1, 0};
    const std::string readOnly = home.Path() + "/read-only", gone = home.Path() + "/gone";
    std::filesystem::create_directories(readOnly);
    ::chmod(readOnly.c_str(), 0555);
    std::filesystem::create_directories(home.DataFolder());
    ::chmod(home.DataFolder().c_str(), 0777);  // the fallback folder is made there as an ordinary user too
    const std::string fallback = home.DataFolder() + "/KVR";
    struct Case {
        std::string working;
        int error;
        const char* reason;
    };
    for (const Case& c : {Case{readOnly, EACCES, "Permission denied"}, Case{gone, ENOENT, "No such file or directory"}}) {
        SCOPED_TRACE(c.working);
        DailyDataFile moving;
        moving.folder = c.working;
        moving.fallbackFolder = fallback;
        UnprivilegedFileAccess asUser(readOnly);
        EXPECT_TRUE(LogReceivedLine(moving, true, {"2026-01-05", "23:59:59", "a"}, evening).written);
        ASSERT_TRUE(moving.untoldMove);
        EXPECT_EQ(DailyLogMoveText(*std::exchange(moving.untoldMove, std::nullopt), false),
                  "The daily file cannot be written in the working folder '" + c.working + "': " + c.reason +
                      " (errno=" + std::to_string(c.error) + "). Received lines are logged to '" + fallback +
                      "/20260105.txt'.");
        EXPECT_TRUE(LogReceivedLine(moving, true, {"2026-01-06", "00:00:01", "b"}, night).written);
        EXPECT_FALSE(moving.untoldMove) << "told once";
        moving.file.Close();
        EXPECT_EQ(FileLines(fallback + "/20260105.txt"), std::vector<std::string>{"2026-01-05,23:59:59,a"});
        EXPECT_EQ(FileLines(fallback + "/20260106.txt"), std::vector<std::string>{"2026-01-06,00:00:01,b"});
        std::filesystem::remove_all(fallback);
    }

    DailyDataFile stuck;
    stuck.folder = gone;
    WriteFile(home.Path() + "/a-file", "");
    stuck.fallbackFolder = home.Path() + "/a-file/KVR";
    const DailyLogResult failed = LogReceivedLine(stuck, true, {"2026-01-05", "23:59:59", "a"}, evening);
    EXPECT_FALSE(failed.written);
    EXPECT_EQ(failed.failure.substr(0, failed.failure.find('\n')),
              "Error opening log file '" + gone + "/20260105.txt': No such file or directory (errno=2).");
    EXPECT_FALSE(stuck.untoldMove);
    EXPECT_EQ(stuck.kept.size(), 1u);
}

// The monitor's own working folder removed while it runs: the move names the
// folder it was, never ".".
TEST_F(DailyFile, AWorkingFolderRemovedIsNamedInTheMove) {
    const std::string previous = std::filesystem::current_path().string();
    const std::string removed = home.Path() + "/started here";
    std::filesystem::create_directories(removed);
    std::filesystem::current_path(removed);
    std::filesystem::remove(removed);
    DailyDataFile moving;  // in the working folder
    moving.fallbackFolder = home.DataFolder() + "/KVR";
    const plat::LocalTime at{2026, 1, 5, 1, 9, 0, 0, 0};
    EXPECT_TRUE(LogReceivedLine(moving, true, {"2026-01-05", "09:00:00", "a"}, at).written);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(moving.untoldMove);
    EXPECT_EQ(moving.untoldMove->from, removed);
    EXPECT_EQ(moving.untoldMove->error, ENOENT);
}

// A named pipe in the day's file's place is never opened in a way that waits,
// and is said to be no regular file; once a file is there the lines follow.
TEST_F(DailyFile, ANamedPipeInTheFilesPlaceIsSaidToBeNoRegularFile) {
    const plat::LocalTime at{2026, 1, 5, 1, 9, 0, 0, 0};
    const std::string path = PathOf("20260105.txt");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const DailyLogResult failed = LogReceivedLine(log, true, {"2026-01-05", "09:00:00", "a"}, at);
    EXPECT_FALSE(failed.written);
    EXPECT_EQ(failed.failure, "Error opening log file '" + path +
                                  "': it is a named pipe, not a regular file.\nUp to 10000 received lines are kept "
                                  "and written once the file can be written.");
    std::filesystem::remove(path);
    EXPECT_TRUE(LogReceivedLine(log, true, {"2026-01-05", "09:00:01", "b"}, at).written);
    EXPECT_EQ(FileLines(path), (std::vector<std::string>{"2026-01-05,09:00:00,a", "2026-01-05,09:00:01,b"}));
}

// Held by another writer (a second monitor in the same folder): the failure
// is told once, the lines are kept and each one tries again; once the file
// is free they are written in order, each into its day's file.
TEST_F(DailyFile, ALockedFileIsToldOnceAndItsLinesFollowWhenItIsFree) {
    const plat::LocalTime evening{2026, 1, 5, 1, 23, 59, 59, 0}, night{2026, 1, 6, 2, 0, 0, 1, 0};
    const std::string path = PathOf("20260105.txt");
    WriteFile(path, "2026-01-05,08:00:00,old\r\n");
    plat::ExclusiveFile other = plat::OpenExclusiveWrite(path, false);
    ASSERT_TRUE(other.IsOpen());

    const DailyLogResult first = LogReceivedLine(log, true, {"2026-01-05", "23:59:59", "a"}, evening);
    EXPECT_FALSE(first.written);
    EXPECT_EQ(first.failure, "Error opening log file '" + path +
                                 "': the file is open for writing in another program (errno=11).\nUp to 10000 "
                                 "received lines are kept and written once the file can be written.");
    EXPECT_EQ(LogReceivedLine(log, true, {"2026-01-05", "23:59:59", "b"}, evening).failure, "") << "told once";
    other.Close();
    EXPECT_TRUE(LogReceivedLine(log, true, {"2026-01-06", "00:00:01", "c"}, night).written);
    EXPECT_EQ(ReadFileBytes(path), "2026-01-05,08:00:00,old\r\n2026-01-05,23:59:59,a\r\n2026-01-05,23:59:59,b\r\n");
    EXPECT_EQ(ReadFileBytes(PathOf("20260106.txt")), "2026-01-06,00:00:01,c\r\n");
    EXPECT_TRUE(log.kept.empty());
}

// A full disk: the failure is told once with the system's reason, no piece
// of a line stays in the file, and the kept lines follow in order once there
// is room again.
TEST_F(DailyFile, AFullDiskKeepsTheLinesWholeAndWritesThemWhenThereIsRoom) {
    const plat::LocalTime at{2026, 1, 5, 1, 9, 0, 0, 0};
    const std::string path = PathOf("20260105.txt");
    ASSERT_TRUE(OpenDailyLog(log, at));
    ASSERT_TRUE(LogReceivedLine(log, true, {"2026-01-05", "09:00:00", "one"}, at).written);
    plat::SimulateDiskFull(path, 10);
    const DailyLogResult two = LogReceivedLine(log, true, {"2026-01-05", "09:00:01", "two"}, at);
    EXPECT_FALSE(two.written);
    EXPECT_EQ(two.failure.substr(0, two.failure.find('\n')),
              "Error writing log file '" + path + "': No space left on device (errno=28).");
    EXPECT_EQ(LogReceivedLine(log, true, {"2026-01-05", "09:00:02", "three"}, at).failure, "");
    EXPECT_EQ(ReadFileBytes(path), "2026-01-05,09:00:00,one\r\n");
    plat::EndSimulatedDiskFull();
    EXPECT_TRUE(LogReceivedLine(log, true, {"2026-01-05", "09:00:03", "four"}, at).written);
    EXPECT_EQ(ReadFileBytes(path),
              "2026-01-05,09:00:00,one\r\n2026-01-05,09:00:01,two\r\n2026-01-05,09:00:02,three\r\n"
              "2026-01-05,09:00:03,four\r\n");

    plat::SimulateDiskFull(path, 0);
    EXPECT_NE(LogReceivedLine(log, true, {"2026-01-05", "09:00:04", "five"}, at).failure, "")
        << "once writing has worked, a failure is told again";
    plat::EndSimulatedDiskFull();
}

// Past 10000 kept lines the oldest go; a line in their place says how many,
// with the time of the newest of them.
TEST_F(DailyFile, KeptLinesPastTheLimitAreCountedInTheFile) {
    const plat::LocalTime at{2026, 1, 5, 1, 9, 0, 0, 0};
    const std::string path = PathOf("20260105.txt");
    ASSERT_TRUE(OpenDailyLog(log, at));
    plat::SimulateDiskFull(path, 0);
    const int count = static_cast<int>(kMaxKeptLines) + 3;
    for (int n = 0; n < count; ++n) LogReceivedLine(log, true, {"2026-01-05", "09:00:00", std::to_string(n)}, at);
    EXPECT_EQ(log.kept.size(), kMaxKeptLines);
    plat::EndSimulatedDiskFull();
    ASSERT_TRUE(LogReceivedLine(log, true, {"2026-01-05", "09:00:01", "last"}, at).written);
    const std::vector<std::string> lines = FileLines(path);
    ASSERT_EQ(lines.size(), kMaxKeptLines + 1);  // the note, the kept lines (the newest, "last", among them)
    EXPECT_EQ(lines[0], "2026-01-05,09:00:00,4 lines could not be written to this file and are lost");
    EXPECT_EQ(lines[1], "2026-01-05,09:00:00,4");
    EXPECT_EQ(lines.back(), "2026-01-05,09:00:01,last");
}

// A day's file removed while open: the next line goes into a new file under
// its name, not into the removed one.
TEST_F(DailyFile, AFileRemovedWhileOpenIsMadeAgain) {
    const plat::LocalTime at{2026, 1, 5, 1, 9, 0, 0, 0};
    const std::string path = PathOf("20260105.txt");
    ASSERT_TRUE(OpenDailyLog(log, at));
    ASSERT_TRUE(LogReceivedLine(log, true, {"2026-01-05", "09:00:00", "one"}, at).written);
    std::filesystem::remove(path);
    ASSERT_TRUE(LogReceivedLine(log, true, {"2026-01-05", "09:00:01", "two"}, at).written);
    EXPECT_EQ(ReadFileBytes(path), "2026-01-05,09:00:01,two\r\n");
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
