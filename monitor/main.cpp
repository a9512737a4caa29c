// KVRMonitor, the online monitor: lists, logs and copies every line that
// the transmitter sends on its serial line.
#include "monitor/KVRMonitorApp.h"
#include "platform/info_options.h"

namespace {

// Constructed before main runs. main does not name it when it hands control to AfxWinMain.
CKVRMonitorApp theApp;

constexpr const char kUsage[] =
    "Usage: KVRMonitor [/nologo]\n"
    "       KVRMonitor --help | --version\n"
    "\n"
    "The online monitor of the KVR weather transmitter: it lists every line that\n"
    "the transmitter sends on the serial port of its settings, with date and\n"
    "time, and can append the lines to a daily data file YYYYMMDD.txt in the\n"
    "working folder.\n"
    "\n"
    "  /nologo, -nologo  start without the splash window\n"
    "  --help            print this help and end\n"
    "  --version         print the version and end\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/KVR/KVRMonitor.ini (default ~/.config/KVR/)\n"
    "Ports:    $XDG_CONFIG_HOME/KVR/ports.ini, section [Ports], COMn=/dev/...\n"
    "Log:      $XDG_STATE_HOME/KVR/ (default ~/.local/state/KVR/)\n"
    "A serial port needs the group dialout (sudo adduser $USER dialout).\n"
    "More in the manual page KVRMonitor(1) and in the program's help (F1).\n";

// KVR_VERSION is joined to its neighbours at compile time, so it must be defined as a string
// literal.
constexpr const char kVersion[] =
    "KVRMonitor " KVR_VERSION " (Norlume Online Monitor, Version 2.3)\n"
    "Copyright (C) 2012 Norlume\n";

}  // namespace

int main(int argc, char** argv) {
    // The test is whether there is an answer, not its value, so a status of 0 also ends the
    // program here, before AfxWinMain is reached.
    if (const auto status = plat::AnswerBeforeDisplay(argc, argv, kUsage, kVersion)) return *status;
    // Chosen before AfxWinMain takes over, since that call returns only with the program's exit
    // status.
    plat::UseQtEventDispatcher();  // the monitor has no file dialogs
    return plat::AfxWinMain(argc, argv, KVR_APP_ID);
}
