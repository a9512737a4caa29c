#include "conf/update/bootloader_rules.h"

#include <algorithm>
#include <utility>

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

bool IsKeptFromSending(const std::string& command, const std::string& id, const std::string& value) {
    if (IsPairOf(command, id,
                 {{"XF", "t"}, {"XU", "V"}, {"XU", "N"}, {"WF", "g"}, {"WF", "l"}, {"WF", "t"}, {"RF", "d"},
                  {"RF", "f"}, {"SF", "t"}, {"XU", "M"}}))
        return true;
    return value.empty() && IsPairOf(command, id, {{"SF", "b"}, {"IF", "3"}, {"IF", "5"}, {"XU", "I"}});
}

bool IsSentByFinalStep(const std::string& command, const std::string& id) {
    return command == "XU" && IsOneOf(id, {"A", "C", "M"});
}

bool IsFactoryGroup(const std::string& command) { return IsOneOf(command, {"XF", "WF", "TF", "RF", "IF", "SF"}); }

bool IsSettingsGroup(const std::string& command) {
    return IsOneOf(command, {"XU", "WU", "TU", "RU", "IU", "SU", "IS", "IP", "IA", "IB"});
}

bool IsValidProtocolLetter(const std::string& letter) {
    return IsOneOf(letter, {"S", "P", "p", "A", "a", "V", "v", "W", "w", "N", "Q", "T", "R"});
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
