// The firmware update's rules that need no window: which settings the backup
// keeps and the restore sends, the loader's command line, the loader's output
// lines that the sequence reacts to and the checks of the firmware file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conf/files/device_value_rules.h"
#include "engine/KVComList.h"

// Owner tag of the firmware update's requests.
inline constexpr const char* kBootLoaderOwner = "BOOTLOADER";
// The backup file, in the local application-data folder ($XDG_STATE_HOME/KVR)
// beside the logs: an installed program's own folder is not writable.
inline constexpr const char* kBackupFileName = "bslbackup.kvb";
// The loader's patch file that goes beside the firmware file. It is looked
// for in the data folders (plat::GetDataFolders, the user's data folder among
// them); a name of any case counts.
inline constexpr const char* kPatchFileName = "Patch.txt";
// The device id of a freshly updated device, which it takes for factory writes
// until its serial number is written back.
inline constexpr const char* kServiceDeviceId = "0000";

// Sections of the backup, in the order they are written.
const std::vector<std::string>& BackupCommandOrder();
// The sections of the backup that the device had but did not answer in the
// read-out just made: commands of the backup that the dictionary holds, that
// are not unsupported (a command answered before stays supported when it
// falls silent) and of which the device reported no property the backup
// keeps. A backup made without them is no backup of the device.
std::vector<std::string> MissingBackupSections(const CKVComList& dictionary);
// The mark beside the backup (the backup's path with this suffix) that its
// restore is owed: set when the loader is started with it, removed when the
// restore has been done whole. While it stands the next update makes no new
// backup, so the device that it failed to restore never overwrites it.
inline constexpr const char* kRestoreOwedSuffix = ".owed";
// Commands of the restore, in the order they are queued ("XU" last).
const std::vector<std::string>& RestoreCommandOrder();
// Properties that the backup leaves out (their values after the update are
// the device's own).
bool IsLeftOutOfBackup(const std::string& command, const std::string& propertyId);
// Properties that the restore sets once more with mode 0 (not sent) after
// setting them with mode 2; value is the backup's value, inBackup whether the
// backup holds the key at all. What the backup does not hold is never sent:
// the left-out properties (the device's own after the update) and any key the
// file lacks; "RF" d goes back into the model only, and "XU" M goes out with
// the final step.
bool IsKeptFromSending(const std::string& command, const std::string& propertyId, const std::string& value,
                       bool inBackup);
// "XU" A, C and M: restored by the final step only.
bool IsSentByFinalStep(const std::string& command, const std::string& propertyId);
// The factory group (one of kFactoryGroups: "XF", "WF", "TF", "RF", "IF", "SF") and the settings group.
bool IsFactoryGroup(const std::string& command);
bool IsSettingsGroup(const std::string& command);

// The communication mode letters that the final step may restore.
bool IsValidProtocolLetter(const std::string& letter);

// What keeps a backup file from being restored, and where: no file, a file
// that the INI reader refuses (unreadable, too large, no INI text), a key
// that the restore needs ("XF" n, "XU" M) missing, a file that ends within a
// line (propertyId empty when that line holds no key), or the first value
// in the restore's order that the device cannot take. The file, the cut
// line and the values are checked as a profile's and a factory file's are
// (conf/files/device_value_rules.h).
struct BackupFault {
    enum Kind { None, NoFile, Refused, Missing, CutOff, BadValue } kind = None;
    std::string command, propertyId;
    plat::IniFault refusal{};  // Refused: why the reader refuses the file
};
BackupFault FindBackupFault(const std::string& path, const CKVComList& dictionary);
// The box of a backup that is not restored: the file, the place and why.
std::string BackupFaultText(const std::string& path, const BackupFault& fault);

// The question before an earlier backup is restored: the file's serial
// number and, when the device reported one (deviceSerial not empty), the
// connected device's; whether they differ (then No is the default).
std::string RestoreQuestionText(const std::string& fileSerial, const std::string& deviceSerial);
bool SerialNumbersDiffer(const std::string& fileSerial, const std::string& deviceSerial);

// The setting that names the loader program (section "KVR Configuration Tool").
inline constexpr const char* kLoaderProgramSetting = "BootLoaderProgram";
// Whether a program can be started: an executable file at the path given or,
// for a bare name, in a folder of PATH (where the start looks for it).
bool IsRunnableProgram(const std::string& program);
// Why the loader program named by the setting cannot be run, as the box says
// it: naming the setting, the settings file and the path tried; empty when
// the program can be run.
std::string LoaderProgramFault(const std::string& program, const std::string& settingsFile);

// The loader's arguments after the program: "-c<port>", "-m20" and the
// firmware file's path, each one argument (the path unquoted: no shell reads it).
std::vector<std::string> LoaderArguments(const std::string& portName, const std::string& firmwarePath);
// The command line as the output list and the protocol show it:
// "<program> -c<port> -m20 \"<path>\"".
std::string LoaderCommandLineText(const std::string& program, const std::string& portName,
                                  const std::string& firmwarePath);

// The loader's success line (the whole line, same case).
bool IsProgrammingCompletedLine(const std::string& line);
// A loader error line: begins with "ERROR:" (same case).
bool IsLoaderErrorLine(const std::string& line);
// The question after a loader error line: the cable advice, the loader's
// line (so that a bad file is not blamed on the cable), and whether to try
// programming again.
std::string LoaderErrorQuestion(const std::string& errorLine);

// The path of the file in the folder whose name equals name in any case
// ("patch.txt", "PATCH.TXT"); the exact name first. Empty when none.
std::string FindFileOfAnyCase(const std::string& folder, const std::string& name);
// The path of an entry of the folder of that name in any case that is no
// file (a folder, say); empty when none.
std::string FindNonFileOfAnyCase(const std::string& folder, const std::string& name);
// How a box names such an entry, or a file that cannot be read: "<path> is
// a folder", "<path> is a named pipe", "<path> cannot be read (Permission
// denied)", or "<path> is not a file" (a link to nothing).
std::string NotAFileText(const std::string& path);
// The first of the folders that holds the patch file (any case) as a
// regular file that can be read: its path, or empty. What cannot be read so
// (a named pipe, no permission) is passed over to the next folder.
std::string FindPatchFile(const std::vector<std::string>& folders);
// The box for a patch file found nowhere: it names the folders looked in,
// and what stands in a folder in place of the file (a folder named so, a
// file that cannot be read).
std::string PatchNotFoundText(const std::vector<std::string>& folders);
// Copies the patch file to the target, a new file (an existing one is not
// replaced); the source is read only as a regular file, of at most
// kMaxPatchFileBytes. Why the copy failed (then no target is left), else
// nothing.
inline constexpr size_t kMaxPatchFileBytes = 16 * 1024 * 1024;
struct PatchCopyFault {
    enum Kind { None, Source, Target } kind = None;
    std::string reason;  // "<path> is larger than 16 MB", "<path> cannot be written (Permission denied)"
};
PatchCopyFault CopyPatchFile(const std::string& source, const std::string& target);
// The box of a copy that failed: a target that cannot be written asks for a
// folder the user can write to, and names why (inTheWay, when given: what
// stands there in the file's place); a source that cannot be copied names why.
std::string PatchCopyFaultText(const PatchCopyFault& fault, const std::string& inTheWay = {});

// The firmware file's folder: its path up to and including the last "/"
// ("" when it holds none).
std::string FolderOfPath(const std::string& path);
// The firmware file name ends in ".txt" (same case).
bool HasFirmwareExtension(const std::string& path);
// The last four characters of a serial number (all of it when shorter).
std::string DeviceIdOfSerial(const std::string& serial);
