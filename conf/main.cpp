// KVRConf, the configuration program.
#include "conf/KVHeronApp.h"
#include "platform/info_options.h"

namespace {

// Nothing in main refers to this object, because AfxWinMain finds the application by itself.
// Constructed as a global, it exists before main runs, so it has to stay although it looks unused.
CKVHeronApp theApp;

constexpr const char kUsage[] =
    "Usage: KVRConf [/nologo] [FILE]\n"
    "       KVRConf --help | --version\n"
    "\n"
    "The configuration program of the KVR weather transmitter: it connects on the\n"
    "serial port of its settings, identifies the transmitter, shows its live\n"
    "measurements, and changes, adjusts and updates it from its menus.\n"
    "\n"
    "  /nologo, -nologo  start without the splash window\n"
    "  FILE              open FILE as the program's document, which holds nothing\n"
    "                    (a file that cannot be read ends the program)\n"
    "  --help            print this help and end\n"
    "  --version         print the version and end\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/KVR/KVRConf.ini (default ~/.config/KVR/)\n"
    "Ports:    $XDG_CONFIG_HOME/KVR/ports.ini, section [Ports], COMn=/dev/...\n"
    "Logs:     $XDG_STATE_HOME/KVR/ (default ~/.local/state/KVR/)\n"
    "A serial port needs the group dialout (sudo adduser $USER dialout).\n"
    "More in the manual page KVRConf(1) and in the program's help (F1).\n";

constexpr const char kVersion[] =
    "KVRConf " KVR_VERSION " (Norlume Configuration Tool, Version 2.62 r.3)\n"
    "Copyright (C) 2012 Norlume\n";

}  // namespace

int main(int argc, char** argv) {
    // The test asks whether there is a status, not what it is: a status of 0 also ends the program
    // here. Without one, the start goes on to the display, so the help and the version can be
    // printed on a machine that has none.
    if (const auto status = plat::AnswerBeforeDisplay(argc, argv, kUsage, kVersion)) return *status;
    return plat::AfxWinMain(argc, argv, KVR_APP_ID);
}
