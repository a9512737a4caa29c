#include "platform/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/folders.h"
#include "platform/ini.h"

namespace plat {

namespace {

std::string g_profileName;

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
    const std::string text = GetPrivateProfileString(section, entry, "", file);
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
    return file.empty() ? std::string(def) : GetPrivateProfileString(section, entry, def, file);
}

bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) {
    const std::string file = GetProfileFilePath();
    if (file.empty()) return false;
    return WritePrivateProfileString(section, entry, QuoteIniValue(value), file);
}

}  // namespace plat
