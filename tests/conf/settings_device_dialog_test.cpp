// The device settings dialog offscreen over the engine connected to the
// simulator: the device's values, the two send stages, Cancel, link loss and
// link up, bad input, the control rules on the controls, a picture.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "conf/settings/DlgDeviceSettings.h"
#include "conf/settings/device_settings_rules.h"
#include "controls/slider_rules.h"
#include "engine/KVMessages.h"
#include "engine/KVProfile.h"
#include "tests/conf/settings_conn_fixture.h"
#include "sim/build_paths.h"

using namespace plat;

namespace {

class SettingsDevice : public SettingsDialogTest {
protected:
    CDlgDeviceSettings dlg;

    void Open() { dlg.SetEngine(engine.get()); }
    std::string Text(int id) { return dlg.GetDlgItemText(id); }
    bool Enabled(int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    bool Checked(int id) { return dlg.IsDlgButtonChecked(id) == BST_CHECKED; }
    void Replace(int id, const std::string& text) {
        dlg.GetDlgItem(id)->SetWindowText("");
        test::Type(dlg.GetDlgItem(id), text);
    }
    void ChooseText(int id, const std::string& text) {
        auto* list = static_cast<CComboBox*>(dlg.GetDlgItem(id));
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetLBText(i) == text) return test::ChooseComboItem(list, i);
        ADD_FAILURE() << "no item " << text << " in " << id;
    }
    // A click on a box's mark (its centre may lie beyond a short caption).
    void ClickMark(int id) { test::Click(dlg.GetDlgItem(id), CPoint(6, 6)); }
    // A device value that the engine's model holds as read from the device.
    void DeviceHas(const std::string& code, const std::string& id, const std::string& value) {
        sim->Script([&](SimDevice& d, int64_t now) { d.SetValue(code, id, value, now); });
        engine->SetValue(code, id, value, CHANGE_NONE);
    }
    // A profile chosen in the profile manager: the device's values with some of its own.
    void ChooseProfile(CKVProfile& profile, const std::vector<std::array<const char*, 3>>& values) {
        profile.CopyDictionary(*engine);
        profile.SetProfileName("bench");
        for (const auto& [code, id, value] : values) profile.SetValue(code, id, value, CHANGE_ALWAYS);
        dlg.SetProfile(&profile);
    }
    // OK, and the settings requests that reached the device until the dialog ended.
    std::vector<std::string> OkAndSent() {
        const size_t before = Received().size();
        test::ClickDlgItem(&dlg, IDOK);
        EXPECT_TRUE(RunUntilEnded());
        RunFor(2000);  // a request queued at the end (Modbus RTU) goes out too
        return SettingsSent(before);
    }
    bool RunUntilEnded(int64_t ms = 20000) {
        return RunUntil([&] { return !dlg.IsModalLoopRunning(); }, ms);
    }
    // Settings requests (not reads) that reached the simulator since `from`.
    std::vector<std::string> SettingsSent(size_t from = 0) {
        std::vector<std::string> lines = Received(), sent;
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find('=') != std::string::npos) sent.push_back(lines[i]);
        return sent;
    }
    size_t Index(const std::vector<std::string>& lines, const std::string& prefix) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(prefix) != std::string::npos) return i;
        return lines.size();
    }
};

TEST_F(SettingsDevice, OpensWithTheDevicesValuesAndAPicture) {
    StartLink();
    Open();
    test::RunModal(dlg, [&] {
        EXPECT_EQ(Text(IDC_DEV_MODEL), DeviceValue("XU", "N"));
        EXPECT_EQ(Text(IDC_DEV_VERSION), DeviceValue("XU", "V"));
        EXPECT_EQ(Text(IDC_DEV_SERIAL), DeviceValue("XF", "n"));  // "X1230123" replaced
        EXPECT_EQ(Text(IDC_DEV_PTU_SERIAL), DeviceValue("TF", "n"));
        EXPECT_EQ(Text(IDC_DEV_ORDER_CODE), DeviceValue("XF", "o"));
        EXPECT_EQ(Text(IDC_DEV_CAL_DATE), CalibrationDateText(DeviceValue("XF", "c")));
        EXPECT_EQ(Text(IDC_DEV_ADDRESS), "0");
        EXPECT_EQ(Text(IDC_DEV_PORT_TYPE), "RS-232");
        EXPECT_EQ(Text(IDC_DEV_BPS), "19200");
        EXPECT_EQ(Text(IDC_DEV_PARITY), "None");
        EXPECT_EQ(Text(IDC_DEV_LINE_DELAY), "25");
        EXPECT_FALSE(Enabled(IDC_DEV_LINE_DELAY));  // RS-232
        // Polled ASCII: the radio reads "ASCII"; the NMEA options are disabled.
        EXPECT_TRUE(Checked(IDC_DEV_ASCII));
        EXPECT_TRUE(Checked(IDC_DEV_POLLING_ONLY));
        EXPECT_FALSE(Checked(IDC_DEV_CRC));
        EXPECT_EQ(Text(IDC_DEV_ASCII), "ASCII");
        EXPECT_FALSE(Enabled(IDC_DEV_QUERY_ONLY));
        // Heating fitted and on: the supervision interval is fixed at 15 s.
        EXPECT_TRUE(Checked(IDC_DEV_HEATING));
        EXPECT_FALSE(Enabled(IDC_DEV_SUPERVISION_EDIT));
        EXPECT_EQ(Text(IDC_DEV_SUPERVISION_EDIT), "15 s");
        EXPECT_TRUE(Checked(IDC_DEV_ERROR_MESSAGING));
        // The device's composite interval is 0: the box is offered, unchecked.
        EXPECT_TRUE(Enabled(IDC_DEV_COMPOSITE));
        EXPECT_FALSE(Checked(IDC_DEV_COMPOSITE));
        EXPECT_FALSE(Enabled(IDC_DEV_DEFAULTS));  // no profile chosen
        EXPECT_TRUE(Enabled(IDOK));
        EXPECT_EQ(RecordsOf("DEVSET"), 1);  // the registration only
        test::SavePicture(&dlg, "settings_device");
    });
    EXPECT_EQ(RecordsOf("DEVSET"), 0);
}

TEST_F(SettingsDevice, WithoutALinkOnlyCancelIsLeft) {
    engine = std::make_unique<KVComFile>(app);
    engine->LoadDictionary(build_paths::ShippedDictionary());
    Open();
    const INT_PTR result = test::RunModal(dlg, [&] {
        for (int id : std::initializer_list<int>{IDOK, IDC_DEV_DEFAULTS, IDC_DEV_ASCII, IDC_DEV_ADDRESS, IDC_DEV_INFO, IDC_DEV_HEATING,
                       IDC_DEV_SUPERVISION_EDIT, IDC_DEV_COMPOSITE, IDC_DEV_COMPOSITE_EDIT, IDC_DEV_PORT_TYPE})
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_TRUE(Enabled(IDCANCEL));
        EXPECT_EQ(Text(IDC_DEV_SERIAL), "X1230123");
        EXPECT_EQ(Text(IDC_DEV_PTU_SERIAL), "210");
        test::ClickDlgItem(&dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

// "Composite message" and its second line "auto transmission" sit side by
// side: each text fits its control, and the label starts past the box.
TEST_F(SettingsDevice, TheCompositeBoxAndItsLabelDoNotOverlap) {
    engine = std::make_unique<KVComFile>(app);
    engine->LoadDictionary(build_paths::ShippedDictionary());
    Open();
    test::RunModal(dlg, [&] {
        QWidget* box = dlg.GetDlgItem(IDC_DEV_COMPOSITE)->GetWidget();
        auto* label = qobject_cast<QLabel*>(dlg.GetDlgItem(1781)->GetWidget());
        ASSERT_NE(label, nullptr);
        EXPECT_LE(box->sizeHint().width(), box->width()) << "the box's text is cut";
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << "the label is cut";
        EXPECT_GT(label->geometry().left(), box->geometry().right());
        test::ClickDlgItem(&dlg, IDCANCEL);
    });
}

TEST_F(SettingsDevice, OkSendsTheFirstStageThenXuAndEndsWhenTheDeviceHasAnswered) {
    StartLink();
    Open();
    const size_t before = Received().size();
    const INT_PTR result = test::RunModal(dlg, [&] {
        ClickMark(IDC_DEV_HEATING);  // off: the interval is free again, 15 s still shown
        EXPECT_TRUE(Enabled(IDC_DEV_SUPERVISION_EDIT));
        EXPECT_EQ(Text(IDC_DEV_SUPERVISION_EDIT), "15 s");
        Replace(IDC_DEV_SUPERVISION_EDIT, "30 s");
        Replace(IDC_DEV_INFO, "A+B-C!DEFGHIJKL");
        ChooseText(IDC_DEV_PORT_TYPE, "RS-485");  // the line delay is offered with RS-485 only
        ChooseText(IDC_DEV_LINE_DELAY, "50");
        test::ClickDlgItem(&dlg, IDOK);
        EXPECT_FALSE(Enabled(IDCANCEL));  // the first stage runs
        EXPECT_FALSE(Enabled(IDC_DEV_DEFAULTS));
        EXPECT_EQ(dlg.GetStage(), 0);
        EXPECT_TRUE(RunUntilEnded());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(DeviceValue("SU", "I"), "30");
    EXPECT_EQ(DeviceValue("SU", "H"), "N");
    EXPECT_EQ(DeviceValue("XF", "i"), "ABCDEFGHIJ");
    EXPECT_EQ(DeviceValue("XU", "L"), "50");
    EXPECT_EQ(DeviceValue("XU", "C"), "2");
    EXPECT_EQ(DeviceValue("WU", "N"), "T");  // the XDR form the device has is written back unchanged
    EXPECT_EQ(DeviceValue("XU", "A"), "0");
    const std::vector<std::string> sent = SettingsSent(before);
    const size_t su = Index(sent, "SU,"), xf = Index(sent, "XF,"), xu = Index(sent, "XU,");
    ASSERT_LT(xu, sent.size()) << ::testing::PrintToString(sent);
    EXPECT_LT(su, xu);
    EXPECT_LT(xf, xu);
    EXPECT_NE(sent[xu].find("L=50"), std::string::npos) << sent[xu];
    EXPECT_EQ(RecordsOf("DEVSET"), 0);
}

TEST_F(SettingsDevice, CancelSendsNothing) {
    StartLink();
    Open();
    const size_t before = Received().size();
    const INT_PTR result = test::RunModal(dlg, [&] {
        ClickMark(IDC_DEV_HEATING);
        Replace(IDC_DEV_INFO, "changed");
        ChooseText(IDC_DEV_LINE_DELAY, "100");
        test::ClickDlgItem(&dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    RunFor(3000);
    EXPECT_TRUE(SettingsSent(before).empty()) << ::testing::PrintToString(SettingsSent(before));
    EXPECT_EQ(DeviceValue("SU", "H"), "Y");
    EXPECT_EQ(DeviceValue("XU", "L"), "25");
}

TEST_F(SettingsDevice, ARejectedSupervisionTextGetsTheSlidersMessageAndIsNeverSent) {
    StartLink();
    Open();
    const size_t before = Received().size();
    boxes.Answer(IDOK);
    const INT_PTR result = test::RunModal(dlg, [&] {
        ClickMark(IDC_DEV_HEATING);
        Replace(IDC_DEV_SUPERVISION_EDIT, "2 h");
        test::ClickDlgItem(&dlg, IDOK);
        EXPECT_TRUE(RunUntilEnded());
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts()[0], kMsgGiveTimeUnit);
    EXPECT_EQ(DeviceValue("SU", "I"), "15");  // the previous value stays
    for (const std::string& line : SettingsSent(before)) EXPECT_EQ(line.find("I=2"), std::string::npos) << line;
}

TEST_F(SettingsDevice, LinkLossDuringTheSendLeavesOnlyCancel) {
    StartLink();
    Open();
    const INT_PTR result = test::RunModal(dlg, [&] {
        sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
        ClickMark(IDC_DEV_HEATING);
        test::ClickDlgItem(&dlg, IDOK);
        EXPECT_FALSE(Enabled(IDCANCEL));
        ASSERT_TRUE(RunUntil([&] { return driver->disconnectedCount > 0; }, 60000));
        test::Flush();
        EXPECT_TRUE(dlg.IsModalLoopRunning());
        EXPECT_FALSE(Enabled(IDOK));
        EXPECT_TRUE(Enabled(IDCANCEL));
        EXPECT_FALSE(dlg.IsClosing());
        EXPECT_EQ(dlg.GetOutstandingSends(), 0);
        EXPECT_EQ(dlg.GetOwnerPollTimer(), 0u);
        test::ClickDlgItem(&dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(SettingsDevice, LinkUpClosesTheDialogExceptWhileItWaitsWithCancelDisabled) {
    StartLink();
    Open();
    INT_PTR result = test::RunModal(dlg, [&] {
        dlg.SendMessage(WM_KV_CONNECTED);
        EXPECT_TRUE(RunUntilEnded(1000));
    });
    EXPECT_EQ(result, IDCANCEL);

    CDlgDeviceSettings waiting;
    waiting.SetEngine(engine.get());
    result = test::RunModal(waiting, [&] {
        test::ClickDlgItem(&waiting, IDOK);
        waiting.SendMessage(WM_KV_CONNECTED);
        EXPECT_TRUE(waiting.IsModalLoopRunning());
        EXPECT_TRUE(RunUntil([&] { return !waiting.IsModalLoopRunning(); }, 20000));
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(SettingsDevice, SwitchingToNmeaSendsTheLetterInXuAfterTheFirstStage) {
    StartLink();
    Open();
    const size_t before = Received().size();
    const INT_PTR result = test::RunModal(dlg, [&] {
        EXPECT_TRUE(Enabled(IDC_DEV_NMEA));
        ClickMark(IDC_DEV_NMEA);
        EXPECT_TRUE(Checked(IDC_DEV_NMEA));
        EXPECT_FALSE(Checked(IDC_DEV_ASCII));
        // The ASCII options keep their marks but are disabled.
        EXPECT_TRUE(Checked(IDC_DEV_POLLING_ONLY));
        EXPECT_FALSE(Enabled(IDC_DEV_POLLING_ONLY));
        EXPECT_TRUE(Enabled(IDC_DEV_QUERY_ONLY));
        test::ClickDlgItem(&dlg, IDOK);
        EXPECT_TRUE(RunUntilEnded());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(DeviceValue("XU", "M"), "N");
    const std::vector<std::string> sent = SettingsSent(before);
    const size_t xu = Index(sent, "XU,");
    ASSERT_LT(xu, sent.size());
    EXPECT_NE(sent[xu].find("M=N"), std::string::npos) << sent[xu];
}

TEST_F(SettingsDevice, ModbusRtuEndsAtOnceWithXuStillQueued) {
    StartLink();
    Open();
    const INT_PTR result = test::RunModal(dlg, [&] {
        ClickMark(IDC_DEV_MODBUS);
        test::ClickDlgItem(&dlg, IDOK);
        ASSERT_TRUE(RunUntil([&] { return dlg.GetStage() == 1 || !dlg.IsModalLoopRunning(); }, 20000));
        EXPECT_FALSE(dlg.IsModalLoopRunning());
    });
    EXPECT_EQ(result, IDOK);
    // The request goes out after the dialog has ended; its notice is dropped.
    EXPECT_TRUE(RunUntil([&] { return DeviceValue("XU", "M") == "M"; }, 10000));
}

TEST_F(SettingsDevice, SdiPortTypeForcesTheSdiLineAndProtocol) {
    StartLink();
    Open();
    test::RunModal(dlg, [&] {
        ChooseText(IDC_DEV_PORT_TYPE, "SDI-12");
        EXPECT_EQ(Text(IDC_DEV_BPS), "1200");
        EXPECT_EQ(Text(IDC_DEV_DATA_BITS), "7");
        EXPECT_EQ(Text(IDC_DEV_PARITY), "Even");
        EXPECT_EQ(Text(IDC_DEV_STOP_BITS), "1");
        for (int id : std::initializer_list<int>{IDC_DEV_BPS, IDC_DEV_DATA_BITS, IDC_DEV_PARITY, IDC_DEV_STOP_BITS, IDC_DEV_ASCII,
                       IDC_DEV_NMEA, IDC_DEV_CRC, IDC_DEV_POLLING_ONLY, IDC_DEV_COMPOSITE, IDC_DEV_COMPOSITE_EDIT})
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_TRUE(Checked(IDC_DEV_SDI12));
        EXPECT_FALSE(Checked(IDC_DEV_ASCII));
        EXPECT_FALSE(Enabled(IDC_DEV_SUPERVISION_EDIT));  // SDI-12 without continuous measurements
        // RS-485: the line lists come back with the device's values; the radios stay.
        ChooseText(IDC_DEV_PORT_TYPE, "RS-485");
        EXPECT_EQ(Text(IDC_DEV_BPS), "19200");
        EXPECT_EQ(Text(IDC_DEV_DATA_BITS), "8");
        EXPECT_EQ(Text(IDC_DEV_PARITY), "None");
        EXPECT_TRUE(Enabled(IDC_DEV_BPS));
        EXPECT_TRUE(Enabled(IDC_DEV_LINE_DELAY));
        EXPECT_TRUE(Checked(IDC_DEV_SDI12));
        EXPECT_TRUE(Enabled(IDC_DEV_ASCII));
    });
}

TEST_F(SettingsDevice, CompositeBoxTakesTheRememberedIntervalAndOkWritesItsSeconds) {
    WriteProfileString(kSettingsSection, "AutoCompositeInterval", "2 min");
    StartLink();
    Open();
    const INT_PTR result = test::RunModal(dlg, [&] {
        ClickMark(IDC_DEV_COMPOSITE);
        EXPECT_TRUE(Checked(IDC_DEV_COMPOSITE));
        EXPECT_TRUE(Enabled(IDC_DEV_COMPOSITE_EDIT));
        EXPECT_EQ(Text(IDC_DEV_COMPOSITE_EDIT), "2 min");
        test::ClickDlgItem(&dlg, IDOK);
        EXPECT_TRUE(RunUntilEnded());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(DeviceValue("XU", "I"), "120");
    EXPECT_EQ(GetProfileString(kSettingsSection, "AutoCompositeInterval"), "2 min");
}

TEST_F(SettingsDevice, ARejectedCompositeTextGetsTheSlidersMessageAndIsNeverSent) {
    StartLink();
    Open();
    const size_t before = Received().size();
    const INT_PTR result = test::RunModal(dlg, [&] {
        ClickMark(IDC_DEV_COMPOSITE);
        Replace(IDC_DEV_COMPOSITE_EDIT, "abc");
        boxes.Clear();
        test::ClickDlgItem(&dlg, IDOK);
        EXPECT_TRUE(RunUntilEnded());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(BoxTexts().empty());
    EXPECT_EQ(DeviceValue("XU", "I"), "0");
    for (const std::string& line : SettingsSent(before)) EXPECT_EQ(line.find("abc"), std::string::npos) << line;
}

TEST_F(SettingsDevice, DefaultsFillsTheControlsFromTheProfileAndSendsNothing) {
    StartLink();
    CKVProfile profile;
    profile.CopyDictionary(*engine);
    profile.SetProfileName("bench");
    profile.SetValue("XU", "M", "a", CHANGE_ALWAYS);
    profile.SetValue("XU", "C", "2", CHANGE_ALWAYS);
    profile.SetValue("XU", "L", "100", CHANGE_ALWAYS);
    profile.SetValue("SU", "H", "N", CHANGE_ALWAYS);
    profile.SetValue("SU", "I", "90", CHANGE_ALWAYS);
    profile.SetValue("SU", "S", "N", CHANGE_ALWAYS);
    profile.SetValue("XU", "I", "0", CHANGE_ALWAYS);
    Open();
    dlg.SetProfile(&profile);
    const size_t before = Received().size();
    test::RunModal(dlg, [&] {
        ASSERT_TRUE(Enabled(IDC_DEV_DEFAULTS));
        test::ClickDlgItem(&dlg, IDC_DEV_DEFAULTS);
        EXPECT_TRUE(Checked(IDC_DEV_ASCII));
        EXPECT_TRUE(Checked(IDC_DEV_CRC));
        EXPECT_FALSE(Checked(IDC_DEV_POLLING_ONLY));
        EXPECT_EQ(Text(IDC_DEV_ASCII), "ASCII auto");
        EXPECT_TRUE(Checked(IDC_DEV_XDR));  // the profile's "T", as the device has it
        EXPECT_EQ(Text(IDC_DEV_PORT_TYPE), "RS-485");
        EXPECT_TRUE(Enabled(IDC_DEV_LINE_DELAY));
        EXPECT_EQ(Text(IDC_DEV_LINE_DELAY), "100");
        EXPECT_FALSE(Checked(IDC_DEV_HEATING));
        EXPECT_TRUE(Enabled(IDC_DEV_SUPERVISION_EDIT));
        EXPECT_EQ(Text(IDC_DEV_SUPERVISION_EDIT), "90 s");
        EXPECT_FALSE(Checked(IDC_DEV_ERROR_MESSAGING));
        EXPECT_FALSE(Checked(IDC_DEV_COMPOSITE));
        RunFor(2000);
        EXPECT_TRUE(SettingsSent(before).empty());
    });
}

// An interval above a minute that is not whole minutes is shown as its
// seconds, the composite interval in the time format as the supervision
// interval beside it, and, left alone, not written: OK sends neither "SU"
// nor "XU" I.
TEST_F(SettingsDevice, AnIntervalThatIsNoWholeMinutesIsShownAsItIsAndNotWritten) {
    StartLink();
    DeviceHas("SU", "H", "N");
    DeviceHas("SU", "I", "90");
    DeviceHas("XU", "I", "90");
    Open();
    std::vector<std::string> sent;
    const INT_PTR result = test::RunModal(dlg, [&] {
        EXPECT_EQ(Text(IDC_DEV_SUPERVISION_EDIT), "90 s");
        EXPECT_TRUE(Checked(IDC_DEV_COMPOSITE));
        EXPECT_EQ(Text(IDC_DEV_COMPOSITE_EDIT), "90 s");
        sent = OkAndSent();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(sent.empty()) << ::testing::PrintToString(sent);
    EXPECT_EQ(DeviceValue("SU", "I"), "90");
    EXPECT_EQ(DeviceValue("XU", "I"), "90");
}

// Defaults shows the profile's values as they are and OK writes exactly what
// differs from the device: the profile's 90 s, its protocol, and no ("WU",
// "N") = "W" where device and profile both hold "T".
TEST_F(SettingsDevice, OkAfterDefaultsWritesWhatTheProfileHoldsAndNothingElse) {
    StartLink();
    ASSERT_EQ(DeviceValue("WU", "N"), "T");
    CKVProfile profile;
    ChooseProfile(profile, {{"SU", "H", "N"}, {"SU", "I", "90"}, {"XU", "M", "Q"}});
    Open();
    std::vector<std::string> sent;
    const INT_PTR result = test::RunModal(dlg, [&] {
        test::ClickDlgItem(&dlg, IDC_DEV_DEFAULTS);
        EXPECT_TRUE(Checked(IDC_DEV_NMEA));
        EXPECT_TRUE(Checked(IDC_DEV_QUERY_ONLY));
        EXPECT_TRUE(Checked(IDC_DEV_XDR));
        EXPECT_EQ(Text(IDC_DEV_SUPERVISION_EDIT), "90 s");
        sent = OkAndSent();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(sent, (std::vector<std::string>{"?SU,I=90,H=N", "?XU,M=Q"}));
    EXPECT_EQ(DeviceValue("WU", "N"), "T");
    EXPECT_EQ(DeviceValue("SU", "I"), "90");
}

// A profile saved from a device in Modbus RTU: Defaults checks that radio and
// OK writes its letter (the dialog ends at once, the request goes out after).
TEST_F(SettingsDevice, DefaultsFromAModbusProfileChecksModbusRtuAndOkWritesIt) {
    StartLink();
    CKVProfile profile;
    ChooseProfile(profile, {{"XU", "M", "M"}});
    Open();
    std::vector<std::string> sent;
    const INT_PTR result = test::RunModal(dlg, [&] {
        test::ClickDlgItem(&dlg, IDC_DEV_DEFAULTS);
        EXPECT_TRUE(Checked(IDC_DEV_MODBUS));
        for (int id : {IDC_DEV_ASCII, IDC_DEV_NMEA, IDC_DEV_SDI12}) EXPECT_FALSE(Checked(id)) << id;
        EXPECT_FALSE(Enabled(IDC_DEV_POLLING_ONLY));
        sent = OkAndSent();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(sent, (std::vector<std::string>{"?XU,M=M"}));
    EXPECT_EQ(DeviceValue("XU", "M"), "M");
}

// Defaults with a profile that lacks values: those fields keep what the
// device has, and OK writes none of them (no "?SU,I=0").
TEST_F(SettingsDevice, DefaultsLeavesWhatTheProfileLacksAsTheDeviceHasIt) {
    StartLink();
    DeviceHas("SU", "H", "N");
    DeviceHas("SU", "I", "30");
    CKVProfile profile;
    ChooseProfile(profile, {{"SU", "I", ""}, {"SU", "S", ""}, {"XU", "L", ""}, {"XU", "M", ""}, {"WU", "N", ""}});
    Open();
    std::vector<std::string> sent;
    const INT_PTR result = test::RunModal(dlg, [&] {
        test::ClickDlgItem(&dlg, IDC_DEV_DEFAULTS);
        EXPECT_EQ(Text(IDC_DEV_SUPERVISION_EDIT), "30 s");
        EXPECT_TRUE(Checked(IDC_DEV_ERROR_MESSAGING));
        EXPECT_EQ(Text(IDC_DEV_LINE_DELAY), "25");
        EXPECT_TRUE(Checked(IDC_DEV_ASCII));
        EXPECT_TRUE(Checked(IDC_DEV_POLLING_ONLY));
        EXPECT_TRUE(Checked(IDC_DEV_XDR));
        EXPECT_TRUE(BoxTexts().empty());
        sent = OkAndSent();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(sent.empty()) << ::testing::PrintToString(sent);
    EXPECT_EQ(DeviceValue("SU", "I"), "30");
}

// A profile's supervision and composite intervals beyond the dialog's
// 60 min: Defaults calls the supervision interval out of range and OK again,
// and neither is written; the device keeps its intervals (the composite
// message stays off), the profile's other values go out.
TEST_F(SettingsDevice, AProfileIntervalOutOfRangeIsNeverWritten) {
    StartLink();
    DeviceHas("SU", "H", "N");
    DeviceHas("SU", "I", "30");
    ASSERT_EQ(DeviceValue("XU", "I"), "0");
    CKVProfile profile;
    ChooseProfile(profile, {{"SU", "I", "7200"}, {"XU", "I", "7200"}, {"SU", "S", "N"}});
    Open();
    boxes.Answer(IDOK);
    std::vector<std::string> sent;
    const INT_PTR result = test::RunModal(dlg, [&] {
        test::ClickDlgItem(&dlg, IDC_DEV_DEFAULTS);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kMsgOutOfRange});
        EXPECT_FALSE(Checked(IDC_DEV_COMPOSITE));
        sent = OkAndSent();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kMsgOutOfRange, kMsgOutOfRange}));
    EXPECT_EQ(sent, std::vector<std::string>{"?SU,S=N"});
    EXPECT_EQ(DeviceValue("SU", "I"), "30");
    EXPECT_EQ(DeviceValue("XU", "I"), "0");
}

// The Info text is written only when the user edited it: a device's text
// with "+" or longer than 10 characters stays as it is on an untouched OK;
// an edited one shows, filtered, what goes out.
TEST_F(SettingsDevice, TheInfoTextIsWrittenOnlyWhenEditedAndShowsWhatGoesOut) {
    StartLink();
    DeviceHas("XF", "i", "A+B-C!123456");
    Open();
    std::vector<std::string> sent;
    INT_PTR result = test::RunModal(dlg, [&] {
        EXPECT_EQ(Text(IDC_DEV_INFO), "A+B-C!123456");
        sent = OkAndSent();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(sent.empty()) << ::testing::PrintToString(sent);
    EXPECT_EQ(DeviceValue("XF", "i"), "A+B-C!123456");

    CDlgDeviceSettings edited;
    edited.SetEngine(engine.get());
    const size_t before = Received().size();
    result = test::RunModal(edited, [&] {
        edited.GetDlgItem(IDC_DEV_INFO)->SetWindowText("");
        test::Type(edited.GetDlgItem(IDC_DEV_INFO), "X+Y");
        test::ClickDlgItem(&edited, IDOK);
        EXPECT_EQ(edited.GetDlgItemText(IDC_DEV_INFO), "XY");
        EXPECT_TRUE(RunUntil([&] { return !edited.IsModalLoopRunning(); }, 20000));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(SettingsSent(before), std::vector<std::string>{"?XF,w=1234,i=XY"});
    EXPECT_EQ(DeviceValue("XF", "i"), "XY");
}

// A link lost between the stages (the first stage answered, "XU" not yet
// queued): nothing more is queued, so no "XU" write reaches the device when
// the link comes back; only Cancel is left.
TEST_F(SettingsDevice, ALinkLostBetweenTheStagesQueuesNoXu) {
    StartLink();
    Open();
    const size_t before = Received().size();
    const INT_PTR result = test::RunModal(dlg, [&] {
        ChooseText(IDC_DEV_LINE_DELAY, "50");
        ClickMark(IDC_DEV_HEATING);
        test::ClickDlgItem(&dlg, IDOK);
        ASSERT_TRUE(RunUntil([&] { return dlg.GetOutstandingSends() == 0; }, 5000));
        ASSERT_EQ(dlg.GetStage(), 0);
        engine->Disconnect();
        test::Flush();
        EXPECT_FALSE(Enabled(IDOK));
        EXPECT_TRUE(Enabled(IDCANCEL));
        EXPECT_EQ(dlg.GetOwnerPollTimer(), 0u);
        ASSERT_TRUE(RunUntil([&] { return engine->IsConnected() != 0; }, 30000));
        RunFor(3000);
        test::ClickDlgItem(&dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    for (const std::string& line : SettingsSent(before)) EXPECT_NE(line.rfind("?XU", 0), 0u) << line;
    EXPECT_EQ(DeviceValue("SU", "H"), "N");  // the first stage was written
    EXPECT_EQ(DeviceValue("XU", "L"), "25");
    EXPECT_EQ(RecordsOf("DEVSET"), 0);
}

}  // namespace
