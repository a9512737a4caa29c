#include "platform/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <tuple>

#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace plat {

namespace {

std::string g_profileName;

// Values whose write to the file failed (a read-only settings folder), by
// file, section and entry (names without regard to case, as in the file):
// reads take them from here for the rest of the run, and the file is left
// as it is.
using KeptKey = std::tuple<std::string, std::string, std::string>;
std::map<KeptKey, std::string>& Kept() {
    static std::map<KeptKey, std::string> kept;
    return kept;
}

KeptKey KeptKeyOf(const std::string& file, std::string_view section, std::string_view entry) {
    return {file, ToLower(Trim(section)), ToLower(Trim(entry))};
}

// A value the file could hold: a write of it fails only for the file's sake.
bool IsStorable(std::string_view section, std::string_view entry, std::string_view value) {
    const auto oneLine = [](std::string_view t) {
        return t.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
    };
    return oneLine(section) && oneLine(entry) && oneLine(value) && !Trim(entry).empty() &&
           entry.find('=') == std::string_view::npos;
}

// The text of a value: the kept one, else the file's.
std::string ReadValue(const std::string& file, std::string_view section, std::string_view entry, std::string_view def) {
    const auto kept = Kept().find(KeptKeyOf(file, section, entry));
    if (kept != Kept().end()) return kept->second;
    return GetPrivateProfileString(section, entry, def, file);
}

}  // namespace

void SetProfileName(const std::string& name) {
    const bool usable = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                        name.find('\0') == std::string::npos;
    g_profileName = usable ? name : std::string();
}

const std::string& GetProfileName() { return g_profileName; }

std::string GetSettingsFolder() {
    const std::string folder = GetConfigFolder() + "/KVR";
    MakeFolders(folder);
    return folder;
}

std::string GetProfileFilePath() {
    if (g_profileName.empty()) return {};
    return GetSettingsFolder() + "/" + g_profileName + ".ini";
}

int GetProfileInt(std::string_view section, std::string_view entry, int def) {
    const std::string file = GetProfileFilePath();
    if (file.empty()) return def;
    const std::string text = ReadValue(file, section, entry, "");
    if (text.empty()) return def;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return def;
    return static_cast<int>(value);
}

bool WriteProfileInt(std::string_view section, std::string_view entry, int value) {
    return WriteProfileString(section, entry, std::to_string(value));
}

std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view def) {
    const std::string file = GetProfileFilePath();
    return file.empty() ? std::string(def) : ReadValue(file, section, entry, def);
}

bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) {
    const std::string file = GetProfileFilePath();
    if (file.empty()) return false;
    const KeptKey key = KeptKeyOf(file, section, entry);
    if (WritePrivateProfileString(section, entry, QuoteIniValue(value), file)) {
        Kept().erase(key);
        return true;
    }
    if (IsStorable(section, entry, value)) Kept()[key] = std::string(value);
    return false;
}

}  // namespace plat
