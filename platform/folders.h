// The user's and the program's folders, and files opened for writing with
// other writers denied (the log files).
//
// Folder paths come without a trailing "/"; callers append "/" and a name
// (the Win32 form "\name" becomes "/name").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regular_file.h"

namespace plat {

// $HOME, or the password database's home folder when HOME is unset.
std::string GetHomeFolder();
// $XDG_CONFIG_HOME, or ~/.config (a relative XDG value is ignored, as the
// XDG rules say).
std::string GetConfigFolder();
// The local application-data folder of the programs: $XDG_STATE_HOME/KVR, or
// ~/.local/state/KVR; created when missing. The logs and the firmware
// update's settings backup go here.
std::string GetLocalAppDataFolder();
// The documents folder: $XDG_DOCUMENTS_DIR, else the one named in
// <config folder>/user-dirs.dirs, else ~/Documents. Not created.
std::string GetDocumentsFolder();
// The folder of the running executable.
std::string GetProgramFolder();

// The folders where the programs look for their data files (the command
// dictionary, the help, the loader's patch file), in this order: the working
// folder, the program's folder, the user's data folder (GetUserDataFolder),
// and the installed data folder <program folder>/../share/kvr (where the
// install puts them). Absolute paths.
std::vector<std::string> GetDataFolders();
// A place where a data file was looked for, and why it was passed over
// (FileFault::None for the place it was read from).
struct DataFilePlace {
    std::string path;
    FileFault fault;
};
// Reads the data file `name` (relative) from the first data folder where it
// is a regular file of at most maxBytes that this user can read; what is not
// (missing, a named pipe, a folder, no permission, too large) is passed over
// to the next folder. Returns the path read, its bytes in `content`, or the
// empty text; `places` (when given) gets every place looked in, in order.
std::string ReadDataFile(const std::string& name, size_t maxBytes, std::string& content,
                         std::vector<DataFilePlace>* places = nullptr);
// The path of the folder `name` (relative) in the first data folder that
// holds it and where `fits` accepts it; empty when none does.
std::string FindDataFolder(const std::string& name, const std::function<bool(const std::string&)>& fits);
// The user's own data folder of the programs: $XDG_DATA_HOME/KVR, or
// ~/.local/share/KVR. Not created.
std::string GetUserDataFolder();

// Creates a folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);

// Writes all bytes to an open file descriptor (retrying short and interrupted
// writes); false when a write fails.
bool WriteAllTo(int fd, std::string_view bytes);

// A file open for writing that holds an advisory lock (flock) for as long as
// it is open, so that every other OpenExclusiveWrite of the same file fails:
// readers are not kept out, other writers are. Writes are unbuffered and go to
// the end of the file; a write that fails part-way (a full disk) is cut off
// again, so the file never keeps a piece of it. Closed (and the lock released)
// by Close or destruction.
class ExclusiveFile {
public:
    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(ExclusiveFile&& other) noexcept;
    ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    explicit operator bool() const { return IsOpen(); }
    const std::string& Path() const { return m_path; }

    // Writes the bytes as they are; false when the file is closed or the
    // write fails (errno tells why), and then none of them stays in the file.
    bool Write(std::string_view bytes);
    // Writes text as a text-mode file does: every LF becomes CR LF.
    bool WriteText(std::string_view text);
    void Close();
    // Whether the path still names this open file: false once the file was
    // removed or renamed, or another file took its name (writes would go to
    // a file that nobody sees).
    bool IsAtPath() const;

private:
    friend ExclusiveFile OpenExclusiveWrite(const std::string& path, bool truncate, FileFault* fault);
    int m_fd = -1;
    std::string m_path;
    uint64_t m_device = 0, m_inode = 0;  // the open file's, from the open
};

// Opens path for writing with other writers denied, creating it when missing.
// truncate: an existing file is emptied (only after the lock is taken, so a
// file that another instance holds is never cut). Otherwise writes append.
// Returns a closed object when the file cannot be opened or another
// OpenExclusiveWrite (of this or another process) holds it. What is no
// regular file (a named pipe, a device) is refused with EINVAL, without
// waiting for it (OpenRegularFileToWrite); *fault (when given) says why
// (NotAFile with its kind; Unreadable with errno for a refused open or lock).
ExclusiveFile OpenExclusiveWrite(const std::string& path, bool truncate, FileFault* fault = nullptr);

// Test equipment: from now on, ExclusiveFile writes to the file at `path`
// (as it was opened, or any path that names the same place), and the INI
// writer's replacements of it, take `room` bytes more and then fail with
// ENOSPC, as on a disk that has filled up; a write that does not fit goes in
// part and fails. EndSimulatedDiskFull gives the room back.
void SimulateDiskFull(const std::string& path, size_t room);
void EndSimulatedDiskFull();
// How many of `size` bytes a write for the file at `path` may put on the
// disk (all of them unless SimulateDiskFull names it): the INI writer's
// replacement of a file asks it for the file it replaces.
size_t RoomOnSimulatedDisk(const std::string& path, size_t size);

// The bound of the numbered log-file search.
constexpr int kMaxNumberedFiles = 100;

// The numbered log-file search: opens pathOf(n) for n = 1, 2, ... up to
// maxNumber with OpenExclusiveWrite and returns the first that opens, its number
// in *number (when given). A file held by another instance is skipped; an
// existing one that nobody holds is reused. A missing or read-only folder ends
// the search at once; other failures go on to the next number. When none opens,
// the result is closed and *number is 0.
ExclusiveFile OpenFirstFreeNumbered(const std::function<std::string(int)>& pathOf, bool truncate,
                                    int* number = nullptr, int maxNumber = kMaxNumberedFiles);

}  // namespace plat
