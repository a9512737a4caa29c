// The firmware update dialog in KVRConf (application object, frame and main
// view) against the device simulator on COM7 and the stand-in loader, on the
// virtual clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QMessageBox>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>

#include "conf/KVHeronApp.h"
#include "conf/KVHeronAppSettings.h"
#include "conf/view/KVHeronView.h"
#include "conf/MainFrm.h"
#include "conf/update/DlgBootLoader.h"
#include "conf/update/IniFile.h"
#include "conf/update/bootloader_rules.h"
#include "controls/QdBusyProgressCtrl.h"
#include "platform/gui/app_resources.h"
#include "platform/gui/filedlg.h"
#include "platform/gui/resource.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/logfile.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/serial_virtual.h"
#include "platform/settings.h"
#include "sim/virtual_device.h"
#include "tests/conf/update_wait.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_names.h"
#include "tests/support/sim_settings.h"
#include "tests/support/temp_home.h"

#include <QVariant>
#include <QWidget>
#include "sim/build_paths.h"

using namespace plat::test;

namespace {

constexpr int kCom = 7;
constexpr const char* kSerial = "X0115678";
constexpr const char* kSuccess = "Software update and restoring configuration/calibration settings succesfully done.";
// How the question after a loader error begins.
constexpr const char* kProgramAgainQuestion = "An error occured during the software update.";
bool IsProgramAgainQuestion(const std::string& text) { return text.rfind(kProgramAgainQuestion, 0) == 0; }

class BootLoaderTest : public GuiTest {
protected:
    std::unique_ptr<TempHome> home;
    std::unique_ptr<plat::MessageBoxScript> boxes;
    std::unique_ptr<plat::FileDialogScript> files;
    std::shared_ptr<SimVirtualDevice> sim;
    std::unique_ptr<CKVHeronApp> app;
    std::string patchFolder, firmware;

    void SetUp() override {
        GuiTest::SetUp();
        plat::SetResourceProgram("conf");
        plat::ClearTextResources();
        home = std::make_unique<TempHome>();
        boxes = std::make_unique<plat::MessageBoxScript>();
        files = std::make_unique<plat::FileDialogScript>();
        // The loader's patch file where a user puts it.
        patchFolder = home->DataFolder() + "/KVR";
        std::filesystem::create_directories(patchFolder);
        std::ofstream(patchFolder + "/Patch.txt") << "patch\n";
        firmware = home->Path() + "/Documents/fw.txt";
        std::ofstream(firmware) << "@4400\n31 40 00 3A B2 40\nq\n";
        // The simulator runs in this process: the stand-in loader cannot
        // reach it, and the tests program it themselves (SimDevice::Program).
        ::setenv("KVRLOADER_DEVICE", "none", 1);
    }
    void TearDown() override {
        ::unsetenv("KVRLOADER_DEVICE");
        if (app && app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
        app.reset();
        plat::ClearTextResources();
        plat::DetachVirtualDevice(kCom);
        sim.reset();
        files.reset();
        boxes.reset();
        GuiTest::TearDown();
        home.reset();
    }

    // The program connected to the simulator (in the mode given, polled ASCII
    // by default; serial number kSerial), set up by setUp before it connects.
    void Start(char mode = 'P', char address = '0', const std::function<void(SimDevice&)>& setUp = {}) {
        SimConfig config;
        config.mode = mode;
        config.address = address;
        config.serviceDeviceId = kServiceDeviceId;
        sim = SimVirtualDevice::Attach(kCom, config);
        sim->Script([&](SimDevice& d, int64_t now) {
            d.SetValue("XF", "n", kSerial, now);
            if (setUp) setUp(d);
        });
        plat::SetProfileName("KVRConf");
        plat::WriteProfileString(kSettingsSection, "Port", "COM" + std::to_string(kCom));
        plat::WriteProfileString(kSettingsSection, "BootLoaderProgram", build_paths::StandInLoader());
        app = std::make_unique<CKVHeronApp>();
        app->SetCommandLine({"/nologo"});
        ASSERT_TRUE(app->InitApplication());
        ASSERT_TRUE(app->InitInstance());
        ASSERT_TRUE(RunUntilConnected());
    }
    // The program and the simulator go, and the scripted boxes come back,
    // so that the next case of a test starts as Start() leaves it.
    void StopForTheNextCase() {
        if (app && app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
        app.reset();
        plat::DetachVirtualDevice(kCom);
        boxes = std::make_unique<plat::MessageBoxScript>();
    }
    CKVHeronView& View() { return *dynamic_cast<CKVHeronView*>(app->GetMainFrame()->GetActiveView()); }
    KVComFile& Engine() { return View().GetEngine(); }
    bool RunUntilConnected() {
        return plat::RunUntil([&] { return Engine().IsConnected() != 0; }, 60000);
    }
    std::string DeviceValue(const std::string& code, const std::string& id) {
        std::string value;
        sim->Script([&](SimDevice& d, int64_t) { value = d.Value(code, id); });
        return value;
    }
    std::string BackupPath() const { return home->LogFolder() + "/bslbackup.kvb"; }
    void WriteBackup(const std::string& bytes) const {
        std::filesystem::create_directories(home->LogFolder());
        std::ofstream(BackupPath(), std::ios::binary) << bytes;
    }
    bool ComLogHas(const std::string& line) {
        plat::FlushLogFiles();
        return ReadFileBytes(Engine().GetComLogPath()).find("  | " + line + "\r\n") != std::string::npos;
    }
    std::vector<std::string> DeviceReceived(const std::string& prefix) {
        std::vector<std::string> lines;
        sim->Script([&](SimDevice& d, int64_t) {
            for (const std::string& line : d.ReceivedLines())
                if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        });
        return lines;
    }

    static std::vector<std::string> Output(CDlgBootLoader& dlg) {
        auto* list = static_cast<plat::CListBox*>(dlg.GetDlgItem(CDlgBootLoader::kOutputList));
        std::vector<std::string> lines;
        for (int i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetText(i));
        return lines;
    }
    static bool Shows(CDlgBootLoader& dlg, const std::string& line) {
        for (const std::string& l : Output(dlg))
            if (l == line) return true;
        return false;
    }
    static int Count(CDlgBootLoader& dlg, const std::string& line) {
        const std::vector<std::string> lines = Output(dlg);
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    static bool Enabled(CDlgBootLoader& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const plat::ShownBox& box : boxes->Shown()) texts.push_back(box.text);
        return texts;
    }
    // Browse chooses the file; the port is typed; Load.
    void ChooseAndLoad(CDlgBootLoader& dlg, const std::string& file, const std::string& port) {
        files->Answer(file);
        ClickDlgItem(&dlg, CDlgBootLoader::kBrowseButton);
        dlg.GetDlgItem(CDlgBootLoader::kPortCombo)->SetWindowText(port);
        ClickDlgItem(&dlg, CDlgBootLoader::kLoadButton);
    }
    // Load on COM7 and the whole update up to its result, the loader
    // programming the device as it does one it reaches (then its own "RF" t).
    void RunUpdate(CDlgBootLoader& dlg) {
        ChooseAndLoad(dlg, firmware, "COM7");
        ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Starting boot loader sequence..."); }, 120000));
        EXPECT_EQ(Engine().IsProgramming(), 1);
        EXPECT_EQ(Engine().GetPortNumber(), 0);  // the loader has the port
        sim->Script([](SimDevice& d, int64_t now) {
            d.Program(now);
            d.SetValue("RF", "t", "7", now);
            d.TakeReceivedLines();
        });
        ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "Boot loader sequence completed."); }));
        const bool ended = plat::RunUntil(
            [&] { return Shows(dlg, "All succesfully done.") || Shows(dlg, "Action terminated. All done."); },
            600000);
        ASSERT_TRUE(ended);
    }
};

// The user takes a while to choose the file: meanwhile the view stays off the
// link. (It used to open the port again and read the device out, which left
// the engine's link up, so that Load's service connection never read the
// device nor reported its connection: no backup, and the offer to update
// without one.)
TEST_F(BootLoaderTest, UpdateSavesSettingsRunsTheLoaderAndRestoresThem) {
    Start();
    sim->Script([](SimDevice& d, int64_t now) {
        d.SetValue("RF", "d", "Y", now);
        d.SetValue("XF", "c", "K987", now);
        d.SetValue("WU", "I", "10", now);
    });
    const SimSettings before = SettingsOf(*sim);
    CDlgBootLoader dlg(nullptr);
    dlg.m_pEngine = &Engine();
    RunModal(dlg, [&] {
        plat::RunFor(60000);
        EXPECT_EQ(Engine().GetPortNumber(), 0);
        RunUpdate(dlg);
        SavePicture(&dlg, "bootloader_update_done");
        EXPECT_FALSE(Enabled(dlg, CDlgBootLoader::kLoadButton));
        EXPECT_TRUE(Enabled(dlg, plat::IDCANCEL));
        ClickDlgItem(&dlg, plat::IDCANCEL);
    }, true);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "Software update and restoring configuration/calibration settings succesfully done."});
    // Every setting is back, but "RF" t and d: the new firmware keeps its own
    // (d goes back into the model only).
    SimSettings after = SettingsOf(*sim);
    EXPECT_EQ((after[{"RF", "t"}]), "7");
    EXPECT_EQ((after[{"RF", "d"}]), "N");
    EXPECT_EQ(Engine().GetValue("RF", "d"), "Y");
    for (const char* id : {"t", "d"}) after[{"RF", id}] = before.at({"RF", id});
    EXPECT_EQ(after, before);
    const std::vector<std::string> rf = DeviceReceived("?RF,");
    EXPECT_FALSE(rf.empty());
    for (const std::string& line : rf) {
        EXPECT_EQ(line.find(",t="), std::string::npos) << line;
        EXPECT_EQ(line.find(",d="), std::string::npos) << line;
    }
    EXPECT_EQ(ReadFileBytes(home->Path() + "/Documents/Patch.txt"), "patch\n");
    EXPECT_FALSE(std::filesystem::exists(plat::GetProgramFolder() + "/bslbackup.kvb"));
    EXPECT_EQ(CIniFile(BackupPath()).GetString("c", "XF"), "K987");
    EXPECT_EQ(plat::GetProfileString(kSettingsSection, "BootLoaderPort"), "COM7");
    EXPECT_EQ(Engine().GetWaitsR5(), 0);
    EXPECT_EQ(Engine().IsFastMode(), 0);
    EXPECT_EQ(Engine().IsLinkOwnedByUpdate(), 0);

    // The view connects again afterwards.
    Engine().Connect(View().m_hWnd);
    EXPECT_TRUE(RunUntilConnected());
}

// The device comes back from the loader as a new one does, in automatic
// ASCII at address 0, whatever mode and address it had: the restore reads it
// as it is then and writes back every setting it had, its own mode last.
TEST_F(BootLoaderTest, TheUpdateRestoresADeviceOfAnyMode) {
    for (const auto& [mode, address] : {std::pair{'p', '0'}, {'P', '5'}, {'a', '0'}, {'A', '3'}, {'S', '0'}}) {
        SCOPED_TRACE(std::string("mode ") + mode + ", address " + address);
        Start(mode, address);
        // A restore that fails answers No to restoring again.
        boxes->Answer(plat::IDOK);
        boxes->Answer(plat::IDOK);
        sim->Script([](SimDevice& d, int64_t now) {
            d.SetValue("WU", "I", "7", now);
            d.SetValue("SU", "I", "90", now);
            d.SetValue("WF", "a", "65", now);
        });
        const SimSettings before = SettingsOf(*sim);
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        RunModal(dlg, [&] {
            RunUpdate(dlg);
            ClickDlgItem(&dlg, plat::IDCANCEL);
        }, true);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kSuccess});
        SimSettings after = SettingsOf(*sim);
        EXPECT_EQ((after[{"RF", "t"}]), "7");  // the new firmware's own
        after[{"RF", "t"}] = before.at({"RF", "t"});
        EXPECT_EQ(after, before);
        StopForTheNextCase();
    }
}

// What the device does not report stays out of the backup and the restore:
// an empty value written back could blank a setting of the new firmware.
// Here the device lacks "SU" L1 and the whole "IS" from the start.
TEST_F(BootLoaderTest, WhatTheDeviceDidNotReportIsNeitherSavedNorSent) {
    Start('P', '0', [](SimDevice& d) {
        d.RemoveProperty("SU", "L1");
        d.RemoveCommand("IS");
    });
    CDlgBootLoader dlg(nullptr);
    dlg.m_pEngine = &Engine();
    RunModal(dlg, [&] {
        RunUpdate(dlg);
        EXPECT_TRUE(Shows(dlg, "All succesfully done."));
    });
    CIniFile backup(BackupPath());
    EXPECT_FALSE(backup.HasKey("L1", "SU"));
    EXPECT_TRUE(backup.HasKey("H1", "SU"));
    EXPECT_TRUE(backup.GetSection("IS")->empty());
    const std::vector<std::string> su = DeviceReceived("?SU,");
    ASSERT_FALSE(su.empty());
    for (const std::string& line : su) EXPECT_EQ(line.find("L1="), std::string::npos) << line;
    EXPECT_TRUE(DeviceReceived("?IS,").empty());
}

constexpr const char* kUpdateAnyway =
    "Configuration/calibration settings of the device could not be stored. Update the software anyway?\nIn that "
    "case the configuration/calibration paremeters are replaced with factory defaults.";

// The device falls silent at one read-out command of the service connection
// after another, and answers again once that command has been given up: a
// command that it answered before is no unsupported one, so the backup
// lacks a section and the user is asked before the loader runs (No here).
// Whichever way the update goes, it never reports success with a setting
// changed. (The backup used to count the silent commands as unsupported:
// the loader ran, and the success box came with their settings lost.)
TEST_F(BootLoaderTest, ADeviceSilentAtAnyCommandOfTheBackupLosesNothing) {
    for (const std::string& code : BackupCommandOrder()) {
        SCOPED_TRACE("silent at ?" + code);
        Start();
        boxes->Answer(plat::IDNO);
        sim->Script([&](SimDevice& d, int64_t now) {
            d.SetValue("WU", "I", "7", now);
            d.SetValue("SU", "I", "90", now);
            d.SetValue("TU", "I", "33", now);
        });
        const SimSettings before = SettingsOf(*sim);
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        bool loaderRan = false;
        RunModal(dlg, [&] {
            sim->Script([&](SimDevice& d, int64_t) { d.FallSilentAt(code, 10000); });
            ChooseAndLoad(dlg, firmware, "COM7");
            ASSERT_TRUE(plat::RunUntil([&] {
                return Shows(dlg, "Starting boot loader sequence...") || Shows(dlg, "Action terminated. All done.");
            }, 120000));
            loaderRan = Shows(dlg, "Starting boot loader sequence...");
            if (loaderRan) {
                sim->Script([](SimDevice& d, int64_t now) { d.Program(now); });
                ASSERT_TRUE(plat::RunUntil(
                    [&] { return Shows(dlg, "All succesfully done.") || Shows(dlg, "Action terminated. All done."); },
                    600000));
            }
            ClickDlgItem(&dlg, plat::IDCANCEL);
        }, true);
        SimSettings after = SettingsOf(*sim);
        if (loaderRan) {
            // Only a device that answered again before the read-out ended (a
            // silence at "XU" repeats the identification) gets here.
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{kSuccess});
            after[{"RF", "t"}] = before.at({"RF", "t"});
        } else {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{kUpdateAnyway});
            EXPECT_FALSE(std::filesystem::exists(BackupPath()));
        }
        EXPECT_EQ(after, before);
        StopForTheNextCase();
        std::filesystem::remove(BackupPath());
    }
}

// "Update the software anyway?" stands while the device comes back: the
// update waits for the answer, and the answer is acted on with the link as
// it is then. No ends it with nothing done; Yes makes the backup from the
// link that came meanwhile and restores it. (The service connection used to
// run the loader and the restore under the question, and its answer did
// nothing.)
TEST_F(BootLoaderTest, TheUpdateWaitsForTheAnswerWhetherToGoOnWithoutABackup) {
    for (const int answer : {plat::IDNO, plat::IDYES}) {
        SCOPED_TRACE(answer == plat::IDYES ? "Yes" : "No");
        Start();
        sim->Script([&](SimDevice& d, int64_t now) { d.SetValue("SU", "I", "90", now); });
        const SimSettings before = SettingsOf(*sim);
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        bool spoke = false;
        int64_t askedAt = -1;
        boxes->AnswerWhen([&] {
            if (askedAt < 0) askedAt = plat::NowMs();
            if (!std::exchange(spoke, true)) sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
            EXPECT_FALSE(Shows(dlg, "Starting boot loader sequence..."));
            return Engine().IsConnected() && plat::NowMs() > askedAt + 30000;
        }, answer);
        RunModal(dlg, [&] {
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            ChooseAndLoad(dlg, firmware, "COM7");
            ASSERT_TRUE(plat::RunUntil([&] { return spoke; }, 120000));
            ASSERT_TRUE(plat::RunUntil([&] {
                return Shows(dlg, "Starting boot loader sequence...") || Shows(dlg, "Action terminated. All done.");
            }, 120000));
            if (answer == plat::IDYES) {
                EXPECT_TRUE(Shows(dlg, "Starting boot loader sequence..."));
                sim->Script([](SimDevice& d, int64_t now) { d.Program(now); });
                ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "All succesfully done."); }, 600000));
            }
            plat::RunFor(20000);
            ClickDlgItem(&dlg, plat::IDCANCEL);
        }, true);
        SimSettings after = SettingsOf(*sim);
        if (answer == plat::IDYES) {
            EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kUpdateAnyway, kSuccess}));
            after[{"RF", "t"}] = before.at({"RF", "t"});
        } else {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{kUpdateAnyway});
        }
        EXPECT_EQ(after, before);
        StopForTheNextCase();
        std::filesystem::remove(BackupPath());
        std::filesystem::remove(BackupPath() + kRestoreOwedSuffix);
    }
}

// The restore fails (the device silent at a write of it): its backup is
// kept, and the next update neither overwrites it from the half-restored
// device (nor from another unit's) nor reports success without it: it
// offers it, and Yes restores the device whole. (The next update used to back the half-restored device up
// over it and report success.)
TEST_F(BootLoaderTest, ABackupWhoseRestoreFailedIsOfferedByTheNextUpdate) {
    constexpr const char* kIncomplete = "Could not restore all configuration parameters.\nAdjust these parameters "
                                        "manually using the Norlume Configuration Tool dialogs.";
    Start();
    sim->Script([](SimDevice& d, int64_t now) {
        d.SetValue("WU", "I", "7", now);
        d.SetValue("SU", "I", "90", now);
        d.SetValue("TU", "I", "33", now);
    });
    const SimSettings before = SettingsOf(*sim);
    std::string kept;
    for (const bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "the update whose restore fails" : "the next update");
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        boxes->Answer(plat::IDYES);
        RunModal(dlg, [&] {
            ChooseAndLoad(dlg, firmware, "COM7");
            ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Starting boot loader sequence..."); }, 120000));
            sim->Script([&](SimDevice& d, int64_t now) {
                d.Program(now);
                if (failing) d.FallSilentAt("SU", 5000, true);
            });
            ASSERT_TRUE(plat::RunUntil(
                [&] { return Shows(dlg, "All succesfully done.") || Shows(dlg, "Action terminated. All done."); },
                600000));
            ClickDlgItem(&dlg, plat::IDCANCEL);
        }, true);
        if (failing) {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{kIncomplete});
            // Left half restored: what it holds now is no backup.
            sim->Script([](SimDevice& d, int64_t now) { d.SetValue("SU", "I", "15", now); });
            kept = ReadFileBytes(BackupPath());
            EXPECT_TRUE(std::filesystem::exists(BackupPath() + kRestoreOwedSuffix));
        } else {
            EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kIncomplete, kUpdateAnyway,
                                                             RestoreQuestionText(kSerial, kSerial), kSuccess}));
            EXPECT_EQ(ReadFileBytes(BackupPath()), kept);
            EXPECT_FALSE(std::filesystem::exists(BackupPath() + kRestoreOwedSuffix));
            SimSettings after = SettingsOf(*sim);
            after[{"RF", "t"}] = before.at({"RF", "t"});
            EXPECT_EQ(after, before);
        }
        Engine().Connect(View().m_hWnd);
        ASSERT_TRUE(RunUntilConnected());
        if (!failing) continue;
        // Another unit's update meanwhile stores nothing over it: asked, No.
        sim->Script([](SimDevice& d, int64_t now) { d.SetValue("XF", "n", "N1234567", now); });
        Engine().Connect(View().m_hWnd);
        ASSERT_TRUE(RunUntilConnected());
        boxes->Answer(plat::IDNO);
        CDlgBootLoader other(nullptr);
        other.m_pEngine = &Engine();
        RunModal(other, [&] {
            ChooseAndLoad(other, firmware, "COM7");
            ASSERT_TRUE(plat::RunUntil([&] { return Shows(other, "Action terminated. All done."); }, 120000));
            EXPECT_FALSE(Shows(other, "Starting boot loader sequence..."));
            ClickDlgItem(&other, plat::IDCANCEL);
        }, true);
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kIncomplete, kUpdateAnyway}));
        EXPECT_EQ(ReadFileBytes(BackupPath()), kept);
        sim->Script([](SimDevice& d, int64_t now) { d.SetValue("XF", "n", kSerial, now); });
        Engine().Connect(View().m_hWnd);
        ASSERT_TRUE(RunUntilConnected());
    }
}

// The service connection, the backup, the loader and the restore all use the
// port shown when Load is pressed, also after a Load that was refused with
// another port typed, and when the port box is changed while the service
// connection is made.
TEST_F(BootLoaderTest, TheUpdateUsesThePortShownAtLoad) {
    plat::SetProfileName("KVRConf");
    plat::WriteProfileString(kSettingsSection, "BootLoaderPort", "COM7");  // the last update's
    Start();
    CDlgBootLoader dlg(nullptr);
    dlg.m_pEngine = &Engine();
    RunModal(dlg, [&] {
        ChooseAndLoad(dlg, home->Path() + "/Documents/none.txt", "COM5");
        ChooseAndLoad(dlg, firmware, "COM7");
        dlg.GetDlgItem(CDlgBootLoader::kPortCombo)->SetWindowText("COM5");
        ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Starting boot loader sequence..."); }, 120000));
        ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "Boot loader sequence completed."); }));
    });
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The file specified in the Bootloader file field does not exist."});
    EXPECT_EQ(CIniFile(BackupPath()).GetString("n", "XF"), kSerial);
    EXPECT_TRUE(ComLogHas(LoaderCommandLineText(build_paths::StandInLoader(), "COM7", firmware)));
}

// An earlier backup, with the device silent at Load so that no new one is
// made: the user agrees to update without one, the loader programs the
// device, and the earlier file is checked before anything of it is written.
// One that the device cannot take back gets its box, the file stays, and no
// request with a value reaches the device; another unit's gets the question
// with both serial numbers and No as its default; the same unit's is
// restored after the question.
TEST_F(BootLoaderTest, AnEarlierBackupIsCheckedBeforeAnythingOfItIsWritten) {
    Start();
    const std::string good = "[XF]\r\nn=X0115678\r\n[WU]\r\nI=10\r\nR=1111110001001000\r\n[SU]\r\nI=15\r\n"
                             "[XU]\r\nM=P\r\n";
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string bytes = good;
        return bytes.replace(bytes.find(from), from.size(), to);
    };
    const std::string updateAnyway = kUpdateAnyway;
    const auto fault = [&](BackupFault::Kind kind, const char* command, const char* id) {
        return std::vector<std::string>{updateAnyway, BackupFaultText(BackupPath(), {kind, command, id})};
    };
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> boxes;
        bool restored;
    } cases[] = {
        {"bytes the device cannot take in the serial number", with("n=X0115678", "n=\xff\xfeZZ"),
         fault(BackupFault::BadValue, "XF", "n"), false},
        {"a control byte: no INI text", good + "\x01\r\n",
         {updateAnyway, BackupFaultText(BackupPath(), {BackupFault::Refused, "", "",
                                                       {plat::IniFault::NotIniText, plat::IniDocument::Binary}})},
         false},
        {"a number that does not parse", with("I=10", "I=abc"), fault(BackupFault::BadValue, "WU", "I"), false},
        {"a number out of range", with("[SU]\r\nI=15", "[SU]\r\nI=-5"), fault(BackupFault::BadValue, "SU", "I"), false},
        {"a selection string of the wrong length", with("R=1111110001001000", "R=\xff\xff"),
         fault(BackupFault::BadValue, "WU", "R"), false},
        {"a line cut off", good.substr(0, good.find("[SU]\r\nI=1") + 9), fault(BackupFault::CutOff, "SU", "I"),
         false},
        {"another unit's serial number", with("n=X0115678", "n=N1234567"),
         {RestoreQuestionText("N1234567", kSerial)}, false},
        {"the same unit's", good, {RestoreQuestionText(kSerial, kSerial), kSuccess}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBackup(c.bytes);
        boxes->Clear();
        // Yes to updating without a new backup, to restoring the same unit's;
        // No to restoring another unit's.
        boxes->Answer(c.boxes.size() == 1 ? plat::IDNO : plat::IDYES);
        std::string freshSerial;  // the new firmware's
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        RunModal(dlg, [&] {
            sim->Script([](SimDevice& d, int64_t) {
                d.SetSilent(true);
                d.TakeReceivedLines();
            });
            ChooseAndLoad(dlg, firmware, "COM7");
            ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Starting boot loader sequence..."); }, 120000));
            sim->Script([&](SimDevice& d, int64_t now) {
                d.Program(now);
                freshSerial = d.Value("XF", "n");
            });
            ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "Boot loader sequence completed."); }));
            ASSERT_TRUE(plat::RunUntil(
                [&] { return Shows(dlg, "All succesfully done.") || Shows(dlg, "Action terminated. All done."); },
                600000));
            plat::RunFor(60000);
            ClickDlgItem(&dlg, plat::IDCANCEL);
        }, true);
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(ReadFileBytes(BackupPath()), c.bytes) << "the file stays as it was";
        const std::vector<std::string> writes = DeviceReceived("?");
        const bool anyWrite = std::any_of(writes.begin(), writes.end(),
                                          [](const std::string& line) { return line.find('=') != std::string::npos; });
        EXPECT_EQ(anyWrite, c.restored);
        EXPECT_EQ(DeviceValue("XF", "n"), c.restored ? std::string(kSerial) : freshSerial);
        if (c.restored) {
            EXPECT_EQ(DeviceValue("WU", "I"), "10");
        }
        if (c.boxes.size() == 1 || c.restored) {
            ASSERT_FALSE(boxes->Shown().empty());
            const bool noByDefault = (boxes->Shown()[0].type & plat::MB_DEFBUTTON2) != 0;
            EXPECT_EQ(noByDefault, !c.restored);
        }
        // The view reads the device again, with its serial number, for the next case.
        sim->Script([](SimDevice& d, int64_t now) { d.SetValue("XF", "n", kSerial, now); });
        Engine().Connect(View().m_hWnd);
        ASSERT_TRUE(RunUntilConnected());
    }
}

// Names in any script or in bytes that are not UTF-8: the firmware file in a
// folder whose name is not UTF-8, chosen with Browse and shown in the field;
// the patch file in a Finnish data folder; the loader in a Cyrillic folder.
// The patch goes beside the firmware, and the loader is found and gets the
// firmware's path byte for byte.
TEST_F(BootLoaderTest, FirmwarePatchAndLoaderUnderNamesOfAnyScript) {
    const FileName& finnish = FileNameOf("Finnish");
    const FileName& cyrillic = FileNameOf("Cyrillic");
    const FileName& bytes = FileNameOf("not UTF-8");
    const std::string dataHome = home->Path() + "/" + finnish.bytes;
    std::filesystem::create_directories(dataHome + "/KVR");
    std::ofstream(dataHome + "/KVR/Patch.txt") << "the loader's patch\n";
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);  // the home puts it back
    std::filesystem::remove(patchFolder + "/Patch.txt");
    const std::string folder = home->Path() + "/" + bytes.bytes;
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/fw.txt";
    std::filesystem::copy_file(firmware, file);
    const std::string loader = home->Path() + "/" + cyrillic.bytes + "/bsl";
    const std::string argsFile = home->Path() + "/loader-args.txt";
    std::filesystem::create_directories(home->Path() + "/" + cyrillic.bytes);
    std::ofstream(loader) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << argsFile << "'\nexec '" << build_paths::StandInLoader()
                          << "' \"$@\"\n";
    std::filesystem::permissions(loader, std::filesystem::perms::owner_all);
    Start();
    plat::WriteProfileString(kSettingsSection, "BootLoaderProgram", loader);
    CDlgBootLoader dlg(nullptr);
    dlg.m_pEngine = &Engine();
    RunModal(dlg, [&] {
        ChooseAndLoad(dlg, file, "COM7");
        EXPECT_EQ(dlg.GetDlgItem(CDlgBootLoader::kFileEdit)->GetWidget()->property("text").toString(),
                  QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())));
        ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Starting boot loader sequence..."); }, 120000));
        ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "Boot loader sequence completed."); }));
    });
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    EXPECT_EQ(ReadFileBytes(folder + "/Patch.txt"), "the loader's patch\n");
    EXPECT_EQ(ReadFileBytes(argsFile), "-cCOM7\n-m20\n" + file + "\n");
    EXPECT_TRUE(ComLogHas(LoaderCommandLineText(loader, "COM7", file)));
}

TEST_F(BootLoaderTest, BackupFileFormat) {
    Start();
    CDlgBootLoader dlg(nullptr);
    dlg.m_pEngine = &Engine();
    ASSERT_TRUE(dlg.BackupSettings());
    ASSERT_TRUE(dlg.BackupExists());
    CIniFile backup(BackupPath());
    std::vector<std::string> expected;
    for (const std::string& code : BackupCommandOrder())
        if (Engine().GetDictionary().FindByName(code)) expected.push_back(code);
    EXPECT_EQ(*backup.GetSectionNames(), expected);
    EXPECT_EQ(backup.GetString("n", "XF"), kSerial);
    EXPECT_EQ(backup.GetString("M", "XU"), "P");
    EXPECT_EQ(backup.GetString("c", "XF"), Engine().GetValue("XF", "c"));
    EXPECT_EQ(backup.GetString("M", "IP"), "T");  // the aux. temperature input's mode
    for (const auto& [code, id] : std::vector<std::pair<std::string, std::string>>{
             {"XU", "N"}, {"XU", "V"}, {"XF", "t"}, {"WF", "g"}, {"RF", "t"}, {"SF", "t"}}) {
        for (const std::string& line : *backup.GetSection(code))
            EXPECT_NE(line.substr(0, line.find('=')), id) << code;
    }
    const std::string text = ReadFileBytes(BackupPath());
    EXPECT_EQ(text.rfind("[XF]\r\n", 0), 0u);

    // A value the INI rules would change on reading is kept as it is.
    Engine().SetValue("XF", "i", " \"one\" ", 0);
    ASSERT_TRUE(dlg.BackupSettings());
    EXPECT_EQ(CIniFile(BackupPath()).GetString("i", "XF"), " \"one\" ");

    // A file without the serial number and the mode (an interrupted write) is no backup.
    std::ofstream(BackupPath(), std::ios::binary) << "[XF]\r\nn=12345678\r\n";
    EXPECT_FALSE(dlg.BackupExists());
}

// The previous backup stays as it was until a new one is complete and
// verified: a backup that fails (here a folder in the way of the file being
// written, a value that the restore would refuse, or one too long to read
// back) leaves it, and nothing else.
TEST_F(BootLoaderTest, AFailedBackupKeepsThePreviousOne) {
    Start();
    CDlgBootLoader dlg(nullptr);
    dlg.m_pEngine = &Engine();
    ASSERT_TRUE(dlg.BackupSettings());
    const std::string good = ReadFileBytes(BackupPath());

    std::filesystem::create_directories(BackupPath() + ".new/in-the-way");
    Engine().SetValue("XF", "n", "00000000", 0);  // what a reset device would give
    EXPECT_FALSE(dlg.BackupSettings());
    EXPECT_EQ(ReadFileBytes(BackupPath()), good);
    std::filesystem::remove_all(BackupPath() + ".new");
    // That serial number is none the restore could write back: no backup.
    EXPECT_FALSE(dlg.BackupSettings());
    EXPECT_EQ(ReadFileBytes(BackupPath()), good);
    Engine().SetValue("XF", "n", kSerial, 0);

    Engine().SetValue("XF", "i", std::string(300, 'x'), 0);
    EXPECT_FALSE(dlg.BackupSettings());
    EXPECT_EQ(ReadFileBytes(BackupPath()), good);
    EXPECT_FALSE(std::filesystem::exists(BackupPath() + ".new"));
    EXPECT_TRUE(dlg.BackupExists());
}

// No loader program set, or one that cannot run: Load stops with a box that
// names the setting and the path tried, before the port, the settings or the
// backup change.
TEST_F(BootLoaderTest, LoadStopsWithoutALoaderThatCanRun) {
    Start();
    const std::string plainFile = home->Path() + "/loader.txt";
    std::ofstream(plainFile) << "not a program\n";
    WriteBackup("earlier");
    const std::string missing = home->Path() + "/no/bsldemo";
    for (const std::string& loader : {std::string(), missing, plainFile}) {
        SCOPED_TRACE(loader);
        if (loader.empty())
            plat::WritePrivateProfileString(kSettingsSection, "BootLoaderProgram", std::nullopt, plat::GetProfileFilePath());
        else
            plat::WriteProfileString(kSettingsSection, "BootLoaderProgram", loader);
        boxes->Clear();
        const int bps = app->m_BPS;
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        RunModal(dlg, [&] {
            ChooseAndLoad(dlg, firmware, "COM7");
            EXPECT_TRUE(Output(dlg).empty());
            EXPECT_TRUE(Enabled(dlg, CDlgBootLoader::kLoadButton));
            EXPECT_EQ(Engine().GetPortNumber(), 0) << "no service connection";
            EXPECT_EQ(app->m_BPS, bps);
            plat::RunFor(30000);
            EXPECT_FALSE(Shows(dlg, "Starting boot loader sequence..."));
        });
        ASSERT_EQ(BoxTexts().size(), 1u);
        const std::string box = BoxTexts()[0];
        EXPECT_NE(box.find("\"BootLoaderProgram\""), std::string::npos) << box;
        EXPECT_NE(box.find(plat::GetProfileFilePath()), std::string::npos) << box;
        if (!loader.empty()) {
            EXPECT_NE(box.find("\"" + loader + "\""), std::string::npos) << box;
        }
        EXPECT_EQ(ReadFileBytes(BackupPath()), "earlier");
        EXPECT_FALSE(std::filesystem::exists(home->Path() + "/Documents/Patch.txt"));
    }
}

// Load refuses what it cannot run the loader on, before anything changes: the
// patch file found nowhere names the places it was looked for in.
TEST_F(BootLoaderTest, LoadRefusesBadFirmwareFiles) {
    Start();
    std::ofstream(home->Path() + "/Documents/FW.TXT") << "q\n";
    // A folder where the copy cannot go (a folder is in its way, also for root).
    const std::string blocked = home->Path() + "/blocked";
    std::filesystem::create_directories(blocked + "/Patch.txt");
    std::ofstream(blocked + "/fw.txt") << "@4400\n31 40\nq\n";
    const struct {
        std::string file;
        bool patchFound;
        std::string text;
    } cases[] = {
        {"", true, "Please select the software file name to be updated to the device first."},
        {home->Path() + "/Documents/none.txt", true, "The file specified in the Bootloader file field does not exist."},
        {home->Path() + "/Documents/FW.TXT", true,
         "The file specified in the Bootloader file field is not a valid text file."},
        {firmware, false, PatchNotFoundText(CDlgBootLoader::PatchFolders())},
        {blocked + "/fw.txt", true,
         "Copying Patch.txt failed to that directory prohibited.\nMove the KVR100 / SNV10 software file to be "
         "downloaded to the device to a directory you have access to write to and repeat the update procedure.\n" +
             blocked + "/Patch.txt is a folder."},
        // The loader's own Patch.txt is larger than a patch file is.
        {firmware, true,
         "Copying Patch.txt failed: " + patchFolder + "/Patch.txt is larger than 16 MB.\nPut a Patch.txt of the "
         "loader into one of the folders it is looked for in and repeat the update procedure."},
    };
    for (const auto& c : cases) {
        boxes->Clear();
        if (!c.patchFound) std::filesystem::rename(patchFolder + "/Patch.txt", patchFolder + "/elsewhere.txt");
        const bool tooLarge = c.text.find("larger") != std::string::npos;
        if (tooLarge) std::filesystem::resize_file(patchFolder + "/Patch.txt", kMaxPatchFileBytes + 1);
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        RunModal(dlg, [&] {
            if (!c.file.empty()) {
                files->Answer(c.file);
                ClickDlgItem(&dlg, CDlgBootLoader::kBrowseButton);
            }
            ClickDlgItem(&dlg, CDlgBootLoader::kLoadButton);
            EXPECT_TRUE(Enabled(dlg, CDlgBootLoader::kLoadButton)) << c.text;
            EXPECT_TRUE(Enabled(dlg, CDlgBootLoader::kBrowseButton)) << c.text;
            EXPECT_EQ(Engine().GetPortNumber(), 0) << c.text;
        });
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text});
        if (!c.patchFound) std::filesystem::rename(patchFolder + "/elsewhere.txt", patchFolder + "/Patch.txt");
        if (tooLarge) std::ofstream(patchFolder + "/Patch.txt") << "patch\n";
    }
    EXPECT_FALSE(std::filesystem::exists(home->Path() + "/Documents/Patch.txt"));
}

// A patch file of any case of the name beside the firmware counts: no second
// copy goes beside it.
TEST_F(BootLoaderTest, APatchFileOfAnyCaseBesideTheFirmwareIsKept) {
    Start();
    std::ofstream(home->Path() + "/Documents/PATCH.TXT") << "the firmware's own\n";
    sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
    CDlgBootLoader dlg(nullptr);
    dlg.m_pEngine = &Engine();
    RunModal(dlg, [&] {
        ChooseAndLoad(dlg, firmware, "COM7");
        EXPECT_TRUE(Shows(dlg, "Waiting for service connection..."));
    });
    EXPECT_TRUE(BoxTexts().empty());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home->Path() + "/Documents"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PATCH.TXT", "fw.txt"}));
}

// A file the loader refuses (empty, random bytes, plain text): the loader
// fails and the question whether to program again gives its reason beside
// the cable advice. The question stands, with nobody at it, while the
// loader's end comes: the view stays off the link meanwhile. No ends the
// update, and the view takes the link back.
TEST_F(BootLoaderTest, FailingLoaderAsksToProgramAgain) {
    Start();
    std::string random(4096, '\0');
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
    boxes.reset();  // real boxes
    for (const std::string& content : {std::string(), random, std::string("this is no firmware\n")}) {
        std::ofstream(firmware, std::ios::binary) << content;
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        MessageBoxWatch shown([&](QMessageBox* box) {
            ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "Boot loader sequence completed."); }));
            plat::RunFor(5000);
            EXPECT_EQ(Engine().GetPortNumber(), 0) << "the view stays off the link";
            AnswerBox(box, QMessageBox::No);
        });
        RunModal(dlg, [&] {
            ChooseAndLoad(dlg, firmware, "COM7");
            ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Starting boot loader sequence..."); }, 120000));
            ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "Action terminated. All done."); }));
            SavePicture(&dlg, "bootloader_loader_error");
            EXPECT_TRUE(Shows(dlg, "ERROR: not a firmware file: " + firmware));
            EXPECT_TRUE(plat::RunUntil([&] { return Engine().GetPortNumber() == kCom; }, 5000))
                << "the link is the view's again";
        });
        ASSERT_EQ(shown.Texts().size(), 1u);
        EXPECT_EQ(shown.Texts()[0],
                  "An error occured during the software update. Check that the BSL cable is properly connected.\n"
                  "ERROR: not a firmware file: " + firmware + "\nDo you want to try programming again?");
        // The backup of this run stays for the next attempt.
        EXPECT_EQ(CIniFile(BackupPath()).GetString("n", "XF"), kSerial);
        EXPECT_EQ(ReadFileBytes(home->Path() + "/Documents/Patch.txt"), "patch\n");
    }
    boxes = std::make_unique<plat::MessageBoxScript>();
}

// Every way the loader can end without programming the device ends the
// sequence: Browse and Close enabled, the busy bar stopped, nothing of the
// backup written; Load stays enabled only after an error, for another
// attempt with the backup kept. The window then closes by Escape and by its
// title bar's close button.
TEST_F(BootLoaderTest, EveryEndOfTheLoaderLeavesAWayOut) {
    Start();
    const std::string loader = home->Path() + "/loader.sh";
    plat::WriteProfileString(kSettingsSection, "BootLoaderProgram", loader);
    const struct {
        const char* what;
        std::string script;
        bool loadAgain;  // an error: Load may try again at once
        std::string shown;
    } cases[] = {
        {"neither key line, status 3", "#!/bin/sh\necho 'Boot loader starting'\necho 'something odd happened'\nexit 3\n",
         false, "something odd happened"},
        {"the success line with a trailing blank", "#!/bin/sh\nprintf 'Programming completed! \\r\\n'\n", false,
         "Programming completed! "},
        {"a crash", "#!/bin/sh\necho 'Programming...'\nkill -KILL $$\n", false, "Programming..."},
        {"a loader that cannot start", "#!/no/such/interpreter\n", true, plat::SystemErrorText(ENOENT)},
        {"an error line, No to programming again", "#!/bin/sh\necho 'ERROR: no answer from the device'\nexit 1\n",
         true, "ERROR: no answer from the device"},
    };
    bool escape = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(loader) << c.script;
        std::filesystem::permissions(loader, std::filesystem::perms::owner_all);
        boxes->Clear();
        boxes->Answer(plat::IDNO);
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        RunModal(dlg, [&] {
            auto* busy = dynamic_cast<CQdBusyProgressCtrl*>(dlg.GetDlgItem(CDlgBootLoader::kBusyIndicator));
            ASSERT_NE(busy, nullptr);
            ChooseAndLoad(dlg, firmware, "COM7");
            ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Starting boot loader sequence..."); }, 120000));
            sim->Script([](SimDevice& d, int64_t) { d.TakeReceivedLines(); });
            ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "Boot loader sequence completed."); }));
            EXPECT_TRUE(plat::RunUntil([&] { return Enabled(dlg, plat::IDCANCEL) && !busy->IsRunning(); }, 120000));
            plat::RunFor(30000);  // and it stays so
            EXPECT_TRUE(Shows(dlg, c.shown));
            EXPECT_TRUE(Enabled(dlg, plat::IDCANCEL));
            EXPECT_TRUE(Enabled(dlg, CDlgBootLoader::kBrowseButton));
            EXPECT_EQ(Enabled(dlg, CDlgBootLoader::kLoadButton), c.loadAgain);
            EXPECT_FALSE(busy->IsRunning());
            if (escape) Key(&dlg, plat::VK_ESCAPE);
            else CloseWindow(&dlg);
            plat::RunFor(2000);
            EXPECT_FALSE(dlg.IsModalLoopRunning()) << (escape ? "Escape" : "the close button");
            if (dlg.IsModalLoopRunning()) dlg.EndDialog(plat::IDCANCEL);
        }, true);
        escape = !escape;
        const std::vector<std::string> writes = DeviceReceived("?");
        EXPECT_TRUE(std::none_of(writes.begin(), writes.end(),
                                 [](const std::string& line) { return line.find('=') != std::string::npos; }));
        EXPECT_EQ(CIniFile(BackupPath()).GetString("n", "XF"), kSerial);
        EXPECT_EQ(Engine().IsProgramming(), 0);
        EXPECT_EQ(Engine().IsLinkOwnedByUpdate(), 0);
        Engine().Connect(View().m_hWnd);
        ASSERT_TRUE(RunUntilConnected());
    }
}

// A loader that never ends: Close, Escape and the close box ask whether to
// stop it, No (the default) leaves it running, Yes ends it and its process
// group, also one that takes its time over SIGTERM, and the update goes on
// as after a failed loader run: the device is read again and the restore of
// the backup is asked (No here), Close closes.
TEST_F(BootLoaderTest, ALoaderThatNeverEndsCanBeStopped) {
    constexpr const char* kStop =
        "The loader is still running. Stopping it can leave the device without working firmware. Stop the loader?";
    Start();
    const std::string loader = home->Path() + "/loader.sh";
    const std::string pidFile = home->Path() + "/loader.pid";
    std::ofstream(loader) << "#!/bin/sh\necho $$ > '" << pidFile << "'\nexec '" << build_paths::StandInLoader()
                          << "' \"$@\"\n";
    std::filesystem::permissions(loader, std::filesystem::perms::owner_all);
    plat::WriteProfileString(kSettingsSection, "BootLoaderProgram", loader);
    for (const char* hang : {"forever", "ends-late"}) {
        SCOPED_TRACE(hang);
        ::setenv("KVRLOADER_HANG", hang, 1);
        std::filesystem::remove(pidFile);
        boxes->Clear();
        boxes->Answer(plat::IDNO);
        boxes->Answer(plat::IDNO);
        boxes->Answer(plat::IDYES);
        boxes->Answer(plat::IDNO);  // to restoring the backup
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        pid_t pid = 0;
        const auto alive = [&] { return pid > 0 && ::kill(pid, 0) == 0; };
        RunModal(dlg, [&] {
            ChooseAndLoad(dlg, firmware, "COM7");
            ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "Invoking BSL..."); }));
            std::ifstream(pidFile) >> pid;
            sim->Script([](SimDevice& d, int64_t) { d.TakeReceivedLines(); });
            EXPECT_TRUE(Enabled(dlg, plat::IDCANCEL));
            EXPECT_FALSE(Enabled(dlg, CDlgBootLoader::kLoadButton));
            EXPECT_FALSE(Enabled(dlg, CDlgBootLoader::kBrowseButton));
            Key(&dlg, plat::VK_ESCAPE);
            ClickDlgItem(&dlg, plat::IDCANCEL);
            plat::RunFor(10000);
            EXPECT_TRUE(alive()) << "No leaves the loader running";
            EXPECT_TRUE(dlg.IsModalLoopRunning());
            CloseWindow(&dlg);
            ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "The loader was stopped."); }));
            EXPECT_FALSE(alive());
            // A failed run, not a completed one: the device is read again
            // and the backup offered.
            EXPECT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Action terminated. All done."); }, 120000));
            EXPECT_FALSE(Shows(dlg, "Boot loader sequence completed."));
            EXPECT_TRUE(plat::RunUntil([&] { return Enabled(dlg, plat::IDCANCEL); }, 10000));
            EXPECT_FALSE(Enabled(dlg, CDlgBootLoader::kLoadButton));
            Key(&dlg, plat::VK_ESCAPE);
            plat::RunFor(2000);
            EXPECT_FALSE(dlg.IsModalLoopRunning());
            if (dlg.IsModalLoopRunning()) dlg.EndDialog(plat::IDCANCEL);
        }, true);
        ::unsetenv("KVRLOADER_HANG");
        if (alive()) ::kill(pid, SIGKILL);
        ASSERT_EQ(boxes->Shown().size(), 4u);
        EXPECT_EQ(boxes->Shown().back().text, RestoreQuestionText(kSerial, kSerial));
        for (const plat::ShownBox& box : std::vector(boxes->Shown().begin(), boxes->Shown().end() - 1)) {
            EXPECT_EQ(box.text, kStop);
            EXPECT_EQ(box.type & (plat::MB_YESNO | plat::MB_DEFBUTTON2), plat::MB_YESNO | plat::MB_DEFBUTTON2);
        }
        const std::vector<std::string> writes = DeviceReceived("?");
        EXPECT_TRUE(std::none_of(writes.begin(), writes.end(),
                                 [](const std::string& line) { return line.find('=') != std::string::npos; }));
        EXPECT_EQ(CIniFile(BackupPath()).GetString("n", "XF"), kSerial);
        EXPECT_EQ(Engine().IsProgramming(), 0);
        Engine().Connect(View().m_hWnd);
        ASSERT_TRUE(RunUntilConnected());
    }
}

// The device does not come back after the loader: the wait ends after the
// answer time-out. After a programming the settings are owed to it: "Try
// restoring again?" (No ends the update); otherwise the update just ends.
TEST_F(BootLoaderTest, ADeviceThatDoesNotComeBackAfterTheLoaderLeavesAWayOut) {
    constexpr const char* kAgain = "An error occured during restoring calibration settings.\nTry restoring again?";
    Start();
    const std::string oddLoader = home->Path() + "/odd.sh";
    std::ofstream(oddLoader) << "#!/bin/sh\necho 'something odd happened'\nexit 3\n";
    std::filesystem::permissions(oddLoader, std::filesystem::perms::owner_all);
    const struct {
        const char* what;
        std::string loader;
        std::vector<std::string> boxes;
    } cases[] = {
        {"programmed", build_paths::StandInLoader(), {kAgain, "The Device shall be sent to Norlume for recalibration"}},
        {"not programmed", oddLoader, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plat::WriteProfileString(kSettingsSection, "BootLoaderProgram", c.loader);
        boxes->Clear();
        boxes->Answer(plat::IDNO);
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        RunModal(dlg, [&] {
            ChooseAndLoad(dlg, firmware, "COM7");
            ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Starting boot loader sequence..."); }, 120000));
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "Boot loader sequence completed."); }));
            plat::RunFor(50000);
            EXPECT_FALSE(Enabled(dlg, plat::IDCANCEL)) << "the device may still come back";
            EXPECT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Action terminated. All done."); }, 20000));
            EXPECT_TRUE(Enabled(dlg, plat::IDCANCEL));
            auto* busy = dynamic_cast<CQdBusyProgressCtrl*>(dlg.GetDlgItem(CDlgBootLoader::kBusyIndicator));
            EXPECT_FALSE(busy->IsRunning());
            Key(&dlg, plat::VK_ESCAPE);
            plat::RunFor(2000);
            EXPECT_FALSE(dlg.IsModalLoopRunning());
            if (dlg.IsModalLoopRunning()) dlg.EndDialog(plat::IDCANCEL);
        }, true);
        EXPECT_EQ(BoxTexts(), c.boxes);
        sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
        Engine().Connect(View().m_hWnd);
        ASSERT_TRUE(RunUntilConnected());
    }
}

// A loader that fails once, then Yes: the next run starts on a free port once
// the failed one has ended, whether its end came while the question stood or
// only after Yes; it programs the device and the restore puts every setting
// back. The view stays off the link until the update has ended.
TEST_F(BootLoaderTest, YesAfterALoaderErrorProgramsAgainAndRestores) {
    for (const bool yesBeforeTheEnd : {false, true}) {
        SCOPED_TRACE(yesBeforeTheEnd ? "Yes before the failed run ended" : "the failed run ended before Yes");
        Start();
        const SimSettings before = SettingsOf(*sim);
        // The loader fails its first run; that run waits for the test's word
        // before it ends when it is to outlast the question.
        const std::string marker = home->Path() + "/failed-once", hold = home->Path() + "/hold";
        std::filesystem::remove(marker);
        if (yesBeforeTheEnd) {
            ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
        }
        const std::string loader = home->Path() + "/loader.sh";
        std::ofstream(loader) << "#!/bin/sh\nif [ ! -e '" << marker << "' ]; then\n  : > '" << marker
                              << "'\n  echo 'ERROR: no answer from the device'\n  [ -p '" << hold << "' ] && read go < '"
                              << hold << "'\n  exit 1\nfi\nexec '" << build_paths::StandInLoader() << "' \"$@\"\n";
        std::filesystem::permissions(loader, std::filesystem::perms::owner_all);
        plat::WriteProfileString(kSettingsSection, "BootLoaderProgram", loader);
        boxes.reset();  // real boxes
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        bool answered = false;
        MessageBoxWatch shown([&](QMessageBox* box) {
            if (!IsProgramAgainQuestion(BoxText(box))) {
                AnswerBox(box, QMessageBox::Ok);  // the result
                return;
            }
            if (!yesBeforeTheEnd) {
                ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "Boot loader sequence completed."); }));
                plat::RunFor(5000);
                EXPECT_EQ(Engine().GetPortNumber(), 0) << "the view stays off the link";
            }
            AnswerBox(box, QMessageBox::Yes);
            answered = true;
        });
        RunModal(dlg, [&] {
            ChooseAndLoad(dlg, firmware, "COM7");
            ASSERT_TRUE(RunUntilChildDone([&] { return answered; }));
            if (yesBeforeTheEnd) {
                plat::RunFor(5000);
                EXPECT_EQ(Count(dlg, "Starting boot loader sequence..."), 1) << "no run beside the failed one";
                EXPECT_EQ(Engine().GetPortNumber(), 0) << "the view stays off the link";
                std::ofstream(hold) << "go\n";  // the failed run ends now
            }
            ASSERT_TRUE(RunUntilChildDone([&] { return Count(dlg, "Starting boot loader sequence...") == 2; }));
            EXPECT_EQ(Engine().GetPortNumber(), 0);
            sim->Script([](SimDevice& d, int64_t now) {
                d.Program(now);
                d.TakeReceivedLines();
            });
            ASSERT_TRUE(RunUntilChildDone([&] { return Count(dlg, "Boot loader sequence completed.") == 2; }));
            ASSERT_TRUE(plat::RunUntil(
                [&] { return Shows(dlg, "All succesfully done.") || Shows(dlg, "Action terminated. All done."); },
                600000));
            EXPECT_TRUE(Shows(dlg, "All succesfully done."));
            ClickDlgItem(&dlg, plat::IDCANCEL);
        }, true);
        ASSERT_EQ(shown.Texts().size(), 2u);
        EXPECT_TRUE(IsProgramAgainQuestion(shown.Texts()[0])) << shown.Texts()[0];
        EXPECT_EQ(shown.Texts()[1], "Software update and restoring configuration/calibration settings succesfully done.");
        EXPECT_EQ(SettingsOf(*sim), before);
        EXPECT_EQ(Engine().IsProgramming(), 0);
        EXPECT_EQ(Engine().IsLinkOwnedByUpdate(), 0);
        StopForTheNextCase();
    }
}

// The device falls silent as the restore begins: "Try restoring again?" is
// answered Yes while it is still silent. Nothing is written until it is
// identified again and has given its serial number: the restored unit's is
// restored; another unit's gets nothing and the question again (No).
TEST_F(BootLoaderTest, YesToRestoringAgainWaitsForTheDeviceAndItsSerialNumber) {
    constexpr const char* kAgain = "An error occured during restoring calibration settings.\nTry restoring again?";
    for (const bool sameUnit : {true, false}) {
        SCOPED_TRACE(sameUnit ? "the same unit comes back" : "another unit comes back");
        Start();
        const SimSettings before = SettingsOf(*sim);
        boxes.reset();  // real boxes
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        std::vector<std::string> writtenWhileAway;
        bool answered = false;
        MessageBoxWatch shown([&](QMessageBox* box) {
            if (BoxText(box) != kAgain) {
                AnswerBox(box, QMessageBox::Ok);
                return;
            }
            // Another unit: asked once more, and No.
            AnswerBox(box, std::exchange(answered, true) ? QMessageBox::No : QMessageBox::Yes);
        });
        RunModal(dlg, [&] {
            ChooseAndLoad(dlg, firmware, "COM7");
            ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Starting boot loader sequence..."); }, 120000));
            sim->Script([](SimDevice& d, int64_t now) {
                d.Program(now);
                d.TakeReceivedLines();
            });
            ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "Boot loader sequence completed."); }));
            ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Start saving old settings."); }, 120000));
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            ASSERT_TRUE(plat::RunUntil([&] { return answered; }, 600000));
            sim->Script([](SimDevice& d, int64_t) { d.TakeReceivedLines(); });
            plat::RunFor(30000);  // Yes, and the device still silent
            for (const std::string& line : DeviceReceived("?"))
                if (line.find('=') != std::string::npos) writtenWhileAway.push_back(line);
            sim->Script([&](SimDevice& d, int64_t now) {
                if (!sameUnit) d.SetValue("XF", "n", "N7654321", now);
                d.TakeReceivedLines();
                d.SetSilent(false);
            });
            ASSERT_TRUE(plat::RunUntil(
                [&] { return Shows(dlg, "All succesfully done.") || Shows(dlg, "Action terminated. All done."); },
                600000));
            EXPECT_EQ(Shows(dlg, "The connected device reported S/N N7654321."), !sameUnit);
            ClickDlgItem(&dlg, plat::IDCANCEL);
        }, true);
        EXPECT_EQ(writtenWhileAway, std::vector<std::string>{});
        const std::vector<std::string> writes = DeviceReceived("?");
        const bool written = std::any_of(writes.begin(), writes.end(),
                                         [](const std::string& line) { return line.find('=') != std::string::npos; });
        EXPECT_EQ(written, sameUnit);
        if (sameUnit) {
            EXPECT_EQ(shown.Texts(), (std::vector<std::string>{kAgain, kSuccess}));
            EXPECT_EQ(SettingsOf(*sim), before);
        } else {
            EXPECT_EQ(shown.Texts(), (std::vector<std::string>{kAgain, kAgain,
                                                               "The Device shall be sent to Norlume for recalibration"}));
            EXPECT_EQ(DeviceValue("XF", "n"), "N7654321");
        }
        StopForTheNextCase();
    }
}

// An earlier backup's question is acted on as things are when it is
// answered: the device fell silent, or another unit took its place, while it
// stood. Yes writes nothing and asks whether to restore again (No here).
TEST_F(BootLoaderTest, YesToTheRestoreQuestionChecksTheLinkAndTheUnitWhenAnswered) {
    constexpr const char* kAgain = "An error occured during restoring calibration settings.\nTry restoring again?";
    const std::string backup = "[XF]\r\nn=X0115678\r\n[WU]\r\nI=10\r\n[XU]\r\nM=P\r\n";
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "another unit" : "the device silent");
        Start();
        WriteBackup(backup);
        boxes.reset();  // real boxes
        CDlgBootLoader dlg(nullptr);
        dlg.m_pEngine = &Engine();
        MessageBoxWatch shown([&](QMessageBox* box) {
            if (BoxText(box).rfind("Restore the configuration", 0) == 0) {
                sim->Script([&](SimDevice& d, int64_t now) {
                    if (swapped) d.SetValue("XF", "n", "N7654321", now);
                    else d.SetSilent(true);
                    d.TakeReceivedLines();
                });
                plat::RunFor(7000);
            }
            const std::string text = BoxText(box);
            AnswerBox(box, text == kAgain ? QMessageBox::No
                           : text.rfind("Restore the configuration", 0) == 0 ? QMessageBox::Yes : QMessageBox::Ok);
        });
        RunModal(dlg, [&] {
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            ChooseAndLoad(dlg, firmware, "COM7");
            ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Starting boot loader sequence..."); }, 120000));
            sim->Script([](SimDevice& d, int64_t now) { d.Program(now); });
            ASSERT_TRUE(RunUntilChildDone([&] { return Shows(dlg, "Boot loader sequence completed."); }));
            ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Action terminated. All done."); }, 600000));
            EXPECT_EQ(Shows(dlg, "The connected device reported S/N N7654321."), swapped);
            EXPECT_TRUE(Enabled(dlg, plat::IDCANCEL));
            ClickDlgItem(&dlg, plat::IDCANCEL);
        }, true);
        EXPECT_EQ(shown.Texts(), (std::vector<std::string>{RestoreQuestionText(kSerial, kSerial), kAgain,
                                                           "The Device shall be sent to Norlume for recalibration"}));
        const std::vector<std::string> writes = DeviceReceived("?");
        EXPECT_TRUE(std::none_of(writes.begin(), writes.end(),
                                 [](const std::string& line) { return line.find('=') != std::string::npos; }));
        EXPECT_EQ(ReadFileBytes(BackupPath()), backup);
        StopForTheNextCase();
    }
}

TEST_F(BootLoaderTest, CloseGivesBackSerialSettingsAndKeepsTypedPort) {
    Start();
    app->m_BPS = 9600;
    app->m_DataBits = 7;
    app->m_StopBits = 2;
    app->m_Parity = "Even";
    const std::string port = app->m_Port;
    CDlgBootLoader dlg(nullptr);
    dlg.m_pEngine = &Engine();
    RunModal(dlg, [&] {
        ChooseAndLoad(dlg, firmware, "COM20");  // not in the list, and no such port
        EXPECT_EQ(app->m_Port, "COM20");
        EXPECT_EQ(app->m_BPS, 19200);
        EXPECT_EQ(app->m_DataBits, 8);
        EXPECT_EQ(app->m_Parity, "None");
        EXPECT_TRUE(Output(dlg).empty());  // the port did not open
        EXPECT_TRUE(Enabled(dlg, CDlgBootLoader::kLoadButton));
        ClickDlgItem(&dlg, plat::IDCANCEL);
    }, true);
    EXPECT_EQ(app->m_Port, port);
    EXPECT_EQ(app->m_BPS, 9600);
    EXPECT_EQ(app->m_DataBits, 7);
    EXPECT_EQ(app->m_StopBits, 2);
    EXPECT_EQ(app->m_Parity, "Even");
    EXPECT_EQ(plat::GetProfileString(kSettingsSection, "BootLoaderPort"), "COM20");
}

// No service connection and no backup that counts: the question stands,
// with nobody at it, and the sequence's clock asks nothing more meanwhile;
// No ends the sequence.
TEST_F(BootLoaderTest, NoServiceConnectionWithBrokenBackupAsks) {
    Start();
    WriteBackup("[XU]\r\nM=P\r\n");  // incomplete
    sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
    boxes.reset();  // real boxes
    int standing = 0;
    MessageBoxWatch shown([&](QMessageBox* box) {
        if (++standing == 1) plat::RunFor(35000);
        AnswerBox(box, QMessageBox::No);
    });
    CDlgBootLoader dlg(nullptr);
    dlg.m_pEngine = &Engine();
    RunModal(dlg, [&] {
        ChooseAndLoad(dlg, firmware, "COM7");
        ASSERT_TRUE(plat::RunUntil([&] { return Shows(dlg, "Action terminated. All done."); }, 60000));
        EXPECT_FALSE(Enabled(dlg, CDlgBootLoader::kLoadButton));
        EXPECT_FALSE(Shows(dlg, "Starting boot loader sequence..."));
    });
    EXPECT_EQ(shown.Texts(), std::vector<std::string>{
                              "Configuration/calibration settings of the device could not be stored. Update the "
                              "software anyway?\nIn that case the configuration/calibration paremeters are replaced "
                              "with factory defaults."});
}

}  // namespace
