#include "platform/message.h"

#include <algorithm>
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
    std::vector<Msg> messages;  // handled in order; the result is the last one's
    LRESULT result = 0;
    Event done{true, false};
};

struct Timer {
    HWND hwnd;
    UINT_PTR id = 0;
    int64_t period = 0;
    int64_t due = 0;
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
        for (const Msg& m : req->messages) req->result = Deliver(m.hwnd, m.message, m.wParam, m.lParam);
        req->done.Set();
    }
}

namespace {

// Handles one sent or posted message or due timer; returns true when it did.
bool DispatchOne() {
    HandleSentMessages();
    Core& c = C();
    if (c.hooks.processEvents) c.hooks.processEvents();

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

// Waits until the deadline (absolute ms, INT64_MAX for none), the next timer
// or a wake-up, whichever comes first.
void WaitForWork(int64_t deadline) {
    const int64_t next = std::min(deadline, NextTimerDue());
    const int64_t now = NowMs();
    const int64_t timeout = next == INT64_MAX ? INFINITE_WAIT : std::max<int64_t>(0, next - now);
    Core& c = C();
    if (c.hooks.waitEvents && !IsVirtualClock()) {
        c.hooks.waitEvents(timeout);
    } else {
        WaitAny({&c.loopWake}, timeout);
    }
}

// Runs the loop until stop() is true, waiting at most until deadline.
void Loop(const std::function<bool()>& stop, int64_t deadline) {
    long idleCount = 0;
    for (;;) {
        if (stop()) return;
        if (DispatchOne()) {
            idleCount = 0;
            continue;
        }
        if (stop()) return;
        if (C().idle && C().idle(idleCount++)) continue;
        if (NowMs() >= deadline) return;
        WaitForWork(deadline);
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
    }
    std::erase_if(c.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

void RebindWindow(HWND hwnd, CWnd* wnd) {
    Core& c = C();
    std::lock_guard lock(c.mutex);
    auto it = c.windows.find(hwnd.id);
    if (it != c.windows.end()) it->second = wnd;
}

CWnd* WindowFromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    Core& c = C();
    std::lock_guard lock(c.mutex);
    auto it = c.windows.find(hwnd.id);
    return it == c.windows.end() ? nullptr : it->second;
}

namespace {
// Hands the messages to the GUI thread and waits until it has handled them.
LRESULT HandOver(std::vector<Msg> messages) {
    SendRequest req;
    req.messages = std::move(messages);
    {
        std::lock_guard lock(C().mutex);
        C().incoming.push_back(&req);
    }
    GuiWakeEvent().Set();
    if (C().hooks.wake) C().hooks.wake();
    WaitFor(req.done, INFINITE_WAIT);
    return req.result;
}
}  // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsGuiThread()) return Deliver(hwnd, msg, wParam, lParam);
    return HandOver({Msg{hwnd, msg, wParam, lParam}});
}

void SendMessages(const std::vector<Msg>& messages) {
    if (messages.empty()) return;
    if (IsGuiThread()) {
        for (const Msg& m : messages) Deliver(m.hwnd, m.message, m.wParam, m.lParam);
        return;
    }
    HandOver(messages);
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
        c.timers.push_back(Timer{hwnd, id, ms, due});
    }
    WakeGui();
    return id == 0 ? 1 : id;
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
    C().loopWake.Set();
    if (C().hooks.wake) C().hooks.wake();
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
