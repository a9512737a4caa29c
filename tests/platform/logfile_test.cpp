// Log files written through a buffer: what reaches the file, when, and that
// nothing is lost at close, destruction or exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/logfile.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_home.h"

using namespace plat;

namespace {

TEST(LogFile, KeepsTheOrderAndTheTextModeAndLosesNothingAtCloseOrDestruction) {
    TempHome home;
    const std::string path = home.Path() + "/log.txt";
    {
        LogFile log(OpenExclusiveWrite(path, true));
        ASSERT_TRUE(log.IsOpen());
        EXPECT_EQ(log.Path(), path);
        EXPECT_TRUE(log.WriteText("Logfile opened.\n"));
        EXPECT_TRUE(log.WriteLine(LocalTime{2026, 1, 5, 1, 14, 5, 9, 7}, true, "IN : 0R1,Dn=1D"));
        EXPECT_TRUE(log.WriteLine(LocalTime{2026, 1, 5, 1, 9, 0, 59, 876}, false, "Port opened."));
        EXPECT_TRUE(log.Write("raw\n"));
        log.Flush();
        EXPECT_EQ(ReadFileBytes(path), "Logfile opened.\r\n14:05:09:007  | IN : 0R1,Dn=1D\r\n09:00:59:  | Port opened.\r\nraw\n");
        log.WriteText("at close\n");
        log.Close();
        EXPECT_FALSE(log.IsOpen());
        EXPECT_FALSE(log.WriteText("after close\n"));
        EXPECT_EQ(log.Path(), path);
        EXPECT_TRUE(ReadFileBytes(path).ends_with("raw\nat close\r\n"));
        EXPECT_TRUE(OpenExclusiveWrite(path, false).IsOpen()) << "closing released the lock";
    }
    {
        LogFile log(OpenExclusiveWrite(path, true));
        EXPECT_FALSE(OpenExclusiveWrite(path, false).IsOpen()) << "held while open";
        for (int i = 0; i < 20000; ++i) log.WriteText("line " + std::to_string(i) + "\n");
        LogFile moved = std::move(log);  // the text moves with the object
        moved.WriteText("last\n");
    }  // destruction writes what waits
    const std::string all = ReadFileBytes(path);
    EXPECT_TRUE(all.starts_with("line 0\r\nline 1\r\n"));
    EXPECT_TRUE(all.ends_with("line 19999\r\nlast\r\n"));
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 20001);

    EXPECT_FALSE(LogFile().IsOpen());
    EXPECT_FALSE(LogFile().WriteText("nowhere\n"));
    EXPECT_FALSE(LogFile(OpenExclusiveWrite(home.Path() + "/no/such/folder.txt", true)).IsOpen());
}

// Real time: the flusher writes an idle log's text without Flush or Close.
TEST(LogFile, AnIdleLogReachesItsFileSoonWithoutAFlush) {
    TempHome home;
    const std::string path = home.Path() + "/idle.txt";
    LogFile log(OpenExclusiveWrite(path, true));
    log.WriteText("waits a moment\n");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ReadFileBytes(path).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFileBytes(path), "waits a moment\r\n");
}

// A program that ends by exit() while its log is open still writes the log.
TEST(LogFileDeathTest, TheTextOfAnOpenLogIsWrittenAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its start: it takes the parent's path.
    const char* given = std::getenv("KVR_EXIT_LOG_PATH");
    const std::string path = given ? given
                                   : ::testing::TempDir() + "kvr-exit-log-" + std::to_string(::getpid()) + ".txt";
    ::setenv("KVR_EXIT_LOG_PATH", path.c_str(), 1);
    EXPECT_EXIT(
        {
            static LogFile* log = new LogFile(OpenExclusiveWrite(path, true));  // never destroyed
            log->WriteText("written at exit\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    ::unsetenv("KVR_EXIT_LOG_PATH");
    EXPECT_EQ(ReadFileBytes(path), "written at exit\r\n");
    std::filesystem::remove(path);
}

}  // namespace
