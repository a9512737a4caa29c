// The message core: checked window handles, send and post, per-window timers,
// the message loop, modal loops and idle processing, all on one GUI thread.
//
// SendMessage on the GUI thread calls the window at once. SendMessage from
// another thread queues the message for the GUI thread and waits until it has
// been handled; the GUI thread handles such sends whenever it waits (its
// loop, a modal loop, a message box, a thread join, a sleep). A message for a
// window that no longer exists is dropped and yields 0.
//
// A handler that runs a modal loop (a message box, a dialog) lets the sender
// of the messages it is handling go on: what that sender handed over and is
// not yet handled, and what it hands over next, is handled in order by that
// loop, so a box raised by a received byte keeps no reader waiting; the
// sender's result is then 0. A sleep or a join inside a handler does not
// deliver such messages: they wait for the handler's return (or a modal loop).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

class CWnd;
class Event;

// --- Window registry --------------------------------------------------------
// Windows register themselves when created and leave when destroyed.
HWND RegisterWindow(CWnd* wnd);
void UnregisterWindow(HWND hwnd);
// Gives a live handle to another object (subclassing); the handle, its
// timers and every record that holds it stay valid.
void RebindWindow(HWND hwnd, CWnd* wnd);
CWnd* WindowFromHandle(HWND hwnd);  // nullptr for a dead or empty handle
inline bool IsWindow(HWND hwnd) { return WindowFromHandle(hwnd) != nullptr; }

// --- Send and post ----------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
struct Msg;
// Sends the messages, in order, as one hand-over from another thread: the
// same order and waiting as one send each, with one thread switch.
void SendMessages(const std::vector<Msg>& messages);
// SendMessages for a thread that pauses after it: returns once the messages
// have been handled and pauseMs has passed since the hand-over, or one of
// `stop` was set. The pause covers the wait for the GUI thread, so the
// thread sleeps once instead of twice.
void SendMessagesThenPause(const std::vector<Msg>& messages, int64_t pauseMs, std::initializer_list<Event*> stop);
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Runs a function on the GUI thread from its queue (posted like a message).
void PostTask(std::function<void()> task);
void PostQuitMessage(int exitCode);
// Handles the messages that other threads have sent and wait for, as a modal
// loop does (GUI thread): inside a handler it lets the senders go (above).
void HandleSentMessages();
// Registers a named message and returns its number (0xC000 and above); the
// same name gives the same number.
UINT RegisterWindowMessage(const std::string& name);

// --- Timers -----------------------------------------------------------------
// A window's timer fires WM_TIMER (wParam = id) every `ms` milliseconds when
// the queue holds nothing else. Setting a timer with an id that runs already
// restarts it with the new period.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms);
bool KillTimer(HWND hwnd, UINT_PTR id);
// Runs a function once, `ms` milliseconds from now on the clock, as the
// loop handles timers; KillTaskTimer cancels it. The platform's own waits
// (a key release held back to see whether its key repeats).
UINT_PTR SetTaskTimer(UINT ms, std::function<void()> task);
void KillTaskTimer(UINT_PTR id);

// --- Loops ------------------------------------------------------------------
// The main loop: runs until PostQuitMessage, returns its exit code.
int RunMessageLoop();
// A nested loop that runs while keepRunning() is true (modal dialogs, message
// boxes in tests). Returns when keepRunning() turns false or a quit is posted
// (the quit is posted again for the outer loop).
void RunModalLoop(const std::function<bool()>& keepRunning);
// Handles everything that is due now (sent and posted messages, due timers,
// idle) without waiting; returns the number of items handled.
int ProcessPending();
// Runs the loop for ms milliseconds of the clock (virtual or real).
void RunFor(int64_t ms);
// Runs the loop until pred() is true or timeoutMs has passed; returns pred().
bool RunUntil(const std::function<bool()>& pred, int64_t timeoutMs);
// True after PostQuitMessage until a loop has taken the quit.
bool IsQuitPending();

// Idle processing: called when the queue has become empty, with a count that
// grows for each further call while nothing arrives (the class library's
// OnIdle). Return true to be called again before waiting.
void SetIdleHandler(std::function<bool(long count)> handler);

// A filter that sees every posted message before dispatch (the class
// library's PreTranslateMessage); returning true consumes the message.
struct Msg {
    HWND hwnd;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
void SetMessageFilter(std::function<bool(const Msg&)> filter);
// Runs that filter on a message (the windowed layer's input); true when consumed.
bool FilterMessage(const Msg& msg);

// How the loop waits on the real clock when a display library runs: it
// waits there for input or until the given time-out (ms, -1 = none) and
// returns early when WakeGui is called. Installed by the windowed layer;
// without it the loop waits on the GUI wake event.
struct EventLoopHooks {
    std::function<void()> processEvents;       // handle pending display events, no wait
    std::function<void(int64_t)> waitEvents;   // wait for display events or wake-up
    std::function<void()> wake;                // make waitEvents return (any thread)
};
void SetEventLoopHooks(EventLoopHooks hooks);
void WakeGui();

// Drops every window, timer, queued message and hook of the message core.
// For tests: after it the core is as at program start.
void ResetMessageCore();

}  // namespace plat
