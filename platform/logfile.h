// Log files written through a buffer (the port log, the protocol log).
//
// A LogFile takes an open ExclusiveFile. Text written to it waits in memory
// and reaches the file, in order, at the latest 1 s after it was written
// (a flusher thread of the platform writes it there), at Flush, at Close and
// at destruction, and at the program's normal exit (exit() or a return from
// main) for logs still open then. A line of the log thus costs no write() of
// its own. Writes may come from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/folders.h"

namespace plat {

// The longest time that written text waits before it goes to the file. A
// program that logs a line every tick (the protocol log) wakes the flusher
// once a second, not ten times; a line is still on disk a moment after it
// was logged, where a stream's buffer would hold it until it fills.
constexpr int kLogFlushMs = 1000;

class LogFile {
public:
    LogFile() = default;
    explicit LogFile(ExclusiveFile file);
    ~LogFile();
    LogFile(LogFile&& other) noexcept = default;
    LogFile& operator=(LogFile&& other) noexcept;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool IsOpen() const;
    explicit operator bool() const { return IsOpen(); }
    std::string Path() const;

    // Adds the bytes as they are; false when the log is closed.
    bool Write(std::string_view bytes);
    // Adds text as a text-mode file does: every LF becomes CR LF.
    bool WriteText(std::string_view text);
    // One line of a log: the time stamp "hh:mm:ss:mmm  | " (with milliseconds)
    // or "hh:mm:ss:  | " (without), the text, a line end; in text mode.
    bool WriteLine(const LocalTime& t, bool milliseconds, std::string_view text);
    // Writes what waits to the file now.
    void Flush();
    // Flushes and closes the file (releasing its lock); Path stays.
    void Close();

    struct State;

private:
    template <class Append>
    bool Add(Append append);
    std::shared_ptr<State> m_state;
};

// Writes what every open log holds to its file now (for readers in the same
// process, such as tests that read a log back).
void FlushLogFiles();

}  // namespace plat
