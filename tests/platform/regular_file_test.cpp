#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "platform/regular_file.h"
#include "tests/support/temp_home.h"
#include "tests/support/unprivileged_files.h"

using namespace plat;

namespace {

// Runs the read on a thread of its own; should it wait on the named pipe
// after all, the pipe gets a writer, so that the test fails instead of
// hanging.
template <typename Read>
auto WithoutWaitingOn(const std::string& pipe, Read read) {
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the read waits on the named pipe";
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    return result.get();
}

// Every kind of thing a name may stand for: only a regular file is read,
// and what is not one is refused with its kind, none of them waited on.
TEST(RegularFile, OnlyARegularFileIsReadAndEverythingElseIsRefusedWithItsKind) {
    TempHome home;
    const std::string dir = home.Path() + "/files", pipe = dir + "/pipe";
    std::filesystem::create_directories(dir + "/folder");
    std::ofstream(dir + "/file", std::ios::binary) << "bytes";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_symlink(pipe, dir + "/link-to-pipe");
    std::filesystem::create_symlink(dir + "/file", dir + "/link-to-file");
    std::ofstream(dir + "/locked", std::ios::binary) << "secret";
    ::chmod((dir + "/locked").c_str(), 0);

    struct Case {
        std::string name;
        size_t limit;
        FileFault::Kind kind;
        std::string text;  // FileFaultText of the path
    };
    const std::vector<Case> cases = {
        {dir + "/file", 5, FileFault::None, ""},
        {dir + "/link-to-file", 5, FileFault::None, ""},
        {dir + "/file", 4, FileFault::TooLarge, dir + "/file is larger than 4 bytes"},
        {dir + "/missing", 5, FileFault::Missing, dir + "/missing does not exist"},
        {dir + "/folder", 5, FileFault::NotAFile, dir + "/folder is a folder"},
        {pipe, 5, FileFault::NotAFile, pipe + " is a named pipe"},
        {dir + "/link-to-pipe", 5, FileFault::NotAFile, dir + "/link-to-pipe is a named pipe"},
        {"/dev/null", 5, FileFault::NotAFile, "/dev/null is a device"},
        {dir + "/locked", 5, FileFault::Unreadable, dir + "/locked cannot be read (Permission denied)"},
    };
    UnprivilegedFileAccess asUser(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileFault fault;
        const auto bytes = WithoutWaitingOn(pipe, [&] { return ReadRegularFile(c.name, c.limit, &fault); });
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(FileFaultText(fault, c.name), c.text);
        EXPECT_EQ(bytes.has_value(), c.kind == FileFault::None);
        if (bytes) {
            EXPECT_EQ(*bytes, "bytes");
        }
        FileFault looked;
        const bool readable = WithoutWaitingOn(pipe, [&] { return IsReadableRegularFile(c.name, &looked); });
        EXPECT_EQ(readable, c.kind == FileFault::None || c.kind == FileFault::TooLarge);
    }
    EXPECT_EQ(FileFaultText({FileFault::TooLarge, 0, 16 * 1024 * 1024}), "it is larger than 16 MB");
    EXPECT_EQ(FileFaultText({FileFault::TooLarge, 0, 256 * 1024}), "it is larger than 256 KB");
}

// An open file is read from its start whatever was read of it before, and a
// descriptor that is no regular file is refused.
TEST(RegularFile, AnOpenFileIsReadWholeFromItsStart) {
    TempHome home;
    const std::string path = home.Path() + "/file";
    std::ofstream(path, std::ios::binary) << "0123456789";
    const int fd = OpenRegularFile(path, O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "a regular file reads as one opened without O_NONBLOCK";
    char skipped[4];
    ASSERT_EQ(::read(fd, skipped, sizeof skipped), 4);
    EXPECT_EQ(ReadOpenFile(fd, 10).value_or("none"), "0123456789");
    ::close(fd);
    int pipes[2];
    ASSERT_EQ(::pipe(pipes), 0);
    FileFault fault;
    EXPECT_FALSE(ReadOpenFile(pipes[0], 10, &fault));
    EXPECT_EQ(fault, (FileFault{FileFault::NotAFile, S_IFIFO}));
    ::close(pipes[0]);
    ::close(pipes[1]);
}

}  // namespace

// A file opened for writing is a regular file or made one; a named pipe
// (with a reader or without), a folder or a device in its place is refused
// with its kind and never waited on or written to; a file is emptied only
// when that is asked for.
TEST(RegularFile, OnlyARegularFileIsOpenedForWriting) {
    TempHome home;
    const std::string dir = home.Path() + "/files", pipe = dir + "/pipe", file = dir + "/file";
    std::filesystem::create_directories(dir + "/folder");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_symlink(pipe, dir + "/link-to-pipe");
    const auto open = [&](const std::string& path, int flags, FileFault& fault) {
        const int fd = WithoutWaitingOn(pipe, [&] { return OpenRegularFileToWrite(path, flags, 0666, &fault); });
        if (fd >= 0) ::close(fd);
        return fd >= 0;
    };
    struct Refused {
        std::string path;
        FileFault fault;
    };
    for (const Refused& c : {Refused{pipe, {FileFault::NotAFile, S_IFIFO}},
                             Refused{dir + "/link-to-pipe", {FileFault::NotAFile, S_IFIFO}},
                             Refused{dir + "/folder", {FileFault::NotAFile, S_IFDIR}},
                             Refused{"/dev/null", {FileFault::NotAFile, S_IFCHR}},
                             Refused{dir + "/no/file", {FileFault::Missing, ENOENT}}}) {
        SCOPED_TRACE(c.path);
        FileFault fault;
        EXPECT_FALSE(open(c.path, O_WRONLY | O_CREAT | O_TRUNC, fault));
        EXPECT_EQ(fault, c.fault);
    }
    // A pipe that has a reader is refused all the same, and gets nothing.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FileFault fault;
    RegularFileStream stream;
    EXPECT_FALSE(WithoutWaitingOn(pipe, [&] { return stream.Open(pipe, O_WRONLY | O_CREAT | O_TRUNC, &fault); }));
    EXPECT_EQ(fault, (FileFault{FileFault::NotAFile, S_IFIFO}));
    char byte;
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);

    ASSERT_TRUE(stream.Open(file, O_WRONLY | O_CREAT | O_TRUNC, &fault));
    stream << "first\n";
    stream.Close();
    EXPECT_TRUE(open(file, O_WRONLY | O_APPEND, fault));
    EXPECT_EQ(std::filesystem::file_size(file), 6u) << "not emptied";
    ASSERT_TRUE(stream.Open(file, O_WRONLY | O_CREAT | O_TRUNC));
    stream << "second\n";
    stream.Close();
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "second\n");
    EXPECT_FALSE(open(file, O_WRONLY | O_CREAT | O_EXCL, fault));
    EXPECT_EQ(fault, (FileFault{FileFault::Unreadable, EEXIST}));
}
