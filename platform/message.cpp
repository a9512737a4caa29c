#include "platform/message.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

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

// Delivers a hand-over's messages in order. The window is looked up again
// only when the next message names another one or a window went meanwhile
// (a handler may destroy its window: what follows for it is dropped).
LRESULT DeliverAll(const Msg* messages, size_t count) {
    LRESULT result = 0;
    HWND cached;
    CWnd* wnd = nullptr;
    uint64_t changes = 0;
    for (size_t i = 0; i < count; ++i) {
        const Msg& m = messages[i];
        const uint64_t now = C().windowsChanged.load(std::memory_order_acquire);
        if (m.hwnd != cached || now != changes) {
            cached = m.hwnd;
            changes = now;
            wnd = WindowFromHandle(m.hwnd);
        }
        result = wnd ? wnd->WindowProc(m.message, m.wParam, m.lParam) : 0;
    }
    return result;
}

}  // namespace

void HandleSentMessages() {
    for (;;) {
        SendRequest* req = nullptr;
        {
            std::lock_guard lock(C().mutex);
            if (C().incoming.empty()) return;
            req = C().incoming.front();
            C().incoming.pop_front();
        }
        req->result = DeliverAll(req->messages, req->count);
        req->done.Set();
    }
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
    SetIncomingSendHandler([] { HandleSentMessages(); });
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
    c.idle = nullptr;
    c.filter = nullptr;
    c.hooks = EventLoopHooks{};
    c.inDisplayWait = false;
    c.loopWake.Reset();
    SetIncomingSendHandler([] { HandleSentMessages(); });
}

namespace {
// The GUI thread handles sends from other threads whenever it waits.
const bool g_sendHandlerInstalled = [] {
    SetIncomingSendHandler([] { HandleSentMessages(); });
    return true;
}();
}  // namespace

}  // namespace plat
