/*
 * Tests how the connection dialog turns stored settings into selections, and a confirmed choice
 * back into settings. Lookups by text run on plain lists, while applying a choice runs against the
 * profile store. The tests that use the store make a temporary home and set the profile name
 * before they load settings, then check the result code, the application's copy and the stored
 * values.
 */
#include "monitor/connection_rules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/settings.h"
#include "platform/types.h"
#include "tests/support/temp_home.h"

namespace {

TEST(ConnectionDialog, SelectsTheWholeNameIgnoringCase) {
    const std::vector<std::string> ports = {"COM3", "COM10", "COM1"};
    EXPECT_EQ(FindComboItem(ports, "COM1"), 2);  // not COM10
    EXPECT_EQ(FindComboItem(ports, "com3"), 0);
    EXPECT_EQ(FindComboItem({"COM3", "COM10"}, "COM1"), -1);
    EXPECT_EQ(FindComboItem(kBaudItems, "1152"), -1);
    EXPECT_EQ(FindComboItem(kParityItems, "none"), 2);

    // COM1 is at index 2 of the ports above, so the selection starts with 2; the flags 1 and 0
    // become true and false.
    EXPECT_EQ(InitialConnectionSelection(MonitorSettings{"COM1", 9600, "Even", 7, 2, 1, 0}, ports),
              (ConnectionSelection{2, 3, 0, 1, 1, true, false}));
    // With no ports and values that match no item, each index is -1, while the flags are still
    // carried over.
    EXPECT_EQ(InitialConnectionSelection(MonitorSettings{"COM5", 14400, "Mark", 6, 3, 0, 1}, {}),
              (ConnectionSelection{-1, -1, -1, -1, -1, false, true}));
}

// OK after a change: every case starts from the defaults (COM1, 19200, None,
// 8, 1, LogFile and ShowCrLf off) as stored at start-up.
TEST(ConnectionDialog, OkOnlyWhenALineSettingChanged) {
    TempHome home;
    plat::SetProfileName(kMonitorProfileName);
    // The defaults' selections, as the dialog opens with them.
    const ConnectionChoice same{"COM1", "19200", "8", "None", "1", false, false};
    auto with = [&](auto change) {
        ConnectionChoice c = same;
        change(c);
        return c;
    };
    const struct {
        const char* name;
        ConnectionChoice choice;
        int result;
        MonitorSettings after;
    } cases[] = {
        {"nothing changed", same, plat::IDCANCEL, {}},
        {"only the two flags", with([](ConnectionChoice& c) { c.logFile = c.showCrLf = true; }), plat::IDCANCEL,
         {"COM1", 19200, "None", 8, 1, 1, 1}},
        {"port", with([](ConnectionChoice& c) { c.port = "COM3"; }), plat::IDOK, {"COM3", 19200, "None", 8, 1, 0, 0}},
        {"baud rate", with([](ConnectionChoice& c) { c.baud = "9600"; }), plat::IDOK,
         {"COM1", 9600, "None", 8, 1, 0, 0}},
        {"data bits", with([](ConnectionChoice& c) { c.dataBits = "7"; }), plat::IDOK,
         {"COM1", 19200, "None", 7, 1, 0, 0}},
        {"parity", with([](ConnectionChoice& c) { c.parity = "Even"; }), plat::IDOK,
         {"COM1", 19200, "Even", 8, 1, 0, 0}},
        {"stop bits", with([](ConnectionChoice& c) { c.stopBits = "2"; }), plat::IDOK,
         {"COM1", 19200, "None", 8, 2, 0, 0}},
        {"nothing selected (typed text)", ConnectionChoice{}, plat::IDCANCEL, {}},
    };
    for (const auto& c : cases) {
        // Removes what the case before stored, so that the load below gives the defaults again;
        // otherwise the COM3 of the port case would still be stored when the baud rate case
        // starts.
        std::filesystem::remove(plat::GetProfileFilePath());
        MonitorSettings app = LoadMonitorSettings();
        EXPECT_EQ(ApplyConnectionChoice(c.choice, app), c.result) << c.name;
        EXPECT_EQ(app, c.after) << c.name;
        // Loads afresh, because IDCANCEL does not mean nothing was saved: the case with only the
        // two flags returns it and must still have stored both.
        EXPECT_EQ(LoadMonitorSettings(), c.after) << c.name << ": the store holds what the application holds";
    }
}

// The port is compared with the stored Port value, not the application's copy.
TEST(ConnectionDialog, PortComparedWithTheStoredValue) {
    TempHome home;
    plat::SetProfileName(kMonitorProfileName);
    MonitorSettings app = LoadMonitorSettings();
    plat::WriteProfileString(kMonitorSection, "Port", "COM3");  // changed beside the running program
    ConnectionChoice choice{"COM3", "19200", "8", "None", "1", false, false};
    // The choice equals the stored COM3, so nothing counts as changed, although the application
    // still has COM1.
    EXPECT_EQ(ApplyConnectionChoice(choice, app), plat::IDCANCEL);
    EXPECT_EQ(app.port, "COM1");
    choice.port = "COM1";
    // COM1 differs from the stored COM3 and so gives IDOK, even though the application's copy
    // already says COM1.
    EXPECT_EQ(ApplyConnectionChoice(choice, app), plat::IDOK);
    EXPECT_EQ(plat::GetProfileString(kMonitorSection, "Port"), "COM1");
}

}  // namespace
