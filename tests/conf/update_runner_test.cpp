// The child-process runner with the stand-in loader, a real child process.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "conf/KVHeronApp.h"
#include "conf/update/ProcessRunner.h"
#include "platform/message.h"
#include "platform/wnd.h"
#include "tests/platform/gui/guitest.h"
#include "tests/conf/update_wait.h"
#include "tests/support/temp_home.h"
#include "sim/build_paths.h"

namespace {

// A window that keeps what the runner posts.
class RunnerTarget : public plat::CWnd {
public:
    // The runner is given just this window's handle, so the window is created here, before a
    // runner takes `m_hWnd`, and lives until the destructor.
    RunnerTarget() { CreateMessageOnly(); }
    ~RunnerTarget() override { DestroyWindow(); }
    std::vector<std::string> lines;
    std::vector<plat::UINT> order;  // the messages in arrival order
    // Stays -1 until the end message arrives. RunToEnd waits for it to change, so an end code of
    // -1 would look like a child still running.
    int finishedCode = -1;
    plat::LPARAM runnerId = -1;
    int pid = 0;  // the child's, from its handle

    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM w, plat::LPARAM l, plat::LRESULT* result) override {
        if (msg == UPM_LINE) {
            // The message word carries a heap string that the receiver owns: the text is copied
            // and the string is freed as this branch ends.
            std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(w));
            lines.push_back(*line);
        } else if (msg == UPM_FINISHED) {
            finishedCode = static_cast<int>(w);
            runnerId = l;
        } else if (msg == UPM_PROCESS_HANDLE) {
            std::unique_ptr<plat::ProcessHandle> handle(reinterpret_cast<plat::ProcessHandle*>(w));
            pid = handle->GetPid();
        } else {
            // Other messages go to the base class and stay out of `order`, so the tests can
            // compare it with the runner's messages alone.
            return CWnd::OnWndMsg(msg, w, l, result);
        }
        order.push_back(msg);
        *result = 0;
        return plat::TRUE;
    }
};

class ProcessRunnerTest : public plat::test::GuiTest {
protected:
    TempHome home;
    std::unique_ptr<RunnerTarget> target;  // made in the fixture's fresh message core
    void SetUp() override {
        GuiTest::SetUp();
        target = std::make_unique<RunnerTarget>();
    }
    void TearDown() override {
        // Destroyed before the base teardown, because it was made after the base setup.
        target.reset();
        GuiTest::TearDown();
    }
    bool RunToEnd() {
        return RunUntilChildDone([&] { return target->finishedCode != -1; });
    }
};

TEST_F(ProcessRunnerTest, LoaderLinesThenNormalEnd) {
    const std::string firmware = home.Path() + "/fw.txt";
    // The temporary stream closes at the end of the statement, so the child reads a complete file.
    // The four byte values after one @ line give the "4 bytes in 1 segments" expected below.
    std::ofstream(firmware) << "@4400\n31 40 00 3A\nq\n";
    ::setenv("KVRLOADER_DEVICE", "none", 1);  // no device on COM3: the loader's output alone
    EXPECT_EQ((new CProcessRunner({build_paths::StandInLoader(), "-cCOM3", "-m20", firmware}, target->m_hWnd, 7))->Run(), 1);
    ::unsetenv("KVRLOADER_DEVICE");
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(target->lines,
              (std::vector<std::string>{"Boot loader on COM3", "Programming 4 bytes in 1 segments...",
                                        "Programming completed!"}));
    EXPECT_EQ(target->finishedCode, 0);
    EXPECT_EQ(target->runnerId, 7);
    EXPECT_EQ(target->order.front(), UPM_PROCESS_HANDLE);
    EXPECT_GT(target->pid, 0);
    EXPECT_EQ(target->order.back(), UPM_FINISHED);
    plat::ProcessPending();  // the runner deletes itself on the GUI thread
}

TEST_F(ProcessRunnerTest, MissingProgramPostsOnlyTheEnd) {
    EXPECT_EQ((new CProcessRunner({home.Path() + "/no-such-loader", "-cCOM1"}, target->m_hWnd, 0))->Run(), 0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(target->finishedCode, ENOENT);
    // The end is posted even though Run returned 0, so a waiter needs no special case; no handle
    // or line message comes before it.
    EXPECT_EQ(target->order, std::vector<plat::UINT>{UPM_FINISHED});
    EXPECT_EQ(GetErrorText(ENOENT), "No such file or directory");
}

}  // namespace
