// Help: every help call of the programs (the HTML Help calls and the
// framework's help commands) goes to HtmlHelp with the file and topic.
// The file part is what comes before "::" ("KVRconf.chm::/popups.txt"
// names KVRconf.chm), with '\' read as '/' and relative to the current
// folder. When that file exists it is opened with the desktop's viewer;
// otherwise nothing happens. No help file ships with the programs.
//
// Tests install a HelpRecorder: calls are recorded and nothing is opened.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

// Commands of the HTML Help calls.
enum : UINT {
    HH_DISPLAY_TOPIC = 0x0000,
    HH_HELP_FINDER = 0x0000,
    HH_DISPLAY_TOC = 0x0001,
    HH_HELP_CONTEXT = 0x000F,
    HH_TP_HELP_CONTEXTMENU = 0x0010,
    HH_TP_HELP_WM_HELP = 0x0011,
};
// Commands of the framework's help calls (WinHelp form).
enum : UINT { HELP_CONTEXT = 0x0001, HELP_CONTEXTPOPUP = 0x0008, HELP_FINDER = 0x000B };

// Opens the help file of `file`; `command` and `data` (a topic id, or a
// control-to-topic table for the popup commands) are recorded but a desktop
// viewer only shows the file. Returns true when the file was handed to the
// viewer.
bool HtmlHelp(HWND owner, const std::string& file, UINT command, uintptr_t data);

// The file that a help path names: the part before "::", '\' as '/'.
std::string HelpFilePath(const std::string& file);

struct HelpCall {
    std::string file;   // as given
    std::string path;   // HelpFilePath(file)
    UINT command = 0;
    uintptr_t data = 0;
    bool exists = false;
};

class HelpRecorder {
public:
    HelpRecorder();
    ~HelpRecorder();
    HelpRecorder(const HelpRecorder&) = delete;
    HelpRecorder& operator=(const HelpRecorder&) = delete;
    const std::vector<HelpCall>& Calls() const { return m_calls; }

private:
    friend bool HtmlHelp(HWND, const std::string&, UINT, uintptr_t);
    std::vector<HelpCall> m_calls;
};

}  // namespace plat
