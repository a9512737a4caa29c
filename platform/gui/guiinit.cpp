#include "platform/gui/guiinit.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "platform/clock.h"
#include "platform/gui/bridge.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/thread.h"

namespace plat {

namespace {

std::atomic<bool> g_sendQueued{false};

void ProcessQtEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    DeletePendingWidgets();
}

// The one timer that ends the loop's waits at their time-out (its event is
// all it does). It runs on while the time-out stays the same, so a wait that
// other events end leaves nothing to undo for the next one.
class WaitTimer {
public:
    void Arm(int64_t timeoutMs) {
        if (!m_timer) {
            m_timer = new QTimer(QCoreApplication::instance());  // goes with the application
            m_timer->setSingleShot(true);
            m_timer->setTimerType(Qt::PreciseTimer);
        }
        if (timeoutMs < 0) {
            m_timer->stop();
            return;
        }
        const int64_t due = NowMs() + timeoutMs;
        if (m_timer->isActive() && due == m_due) return;
        m_due = due;
        m_timer->start(static_cast<int>(std::min<int64_t>(timeoutMs, 24LL * 3600 * 1000)));
    }

private:
    QPointer<QTimer> m_timer;
    int64_t m_due = 0;
};

void WaitQtEvents(int64_t timeoutMs) {
    static WaitTimer timer;
    timer.Arm(timeoutMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    DeletePendingWidgets();
}

void WakeQt() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Queued to Qt so that a loop Qt runs itself (a menu, a drag) handles the
    // send too; at most one such call waits at a time. Posting it wakes Qt's
    // loop, and while it waits the loop has been woken already: a second
    // wake-up would only wake the loop once more for nothing.
    if (!g_sendQueued.exchange(true)) {
        QMetaObject::invokeMethod(
            app,
            [] {
                g_sendQueued = false;
                HandleSentMessages();
            },
            Qt::QueuedConnection);
    }
}

// The box waits in the message core's modal loop, like every modal window of
// ours: timers, posted messages, tasks and the reader's hand-overs go on
// while it stands, and only its owner (ModalOwnerWidget) takes no input.
int ShowQtMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                     MessageBoxCloser* closer) {
    QWidget* parent = ModalOwnerWidget(owner);
    // On the heap: the owner's window may go while the box stands (a timer's
    // handler destroys it) and take the box with it.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(ToQ(caption));
    // The text is the program's words with names from outside (a file's, a
    // device's): shown as it stands, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(ToQ(text));
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box->setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box->setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box->setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Button {
        QMessageBox::StandardButton qt;
        int id;
        QAbstractButton* shown = nullptr;
    };
    std::vector<Button> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}; break;
    case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const Button& b : buttons) set |= b.qt;
    box->setStandardButtons(set);
    for (Button& b : buttons) b.shown = box->button(b.qt);
    const size_t def = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    if (def < buttons.size()) box->setDefaultButton(buttons[def].qt);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // A box before its owner shows, or before any window of ours (at the
    // start, before the main window), stands in the middle of the screen,
    // not over where the owner will be; placed once shown, when the box has
    // taken its size.
    const bool beforeOwner = !parent || !parent->isVisible();
    box->show();
    if (beforeOwner) PlaceCentred(box, nullptr);
    // Taken down by the program: it goes from the screen at once, also while
    // a window opened over it keeps this loop from ending.
    if (closer) closer->SetCloseAction([box] {
        if (box) box->hide();
    });
    RunModalLoop([&] { return box && box->isVisible(); });
    if (closer) closer->SetCloseAction({});
    QAbstractButton* clicked = box ? box->clickedButton() : nullptr;
    delete box.data();
    for (const Button& b : buttons)
        if (clicked && clicked == b.shown) return b.id;
    // Closed without a button (also by its owner's end or the program's).
    return ClosedBoxAnswer(type);
}

}  // namespace

void InitGui() {
    SetGuiThread();
    // The programs end by PostQuitMessage; a closed last window must not end
    // Qt's loops (a message box's among them).
    QApplication::setQuitOnLastWindowClosed(false);
    EventLoopHooks hooks;
    hooks.processEvents = ProcessQtEvents;
    hooks.waitEvents = WaitQtEvents;
    hooks.wake = WakeQt;
    SetEventLoopHooks(std::move(hooks));
    SetMessageBoxPresenter(ShowQtMessageBox);
    UseScreenColormaps();
    KeepOwnedWindowsWithTheirOwners();
}

}  // namespace plat
