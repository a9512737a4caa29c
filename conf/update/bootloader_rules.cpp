#include "conf/update/bootloader_rules.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "conf/KVHeronAppSettings.h"
#include "conf/files/factory_rules.h"
#include "platform/text.h"

namespace {

bool IsOneOf(const std::string& text, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* item) { return text == item; });
}

using Pair = std::pair<const char*, const char*>;

bool IsPairOf(const std::string& command, const std::string& id, std::initializer_list<Pair> pairs) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) { return command == p.first && id == p.second; });
}

}  // namespace

const std::vector<std::string>& BackupCommandOrder() {
    static const std::vector<std::string> order = {"XF", "WF", "RF", "IF", "SF", "XU", "WU", "TU",
                                                   "RU", "IU", "SU", "IS", "IP", "IA", "IB"};
    return order;
}

const std::vector<std::string>& RestoreCommandOrder() {
    static const std::vector<std::string> order = {"XF", "WF", "RF", "IF", "SF", "WU", "TU", "RU",
                                                   "IU", "SU", "IS", "IP", "IA", "IB", "XU"};
    return order;
}

bool IsLeftOutOfBackup(const std::string& command, const std::string& id) {
    return IsPairOf(command, id,
                    {{"WF", "g"}, {"WF", "l"}, {"WF", "t"}, {"RF", "t"}, {"RF", "f"}, {"SF", "t"}, {"XU", "N"},
                     {"XU", "V"}, {"XF", "t"}});
}

bool IsKeptFromSending(const std::string& command, const std::string& id, const std::string& value, bool inBackup) {
    if (!inBackup || IsLeftOutOfBackup(command, id) || (command == "XU" && id == "M")) return true;
    return value.empty() && IsPairOf(command, id, {{"SF", "b"}, {"IF", "3"}, {"IF", "5"}, {"XU", "I"}});
}

bool IsSentByFinalStep(const std::string& command, const std::string& id) {
    return command == "XU" && IsOneOf(id, {"A", "C", "M"});
}

bool IsFactoryGroup(const std::string& command) {
    return std::any_of(std::begin(kFactoryGroups), std::end(kFactoryGroups),
                       [&](const char* code) { return command == code; });
}

bool IsSettingsGroup(const std::string& command) {
    return IsOneOf(command, {"XU", "WU", "TU", "RU", "IU", "SU", "IS", "IP", "IA", "IB"});
}

bool IsValidProtocolLetter(const std::string& letter) {
    return IsOneOf(letter, {"S", "P", "p", "A", "a", "V", "v", "W", "w", "N", "Q", "T", "R"});
}

bool IsRunnableProgram(const std::string& program) {
    const auto runnable = [](const std::string& path) {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
    };
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return runnable(program);
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (runnable((folder.empty() ? std::string(".") : folder) + "/" + program)) return true;
        start = end + 1;
    }
    return false;
}

std::string LoaderProgramFault(const std::string& program, const std::string& settingsFile) {
    if (IsRunnableProgram(program)) return {};
    const std::string how = std::string("\nSet \"") + kLoaderProgramSetting + "\" in the section [" + kSettingsSection +
                            "] of " + plat::ShownPath(settingsFile) + " to the path of the firmware loader program.";
    if (program.empty()) return std::string("No firmware loader program is set (\"") + kLoaderProgramSetting + "\")." + how;
    return "The firmware loader program \"" + plat::ShownPath(program) + "\" set in \"" + kLoaderProgramSetting +
           "\" does not exist or cannot be run." + how;
}

std::vector<std::string> LoaderArguments(const std::string& portName, const std::string& firmwarePath) {
    return {"-c" + portName, "-m20", firmwarePath};
}

std::string LoaderCommandLineText(const std::string& program, const std::string& portName,
                                  const std::string& firmwarePath) {
    return program + " -c" + portName + " -m20 \"" + firmwarePath + "\"";
}

bool IsProgrammingCompletedLine(const std::string& line) { return line == "Programming completed!"; }

bool IsLoaderErrorLine(const std::string& line) { return line.rfind("ERROR:", 0) == 0; }

std::string FindFileOfAnyCase(const std::string& folder, const std::string& name) {
    std::error_code error;
    const std::filesystem::path place = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    if (const auto exact = place / name; std::filesystem::is_regular_file(exact, error)) return exact.string();
    const auto sameName = [&](const std::string& other) {
        return other.size() == name.size() &&
               std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (std::filesystem::directory_iterator it(place, error), end; !error && it != end; it.increment(error)) {
        if (sameName(it->path().filename().string()) && it->is_regular_file(error)) return it->path().string();
    }
    return {};
}

std::string FindPatchFile(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        if (std::string path = FindFileOfAnyCase(folder, kPatchFileName); !path.empty()) return path;
    return {};
}

std::string PatchNotFoundText(const std::vector<std::string>& folders) {
    std::string text = std::string("The loader's ") + kPatchFileName + " was not found. It is looked for in:";
    for (const std::string& folder : folders) text += "\n" + plat::ShownPath(folder);
    return text + "\nPut " + kPatchFileName + " into one of these folders and repeat the update procedure.";
}

std::string FolderOfPath(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool HasFirmwareExtension(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".txt") == 0;
}

std::string DeviceIdOfSerial(const std::string& serial) {
    return serial.size() > 4 ? serial.substr(serial.size() - 4) : serial;
}
