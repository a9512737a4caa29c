// Clock, events, waits and threads (clock.h, thread.h).
//
// All event state lives under one mutex. On the virtual clock the scheduler
// counts the threads that are not waiting; when the count drops to zero, time
// jumps to the earliest deadline of the waits, and the waits that have reached
// it wake. A wake-up by Event::Set counts the woken thread as running again
// before the setter goes on, so time never jumps while a woken thread has not
// yet run.
#include "platform/clock.h"
#include "platform/thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <list>
#include <mutex>
#include <vector>

namespace plat {

// One wait in progress. Beside Scheduler, not in the file's anonymous
// namespace: Scheduler (a friend of Event) has external linkage, and a unity
// build would warn of its member of a file-local type.
struct Waiter {
    std::vector<Event*> events;
    int64_t deadline;  // virtual ms, or INT64_MAX
    bool woken = false;
};

namespace {

int64_t RealMonotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t RealSystemMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const int64_t g_programStartMs = RealMonotonicMs();

}  // namespace

struct Scheduler {
    std::mutex mutex;
    std::condition_variable cv;
    bool isVirtual = false;
    int64_t virtualNow = 0;          // virtual monotonic ms
    int64_t virtualLocalBaseMs = 0;  // local calendar ms at virtualNow == 0
    int64_t virtualSystemBaseMs = 0; // system ms at virtualNow == 0
    int running = 0;                 // counted threads that are not waiting
    int external = 0;                // counted threads blocked outside our waits
    std::list<Waiter*> waiters;
    std::thread::id guiThread;
    bool guiThreadSet = false;
    std::function<void()> incomingSendHandler;

    static Scheduler& Get() {
        static Scheduler s;
        return s;
    }

    // Wakes the waits that include e; caller holds the mutex.
    void WakeWaitersOf(Event* e) {
        for (Waiter* w : waiters) {
            if (w->woken) continue;
            if (std::find(w->events.begin(), w->events.end(), e) != w->events.end()) {
                w->woken = true;
                ++running;
            }
        }
    }

    // Jumps virtual time when nobody runs; caller holds the mutex.
    void AdvanceIfIdle() {
        if (!isVirtual || running > 0) return;
        int64_t next = INT64_MAX;
        for (Waiter* w : waiters)
            if (!w->woken) next = std::min(next, w->deadline);
        if (next == INT64_MAX) {
            if (external > 0) return;  // a thread blocked in real I/O will wake someone
            std::fprintf(stderr, "virtual clock: every thread waits without a deadline (deadlock)\n");
            std::abort();
        }
        if (next > virtualNow) virtualNow = next;
        WakeDue();
    }

    void WakeDue() {
        for (Waiter* w : waiters) {
            if (!w->woken && w->deadline <= virtualNow) {
                w->woken = true;
                ++running;
            }
        }
        cv.notify_all();
    }

    int64_t Now() {
        if (isVirtual) return virtualNow;
        return RealMonotonicMs() - g_programStartMs;
    }
};

// ---------------------------------------------------------------------------
// Clock

namespace {

int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

}  // namespace

int64_t LocalTimeToMs(const LocalTime& t) {
    const int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    return ((days * 24 + t.hour) * 60 + t.minute) * 60000LL + t.second * 1000LL + t.millisecond;
}

LocalTime MsToLocalTime(int64_t ms) {
    LocalTime t;
    int64_t days = ms / 86400000LL;
    int64_t rest = ms % 86400000LL;
    if (rest < 0) {
        rest += 86400000LL;
        --days;
    }
    CivilFromDays(days, t.year, t.month, t.day);
    t.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t.hour = static_cast<int>(rest / 3600000LL);
    t.minute = static_cast<int>(rest / 60000LL % 60);
    t.second = static_cast<int>(rest / 1000LL % 60);
    t.millisecond = static_cast<int>(rest % 1000);
    return t;
}

int64_t NowMs() {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    return s.Now();
}

int64_t SystemTimeMs() {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    if (s.isVirtual) return s.virtualSystemBaseMs + s.virtualNow;
    return RealSystemMs();
}

LocalTime GetLocalTime() {
    Scheduler& s = Scheduler::Get();
    {
        std::lock_guard lock(s.mutex);
        if (s.isVirtual) return MsToLocalTime(s.virtualLocalBaseMs + s.virtualNow);
    }
    const int64_t ms = RealSystemMs();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    // The conversion of the second is kept: a log line's stamp costs no time-zone lookup.
    thread_local std::time_t convertedSecs = -1;
    thread_local std::tm tm{};
    if (secs != convertedSecs) {
        // The system's zone may change while the program runs: without TZ,
        // tzset looks at /etc/localtime again (a stat) and reads it anew
        // once it is another file; localtime_r alone keeps the zone it read
        // first.
        tzset();
        localtime_r(&secs, &tm);
        convertedSecs = secs;
    }
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.dayOfWeek = tm.tm_wday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

uint32_t GetTickCount() { return static_cast<uint32_t>(NowMs()); }

void UseVirtualClock(const LocalTime& start) {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    s.isVirtual = true;
    s.virtualNow = 0;
    s.virtualLocalBaseMs = LocalTimeToMs(start);
    // The virtual system clock reads the start time as if local time were UTC.
    s.virtualSystemBaseMs = s.virtualLocalBaseMs;
    s.running = 1;  // the calling thread
    s.external = 0;
}

void UseRealClock() {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    s.isVirtual = false;
    s.running = 0;
    s.external = 0;
    for (Waiter* w : s.waiters) w->woken = true;
    s.cv.notify_all();
}

bool IsVirtualClock() {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    return s.isVirtual;
}

void AdvanceVirtualClock(int64_t ms) {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    if (!s.isVirtual || ms <= 0) return;
    s.virtualNow += ms;
    s.WakeDue();
}

void StepVirtualLocalTime(int64_t ms) {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    if (s.isVirtual) s.virtualLocalBaseMs += ms;
}

// ---------------------------------------------------------------------------
// Events and waits

Event::Event(bool manualReset, bool initiallySet) : m_manual(manualReset), m_set(initiallySet) {}

Event::~Event() {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    for (Waiter* w : s.waiters) {
        auto it = std::find(w->events.begin(), w->events.end(), this);
        if (it != w->events.end()) *it = nullptr;
    }
}

void Event::Set() {
    Scheduler& s = Scheduler::Get();
    std::unique_lock lock(s.mutex);
    m_set = true;
    if (s.isVirtual) {
        s.WakeWaitersOf(this);
        s.cv.notify_all();
        return;
    }
    // Real time: the waiting threads wake only when one of them waits for
    // this event, and once the mutex is free, so that the woken thread does
    // not wake only to wait for it (a wait looks at the events under the
    // mutex before it sleeps, so none misses this).
    const bool waitedFor = std::any_of(s.waiters.begin(), s.waiters.end(), [this](const Waiter* w) {
        return std::find(w->events.begin(), w->events.end(), this) != w->events.end();
    });
    lock.unlock();
    if (waitedFor) s.cv.notify_all();
}

void Event::Reset() {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    m_set = false;
}

bool Event::IsSet() const {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    return m_set;
}

void SetGuiThread() {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    s.guiThread = std::this_thread::get_id();
    s.guiThreadSet = true;
}

bool IsGuiThread() {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    if (!s.guiThreadSet) {
        s.guiThread = std::this_thread::get_id();
        s.guiThreadSet = true;
    }
    return s.guiThread == std::this_thread::get_id();
}

Event& GuiWakeEvent() {
    static Event wake(false, false);
    return wake;
}

void SetIncomingSendHandler(std::function<void()> handler) {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    s.incomingSendHandler = std::move(handler);
}

int WaitAny(std::initializer_list<Event*> events, int64_t timeoutMs) {
    Scheduler& s = Scheduler::Get();
    const bool onGui = IsGuiThread();
    Event* guiWake = onGui ? &GuiWakeEvent() : nullptr;
    std::unique_lock lock(s.mutex);
    const int64_t start = s.Now();
    const int64_t deadline = timeoutMs < 0 ? INT64_MAX : start + timeoutMs;

    Waiter w;
    w.events.assign(events.begin(), events.end());
    if (guiWake) w.events.push_back(guiWake);

    for (;;) {
        for (size_t i = 0; i < events.size(); ++i) {
            Event* e = w.events[i];
            if (e && e->m_set) {
                if (!e->m_manual) e->m_set = false;
                return static_cast<int>(i);
            }
        }
        if (guiWake && guiWake->m_set) {
            guiWake->m_set = false;
            auto handler = s.incomingSendHandler;
            lock.unlock();
            if (handler) handler();
            lock.lock();
            continue;
        }
        if (s.Now() >= deadline) return WAIT_TIMEOUT_RESULT;

        if (s.isVirtual) {
            w.deadline = deadline;
            w.woken = false;
            s.waiters.push_back(&w);
            --s.running;
            s.AdvanceIfIdle();
            s.cv.wait(lock, [&] { return w.woken || !s.isVirtual; });
            s.waiters.remove(&w);
            if (!s.isVirtual) continue;
        } else {
            // Real time: a bounded wait, then look again.
            s.waiters.push_back(&w);
            if (deadline == INT64_MAX) {
                s.cv.wait(lock);
            } else {
                const int64_t left = deadline - s.Now();
                if (left > 0) s.cv.wait_for(lock, std::chrono::milliseconds(left));
            }
            s.waiters.remove(&w);
        }
    }
}

void Sleep(int64_t ms) {
    if (ms <= 0) return;
    WaitAny({}, ms);
}

void EnterExternalBlock() {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    if (!s.isVirtual) return;
    ++s.external;
    --s.running;
    s.AdvanceIfIdle();
}

void LeaveExternalBlock() {
    Scheduler& s = Scheduler::Get();
    std::lock_guard lock(s.mutex);
    if (!s.isVirtual || s.external == 0) return;
    --s.external;
    ++s.running;
}

// ---------------------------------------------------------------------------
// Threads

Thread::~Thread() {
    if (m_thread.joinable()) Join();
}

void Thread::Start(std::function<void()> body) {
    if (m_thread.joinable()) Join();
    m_ended = std::make_shared<Event>(true, false);
    Scheduler& s = Scheduler::Get();
    {
        std::lock_guard lock(s.mutex);
        if (s.isVirtual) ++s.running;  // counted from now, so time cannot jump before it runs
    }
    std::shared_ptr<Event> ended = m_ended;
    m_thread = std::thread([body = std::move(body), ended]() {
        body();
        Scheduler& sc = Scheduler::Get();
        std::lock_guard lock(sc.mutex);
        ended->m_set = true;
        if (sc.isVirtual) {
            sc.WakeWaitersOf(ended.get());
            --sc.running;
            sc.AdvanceIfIdle();
        }
        sc.cv.notify_all();
    });
}

bool Thread::Join(int64_t timeoutMs) {
    if (!m_thread.joinable()) return true;
    if (m_thread.get_id() == std::this_thread::get_id()) return false;
    if (WaitAny({m_ended.get()}, timeoutMs) != 0) return false;
    m_thread.join();
    return true;
}

bool Thread::IsRunning() const { return m_thread.joinable(); }

bool Thread::HasEnded() const { return m_ended && m_ended->IsSet(); }

std::thread::id Thread::GetId() const { return m_thread.get_id(); }

}  // namespace plat
