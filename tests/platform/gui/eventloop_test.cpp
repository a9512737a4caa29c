// The message core over Qt's event loop, on the real clock: the loop sleeps
// in Qt, sends from other threads are handled in the core's loops and in
// Qt's own nested loops, and the program goes on while a message box or a
// file chooser stands.
#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <gtest/gtest.h>

#include "guitest.h"
#include "platform/clock.h"
#include "platform/gui/bridge.h"
#include "platform/gui/filedlg.h"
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

// A box that the program takes down goes from the screen at once, also
// while a box opened over it stands, and answers as a box closed without a
// button; a closer closed before its box comes shows nothing.
TEST_F(RealClockLoop, ABoxTheProgramClosesGoesFromTheScreenAtOnce) {
    MessageBoxCloser closer;
    bool goneAtOnce = false;
    QTimer::singleShot(0, [&] {
        QPointer<QWidget> under = QApplication::activeModalWidget();
        ASSERT_NE(under, nullptr);
        QTimer::singleShot(0, [&, under] {
            closer.Close();
            goneAtOnce = !under || !under->isVisible();
            auto* over = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(over, nullptr);
            over->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(MessageBox(HWND_NONE, "Over it", "Caption", MB_OK), IDOK);
    });
    EXPECT_EQ(MessageBox(HWND_NONE, "Disconnected.", "Caption", MB_OKCANCEL, &closer), IDCANCEL);
    EXPECT_TRUE(goneAtOnce);
    EXPECT_EQ(MessageBox(HWND_NONE, "Never shown", "Caption", MB_OK, &closer), IDOK);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// While a message box or a file chooser stands, shown through the platform
// as the user sees it, the program goes on: a timer fires, a posted message
// is handled and another thread's hand-over (the serial reader's) is handled.
// The owner takes no input meanwhile; another window does. The user then
// answers with Escape.
TEST_F(RealClockLoop, TheProgramGoesOnWhileABoxOrAFileChooserStands) {
    class Clicked : public CWnd {
    public:
        int clicks = 0;
        BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
            if (msg == WM_LBUTTONDOWN) ++clicks;
            return CWnd::OnWndMsg(msg, w, l, result);
        }
    };
    class Ticker : public CWnd {
    public:
        std::function<void()> onTick;
        void OnTimer(UINT_PTR) override { onTick(); }
    };
    struct Case {
        const char* what;
        std::function<int(HWND owner)> show;
        int escaped;
    };
    const Case cases[] = {
        {"message box", [](HWND owner) { return MessageBox(owner, "Go on?", "Caption", MB_YESNO | MB_ICONQUESTION); }, IDNO},
        {"folder chooser", [](HWND owner) { return BrowseForFolder(owner, "Folder", "") ? IDOK : IDCANCEL; }, IDCANCEL},
        {"file chooser",
         [](HWND owner) { return static_cast<int>(CFileDialog(TRUE, {}, {}, 0, "All (*.*)|*.*||", WindowFromHandle(owner)).DoModal()); },
         IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clicked owner, other;
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
        ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "other", WS_POPUP | WS_VISIBLE, CRect(300, 0, 500, 100), nullptr, 0));
        Receiver r;
        r.CreateMessageOnly();
        Event go;
        Thread reader;
        reader.Start([&] {
            if (WaitFor(go, 10000)) SendMessages({Msg{r.m_hWnd, WM_APP, 1, 0}, Msg{r.m_hWnd, WM_APP, 2, 0}});
        });
        PostMessage(r.m_hWnd, WM_APP, 3, 0);
        Ticker ticker;
        ticker.CreateMessageOnly();
        int ticks = 0;
        QWidget* shown = nullptr;
        ticker.onTick = [&] {
            ++ticks;
            if (ticks == 1) {
                shown = QApplication::activeModalWidget();
                go.Set();
                for (CWnd* wnd : {static_cast<CWnd*>(&owner), static_cast<CWnd*>(&other)})
                    QTest::mouseClick(wnd->GetWidget()->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
            }
            const bool wentOn = ticks >= 3 && r.got == 3 && other.clicks == 1;
            if (wentOn && QApplication::activeModalWidget())
                QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
        };
        ticker.SetTimer(1, 20);
        QTimer guard;  // Qt's own: it ends a window that stops the program instead of hanging the test
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QApplication::activeModalWidget()) QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
        });
        guard.start(10000);
        EXPECT_EQ(c.show(owner.m_hWnd), c.escaped);
        ticker.KillTimer(1);
        reader.Join();
        EXPECT_NE(shown, nullptr) << "shown as a modal window";
        EXPECT_GE(ticks, 3);
        EXPECT_EQ(r.got, 3) << "the posted message and the hand-over";
        EXPECT_EQ(owner.clicks, 0) << "the owner takes no input";
        EXPECT_EQ(other.clicks, 1);
        ticker.DestroyWindow();
        r.DestroyWindow();
        owner.DestroyWindow();
        other.DestroyWindow();
    }
}

}  // namespace
