/*
 * Holds the decisions and message texts for backing up and restoring device settings and for
 * running the firmware loader. The backup side works on command codes and property ids: the order
 * lists drive the checks of a dictionary or a backup file, and small predicates tell which values
 * are left out or held back. The loader side finds the program and its patch file, builds the
 * arguments and classifies output lines. Functions that look for a fault return a value that a
 * matching text function turns into a message, with an empty or default result meaning no fault.
 * Nothing is kept between calls apart from the two constant order lists.
 */
#include "conf/update/bootloader_rules.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include "conf/KVHeronAppSettings.h"
#include "conf/files/factory_rules.h"
#include "conf/update/IniFile.h"
#include "conf/view/view_values.h"
#include "engine/KVComFile.h"
#include "platform/folders.h"
#include "platform/regular_file.h"
#include "platform/text.h"

const std::vector<std::string>& BackupCommandOrder() {
    static const std::vector<std::string> order = {"XF", "WF", "RF", "IF", "SF", "XU", "WU", "TU",
                                                   "RU", "IU", "SU", "IS", "IP", "IA", "IB"};
    return order;
}

// Holds the same codes as BackupCommandOrder, but XU moves from sixth place to the very end. A
// code added to one list belongs in the other too, since FindBackupFault checks only the sections
// named here.
const std::vector<std::string>& RestoreCommandOrder() {
    static const std::vector<std::string> order = {"XF", "WF", "RF", "IF", "SF", "WU", "TU", "RU",
                                                   "IU", "SU", "IS", "IP", "IA", "IB", "XU"};
    return order;
}

// A supported command counts as missing when none of its reported properties would go into a
// backup. If XU had reported only N and V, both left out by IsLeftOutOfBackup, XU would still be
// listed. Commands that are unknown to the dictionary or unsupported are skipped, so they never
// count as missing.
std::vector<std::string> MissingBackupSections(const CKVComList& dictionary) {
    std::vector<std::string> missing;
    for (const std::string& code : BackupCommandOrder()) {
        const KVComCommand* command = dictionary.FindByName(code);
        if (!command || !command->IsSupported()) continue;
        bool reported = false;
        // Property ids are numbered from 1, and a number without a property gives null and is
        // passed over. The loop stops at the first property that counts.
        for (int id = 1; id <= command->GetPropCount() && !reported; ++id) {
            const KVComProp* prop = command->GetProps().FindByID(id);
            reported = prop && prop->IsReported() && !IsLeftOutOfBackup(code, prop->GetID());
        }
        if (!reported) missing.push_back(code);
    }
    return missing;
}

bool IsLeftOutOfBackup(const std::string& command, const std::string& id) {
    return IsPairOf(command, id,
                    {{"WF", "g"}, {"WF", "l"}, {"WF", "t"}, {"RF", "t"}, {"RF", "f"}, {"SF", "t"}, {"XU", "N"},
                     {"XU", "V"}, {"XF", "t"}});
}

// True means the value must not be sent. That holds for whatever the backup does not contain, for
// the left-out pairs and for XU M and RF d whatever their value. The last four pairs are held back
// only when empty: IF 3 with "" stays here, while IF 3 with "0" goes out.
bool IsKeptFromSending(const std::string& command, const std::string& id, const std::string& value, bool inBackup) {
    if (!inBackup || IsLeftOutOfBackup(command, id) || IsPairOf(command, id, {{"XU", "M"}, {"RF", "d"}})) return true;
    return value.empty() && IsPairOf(command, id, {{"SF", "b"}, {"IF", "3"}, {"IF", "5"}, {"XU", "I"}});
}

// XU M is also among the pairs that IsKeptFromSending always holds back, so a change to one of
// these lists has to be weighed against the other.
bool IsSentByFinalStep(const std::string& command, const std::string& id) {
    return command == "XU" && IsOneOf(id, {"A", "C", "M"});
}

bool IsFactoryGroup(const std::string& command) {
    return std::any_of(std::begin(kFactoryGroups), std::end(kFactoryGroups),
                       [&](const char* code) { return command == code; });
}

// These are the codes that follow the first five in BackupCommandOrder; those five all end in F.
bool IsSettingsGroup(const std::string& command) {
    return IsOneOf(command, {"XU", "WU", "TU", "RU", "IU", "SU", "IS", "IP", "IA", "IB"});
}

// Case matters: "P" and "p" are both valid, but "s" is not. An empty text or more than one letter
// fails as well.
bool IsValidProtocolLetter(const std::string& letter) {
    return IsOneOf(letter, {"S", "P", "p", "A", "a", "V", "v", "W", "w", "N", "Q", "T", "R"});
}

// Checks run from coarse to fine and the first fault wins: the file itself, its overall content,
// the two required keys, then each value. A later check can therefore rely on the earlier ones
// having passed.
BackupFault FindBackupFault(const std::string& path, const CKVComList& dictionary) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {BackupFault::NoFile, "", ""};
    // This has to come before the values are read, because CIniFile::GetString shortens long
    // values without reporting it.
    if (std::optional<FileValueFault> fault = FindFileFault(path)) {
        if (fault->kind == FileValueFault::Refused) return {BackupFault::Refused, "", "", fault->refusal};
        return {BackupFault::CutOff, fault->section, fault->key};
    }
    CIniFile file(path);
    // HasKey asks only for presence, so an empty value passes here and is judged by the value
    // check below.
    for (const auto& [code, id] : {std::pair{"XF", "n"}, std::pair{"XU", "M"}})
        if (!file.HasKey(id, code)) return {BackupFault::Missing, code, id};
    for (const std::string& code : RestoreCommandOrder()) {
        const KVComCommand* command = dictionary.FindByName(code);
        // A command the dictionary does not know makes the loop end at once, so its section is not
        // checked. Keys absent from the file are no fault either; only values that are present are
        // tested.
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
    case BackupFault::Refused: why = RefusalReason(fault.refusal); break;
    case BackupFault::Missing: why = "it holds no [" + fault.command + "] " + fault.propertyId; break;
    case BackupFault::CutOff: why = FileValueFaultReason({FileValueFault::CutOff, fault.command, fault.propertyId}); break;
    case BackupFault::BadValue:
        why = FileValueFaultReason({FileValueFault::BadValue, fault.command, fault.propertyId});
        break;
    // Kinds without a case, NoFile among them, leave the reason empty and rely on
    // FileValueFaultText for the whole wording.
    default: break;
    }
    return FileValueFaultText("settings backup file", path, "restored", why);
}

// An empty device serial means there is nothing to compare with, so it is not a mismatch. An empty
// file serial against a known device serial is one.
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

// A name with a slash is tested as a path and never looked up in PATH; a bare name is tried in
// each PATH folder in turn. Being executable is not enough, since folders usually carry that
// permission too, hence the test for a regular file.
bool IsRunnableProgram(const std::string& program) {
    const auto runnable = [](const std::string& path) {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
    };
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return runnable(program);
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    // The bound is inclusive so that an empty last entry is still visited. For "/a::/b" the
    // folders are "/a", "" and "/b", and the empty one stands for the current folder. With PATH
    // unset, the single pass looks there too.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (runnable((folder.empty() ? std::string(".") : folder) + "/" + program)) return true;
        start = end + 1;
    }
    return false;
}

// An empty result means the program can be run. Otherwise the text tells an unset program from an
// unusable one, and both end with the same advice on the setting.
std::string LoaderProgramFault(const std::string& program, const std::string& settingsFile) {
    if (IsRunnableProgram(program)) return {};
    const std::string how = std::string("\nSet \"") + kLoaderProgramSetting + "\" in the section [" + kSettingsSection +
                            "] of " + plat::ShownPath(settingsFile) + " to the path of the firmware loader program.";
    if (program.empty()) return std::string("No firmware loader program is set (\"") + kLoaderProgramSetting + "\")." + how;
    return "The firmware loader program \"" + plat::ShownPath(program) + "\" set in \"" + kLoaderProgramSetting +
           "\" does not exist or cannot be run." + how;
}

// Each element reaches the loader as one argument, so the firmware path needs no quotes even with
// spaces in it. Port "ttyS0" gives "-cttyS0". The program name is not included.
std::vector<std::string> LoaderArguments(const std::string& portName, const std::string& firmwarePath) {
    return {"-c" + portName, "-m20", firmwarePath};
}

// Repeats the arguments of LoaderArguments as one readable line, with quotes around the path. A
// changed option has to be changed in both.
std::string LoaderCommandLineText(const std::string& program, const std::string& portName,
                                  const std::string& firmwarePath) {
    return program + " -c" + portName + " -m20 \"" + firmwarePath + "\"";
}

// The whole line must match, so a line with trailing text or blanks does not count as completion.
bool IsProgrammingCompletedLine(const std::string& line) { return line == "Programming completed!"; }

// Searching backwards from position 0 can match only at the start, so "ERROR:" further inside a
// line is not taken as an error.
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
    // The link itself is examined, not its target, so a dangling link still counts as present and
    // is left for `fits` to judge. If the exact name does not fit, the search goes on to other
    // spellings.
    if (const auto exact = place / name; std::filesystem::exists(std::filesystem::symlink_status(exact, error)) &&
                                         fits(exact))
        return exact.string();
    const auto sameName = [&](const std::string& other) {
        // Equal sizes are required first, because std::equal reads as many characters from name as
        // other has.
        return other.size() == name.size() &&
               std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                   // The cast is needed because tolower is undefined for negative char values,
                   // which bytes above 127 can be.
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    // A folder that cannot be opened or read further ends the loop through the error code, without
    // an exception, and counts as holding no match.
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

// The fault is asked for afresh, since the path may have changed since it was found. Any other
// outcome, including no fault, gets the plain sentence at the end.
std::string NotAFileText(const std::string& path) {
    plat::FileFault fault;
    plat::IsReadableRegularFile(path, &fault);
    if (fault.kind == plat::FileFault::NotAFile || fault.kind == plat::FileFault::Unreadable)
        return plat::FileFaultText(fault, plat::ShownPath(path));
    return plat::ShownPath(path) + " is not a file";
}

namespace {

bool IsReadableFile(const std::filesystem::path& path) { return plat::IsReadableRegularFile(path.string()); }

}  // namespace

// The order of the folders is the priority: the first one with a readable match wins, and
// unreadable matches are passed over.
std::string FindPatchFile(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        if (std::string path = FindEntryOfAnyCase(folder, kPatchFileName, IsReadableFile); !path.empty()) return path;
    return {};
}

// A folder that does hold an entry of that name, but not a readable file, gets the reason in
// brackets, so the user sees why it was not accepted.
std::string PatchNotFoundText(const std::vector<std::string>& folders) {
    std::string text = std::string("The loader's ") + kPatchFileName + " was not found. It is looked for in:";
    for (const std::string& folder : folders) {
        text += "\n" + plat::ShownPath(folder);
        const std::string other =
            FindEntryOfAnyCase(folder, kPatchFileName, [](const std::filesystem::path& p) { return !IsReadableFile(p); });
        if (!other.empty()) text += " (" + NotAFileText(other) + ")";
    }
    return text + "\nPut " + kPatchFileName + " into one of these folders and repeat the update procedure.";
}

// The source is read completely before the target is created, so a bad source leaves no trace in
// the target folder.
PatchCopyFault CopyPatchFile(const std::string& source, const std::string& target) {
    plat::FileFault sourceFault;
    const std::optional<std::string> bytes = plat::ReadRegularFile(source, kMaxPatchFileBytes, &sourceFault);
    if (!bytes) return {PatchCopyFault::Source, plat::FileFaultText(sourceFault, plat::ShownPath(source))};
    const auto targetFault = [&](int error) {
        return PatchCopyFault{PatchCopyFault::Target,
                              plat::ShownPath(target) + " cannot be written (" + plat::SystemReason(error) + ")"};
    };
    // O_EXCL makes the open fail when the target already exists. An existing file is thus never
    // overwritten, and the unlink below can only hit a file created here.
    const int fd = plat::OpenRegularFileToWrite(target, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0) return targetFault(errno);
    const bool written = plat::WriteAllTo(fd, *bytes);
    // errno is saved before close can change it. A failed write reports this saved code; a failed
    // close after a good write reports its own.
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        const int closeError = written ? errno : error;
        ::unlink(target.c_str());
        return targetFault(closeError);
    }
    return {};
}

// A non-empty inTheWay replaces the system's reason, but only for target faults.
std::string PatchCopyFaultText(const PatchCopyFault& fault, const std::string& inTheWay) {
    if (fault.kind == PatchCopyFault::Source)
        return std::string("Copying ") + kPatchFileName + " failed: " + fault.reason + ".\nPut a " + kPatchFileName +
               " of the loader into one of the folders it is looked for in and repeat the update procedure.";
    return "Copying Patch.txt failed to that directory prohibited.\nMove the KVR100 / SNV10 software file to be "
           "downloaded to the device to a directory you have access to write to and repeat the update procedure.\n" +
           (inTheWay.empty() ? fault.reason : inTheWay) + ".";
}

// The slash is kept, so "/a/b.txt" gives "/a/". A bare file name gives "", which
// FindEntryOfAnyCase reads as the current folder.
std::string FolderOfPath(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The comparison is case-sensitive: "x.txt" passes and "x.TXT" does not. The size test keeps the
// subtraction from wrapping around.
bool HasFirmwareExtension(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".txt") == 0;
}

// "12345678" gives "5678", while a serial of four characters or fewer comes back whole.
std::string DeviceIdOfSerial(const std::string& serial) {
    return serial.size() > 4 ? serial.substr(serial.size() - 4) : serial;
}
