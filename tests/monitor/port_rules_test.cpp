/*
 * Checks the rules behind the monitor's serial port: the log lines and texts, reading a port
 * number and parity out of settings, the decision after an attempt to open, and the choice of log
 * file. The first four tests compare plain function results with fixed values. The last two work
 * on real files under a temporary home, where a log object that is still open keeps its number
 * taken for the next search.
 */
#include "monitor/port_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/monitor/read_file.h"
#include "tests/support/temp_home.h"

namespace {

TEST(MonitorPort, LogLineHasNoMilliseconds) {
    // The 876 milliseconds are cut off, not rounded, so the line still says second 09.
    EXPECT_EQ(MonitorPortLogLine(plat::LocalTime{2026, 1, 5, 1, 14, 5, 9, 876}, kPortOpenedText),
              "14:05:09:  | Port opened.\n");
    EXPECT_EQ(MonitorPortLogLine(plat::LocalTime{2026, 1, 5, 1, 0, 0, 0, 0}, kLogFileOpenedText),
              "00:00:00:  | Logfile opened.\n\n");
}

TEST(MonitorPort, NamesAndTexts) {
    EXPECT_EQ(MonitorPortName(9), "COM9");
    // Windows opens ports above 9 only through the device prefix, so the name changes form between
    // 9 and 10.
    EXPECT_EQ(MonitorPortName(10), "\\\\.\\COM10");
    EXPECT_EQ(MonitorPortName(0), "COM0");
    EXPECT_EQ(PortModeText(19200, 'N', 8, 1), "baud=19200 parity=N data=8 stop=1");
    EXPECT_EQ(UnableToOpenText(7), "Unable to open COM7");
    EXPECT_EQ(PortErrorText("SetCommState()", "Invalid argument", 3),
              "WARNING:  SetCommState() Failed with the following error: \nInvalid argument\nPort: 3\n");
}

TEST(MonitorPort, NumberAndParityFromTheSettings) {
    const struct {
        const char* setting;
        // Zero stands for no usable number: too short, no digits, or too large as in
        // COM99999999999. Digits are read after the three letters up to the first other character,
        // so COM4x gives 4, and a space before them is skipped.
        int number;
    } numbers[] = {{"COM3", 3}, {"COM12", 12}, {"com7", 7}, {"COM", 0}, {"CO", 0},
                   {"COMx", 0}, {"COM4x", 4}, {"COM 5", 5}, {"COM99999999999", 0}};
    for (const auto& c : numbers) EXPECT_EQ(PortNumberFromSetting(c.setting), c.number) << c.setting;

    const struct {
        const char* parity;
        char letter;
    } letters[] = {{"None", 'N'}, {"Even", 'E'}, {"Odd", 'O'}, {"Mark", ' '}, {"", ' '}, {"none", ' '}};
    for (const auto& c : letters) EXPECT_EQ(ParityLetter(c.parity), c.letter) << c.parity;
}

// Open only with the line settings applied; the box once per failure streak.
TEST(MonitorPort, OpenDecisionTakesTheConfigurationResult) {
    const struct {
        const char* name;
        // The reported flag matters only when the port was not obtained; a failed configuration
        // gives the same outcome with or without it.
        bool obtained, configured, reported;
        PortOpenOutcome outcome;
    } cases[] = {
        {"opened and configured", true, true, false, {true, false, false}},
        {"configuration failed", true, false, false, {false, false, true}},
        {"configuration failed after a reported failure", true, false, true, {false, false, true}},
        {"not obtained, first failure", false, false, false, {false, true, false}},
        {"not obtained, already reported", false, false, true, {false, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(DecidePortOpen(c.obtained, c.configured, c.reported), c.outcome) << c.name;
}

TEST(MonitorPort, LogIsTheFirstFreeNumberedFileEmptied) {
    TempHome home;
    {
        // Leftover text in file 2 lets the last check prove that a reused log is emptied.
        std::ofstream(MonitorPortLogPath(2), std::ios::binary) << "old run";
    }
    plat::ExclusiveFile first = OpenMonitorPortLog();
    ASSERT_TRUE(first.IsOpen());
    EXPECT_EQ(first.Path(), home.StateFolder() + "/KVRMonitor-PortLog_1.txt");
    plat::ExclusiveFile second = OpenMonitorPortLog();  // a second monitor while the first runs
    ASSERT_TRUE(second.IsOpen());
    EXPECT_EQ(second.Path(), home.StateFolder() + "/KVRMonitor-PortLog_2.txt");
    EXPECT_EQ(ReadFile(second.Path()), "");
}

// A folder that cannot hold files ends the search: the monitor runs without
// a port log instead of searching for ever.
TEST(MonitorPort, LogSearchEndsOnAFolderThatCannotBeWritten) {
    TempHome home;
    const std::string notAFolder = home.Path() + "/state-file";
    // A plain file in place of the state folder means no log can be created below it, whatever its
    // number.
    std::ofstream(notAFolder) << "x";
    ::setenv("XDG_STATE_HOME", notAFolder.c_str(), 1);
    EXPECT_FALSE(OpenMonitorPortLog().IsOpen());
}

}  // namespace
