#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/clock.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/thread.h"
#include "platform/wnd.h"

using namespace plat;

namespace {

// A message-only window that records what it receives.
class Recorder : public CWnd {
public:
    struct Entry {
        UINT msg;
        WPARAM w;
        LPARAM l;
        int64_t at;
    };
    std::vector<Entry> got;
    std::function<void(UINT, WPARAM)> onMsg;

    Recorder() { CreateMessageOnly(); }
    ~Recorder() override { DestroyWindow(); }

    BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        if (msg == WM_TIMER || msg >= WM_USER) {
            got.push_back({msg, w, l, NowMs()});
            if (onMsg) onMsg(msg, w);
            *result = static_cast<LRESULT>(w) + 1;
            return TRUE;
        }
        return CWnd::OnWndMsg(msg, w, l, result);
    }
};

class MessageCore : public ::testing::Test {
protected:
    void SetUp() override {
        UseVirtualClock();
        SetGuiThread();
        ResetMessageCore();
    }
    void TearDown() override {
        ResetMessageCore();
        UseRealClock();
    }
};

TEST_F(MessageCore, TimersFireInDueOrderOnVirtualTime) {
    Recorder w;
    w.SetTimer(1, 500);
    w.SetTimer(2, 200);
    const int64_t start = NowMs();
    RunFor(1000);
    std::vector<std::pair<WPARAM, int64_t>> seen;
    for (auto& e : w.got) seen.push_back({e.w, e.at - start});
    const std::vector<std::pair<WPARAM, int64_t>> expected{
        {2, 200}, {2, 400}, {1, 500}, {2, 600}, {2, 800}, {1, 1000}, {2, 1000}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(NowMs() - start, 1000);
}

TEST_F(MessageCore, TimersGoOnInsideNestedModalLoop) {
    Recorder outer;
    Recorder modal;
    outer.SetTimer(1, 100);
    int modalTicks = 0;
    modal.onMsg = [&](UINT msg, WPARAM) {
        if (msg == WM_TIMER && ++modalTicks == 3) modal.EndModalLoop(IDOK);
    };
    outer.onMsg = [&](UINT msg, WPARAM) {
        if (msg == WM_TIMER && outer.got.size() == 1) {
            modal.SetTimer(7, 250);
            EXPECT_EQ(modal.RunModalLoop(), IDOK);
        }
    };
    const int64_t start = NowMs();
    RunFor(1000);
    EXPECT_EQ(modalTicks, 3);
    // The outer timer kept firing while the modal loop ran (100 .. 850 ms).
    int outerDuringModal = 0;
    for (auto& e : outer.got)
        if (e.at - start > 100 && e.at - start <= 850) ++outerDuringModal;
    EXPECT_EQ(outerDuringModal, 7);
}

TEST_F(MessageCore, MessagesToDestroyedWindowAreDropped) {
    auto w = std::make_unique<Recorder>();
    const HWND h = w->GetSafeHwnd();
    EXPECT_TRUE(PostMessage(h, WM_USER + 1, 5, 0));
    w->SetTimer(1, 10);
    w.reset();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(SendMessage(h, WM_USER + 2, 1, 0), 0);
    EXPECT_FALSE(PostMessage(h, WM_USER + 3, 1, 0));
    RunFor(100);  // the queued message and the timer find no window
    SUCCEED();
}

TEST_F(MessageCore, BlockingSendFromThreadCompletesWhileGuiJoins) {
    Recorder w;
    const HWND h = w.GetSafeHwnd();
    std::atomic<LRESULT> result{0};
    Thread t;
    t.Start([&] { result = SendMessage(h, WM_USER + 9, 41, 0); });
    ASSERT_TRUE(t.Join());  // the join handles the thread's send
    EXPECT_EQ(result.load(), 42);
    ASSERT_EQ(w.got.size(), 1u);
    EXPECT_EQ(w.got[0].msg, WM_USER + 9u);
}

TEST_F(MessageCore, BatchSendDeliversEachByteInOrder) {
    Recorder w;
    const HWND h = w.GetSafeHwnd();
    Thread t;
    t.Start([&] { SendMessages({{h, WM_USER + 1, 'a', 3}, {h, WM_USER + 1, 'b', 3}, {h, WM_USER + 1, 'c', 3}}); });
    ASSERT_TRUE(t.Join());
    ASSERT_EQ(w.got.size(), 3u);
    EXPECT_EQ(w.got[0].w, WPARAM('a'));
    EXPECT_EQ(w.got[2].w, WPARAM('c'));
    EXPECT_EQ(w.got[1].l, 3);
}

// A handler that destroys its window ends the hand-over's messages to it;
// those to another window still arrive.
TEST_F(MessageCore, AHandOverDropsWhatFollowsForAWindowItsHandlerDestroyed) {
    auto first = std::make_unique<Recorder>();
    Recorder second;
    const HWND a = first->GetSafeHwnd(), b = second.GetSafeHwnd();
    first->onMsg = [&](UINT, WPARAM) { first->DestroyWindow(); };
    Thread t;
    t.Start([&] { SendMessages({{a, WM_USER + 1, 1, 0}, {a, WM_USER + 1, 2, 0}, {b, WM_USER + 1, 3, 0}, {a, WM_USER + 1, 4, 0}}); });
    ASSERT_TRUE(t.Join());
    ASSERT_EQ(first->got.size(), 1u);
    EXPECT_EQ(first->got[0].w, 1u);
    ASSERT_EQ(second.got.size(), 1u);
    EXPECT_EQ(second.got[0].w, 3u);
}

// A handler that runs a modal loop (a box raised by a received line) lets
// the sender go on: the rest of its hand-over and its next one are handled
// in that loop, in order. A sleep inside a handler of that loop delivers
// nothing: what comes meanwhile waits for the handler's return.
TEST_F(MessageCore, AModalLoopInsideAHandOverLetsTheSenderGoOnAndKeepsTheOrder) {
    Recorder w;
    const HWND h = w.GetSafeHwnd();
    std::vector<std::pair<WPARAM, int>> seen;  // each message with the handlers running around it
    int depth = 0;
    std::atomic<bool> senderWentOn{false};
    bool modalEnded = false;
    w.onMsg = [&](UINT, WPARAM c) {
        seen.push_back({c, depth});
        ++depth;
        if (c == 'b') RunModalLoop([&] { return seen.size() < 5; });
        if (c == 'c') plat::Sleep(50);  // the sender hands over 'd' and 'e' meanwhile
        if (c == 'b') modalEnded = true;
        --depth;
    };
    Thread t;
    t.Start([&] {
        SendMessages({{h, WM_USER + 1, 'a', 0}, {h, WM_USER + 1, 'b', 0}, {h, WM_USER + 1, 'c', 0}});
        senderWentOn = true;
        SendMessages({{h, WM_USER + 1, 'd', 0}, {h, WM_USER + 1, 'e', 0}});
    });
    ASSERT_TRUE(t.Join());
    EXPECT_TRUE(senderWentOn);
    EXPECT_TRUE(modalEnded);
    const std::vector<std::pair<WPARAM, int>> expected{{'a', 0}, {'b', 0}, {'c', 1}, {'d', 1}, {'e', 1}};
    EXPECT_EQ(seen, expected);
}

// The pause after a hand-over covers the wait for the GUI thread: the sender
// goes on once both are over, or at once after the handling when stopped.
TEST_F(MessageCore, AHandOverThenAPauseEndsAfterBothOrWhenStopped) {
    Recorder w;
    const HWND h = w.GetSafeHwnd();
    Event stop(true, false);
    int64_t paused = -1, stopped = -1;
    size_t handledBeforeReturn = 0;
    Thread t;
    t.Start([&] {
        const int64_t start = NowMs();
        SendMessagesThenPause({{h, WM_USER + 1, 'a', 0}}, 100, {&stop});
        paused = NowMs() - start;
        stop.Set();
        const int64_t again = NowMs();
        SendMessagesThenPause({{h, WM_USER + 1, 'b', 0}}, 100, {&stop});
        handledBeforeReturn = w.got.size();
        stopped = NowMs() - again;
    });
    ASSERT_TRUE(t.Join());
    EXPECT_EQ(paused, 100);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(handledBeforeReturn, 2u) << "the messages are handled before the call returns";
}

TEST_F(MessageCore, ThreadSleepsAdvanceVirtualTime) {
    std::atomic<int64_t> woke{0};
    const int64_t start = NowMs();
    Thread t;
    t.Start([&] {
        Sleep(3000);
        woke = NowMs();
    });
    ASSERT_TRUE(t.Join());
    EXPECT_EQ(woke.load() - start, 3000);
}

TEST_F(MessageCore, ThreadPostsReachTheLoop) {
    Recorder w;
    const HWND h = w.GetSafeHwnd();
    Thread t;
    t.Start([&] {
        for (int i = 0; i < 5; ++i) {
            Sleep(10);
            PostMessage(h, WM_USER + 4, i, 0);
        }
    });
    EXPECT_TRUE(RunUntil([&] { return w.got.size() == 5; }, 10000));
    t.Join();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w.got[i].w, WPARAM(i));
}

TEST_F(MessageCore, QuitEndsMainLoopAndLeavesModalLoopFirst) {
    Recorder w;
    w.onMsg = [&](UINT msg, WPARAM) {
        if (msg == WM_TIMER) {
            w.KillTimer(1);
            PostQuitMessage(3);
            EXPECT_EQ(w.RunModalLoop(), 0);  // the quit ends the nested loop too
        }
    };
    w.SetTimer(1, 50);
    EXPECT_EQ(RunMessageLoop(), 3);
}

TEST_F(MessageCore, LocalTimeFollowsVirtualClockOverMidnight) {
    UseVirtualClock(LocalTime{2026, 12, 31, 4, 23, 59, 59, 900});
    AdvanceVirtualClock(200);
    const LocalTime t = GetLocalTime();
    EXPECT_EQ(t.year, 2027);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.millisecond, 100);
    EXPECT_EQ(t.dayOfWeek, 5);  // a Friday
}

TEST_F(MessageCore, ALocalTimeStepLeavesTheMonotonicClock) {
    UseVirtualClock(LocalTime{2026, 10, 25, 0, 2, 59, 0, 0});
    const int64_t before = NowMs();
    StepVirtualLocalTime(-3600000);  // summer time ends
    EXPECT_EQ(GetLocalTime().hour, 1);
    EXPECT_EQ(NowMs(), before);
    AdvanceVirtualClock(1000);
    EXPECT_EQ(GetLocalTime().second, 1);
    EXPECT_EQ(NowMs(), before + 1000);
}

TEST_F(MessageCore, ScriptedMessageBoxesAnswerAndRecord) {
    MessageBoxScript script;
    script.Answer(IDNO);
    SetAppTitle("Tool");
    EXPECT_EQ(AfxMessageBox("Overwrite?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(HWND_NONE, "Done.", "Info", MB_OK), IDOK);
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].caption, "Tool");
    EXPECT_EQ(script.Shown()[1].text, "Done.");
}

// Boxes posted by kind, answered at 10 s of the clock while events go on at
// 1 s and 2 s. A notice box that a later one outruns goes: one that is posted
// is never shown, one that stands is closed, and the latest stands alone. A
// box posted once bars its kind until it has been answered; then the kind
// takes a box again.
TEST_F(MessageCore, PostedBoxesStandOneOfAKindAtATime) {
    MessageBoxScript script;
    Recorder clock;
    clock.SetTimer(1, 100);  // time goes on while the boxes stand
    const int64_t start = NowMs();
    for (int i = 0; i < 4; ++i) script.AnswerWhen([&] { return NowMs() - start >= 10000; }, IDOK);
    PostNoticeBox("link", "Disconnected.", MB_OK);
    PostNoticeBox("link", "Connection established.", MB_OK);  // outruns the posted one
    PostNoticeBox("link", "Connection established.", MB_OK);  // the same text: nothing
    PostMessageBoxOnce("file", "Error writing A", MB_OK);
    SetTaskTimer(1000, [] {
        PostNoticeBox("link", "Disconnected.", MB_OK);     // closes the one that stands
        PostMessageBoxOnce("file", "Error writing B", MB_OK);  // A stands: nothing
    });
    SetTaskTimer(2000, [] { EXPECT_EQ(PostedBoxText("link"), "Disconnected."); });
    RunFor(12000);
    ASSERT_EQ(script.Shown().size(), 3u);
    EXPECT_EQ(script.Shown()[0].text, "Connection established.");
    EXPECT_TRUE(script.Shown()[0].closed);
    EXPECT_EQ(script.Shown()[1].text, "Error writing A");
    EXPECT_EQ(script.Shown()[2].text, "Disconnected.");
    EXPECT_FALSE(script.Shown()[1].closed || script.Shown()[2].closed);
    EXPECT_EQ(PostedBoxText("link"), "");
    EXPECT_EQ(PostedBoxText("file"), "");

    PostMessageBoxOnce("file", "Error writing C", MB_OK);  // answered: the kind is free
    ProcessPending();
    ASSERT_EQ(script.Shown().size(), 4u);
    EXPECT_EQ(script.Shown()[3].text, "Error writing C");
}

}  // namespace
