// The message core over Qt's event loop, on the real clock: the loop sleeps
// in Qt, and sends from other threads are handled in the core's loops and in
// Qt's own nested loops (a message box).
#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

#include "guitest.h"
#include "platform/clock.h"
#include "platform/gui/guiinit.h"
#include "platform/msgbox.h"
#include "platform/thread.h"

using namespace plat;

namespace {

class Receiver : public CWnd {
public:
    std::atomic<int> got{0};
    BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        if (msg == WM_APP) {
            ++got;
            *result = static_cast<LRESULT>(w) * 2;
            return TRUE;
        }
        return CWnd::OnWndMsg(msg, w, l, result);
    }
};

class RealClockLoop : public ::testing::Test {
protected:
    void SetUp() override {
        UseRealClock();
        SetGuiThread();
        ResetMessageCore();
        InitGui();
    }
    void TearDown() override {
        ResetMessageCore();
        InitGui();
    }
};

TEST_F(RealClockLoop, ASendFromAThreadIsHandledWhileTheLoopSleepsInQt) {
    Receiver r;
    r.CreateMessageOnly();
    LRESULT answer = 0;
    Thread t;
    t.Start([&] { answer = SendMessage(r.m_hWnd, WM_APP, 21, 0); });
    EXPECT_TRUE(RunUntil([&] { return r.got == 1; }, 5000));
    t.Join();
    EXPECT_EQ(answer, 42);
    r.DestroyWindow();
}

TEST_F(RealClockLoop, ASendFromAThreadIsHandledInsideANestedQtLoop) {
    Receiver r;
    r.CreateMessageOnly();
    QEventLoop nested;  // stands for a Qt message box's loop
    Thread t;
    t.Start([&] {
        SendMessage(r.m_hWnd, WM_APP, 1, 0);
        QMetaObject::invokeMethod(&nested, [&] { nested.quit(); }, Qt::QueuedConnection);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &nested, &QEventLoop::quit);
    guard.start(5000);
    nested.exec();
    t.Join();
    EXPECT_EQ(r.got, 1);
    r.DestroyWindow();
}

TEST_F(RealClockLoop, TimersWakeTheLoopOnTime) {
    Receiver r;
    r.CreateMessageOnly();
    int ticks = 0;
    class Ticker : public CWnd {
    public:
        int* count = nullptr;
        void OnTimer(UINT_PTR) override { ++*count; }
    } ticker;
    ticker.count = &ticks;
    ticker.CreateMessageOnly();
    ticker.SetTimer(1, 20);
    const int64_t start = NowMs();
    EXPECT_TRUE(RunUntil([&] { return ticks >= 3; }, 2000));
    EXPECT_GE(NowMs() - start, 55);
    ticker.DestroyWindow();
    r.DestroyWindow();
}

TEST_F(RealClockLoop, MessageBoxesShowAsQtDialogs) {
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::fromUtf8("Given value is out of range: 5 °C"));
        EXPECT_EQ(box->windowTitle(), "Caption");
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageBox(HWND_NONE, "Given value is out of range: 5 \xB0" "C", "Caption", MB_YESNO | MB_ICONQUESTION), IDNO);
}

}  // namespace
