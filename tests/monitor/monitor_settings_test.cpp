// KVRMonitor with a settings file that it ignores: said once, before the
// view opens a port, in a box that names the port the defaults give, and in
// the port log; the program goes on with the defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "monitor/settings_rules.h"
#include "platform/ini.h"
#include "platform/logfile.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "tests/monitor/monitor_support.h"
#include "tests/support/file_bytes.h"

using namespace plat;

namespace {

class MonitorSettingsFile : public MonitorTest {
protected:
    // Starts the program on the settings file as it stands, which is to be
    // ignored for the reason.
    void ExpectIgnoredAndSaidOnce(const std::string& reason) {
        const std::string settings = GetProfileFilePath(), before = ReadFileBytes(settings);
        MessageBoxScript boxes;
        Start();
        const std::string ignored = "The settings file " + settings + " is ignored: " + reason + ".";
        ASSERT_FALSE(boxes.Shown().empty());
        EXPECT_EQ(boxes.Shown()[0].text.rfind(ignored, 0), 0u) << boxes.Shown()[0].text;
        EXPECT_NE(boxes.Shown()[0].text.find("\nKVRMonitor opens COM1 at 19200 baud until another port is chosen in "
                                             "Connection Setup."),
                  std::string::npos);
        EXPECT_EQ(app->m_settings.port, "COM1");

        RunFor(3000);
        WriteProfileString(kMonitorSection, "Port", "COM2");
        RunFor(500);
        int told = 0;
        for (const ShownBox& box : boxes.Shown()) told += box.text.rfind("The settings file", 0) == 0 ||
                                                         box.text.rfind("A setting could not be saved", 0) == 0;
        EXPECT_EQ(told, 1);
        FlushLogFiles();
        const std::string log = ReadFileBytes(home.LogFolder() + "/KVRMonitor-PortLog_1.txt");
        EXPECT_NE(log.find(ignored), std::string::npos) << log;
        EXPECT_TRUE(ReadFileBytes(settings) == before) << "the file is left as it was";
    }
};

TEST_F(MonitorSettingsFile, AnIgnoredSettingsFileIsSaidOnceBeforeThePortOpens) {
    std::filesystem::resize_file(GetProfileFilePath(), kMaxIniFileSize + 1);
    ExpectIgnoredAndSaidOnce("it is larger than 16 MB");
}

// Its lines end in CR alone: it reads as one line, none of its settings
// (the port among them) is used, and it is said as every ignored file is.
TEST_F(MonitorSettingsFile, ASettingsFileWithLinesEndedByCrAloneIsIgnoredAndSaidSo) {
    std::ofstream(GetProfileFilePath(), std::ios::binary) << "[KVR Online Monitor]\rPort=COM9\rBPS=9600\r";
    ExpectIgnoredAndSaidOnce("its lines end in CR alone");
}

}  // namespace
