#include "platform/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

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

// --- Problems ---------------------------------------------------------------

// The ports file is also looked at where a port opens, which may be off the
// GUI thread: the record of problems has a lock of its own, and the handler
// is called outside it.
struct Problems {
    std::mutex mutex;
    std::set<std::tuple<std::string, IniFault::Kind, int>> told;  // file and cause
    std::vector<SettingsProblem> waiting;                          // while no handler is set
    std::function<void(const SettingsProblem&)> handler;
};

Problems& GetProblems() {
    static Problems problems;
    return problems;
}

// A settings file whose settings are not used: it cannot be read, stands for
// no regular file or is too large (it reads as empty), or its lines end in CR
// alone (it reads as one line, in which no setting is found, and no write
// may touch it).
bool IsIgnoring(const IniFault& fault) {
    switch (fault.kind) {
    case IniFault::Unreadable:
    case IniFault::NotAFile:
    case IniFault::TooLarge: return true;
    case IniFault::NotIniText: return fault.error == IniDocument::CrAlone;
    default: return false;
    }
}

std::string ReasonText(const IniFault& fault) {
    if (fault.kind == IniFault::NotIniText && IsIgnoring(fault))
        return IniFlawText(static_cast<IniDocument::Flaw>(fault.error));
    return IniFaultText(fault);
}

// Tells the problem unless this cause of this file was told in this run.
void Tell(const std::string& file, const IniFault& fault) {
    Problems& problems = GetProblems();
    SettingsProblem problem{file, IsIgnoring(fault), ReasonText(fault)};
    std::function<void(const SettingsProblem&)> handler;
    {
        std::lock_guard lock(problems.mutex);
        if (!problems.told.insert({file, fault.kind, fault.error}).second) return;
        if (!problems.handler) {
            problems.waiting.push_back(std::move(problem));
            return;
        }
        handler = problems.handler;
    }
    handler(problem);
}

// The settings file of the store without making its folder: a read needs none.
std::string StoreFileToRead() {
    if (g_profileName.empty()) return {};
    return GetConfigFolder() + "/KVR/" + g_profileName + ".ini";
}

// The text of a value: the kept one, else the file's. A file that is ignored
// is told.
std::string ReadValue(const std::string& file, std::string_view section, std::string_view entry, std::string_view def) {
    const auto kept = Kept().find(KeptKeyOf(file, section, entry));
    if (kept != Kept().end()) return kept->second;
    if (CheckSettingsFile(file)) return std::string(def);
    return GetPrivateProfileString(section, entry, def, file);
}

std::string ProblemText(const SettingsProblem& problem, const std::string& shownFile) {
    if (problem.ignored)
        return Format("The settings file %s is ignored: %s. Its settings are not used, and changes are kept only "
                      "until the program ends.",
                      shownFile.c_str(), problem.reason.c_str());
    return Format("A setting could not be saved in %s: %s. The change is kept only until the program ends.",
                  shownFile.c_str(), problem.reason.c_str());
}

}  // namespace

std::string SettingsProblem::BoxText() const { return ProblemText(*this, ShownPath(file)); }
std::string SettingsProblem::LogText() const { return ProblemText(*this, file); }

void SetSettingsProblemHandler(std::function<void(const SettingsProblem&)> handler) {
    Problems& problems = GetProblems();
    std::vector<SettingsProblem> waiting;
    {
        std::lock_guard lock(problems.mutex);
        problems.handler = handler;
        if (handler) waiting = std::exchange(problems.waiting, {});
    }
    for (const SettingsProblem& problem : waiting) handler(problem);
}

std::vector<SettingsProblem> TakeSettingsProblems() {
    Problems& problems = GetProblems();
    std::lock_guard lock(problems.mutex);
    return std::exchange(problems.waiting, {});
}

bool CheckSettingsFile(const std::string& file) {
    const IniFault fault = CheckIniFile(file);
    if (!IsIgnoring(fault)) return false;
    Tell(file, fault);
    return true;
}

void ResetSettingsProblems() {
    Problems& problems = GetProblems();
    std::lock_guard lock(problems.mutex);
    problems.told.clear();
    problems.waiting.clear();
}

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
    const std::string file = StoreFileToRead();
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
    const std::string file = StoreFileToRead();
    return file.empty() ? std::string(def) : ReadValue(file, section, entry, def);
}

bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) {
    return WriteProfileStrings(section, {{std::string(entry), std::string(value)}});
}

bool WriteProfileStrings(std::string_view section, const IniEntries& entries) {
    const std::string file = GetProfileFilePath();
    if (file.empty()) return false;
    IniEntries quoted;
    for (const auto& [entry, value] : entries) quoted.emplace_back(entry, QuoteIniValue(value));
    if (WritePrivateProfileStrings(section, quoted, file)) {
        for (const auto& entry : entries) Kept().erase(KeptKeyOf(file, section, entry.first));
        return true;
    }
    const IniFault fault = GetLastIniWriteFault();
    if (fault.kind == IniFault::BadText) return false;  // no value of the file: neither kept nor told
    for (const auto& [entry, value] : entries) Kept()[KeptKeyOf(file, section, entry)] = value;
    // A file that is ignored is the cause, told once for reads and writes.
    const IniFault read = CheckIniFile(file);
    Tell(file, IsIgnoring(read) ? read : fault);
    return false;
}

}  // namespace plat
