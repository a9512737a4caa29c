// KVRConf with settings it cannot use: a settings file that is ignored and
// changes that cannot be written are said once a cause, in a box and in the
// port log, and the program goes on. A file ignored at start is said before
// the view opens a port.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "conf/KVHeronApp.h"
#include "conf/view/KVHeronView.h"
#include "conf/MainFrm.h"
#include "platform/folders.h"
#include "platform/gui/app_resources.h"
#include "platform/gui/resource.h"
#include "platform/ini.h"
#include "platform/logfile.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_home.h"
#include "tests/support/unprivileged_files.h"

using namespace plat;

namespace {

class ShellSettingsProblems : public test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        SetResourceProgram("conf");
        ClearTextResources();
        SetProfileName("KVRConf");
        settings = GetProfileFilePath();
    }
    void TearDown() override {
        if (app && app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
        ProcessPending();
        app.reset();
        ClearTextResources();
        GuiTest::TearDown();
    }
    void Start() {
        app = std::make_unique<CKVHeronApp>();
        app->SetCommandLine({"/nologo"});
        ASSERT_TRUE(app->InitApplication());
        ASSERT_TRUE(app->InitInstance());
    }
    // The boxes shown so far whose text begins with the text.
    int Boxes(const std::string& begin) const {
        int n = 0;
        for (const ShownBox& box : boxes.Shown()) n += box.text.rfind(begin, 0) == 0;
        return n;
    }
    int PortLogLines(const std::string& text) const {
        FlushLogFiles();
        const std::string log = ReadFileBytes(home.LogFolder() + "/KVRConf-PortLog_1.txt");
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    TempHome home;
    MessageBoxScript boxes;  // every box answered at once
    std::unique_ptr<CKVHeronApp> app;
    std::string settings;
};

// Over the size limit, the file is ignored: the box that says so, with the
// port that the defaults give, comes before any port is opened; changes
// that cannot go into the file are not said again.
TEST_F(ShellSettingsProblems, AnIgnoredSettingsFileIsSaidBeforeThePortOpens) {
    {
        std::ofstream out(settings, std::ios::binary);
        out << "[KVR Configuration Tool]\r\nPort=COM9\r\n";
    }
    std::filesystem::resize_file(settings, kMaxIniFileSize + 1);
    Start();
    const std::string ignored = "The settings file " + settings + " is ignored: it is larger than 16 MB.";
    ASSERT_EQ(boxes.Shown().size(), 1u);  // at start, nothing else: no port has been tried yet
    EXPECT_EQ(boxes.Shown()[0].text.rfind(ignored, 0), 0u) << boxes.Shown()[0].text;
    EXPECT_NE(boxes.Shown()[0].text.find("\nKVRConf connects on COM1 at 19200 baud until another port is chosen in "
                                         "Connection Setup."),
              std::string::npos);
    EXPECT_EQ(app->GetPort(), "COM1");

    RunFor(2000);  // the view's ticks try the port (no such device here)
    app->SetPolling(0);
    WriteProfileString(kSettingsSection, "Wind", "Disabled");
    RunFor(1000);
    EXPECT_EQ(Boxes("The settings file"), 1);
    EXPECT_EQ(Boxes("A setting could not be saved"), 0);
    EXPECT_GE(Boxes("Unable to open COM1"), 1);
    EXPECT_EQ(PortLogLines(ignored), 1);
    EXPECT_EQ(GetProfileString(kSettingsSection, "Wind"), "Disabled");  // kept for the run
    EXPECT_EQ(std::filesystem::file_size(settings), kMaxIniFileSize + 1);
}

// A settings file whose lines end in CR alone reads as one line: none of
// its settings (its port among them) is used, and it gets the same box as
// every ignored file, never the one of a setting that could not be saved.
TEST_F(ShellSettingsProblems, ASettingsFileWithLinesEndedByCrAloneIsIgnoredAndSaidSo) {
    const std::string stored = "[KVR Configuration Tool]\rPort=COM9\rBPS=9600\r";
    std::ofstream(settings, std::ios::binary) << stored;
    Start();
    const std::string ignored = "The settings file " + settings + " is ignored: its lines end in CR alone.";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.rfind(ignored, 0), 0u) << boxes.Shown()[0].text;
    EXPECT_NE(boxes.Shown()[0].text.find("\nKVRConf connects on COM1 at 19200 baud"), std::string::npos);
    EXPECT_EQ(app->GetPort(), "COM1");
    RunFor(2000);
    app->SetPolling(0);
    RunFor(1000);
    EXPECT_EQ(Boxes("The settings file"), 1);
    EXPECT_EQ(Boxes("A setting could not be saved"), 0);
    EXPECT_EQ(PortLogLines(ignored), 1);
    EXPECT_EQ(ReadFileBytes(settings), stored);
}

// A change that cannot be written during the run is said once a cause, from
// the queue: a read-only file, then a full disk.
TEST_F(ShellSettingsProblems, AChangeThatCannotBeWrittenIsSaidOnceACause) {
    Start();
    RunFor(1000);
    boxes.Clear();
    ::chmod(settings.c_str(), 0444);
    {
        UnprivilegedFileAccess asUser(GetSettingsFolder());
        app->SetPolling(0);
        app->SetPolling(1);
        EXPECT_TRUE(boxes.Shown().empty());  // not from inside the write
        RunFor(500);
    }
    ::chmod(settings.c_str(), 0644);
    const std::string readOnly = "A setting could not be saved in " + settings + ": Permission denied.";
    EXPECT_EQ(Boxes(readOnly), 1);
    EXPECT_EQ(PortLogLines(readOnly), 1);

    const std::string stored = ReadFileBytes(settings);
    SimulateDiskFull(settings, 0);
    app->SetPolling(0);
    WriteProfileString(kSettingsSection, "Wind", "Disabled");
    EndSimulatedDiskFull();
    RunFor(500);
    const std::string full = "A setting could not be saved in " + settings + ": No space left on device.";
    EXPECT_EQ(Boxes(full), 1);
    EXPECT_EQ(PortLogLines(full), 1);
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(ReadFileBytes(settings), stored);
    EXPECT_EQ(GetProfileInt(kSettingsSection, "Polling", -1), 0);
}

}  // namespace
