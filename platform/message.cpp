#include "platform/message.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/wnd.h"

namespace plat {

namespace {

struct PostedItem {
    Msg msg;
    std::function<void()> task;  // set for PostTask items
};

struct SendRequest {
    const Msg* messages = nullptr;  // the sender's, handled in order; the result is the last one's
    size_t count = 0;
    LRESULT result = 0;
    Event done{true, false};
};

// A hand-over being delivered on the GUI thread.
struct Delivery {
    SendRequest* req = nullptr;  // its waiting sender; none once let go, and for a message of the intake
    size_t next = 0;             // the first of the sender's messages not yet delivered
};

struct Timer {
    HWND hwnd;
    UINT_PTR id = 0;
    int64_t period = 0;
    int64_t due = 0;
    std::function<void()> task;  // set for a task timer (no window, runs once)
};

struct Core {
    std::mutex mutex;  // guards everything below that other threads touch
    std::unordered_map<uint32_t, CWnd*> windows;
    uint32_t nextHandle = 0;
    std::deque<PostedItem> posted;
    std::deque<SendRequest*> incoming;
    // GUI thread only: the messages of hand-overs whose senders were let go,
    // in order, delivered before any later hand-over; the hand-overs being
    // delivered (innermost last); their count when the innermost loop began.
    std::deque<Msg> intake;
    std::vector<Delivery*> deliveries;
    size_t loopBase = 0;
    std::vector<Timer> timers;  // GUI thread only
    std::map<std::string, UINT> registeredMessages;
    bool quitPending = false;
    int quitCode = 0;
    std::function<bool(long)> idle;
    std::function<bool(const Msg&)> filter;
    EventLoopHooks hooks;
    bool inDisplayWait = false;    // the GUI thread waits in the display's loop (hooks.waitEvents)
    std::atomic<uint64_t> windowsChanged{0};  // counts unregistrations and rebinds of windows
    Event loopWake{false, false};  // something was posted, a timer changed, a loop should look again
};

Core& C() {
    static Core* core = new Core;  // never destroyed: threads may post during static destruction
    return *core;
}

LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = WindowFromHandle(hwnd);
    if (!wnd) return 0;
    return wnd->WindowProc(msg, wParam, lParam);
}

// The window of the messages being delivered. It is looked up again only
// when the next message names another one or a window went meanwhile (a
// handler may destroy its window: what follows for it is dropped).
class WindowCache {
public:
    LRESULT Deliver(const Msg& m) {
        const uint64_t now = C().windowsChanged.load(std::memory_order_acquire);
        if (m.hwnd != m_hwnd || now != m_changes || !m_looked) {
            m_hwnd = m.hwnd;
            m_changes = now;
            m_looked = true;
            m_wnd = WindowFromHandle(m.hwnd);
        }
        return m_wnd ? m_wnd->WindowProc(m.message, m.wParam, m.lParam) : 0;
    }

private:
    HWND m_hwnd;
    CWnd* m_wnd = nullptr;
    uint64_t m_changes = 0;
    bool m_looked = false;
};

// Delivers the GUI thread's own hand-over in order.
LRESULT DeliverAll(const Msg* messages, size_t count) {
    LRESULT result = 0;
    WindowCache window;
    for (size_t i = 0; i < count; ++i) result = window.Deliver(messages[i]);
    return result;
}

// The delivery in progress for as long as its scope lasts.
class DeliveryScope {
public:
    explicit DeliveryScope(Delivery& d) { C().deliveries.push_back(&d); }
    ~DeliveryScope() { C().deliveries.pop_back(); }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;
};

bool InsideHandler() { return C().deliveries.size() > C().loopBase; }

// A modal loop runs inside the handling of hand-overs: their senders go on,
// and what they handed over that is not yet delivered goes to the intake,
// where the loop delivers it in order.
void LetSendersGo() {
    Core& c = C();
    for (Delivery* d : c.deliveries) {
        SendRequest* req = std::exchange(d->req, nullptr);
        if (!req) continue;
        c.intake.insert(c.intake.end(), req->messages + d->next, req->messages + req->count);
        req->done.Set();
    }
}

// The intake's messages, one after the other; a modal loop inside one of
// them delivers the rest itself.
void DeliverIntake() {
    Core& c = C();
    while (!c.intake.empty()) {
        const Msg m = c.intake.front();
        c.intake.pop_front();
        Delivery d;
        DeliveryScope scope(d);
        WindowCache().Deliver(m);
    }
}

// One hand-over while its sender waits, unless a modal loop inside lets it go.
void DeliverHeld(SendRequest* req) {
    Delivery d{req, 0};
    DeliveryScope scope(d);
    LRESULT result = 0;
    WindowCache window;
    while (d.req && d.next < req->count) {
        const Msg m = req->messages[d.next++];  // a copy: the sender's buffer is its own again once let go
        result = window.Deliver(m);
    }
    if (d.req) {
        req->result = result;
        req->done.Set();
    }
}

SendRequest* TakeIncoming() {
    std::lock_guard lock(C().mutex);
    if (C().incoming.empty()) return nullptr;
    SendRequest* req = C().incoming.front();
    C().incoming.pop_front();
    return req;
}

// Everything that other threads sent: the intake first, then each hand-over.
void DeliverSent() {
    DeliverIntake();
    while (SendRequest* req = TakeIncoming()) {
        DeliverHeld(req);
        DeliverIntake();
    }
}

// True inside the handling of a message whose sender was let go: what that
// sender hands over next must wait for the handler's return.
bool InsideLetGoHandler() {
    const std::vector<Delivery*>& deliveries = C().deliveries;
    for (size_t i = C().loopBase; i < deliveries.size(); ++i)
        if (!deliveries[i]->req) return true;
    return false;
}

// The GUI thread waits (a sleep, a join). Hand-overs are delivered as ever,
// unless it waits inside the handling of a message whose sender was let go:
// then they queue in the intake behind it, and their senders go on.
void HandleSentWhileWaiting() {
    if (!InsideLetGoHandler()) {
        DeliverSent();
        return;
    }
    while (SendRequest* req = TakeIncoming()) {
        C().intake.insert(C().intake.end(), req->messages, req->messages + req->count);
        req->done.Set();
    }
}

// A loop; run inside the handling of a hand-over, it lets the sender go.
class LoopScope {
public:
    LoopScope() : m_outerBase(C().loopBase) {
        if (InsideHandler()) LetSendersGo();
        C().loopBase = C().deliveries.size();
    }
    ~LoopScope() { C().loopBase = m_outerBase; }
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

private:
    size_t m_outerBase;
};

}  // namespace

void HandleSentMessages() {
    if (InsideHandler()) LetSendersGo();
    DeliverSent();
}

namespace {

// Handles one sent or posted message or due timer; returns true when it did.
// The display's pending events are handled first unless displayEvents is
// false (the loop's wait has just handled them).
bool DispatchOne(bool displayEvents = true) {
    HandleSentMessages();
    Core& c = C();
    if (displayEvents && c.hooks.processEvents) c.hooks.processEvents();

    PostedItem item;
    bool havePosted = false;
    {
        std::lock_guard lock(c.mutex);
        if (!c.posted.empty()) {
            item = std::move(c.posted.front());
            c.posted.pop_front();
            havePosted = true;
        }
    }
    if (havePosted) {
        if (item.task) {
            item.task();
        } else if (!(c.filter && c.filter(item.msg))) {
            Deliver(item.msg.hwnd, item.msg.message, item.msg.wParam, item.msg.lParam);
        }
        return true;
    }

    const int64_t now = NowMs();
    auto due = c.timers.end();
    for (auto it = c.timers.begin(); it != c.timers.end(); ++it)
        if (it->due <= now && (due == c.timers.end() || it->due < due->due)) due = it;
    if (due != c.timers.end() && due->task) {
        const std::function<void()> task = std::move(due->task);
        c.timers.erase(due);
        task();
        return true;
    }
    if (due != c.timers.end()) {
        due->due = now + due->period;
        const HWND hwnd = due->hwnd;
        const UINT_PTR id = due->id;
        const Msg msg{hwnd, WM_TIMER, id, 0};
        if (!(c.filter && c.filter(msg))) Deliver(hwnd, WM_TIMER, id, 0);
        return true;
    }
    return false;
}

int64_t NextTimerDue() {
    int64_t next = INT64_MAX;
    for (const Timer& t : C().timers) next = std::min(next, t.due);
    return next;
}

bool WaitsInDisplay() { return C().hooks.waitEvents && !IsVirtualClock(); }

// Waits until the deadline (absolute ms, INT64_MAX for none), the next timer
// or a wake-up, whichever comes first.
void WaitForWork(int64_t deadline) {
    const int64_t next = std::min(deadline, NextTimerDue());
    const int64_t now = NowMs();
    const int64_t timeout = next == INT64_MAX ? INFINITE_WAIT : std::max<int64_t>(0, next - now);
    Core& c = C();
    if (WaitsInDisplay()) {
        const bool outer = c.inDisplayWait;  // a modal loop run from inside an outer wait
        c.inDisplayWait = true;
        c.hooks.waitEvents(timeout);
        c.inDisplayWait = outer;
    } else {
        WaitAny({&c.loopWake}, timeout);
    }
}

// Runs the loop until stop() is true, waiting at most until deadline. Where
// the loop waits in the display's loop, that wait handles the display's
// events, so the turn after it and the turn after the first idle call (whose
// work the next wait shows) do not look for them again; between two messages
// of the core, and between further idle calls, they are handled as ever, so
// that input keeps flowing.
void Loop(const std::function<bool()>& stop, int64_t deadline) {
    const LoopScope scope;
    long idleCount = 0;
    bool displayHandled = false;
    for (;;) {
        if (stop()) return;
        if (DispatchOne(!displayHandled)) {
            idleCount = 0;
            displayHandled = false;
            continue;
        }
        if (stop()) return;
        if (C().idle && C().idle(idleCount++)) {
            displayHandled = WaitsInDisplay() && idleCount == 1;
            continue;
        }
        if (NowMs() >= deadline) return;
        WaitForWork(deadline);
        displayHandled = WaitsInDisplay();
    }
}

}  // namespace

HWND RegisterWindow(CWnd* wnd) {
    Core& c = C();
    std::lock_guard lock(c.mutex);
    uint32_t id = ++c.nextHandle;
    if (id == 0) id = ++c.nextHandle;
    c.windows[id] = wnd;
    return HWND{id};
}

void UnregisterWindow(HWND hwnd) {
    Core& c = C();
    {
        std::lock_guard lock(c.mutex);
        c.windows.erase(hwnd.id);
        c.windowsChanged.fetch_add(1, std::memory_order_release);
    }
    std::erase_if(c.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

void RebindWindow(HWND hwnd, CWnd* wnd) {
    Core& c = C();
    std::lock_guard lock(c.mutex);
    auto it = c.windows.find(hwnd.id);
    if (it != c.windows.end()) it->second = wnd;
    c.windowsChanged.fetch_add(1, std::memory_order_release);
}

CWnd* WindowFromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    Core& c = C();
    std::lock_guard lock(c.mutex);
    auto it = c.windows.find(hwnd.id);
    return it == c.windows.end() ? nullptr : it->second;
}

namespace {
// Hands the messages to the GUI thread and waits until it has handled them
// and, first, for the pause (ms) unless one of `stop` is set.
LRESULT HandOver(const Msg* messages, size_t count, int64_t pauseMs = 0, std::initializer_list<Event*> stop = {}) {
    SendRequest req;
    req.messages = messages;
    req.count = count;
    {
        std::lock_guard lock(C().mutex);
        C().incoming.push_back(&req);
    }
    GuiWakeEvent().Set();
    if (C().hooks.wake) C().hooks.wake();
    if (pauseMs > 0) WaitAny(stop, pauseMs);
    WaitFor(req.done, INFINITE_WAIT);
    return req.result;
}
}  // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsGuiThread()) return Deliver(hwnd, msg, wParam, lParam);
    const Msg one{hwnd, msg, wParam, lParam};
    return HandOver(&one, 1);
}

void SendMessages(const std::vector<Msg>& messages) {
    if (messages.empty()) return;
    if (IsGuiThread()) {
        DeliverAll(messages.data(), messages.size());
        return;
    }
    HandOver(messages.data(), messages.size());
}

void SendMessagesThenPause(const std::vector<Msg>& messages, int64_t pauseMs, std::initializer_list<Event*> stop) {
    if (IsGuiThread() || messages.empty()) {
        SendMessages(messages);
        if (pauseMs > 0) WaitAny(stop, pauseMs);
        return;
    }
    HandOver(messages.data(), messages.size(), pauseMs, stop);
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return false;
    {
        std::lock_guard lock(C().mutex);
        if (!C().windows.count(hwnd.id)) return false;
        C().posted.push_back(PostedItem{Msg{hwnd, msg, wParam, lParam}, {}});
    }
    WakeGui();
    return true;
}

void PostTask(std::function<void()> task) {
    {
        std::lock_guard lock(C().mutex);
        C().posted.push_back(PostedItem{Msg{}, std::move(task)});
    }
    WakeGui();
}

void PostQuitMessage(int exitCode) {
    {
        std::lock_guard lock(C().mutex);
        C().quitPending = true;
        C().quitCode = exitCode;
    }
    WakeGui();
}

bool IsQuitPending() {
    std::lock_guard lock(C().mutex);
    return C().quitPending;
}

UINT RegisterWindowMessage(const std::string& name) {
    Core& c = C();
    std::lock_guard lock(c.mutex);
    auto it = c.registeredMessages.find(name);
    if (it != c.registeredMessages.end()) return it->second;
    const UINT number = 0xC000 + static_cast<UINT>(c.registeredMessages.size());
    c.registeredMessages[name] = number;
    return number;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms) {
    if (!IsWindow(hwnd)) return 0;
    Core& c = C();
    const int64_t due = NowMs() + ms;
    auto it = std::find_if(c.timers.begin(), c.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it != c.timers.end()) {
        it->period = ms;
        it->due = due;
    } else {
        c.timers.push_back(Timer{hwnd, id, ms, due, {}});
    }
    WakeGui();
    return id == 0 ? 1 : id;
}

UINT_PTR SetTaskTimer(UINT ms, std::function<void()> task) {
    static UINT_PTR lastId = 0;
    const UINT_PTR id = ++lastId;
    C().timers.push_back(Timer{HWND{}, id, ms, NowMs() + ms, std::move(task)});
    WakeGui();
    return id;
}

void KillTaskTimer(UINT_PTR id) {
    std::erase_if(C().timers, [&](const Timer& t) { return t.task && t.id == id; });
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
    Core& c = C();
    auto before = c.timers.size();
    std::erase_if(c.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return c.timers.size() != before;
}

int RunMessageLoop() {
    Loop([] { return IsQuitPending(); }, INT64_MAX);
    std::lock_guard lock(C().mutex);
    C().quitPending = false;
    return C().quitCode;
}

void RunModalLoop(const std::function<bool()>& keepRunning) {
    Loop([&] { return IsQuitPending() || !keepRunning(); }, INT64_MAX);
}

int ProcessPending() {
    int handled = 0;
    while (DispatchOne()) ++handled;
    if (C().idle) {
        long count = 0;
        while (C().idle(count++) && count < 1000) {
            if (DispatchOne()) ++handled;
        }
    }
    while (DispatchOne()) ++handled;
    return handled;
}

void RunFor(int64_t ms) {
    const int64_t deadline = NowMs() + std::max<int64_t>(0, ms);
    Loop([&] { return IsQuitPending() || NowMs() >= deadline; }, deadline);
    ProcessPending();
}

bool RunUntil(const std::function<bool()>& pred, int64_t timeoutMs) {
    const int64_t deadline = NowMs() + std::max<int64_t>(0, timeoutMs);
    Loop([&] { return pred() || IsQuitPending() || NowMs() >= deadline; }, deadline);
    return pred();
}

void SetIdleHandler(std::function<bool(long)> handler) { C().idle = std::move(handler); }

void SetMessageFilter(std::function<bool(const Msg&)> filter) { C().filter = std::move(filter); }

bool FilterMessage(const Msg& msg) { return C().filter && C().filter(msg); }

void SetEventLoopHooks(EventLoopHooks hooks) {
    C().hooks = std::move(hooks);
    SetIncomingSendHandler([] { HandleSentWhileWaiting(); });
}

void WakeGui() {
    Core& c = C();
    c.loopWake.Set();
    // The GUI thread wakes the display only from inside its wait: anywhere
    // else its loop looks at the queue and the timers before it waits again.
    if (c.hooks.wake && (!IsGuiThread() || c.inDisplayWait)) c.hooks.wake();
}

void ResetMessageCore() {
    Core& c = C();
    {
        std::lock_guard lock(c.mutex);
        c.windows.clear();
        c.posted.clear();
        c.quitPending = false;
        c.quitCode = 0;
        c.registeredMessages.clear();
    }
    c.timers.clear();
    c.intake.clear();
    c.idle = nullptr;
    c.filter = nullptr;
    c.hooks = EventLoopHooks{};
    c.inDisplayWait = false;
    c.loopWake.Reset();
    SetIncomingSendHandler([] { HandleSentWhileWaiting(); });
}

namespace {
// The GUI thread handles sends from other threads whenever it waits.
const bool g_sendHandlerInstalled = [] {
    SetIncomingSendHandler([] { HandleSentWhileWaiting(); });
    return true;
}();
}  // namespace

}  // namespace plat
