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
