// Child processes through posix_spawn, their output read on a platform
// thread. The child is reaped only after it has ended (waitid with WNOWAIT
// first), under the same lock that Kill takes, so Kill never signals a
// process id that the system may have given to another process.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/thread.h"

extern char** environ;

namespace plat {

void LineSplitter::Feed(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\0') continue;
        if (c != '\n') {
            m_line += c;
            continue;
        }
        if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
        m_onLine(std::exchange(m_line, {}));
    }
}

void LineSplitter::Finish() {
    if (m_line.empty()) return;
    if (m_line.back() == '\r') m_line.pop_back();
    m_onLine(std::exchange(m_line, {}));
}

struct ProcessHandle::Shared {
    std::mutex mutex;
    pid_t pid = 0;
    uint64_t run = 0;      // counts the starts: a handle names one of them
    bool reaped = true;    // the child's process id is no longer ours
    bool running = false;  // started, end not yet delivered
    Event ended{true, true};
    Thread reader;

    // Reads until the output's end, or until the child has ended: a program
    // that it started may hold the pipe open long after, and what the child
    // wrote is in the pipe by its end. Then it reads what is there.
    void ReadOutput(int fd, const ChildProcess::LineHandler& onLine, const ChildProcess::EndHandler& onEnd) {
        LineSplitter splitter(onLine);
        ProcessEnd end;
        const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        bool childEnded = false;
        while (!childEnded) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {pidFd, POLLIN, 0}};
            int ready;
            {
                BlockingScope blocking;
                // Without a pidfd (an old kernel) the child's end is looked for now and then.
                ready = poll(fds, pidFd >= 0 ? 2 : 1, pidFd >= 0 ? -1 : 100);
            }
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                end.readError = errno;
                break;
            }
            childEnded = pidFd >= 0 ? (fds[1].revents & POLLIN) != 0 : HasEnded();
            if (fds[0].revents == 0) continue;
            if (!ReadAvailable(fd, splitter, end)) break;
        }
        if (childEnded) ReadAvailable(fd, splitter, end);
        if (pidFd >= 0) close(pidFd);
        close(fd);
        splitter.Finish();
        Reap(end);
        if (onEnd) onEnd(end);
        {
            std::lock_guard lock(mutex);
            running = false;
        }
        ended.Set();
    }

    // Reads what the pipe holds now (it does not wait); false at the
    // output's end or a failed read.
    static bool ReadAvailable(int fd, LineSplitter& splitter, ProcessEnd& end) {
        char buffer[1024];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                splitter.Feed(std::string_view(buffer, static_cast<size_t>(n)));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            if (n < 0) end.readError = errno;
            return false;
        }
    }

    // The child has ended (it is not reaped yet).
    bool HasEnded() const {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    }

    // The signal to the child of that start and its process group while it runs.
    bool Signal(int signal, uint64_t ofRun) {
        std::lock_guard lock(mutex);
        if (!running || reaped || run != ofRun) return false;
        kill(-pid, signal);
        kill(pid, signal);
        return true;
    }

    void Reap(ProcessEnd& end) {
        siginfo_t info{};
        {
            BlockingScope blocking;
            while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
            }
        }
        std::lock_guard lock(mutex);
        int status = 0;
        if (waitpid(pid, &status, 0) == pid) {
            if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
        }
        reaped = true;
    }
};

ChildProcess::ChildProcess() : m_state(std::make_shared<State>()) {}

ChildProcess::~ChildProcess() {
    Kill();
    Wait();
    m_state->reader.Join();
}

namespace {

// Spawns the program with stdin from /dev/null and stdout and stderr on
// outFd, in a process group of its own; 0 or an errno value.
int Spawn(const std::vector<std::string>& argv, int outFd, pid_t& pid) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    const int error = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

}  // namespace

int ChildProcess::Start(const std::vector<std::string>& argv, LineHandler onLine, EndHandler onEnd) {
    if (argv.empty() || argv[0].empty()) return EINVAL;
    State& s = *m_state;
    if (IsRunning()) return EBUSY;
    s.reader.Join();  // the reader of an earlier child has delivered its end

    int fds[2];
    // The reading end does not wait: the reader waits in poll.
    if (pipe2(fds, O_CLOEXEC) != 0) return errno;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    pid_t pid = 0;
    const int error = Spawn(argv, fds[1], pid);
    close(fds[1]);  // the child holds the only writing end now
    if (error != 0) {
        close(fds[0]);
        return error;
    }
    {
        std::lock_guard lock(s.mutex);
        s.pid = pid;
        ++s.run;
        s.reaped = false;
        s.running = true;
    }
    s.ended.Reset();
    if (!onLine) onLine = [](std::string) {};
    const int readFd = fds[0];
    s.reader.Start([&s, readFd, onLine = std::move(onLine), onEnd = std::move(onEnd)] {
        s.ReadOutput(readFd, onLine, onEnd);
    });
    return 0;
}

int ChildProcess::GetPid() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->pid;
}

bool ChildProcess::IsRunning() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

ProcessHandle ChildProcess::Handle() const {
    std::lock_guard lock(m_state->mutex);
    return ProcessHandle(m_state, m_state->run);
}

bool ChildProcess::Kill() { return Handle().Kill(); }

int ProcessHandle::GetPid() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->run == m_run ? m_state->pid : 0;
}

bool ProcessHandle::IsRunning() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->run == m_run && m_state->running;
}

bool ProcessHandle::Terminate() const { return Signal(SIGTERM); }
bool ProcessHandle::Kill() const { return Signal(SIGKILL); }
bool ProcessHandle::Signal(int signal) const { return m_state->Signal(signal, m_run); }

bool ChildProcess::Wait(int64_t timeoutMs) { return WaitFor(m_state->ended, timeoutMs); }

std::string SystemErrorText(int code) {
    char buffer[256];
    return strerror_r(code, buffer, sizeof buffer);
}

}  // namespace plat
