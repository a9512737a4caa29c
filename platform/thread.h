// Threads, events, waits and sleeps of the platform. Every blocking wait of
// the program goes through WaitAny, so that the virtual clock (clock.h) knows
// when all threads wait, and so that the GUI thread goes on handling the
// messages that other threads send to it while it waits (thread join, sleep).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>

namespace plat {

constexpr int64_t INFINITE_WAIT = -1;
constexpr int WAIT_TIMEOUT_RESULT = -1;

class Event;
int WaitAny(std::initializer_list<Event*> events, int64_t timeoutMs);

// A Win32-style event: manual-reset events stay signalled until reset,
// auto-reset events release one wait and reset themselves.
class Event {
public:
    explicit Event(bool manualReset = true, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

private:
    friend struct Scheduler;
    friend int WaitAny(std::initializer_list<Event*>, int64_t);
    friend class Thread;
    bool m_manual;
    bool m_set;
};

// Waits until one of the events is signalled or the time-out (ms, or
// INFINITE_WAIT) has passed. Returns the index of the signalled event, or
// WAIT_TIMEOUT_RESULT. On the GUI thread, messages sent by other threads are
// handled while waiting.
int WaitAny(std::initializer_list<Event*> events, int64_t timeoutMs);
inline bool WaitFor(Event& e, int64_t timeoutMs) { return WaitAny({&e}, timeoutMs) == 0; }

// Sleeps through the clock (on the GUI thread, sent messages are handled).
void Sleep(int64_t ms);

// A thread that the virtual clock counts. Join waits through WaitAny, so a
// GUI thread that joins a thread still handles that thread's sent messages.
class Thread {
public:
    Thread() = default;
    ~Thread();  // joins a thread that is still running
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Start(std::function<void()> body);
    // Waits for the end of the thread; false when it did not end in time.
    bool Join(int64_t timeoutMs = INFINITE_WAIT);
    bool IsRunning() const;   // started and not yet joined
    bool HasEnded() const;    // the body has returned
    std::thread::id GetId() const;

private:
    std::thread m_thread;
    std::shared_ptr<Event> m_ended;
};

// Marks the current thread as the GUI thread (the one that owns windows,
// timers and the message queue). The first thread that uses the message core
// becomes it by default.
void SetGuiThread();
bool IsGuiThread();

// Hooks of the message core: how WaitAny on the GUI thread learns of sends
// from other threads, and what it calls to handle them.
Event& GuiWakeEvent();
void SetIncomingSendHandler(std::function<void()> handler);

// Tells the scheduler that the calling thread blocks outside the platform's
// waits (a read from a pipe) or comes back; the virtual clock then does not
// wait for it. Use through BlockingScope.
void EnterExternalBlock();
void LeaveExternalBlock();
struct BlockingScope {
    BlockingScope() { EnterExternalBlock(); }
    ~BlockingScope() { LeaveExternalBlock(); }
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;
};

}  // namespace plat
