#include "conf/update/bootloader_rules.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>

#include "conf/KVHeronAppSettings.h"
#include "conf/adjust/calibration_codes.h"
#include "conf/files/factory_rules.h"
#include "conf/settings/DlgMessageSettings_rules.h"
#include "conf/update/IniFile.h"
#include "engine/KVComFile.h"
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
    if (!inBackup || IsLeftOutOfBackup(command, id) || IsPairOf(command, id, {{"XU", "M"}, {"RF", "d"}})) return true;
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

// --- What the device can take back -------------------------------------------

namespace {

bool IsPrintable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

bool IsBitString(const std::string& text, size_t minLength, size_t maxLength) {
    const std::string bits = RemoveAmpersands(text);
    return bits.size() >= minLength && bits.size() <= maxLength && bits.find_first_not_of("01") == std::string::npos;
}

bool IsWholeNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The dictionary's choices of a property: the unit ids that are not empty.
std::vector<std::string> ChoicesOf(const KVComProp& prop) {
    std::vector<std::string> choices;
    for (int id = 1; id <= prop.GetUnits().GetCount(); ++id)
        if (const KVComUnit* unit = prop.GetUnits().FindByID(id); unit && !unit->GetID().empty())
            choices.push_back(unit->GetID());
    return choices;
}

bool IsOneOfTheChoices(const std::vector<std::string>& choices, const std::string& value) {
    if (std::all_of(choices.begin(), choices.end(), IsWholeNumber)) {
        if (!IsWholeNumber(value) || value.size() > 9) return false;
        const auto number = [](const std::string& text) { return std::stol(text); };
        const auto [least, greatest] = std::minmax_element(
            choices.begin(), choices.end(), [&](const std::string& a, const std::string& b) { return number(a) < number(b); });
        return number(value) >= number(*least) && number(value) <= number(*greatest);
    }
    return std::find(choices.begin(), choices.end(), value) != choices.end();
}

std::string PlaceOf(const BackupFault& fault) { return "[" + fault.command + "] " + fault.propertyId; }

// The section and key of the file's last line when the file does not end
// with a line end (a write cut off); nullopt when it does.
std::optional<BackupFault> CutOffLine(const std::string& bytes) {
    if (bytes.empty() || bytes.back() == '\n' || bytes.back() == '\r') return std::nullopt;
    const auto trimmed = [](std::string text) {
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos) return std::string();
        const size_t last = text.find_last_not_of(" \t\r");
        return text.substr(first, last - first + 1);
    };
    BackupFault fault{BackupFault::CutOff, "", ""};
    std::string lastLine;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = trimmed(bytes.substr(start, end - start));
        if (end == bytes.size()) lastLine = line;
        else if (line.size() > 1 && line.front() == '[' && line.back() == ']') fault.command = line.substr(1, line.size() - 2);
        start = end + 1;
    }
    if (const size_t equals = lastLine.find('='); equals != std::string::npos && !fault.command.empty())
        fault.propertyId = trimmed(lastLine.substr(0, equals));
    return fault;
}

}  // namespace

bool IsDecimalNumber(const std::string& text) {
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') digits = true;
        else if (text[i] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

std::optional<DeviceNumberRange> DeviceNumberRangeOf(const std::string& command, const std::string& id) {
    constexpr double kAny = std::numeric_limits<double>::infinity();
    if (IsPairOf(command, id, {{"XU", "I"}, {"WU", "A"}, {"WU", "I"}, {"TU", "I"}, {"RU", "I"}, {"IU", "I"},
                               {"IU", "A"}, {"SU", "I"}, {"IP", "A"}}))
        return DeviceNumberRange{0, 3600};
    if (command == "WU" && id == "D") return DeviceNumberRange{-180, 180};
    if (command == "RU" && IsOneOf(id, {"X", "Y"})) return DeviceNumberRange{100, 65535};
    if (command == "SU" && id.size() == 2 && (id[0] == 'L' || id[0] == 'H') && id[1] >= '1' && id[1] <= '5')
        return DeviceNumberRange{0, 35};
    if (IsPairOf(command, id, {{"IS", "G"}, {"IA", "G"}, {"IA", "L"}, {"IB", "G"}})) return DeviceNumberRange{0, kAny};
    if (command == "RF" && IsOneOf(id, {"p", "n"})) return DeviceNumberRange{0, 2.55};
    if (command == "SF" && IsOneOf(id, {"h", "m", "l"})) return DeviceNumberRange{-100, 100};
    if (command == "SF" && id == "t") return DeviceNumberRange{-50, 60};
    if ((command == "XF" && IsOneOf(id, {"1", "2", "3"})) ||
        (command == "WF" && IsOneOf(id, {"0", "1", "2", "3", "4", "5", "a", "b", "u", "v", "x", "y", "d", "f"})) ||
        (command == "IF" && IsOneOf(id, {"1", "2", "3", "4", "5"})) || (command == "SF" && id == "b"))
        return DeviceNumberRange{-kAny, kAny};
    return std::nullopt;
}

bool IsValueTheDeviceCanTake(const std::string& command, const KVComProp& prop, const std::string& value) {
    const std::string& id = prop.GetID();
    if (!IsPrintable(value) || !IsSafeRequestValue(value)) return false;
    if (command == "XF" && id == "n") return IsSerialNumberForm(value);
    if (value.empty()) return true;
    if (IsSelectionCommand(command) && id == "R") return IsBitString(value, kSelectionLength, kSelectionLength);
    if (command == "XF" && id == "f") return IsBitString(value, 1, kSelectionLength);
    if (const std::vector<std::string> choices = ChoicesOf(prop); !choices.empty())
        return IsOneOfTheChoices(choices, value);
    if (const std::optional<DeviceNumberRange> range = DeviceNumberRangeOf(command, id)) {
        if (!IsDecimalNumber(value)) return false;
        const double number = std::strtod(value.c_str(), nullptr);
        return number >= range->min && number <= range->max;
    }
    return true;
}

BackupFault FindBackupFault(const std::string& path, const CKVComList& dictionary) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {BackupFault::NoFile, "", ""};
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (std::optional<BackupFault> cut = CutOffLine(bytes)) return *cut;
    CIniFile file(path);
    for (const auto& [code, id] : {std::pair{"XF", "n"}, std::pair{"XU", "M"}})
        if (!file.HasKey(id, code)) return {BackupFault::Missing, code, id};
    for (const std::string& code : RestoreCommandOrder()) {
        const KVComCommand* command = dictionary.FindByName(code);
        for (int id = 1; command && id <= command->GetPropCount(); ++id) {
            const KVComProp* prop = command->GetProps().FindByID(id);
            if (!prop || !file.HasKey(prop->GetID(), code)) continue;
            if (!IsValueTheDeviceCanTake(code, *prop, file.GetString(prop->GetID(), code)))
                return {BackupFault::BadValue, code, prop->GetID()};
        }
    }
    return {};
}

std::string BackupFaultText(const std::string& path, const BackupFault& fault) {
    std::string why;
    switch (fault.kind) {
    case BackupFault::Missing: why = "it holds no " + PlaceOf(fault); break;
    case BackupFault::CutOff:
        why = fault.propertyId.empty() ? "its last line is cut off" : "its line of " + PlaceOf(fault) + " is cut off";
        break;
    case BackupFault::BadValue: why = "the device cannot take its value of " + PlaceOf(fault); break;
    default: break;
    }
    return "The settings backup file " + plat::ShownPath(path) + " cannot be restored: " + why +
           ".\nNothing of it is written to the device.";
}

bool SerialNumbersDiffer(const std::string& fileSerial, const std::string& deviceSerial) {
    return !deviceSerial.empty() && deviceSerial != fileSerial;
}

std::string RestoreQuestionText(const std::string& fileSerial, const std::string& deviceSerial) {
    std::string text = "Restore the configuration/calibration settings of unit S/N " + fileSerial + " to the device";
    if (deviceSerial.empty()) return text;
    text += "\nThe connected device reported S/N " + deviceSerial + ".";
    if (SerialNumbersDiffer(fileSerial, deviceSerial)) text += "\nSerial numbers do not match.";
    return text;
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

std::string LoaderErrorQuestion(const std::string& errorLine) {
    return "An error occured during the software update. Check that the BSL cable is properly connected.\n" +
           errorLine + "\nDo you want to try programming again?";
}

namespace {

// The first entry of the folder whose name equals name in any case (the
// exact name first) and that `fits`; empty when none.
std::string FindEntryOfAnyCase(const std::string& folder, const std::string& name,
                               const std::function<bool(const std::filesystem::path&)>& fits) {
    std::error_code error;
    const std::filesystem::path place = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    if (const auto exact = place / name; std::filesystem::exists(std::filesystem::symlink_status(exact, error)) &&
                                         fits(exact))
        return exact.string();
    const auto sameName = [&](const std::string& other) {
        return other.size() == name.size() &&
               std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (std::filesystem::directory_iterator it(place, error), end; !error && it != end; it.increment(error)) {
        if (sameName(it->path().filename().string()) && fits(it->path())) return it->path().string();
    }
    return {};
}

bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string FindFileOfAnyCase(const std::string& folder, const std::string& name) {
    return FindEntryOfAnyCase(folder, name, IsRegularFile);
}

std::string FindNonFileOfAnyCase(const std::string& folder, const std::string& name) {
    return FindEntryOfAnyCase(folder, name, [](const std::filesystem::path& path) { return !IsRegularFile(path); });
}

std::string NotAFileText(const std::string& path) {
    std::error_code error;
    return plat::ShownPath(path) + (std::filesystem::is_directory(path, error) ? " is a folder" : " is not a file");
}

std::string FindPatchFile(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        if (std::string path = FindFileOfAnyCase(folder, kPatchFileName); !path.empty()) return path;
    return {};
}

std::string PatchNotFoundText(const std::vector<std::string>& folders) {
    std::string text = std::string("The loader's ") + kPatchFileName + " was not found. It is looked for in:";
    for (const std::string& folder : folders) {
        text += "\n" + plat::ShownPath(folder);
        if (const std::string other = FindNonFileOfAnyCase(folder, kPatchFileName); !other.empty())
            text += " (" + NotAFileText(other) + ")";
    }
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
