/*
 * Starts the child and turns its callbacks into window messages. Texts and the handle travel as
 * raw heap pointers, so ownership passes to the receiver only when PostMessage succeeds; on
 * failure the sender frees them. Run and the end handler may let go in either order.
 */
#include "conf/update/ProcessRunner.h"

#include "conf/KVHeronApp.h"
#include "platform/message.h"

using namespace plat;

CProcessRunner::CProcessRunner(std::vector<std::string> argv, HWND target, int32_t runnerId)
    : m_argv(std::move(argv)), m_target(target), m_runnerId(runnerId) {}

int CProcessRunner::Run() {
    int error = m_child.Start(
        m_argv, [this](std::string line) { PostLine(std::move(line)); },
        [this](const ProcessEnd& end) {
            // The end is posted before the hold is let go, because the runner may be deleted once
            // both holds are gone. For the same reason no member may be used after Release.
            PostFinished(end.readError);
            Release();
        });
    if (error != 0) {
        PostFinished(error);
        delete this;
        return 0;
    }
    auto* handle = new ProcessHandle(m_child.Handle());
    if (!PostMessage(m_target, UPM_PROCESS_HANDLE, reinterpret_cast<WPARAM>(handle), m_runnerId)) delete handle;
    Release();
    return 1;
}

void CProcessRunner::Release() {
    // The child process object may not go inside its own handler: the GUI
    // thread deletes it.
    if (--m_holds == 0) PostTask([this] { delete this; });
}

void CProcessRunner::PostLine(std::string line) {
    auto* text = new std::string(std::move(line));
    if (!PostMessage(m_target, UPM_LINE, reinterpret_cast<WPARAM>(text), m_runnerId)) delete text;
}

void CProcessRunner::PostFinished(int code) {
    PostMessage(m_target, UPM_FINISHED, static_cast<WPARAM>(code), m_runnerId);
}

std::string GetErrorText(int code) { return SystemErrorText(code); }
