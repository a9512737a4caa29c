// The message settings dialog offscreen over the engine connected to the
// device simulator: the boxes show the device's selection strings, OK writes
// back only the strings that changed and ends when they are answered, Cancel
// sends nothing, link loss and return.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conf/settings/DlgMessageSettings.h"
#include "engine/KVMessages.h"
#include "tests/conf/settings_conn_fixture.h"

using namespace plat;

namespace {

// Drives the message settings dialog from inside its modal loop and compares three things: the
// boxes, the engine's outstanding requests and the strings the simulated device ends up with.
// Tests that need the device call Open first, then Preset, and only then create the dialog and
// hand it the engine, so that it opens on the prepared values. The lambda given to RunModal clicks
// and checks while the dialog runs; results and device values are checked after it returns. The OK
// button has the id 1625, yet the dialog's result is IDOK.
constexpr int kOk = 1625;

class MessageDialog : public SettingsDialogTest {
protected:
    // The simulator's selections: wind 1111110001001000, PTU 1101000011010000,
    // precipitation 1111111110100000, supervisor and analog 1111000000000000;
    // every sensor present, option character 14 "0".
    void Open() { StartLink(); }
    // A setting changed on the device and in the engine's model alike, as if
    // read out so.
    void Preset(const std::string& code, const std::string& id, const std::string& value) {
        // The device and the engine's model must hold the same string, or the comparison for
        // changed strings would start from something the device does not have.
        sim->Script([&](SimDevice& d, int64_t now) { d.SetValue(code, id, value, now); });
        engine->GetDictionary().SetValue(code, id, value, CHANGE_NONE);
    }
    static bool Checked(CDialog& d, int id) {
        // The result of GetDlgItem is used without a check, so the id must belong to a button of
        // this dialog.
        return static_cast<CButton*>(d.GetDlgItem(id))->GetCheck() == BST_CHECKED;
    }
    static bool Enabled(CDialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    static bool WaitEnded(CDialog& d, int64_t ms = 20000) {
        // Gives false when the time runs out with the dialog still open, so callers wrap it in
        // EXPECT_TRUE.
        return RunUntil([&] { return !d.IsModalLoopRunning(); }, ms);
    }
    // Selection writes that the simulator received, by command.
    std::vector<std::string> SelectionWrites() {
        // A write is recognised by ",R=", as in "RU,R=1111110110100010". The list covers the
        // simulator's whole record, so tests compare its size with a count taken earlier.
        std::vector<std::string> writes;
        for (const std::string& line : Received())
            if (line.find(",R=") != std::string::npos) writes.push_back(line);
        return writes;
    }
    // The notify ids of the dialog's outstanding requests.
    std::vector<int> PendingNotifyIds() {
        std::vector<int> ids;
        COutMessageList& queue = engine->GetQueue();
        for (int i = 0; i < queue.GetCount(); ++i) {
            // Entries without an id, with another owner or of kind OMK_OWNER are passed over,
            // leaving the requests whose answers the dialog waits for. The ids come in queue
            // order.
            const COutMessage* m = queue.GetAt(i);
            if (m && m->GetId() != 0 && m->GetOwner() == "MESSET" && m->GetKind() != OMK_OWNER)
                ids.push_back(m->GetNotifyId());
        }
        return ids;
    }
};

TEST_F(MessageDialog, OpensWithTheDevicesSelectionsAndAPicture) {
    Open();
    CDlgMessageSettings dlg(nullptr, true);
    dlg.SetEngine(engine.get());
    test::RunModal(dlg, [&] {
        struct Box {
            int id;
            bool checked;
        };
        // The rows mix checked and clear boxes from the different selection strings, so a box tied
        // to the wrong character is likely to show up.
        for (const Box& b : {Box{1062, true}, Box{1074, true}, Box{1194, false}, Box{1195, true}, Box{1197, false},
                             Box{1104, true}, Box{1123, false}, Box{1129, true}, Box{1203, true}, Box{1206, false},
                             Box{1155, true}, Box{1156, true}, Box{1209, true}, Box{1210, false}, Box{1213, false},
                             Box{1178, true}, Box{1179, false}, Box{1192, true}, Box{1189, false}, Box{1235, false}})
            EXPECT_EQ(Checked(dlg, b.id), b.checked) << b.id;
        for (int id : {1062, 1194, 1178, 1223, 1192, 1235, kOk, static_cast<int>(IDCANCEL)}) EXPECT_TRUE(Enabled(dlg, id)) << id;
        EXPECT_FALSE(Enabled(dlg, 1565)) << "no profile chosen";
        EXPECT_EQ(dlg.GetDlgItemText(1178), "Aux. temperature");
        // Compares font pointers: the caption must use the application's own caption font object,
        // not an equal copy.
        EXPECT_EQ(dlg.GetDlgItem(1435)->GetFont(), app.GetCaptionFont());
        test::SavePicture(&dlg, "settings_message_dialog");
    });
}

// A leaf-wetness sensor on the aux. temperature input names its boxes in
// both columns.
TEST_F(MessageDialog, ALeafWetnessSensorNamesTheAuxTemperatureBoxes) {
    Open();
    // This has to be set before the dialog opens, since the captions are checked as soon as it
    // runs. Without it, box 1178 reads "Aux. temperature".
    Preset("IP", "M", "L");
    CDlgMessageSettings dlg(nullptr, true);
    dlg.SetEngine(engine.get());
    test::RunModal(dlg, [&] {
        EXPECT_EQ(dlg.GetDlgItemText(1178), "Leaf wetness");
        EXPECT_EQ(dlg.GetDlgItemText(1222), "Leaf wetness");
    });
}

TEST_F(MessageDialog, ClearingRainPeakSendsOnlyThePrecipitationStringAndEndsOnItsAnswer) {
    Open();
    Preset("RU", "R", "1111111110100010");  // rain peak in both messages
    // Counted after the preset, so that the difference at the end comes from the dialog alone.
    const size_t before = SelectionWrites().size();
    CDlgMessageSettings dlg(nullptr, true);
    dlg.SetEngine(engine.get());
    const INT_PTR result = test::RunModal(
        dlg,
        [&] {
            // A failed ASSERT leaves just this lambda, not the whole test, so the checks after
            // RunModal can still report.
            ASSERT_TRUE(Checked(dlg, 1155));
            test::ClickDlgItem(&dlg, 1155);
            test::ClickDlgItem(&dlg, kOk);
            EXPECT_EQ(dlg.GetAnswersAwaited(), 1);
            // The one changed string is identified by its notify id: 3 belongs to the
            // precipitation request.
            EXPECT_EQ(PendingNotifyIds(), std::vector<int>{3});
            EXPECT_TRUE(dlg.IsModalLoopRunning()) << "waits for the answer";
            EXPECT_TRUE(WaitEnded(dlg));
        },
        true);
    EXPECT_EQ(result, IDOK);
    // Counting from 0, the character at index 6 went from 1 to 0. The rain peak of the other
    // message, at index 14, keeps its 1, so the two columns are written independently.
    EXPECT_EQ(DeviceValue("RU", "R"), "1111110110100010");
    const std::vector<std::string> writes = SelectionWrites();
    ASSERT_EQ(writes.size(), before + 1);
    EXPECT_NE(writes.back().find("RU,R=1111110110100010"), std::string::npos) << writes.back();
    EXPECT_EQ(RecordsOf("MESSET"), 0);
}

TEST_F(MessageDialog, SeveralChangedStringsAreAllAwaited) {
    Open();
    CDlgMessageSettings dlg(nullptr, true);
    dlg.SetEngine(engine.get());
    const INT_PTR result = test::RunModal(
        dlg,
        [&] {
            // One box from each of three strings: wind index 8, PTU index 2 and supervisor index 8
            // each go from 0 to 1. The precipitation string is left alone and must come out
            // unchanged.
            for (int box : {1194, 1123, 1235}) test::ClickDlgItem(&dlg, box);
            test::ClickDlgItem(&dlg, kOk);
            // The dialog's own count and the engine's queue must agree; a lower count would end
            // the dialog before the last answer.
            EXPECT_EQ(dlg.GetAnswersAwaited(), 3);
            EXPECT_EQ(PendingNotifyIds().size(), 3u);
            EXPECT_TRUE(WaitEnded(dlg));
        },
        true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(DeviceValue("WU", "R"), "1111110011001000");
    EXPECT_EQ(DeviceValue("TU", "R"), "1111000011010000");
    EXPECT_EQ(DeviceValue("SU", "R"), "1111000010000000");
    EXPECT_EQ(DeviceValue("RU", "R"), "1111111110100000");
}

TEST_F(MessageDialog, OkWithoutChangeAndCancelSendNothing) {
    Open();
    const size_t before = SelectionWrites().size();
    {
        CDlgMessageSettings dlg(nullptr, true);
        dlg.SetEngine(engine.get());
        // With no changed string there is no answer to wait for, so the click on OK is enough and
        // no WaitEnded is needed.
        const INT_PTR result = test::RunModal(dlg, [&] { test::ClickDlgItem(&dlg, kOk); }, true);
        EXPECT_EQ(result, IDOK) << "ends at once";
    }
    {
        CDlgMessageSettings dlg(nullptr, true);
        dlg.SetEngine(engine.get());
        const INT_PTR result = test::RunModal(dlg, [&] {
            test::ClickDlgItem(&dlg, 1062);
            test::ClickDlgItem(&dlg, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
    }
    // Gives a stray write time to reach the simulator; counting right after the dialog closes
    // could miss it.
    RunFor(2000);
    EXPECT_EQ(SelectionWrites().size(), before);
    EXPECT_EQ(DeviceValue("WU", "R"), "1111110001001000");
}

TEST_F(MessageDialog, AbsentWindDirectionKeepsItsCharactersAndNoAnalogFlagNeverSendsTheAnalogString) {
    Open();
    Preset("XF", "f", "1011111110000000");  // wind direction absent
    // The direction characters are a mix of 1 and 0, so overwriting them from the cleared boxes
    // would show. After OK the string differs at index 5 alone, the speed maximum, which goes from
    // 1 to 0.
    Preset("WU", "R", "1011110011001000");
    CDlgMessageSettings dlg(nullptr, false);
    dlg.SetEngine(engine.get());
    const INT_PTR result = test::RunModal(
        dlg,
        [&] {
            for (int id : {1062, 1066, 1069, 1194, 1195, 1197}) {
                EXPECT_FALSE(Checked(dlg, id)) << id;
                EXPECT_FALSE(Enabled(dlg, id)) << id;
            }
            // The false passed to the constructor clears and disables the analog boxes even though
            // the device's analog string has ones in it.
            for (int id : {1178, 1183, 1181, 1176, 1179, 1222, 1226, 1224, 1220, 1223}) {
                EXPECT_FALSE(Checked(dlg, id)) << id;
                EXPECT_FALSE(Enabled(dlg, id)) << id;
            }
            test::ClickDlgItem(&dlg, 1074);  // speed maximum off
            test::ClickDlgItem(&dlg, kOk);
            EXPECT_TRUE(WaitEnded(dlg));
        },
        true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(DeviceValue("WU", "R"), "1011100011001000") << "direction characters as the device had them";
    EXPECT_EQ(DeviceValue("IU", "R"), "1111000000000000");
    // Looks at the writes of the whole session, so an analog write at any point fails the test.
    for (const std::string& line : SelectionWrites()) EXPECT_EQ(line.find("IU,"), std::string::npos) << line;
}

// With the analog flag set, the analog boxes of sensors that the option
// string marks absent stay disabled, so an untouched OK writes nothing over
// the device's characters of ("IU", "R").
TEST_F(MessageDialog, AbsentAnalogSensorsKeepTheirCharactersWithTheAnalogFlagSet) {
    Open();
    Preset("XF", "f", "1111111010000000");  // option character 7: no analog sensors
    // Ones in both halves make an unwanted write visible: the disabled boxes read as unchecked,
    // and taking them at face value would turn these characters into zeros.
    Preset("IU", "R", "1111100011111000");
    CDlgMessageSettings dlg(nullptr, true);
    dlg.SetEngine(engine.get());
    const size_t before = SelectionWrites().size();
    const INT_PTR result = test::RunModal(dlg, [&] {
        for (int id : {1178, 1183, 1181, 1176, 1222, 1226, 1224, 1220}) {
            EXPECT_FALSE(Checked(dlg, id)) << id;
            EXPECT_FALSE(Enabled(dlg, id)) << id;
        }
        // Boxes 1179 and 1223 are missing from the list above because no sensor option governs
        // them; they stay usable and show the device's characters.
        EXPECT_TRUE(Enabled(dlg, 1179));  // "Aux. pt1000 resistance": no sensor option
        EXPECT_TRUE(Checked(dlg, 1223));
        test::ClickDlgItem(&dlg, kOk);
        EXPECT_TRUE(WaitEnded(dlg));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(SelectionWrites().size(), before) << ::testing::PrintToString(SelectionWrites());
    EXPECT_EQ(DeviceValue("IU", "R"), "1111100011111000");
}

TEST_F(MessageDialog, LinkLossDisablesOkAndTheLinksReturnClosesTheDialog) {
    Open();
    CDlgMessageSettings dlg(nullptr, true);
    dlg.SetEngine(engine.get());
    const INT_PTR lost = test::RunModal(
        dlg,
        [&] {
            // The device must fall silent before OK is clicked, or its answer would end the
            // dialog. The link counts as lost some time later, hence the long wait for OK to be
            // disabled.
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            test::ClickDlgItem(&dlg, 1062);
            test::ClickDlgItem(&dlg, kOk);
            ASSERT_TRUE(RunUntil([&] { return !Enabled(dlg, kOk); }, 60000));
            EXPECT_TRUE(dlg.IsModalLoopRunning()) << "an answer that never comes leaves it open";
            EXPECT_TRUE(Enabled(dlg, 1066)) << "the boxes stay as they are";
            test::ClickDlgItem(&dlg, IDCANCEL);
        },
        true);
    EXPECT_EQ(lost, IDCANCEL);

    // The device answers again from here on, but the engine has not yet reconnected when the
    // second dialog opens.
    sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
    CDlgMessageSettings second(nullptr, true);
    second.SetEngine(engine.get());
    const INT_PTR back = test::RunModal(
        second,
        [&] {
            // Opened without a link, the dialog disables its boxes as well, unlike the first one,
            // which lost the link while open and kept them. Cancel stays available in both.
            for (int id : {kOk, 1565, 1062, 1235, 1178, 1223}) EXPECT_FALSE(Enabled(second, id)) << id;
            EXPECT_TRUE(Enabled(second, IDCANCEL));
            // Nothing is clicked here: the returning link closes the dialog by itself, and the
            // result is IDCANCEL, not IDOK.
            EXPECT_TRUE(WaitEnded(second, 60000));
        },
        true);
    EXPECT_EQ(back, IDCANCEL);
    EXPECT_TRUE(engine->IsConnected());
}

TEST_F(MessageDialog, HelpPopupsOfBoxesAndButtons) {
    // No link is started and no engine is set, so the help has to work without either.
    CDlgMessageSettings dlg(nullptr, true);
    test::RunModal(dlg, [&] {
        HELPINFO info;
        info.iCtrlId = 1155;
        info.hItemHandle = dlg.GetDlgItemHwnd(1155);
        EXPECT_EQ(dlg.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
    });
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(help.Calls().size(), 1u);
    EXPECT_EQ(help.Calls()[0].file, "KVRconf.chm::/popups.txt");
    const DWORD* table = dlg.GetHelpTable();
    EXPECT_EQ(FindHelpTopic(table, 1155), HelpTopicId(192, 1155));
    EXPECT_EQ(FindHelpTopic(table, 1435), HelpTopicId(192, 1435));
    // Boxes without a help topic give 0, the same two analog boxes that have no sensor option.
    EXPECT_EQ(FindHelpTopic(table, 1179), 0u);
    EXPECT_EQ(FindHelpTopic(table, 1223), 0u);
    // Both the dialog's own OK id 1625 and the standard id 1 lead to the OK topic.
    for (auto [control, topic] : {std::pair<int, DWORD>{1625, kHelpTopicOk}, {1, kHelpTopicOk}, {2, kHelpTopicCancel},
                                  {1565, kHelpTopicDefaults}})
        EXPECT_EQ(FindHelpTopic(table, control), topic) << control;
}

}  // namespace
