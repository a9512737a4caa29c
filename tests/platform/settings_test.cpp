#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_home.h"
#include "tests/support/unprivileged_files.h"

using namespace plat;
using namespace std::string_literals;

namespace {

constexpr const char* kSection = "KVR Configuration Tool";

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProfileName("KVRConf");
        ResetSettingsProblems();
    }
    void TearDown() override {
        SetSettingsProblemHandler(nullptr);
        ResetSettingsProblems();
        SetProfileName("");
    }
    TempHome home;
};

TEST_F(SettingsTest, StoresOneIniFilePerProgramInTheConfigFolder) {
    EXPECT_EQ(GetSettingsFolder(), home.ConfigFolder() + "/KVR");
    EXPECT_TRUE(std::filesystem::is_directory(GetSettingsFolder()));
    EXPECT_TRUE(WriteProfileInt(kSection, "BPS", 19200));
    EXPECT_TRUE(WriteProfileString(kSection, "Port", "COM1"));
    EXPECT_EQ(ReadFileBytes(home.ConfigFolder() + "/KVR/KVRConf.ini"),
              "[KVR Configuration Tool]\r\nBPS=19200\r\nPort=COM1\r\n");

    SetProfileName("KVRMonitor");
    EXPECT_EQ(GetProfileFilePath(), home.ConfigFolder() + "/KVR/KVRMonitor.ini");
    EXPECT_EQ(GetProfileInt(kSection, "BPS", 0), 0);  // the other program's store

    SetProfileName("../evil");  // not a file name: no store
    EXPECT_EQ(GetProfileString(kSection, "Port", "none"), "none");
    EXPECT_FALSE(WriteProfileString(kSection, "Port", "COM2"));
}

// The start-up pattern: read with a default that marks "missing", write the
// default, read back. A stored 0 must stay distinguishable from a missing value.
TEST_F(SettingsTest, DefaultsRoundTrip) {
    EXPECT_EQ(GetProfileInt(kSection, "Polling", -1), -1);
    EXPECT_EQ(GetProfileString(kSection, "Port"), "");
    EXPECT_TRUE(WriteProfileInt(kSection, "Polling", 0));
    EXPECT_EQ(GetProfileInt(kSection, "Polling", -1), 0);
    EXPECT_TRUE(WriteProfileInt(kSection, "Composite", -1));
    EXPECT_EQ(GetProfileInt(kSection, "Composite", 7), -1);
    EXPECT_TRUE(WriteProfileInt(kSection, "Big", INT_MIN));
    EXPECT_EQ(GetProfileInt(kSection, "Big", 0), INT_MIN);

    // Texts come back exactly as written, whatever the INI rules would trim.
    const std::string texts[] = {"5 s", "  padded\t", "\"quoted\"", "'", "\"", "12\xB0" "C", "", "a=b;c"};
    for (const std::string& text : texts) {
        EXPECT_TRUE(WriteProfileString(kSection, "Text", text));
        EXPECT_EQ(GetProfileString(kSection, "Text", "missing"), text) << text;
    }
    EXPECT_FALSE(WriteProfileString(kSection, "Text", "two\nlines"));
}

TEST_F(SettingsTest, ValuesThatCannotBeReadGiveDefaultsAndTheFileStays) {
    ASSERT_TRUE(WriteProfileInt(kSection, "BPS", 9600));
    const std::string path = GetProfileFilePath();
    const std::string stored = "[KVR Configuration Tool]\r\nBPS=fast\r\nDataBits=8 bits\r\nStopBits=\r\n" +
                               std::string(200000, 'z') + "\r\nPort=COM3\r\nParity=No";  // cut off
    std::ofstream(path, std::ios::binary) << stored;
    EXPECT_EQ(GetProfileInt(kSection, "BPS", 0), 0);
    EXPECT_EQ(GetProfileInt(kSection, "DataBits", 0), 0);
    EXPECT_EQ(GetProfileInt(kSection, "StopBits", 1), 1);
    EXPECT_EQ(GetProfileString(kSection, "Port"), "COM3");
    EXPECT_EQ(GetProfileString(kSection, "Parity"), "No");
    EXPECT_EQ(ReadFileBytes(path), stored);

    // Unreadable: defaults, and a write fails instead of replacing it.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(GetProfileInt(kSection, "BPS", 19200), 19200);
    EXPECT_FALSE(WriteProfileInt(kSection, "BPS", 1200));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// A read-only settings folder: what cannot be written is read from memory
// for the rest of the run, and the file stays as it is.
TEST_F(SettingsTest, AValueThatCannotBeWrittenIsReadFromMemoryAndTheFileStays) {
    const std::string folder = GetSettingsFolder(), path = GetProfileFilePath();
    const std::string stored = "[KVR Configuration Tool]\r\nPort=COM9\r\n";
    std::ofstream(path, std::ios::binary) << stored;
    ::chmod(path.c_str(), 0644);
    ::chmod(folder.c_str(), 0555);
    {
        UnprivilegedFileAccess asUser(folder);
        EXPECT_FALSE(WriteProfileInt(kSection, "BPS", 19200));
        EXPECT_FALSE(WriteProfileString(kSection, "Parity", " None "));
        EXPECT_FALSE(WriteProfileString(kSection, "Port", "COM3"));
        EXPECT_FALSE(WriteProfileString(kSection, "Info", "two\nlines"));  // no value of the file: not kept
        EXPECT_EQ(GetProfileInt("kvr configuration tool", "bps", 0), 19200);
        EXPECT_EQ(GetProfileString(kSection, "Parity"), " None ");
        EXPECT_EQ(GetProfileString(kSection, "Port"), "COM3");
        EXPECT_EQ(GetProfileString(kSection, "Info", "none"), "none");
        EXPECT_EQ(GetProfileInt("KVR Online Monitor", "BPS", 0), 0);
        EXPECT_EQ(ReadFileBytes(path), stored);
    }
    // Writable again: the next write goes to the file, and the file is read.
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(WriteProfileString(kSection, "Port", "COM4"));
    EXPECT_EQ(GetProfileString(kSection, "Port"), "COM4");
    EXPECT_EQ(ReadFileBytes(path), "[KVR Configuration Tool]\r\nPort=COM4\r\n");
    EXPECT_EQ(GetProfileInt(kSection, "BPS", 0), 19200);  // still kept: never written since
}

// Each cause is told once in a run, however many writes meet it; the store
// goes on with the values in memory. A handler hears of each new one at once.
TEST_F(SettingsTest, AChangeThatCannotBeWrittenIsToldOncePerCause) {
    const std::string folder = GetSettingsFolder(), path = GetProfileFilePath();
    const std::string stored = "[KVR Configuration Tool]\r\nPort=COM9\r\n";
    std::ofstream(path, std::ios::binary) << stored;
    ::chmod(folder.c_str(), 0555);
    {
        UnprivilegedFileAccess asUser(folder);
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(WriteProfileInt(kSection, "BPS", 9600 + i));
        EXPECT_FALSE(WriteProfileString(kSection, "Parity", "Even"));
    }
    ::chmod(folder.c_str(), 0755);
    const SettingsProblem readOnly{path, false, "Permission denied"};
    EXPECT_EQ(TakeSettingsProblems(), std::vector<SettingsProblem>{readOnly});
    EXPECT_EQ(readOnly.BoxText(), "A setting could not be saved in " + path +
                                      ": Permission denied. The change is kept only until the program ends.");
    EXPECT_EQ(GetProfileInt(kSection, "BPS", 0), 9602);

    std::vector<SettingsProblem> heard;
    SetSettingsProblemHandler([&](const SettingsProblem& p) { heard.push_back(p); });
    SimulateDiskFull(path, 0);
    EXPECT_FALSE(WriteProfileString(kSection, "Port", "COM3"));
    EXPECT_FALSE(WriteProfileString(kSection, "Port", "COM4"));
    EndSimulatedDiskFull();
    EXPECT_EQ(heard, (std::vector<SettingsProblem>{{path, false, "No space left on device"}}));
    EXPECT_EQ(ReadFileBytes(path), stored);
    EXPECT_EQ(GetProfileString(kSection, "Port"), "COM4");
    EXPECT_TRUE(TakeSettingsProblems().empty());

    // A value no file could hold is refused, and that is no problem of the file.
    EXPECT_FALSE(WriteProfileString(kSection, "Info", "two\nlines"));
    std::ofstream(path, std::ios::binary) << "[KVR Configuration Tool]\r\nPort=COM9\r\n\0\r\n"s;
    EXPECT_FALSE(WriteProfileString(kSection, "Port", "COM5"));
    EXPECT_FALSE(WriteProfileString(kSection, "BPS", "1200"));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (SettingsProblem{path, false, "it is not an INI file: it holds bytes that are not text"}));
}

// A settings file that is ignored (it cannot be read) reads as empty and is
// told once, by reads and writes alike; so is the ports file beside it.
TEST_F(SettingsTest, AnIgnoredSettingsFileIsToldOnce) {
    const std::string path = GetProfileFilePath();
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"over the size limit",
         [&] {
             std::ofstream(path, std::ios::binary) << "[KVR Configuration Tool]\r\nPort=COM9\r\n";
             std::filesystem::resize_file(path, kMaxIniFileSize + 1);
         },
         "it is larger than 16 MB"},
        {"a folder in its place", [&] { std::filesystem::create_directory(path); }, "it is a folder"},
        // Never opened: a reader would wait for the pipe's writer.
        {"a named pipe in its place", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "it is a named pipe"},
        // It reads as one line: none of its settings would be found.
        {"lines ended by CR alone",
         [&] { std::ofstream(path, std::ios::binary) << "[KVR Configuration Tool]\rPort=COM9\rParity=Even\r"; },
         "its lines end in CR alone"},
    };
    for (const Case& c : cases) {
        ResetSettingsProblems();
        c.make();
        EXPECT_EQ(GetProfileString(kSection, "Parity", "none"), "none") << c.what;
        EXPECT_FALSE(WriteProfileString(kSection, "Port", "COM1")) << c.what;
        EXPECT_EQ(GetProfileString(kSection, "Port", "none"), "COM1") << c.what;
        EXPECT_EQ(TakeSettingsProblems(), (std::vector<SettingsProblem>{{path, true, c.reason}})) << c.what;
        EXPECT_TRUE(TakeSettingsProblems().empty()) << c.what;
        std::filesystem::remove_all(path);
    }
    EXPECT_EQ(SettingsProblem({path, true, "it is a folder"}).LogText(),
              "The settings file " + path +
                  " is ignored: it is a folder. Its settings are not used, and changes are kept only until the "
                  "program ends.");

    const std::string ports = GetSettingsFolder() + "/ports.ini";
    std::filesystem::create_directory(ports);
    CheckSettingsFile(ports);
    CheckSettingsFile(ports);
    EXPECT_EQ(TakeSettingsProblems(), (std::vector<SettingsProblem>{{ports, true, "it is a folder"}}));
}

}  // namespace
