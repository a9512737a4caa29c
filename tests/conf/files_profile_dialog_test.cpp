// The profile manager over KVRConf's main view and the device simulator on
// the virtual clock: read from the device into the grid, save it as a
// profile, edit a cell in place, write the profile to the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "conf/KVHeronAppSettings.h"
#include "conf/files/DlgProfileManager.h"
#include "conf/files/grid_rules.h"
#include "platform/gui/filedlg.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "tests/conf/view/view_link_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_names.h"
#include "tests/support/unprivileged_files.h"

#include <QApplication>
#include <QListWidget>
#include <QWheelEvent>
#include <QWidget>
#include "sim/build_paths.h"

using namespace plat;
using namespace plat::test;

namespace {

class ProfileManagerTest : public ViewLinkTest {
protected:
    // KVRConf with its profile folder in the temporary home, not yet connected.
    void StartDisconnected(const std::function<void(SimDevice&, int64_t)>& setup = {}) {
        Start('P', setup, [&] { WriteProfileString(kSettingsSection, "DefaultFileFolder", home->Path()); });
    }
    void StartConnected(const std::function<void(SimDevice&, int64_t)>& setup = {}) {
        StartDisconnected(setup);
        ASSERT_TRUE(RunUntilConnected());
        boxes->Clear();
    }
    bool Enabled(CDialog& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    bool BoxShown(const std::string& text) {
        for (const auto& box : boxes->Shown())
            if (box.text == text) return true;
        return false;
    }
    std::string Desc(const std::string& code) { return Engine().GetDictionary().FindByName(code)->GetDesc(); }
    std::string ProfilePath(const std::string& name) { return home->Path() + "/" + name + ".kvc"; }
    // The profile of an analog device as an earlier version saved it, copied
    // into the profile folder under fileName.
    std::string CopyOldLayoutProfile(const std::string& fileName) {
        const std::string path = home->Path() + "/" + fileName;
        std::filesystem::copy_file(build_paths::SourceDir() + "/tests/conf/profiles/old_layout.kvc", path);
        return path;
    }
    // A fixture of tests/conf/profiles copied into the profile folder as name.kvc.
    std::string CopyProfile(const std::string& fixture, const std::string& name) {
        const std::string path = ProfilePath(name);
        std::filesystem::copy_file(build_paths::SourceDir() + "/tests/conf/profiles/" + fixture, path);
        return path;
    }
    static CListBox* List(CDialog& dlg) { return static_cast<CListBox*>(dlg.GetDlgItem(1359)); }
    static CComboBox* Combo(CDialog& dlg) { return static_cast<CComboBox*>(dlg.GetDlgItem(1122)); }
    // Clicks the value cell of the first row labelled `label`, scrolled into
    // view first; returns the row.
    static int ClickValue(CDlgProfileManager& dlg, const std::string& label) {
        CFlexGrid& grid = dlg.Grid();
        const int row = FindRow(grid, label, 0, 0);
        EXPECT_GE(row, 0) << label;
        if (!grid.GetRowIsVisible(row)) grid.SetTopRow(row);
        Click(&grid, grid.GetCellRect(row, 1).CenterPoint());
        return row;
    }
    // Leaves the open editor, as a click elsewhere does.
    static void Leave(CDialog& dlg) { dlg.GetDlgItem(1359)->SetFocus(); }
    // Turns the mouse wheel over the grid by one notch downwards.
    static void WheelDown(CFlexGrid& grid) {
        QWidget* widget = grid.GetWidget();
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        Flush();
    }
    static int IndexOf(CComboBox* combo, const std::string& entry) {
        const int index = combo->FindStringExact(-1, entry);
        EXPECT_GE(index, 0) << entry;
        return index;
    }
    // Selects the listed profile and loads it, as a click in the list does.
    static void SelectProfile(CDialog& dlg, const std::string& name) {
        const int index = List(dlg)->FindStringExact(-1, name);
        ASSERT_GE(index, 0) << name;
        List(dlg)->SetCurSel(index);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1359, LBN_SELCHANGE), 0);
    }
    // Types text into the Info row's editor and leaves it, which commits it.
    static void EditInfo(CDlgProfileManager& dlg, const std::string& text) {
        CFlexGrid& grid = dlg.Grid();
        Click(&grid, grid.GetCellRect(kInfoRow, 1).CenterPoint());
        CWnd* edit = dlg.GetDlgItem(1849);
        ASSERT_TRUE(edit->IsWindowVisible());
        edit->SetWindowText(text);
        dlg.GetDlgItem(1359)->SetFocus();
        EXPECT_FALSE(edit->IsWindowVisible());
    }
    // Write to Device until its success box.
    void WriteToDevice(CDialog& dlg) {
        ClearReceived();
        boxes->Clear();
        ClickDlgItem(&dlg, 1376);
        EXPECT_TRUE(RunUntil([&] { return BoxShown("All values successfully updated."); }, 60000));
    }
    // The assignments ("X=1000") of the requests of one command that reached
    // the simulator, in the order sent.
    std::vector<std::string> AssignmentsSent(const std::string& code) {
        std::vector<std::string> sent;
        for (const std::string& line : Received()) {
            const size_t start = line.find(code + ",");
            if (start == std::string::npos) continue;
            std::string rest = line.substr(start + code.size() + 1);
            if (!rest.empty() && rest.back() == '!') rest.pop_back();
            for (size_t from = 0; from <= rest.size();) {
                const size_t comma = std::min(rest.find(',', from), rest.size());
                sent.push_back(rest.substr(from, comma - from));
                from = comma + 1;
            }
        }
        return sent;
    }
    static bool Holds(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }
    void WriteCutByALostLink(bool beforeTheLastStage);
};

TEST_F(ProfileManagerTest, ReadSaveEditAndWriteToTheDevice) {
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    const std::string deviceFlags = DeviceValue("WU", "R");
    ASSERT_GE(deviceFlags.size(), 8u);
    FileDialogScript files;
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    CFlexGrid& grid = dlg.Grid();
    const KVComCommand* r1 = Engine().GetDictionary().FindByName("R1");
    ASSERT_NE(r1, nullptr);
    const KVComProp* field = r1->GetProps().FindByID(1);
    const int pos = field->GetPos();
    const bool wasOn = deviceFlags[static_cast<size_t>(pos - 1)] == '1';

    RunModal(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), "Profile Manager - " + home->Path());
        EXPECT_TRUE(Enabled(dlg, 1374));
        EXPECT_FALSE(Enabled(dlg, 1376));
        EXPECT_FALSE(Enabled(dlg, 1368));

        ClickDlgItem(&dlg, 1374);  // Read from Device
        EXPECT_EQ(dlg.GetDlgItemText(1381), Engine().GetValue("XU", "N") + " settings");
        EXPECT_TRUE(Enabled(dlg, 1368));
        EXPECT_FALSE(Enabled(dlg, 1376));
        std::string protocol = Engine().GetValue("XU", "M");
        const KVComProp* m = Engine().GetDictionary().FindProp("XU", "M");
        UnitIDToDesc(m, protocol);
        EXPECT_EQ(grid.GetTextMatrix(FindRow(grid, m->GetDesc(), 0, 0), 1), protocol);
        const int wuMessage = FindRow(grid, Engine().GetDictionary().FindByName("WU")->GetDesc() + " message", 0, 0);
        const int fieldRow = FindRow(grid, field->GetDesc(), wuMessage, 0);
        EXPECT_EQ(grid.GetTextMatrix(fieldRow, 1), wasOn ? "Enabled" : "Disabled");

        files.Answer(home->Path() + "/Bench.kvc");
        ClickDlgItem(&dlg, 1368);  // Save As: the new profile is selected and loaded
        EXPECT_EQ(dlg.GetDlgItemText(1381), "Profile Bench &settings:");
        EXPECT_TRUE(Enabled(dlg, 1376));
        EXPECT_EQ(GetPrivateProfileString("File source", "Model", "", home->Path() + "/Bench.kvc"),
                  Engine().GetValue("XU", "N"));

        // Edit the field in place: the choice list opens over the cell.
        Click(&grid, grid.GetCellRect(fieldRow, 1).CenterPoint());
        auto* combo = static_cast<CComboBox*>(dlg.GetDlgItem(1122));
        ASSERT_TRUE(combo->IsWindowVisible());
        ASSERT_EQ(combo->GetCount(), 2);
        SavePicture(&dlg, "profile_manager");
        ChooseComboItem(combo, wasOn ? 1 : 0);
        Key(combo, VK_RETURN);
        EXPECT_FALSE(combo->IsWindowVisible());
        EXPECT_EQ(grid.GetTextMatrix(fieldRow, 1), wasOn ? "Disabled" : "Enabled");
        const std::string section = Engine().GetDictionary().FindByName("WU")->GetDesc() + " message";
        EXPECT_EQ(GetPrivateProfileString(section, field->GetDesc(), "", home->Path() + "/Bench.kvc"),
                  wasOn ? "Disabled" : "Enabled");

        ClickDlgItem(&dlg, 1376);  // Write to Device
        EXPECT_FALSE(Enabled(dlg, IDCANCEL));
        EXPECT_TRUE(RunUntil([&] { return BoxShown("All values successfully updated."); }, 60000));
        EXPECT_TRUE(Enabled(dlg, IDCANCEL));
    });
    const std::string written = DeviceValue("WU", "R");
    ASSERT_GE(written.size(), static_cast<size_t>(pos));
    EXPECT_EQ(written[static_cast<size_t>(pos - 1)], wasOn ? '0' : '1');
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
    EXPECT_EQ(View().GetProfile()->GetProfileName(), "Bench");
    EXPECT_EQ(Frame()->GetWindowText(), "Norlume Configuration Tool - Bench");
}

TEST_F(ProfileManagerTest, DisconnectedStartAndDelete) {
    StartDisconnected();
    ASSERT_TRUE(WritePrivateProfileString("File source", "Info", "Mast", home->Path() + "/Old.kvc"));
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        EXPECT_FALSE(Enabled(dlg, 1374));
        EXPECT_FALSE(Enabled(dlg, 1376));
        EXPECT_TRUE(Enabled(dlg, 1368));
        auto* list = static_cast<CListBox*>(dlg.GetDlgItem(1359));
        ASSERT_EQ(list->GetCount(), 1);
        list->SetCurSel(0);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1359, LBN_SELCHANGE), 0);
        EXPECT_EQ(dlg.Grid().GetTextMatrix(kInfoRow, 1), "Mast");
        boxes->Answer(IDYES);
        ClickDlgItem(&dlg, 1378);
        EXPECT_EQ(list->GetCount(), 0);
        EXPECT_EQ(dlg.Grid().GetTextMatrix(kInfoRow, 1), "");
    });
    EXPECT_FALSE(std::filesystem::exists(home->Path() + "/Old.kvc"));
    EXPECT_EQ(View().GetProfile()->GetProfileName(), "");
    EXPECT_EQ(Frame()->GetWindowText(), "Norlume Configuration Tool - No profile");
}

// The link goes during Write to Device and comes back: the window closes
// itself when the link comes up, so that the user starts again as the failure
// box says. Pulled part-way, with groups unanswered, or lost when every group
// is answered and the last stage (the link settings) is not queued yet, the
// box comes after the link notice and only Close is left; the link settings
// never go out to the device that answers next.
void ProfileManagerTest::WriteCutByALostLink(bool beforeTheLastStage) {
    const std::string failed = "Failed to restore all configuration parameters.\n"
                               "Try again with selecting the profile file and pressing Write to device.";
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    CopyOldLayoutProfile("Mast.kvc");
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        SelectProfile(dlg, "Mast");
        ClearReceived();
        ClickDlgItem(&dlg, 1376);
        if (beforeTheLastStage) {
            ASSERT_TRUE(RunUntil([&] { return Engine().GetQueue().IsOwnerFree("PROFMAN", 3) != 0; }, 60000));
            Engine().Disconnect();
            ClearReceived();
        } else {
            ASSERT_TRUE(RunUntil([&] { return !AssignmentsSent("SU").empty(); }, 60000));
            sim->Script([](SimDevice& d, int64_t) { d.SetUnplugged(true); });
            ASSERT_TRUE(RunUntil([&] { return Engine().IsConnected() == 0; }, 60000));
        }
        EXPECT_TRUE(RunUntil([&] { return BoxShown(failed); }, 2000));
        EXPECT_TRUE(Enabled(dlg, IDCANCEL));
        for (int id : {1368, 1378, 1376, 1374, 1379, 1363}) EXPECT_FALSE(Enabled(dlg, id)) << id;
        if (!beforeTheLastStage) {
            RunFor(8000);
            sim->Script([](SimDevice& d, int64_t) { d.SetUnplugged(false); });
        }
        ASSERT_TRUE(RunUntilConnected(60000));
        EXPECT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 5000));
    });
    EXPECT_FALSE(BoxShown("All values successfully updated."));
    // The profile's link settings went to no device after the loss.
    if (beforeTheLastStage) {
        for (const std::string& sent : AssignmentsSent("XU")) EXPECT_EQ(sent.find("M="), std::string::npos) << sent;
    }
}

TEST_F(ProfileManagerTest, AWriteCutByALostLinkEndsTheWindowWhenTheLinkComesBack) { WriteCutByALostLink(false); }

TEST_F(ProfileManagerTest, ALinkLostBeforeTheWritesLastStageEndsTheWindowAtLinkUp) { WriteCutByALostLink(true); }

// A profile with a value that the device cannot take, or cut off within a
// line, gets one box naming it and the place, sends nothing and stays as it
// was; the window stays ready for another profile.
TEST_F(ProfileManagerTest, ProfilesWithValuesTheDeviceCannotTakeSendNothing) {
    const std::string fixture = ReadFileBytes(build_paths::SourceDir() + "/tests/conf/profiles/old_layout.kvc");
    const auto changed = [&](const std::string& line, const std::string& by) {
        std::string bytes = fixture;
        bytes.replace(bytes.find(line), line.size(), by);
        return bytes;
    };
    const std::string cutAt = "Update interval=60";  // the PTU's, the first of its kind after the wind's
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"out of range", changed("Update interval=7", "Update interval=7200"),
         "the device cannot take its value of [Wind] Update interval"},
        {"not a number", changed("Averaging time=3", "Averaging time=abc"),
         "the device cannot take its value of [Wind] Averaging time"},
        {"no such choice", changed("Speed unit=m/s", "Speed unit=furlongs"),
         "the device cannot take its value of [Wind] Speed unit"},
        {"tab", changed("Info=Mast", "Info=Ma\tst"), "the device cannot take its value of [File source] Info"},
        {"cut file", fixture.substr(0, fixture.find(cutAt) + cutAt.size() - 1),
         "its line of [PTU] Update interval is cut off"},
    };
    for (const auto& c : cases) std::ofstream(ProfilePath(c.name), std::ios::binary) << c.bytes;
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            SelectProfile(dlg, c.name);
            ClearReceived();
            boxes->Clear();
            ClickDlgItem(&dlg, 1376);
            ASSERT_EQ(boxes->Shown().size(), 1u);
            EXPECT_EQ(boxes->Shown()[0].text, "The profile file " + ProfilePath(c.name) +
                                                  " cannot be written to the device: " + c.reason +
                                                  ".\nNothing of it is written to the device.");
            RunFor(3000);
            for (const std::string& line : Received())
                EXPECT_EQ(line.find('='), std::string::npos) << line;  // no setting written
            EXPECT_EQ(ReadFileBytes(ProfilePath(c.name)), c.bytes);
            for (int id : {int(IDCANCEL), 1368, 1378, 1376, 1374, 1379, 1363}) EXPECT_TRUE(Enabled(dlg, id)) << id;
        }
    });
}

// A profile whose unit rows hold unit ids (as older files do) keeps its
// accumulation limits through an edit and a reload, and Write to Device
// sends them as the file holds them.
TEST_F(ProfileManagerTest, AccumulationLimitsOfAnOlderFileReachTheDeviceUnchanged) {
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    const std::string path = CopyOldLayoutProfile("Older.kvc");
    const std::string ru = Desc("RU");
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"Rain unit", "M"}, {"Hail unit", "M"}, {"Rain accumulation limit", "1000"},
             {"Hail accumulation limit", "250"}})
        ASSERT_TRUE(WritePrivateProfileString(ru, key, value, path));
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        SelectProfile(dlg, "Older");
        EditInfo(dlg, "Roof");  // saved at once
        EXPECT_EQ(GetPrivateProfileString("File source", "Info", "", path), "Roof");
        EXPECT_EQ(GetPrivateProfileString(ru, "Rain accumulation limit", "", path), "1000");
        EXPECT_EQ(GetPrivateProfileString(ru, "Hail accumulation limit", "", path), "250");
        SelectProfile(dlg, "Older");
        EXPECT_DOUBLE_EQ(dlg.RawRainLimit(), 1000);
        EXPECT_DOUBLE_EQ(dlg.RawHailLimit(), 250);
        WriteToDevice(dlg);
    });
    const std::vector<std::string> sent = AssignmentsSent("RU");
    EXPECT_TRUE(Holds(sent, "X=1000"));
    EXPECT_TRUE(Holds(sent, "Y=250"));
    EXPECT_EQ(DeviceValue("RU", "X"), "1000");
    EXPECT_EQ(DeviceValue("RU", "Y"), "250");
}

// A profile saved on a device without analog inputs, written to one with
// them: its empty analog cells are left out of the write, so no request
// carries an empty value and the device keeps its analog settings.
TEST_F(ProfileManagerTest, EmptyCellsAreLeftOutOfTheWrite) {
    StartConnected([](SimDevice& d, int64_t now) { d.SetValue("XF", "i", "Mast 3", now); });
    ASSERT_FALSE(HasFatalFailure());
    const std::string path = CopyOldLayoutProfile("Plain.kvc");
    for (const std::string& section : {Desc("IU"), Desc("IS"), Desc("IP"), Desc("IA"), Desc("IB"), Desc("IU") + " message"})
        ASSERT_TRUE(WritePrivateProfileString(section, std::nullopt, std::nullopt, path));
    ASSERT_TRUE(WritePrivateProfileString("File source", "Info", std::nullopt, path));  // an empty Info cell too
    const KVComCommand* su = Engine().GetDictionary().FindByName("SU");
    for (int id = 1; id <= su->GetPropCount(); ++id) {
        const KVComProp* p = su->GetProps().FindByID(id);
        if (p->GetType() == 8) {
            ASSERT_TRUE(WritePrivateProfileString(Desc("SU"), p->GetDesc(), std::nullopt, path));
        }
    }
    const std::string interval = DeviceValue("IU", "I"), gain = DeviceValue("IS", "G"), limit = DeviceValue("SU", "L1");
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        SelectProfile(dlg, "Plain");
        EXPECT_EQ(dlg.Grid().GetTextMatrix(FindRow(dlg.Grid(), "Supervision interval", 0, 0), 1), "30");
        WriteToDevice(dlg);
    });
    const std::regex emptyValue("=(,|!|$)");
    for (const std::string& line : Received()) EXPECT_FALSE(std::regex_search(line, emptyValue)) << line;
    EXPECT_TRUE(Holds(AssignmentsSent("IU"), "I=" + interval));
    EXPECT_EQ(DeviceValue("IU", "I"), interval);
    EXPECT_EQ(DeviceValue("IS", "G"), gain);
    EXPECT_EQ(DeviceValue("SU", "L1"), limit);
    EXPECT_EQ(DeviceValue("SU", "I"), "30");
    EXPECT_EQ(DeviceValue("XF", "i"), "Mast 3");
}

// A profile whose extension is in capitals, as files copied from Windows
// often are, is loaded, saved and deleted under its name on disk.
TEST_F(ProfileManagerTest, ProfilesAreOpenedSavedAndDeletedUnderTheirNameOnDisk) {
    StartDisconnected();
    const std::string path = CopyOldLayoutProfile("Mast.KVC");
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    FileDialogScript files;
    RunModal(dlg, [&] {
        ASSERT_EQ(List(dlg)->GetCount(), 1);
        SelectProfile(dlg, "Mast");
        CFlexGrid& grid = dlg.Grid();
        EXPECT_EQ(grid.GetTextMatrix(kInfoRow, 1), "Mast");
        EXPECT_EQ(grid.GetTextMatrix(FindRow(grid, "Supervision interval", 0, 0), 1), "30");
        EditInfo(dlg, "Roof");
        EXPECT_EQ(GetPrivateProfileString("File source", "Info", "", path), "Roof");
        // Save As onto the same name in other case asks to overwrite that file.
        files.Answer(home->Path() + "/mast.kvc");
        boxes->Answer(IDYES);
        ClickDlgItem(&dlg, 1368);
        EXPECT_TRUE(BoxShown("Overwrite file " + path + "?"));
        boxes->Answer(IDYES);
        ClickDlgItem(&dlg, 1378);  // Delete
        EXPECT_TRUE(BoxShown("Do you want to delete profile file " + path + "?"));
        EXPECT_EQ(List(dlg)->GetCount(), 0);
    });
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(home->Path() + "/Documents"));
    for (const auto& entry : std::filesystem::directory_iterator(home->Path()))
        EXPECT_NE(entry.path().extension(), ".kvc") << entry.path();
}

// Folders and profiles of any name, in any script or in bytes that are not
// UTF-8: the folder chosen is kept byte for byte in the title, the setting and
// every file operation; its profiles are listed, edited, saved under a new
// name and deleted under their names on disk, and named so in the boxes and
// titles. A manager opened afterwards lists the folder of the setting.
TEST_F(ProfileManagerTest, FoldersAndProfilesOfAnyNameKeepTheirBytes) {
    StartDisconnected();
    FileDialogScript files;
    for (const FileName& n : FileNames()) {
        SCOPED_TRACE(n.what);
        const std::string folder = home->Path() + "/" + n.bytes;
        const std::string profile = folder + "/" + n.bytes + ".kvc";
        const std::string saved = folder + "/" + n.bytes + " 2.kvc";
        std::filesystem::create_directory(folder);
        ASSERT_TRUE(WritePrivateProfileString("File source", "Info", "Mast", profile));
        boxes->Clear();
        CDlgProfileManager dlg(&View());
        dlg.m_pEngine = &Engine();
        dlg.m_pProfile = View().GetProfile();
        RunModal(dlg, [&] {
            files.Answer(folder);
            ClickDlgItem(&dlg, 1363);  // Change Folder...
            EXPECT_EQ(dlg.GetWindowText(), "Profile Manager - " + ShownPath(folder));
            EXPECT_EQ(dlg.GetWidget()->windowTitle(), QString::fromUtf8("Profile Manager - " + folder));
            EXPECT_EQ(GetProfileString(kSettingsSection, "DefaultFileFolder"), folder);
            ASSERT_EQ(List(dlg)->GetCount(), 1);
            EXPECT_EQ(static_cast<QListWidget*>(List(dlg)->GetWidget())->item(0)->text(), QString::fromUtf8(n.bytes));

            SelectProfile(dlg, ShownPath(n.bytes));
            EXPECT_EQ(dlg.Grid().GetTextMatrix(kInfoRow, 1), "Mast");
            EXPECT_EQ(dlg.GetDlgItemText(1381), "Profile " + ShownPath(n.bytes) + " &settings:");
            EditInfo(dlg, "Roof");
            EXPECT_EQ(GetPrivateProfileString("File source", "Info", "", profile), "Roof");

            files.Answer(folder + "/" + n.bytes + " 2");  // typed without extension
            ClickDlgItem(&dlg, 1368);                     // Save As
            EXPECT_EQ(GetPrivateProfileString("File source", "Info", "", saved), "Roof");
            EXPECT_EQ(dlg.GetDlgItemText(1381), "Profile " + ShownPath(n.bytes + " 2") + " &settings:");
            boxes->Answer(IDYES);
            ClickDlgItem(&dlg, 1378);  // Delete
            EXPECT_TRUE(BoxShown("Do you want to delete profile file " + ShownPath(saved) + "?"));
            EXPECT_FALSE(std::filesystem::exists(saved));
            SelectProfile(dlg, ShownPath(n.bytes));
        });
        EXPECT_EQ(View().GetProfile()->GetProfileName(), n.bytes);
        EXPECT_EQ(View().GetProfile()->GetProfileFolder(), folder);
        EXPECT_EQ(Frame()->GetWidget()->windowTitle(), QString::fromUtf8("Norlume Configuration Tool - " + n.bytes));

        CDlgProfileManager again(&View());  // without the view's profile, which names the folder too
        again.m_pEngine = &Engine();
        RunModal(again, [&] {
            EXPECT_EQ(again.GetWindowText(), "Profile Manager - " + ShownPath(folder));
            ASSERT_EQ(List(again)->GetCount(), 1);
            EXPECT_EQ(List(again)->GetText(0), ShownPath(n.bytes));
        });
    }
}

// An edit whose save does not reach the file, a read-only one or one in a
// folder that takes no new file, says so in one box; the file keeps what it held.
TEST_F(ProfileManagerTest, AFailedSaveIsReportedInABox) {
    StartDisconnected();
    struct Case {
        const char* name;
        mode_t file, folder;
    };
    for (const Case& c : {Case{"Locked", 0444, 0755}, Case{"Shared", 0666, 0555}}) {
        SCOPED_TRACE(c.name);
        const std::string path = CopyOldLayoutProfile(std::string(c.name) + ".kvc");
        ::chmod(path.c_str(), c.file);
        CDlgProfileManager dlg(&View());
        dlg.m_pEngine = &Engine();
        dlg.m_pProfile = View().GetProfile();
        boxes->Clear();
        RunModal(dlg, [&] {
            SelectProfile(dlg, c.name);
            ::chmod(home->Path().c_str(), c.folder);
            {
                UnprivilegedFileAccess asUser(home->Path());
                EditInfo(dlg, "Roof");
            }
            ::chmod(home->Path().c_str(), 0755);
            EXPECT_EQ(dlg.Grid().GetTextMatrix(kInfoRow, 1), "Roof");
        });
        ASSERT_EQ(boxes->Shown().size(), 1u);
        EXPECT_EQ(boxes->Shown()[0].text, "Failed to save file " + path + ".");
        EXPECT_EQ(GetPrivateProfileString("File source", "Info", "", path), "Mast");
        ::chmod(path.c_str(), 0644);
        std::filesystem::remove(path);
    }
}

// Save As that saves nothing (cancelled, refused, not to overwrite, failed)
// loads no profile over the values just read from the device.
TEST_F(ProfileManagerTest, SaveAsThatSavesNothingKeepsTheValuesReadFromTheDevice) {
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    CopyOldLayoutProfile("Bench.kvc");
    CopyOldLayoutProfile("Factory (read-only).kvc");
    FileDialogScript files;
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        ClickDlgItem(&dlg, 1374);  // Read from Device
        const std::string caption = dlg.GetDlgItemText(1381);
        std::vector<std::string> read;
        for (int row = 0; row < dlg.Grid().GetRows(); ++row) read.push_back(dlg.Grid().GetTextMatrix(row, 1));
        auto keepsTheDeviceValues = [&](const char* what) {
            SCOPED_TRACE(what);
            EXPECT_EQ(List(dlg)->GetCurSel(), -1);
            EXPECT_EQ(dlg.GetDlgItemText(1381), caption);
            for (int row = 0; row < dlg.Grid().GetRows(); ++row)
                EXPECT_EQ(dlg.Grid().GetTextMatrix(row, 1), read[static_cast<size_t>(row)]) << row;
        };
        files.Cancel();
        ClickDlgItem(&dlg, 1368);
        keepsTheDeviceValues("cancelled");
        files.Answer(home->Path() + "/Factory (read-only).kvc");
        ClickDlgItem(&dlg, 1368);
        EXPECT_TRUE(BoxShown("Factory (read-only).kvc is a read-only file."));
        keepsTheDeviceValues("read-only");
        files.Answer(home->Path() + "/Bench.kvc");
        boxes->Answer(IDNO);
        ClickDlgItem(&dlg, 1368);
        keepsTheDeviceValues("not overwritten");
        files.Answer(home->Path() + "/missing/Bench.kvc");
        ClickDlgItem(&dlg, 1368);
        EXPECT_TRUE(BoxShown("Failed to save file " + home->Path() + "/missing/Bench.kvc."));
        keepsTheDeviceValues("failed");
        // A name typed in Cyrillic too long for a file name (two bytes a letter).
        std::string tooLong;
        for (int i = 0; i < 130; ++i) tooLong += "\xD0\x94";
        files.Answer(home->Path() + "/" + tooLong + ".kvc");
        ClickDlgItem(&dlg, 1368);
        EXPECT_TRUE(BoxShown("Failed to save file " + ShownPath(home->Path() + "/" + tooLong + ".kvc") + "."));
        keepsTheDeviceValues("no file name");
    });
    EXPECT_EQ(GetPrivateProfileString("File source", "Info", "", ProfilePath("Bench")), "Mast");
}

// The aux. temperature input's mode has a row of its own: read from a device
// with a leaf-wetness sensor, saved and written back. A profile written before
// the row existed loads into the rows below it as before, and leaves the
// device's mode alone.
TEST_F(ProfileManagerTest, TheAuxTemperatureInputModeHasARowAndOlderFilesStillLoad) {
    StartConnected([](SimDevice& d, int64_t now) { d.SetValue("IP", "M", "L", now); });
    ASSERT_FALSE(HasFatalFailure());
    CopyOldLayoutProfile("Old layout.kvc");
    FileDialogScript files;
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        CFlexGrid& grid = dlg.Grid();
        ASSERT_EQ(grid.GetRows(), 140);
        const int modeRow = FindRow(grid, "Aux. temperature input mode", 0, 0);
        ASSERT_EQ(modeRow, 76);
        EXPECT_EQ(ProfileRowKind(true, modeRow), ROW_CHOICE);

        SelectProfile(dlg, "Old layout");
        EXPECT_EQ(grid.GetTextMatrix(modeRow, 1), "");
        EXPECT_EQ(grid.GetTextMatrix(modeRow - 1, 1), "3");  // the averaging time above it
        EXPECT_EQ(grid.GetTextMatrix(87, 0), "Supervision interval");
        EXPECT_EQ(grid.GetTextMatrix(87, 1), "30");
        EXPECT_EQ(grid.GetTextMatrix(99, 1), "15");  // the last self-diagnostic limit
        EXPECT_EQ(grid.GetTextMatrix(138, 0), "Info");  // the last composite field
        EXPECT_EQ(grid.GetTextMatrix(138, 1), "Enabled");
        WriteToDevice(dlg);
        EXPECT_FALSE(Holds(AssignmentsSent("IP"), "M="));
        EXPECT_EQ(DeviceValue("IP", "M"), "L");
        EXPECT_EQ(DeviceValue("SU", "I"), "30");

        ClickDlgItem(&dlg, 1374);  // Read from Device
        EXPECT_EQ(grid.GetTextMatrix(modeRow, 1), "Leaf wetness");
        files.Answer(ProfilePath("Leaf"));
        ClickDlgItem(&dlg, 1368);
        EXPECT_EQ(GetPrivateProfileString(Desc("IP"), "Aux. temperature input mode", "", ProfilePath("Leaf")), "L");
        sim->Script([](SimDevice& d, int64_t now) { d.SetValue("IP", "M", "T", now); });
        WriteToDevice(dlg);
        EXPECT_TRUE(Holds(AssignmentsSent("IP"), "M=L"));
    });
    EXPECT_EQ(DeviceValue("IP", "M"), "L");
    EXPECT_EQ(View().GetProfile()->GetValue("IP", "M"), "L");
}

// A choice cell opens on the entry of its value, also of the unit id that
// an analog row of a file holds; leaving it without a choice changes neither
// the cell nor the file, and an empty cell selects nothing. A choice made is
// saved as the file keeps it.
TEST_F(ProfileManagerTest, LeavingAChoiceCellWithoutChoosingChangesNothing) {
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    const std::string path = CopyProfile("analog_unit_ids.kvc", "Aux");
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        CFlexGrid& grid = dlg.Grid();
        struct Case {
            const char* code;
            const char* label;
            const char* stored;  // written into the file first unless null
            const char* cell;
            const char* shown;
        };
        for (const Case& c : {Case{"IS", "Aux. level range", nullptr, "1", "5 V"},
                              {"IS", "Aux. level range", "2", "2", "10 V"},
                              {"IS", "Aux. level range", "0", "0", "2.5 V"},
                              {"IA", "Aux. rain counter reset", nullptr, "M", "No reset"},
                              {"IP", "Aux. temperature input mode", nullptr, "", ""}}) {
            SCOPED_TRACE(std::string(c.label) + " '" + c.cell + "'");
            if (c.stored) {
                ASSERT_TRUE(WritePrivateProfileString(Desc(c.code), c.label, c.stored, path));
            }
            const std::string before = ReadFileBytes(path);
            SelectProfile(dlg, "Aux");
            const int row = ClickValue(dlg, c.label);
            ASSERT_TRUE(Combo(dlg)->IsWindowVisible());
            EXPECT_EQ(Combo(dlg)->GetWindowText(), c.shown);
            Leave(dlg);
            EXPECT_FALSE(Combo(dlg)->IsWindowVisible());
            EXPECT_EQ(grid.GetTextMatrix(row, 1), c.cell);
            EXPECT_EQ(ReadFileBytes(path), before);
        }
        const int row = ClickValue(dlg, "Aux. level range");
        ChooseComboItem(Combo(dlg), IndexOf(Combo(dlg), "10 V"));
        Leave(dlg);
        EXPECT_EQ(grid.GetTextMatrix(row, 1), "10 V");
        EXPECT_EQ(GetPrivateProfileString(Desc("IS"), "Aux. level range", "", path), "2");
    });
    EXPECT_TRUE(boxes->Shown().empty());
}

// A profile without accumulation limits, selected after one with them, keeps
// none of them: a change of its unit writes no limit into its file, and
// Write to Device leaves the device's limits as they are.
TEST_F(ProfileManagerTest, AProfileWithoutLimitsTakesNoneFromTheProfileBefore) {
    StartConnected([](SimDevice& d, int64_t now) {
        d.SetValue("RU", "X", "1234", now);
        d.SetValue("RU", "Y", "56", now);
    });
    ASSERT_FALSE(HasFatalFailure());
    CopyOldLayoutProfile("Limits.kvc");  // 10000 and 100
    const std::string path = CopyProfile("no_limits.kvc", "Plain");
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        CFlexGrid& grid = dlg.Grid();
        SelectProfile(dlg, "Limits");
        SelectProfile(dlg, "Plain");
        for (const char* unit : {"Rain unit", "Hail unit"}) {
            ClickValue(dlg, unit);
            ChooseComboItem(Combo(dlg), IndexOf(Combo(dlg), "Imperial"));
            Leave(dlg);
            EXPECT_EQ(GetPrivateProfileString(Desc("RU"), unit, "", path), "Imperial");
        }
        for (const char* limit : {"Rain accumulation limit", "Hail accumulation limit"}) {
            EXPECT_EQ(grid.GetTextMatrix(FindRow(grid, limit, 0, 0), 1), "") << limit;
            EXPECT_EQ(GetPrivateProfileString(Desc("RU"), limit, "<none>", path), "<none>") << limit;
        }
        WriteToDevice(dlg);
    });
    const std::vector<std::string> sent = AssignmentsSent("RU");
    EXPECT_FALSE(Holds(sent, "X=10000"));
    EXPECT_FALSE(Holds(sent, "Y=100"));
    EXPECT_EQ(DeviceValue("RU", "X"), "1234");
    EXPECT_EQ(DeviceValue("RU", "Y"), "56");
}

// An open editor commits what it holds when the grid scrolls, as leaving it
// does: a number typed, a text typed, an entry chosen.
TEST_F(ProfileManagerTest, ScrollingTheGridLosesNothingTypedOrChosen) {
    StartDisconnected();
    const std::string path = CopyOldLayoutProfile("Mast.kvc");
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        CFlexGrid& grid = dlg.Grid();
        SelectProfile(dlg, "Mast");
        struct Case {
            const char* label;
            int editor;
            const char* entered;
            const char* section;
        };
        const std::string wind = Desc("WU"), ptu = Desc("TU");
        for (const Case& c : {Case{"Averaging time", 1002, "42", wind.c_str()},
                              {"Info", 1849, "Roof", "File source"},
                              {"Temperature unit", 1122, "Fahrenheit", ptu.c_str()}}) {
            SCOPED_TRACE(c.label);
            grid.SetTopRow(0);
            const int row = ClickValue(dlg, c.label);
            CWnd* editor = dlg.GetDlgItem(c.editor);
            ASSERT_TRUE(editor->IsWindowVisible());
            if (c.editor == 1122) {
                ChooseComboItem(Combo(dlg), IndexOf(Combo(dlg), c.entered));
            } else {
                editor->SetWindowText(c.entered);
            }
            WheelDown(grid);
            ASSERT_GT(grid.GetTopRow(), 0);
            EXPECT_EQ(grid.GetTextMatrix(row, 1), c.entered);
            EXPECT_EQ(GetPrivateProfileString(c.section, c.label, "", path), c.entered);
            Leave(dlg);
        }
    });
    EXPECT_TRUE(boxes->Shown().empty());
}

// Escape in an open cell editor drops what it holds: the editor goes, the
// cell shows the file's value again and the manager stays; the next Escape
// closes it. The file stays byte for byte as it was.
TEST_F(ProfileManagerTest, EscapeInACellEditorDropsTheEditAndASecondOneCloses) {
    StartDisconnected();
    const std::string path = CopyOldLayoutProfile("Mast.kvc");
    const std::string bytes = ReadFileBytes(path);
    const std::string wind = Desc("WU"), ptu = Desc("TU");
    struct Case {
        const char* label;
        int editor;
        const char* entered;
    };
    for (const Case& c : {Case{"Update interval", 1002, "99"}, {"Info", 1849, "Roof"},
                          {"Temperature unit", 1122, "Fahrenheit"}}) {
        SCOPED_TRACE(c.label);
        CDlgProfileManager dlg(&View());
        dlg.m_pEngine = &Engine();
        dlg.m_pProfile = View().GetProfile();
        RunModal(dlg, [&] {
            SelectProfile(dlg, "Mast");
            const int row = ClickValue(dlg, c.label);
            const std::string shown = dlg.Grid().GetTextMatrix(row, 1);
            CWnd* editor = dlg.GetDlgItem(c.editor);
            ASSERT_TRUE(editor->IsWindowVisible());
            if (c.editor == 1122) {
                Combo(dlg)->SetCurSel(IndexOf(Combo(dlg), c.entered));
            } else {
                Key(editor, 'A', Qt::ControlModifier);
                Type(editor, c.entered);
                ASSERT_EQ(editor->GetWindowText(), c.entered);
            }
            Key(editor, VK_ESCAPE);
            EXPECT_TRUE(dlg.IsModalLoopRunning());
            for (int id : {1002, 1256, 1122, 1849}) EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowVisible()) << id;
            EXPECT_EQ(dlg.Grid().GetTextMatrix(row, 1), shown);
            EXPECT_TRUE(ReadFileBytes(path) == bytes) << "the edit was saved";
            Key(CWnd::GetFocus(), VK_ESCAPE);
            EXPECT_FALSE(dlg.IsModalLoopRunning());
            if (dlg.IsModalLoopRunning()) dlg.EndDialog(IDCANCEL);
        });
        EXPECT_TRUE(ReadFileBytes(path) == bytes) << "the edit was saved";
    }
    EXPECT_TRUE(boxes->Shown().empty());
}

// Steps of the spin's arrows by the mouse reach the cell and the file, as
// typing does, however the editor is left: Enter, Tab, a click on another
// cell, the focus going elsewhere. The editor keeps the focus while its
// arrows are clicked, so that nothing is saved before the last step.
TEST_F(ProfileManagerTest, SpinStepsByTheMouseReachTheCellHoweverTheEditorIsLeft) {
    StartDisconnected();
    const std::string path = CopyOldLayoutProfile("Mast.kvc");
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        SelectProfile(dlg, "Mast");
        auto* spin = static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(1256));
        CWnd* edit = dlg.GetDlgItem(1002);
        struct Case {
            const char* how;
            const char* label;
            std::function<void()> leave;
        };
        const Case cases[] = {
            {"Enter", "Update interval", [&] { Key(edit, VK_RETURN); }},
            {"Tab", "Averaging time", [&] { Key(edit, VK_TAB); }},
            {"a click on another cell", "Update interval", [&] { ClickValue(dlg, "Speed unit"); }},
            {"the focus elsewhere", "Averaging time", [&] { Leave(dlg); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.how);
            const int row = ClickValue(dlg, c.label);
            ASSERT_TRUE(edit->IsWindowVisible());
            const std::string before = dlg.Grid().GetTextMatrix(row, 1);
            for (int i = 0; i < 3; ++i) {
                ClickUpDown(spin, true);
                EXPECT_EQ(CWnd::GetFocus(), edit) << "the spin took the focus";
            }
            const std::string shown = edit->GetWindowText();
            ASSERT_NE(shown, before);
            EXPECT_EQ(GetPrivateProfileString(Desc("WU"), c.label, "", path), before) << "saved before the last step";
            c.leave();
            EXPECT_EQ(dlg.Grid().GetTextMatrix(row, 1), shown);
            EXPECT_EQ(GetPrivateProfileString(Desc("WU"), c.label, "", path), shown);
        }
    });
    EXPECT_TRUE(boxes->Shown().empty());
}

// Write to Device, clicked or by its key (the focus staying in the editor),
// while the spin's steps are in the editor writes the value shown and keeps
// it in the file.
TEST_F(ProfileManagerTest, WriteToDeviceAfterSpinStepsWritesTheValueShown) {
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    const std::string path = CopyOldLayoutProfile("Mast.kvc");
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "by its key" : "clicked");
        WritePrivateProfileString(Desc("WU"), "Update interval", "7", path);
        sim->Script([](SimDevice& d, int64_t now) { d.SetValue("WU", "I", "7", now); });
        CDlgProfileManager dlg(&View());
        dlg.m_pEngine = &Engine();
        dlg.m_pProfile = View().GetProfile();
        RunModal(dlg, [&] {
            SelectProfile(dlg, "Mast");
            ClickValue(dlg, "Update interval");
            for (int i = 0; i < 3; ++i) ClickUpDown(static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(1256)), true);
            ASSERT_EQ(dlg.GetDlgItem(1002)->GetWindowText(), "10");
            ClearReceived();
            boxes->Clear();
            if (byKey) dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1376, BN_CLICKED), 0);
            else ClickDlgItem(&dlg, 1376);
            EXPECT_TRUE(RunUntil([&] { return BoxShown("All values successfully updated."); }, 60000));
        });
        EXPECT_EQ(DeviceValue("WU", "I"), "10");
        EXPECT_EQ(GetPrivateProfileString(Desc("WU"), "Update interval", "", path), "10");
    }
}

// Only a profile that its edits are saved into opens an editor: none whose
// name ends in "(read-only)", also when that is the whole name, and none
// after the folder changed, when no profile is selected.
TEST_F(ProfileManagerTest, ProfilesThatEditsCannotBeSavedIntoAreNotEdited) {
    StartDisconnected();
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : {"(read-only)", "Mast (read-only)"}) {
        const std::string path = CopyOldLayoutProfile(std::string(name) + ".kvc");
        files.push_back({path, ReadFileBytes(path)});
    }
    CopyOldLayoutProfile("Roof.kvc");
    std::filesystem::create_directory(home->Path() + "/other");
    FileDialogScript folders;
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        auto opensNoEditor = [&](const std::string& what) {
            SCOPED_TRACE(what);
            for (const char* label : {"Info", "Averaging time", "Speed unit"}) {
                ClickValue(dlg, label);
                for (int id : {1002, 1256, 1122, 1849}) EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowVisible()) << label;
            }
        };
        SelectProfile(dlg, "(read-only)");
        opensNoEditor("(read-only)");
        SelectProfile(dlg, "Mast (read-only)");
        opensNoEditor("Mast (read-only)");
        SelectProfile(dlg, "Roof");
        folders.Answer(home->Path() + "/other");
        ClickDlgItem(&dlg, 1363);
        opensNoEditor("after Change Folder");
    });
    for (const auto& [path, bytes] : files) EXPECT_EQ(ReadFileBytes(path), bytes) << path;
    EXPECT_TRUE(boxes->Shown().empty());
}

// A profile in UTF-16, as the original platform writes one, loads as text;
// an edit saves into it in UTF-16, keeps what the code page cannot show, and
// a second load reads it back.
TEST_F(ProfileManagerTest, AUtf16ProfileIsEditedInUtf16AndReadBack) {
    StartDisconnected();
    const std::string path = CopyProfile("utf16.kvc", "Wide");
    const auto units = [&] {
        const std::string bytes = ReadFileBytes(path);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        EXPECT_EQ(bytes.size() % 2, 0u);
        std::u16string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        return text;
    };
    for (const char* expected : {"Mast \xD8st", "Roof"}) {
        CDlgProfileManager dlg(&View());
        dlg.m_pEngine = &Engine();
        dlg.m_pProfile = View().GetProfile();
        RunModal(dlg, [&] {
            SelectProfile(dlg, "Wide");
            EXPECT_EQ(dlg.Grid().GetTextMatrix(kInfoRow, 1), expected);
            EXPECT_EQ(dlg.Grid().GetTextMatrix(FindRow(dlg.Grid(), "Averaging time", 0, 0), 1), "3");
            if (std::string(expected) != "Roof") EditInfo(dlg, "Roof");
        });
        const std::u16string text = units();
        EXPECT_NE(text.find(u"Note=\u041C\u0430\u0447\u0442\u0430 \u2116 3\r\n"), std::u16string::npos);
        EXPECT_NE(text.find(u"[Wind]\r\nAveraging time=3\r\nSpeed unit=m/s\r\n"), std::u16string::npos);
    }
    EXPECT_NE(units().find(u"[File source]\r\nInfo=Roof\r\n"), std::u16string::npos);
    EXPECT_TRUE(boxes->Shown().empty());
}

// A UTF-16 profile, as the original platform writes one and as an edit
// saves it, goes to the device: every line of it ends in CR LF, whatever
// its last byte. Write to Device leaves the file as it was.
TEST_F(ProfileManagerTest, AUtf16ProfileIsWrittenToTheDevice) {
    StartConnected([](SimDevice& d, int64_t now) { d.SetValue("WU", "A", "1", now); });
    ASSERT_FALSE(HasFatalFailure());
    const std::string path = CopyProfile("utf16.kvc", "Wide");
    // An Info the device takes ("\xD8" it does not).
    const auto utf16 = [](const std::string& ascii) {
        std::string bytes;
        for (const char c : ascii) bytes += std::string{c, '\0'};
        return bytes;
    };
    std::string wide = ReadFileBytes(path);
    wide.replace(wide.find(utf16("Info=Mast ")), utf16("Info=Mast \xD8st").size(), utf16("Info=Mast East"));
    std::ofstream(path, std::ios::binary) << wide;
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        for (const bool edited : {false, true}) {
            SCOPED_TRACE(edited ? "saved by an edit" : "as the original platform wrote it");
            SelectProfile(dlg, "Wide");
            if (edited) EditInfo(dlg, "Roof");
            const std::string bytes = ReadFileBytes(path);
            ASSERT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
            WriteToDevice(dlg);
            EXPECT_EQ(boxes->Shown().size(), 1u);
            EXPECT_TRUE(Holds(AssignmentsSent("WU"), "A=3"));
            EXPECT_EQ(ReadFileBytes(path), bytes);
        }
    });
    EXPECT_EQ(DeviceValue("WU", "A"), "3");
}

// A profile that the reader refuses (larger than 16 MB, lines ended by CR
// alone, a control byte, UTF-16 cut short) would show as an empty grid whose
// Write to Device sends the device its own values. It is not loaded: one box
// names it and the reason when it is selected, also when the manager opens
// on it; its grid stays empty and opens no editor, Write to Device stays
// disabled and nothing goes to the device; Save As onto it saves nothing and
// says why, and the file stays byte for byte as it was. A profile that became
// such a file after it was loaded is not written either.
TEST_F(ProfileManagerTest, AProfileThatTheReaderRefusesIsNotLoadedEditedOrWritten) {
    using namespace std::string_literals;
    const std::string fixture = ReadFileBytes(build_paths::SourceDir() + "/tests/conf/profiles/old_layout.kvc");
    std::string large = fixture;  // INI text all through, one line beyond 16 MB
    while (large.size() <= kMaxIniFileSize) large += "Note=" + std::string(90, 'x') + "\r\n";
    std::string crAlone = fixture;
    for (size_t at = crAlone.find("\r\n"); at != std::string::npos; at = crAlone.find("\r\n", at + 1))
        crAlone.erase(at + 1, 1);
    std::string controlByte = fixture;
    controlByte.replace(controlByte.find("Info=Mast"), 9, "Info=Ma\x01st");
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;      // of the box at the selection
        const char* saveReason;  // of the box of a save onto it
    };
    const Case cases[] = {
        {"Large", large, "it is larger than 16 MB", "It is larger than 16 MB."},
        {"Mac", crAlone, "its lines end in CR alone, not in LF or CR LF",
         "It is not an INI file that can be edited: its lines end in CR alone."},
        {"Control", controlByte, "it holds bytes that are not text",
         "It is not an INI file: it holds bytes that are not text."},
        {"Cut", ReadFileBytes(build_paths::SourceDir() + "/tests/conf/profiles/utf16.kvc").substr(0, 41),
         "it ends inside a character", "It is not an INI file that can be edited: it ends inside a character."},
    };
    for (const Case& c : cases) std::ofstream(ProfilePath(c.name), std::ios::binary) << c.bytes;
    CopyOldLayoutProfile("Roof.kvc");
    CopyOldLayoutProfile("Bench.kvc");
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    const auto loadBox = [&](const Case& c) {
        return "The profile file " + ProfilePath(c.name) + " cannot be loaded: " + c.reason +
               ".\nNothing of it is written to the device.";
    };
    const auto nothingWritten = [&] {
        RunFor(3000);
        for (const std::string& line : Received()) EXPECT_EQ(line.find('='), std::string::npos) << line;
    };
    FileDialogScript files;
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        SelectProfile(dlg, "Bench");
        std::ofstream(ProfilePath("Bench"), std::ios::binary) << crAlone;
        ClearReceived();
        boxes->Clear();
        ClickDlgItem(&dlg, 1376);
        ASSERT_EQ(boxes->Shown().size(), 1u);
        EXPECT_EQ(boxes->Shown()[0].text, "The profile file " + ProfilePath("Bench") +
                                              " cannot be written to the device: its lines end in CR alone, not in "
                                              "LF or CR LF.\nNothing of it is written to the device.");
        nothingWritten();

        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SelectProfile(dlg, "Roof");
            EXPECT_TRUE(Enabled(dlg, 1376));
            ClearReceived();
            boxes->Clear();
            SelectProfile(dlg, c.name);
            ASSERT_EQ(boxes->Shown().size(), 1u);
            EXPECT_EQ(boxes->Shown()[0].text, loadBox(c));
            for (int row = 0; row < dlg.Grid().GetRows(); ++row) EXPECT_EQ(dlg.Grid().GetTextMatrix(row, 1), "") << row;
            EXPECT_FALSE(Enabled(dlg, 1376));
            EXPECT_TRUE(Enabled(dlg, 1368));
            EXPECT_TRUE(Enabled(dlg, 1378));
            for (const char* label : {"Info", "Averaging time", "Speed unit"}) {
                ClickValue(dlg, label);
                for (int id : {1002, 1256, 1122, 1849}) EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowVisible()) << label;
            }
            ClickDlgItem(&dlg, 1376);
            EXPECT_EQ(boxes->Shown().size(), 1u);
            nothingWritten();

            boxes->Clear();
            files.Answer(ProfilePath(c.name));
            boxes->Answer(IDYES);  // to overwrite it
            ClickDlgItem(&dlg, 1368);
            ASSERT_EQ(boxes->Shown().size(), 2u);
            EXPECT_EQ(boxes->Shown()[1].text, "Failed to save file " + ProfilePath(c.name) + ".\n" + c.saveReason +
                                                  " The file is left as it was.");
            EXPECT_EQ(List(dlg)->GetText(List(dlg)->GetCurSel()), c.name);
            EXPECT_FALSE(Enabled(dlg, 1376));
            EXPECT_EQ(ReadFileBytes(ProfilePath(c.name)), c.bytes);
        }
    });
    // The manager opens on the profile last selected.
    const Case& last = cases[std::size(cases) - 1];
    boxes->Clear();
    CDlgProfileManager again(&View());
    again.m_pEngine = &Engine();
    again.m_pProfile = View().GetProfile();
    RunModal(again, [&] {
        EXPECT_TRUE(again.IsWindowVisible());
        ASSERT_TRUE(RunUntil([&] { return !boxes->Shown().empty(); }, 1000));
        EXPECT_EQ(boxes->Shown().size(), 1u);
        EXPECT_EQ(boxes->Shown()[0].text, loadBox(last));
        EXPECT_FALSE(Enabled(again, 1376));
    });
    for (const Case& c : cases) EXPECT_EQ(ReadFileBytes(ProfilePath(c.name)), c.bytes) << c.name;
}

// A profile that an editor saved with a byte-order mark loads whole, and an
// edit saves into its "File source", mark and all.
TEST_F(ProfileManagerTest, AProfileWithAByteOrderMarkLoadsAndSavesInPlace) {
    StartDisconnected();
    const std::string path = CopyProfile("byte_order_mark.kvc", "Marked");
    CDlgProfileManager dlg(&View());
    dlg.m_pEngine = &Engine();
    dlg.m_pProfile = View().GetProfile();
    RunModal(dlg, [&] {
        SelectProfile(dlg, "Marked");
        EXPECT_EQ(dlg.Grid().GetTextMatrix(kInfoRow, 1), "Mast");
        EditInfo(dlg, "Roof");
    });
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF[File source]\r\nInfo=Roof\r\n", 0), 0u) << bytes;
    EXPECT_EQ(bytes.find("[File source]", 4), std::string::npos) << bytes;
}

}  // namespace
