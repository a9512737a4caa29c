// Files from outside the program (the settings, the ports file, the
// dictionary, the help, profiles, factory files, the backup, the patch file)
// are read only when they are regular files. A name may stand for anything
// else (a named pipe, a device, a socket, a folder): such a name is looked at
// (stat) but never opened, so no reader waits on a pipe without a writer or a
// device's line, and the reader passes over it with its kind as the reason.
// The open that follows is non-blocking as well, and what it opened is looked
// at again (fstat): a name that changed in between is refused the same way.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Why a name gave no regular file to read.
struct FileFault {
    enum Kind {
        None,
        Missing,     // nothing of that name (error: errno)
        NotAFile,    // something else than a regular file (error: its type, st_mode & S_IFMT)
        Unreadable,  // a regular file that cannot be opened or read (error: errno)
        TooLarge,    // larger than the reader takes (limit: its bytes)
    };
    Kind kind = None;
    int error = 0;
    size_t limit = 0;
    explicit operator bool() const { return kind != None; }
    bool operator==(const FileFault&) const = default;
};

// The fault said of the subject (a path, or "it" after a colon): "it does
// not exist", "it is a named pipe", "it cannot be read (Permission denied)",
// "it is larger than 16 MB".
std::string FileFaultText(const FileFault& fault, std::string_view subject = "it");
// What a file of the type (st_mode & S_IFMT) is: "a folder", "a named pipe",
// "a device", "a socket", "not a regular file".
std::string FileTypeText(unsigned type);
// The system's reason for errno error in English (a translated text could be
// UTF-8): "Permission denied".
std::string SystemReason(int error);

// Opens path with flags (O_RDONLY or O_RDWR; close-on-exec added) when it
// names a regular file (a symbolic link to one counts), without waiting.
// Returns the descriptor, or -1 with *fault (when given) saying why.
int OpenRegularFile(const std::string& path, int flags, FileFault* fault = nullptr);

// Opens path for writing (flags: O_WRONLY or O_RDWR, with O_CREAT, O_EXCL,
// O_TRUNC, O_APPEND as wanted; close-on-exec added) when it names a regular
// file, or nothing and O_CREAT makes one, without waiting: a named pipe, a
// device, a socket or a folder in its place is looked at but never opened
// in a way that waits, and refused (NotAFile, errno EINVAL). Returns the
// descriptor, or -1 with errno and *fault (when given) saying why (Missing:
// no such file or folder; Unreadable: the open failed, error its errno).
int OpenRegularFileToWrite(const std::string& path, int flags, unsigned mode = 0666, FileFault* fault = nullptr);

// A text stream into a regular file opened by OpenRegularFileToWrite.
class RegularFileStream : public std::ostream {
public:
    RegularFileStream() : std::ostream(nullptr) {}
    ~RegularFileStream() override;
    // Opens the file (closing the one open); false, nothing open, when it
    // does not open, with *fault saying why.
    bool Open(const std::string& path, int flags, FileFault* fault = nullptr);
    bool IsOpen() const { return m_buffer != nullptr; }
    void Close();

private:
    std::unique_ptr<std::streambuf> m_buffer;
};

// The bytes of an open regular file from its start, when they are at most
// maxBytes; nothing otherwise, with *fault saying why.
std::optional<std::string> ReadOpenFile(int fd, size_t maxBytes, FileFault* fault = nullptr);

// The whole content of the regular file at path, when it is at most maxBytes.
std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes, FileFault* fault = nullptr);

// Whether path names a regular file that this user can open for reading.
bool IsReadableRegularFile(const std::string& path, FileFault* fault = nullptr);

}  // namespace plat
