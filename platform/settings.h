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
//
// The store belongs to the GUI thread.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace plat
