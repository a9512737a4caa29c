#include "platform/logfile.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

struct LogFile::State {
    std::mutex writing;  // held while text goes to the file: one flush at a time, in order
    std::mutex lock;     // guards `pending`
    ExclusiveFile file;
    std::string pending;   // the text that waits
    std::string flushing;  // the text on its way to the file (kept for its capacity)
    std::string path;
    std::atomic<bool> open{false};

    // Moves what waits to the file. Writers only wait for the swap, never for the disk.
    void Flush(bool close = false) {
        std::lock_guard write(writing);
        {
            std::lock_guard guard(lock);
            flushing.swap(pending);
            if (close) open = false;
        }
        if (!flushing.empty()) file.Write(flushing);
        flushing.clear();
        if (close) file.Close();
    }
};

namespace {

constexpr size_t kLogChunkBytes = 64 * 1024;

// The platform's one flusher: a thread that wakes when a log has text waiting,
// lets more gather for kLogFlushMs (or until a log holds a chunk of
// kLogChunkBytes, so that a fast writer's text is written from warm memory)
// and then writes every log's text. While text keeps coming it writes every
// kLogFlushMs, waking once for each (the writers do not wake it then). It lives
// until the process ends (logs may still be closed by static destructors), and
// at exit() it writes what every open log still holds.
class Flusher {
public:
    static Flusher& Instance() {
        static Flusher* flusher = new Flusher;
        return *flusher;
    }

    void Add(const std::shared_ptr<LogFile::State>& log) {
        std::lock_guard guard(m_lock);
        m_logs.push_back(log);
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    }

    // A log's text went from none to some (full: to a whole chunk).
    void Wake(bool full) {
        bool notify = false;
        {
            std::lock_guard guard(m_lock);
            m_due = true;
            if (full) m_full = true;
            notify = full || !m_periodic;
        }
        if (notify) m_wake.notify_one();
    }

    void FlushAll() {
        for (const auto& log : Snapshot()) log->Flush();
    }

private:
    Flusher() {
        std::atexit([] { Instance().FlushAll(); });
    }

    // The logs still open; forgets those that have gone.
    std::vector<std::shared_ptr<LogFile::State>> Snapshot() {
        std::lock_guard guard(m_lock);
        std::vector<std::shared_ptr<LogFile::State>> logs;
        std::vector<std::weak_ptr<LogFile::State>> kept;
        for (const auto& weak : m_logs)
            if (auto log = weak.lock(); log && log->open) {
                logs.push_back(log);
                kept.push_back(weak);
            }
        m_logs.swap(kept);
        return logs;
    }

    void Run() {
        std::unique_lock guard(m_lock);
        for (;;) {
            m_periodic = false;
            m_wake.wait(guard, [this] { return m_due; });
            m_periodic = true;
            while (m_due) {  // text came since the last flush began
                m_due = false;
                m_wake.wait_for(guard, std::chrono::milliseconds(kLogFlushMs), [this] { return m_full; });
                m_full = false;
                guard.unlock();
                FlushAll();
                guard.lock();
            }
        }
    }

    std::mutex m_lock;  // guards m_logs, m_due, m_full and m_periodic
    std::condition_variable m_wake;
    std::vector<std::weak_ptr<LogFile::State>> m_logs;
    bool m_due = false;       // some log has text waiting
    bool m_full = false;      // some log holds a chunk
    bool m_periodic = false;  // the flusher writes every kLogFlushMs and needs no wake-up
    std::thread m_thread;
};

// Text as a text-mode file writes it: every LF becomes CR LF.
void AppendText(std::string& out, std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t lf = text.find('\n', at);
        if (lf == std::string_view::npos) {
            out.append(text.substr(at));
            return;
        }
        out.append(text.substr(at, lf - at));
        out.append("\r\n");
        at = lf + 1;
    }
}

// "hh:mm:ss:mmm  | " or "hh:mm:ss:  | ", built by hand: it heads every line.
void AppendStamp(std::string& out, const LocalTime& t, bool milliseconds) {
    char stamp[20];
    char* p = stamp;
    auto two = [&p](int v) {
        *p++ = static_cast<char>('0' + v / 10 % 10);
        *p++ = static_cast<char>('0' + v % 10);
        *p++ = ':';
    };
    two(t.hour);
    two(t.minute);
    two(t.second);
    if (milliseconds) {
        *p++ = static_cast<char>('0' + t.millisecond / 100 % 10);
        *p++ = static_cast<char>('0' + t.millisecond / 10 % 10);
        *p++ = static_cast<char>('0' + t.millisecond % 10);
    }
    for (const char c : {' ', ' ', '|', ' '}) *p++ = c;
    out.append(stamp, static_cast<size_t>(p - stamp));
}

}  // namespace

LogFile::LogFile(ExclusiveFile file) {
    if (!file) return;
    m_state = std::make_shared<State>();
    m_state->path = file.Path();
    m_state->file = std::move(file);
    m_state->open = true;
    Flusher::Instance().Add(m_state);
}

LogFile::~LogFile() { Close(); }

LogFile& LogFile::operator=(LogFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_state = std::move(other.m_state);
    }
    return *this;
}

bool LogFile::IsOpen() const { return m_state && m_state->open; }

std::string LogFile::Path() const { return m_state ? m_state->path : std::string(); }

bool LogFile::Write(std::string_view bytes) {
    return Add([&](std::string& out) { out.append(bytes); });
}

bool LogFile::WriteText(std::string_view text) {
    return Add([&](std::string& out) { AppendText(out, text); });
}

bool LogFile::WriteLine(const LocalTime& t, bool milliseconds, std::string_view text) {
    return Add([&](std::string& out) {
        AppendStamp(out, t, milliseconds);
        AppendText(out, text);
        out.append("\r\n");
    });
}

template <class Append>
bool LogFile::Add(Append append) {
    if (!IsOpen()) return false;
    size_t before, after;
    {
        std::lock_guard guard(m_state->lock);
        before = m_state->pending.size();
        append(m_state->pending);
        after = m_state->pending.size();
    }
    const bool full = before < kLogChunkBytes && after >= kLogChunkBytes;
    if ((before == 0 && after > 0) || full) Flusher::Instance().Wake(full);
    return true;
}

void LogFile::Flush() {
    if (m_state) m_state->Flush();
}

void LogFile::Close() {
    if (m_state && m_state->open) m_state->Flush(true);
}

void FlushLogFiles() { Flusher::Instance().FlushAll(); }

}  // namespace plat
