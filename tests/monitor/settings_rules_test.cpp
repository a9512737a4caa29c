/*
 * Checks how the monitor's settings are loaded from its profile file and shown in the status bar.
 * Loading also writes: an entry that is missing or zero gets its default, both in the returned
 * settings and in the file. The store tests therefore load first and then read the entries back
 * through the profile functions.
 */
#include "monitor/settings_rules.h"

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "tests/support/temp_home.h"

namespace {

class MonitorSettingsStore : public ::testing::Test {
protected:
    // The home member is constructed before SetUp runs, so the profile name is set with the
    // temporary home already in place.
    void SetUp() override { plat::SetProfileName(kMonitorProfileName); }
    TempHome home;
};

TEST_F(MonitorSettingsStore, FirstStartWritesEveryDefault) {
    EXPECT_EQ(LoadMonitorSettings(), MonitorSettings{});
    EXPECT_EQ(plat::GetProfileFilePath(), home.ConfigFolder() + "/KVR/KVRMonitor.ini");
    const struct {
        const char* entry;
        const char* text;
    } stored[] = {{"Port", "COM1"}, {"BPS", "19200"}, {"Parity", "None"}, {"DataBits", "8"},
                  {"StopBits", "1"},  {"LogFile", "0"}, {"ShowCrLf", "0"}};
    for (const auto& s : stored) EXPECT_EQ(plat::GetProfileString(kMonitorSection, s.entry), s.text) << s.entry;
}

TEST_F(MonitorSettingsStore, StoredValuesAreKeptAndZerosReplaced) {
    plat::WriteProfileString(kMonitorSection, "Port", "COM12");
    plat::WriteProfileInt(kMonitorSection, "BPS", 9600);
    plat::WriteProfileString(kMonitorSection, "Parity", "Even");
    plat::WriteProfileInt(kMonitorSection, "DataBits", 7);
    plat::WriteProfileInt(kMonitorSection, "StopBits", 0);  // counts as missing
    plat::WriteProfileInt(kMonitorSection, "LogFile", 1);
    plat::WriteProfileInt(kMonitorSection, "ShowCrLf", 1);

    const MonitorSettings s = LoadMonitorSettings();
    EXPECT_EQ(s, (MonitorSettings{"COM12", 9600, "Even", 7, 1, 1, 1}));
    // The fallback of -1 would show up if the entry were missing, so 1 proves that the default
    // replaced the stored zero.
    EXPECT_EQ(plat::GetProfileInt(kMonitorSection, "StopBits", -1), 1);
}

TEST(MonitorStatusBar, PortSettingsPane) {
    EXPECT_EQ(PortSettingsPaneText(MonitorSettings{}), "COM1:19200,8,N,1");
    EXPECT_EQ(PortSettingsPaneText(MonitorSettings{"COM4", 9600, "Even", 8, 1, 0, 0}), "COM4:9600,8,E,1");
    // An empty parity leaves a blank between its commas, so the pane keeps its four fields.
    EXPECT_EQ(PortSettingsPaneText(MonitorSettings{"COM2", 1200, "", 7, 2, 0, 0}), "COM2:1200,7, ,2");
}

}  // namespace
