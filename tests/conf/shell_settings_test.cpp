// The start-up settings of KVRConf: defaults for missing values, read back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "conf/KVHeronAppSettings.h"
#include "engine/KVAppSettings.h"
#include "platform/settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_home.h"
#include "tests/support/unprivileged_files.h"

namespace {

// What a first start reads back.
KVHeronSettings FirstStartSettings() {
    // These values repeat the file text expected by the first test below, so a changed default has
    // to be changed in both places.
    KVHeronSettings s;
    s.port = "COM1";
    s.bps = 19200;
    s.parity = "None";
    s.dataBits = 8;
    s.stopBits = 1;
    s.showMsgs = 0;
    s.composite = 0;
    s.polling = 1;
    return s;
}

class ShellSettings : public ::testing::Test {
protected:
    void SetUp() override { plat::SetProfileName("KVRConf"); }
    // Clearing the name keeps a later test from using this store. The temporary home is a member,
    // so it outlives this call.
    void TearDown() override { plat::SetProfileName(""); }
    TempHome home;
};

TEST_F(ShellSettings, FirstStartWritesEveryDefaultInOrderAndReadsThemBack) {
    WriteMissingSettings();
    // Comparing the whole file pins the order of the keys, the CRLF line ends and the absence of
    // any further key.
    EXPECT_EQ(ReadFileBytes(plat::GetProfileFilePath()),
              "[KVR Configuration Tool]\r\n"
              "Port=COM1\r\nBPS=19200\r\nParity=None\r\nDataBits=8\r\nStopBits=1\r\nShowMsgs=0\r\n"
              "HeatTestInterval=5 s\r\nWind=Enabled\r\nPTU=Enabled\r\nRain=Enabled\r\nAnalogs=Enabled\r\n"
              "Timing=Enabled\r\nComposite=0\r\nPolling=1\r\n");
    EXPECT_EQ(ReadSettings(), FirstStartSettings());

    // A second start changes nothing.
    const std::string before = ReadFileBytes(plat::GetProfileFilePath());
    // Every key is there now, the stored zeros of ShowMsgs and Composite included, so this call
    // must find nothing to add.
    WriteMissingSettings();
    EXPECT_EQ(ReadFileBytes(plat::GetProfileFilePath()), before);
}

TEST_F(ShellSettings, AStoredZeroCountsAsMissingOnlyForTheLineSettings) {
    const char* section = kSettingsSection;
    // All five get the same 0, but only BPS, DataBits and StopBits are replaced by their defaults;
    // for Composite and Polling 0 is a real choice.
    for (const char* name : {"BPS", "DataBits", "StopBits", "Composite", "Polling"})
        plat::WriteProfileInt(section, name, 0);
    plat::WriteProfileString(section, "Wind", "Disabled");
    plat::WriteProfileString(section, "Port", "COM7");
    plat::WriteProfileInt(section, "ShowMsgs", 1);
    WriteMissingSettings();
    const KVHeronSettings s = ReadSettings();
    EXPECT_EQ(s.bps, 19200);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.stopBits, 1);
    EXPECT_EQ(s.composite, 0);  // kept
    EXPECT_EQ(s.polling, 0);    // kept, not the default 1
    EXPECT_EQ(s.port, "COM7");
    EXPECT_EQ(s.showMsgs, 1);
    EXPECT_EQ(plat::GetProfileString(section, "Wind"), "Disabled");
    // PTU was never stored and gets its default although its neighbour Wind was set: each key is
    // judged by itself.
    EXPECT_EQ(plat::GetProfileString(section, "PTU"), "Enabled");
}

TEST_F(ShellSettings, AStoreThatCannotBeWrittenLeavesTheReadDefaults) {
    plat::SetProfileName("");  // no store: writes fail, reads give their defaults
    WriteMissingSettings();
    const KVHeronSettings s = ReadSettings();
    EXPECT_EQ(s.port, "");
    EXPECT_EQ(s.bps, 0);
    // A missing ShowMsgs reads as -1, which sets it apart from a stored 0. The other numbers
    // checked here read as 0, even Polling, whose first-start default is 1.
    EXPECT_EQ(s.showMsgs, -1);
    EXPECT_EQ(s.polling, 0);
}

// A read-only settings folder whose file holds only the port: the defaults
// that cannot be written are used from memory, and the file stays as it is.
TEST_F(ShellSettings, DefaultsThatCannotBeWrittenAreUsedFromMemory) {
    const std::string folder = plat::GetSettingsFolder(), path = plat::GetProfileFilePath();
    const std::string stored = "[KVR Configuration Tool]\r\nPort=COM9\r\n";
    std::ofstream(path, std::ios::binary) << stored;
    ::chmod(path.c_str(), 0644);
    ::chmod(folder.c_str(), 0555);
    {
        // Root is not held back by permission bits, so the denial needs this guard. The folder's
        // 0555 bars creating or renaming files in it, while the file's own mode stays 0644. The
        // guard's scope ends before the folder is made writable again.
        UnprivilegedFileAccess asUser(folder);
        WriteMissingSettings();
        KVHeronSettings expected = FirstStartSettings();
        // The stored port wins over the default; everything else must come from memory.
        expected.port = "COM9";
        const KVHeronSettings s = ReadSettings();
        EXPECT_EQ(s, expected);
        EXPECT_EQ(PortPaneText(s), "COM9:19200,8,N,1");
        // The defaults in memory also answer a direct profile read, not just ReadSettings.
        EXPECT_EQ(plat::GetProfileString(kSettingsSection, "Wind"), "Enabled");
        EXPECT_EQ(ReadFileBytes(path), stored);
    }
    ::chmod(folder.c_str(), 0755);
}

// Needs no fixture, as the text is built from the struct alone. Parity gives its first letter, so
// COM12, 9600, 7, Even, 2 becomes COM12:9600,7,E,2. An empty parity gives no letter but keeps its
// commas, hence the ",," in the last case.
TEST(ShellPortPane, ShowsPortBaudDataBitsParityLetterAndStopBits) {
    struct Case {
        const char* port;
        int bps, dataBits;
        const char* parity;
        int stopBits;
        const char* text;
    } cases[] = {
        {"COM1", 19200, 8, "None", 1, "COM1:19200,8,N,1"},
        {"COM12", 9600, 7, "Even", 2, "COM12:9600,7,E,2"},
        {"COM3", 1200, 7, "Odd", 1, "COM3:1200,7,O,1"},
        {"", 0, 0, "", 0, ":0,0,,0"},  // nothing could be read
    };
    for (const Case& c : cases) {
        KVHeronSettings s;
        s.port = c.port;
        s.bps = c.bps;
        s.dataBits = c.dataBits;
        s.parity = c.parity;
        s.stopBits = c.stopBits;
        EXPECT_EQ(PortPaneText(s), c.text);
    }
}

}  // namespace
