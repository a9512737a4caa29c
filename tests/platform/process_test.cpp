#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "tests/support/file_names.h"

using namespace plat;

namespace {

TEST(LineSplitter, CutsLinesAcrossReads) {
    using namespace std::string_literals;
    const struct {
        std::vector<std::string> reads;
        std::vector<std::string> lines;
    } cases[] = {
        {{"one\r\ntwo\r\n"}, {"one", "two"}},
        {{"abc\r", "\ndef\n"}, {"abc", "def"}},        // CR LF split across two reads
        {{"ab", "c\nd", "ef\n"}, {"abc", "def"}},      // a line over several reads
        {{"x\0y\nz\n"s}, {"xy", "z"}},                  // a NUL is dropped, the rest kept
        {{"first\nlast"}, {"first", "last"}},           // no final line end
        {{"last\r"}, {"last"}},
        {{"\r\n"}, {""}},
        {{}, {}},
        {{"a\rb\n"}, {"a\rb"}},                          // a lone CR stays
        {{"a\n\nb\n"}, {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        LineSplitter splitter([&](std::string line) { lines.push_back(std::move(line)); });
        for (const std::string& r : c.reads) splitter.Feed(r);
        splitter.Finish();
        EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.reads);
    }
}

// Runs a child and collects what it delivers; the handlers run on the reader thread.
struct Collector {
    std::mutex mutex;
    std::vector<std::string> lines;
    ProcessEnd end;
    int ends = 0;
    Event gotLine{true, false};

    ChildProcess::LineHandler OnLine() {
        return [this](std::string line) {
            std::lock_guard lock(mutex);
            lines.push_back(std::move(line));
            gotLine.Set();
        };
    }
    ChildProcess::EndHandler OnEnd() {
        return [this](const ProcessEnd& e) {
            std::lock_guard lock(mutex);
            end = e;
            ++ends;
        };
    }
};

class ChildProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseVirtualClock();
        SetGuiThread();
    }
    void TearDown() override { UseRealClock(); }
};

TEST_F(ChildProcessTest, LinesThenExitStatus) {
    Collector c;
    ChildProcess child;
    ASSERT_EQ(child.Start({"sh", "-c", "printf 'one\\r'; sleep 0.1; printf '\\ntwo\\000x\\r\\n' >&2; printf three; exit 3"},
                          c.OnLine(), c.OnEnd()),
              0);
    EXPECT_GT(child.GetPid(), 0);
    ASSERT_TRUE(child.Wait());
    EXPECT_FALSE(child.IsRunning());
    const std::vector<std::string> expected = {"one", "twox", "three"};
    EXPECT_EQ(c.lines, expected);
    EXPECT_EQ(c.ends, 1);
    EXPECT_EQ(c.end.exitCode, 3);
    EXPECT_EQ(c.end.signal, 0);
    EXPECT_EQ(c.end.readError, 0);
    errno = 0;
    EXPECT_EQ(waitpid(child.GetPid(), nullptr, WNOHANG), -1);  // reaped: no zombie
    EXPECT_EQ(errno, ECHILD);

    // The same object runs the next child.
    Collector again;
    ASSERT_EQ(child.Start({"true"}, again.OnLine(), again.OnEnd()), 0);
    ASSERT_TRUE(child.Wait());
    EXPECT_TRUE(again.lines.empty());
    EXPECT_EQ(again.end.exitCode, 0);
}

// A child that leaves a program of its own holding the output: its end, and
// every line it wrote before, come once it has ended, not when that program
// lets the pipe go.
TEST(ChildProcessEnd, ComesWithTheChildThoughAProgramItLeftHoldsTheOutput) {
    Collector c;
    ChildProcess child;
    ASSERT_EQ(child.Start({"sh", "-c", "sleep 300 & echo one; printf 'two\\nlast'; exit 4"}, c.OnLine(), c.OnEnd()), 0);
    ASSERT_TRUE(child.Wait(60000));
    EXPECT_EQ(c.lines, (std::vector<std::string>{"one", "two", "last"}));
    EXPECT_EQ(c.end.exitCode, 4);
    EXPECT_EQ(c.end.readError, 0);
    kill(-child.GetPid(), SIGKILL);  // the sleep, in the child's process group
}

TEST_F(ChildProcessTest, ChildGetsNoInputAndNoOpenFilesOfOurs) {
    const int leaked = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 3);
    Collector c;
    ChildProcess child;
    const std::string script = "test -e /proc/self/fd/" + std::to_string(leaked) + " && echo leaked; cat; echo done";
    ASSERT_EQ(child.Start({"sh", "-c", script}, c.OnLine(), c.OnEnd()), 0);
    ASSERT_TRUE(child.Wait());
    close(leaked);
    EXPECT_EQ(c.lines, std::vector<std::string>{"done"});
}

// The program and its arguments are the system's bytes, whatever the script
// of a name: the child is found under its folder's name and gets every
// argument byte for byte (it prints them back).
TEST_F(ChildProcessTest, ProgramAndArgumentsKeepTheirBytes) {
    char folder[] = "/tmp/kvr-process-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    for (const FileName& n : FileNames()) {
        SCOPED_TRACE(n.what);
        const std::string program = std::string(folder) + "/" + n.bytes + "/loader";
        std::filesystem::create_directories(std::filesystem::path(program).parent_path());
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\"\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        const std::string file = "/home/u/" + n.bytes + "/fw.txt";
        Collector c;
        ChildProcess child;
        ASSERT_EQ(child.Start({program, "-cCOM9", "-m20", file}, c.OnLine(), c.OnEnd()), 0);
        ASSERT_TRUE(child.Wait());
        EXPECT_EQ(c.lines, (std::vector<std::string>{program, "-cCOM9", "-m20", file}));
    }
    std::filesystem::remove_all(folder);
}

TEST_F(ChildProcessTest, MissingProgramIsAClearFailure) {
    Collector c;
    ChildProcess child;
    EXPECT_EQ(child.Start({"kvr-no-such-program"}, c.OnLine(), c.OnEnd()), ENOENT);
    EXPECT_EQ(child.Start({"/nonexistent/loader", "-cCOM3"}, c.OnLine(), c.OnEnd()), ENOENT);
    EXPECT_EQ(child.Start({}, c.OnLine(), c.OnEnd()), EINVAL);
    EXPECT_FALSE(child.IsRunning());
    EXPECT_TRUE(child.Wait(0));
    EXPECT_EQ(c.ends, 0);
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
}

TEST(ChildProcessKill, KillEndsTheChildAndWhatItStarted) {
    Collector c;
    ChildProcess child;
    // The shell's background sleep holds the pipe too: killing the shell alone would leave the output open.
    ASSERT_EQ(child.Start({"sh", "-c", "sleep 30 & echo started; wait"}, c.OnLine(), c.OnEnd()), 0);
    ASSERT_TRUE(WaitFor(c.gotLine, 10000));
    EXPECT_TRUE(child.IsRunning());
    EXPECT_EQ(child.Start({"true"}, nullptr, nullptr), EBUSY);
    EXPECT_TRUE(child.Kill());
    ASSERT_TRUE(child.Wait(10000));
    EXPECT_EQ(c.end.signal, SIGKILL);
    EXPECT_EQ(c.end.exitCode, -1);
    EXPECT_FALSE(child.Kill());
}

// A handle ends the child it was taken of and what that child started, by
// SIGTERM or SIGKILL, while it runs; after its end, and for a later child
// of the same object, it signals nothing.
TEST(ChildProcessKill, AHandleEndsItsChildAndItsProcessGroupOnly) {
    for (const bool terminate : {true, false}) {
        SCOPED_TRACE(terminate ? "Terminate" : "Kill");
        Collector c;
        ChildProcess child;
        ASSERT_EQ(child.Start({"sh", "-c", "sleep 30 & echo started; wait"}, c.OnLine(), c.OnEnd()), 0);
        ASSERT_TRUE(WaitFor(c.gotLine, 10000));
        const ProcessHandle handle = child.Handle();
        EXPECT_EQ(handle.GetPid(), child.GetPid());
        EXPECT_TRUE(handle.IsRunning());
        EXPECT_TRUE(terminate ? handle.Terminate() : handle.Kill());
        ASSERT_TRUE(child.Wait(10000));  // the sleep held the output too: it has gone as well
        EXPECT_EQ(c.end.signal, terminate ? SIGTERM : SIGKILL);
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_FALSE(handle.Terminate());

        Collector next;
        ASSERT_EQ(child.Start({"sh", "-c", "echo started; sleep 1; echo ended"}, next.OnLine(), next.OnEnd()), 0);
        EXPECT_FALSE(handle.Kill());
        EXPECT_FALSE(handle.IsRunning());
        ASSERT_TRUE(child.Wait(10000));
        EXPECT_EQ(next.lines, (std::vector<std::string>{"started", "ended"}));
    }
}

TEST(ChildProcessKill, DestructorEndsARunningChild) {
    pid_t pid = 0;
    {
        ChildProcess child;
        ASSERT_EQ(child.Start({"sleep", "30"}, nullptr, nullptr), 0);
        pid = child.GetPid();
    }
    EXPECT_EQ(kill(pid, 0), -1);  // gone and reaped
}

}  // namespace
