// The profile manager over KVRConf's main view and the device simulator on
// the virtual clock: read from the device into the grid, save it as a
// profile, edit a cell in place, write the profile to the device.
#include <gtest/gtest.h>

#include "conf/KVHeronAppSettings.h"
#include "conf/files/DlgProfileManager.h"
#include "conf/files/grid_rules.h"
#include "platform/gui/filedlg.h"
#include "platform/ini.h"
#include "tests/conf/view_link_fixture.h"

using namespace plat;
using namespace plat::test;

namespace {

class ProfileManagerTest : public ViewLinkTest {
protected:
    void StartConnected() {
        Start('P', {}, [&] { WriteProfileString(kSettingsSection, "DefaultFileFolder", home->Path()); });
        ASSERT_TRUE(RunUntilConnected());
        boxes->Clear();
    }
    bool Enabled(CDialog& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    bool BoxShown(const std::string& text) {
        for (const auto& box : boxes->Shown())
            if (box.text == text) return true;
        return false;
    }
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
    Start('P', {}, [&] { WriteProfileString(kSettingsSection, "DefaultFileFolder", home->Path()); });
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

}  // namespace
