// Child processes: a program started from an argument vector (never through
// a shell), its standard output and standard error on one pipe, read line by
// line on a thread of its own.
//
// The child gets standard input from /dev/null, the program's environment
// and current folder, default signal handling, and no other open file of
// this program. It runs in a process group of its own, so that Kill also
// ends the programs it started (they hold the pipe too). The output ends
// with the child: once it has ended, what the pipe holds is read and the end
// is delivered, though a program it started may still hold the pipe.
//
// Lines: the output is cut at every LF; a CR right before the LF is
// dropped, also when the CR ended one read and the LF begins the next. A
// last line without a line end is delivered at the end (a CR at its end is
// dropped as well); an empty output delivers no line. A CR elsewhere stays
// in the line. NUL bytes are dropped; the bytes after them are kept.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// How the output ended and how the child ended.
struct ProcessEnd {
    int readError = 0;  // errno of a failed read of the output; 0 for a normal end
    int exitCode = -1;  // the exit status (0 to 255) when the child exited, else -1
    int signal = 0;     // the signal that ended the child, else 0
};

// Cuts output into lines as described above; Finish delivers the last one.
class LineSplitter {
public:
    explicit LineSplitter(std::function<void(std::string)> onLine) : m_onLine(std::move(onLine)) {}
    void Feed(std::string_view bytes);
    void Finish();

private:
    std::function<void(std::string)> m_onLine;
    std::string m_line;
};

class ChildProcess;

// A started child as its starter hands it on (to a window, say): it can end
// the child and its process group while they run, and never signals a
// process that was given the child's id after its end, nor a later child
// of the same ChildProcess. Copies stand for the same child; a handle may
// outlive its ChildProcess.
class ProcessHandle {
public:
    int GetPid() const;
    bool IsRunning() const;  // its end not yet delivered
    // Asks the child and its process group to end (SIGTERM); a program may
    // take a while over it, or ignore it. False when the child has ended.
    bool Terminate() const;
    // Ends the child and its process group (SIGKILL). False when it has ended.
    bool Kill() const;

private:
    friend class ChildProcess;
    struct Shared;
    ProcessHandle(std::shared_ptr<Shared> state, uint64_t run) : m_state(std::move(state)), m_run(run) {}
    bool Signal(int signal) const;
    std::shared_ptr<Shared> m_state;
    uint64_t m_run = 0;
};

class ChildProcess {
public:
    // Both are called on the process's reader thread: every line in output
    // order, then the end once, after the child has ended and been reaped.
    // They may post or send messages to the GUI thread (the destructor and
    // Wait handle sends while they wait); they must not destroy the
    // ChildProcess.
    using LineHandler = std::function<void(std::string line)>;
    using EndHandler = std::function<void(const ProcessEnd& end)>;

    ChildProcess();
    ~ChildProcess();  // kills a child that still runs and waits for its end
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (searched in PATH when it holds no '/') with the
    // arguments argv[1...]. Returns 0 when the child runs; otherwise an errno
    // value (ENOENT: no such program, EACCES: not executable) and no handler
    // is called. Fails with EBUSY while an earlier child has not ended.
    int Start(const std::vector<std::string>& argv, LineHandler onLine, EndHandler onEnd);

    int GetPid() const;      // the child's process id, 0 before the first start
    bool IsRunning() const;  // started and its end not yet delivered
    // The child of the last start.
    ProcessHandle Handle() const;
    // Ends the child and its process group (SIGKILL); its end is delivered
    // as usual. False when no child runs.
    bool Kill();
    // Waits (a platform wait) until the end has been delivered; false on a time-out.
    bool Wait(int64_t timeoutMs = -1);  // -1: no time-out

private:
    using State = ProcessHandle::Shared;
    std::shared_ptr<State> m_state;
};

// The system's one-line text for an errno value ("No such file or directory").
std::string SystemErrorText(int code);

}  // namespace plat
