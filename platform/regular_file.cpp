/*
 * Opens, reads and writes files in two looks: the name is checked with stat (for writing, unless
 * O_EXCL is set), opened without blocking, and the descriptor is checked again with fstat before
 * it is handed on. Reading goes from OpenRegularFile through ReadOpenFile, writing from
 * OpenRegularFileToWrite into RegularFileStream. A failure travels back as a FileFault that
 * FileFaultText turns into words; success resets it. After the second look O_NONBLOCK is taken
 * off, so callers get an ordinary blocking descriptor.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ext/stdio_filebuf.h>

#include "platform/text.h"

namespace plat {

namespace {

bool Fault(FileFault* out, FileFault fault) {
    if (out) *out = fault;
    return false;
}

// Uses the largest unit that divides the size exactly, so the text never rounds: 16777216 gives
// "16 MB", 1572864 gives "1536 KB" and 1500 gives "1500 bytes".
std::string SizeText(size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return Format("%zu MB", bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0) return Format("%zu KB", bytes / 1024);
    return Format("%zu bytes", bytes);
}

// What the name stands for, looked at without opening it; true for a
// regular file.
bool LooksRegular(const std::string& path, FileFault* fault) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        // ENOTDIR means that an earlier part of the path is not a folder, so nothing can have this
        // name either.
        if (error == ENOENT || error == ENOTDIR) return Fault(fault, {FileFault::Missing, error});
        return Fault(fault, {FileFault::Unreadable, error});
    }
    if (!S_ISREG(st.st_mode)) return Fault(fault, {FileFault::NotAFile, static_cast<int>(st.st_mode & S_IFMT)});
    return true;
}

}  // namespace

std::string SystemReason(int error) {
    const char* text = ::strerrordesc_np(error);
    return text ? text : Format("error %d", error);
}

std::string FileTypeText(unsigned type) {
    switch (type) {
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a named pipe";
    case S_IFCHR:
    case S_IFBLK: return "a device";
    case S_IFSOCK: return "a socket";
    default: return "not a regular file";
    }
}

std::string FileFaultText(const FileFault& fault, std::string_view subject) {
    const std::string it(subject);
    switch (fault.kind) {
    case FileFault::None: return {};
    case FileFault::Missing: return it + " does not exist";
    case FileFault::NotAFile: return it + " is " + FileTypeText(static_cast<unsigned>(fault.error));
    case FileFault::Unreadable: return it + " cannot be read (" + SystemReason(fault.error) + ")";
    case FileFault::TooLarge: return it + " is larger than " + SizeText(fault.limit);
    }
    return {};
}

int OpenRegularFile(const std::string& path, int flags, FileFault* fault) {
    if (!LooksRegular(path, fault)) return -1;
    // Non-blocking: should the name have become a pipe or a device since
    // the look, the open does not wait for its other end.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        Fault(fault, {error == ENOENT || error == ENOTDIR ? FileFault::Missing : FileFault::Unreadable, error});
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        // st starts zeroed, so a zero mode means that fstat itself failed and the saved errno
        // holds the reason; otherwise the mode names what was opened.
        Fault(fault, st.st_mode ? FileFault{FileFault::NotAFile, static_cast<int>(st.st_mode & S_IFMT)}
                                : FileFault{FileFault::Unreadable, error});
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (fault) *fault = {};
    return fd;
}

int OpenRegularFileToWrite(const std::string& path, int flags, unsigned mode, FileFault* fault) {
    const auto refuse = [&](FileFault why, int error) {
        Fault(fault, why);
        errno = error;
        return -1;
    };
    // What stands under the name is looked at first: a pipe without a reader
    // is never opened (a blocking open would wait for one, a non-blocking one
    // fails with a reason that says nothing of the pipe).
    struct stat st{};
    // A failed stat goes on to the open, which may create the file; with O_EXCL the open itself
    // refuses a name that exists.
    if (!(flags & O_EXCL) && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return refuse({FileFault::NotAFile, static_cast<int>(st.st_mode & S_IFMT)}, EINVAL);
    // Emptied only once it is known to be a regular file.
    const int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
        const int error = errno;
        return refuse({error == ENOENT || error == ENOTDIR ? FileFault::Missing : FileFault::Unreadable, error}, error);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        return st.st_mode ? refuse({FileFault::NotAFile, static_cast<int>(st.st_mode & S_IFMT)}, EINVAL)
                          : refuse({FileFault::Unreadable, error}, error);
    }
    // Carries out the O_TRUNC that was kept from open; a file that cannot be emptied counts as not
    // opened.
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse({FileFault::Unreadable, error}, error);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (fault) *fault = {};
    return fd;
}

RegularFileStream::~RegularFileStream() { Close(); }

bool RegularFileStream::Open(const std::string& path, int flags, FileFault* fault) {
    Close();
    const int fd = OpenRegularFileToWrite(path, flags, 0666, fault);
    if (fd < 0) return false;
    // The buffer owns the descriptor: it closes it.
    m_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out);
    rdbuf(m_buffer.get());
    clear();
    return true;
}

void RegularFileStream::Close() {
    if (!m_buffer) return;
    // A caller that must know whether the last bytes were written flushes and tests the stream
    // before Close: without a buffer its state is bad either way.
    flush();
    // Detached before the buffer is destroyed; a later write then fails instead of reaching freed
    // memory.
    rdbuf(nullptr);
    m_buffer.reset();
}

std::optional<std::string> ReadOpenFile(int fd, size_t maxBytes, FileFault* fault) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        Fault(fault, {FileFault::Unreadable, errno});
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        Fault(fault, {FileFault::NotAFile, static_cast<int>(st.st_mode & S_IFMT)});
        return std::nullopt;
    }
    if (static_cast<size_t>(st.st_size) > maxBytes) {
        Fault(fault, {FileFault::TooLarge, 0, maxBytes});
        return std::nullopt;
    }
    std::string content;
    content.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    // With a limit of 100, a file that grows from 100 to 120 bytes passes the size check above, is
    // read to 120 and is refused on the next pass; content overshoots the limit by at most one
    // buffer.
    for (;;) {
        // A file that grows while it is read is still held to the limit.
        if (content.size() > maxBytes) {
            Fault(fault, {FileFault::TooLarge, 0, maxBytes});
            return std::nullopt;
        }
        // Reads at the offset already gathered, so the descriptor's own position neither matters
        // nor moves, and a retry after EINTR asks for the same bytes.
        const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(content.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fault(fault, {FileFault::Unreadable, errno});
            return std::nullopt;
        }
        // Also ends the read of a file that shrank meanwhile; the shorter content counts.
        if (n == 0) break;
        content.append(buf, static_cast<size_t>(n));
    }
    if (fault) *fault = {};
    return content;
}

std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes, FileFault* fault) {
    const int fd = OpenRegularFile(path, O_RDONLY, fault);
    if (fd < 0) return std::nullopt;
    auto content = ReadOpenFile(fd, maxBytes, fault);
    ::close(fd);
    return content;
}

// Tries a real open for the answer, which holds only for this moment: a later read can still fail.
bool IsReadableRegularFile(const std::string& path, FileFault* fault) {
    const int fd = OpenRegularFile(path, O_RDONLY, fault);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace plat
