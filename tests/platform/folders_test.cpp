#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/folders.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_names.h"
#include "tests/support/temp_home.h"
#include "tests/support/unprivileged_files.h"

using namespace plat;

namespace {

TEST(Folders, FollowTheXdgVariables) {
    TempHome home;
    EXPECT_EQ(GetLocalAppDataFolder(), home.StateFolder() + "/KVR");  // the logs and the backup
    EXPECT_TRUE(std::filesystem::is_directory(home.StateFolder() + "/KVR"));  // created
    EXPECT_EQ(GetDocumentsFolder(), home.DocumentsFolder());
    EXPECT_EQ(GetUserDataFolder(), home.DataFolder() + "/KVR");
    EXPECT_FALSE(std::filesystem::exists(home.DataFolder()));  // not created

    // Without the variables: user-dirs.dirs, then the fixed defaults.
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("XDG_STATE_HOME");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetUserDataFolder(), home.Path() + "/.local/share/KVR");
    EXPECT_EQ(GetDocumentsFolder(), home.Path() + "/Documents");
    std::filesystem::create_directories(home.ConfigFolder());
    std::ofstream(home.ConfigFolder() + "/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(GetDocumentsFolder(), home.Path() + "/Dokumente");
    EXPECT_EQ(GetLocalAppDataFolder(), home.Path() + "/.local/state/KVR");
    ::setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored
    EXPECT_EQ(GetLocalAppDataFolder(), home.Path() + "/.local/state/KVR");

    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(GetProgramFolder(), std::filesystem::path(exe).parent_path().string());
}

// What $HOME, the XDG variables and user-dirs.dirs name comes as it is, in
// any script and in bytes that are not UTF-8.
TEST(Folders, KeepTheBytesOfTheNamesTheSystemGives) {
    TempHome home;
    for (const FileName& n : FileNames()) {
        SCOPED_TRACE(n.what);
        const std::string named = home.Path() + "/" + n.bytes;
        ::setenv("XDG_DOCUMENTS_DIR", named.c_str(), 1);
        ::setenv("XDG_STATE_HOME", (named + "/state").c_str(), 1);
        EXPECT_EQ(GetDocumentsFolder(), named);
        EXPECT_EQ(GetLocalAppDataFolder(), named + "/state/KVR");
        EXPECT_TRUE(std::filesystem::is_directory(named + "/state/KVR"));
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("HOME", named.c_str(), 1);
        std::filesystem::create_directories(named + "/.config");
        std::ofstream(named + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/" << n.bytes << "\"\n";
        EXPECT_EQ(GetHomeFolder(), named);
        EXPECT_EQ(GetDocumentsFolder(), named + "/" + n.bytes);
        ::setenv("HOME", home.Path().c_str(), 1);
    }
}

TEST(Folders, DataFilesAreFoundInTheWorkingFolderBesideTheProgramInTheUsersAndInTheInstalledFolder) {
    TempHome home;
    const std::string previous = std::filesystem::current_path().string();
    const std::string work = home.Path() + "/work", user = home.DataFolder() + "/KVR";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
    const std::string program = GetProgramFolder();
    EXPECT_EQ(GetDataFolders(), (std::vector<std::string>{
                                    work, program, user,
                                    std::filesystem::path(program).parent_path().string() + "/share/kvr"}));

    // The build copies the dictionary beside every program, the test's too:
    // the program's folder comes before the user's.
    std::filesystem::create_directories(user + "/help/Prog");
    std::ofstream(user + "/kvheron.xml") << "the user's";
    const auto read = [](const std::string& name) {
        std::string content;
        return ReadDataFile(name, 1024 * 1024, content);
    };
    EXPECT_EQ(read("kvheron.xml"), program + "/kvheron.xml");
    EXPECT_EQ(read("help/Prog"), "") << "a folder is no data file";
    EXPECT_EQ(FindDataFolder("help/Prog", [](const std::string&) { return true; }), user + "/help/Prog");
    EXPECT_EQ(FindDataFolder("help/Prog", [](const std::string&) { return false; }), "");
    std::ofstream(work + "/kvheron.xml") << "mine";
    EXPECT_EQ(read("kvheron.xml"), work + "/kvheron.xml");  // the working folder comes first
    EXPECT_EQ(read("no-such-file.xml"), "");
    std::filesystem::current_path(previous);
}

// What stands under a data file's name in a folder and cannot be read as a
// regular file is passed over to the next folder, each place with its reason.
TEST(Folders, ADataFileThatCannotBeReadIsPassedOverToTheNextFolder) {
    TempHome home;
    const std::string previous = std::filesystem::current_path().string();
    const std::string work = home.Path() + "/work", user = home.DataFolder() + "/KVR";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(user);
    std::filesystem::current_path(work);
    std::ofstream(user + "/data.xml") << "the user's";
    const std::string mine = work + "/data.xml";
    struct Case {
        const char* what;
        std::function<void()> make;
        FileFault fault;
    };
    const Case cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(mine.c_str(), 0600), 0); }, {FileFault::NotAFile, S_IFIFO}},
        {"a folder", [&] { std::filesystem::create_directory(mine); }, {FileFault::NotAFile, S_IFDIR}},
        {"a file without permission",
         [&] {
             std::ofstream(mine) << "mine";
             ::chmod(mine.c_str(), 0);
         },
         {FileFault::Unreadable, EACCES}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        {
            UnprivilegedFileAccess asUser(work);
            std::string content;
            std::vector<DataFilePlace> places;
            EXPECT_EQ(ReadDataFile("data.xml", 100, content, &places), user + "/data.xml");
            EXPECT_EQ(content, "the user's");
            ASSERT_EQ(places.size(), 3u);
            EXPECT_EQ(places[0].path, mine);
            EXPECT_EQ(places[0].fault, c.fault);
            // Beside the program: none, or, where the build lies in a folder
            // that other users cannot enter, none that the user can reach.
            EXPECT_TRUE(places[1].fault.kind == FileFault::Missing ||
                        places[1].fault == (FileFault{FileFault::Unreadable, EACCES}))
                << "beside the program";
            EXPECT_FALSE(places[2].fault);
            // Too large where it can be read: passed over too, to the last folder.
            EXPECT_EQ(ReadDataFile("data.xml", 5, content, &places), "");
            ASSERT_EQ(places.size(), 4u);
            EXPECT_EQ(places[2].fault, (FileFault{FileFault::TooLarge, 0, 5}));
        }
        std::filesystem::remove_all(mine);
    }
    std::filesystem::current_path(previous);
}

TEST(ExclusiveFile, ASecondWriterIsDeniedAndAFailedOpenCutsNothing) {
    TempHome home;
    const std::string path = home.Path() + "/log.txt";
    ExclusiveFile first = OpenExclusiveWrite(path, true);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first.WriteText("Logfile opened.\n\n"));
    EXPECT_FALSE(OpenExclusiveWrite(path, true));   // held: denied, and not truncated
    EXPECT_FALSE(OpenExclusiveWrite(path, false));
    EXPECT_EQ(ReadFileBytes(path), "Logfile opened.\r\n\r\n");
    std::ifstream reader(path);  // readers are not kept out
    EXPECT_TRUE(reader.good());

    first.Close();
    ExclusiveFile append = OpenExclusiveWrite(path, false);  // free again: appended to
    ASSERT_TRUE(append);
    EXPECT_TRUE(append.Write("x\n"));
    EXPECT_EQ(ReadFileBytes(path), "Logfile opened.\r\n\r\nx\n");
    ExclusiveFile moved = std::move(append);  // the lock moves with the object
    EXPECT_FALSE(OpenExclusiveWrite(path, true));
}

// A write that fails part-way leaves nothing of it in the file, whether the
// disk fills up (as SimulateDiskFull plays it) or the kernel stops the write
// at the file-size limit; the next write goes on from the last whole one.
TEST(ExclusiveFile, AWriteThatFailsPartWayLeavesNothingOfIt) {
    TempHome home;
    const std::string path = home.Path() + "/data.txt";
    ExclusiveFile file = OpenExclusiveWrite(path, false);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file.Write("one\n"));
    SimulateDiskFull(path, 3);
    errno = 0;
    EXPECT_FALSE(file.Write("two\n"));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(file.Write("x"));
    EXPECT_EQ(ReadFileBytes(path), "one\n");
    EndSimulatedDiskFull();
    EXPECT_TRUE(file.Write("three\n"));
    EXPECT_EQ(ReadFileBytes(path), "one\nthree\n");

    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 14;  // "one\nthree\n" and 4 bytes more
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool failed = !file.Write("four and five\n");
    const int error = errno;
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_TRUE(failed);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadFileBytes(path), "one\nthree\n");
}

// A file removed or replaced under its name is no longer at its path.
TEST(ExclusiveFile, KnowsWhetherItsPathStillNamesIt) {
    TempHome home;
    const std::string path = home.Path() + "/data.txt";
    ExclusiveFile file = OpenExclusiveWrite(path, false);
    EXPECT_TRUE(file.IsAtPath());
    std::filesystem::remove(path);
    EXPECT_FALSE(file.IsAtPath());
    std::ofstream(path) << "another";
    EXPECT_FALSE(file.IsAtPath());
    EXPECT_FALSE(ExclusiveFile().IsAtPath());
}

TEST(ExclusiveFile, NumberedSearchSkipsHeldFilesAndReusesFreeOnes) {
    TempHome home;
    const auto pathOf = [&](int n) { return home.Path() + "/KVRConf-PortLog_" + std::to_string(n) + ".txt"; };
    std::ofstream(pathOf(2)) << "old run";

    int number = -1;
    ExclusiveFile one = OpenFirstFreeNumbered(pathOf, true, &number);
    EXPECT_TRUE(one);
    EXPECT_EQ(number, 1);
    ExclusiveFile two = OpenFirstFreeNumbered(pathOf, true, &number);  // 1 is held
    EXPECT_TRUE(two);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(ReadFileBytes(pathOf(2)), "");  // nobody held it: truncated and reused

    ExclusiveFile none = OpenFirstFreeNumbered(pathOf, true, &number, 2);  // all held up to the bound
    EXPECT_FALSE(none);
    EXPECT_EQ(number, 0);

    // A folder that cannot be written (here: below a plain file) ends the search.
    int tried = 0;
    const auto unwritable = [&](int n) { ++tried; return pathOf(1) + "/sub/log_" + std::to_string(n) + ".txt"; };
    EXPECT_FALSE(OpenFirstFreeNumbered(unwritable, true, &number));
    EXPECT_EQ(number, 0);
    EXPECT_LE(tried, kMaxNumberedFiles);
}

}  // namespace
