// CProcessRunner: runs an external console program (the firmware loader) as
// a child process and posts its output to a window, line by line:
//   UPM_PROCESS_HANDLE (new plat::ProcessHandle*, runner id)
//                                               once, right after the start; the
//                                               receiver deletes the handle, and
//                                               may stop the child through it
//   UPM_LINE (new std::string*, runner id)      each line, without its line end;
//                                               the receiver deletes the text
//   UPM_FINISHED (error code, runner id)        once at the end: 0 for a normal
//                                               end, else an errno value
// The program is started from an argument vector, never through a shell, so
// no file or port name given by the user can change what runs. A runner is
// made on the heap and owns itself from Run on; it is deleted on the GUI
// thread after its end has been posted. Lines for a window that no longer
// exists are dropped (and freed), and so is the handle.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/types.h"

class CProcessRunner {
public:
    CProcessRunner(std::vector<std::string> argv, plat::HWND target, int32_t runnerId);
    CProcessRunner(const CProcessRunner&) = delete;
    CProcessRunner& operator=(const CProcessRunner&) = delete;

    // 1 when the child runs (its lines and end follow as messages); 0 when it
    // could not be started, after UPM_FINISHED (error code) was posted. The
    // runner no longer belongs to the caller either way.
    int Run();

private:
    ~CProcessRunner() = default;
    void PostLine(std::string line);
    void PostFinished(int code);
    // Run and the end handler each hold the runner; the last to let go
    // deletes it on the GUI thread.
    void Release();

    std::vector<std::string> m_argv;
    plat::HWND m_target;
    int32_t m_runnerId;
    std::atomic<int> m_holds{2};
    plat::ChildProcess m_child;
};

// The system's one-line text for an error code of UPM_FINISHED.
std::string GetErrorText(int code);
