/*
 * Finds the folders that the programs read from and write to, and opens files that one holder at a
 * time may write. The configuration, state, data and documents folders come from an absolute XDG
 * variable first and otherwise from the home folder. ReadDataFile and FindDataFolder walk the same
 * ordered list from GetDataFolders. OpenFirstFreeNumbered tries OpenExclusiveWrite on one number
 * after another, and the ExclusiveFile it returns holds the lock until it is closed. Failures
 * travel in errno, so cleanup calls must not disturb it.
 */
#include "platform/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <mutex>
#include <system_error>

#include "platform/regular_file.h"
#include "platform/text.h"

namespace plat {

namespace {

// An XDG folder variable: only absolute paths count.
std::string XdgVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    std::string path(value);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The documents folder named in user-dirs.dirs: a line
// XDG_DOCUMENTS_DIR="$HOME/Documents" or ="/absolute/path".
std::string DocumentsFromUserDirs() {
    constexpr size_t kMaxUserDirsBytes = 1024 * 1024;
    // A file that cannot be read counts as empty: the loop finds no line and the caller falls back
    // to its own default.
    std::istringstream in(ReadRegularFile(GetConfigFolder() + "/user-dirs.dirs", kMaxUserDirsBytes).value_or(""));
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = Trim(line);
        constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
        if (text.compare(0, kKey.size(), kKey) != 0) continue;
        std::string value = text.substr(kKey.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // The shell's variable is not expanded by anyone else, so the five characters "$HOME" are
        // replaced here: "$HOME/Documents" becomes the home folder followed by "/Documents".
        if (value.compare(0, 5, "$HOME") == 0) value = GetHomeFolder() + value.substr(5);
        // The first line with the key decides; a relative or empty value ends the search rather
        // than trying later lines.
        if (value.empty() || value[0] != '/') return {};
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        return value;
    }
    return {};
}

// Errors that concern the folder rather than one file in it: a missing path component, a component
// that is no folder, or a read-only file system. With O_CREAT a missing file alone does not give
// ENOENT.
bool IsFolderError(int error) { return error == ENOENT || error == ENOTDIR || error == EROFS; }

}  // namespace

std::string GetHomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0]) return home;
    // Reached when HOME is unset or empty; the user database then names the folder.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string GetConfigFolder() {
    const std::string xdg = XdgVariable("XDG_CONFIG_HOME");
    return xdg.empty() ? GetHomeFolder() + "/.config" : xdg;
}

std::string GetLocalAppDataFolder() {
    std::string folder = XdgVariable("XDG_STATE_HOME");
    if (folder.empty()) folder = GetHomeFolder() + "/.local/state";
    folder += "/KVR";
    // The result is not checked: the path is returned even when the folder could not be made, and
    // opening a file in it then fails.
    MakeFolders(folder);
    return folder;
}

std::string GetDocumentsFolder() {
    std::string folder = XdgVariable("XDG_DOCUMENTS_DIR");
    if (folder.empty()) folder = DocumentsFromUserDirs();
    if (folder.empty()) folder = GetHomeFolder() + "/Documents";
    return folder;
}

std::string GetProgramFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a readable link the current folder stands in for the program's.
    if (error) return ".";
    return exe.parent_path().string();
}

std::vector<std::string> GetDataFolders() {
    std::error_code error;
    std::string working = std::filesystem::current_path(error).string();
    if (error) working = ".";
    const std::string program = GetProgramFolder();
    const std::string installed =
        std::filesystem::path(program + "/" KVR_DATA_FOLDER_FROM_PROGRAM).lexically_normal().string();
    // The order is the precedence: a file in the working folder hides one of the same name in the
    // folders after it.
    return {working, program, GetUserDataFolder(), installed};
}

std::string GetUserDataFolder() {
    const std::string xdg = XdgVariable("XDG_DATA_HOME");
    return (xdg.empty() ? GetHomeFolder() + "/.local/share" : xdg) + "/KVR";
}

std::string ReadDataFile(const std::string& name, size_t maxBytes, std::string& content,
                         std::vector<DataFilePlace>* places) {
    // Cleared first, so the list describes this call alone, one entry for each path tried,
    // including the one that succeeded.
    if (places) places->clear();
    for (const std::string& folder : GetDataFolders()) {
        const std::string path = folder + "/" + name;
        FileFault fault;
        auto bytes = ReadRegularFile(path, maxBytes, &fault);
        if (places) places->push_back({path, fault});
        if (bytes) {
            // Assigned only on success; when no folder has the file, the caller's content stays as
            // it was and the returned path is empty.
            content = std::move(*bytes);
            return path;
        }
    }
    return {};
}

std::string FindDataFolder(const std::string& name, const std::function<bool(const std::string&)>& fits) {
    std::error_code error;
    for (const std::string& folder : GetDataFolders()) {
        const std::string path = folder + "/" + name;
        // fits is asked only about folders that exist, in search order, and the first one it
        // accepts ends the search.
        if (std::filesystem::is_directory(path, error) && fits(path)) return path;
    }
    return {};
}

bool MakeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // create_directories returns false for a folder that already exists, so success is judged by
    // whether the folder is there afterwards.
    return std::filesystem::is_directory(path, error);
}

bool WriteAllTo(int fd, std::string_view bytes) {
    // write may take fewer bytes than offered, so the rest is offered again until nothing is left.
    // A signal that interrupts the call before any byte was written is no failure.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// --- ExclusiveFile -------------------------------------------------------------

ExclusiveFile::~ExclusiveFile() { Close(); }

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_device(other.m_device), m_inode(other.m_inode) {
    // Ownership of the descriptor moves: left with its number, the other object's destructor would
    // close the file and release the lock under this one.
    other.m_fd = -1;
}

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept {
    // Moving an object onto itself must not reach Close, which would give up the very file to be
    // kept.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_device = other.m_device;
        m_inode = other.m_inode;
        other.m_fd = -1;
    }
    return *this;
}

namespace {

// SimulateDiskFull's file and the room it has left.
struct SimulatedFullDisk {
    std::mutex mutex;
    // Atomic because RoomFor reads it without the mutex, which lets ordinary writes skip locking
    // and path work while nothing is simulated.
    std::atomic<bool> active{false};
    std::string path;  // absolute, normal form
    size_t room = 0;
};

SimulatedFullDisk& FullDisk() {
    static SimulatedFullDisk disk;
    return disk;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    // Makes different spellings of a path comparable, such as "./a.txt" and "a.txt"; symbolic
    // links are not resolved.
    return std::filesystem::absolute(path, error).lexically_normal().string();
}

// How many of `size` bytes a write to `path` may put into the file.
size_t RoomFor(const std::string& path, size_t size) {
    SimulatedFullDisk& disk = FullDisk();
    if (!disk.active) return size;
    std::lock_guard lock(disk.mutex);
    if (AbsolutePath(path) != disk.path) return size;
    const size_t fits = std::min(size, disk.room);
    // Room is used up across writes: with 10 bytes left, two writes of 8 get 8 and then 2, and
    // later ones get 0.
    disk.room -= fits;
    return fits;
}

}  // namespace

void SimulateDiskFull(const std::string& path, size_t room) {
    SimulatedFullDisk& disk = FullDisk();
    std::lock_guard lock(disk.mutex);
    disk.path = AbsolutePath(path);
    disk.room = room;
    disk.active = true;
}

void EndSimulatedDiskFull() {
    SimulatedFullDisk& disk = FullDisk();
    std::lock_guard lock(disk.mutex);
    disk.active = false;
}

size_t RoomOnSimulatedDisk(const std::string& path, size_t size) { return RoomFor(path, size); }

bool ExclusiveFile::Write(std::string_view bytes) {
    if (m_fd < 0) return false;
    // Every write goes to the end (O_APPEND) and only this object writes (the
    // lock): a failed write is cut off at the end it started from.
    const off_t start = ::lseek(m_fd, 0, SEEK_END);
    // Outside a simulation this is the full size. Otherwise the part that fits is really written
    // first, as on a disk that fills up midway, and the shortfall is reported as ENOSPC.
    const size_t fits = RoomFor(m_path, bytes.size());
    bool written = WriteAllTo(m_fd, bytes.substr(0, fits));
    if (written && fits < bytes.size()) {
        written = false;
        errno = ENOSPC;
    }
    if (written) return true;
    // ftruncate may change errno, so the cause of the failed write is kept for the caller.
    const int error = errno;
    // Cutting back to the old end leaves no half-written record. If lseek failed, start is -1 and
    // there is no known end to cut to.
    if (start >= 0) [[maybe_unused]] const int cut = ::ftruncate(m_fd, start);
    errno = error;
    return false;
}

bool ExclusiveFile::IsAtPath() const {
    struct stat named {};
    if (m_fd < 0) return false;
    // A path that cannot be looked up for another reason, such as a missing permission, does not
    // prove that the file has gone, so it still counts as in place.
    if (::stat(m_path.c_str(), &named) != 0) return !IsFolderError(errno);
    // Device and inode together identify a file: one that was deleted or renamed and then replaced
    // under the same name compares as different.
    return m_device == named.st_dev && m_inode == named.st_ino;
}

bool ExclusiveFile::WriteText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        // "a\nb\n" goes out as "a\r\nb\r\n". The whole text is converted first and passed to Write
        // in one piece, so a failure removes all of it.
        if (c == '\n') out += '\r';
        out += c;
    }
    return Write(out);
}

void ExclusiveFile::Close() {
    if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
    // Marks the object as closed, so a second Close, or the destructor after it, does not close a
    // descriptor number that may since belong to another file.
    m_fd = -1;
}

ExclusiveFile OpenExclusiveWrite(const std::string& path, bool truncate, FileFault* fault) {
    ExclusiveFile file;
    // Only a regular file: a named pipe or a device in the file's place is
    // refused (EINVAL) instead of holding the program up.
    const int fd = OpenRegularFileToWrite(path, O_WRONLY | O_CREAT | O_APPEND, 0666, fault);
    if (fd < 0) return file;
    struct stat opened {};
    // The order matters: the file is emptied only once the lock is held, so a file in use by
    // another holder keeps its content. LOCK_NB makes a held lock fail at once instead of waiting.
    if (::fstat(fd, &opened) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || (truncate && ::ftruncate(fd, 0) != 0)) {
        const int error = errno;
        ::close(fd);
        if (fault) *fault = {FileFault::Unreadable, error};
        // Restored after close, because OpenFirstFreeNumbered reads errno to decide whether to go
        // on.
        errno = error;
        return file;
    }
    file.m_device = opened.st_dev;  // the open file's identity, which never changes
    file.m_inode = opened.st_ino;
    file.m_fd = fd;
    file.m_path = path;
    return file;
}

ExclusiveFile OpenFirstFreeNumbered(const std::function<std::string(int)>& pathOf, bool truncate, int* number,
                                    int maxNumber) {
    // Stays 0 unless a file is obtained; the numbers tried start at 1.
    if (number) *number = 0;
    for (int n = 1; n <= maxNumber; ++n) {
        ExclusiveFile file = OpenExclusiveWrite(pathOf(n), truncate);
        if (file) {
            if (number) *number = n;
            return file;
        }
        // Other errors, such as a lock held by another process, concern this number alone, and the
        // next one is tried.
        if (IsFolderError(errno)) break;  // no number can succeed in this folder
    }
    return {};
}

}  // namespace plat
