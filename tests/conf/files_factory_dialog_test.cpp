// The factory manager over KVRConf's main view and the device simulator on
// the virtual clock: read from the device, save, load a file written on
// Windows, write it back to the device, and what a lost link or a refused
// save leaves; the view's command that opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "conf/KVHeronAppSettings.h"
#include "conf/dialog_common.h"
#include "conf/files/DlgFactoryManager.h"
#include "conf/files/grid_rules.h"
#include "platform/gui/filedlg.h"
#include "platform/gui/help.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "tests/conf/view/view_link_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_names.h"

#include <QLabel>
#include <QWidget>
#include "sim/build_paths.h"

using namespace plat;
using namespace plat::test;

namespace {

const std::string kFixture = build_paths::SourceDir() + "/tests/conf/factory/U3451234.kvf";
const std::string kWriteCut =
    "Failed to restore all calibration parameters.\n"
    "Try again with selecting the calibration file and pressing Write to device.";

class FactoryManagerTest : public ViewLinkTest {
protected:
    std::string folder;

    void SetUp() override {
        ViewLinkTest::SetUp();
        folder = home->Path() + "/factory";
        std::filesystem::create_directory(folder);
    }
    void StartConnected(const std::function<void(SimDevice&, int64_t)>& setup = {}) {
        Start('P', setup, [&] { WriteProfileString(kSettingsSection, "DefaultFileFolder", folder); });
        ASSERT_TRUE(RunUntilConnected());
        boxes->Clear();
    }
    void OpenDialog(CDlgFactoryManager& dlg, const std::function<void()>& script) {
        dlg.m_pEngine = &Engine();
        RunModal(dlg, script);
    }
    bool Enabled(CDialog& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    CListBox* List(CDialog& dlg) { return static_cast<CListBox*>(dlg.GetDlgItem(CDlgFactoryManager::IDC_FILES)); }
    void Select(CDialog& dlg, const std::string& name) {
        CListBox* list = List(dlg);
        ASSERT_GE(list->SelectString(-1, name), 0) << name;
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgFactoryManager::IDC_FILES, LBN_SELCHANGE), 0);
    }
    bool BoxShown(const std::string& text) {
        for (const auto& box : boxes->Shown())
            if (box.text == text) return true;
        return false;
    }
    // The factory requests that carry values (with the device id first).
    std::vector<std::string> FactoryWrites() {
        std::vector<std::string> lines;
        for (const std::string& line : FactoryRequests())
            if (line.find(",w=") != std::string::npos) lines.push_back(line);
        return lines;
    }
    // The factory requests (second letter "F") that the device received.
    std::vector<std::string> FactoryRequests() {
        std::vector<std::string> lines;
        for (const std::string& line : Received())
            if (line.size() > 3 && line[0] == '?' && line[2] == 'F') lines.push_back(line);
        return lines;
    }
};

TEST_F(FactoryManagerTest, ReadFromDeviceFillsEveryRowSaveNamesTheFileBySerialNumberAndItWritesBack) {
    StartConnected([](SimDevice& d, int64_t now) { d.SetValue("XF", "i", "Mast 3", now); });
    ASSERT_FALSE(HasFatalFailure());
    CDlgFactoryManager dlg(nullptr);
    OpenDialog(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), "Factory Manager - " + folder);
        EXPECT_FALSE(Enabled(dlg, CDlgFactoryManager::IDC_WRITE));
        EXPECT_TRUE(Enabled(dlg, CDlgFactoryManager::IDC_READ));
        EXPECT_TRUE(Enabled(dlg, CDlgFactoryManager::IDC_SAVE));

        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_READ);
        CFlexGrid& grid = dlg.Grid();
        for (int row = 0; row < grid.GetRows(); ++row) {
            grid.SetRow(row);
            grid.SetCol(0);
            const std::string label = grid.GetTextMatrix(row, 0);
            if (label.empty() || grid.GetCellFontBold()) continue;
            EXPECT_FALSE(grid.GetTextMatrix(row, 1).empty()) << row << " " << label;
        }
        EXPECT_EQ(grid.GetTextMatrix(FindRow(grid, "Active transducers", 0, 0), 1), "All");
        EXPECT_EQ(grid.GetTextMatrix(FindRow(grid, "Heating", 0, 0), 1), "Enabled");
        EXPECT_EQ(grid.GetTextMatrix(FindRow(grid, "Option 10", 0, 0), 1), "Disabled");

        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_SAVE);
        EXPECT_EQ(dlg.GetDlgItemText(CDlgFactoryManager::IDC_FILE_NAME), "U3451234");
        ASSERT_EQ(List(dlg)->GetCount(), 1);
        EXPECT_EQ(List(dlg)->GetCurSel(), 0);
        EXPECT_EQ(List(dlg)->GetText(0), "U3451234");
        EXPECT_TRUE(boxes->Shown().empty());

        // Every value that the device gave is one it takes back.
        Select(dlg, "U3451234");
        boxes->Answer(IDOK);
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_WRITE);
        EXPECT_EQ(boxes->Shown().at(0).text, "This will overwrite all factory and calibration data.");
        EXPECT_TRUE(RunUntil([&] { return BoxShown("All values successfully updated."); }, 60000));
    });
    const std::string path = folder + "/U3451234.kvf";
    EXPECT_EQ(GetPrivateProfileString("File source", "Model", "", path), "KVR536");
    EXPECT_EQ(GetPrivateProfileString("Factory data", "Info", "", path), "Mast 3");
    EXPECT_EQ(GetPrivateProfileString("Wind factory settings", "Active transducers", "", path), "All");
    EXPECT_EQ(GetPrivateProfileString("Factory data message", "Heating", "", path), "Enabled");
}

// A file of capitals (".KVF"), as a Windows program wrote it: listed and
// opened under its own name, and Save writes the device's values into that
// very file, not into a second one beside it. Lines whose values the device
// shares keep their bytes.
TEST_F(FactoryManagerTest, WindowsFileOpensAndSavesUnderItsNameOnDisk) {
    const std::string path = folder + "/U3451234.KVF";
    std::filesystem::copy_file(kFixture, path);
    const std::string original = ReadFileBytes(path);
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    CDlgFactoryManager dlg(nullptr);
    OpenDialog(dlg, [&] {
        ASSERT_EQ(List(dlg)->GetCount(), 1);
        Select(dlg, "U3451234");
        EXPECT_EQ(dlg.GetDlgItemText(CDlgFactoryManager::IDC_FILE_NAME), "U3451234");
        CFlexGrid& grid = dlg.Grid();
        EXPECT_EQ(grid.GetTextMatrix(FindRow(grid, " +50\xB0" "C ref. point", 0, 0), 1), "1192.8");
        EXPECT_TRUE(Enabled(dlg, CDlgFactoryManager::IDC_WRITE));
        SavePicture(&dlg, "factory_manager");
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_SAVE);
    });
    const std::string kept = original.substr(0, original.find(" 1.5V reference"));
    EXPECT_EQ(ReadFileBytes(path).substr(0, kept.size()), kept);
    EXPECT_EQ(GetPrivateProfileString("Wind factory settings", "Zero offset N-E", "", path), "0.00");  // not 0.12
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(FactoryManagerTest, SaveWritesTheConnectedDevicesValuesWhateverTheGridShows) {
    std::filesystem::copy_file(kFixture, folder + "/U3459999.kvf");
    StartConnected([](SimDevice& d, int64_t now) {
        d.SetValue("XF", "i", "Bench", now);
        d.SetValue("WF", "0", "0.34", now);
    });
    ASSERT_FALSE(HasFatalFailure());
    CDlgFactoryManager dlg(nullptr);
    std::vector<std::pair<std::string, std::string>> shown;  // label and value of every row after Save
    OpenDialog(dlg, [&] {
        CFlexGrid& grid = dlg.Grid();
        Select(dlg, "U3459999");
        ASSERT_EQ(grid.GetTextMatrix(FindRow(grid, "Info", 0, 0), 1), "Mast 3 north");
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_SAVE);
        EXPECT_EQ(dlg.GetDlgItemText(CDlgFactoryManager::IDC_FILE_NAME), "U3451234");
        for (int row = 0; row < grid.GetRows(); ++row)
            shown.push_back({grid.GetTextMatrix(row, 0), grid.GetTextMatrix(row, 1)});
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_READ);  // the grid showed the device's values
        for (int row = 0; row < grid.GetRows(); ++row)
            EXPECT_EQ(grid.GetTextMatrix(row, 1), shown[static_cast<size_t>(row)].second) << shown[row].first;
    });
    const std::string path = folder + "/U3451234.kvf";
    EXPECT_EQ(GetPrivateProfileString("Factory data", "Info", "", path), "Bench");
    EXPECT_EQ(GetPrivateProfileString("Wind factory settings", "Zero offset N-E", "", path), "0.34");
    // Every value of the file is the device's, as Read from Device shows it.
    for (const std::string& section : GetPrivateProfileSectionNames(path)) {
        if (section == "File source") continue;
        for (const std::string& line : GetPrivateProfileSection(section, path)) {
            const std::string key = line.substr(0, line.find('='));
            const auto row = std::find_if(shown.begin(), shown.end(), [&](const auto& r) {
                return r.first == key || r.first == " " + key;
            });
            ASSERT_NE(row, shown.end()) << section << " " << key;
            EXPECT_EQ(line.substr(line.find('=') + 1), row->second) << section << " " << key;
        }
    }
    EXPECT_FALSE(GetPrivateProfileSection("Factory data message", path).empty());
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(FactoryManagerTest, WriteSendsTheGroupsWithValuesUnderTheDeviceId) {
    const std::string path = folder + "/U3451234.kvf";
    std::filesystem::copy_file(kFixture, path);
    ASSERT_TRUE(WritePrivateProfileString("Supervisor factory settings", std::nullopt, std::nullopt, path));
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    const std::string heatBase = DeviceValue("SF", "b");
    CDlgFactoryManager dlg(nullptr);
    OpenDialog(dlg, [&] {
        Select(dlg, "U3451234");
        ClearReceived();
        boxes->Answer(IDOK);
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_WRITE);
        EXPECT_EQ(boxes->Shown().at(0).text, "This will overwrite all factory and calibration data.");
        EXPECT_FALSE(Enabled(dlg, IDCANCEL));
        EXPECT_TRUE(RunUntil([&] { return BoxShown("All values successfully updated."); }, 60000));
        for (int id : {int(IDCANCEL), 1812, 1814, 1815, 1816}) EXPECT_TRUE(Enabled(dlg, id)) << id;
        EXPECT_EQ(List(dlg)->GetCount(), 1);
    });
    // Exactly the groups that got values, each request with the device id first.
    std::vector<std::string> groups;
    for (const std::string& line : FactoryRequests()) {
        EXPECT_EQ(line.substr(3, 8), ",w=1234,") << line;
        const std::string code = line.substr(1, 2);
        if (std::find(groups.begin(), groups.end(), code) == groups.end()) groups.push_back(code);
        if (code == "IF") {
            EXPECT_EQ(line.find(",t="), std::string::npos) << line;  // the board type stays
        }
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"XF", "WF", "RF", "IF"}));
    EXPECT_EQ(DeviceValue("WF", "0"), "0.12");
    EXPECT_EQ(DeviceValue("WF", "l"), "S");
    EXPECT_EQ(DeviceValue("RF", "f"), "2");
    EXPECT_EQ(DeviceValue("IF", "1"), "1192.8");
    EXPECT_EQ(DeviceValue("XF", "i"), "Mast 3 north");
    EXPECT_EQ(DeviceValue("SF", "b"), heatBase);
}

// A factory file in UTF-16 (little-endian with its mark, as the original
// platform writes one) is written to the device as the same file in bytes.
TEST_F(FactoryManagerTest, AUtf16FileIsWrittenToTheDevice) {
    const std::string fixture = ReadFileBytes(kFixture);
    std::string utf16 = "\xFF\xFE";
    for (const char c : fixture) {
        const char32_t cp = Cp1252ToCodePoint(static_cast<unsigned char>(c));
        utf16 += static_cast<char>(cp & 0xFF);
        utf16 += static_cast<char>(cp >> 8);
    }
    const std::string path = folder + "/U3451234.kvf";
    std::ofstream(path, std::ios::binary) << utf16;
    StartConnected([](SimDevice& d, int64_t now) { d.SetValue("WF", "0", "0.00", now); });
    ASSERT_FALSE(HasFatalFailure());
    CDlgFactoryManager dlg(nullptr);
    OpenDialog(dlg, [&] {
        Select(dlg, "U3451234");
        EXPECT_TRUE(Enabled(dlg, CDlgFactoryManager::IDC_WRITE));
        boxes->Answer(IDOK);
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_WRITE);
        EXPECT_EQ(boxes->Shown().at(0).text, "This will overwrite all factory and calibration data.");
        EXPECT_TRUE(RunUntil([&] { return BoxShown("All values successfully updated."); }, 60000));
    });
    EXPECT_EQ(boxes->Shown().size(), 2u);
    EXPECT_EQ(DeviceValue("WF", "0"), "0.12");
    EXPECT_EQ(DeviceValue("XF", "i"), "Mast 3 north");
    EXPECT_EQ(ReadFileBytes(path), utf16);
}

TEST_F(FactoryManagerTest, FileOfAnotherSerialNumberAsksBeforeAnythingIsSent) {
    std::filesystem::copy_file(kFixture, folder + "/U3459999.kvf");
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    CDlgFactoryManager dlg(nullptr);
    OpenDialog(dlg, [&] {
        Select(dlg, "U3459999");
        ClearReceived();
        boxes->Answer(IDOK);
        boxes->Answer(IDNO);
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_WRITE);
        ASSERT_EQ(boxes->Shown().size(), 2u);
        EXPECT_EQ(boxes->Shown()[1].text, "Serial numbers do not match. Do you want to proceed?");
        for (int id : {int(IDCANCEL), 1812, 1814, 1815, 1816}) EXPECT_TRUE(Enabled(dlg, id)) << id;
        RunFor(3000);
    });
    EXPECT_TRUE(FactoryRequests().empty());
}

// A link lost during the write: its box comes after the link notice, so the
// link is served while it stands, and the buttons are the link's when it is
// answered: Close alone while the device is silent, all five once it talks
// again (and the window then closes). Nothing of the file goes out later.
TEST_F(FactoryManagerTest, LinkLostDuringTheWriteReportsItAsTheLinkIsWhenAnswered) {
    std::filesystem::copy_file(kFixture, folder + "/U3451234.kvf");
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    for (const bool backWhileShown : {false, true}) {
        SCOPED_TRACE(backWhileShown ? "the device talks again while the box stands" : "answered while it is silent");
        boxes->Clear();
        CDlgFactoryManager dlg(nullptr);
        OpenDialog(dlg, [&] {
            Select(dlg, "U3451234");
            boxes->Answer(IDOK);
            if (backWhileShown)
                boxes->AnswerWhen([&] {
                    sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
                    return Engine().IsConnected() != 0;
                }, IDOK);
            ClickDlgItem(&dlg, CDlgFactoryManager::IDC_WRITE);
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            ClearReceived();
            EXPECT_TRUE(RunUntil([&] { return boxes->Shown().size() == 2; }, 60000));
            EXPECT_EQ(boxes->Shown().back().text, kWriteCut);
            EXPECT_FALSE(dlg.IsWriting());
            const bool up = Engine().IsConnected() != 0;
            EXPECT_EQ(up, backWhileShown);
            EXPECT_TRUE(Enabled(dlg, IDCANCEL));
            for (int id : {1812, 1814, 1815, 1816}) EXPECT_EQ(Enabled(dlg, id), up) << id;
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
            EXPECT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 60000));
        });
        EXPECT_TRUE(Engine().IsConnected());
        EXPECT_EQ(boxes->Shown().size(), 2u);
        EXPECT_TRUE(FactoryWrites().empty());
    }
}

// A question answered after the link was lost (the device silent while it
// stood) writes nothing of the file: not while the link is down, not once
// the device talks again (the answer may then come to another unit), and
// the window says so as for a link lost during the write.
TEST_F(FactoryManagerTest, QuestionsAnsweredAfterALostLinkWriteNothing) {
    const struct {
        const char* file;  // U3459999 asks whether to proceed with another serial number
        bool backBeforeAnswer;
    } cases[] = {{"U3451234", false}, {"U3451234", true}, {"U3459999", false}, {"U3459999", true}};
    for (const char* file : {"U3451234", "U3459999"}) std::filesystem::copy_file(kFixture, folder + "/" + file + ".kvf");
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.backBeforeAnswer ? ", link back before the answer" : ", link down"));
        boxes->Clear();
        const bool mismatch = std::string(c.file) != "U3451234";
        bool lost = false;
        const auto afterLoss = [&] {
            if (!Engine().IsConnected() && !lost) {
                lost = true;
                if (c.backBeforeAnswer) sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
            }
            return lost && (Engine().IsConnected() != 0) == c.backBeforeAnswer;
        };
        CDlgFactoryManager dlg(nullptr);
        OpenDialog(dlg, [&] {
            Select(dlg, c.file);
            ClearReceived();
            if (mismatch) boxes->Answer(IDOK);
            boxes->AnswerWhen(afterLoss, mismatch ? IDYES : IDOK);
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            ClickDlgItem(&dlg, CDlgFactoryManager::IDC_WRITE);
            ASSERT_EQ(boxes->Shown().size(), mismatch ? 3u : 2u);
            EXPECT_EQ(boxes->Shown().back().text, kWriteCut);
            EXPECT_FALSE(dlg.IsWriting());
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
            EXPECT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 60000));
        });
        EXPECT_TRUE(RunUntil([&] { return Engine().IsConnected() != 0; }, 60000));
        RunFor(5000);
        EXPECT_TRUE(FactoryWrites().empty());
    }
}

// A file with a value that the device cannot take, or cut off within a
// line, gets one box naming it and the place, sends nothing and stays as it
// was; the dialog stays ready for another file.
TEST_F(FactoryManagerTest, FilesWithValuesTheDeviceCannotTakeSendNothing) {
    const std::string fixture = ReadFileBytes(kFixture);
    const auto changed = [&](const std::string& line, const std::string& by) {
        std::string bytes = fixture;
        bytes.replace(bytes.find(line), line.size(), by);
        return bytes;
    };
    const std::string cutAt = "Detect level E-N=149";
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"out of range", changed("Positive channel gain=1.04", "Positive channel gain=3.10"),
         "the device cannot take its value of [Precipitation factory settings] Positive channel gain"},
        {"not a number", changed("Zero offset N-E=0.12", "Zero offset N-E=abc"),
         "the device cannot take its value of [Wind factory settings] Zero offset N-E"},
        {"cut option string", changed("Option string=1111111110000000", "Option string=11111111"),
         "the device cannot take its value of [Factory data] Option string"},
        {"tab", changed("Order code=KVR536AA1B2C3", "Order code=KVR\t536"),
         "the device cannot take its value of [Factory data] Order code"},
        {"serial number", changed("Serial number=U3451234", "Serial number=U34512"),
         "the device cannot take its value of [Factory data] Serial number"},
        {"cut file", fixture.substr(0, fixture.find(cutAt) + cutAt.size() - 2),
         "its line of [Wind factory settings] Detect level E-N is cut off"},
        // An editor saved it as UTF-8: the keys with "\xB0" would name no row.
        {"saved as UTF-8", plat::Cp1252ToUtf8(fixture),
         "its key [Analog factory settings] +50\xB0" "C ref. point is written in UTF-8, not in Windows-1252"},
    };
    for (const auto& c : cases) std::ofstream(folder + "/" + c.name + ".kvf", std::ios::binary) << c.bytes;
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    CDlgFactoryManager dlg(nullptr);
    OpenDialog(dlg, [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string path = folder + "/" + c.name + ".kvf";
            Select(dlg, c.name);
            ClearReceived();
            boxes->Clear();
            ClickDlgItem(&dlg, CDlgFactoryManager::IDC_WRITE);
            ASSERT_EQ(boxes->Shown().size(), 1u);
            EXPECT_EQ(boxes->Shown()[0].text,
                      "The factory file " + path + " cannot be written to the device: " + c.reason +
                          ".\nNothing of it is written to the device.");
            RunFor(3000);
            EXPECT_TRUE(FactoryWrites().empty());
            EXPECT_EQ(ReadFileBytes(path), c.bytes);
            for (int id : {int(IDCANCEL), 1812, 1814, 1815, 1816}) EXPECT_TRUE(Enabled(dlg, id)) << id;
        }
    });
    EXPECT_EQ(Engine().GetValue("RF", "p"), DeviceValue("RF", "p"));  // the model is the device's still
}

// A factory file that the reader refuses (lines ended by CR alone, larger
// than 16 MB) is not loaded: one box names it and the reason when it is
// selected, Write to Device stays disabled and nothing goes to the device;
// Save into it (it bears the device's serial number) leaves it as it was.
// One that became such a file after it was loaded is not written either.
TEST_F(FactoryManagerTest, AFileThatTheReaderRefusesIsNotLoadedOrWritten) {
    const std::string fixture = ReadFileBytes(kFixture);
    std::string crAlone = fixture;
    for (size_t at = crAlone.find("\r\n"); at != std::string::npos; at = crAlone.find("\r\n", at + 1))
        crAlone.erase(at + 1, 1);
    std::string large = fixture;
    while (large.size() <= kMaxIniFileSize) large += "Note=" + std::string(90, 'x') + "\r\n";
    const std::string mac = folder + "/U3451234.kvf", big = folder + "/Large.kvf", changing = folder + "/U3450000.kvf";
    std::ofstream(mac, std::ios::binary) << crAlone;
    std::ofstream(big, std::ios::binary) << large;
    std::filesystem::copy_file(kFixture, folder + "/U3459999.kvf");
    std::filesystem::copy_file(kFixture, changing);
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    const auto nothingWritten = [&] {
        RunFor(3000);
        for (const std::string& line : Received()) EXPECT_EQ(line.find('='), std::string::npos) << line;
    };
    CDlgFactoryManager dlg(nullptr);
    OpenDialog(dlg, [&] {
        Select(dlg, "U3450000");
        std::ofstream(changing, std::ios::binary) << crAlone;
        ClearReceived();
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_WRITE);
        ASSERT_EQ(boxes->Shown().size(), 1u);
        EXPECT_EQ(boxes->Shown()[0].text, "The factory file " + changing +
                                              " cannot be written to the device: its lines end in CR alone, not in "
                                              "LF or CR LF.\nNothing of it is written to the device.");
        nothingWritten();

        const struct {
            const char* name;
            std::string path, reason;
        } cases[] = {
            {"U3451234", mac, "its lines end in CR alone, not in LF or CR LF"},
            {"Large", big, "it is larger than 16 MB"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Select(dlg, "U3459999");
            EXPECT_TRUE(Enabled(dlg, CDlgFactoryManager::IDC_WRITE));
            ClearReceived();
            boxes->Clear();
            Select(dlg, c.name);
            ASSERT_EQ(boxes->Shown().size(), 1u);
            EXPECT_EQ(boxes->Shown()[0].text, "The factory file " + c.path + " cannot be loaded: " + c.reason +
                                                  ".\nNothing of it is written to the device.");
            for (int row = 0; row < dlg.Grid().GetRows(); ++row) EXPECT_EQ(dlg.Grid().GetTextMatrix(row, 1), "") << row;
            EXPECT_FALSE(Enabled(dlg, CDlgFactoryManager::IDC_WRITE));
            ClickDlgItem(&dlg, CDlgFactoryManager::IDC_WRITE);
            EXPECT_EQ(boxes->Shown().size(), 1u);
            nothingWritten();
        }

        boxes->Clear();
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_SAVE);
        ASSERT_EQ(boxes->Shown().size(), 1u);
        EXPECT_EQ(boxes->Shown()[0].text, "Failed to save file " + mac +
                                              ".\nIt is not an INI file that can be edited: its lines end in CR "
                                              "alone. The file is left as it was.");
    });
    EXPECT_EQ(ReadFileBytes(mac), crAlone);
    EXPECT_EQ(ReadFileBytes(big), large);
    EXPECT_EQ(ReadFileBytes(changing), crAlone);
}

TEST_F(FactoryManagerTest, SavesThatCannotBeMadeAreRefusedWithABox) {
    StartConnected([](SimDevice& d, int64_t now) { d.SetValue("XF", "n", "", now); });
    ASSERT_FALSE(HasFatalFailure());
    CDlgFactoryManager dlg(nullptr);
    OpenDialog(dlg, [&] {
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_READ);
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_SAVE);
        ASSERT_EQ(boxes->Shown().size(), 1u);
        EXPECT_EQ(boxes->Shown()[0].text,
                  "The device reported no serial number, so the factory file has no name. Nothing was saved.");
        EXPECT_FALSE(std::filesystem::exists(folder + "/.kvf"));

        Engine().SetValue("XF", "n", "U3451234", 0);
        std::filesystem::remove_all(folder);  // the folder went away (a removed stick, a network share)
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_SAVE);
        ASSERT_EQ(boxes->Shown().size(), 2u);
        EXPECT_EQ(boxes->Shown()[1].text, "Failed to save file " + folder + "/U3451234.kvf.");
        EXPECT_EQ(dlg.GetDlgItemText(CDlgFactoryManager::IDC_FILE_NAME), "");
    });
}

TEST_F(FactoryManagerTest, DisconnectedStartChangeFolderAndHelp) {
    std::filesystem::create_directory(home->Path() + "/other");
    std::filesystem::copy_file(kFixture, home->Path() + "/other/U3451234.kvf");
    Start('P', {}, [&] { WriteProfileString(kSettingsSection, "DefaultFileFolder", folder); });
    HelpRecorder help;
    FileDialogScript folders;
    CDlgFactoryManager dlg(nullptr);
    OpenDialog(dlg, [&] {
        for (int id : {1812, 1814, 1815}) EXPECT_FALSE(Enabled(dlg, id)) << id;
        folders.Answer(home->Path() + "/other");
        ClickDlgItem(&dlg, CDlgFactoryManager::IDC_CHANGE_FOLDER);
        EXPECT_EQ(dlg.GetWindowText(), "Factory Manager - " + home->Path() + "/other");
        Select(dlg, "U3451234");
        EXPECT_FALSE(Enabled(dlg, CDlgFactoryManager::IDC_WRITE));  // only while connected

        HELPINFO info{};
        info.iCtrlId = CDlgFactoryManager::IDC_SAVE;
        dlg.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    });
    EXPECT_EQ(GetProfileString(kSettingsSection, "DefaultFileFolder", ""), home->Path() + "/other");
    ASSERT_EQ(help.Calls().size(), 1u);
    EXPECT_EQ(help.Calls()[0].file, "KVRconf.chm::/popups.txt");
    const auto* table = reinterpret_cast<const DWORD*>(help.Calls()[0].data);
    const std::vector<std::pair<DWORD, DWORD>> expected = {
        {1813, HelpTopicId(225, 1817)}, {1818, HelpTopicId(225, 1817)}, {1812, HelpTopicId(225, 1811)},
        {1814, HelpTopicId(225, 1813)}, {1815, HelpTopicId(225, 1814)}, {1816, HelpTopicId(225, 1815)},
        {1817, HelpTopicId(225, 1816)}, {1, HelpTopicId(155, 1)},       {2, HelpTopicId(157, 1844)},
        {0, 0}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table[2 * i], expected[i].first) << i;
        EXPECT_EQ(table[2 * i + 1], expected[i].second) << i;
    }
}

// A factory folder of any name, in any script or in bytes that are not UTF-8:
// chosen with Change Folder, kept byte for byte in the title and the setting,
// its files listed and shown by name, Save writing into it.
TEST_F(FactoryManagerTest, AFolderOfAnyNameKeepsItsBytes) {
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    FileDialogScript folders;
    for (const FileName& n : FileNames()) {
        SCOPED_TRACE(n.what);
        const std::string chosen = home->Path() + "/" + n.bytes;
        std::filesystem::create_directory(chosen);
        std::filesystem::copy_file(kFixture, chosen + "/" + n.bytes + ".kvf");
        CDlgFactoryManager dlg(nullptr);
        OpenDialog(dlg, [&] {
            folders.Answer(chosen);
            ClickDlgItem(&dlg, CDlgFactoryManager::IDC_CHANGE_FOLDER);
            EXPECT_EQ(dlg.GetWidget()->windowTitle(), QString::fromUtf8("Factory Manager - " + chosen));
            EXPECT_EQ(GetProfileString(kSettingsSection, "DefaultFileFolder"), chosen);
            ASSERT_EQ(List(dlg)->GetCount(), 1);
            Select(dlg, ShownPath(n.bytes));
            EXPECT_EQ(dlg.Grid().GetTextMatrix(FindRow(dlg.Grid(), "Active transducers", 0, 0), 1), "All");
            EXPECT_EQ(static_cast<QLabel*>(dlg.GetDlgItem(CDlgFactoryManager::IDC_FILE_NAME)->GetWidget())->text(),
                      QString::fromUtf8(n.bytes));
            ClickDlgItem(&dlg, CDlgFactoryManager::IDC_SAVE);
            EXPECT_EQ(List(dlg)->GetCount(), 2);
        });
        EXPECT_EQ(GetPrivateProfileString("File source", "Model", "", chosen + "/U3451234.kvf"), "KVR536");
    }
    EXPECT_TRUE(boxes->Shown().empty());
}

// The view's command runs the dialog with the polls stopped and the engine's
// manager-open flag set, and asks the device for "XU" again after it.
TEST_F(FactoryManagerTest, ViewCommandPausesThePollingAroundTheDialog) {
    StartConnected();
    ASSERT_FALSE(HasFatalFailure());
    RunFor(3000);
    ClearReceived();
    std::string caption;
    int managerOpen = -1;
    RunModal([&] { Frame()->SendMessage(WM_COMMAND, MAKEWPARAM(32832, 0), 0); return INT_PTR(IDOK); },
             [&] {
                 CWnd* dialog = CWnd::GetActiveWindow();
                 ASSERT_NE(dialog, nullptr);
                 caption = dialog->GetWindowText();
                 managerOpen = Engine().IsManagerOpen();
                 RunFor(1000);  // what was on the line when the command came
                 ClearReceived();
                 RunFor(5000);
                 for (const std::string& line : Received())  // no data polls while it runs
                     EXPECT_NE(line.rfind("?R", 0), 0u) << line;
                 ClickDlgItem(dialog, IDCANCEL);
             });
    EXPECT_EQ(caption, "Factory Manager - " + folder);
    EXPECT_EQ(managerOpen, 1);
    EXPECT_EQ(Engine().IsManagerOpen(), 0);
    RunFor(2000);
    const std::vector<std::string> lines = Received();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "?XU"), lines.end());
}

}  // namespace
