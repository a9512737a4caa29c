// The programs' settings store, in place of the registry: one INI file per
// program, <settings folder>/<profile name>.ini, e.g. ~/.config/KVR/KVRConf.ini,
// with the sections that the callers name. Integers are stored as decimal text.
//
// Reads never change the file. A value that cannot be read (file unreadable,
// key missing, an integer that is not decimal text) gives the caller's default.
// Writes go through the INI writer (ini.h): they replace the file by rename, so
// an interrupted write loses nothing that was stored, and they fail (returning
// false, the file untouched) on a file that exists but cannot be read.
// String values round-trip exactly: a value with blanks at either end or a
// leading quote is written in double quotes, which the INI rules remove again.
// A value whose write fails for the file's sake (a read-only settings folder)
// is kept in memory and read from there for the rest of the run, the file
// left as it is: the program goes on with the defaults it could not store.
// The file is parsed once and read again only when it changed on disk
// (ini.h), so a read costs a look at the file's stamp.
//
// What the user is to hear of, once per run, file and cause, is kept as a
// SettingsProblem: a settings file that is ignored (it exists but cannot be
// read, it stands for no regular file, such as a named pipe, which is never
// opened in a way that could wait, it is larger than an INI file may be, or
// its lines end in CR alone; it reads as empty), and a
// change that could not be written (a full disk, a read-only or immutable
// file or folder, a file that is not INI text). The store goes on either way.
//
// The store belongs to the GUI thread; CheckSettingsFile and the problems
// may be met on any thread (a port opened elsewhere reads the ports file).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.h"

namespace plat {

// Selects the program's store by name ("KVRConf", "KVRMonitor"). Until a name
// is set, reads give their defaults and writes fail.
void SetProfileName(const std::string& name);
const std::string& GetProfileName();

// The folder of the settings files: $XDG_CONFIG_HOME/KVR (default
// ~/.config/KVR), created when missing. Other files beside the settings (the
// serial ports file "ports.ini") go here too.
std::string GetSettingsFolder();
// The selected store's file; empty while no name is set.
std::string GetProfileFilePath();

int GetProfileInt(std::string_view section, std::string_view entry, int def);
bool WriteProfileInt(std::string_view section, std::string_view entry, int value);
std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view def = "");
bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);
// Writes the values in one write of the file: all of them or, when that
// fails, none (each then kept in memory as a single write's value is).
bool WriteProfileStrings(std::string_view section, const IniEntries& entries);

struct SettingsProblem {
    std::string file;     // the settings file, the system's bytes
    bool ignored = false; // the file is ignored; else a change was not written into it
    std::string reason;   // why, as IniFaultText says it
    // "The settings file <file> is ignored: <reason>. ..." or "A setting could
    // not be saved in <file>: <reason>. ...", the path through ShownPath for a
    // box, or as it is for a log.
    std::string BoxText() const;
    std::string LogText() const;
    bool operator==(const SettingsProblem&) const = default;
};

// Each new problem goes to the handler at once, from inside the read or
// write that met it (a handler that shows a box posts it). Problems met while
// no handler is set wait for TakeSettingsProblems or the next handler set.
void SetSettingsProblemHandler(std::function<void(const SettingsProblem&)> handler);
std::vector<SettingsProblem> TakeSettingsProblems();
// Looks at a settings file beside the store (the ports file) as every read
// of the store looks at its own: one that is ignored becomes a problem, and
// the result is true; its settings are not to be used.
bool CheckSettingsFile(const std::string& file);
// Forgets which problems were told (tests: a new run).
void ResetSettingsProblems();

}  // namespace plat
