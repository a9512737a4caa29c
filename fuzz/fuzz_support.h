// What every fuzz target sets up around the code that it drives: a
// temporary folder for the files it writes (the engine's logs, a daily data
// file, an INI file), removed when the target ends, and the message core on
// the virtual clock with this thread as the GUI thread and every message box
// answered from a script.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "platform/clock.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/thread.h"

namespace fuzz {

// A folder of its own under the system's temporary folder (under /dev/shm
// when there is one: the targets write a file an input).
class TempFolder {
public:
    TempFolder() {
        const std::filesystem::path base =
            ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kvr-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The logs (XDG_STATE_HOME) go to a temporary folder; the clock is virtual;
// boxes are recorded and answered with their default. Lives as long as the
// target runs.
struct Environment {
    TempFolder home;
    plat::MessageBoxScript boxes;
    Environment() {
        ::setenv("XDG_STATE_HOME", home.Path().c_str(), 1);
        plat::UseVirtualClock();
        plat::SetGuiThread();
        plat::ResetMessageCore();
    }
};

}  // namespace fuzz
