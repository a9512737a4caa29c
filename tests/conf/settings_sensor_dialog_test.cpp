// The sensor settings dialog offscreen over the engine connected to the
// device simulator: what it shows, what OK sends and waits for, the wind
// pairs sent at once and restored by Cancel, link loss and return, bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conf/settings/DlgSensorSetup.h"
#include "controls/slider_rules.h"
#include "engine/KVMessages.h"
#include "engine/KVProfile.h"
#include "tests/conf/settings_conn_fixture.h"

using namespace plat;

namespace {

class SensorDialog : public SettingsDialogTest {
protected:
    CDlgSensorSetup dlg;

    void Open() {
        StartLink();
        dlg.SetEngine(engine.get());
    }
    std::string Text(int id) { return dlg.GetDlgItemText(id); }
    bool Enabled(int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    CComboBox* Box(int id) { return static_cast<CComboBox*>(dlg.GetDlgItem(id)); }
    void Retype(int id, const std::string& text) {
        dlg.GetDlgItem(id)->SetWindowText("");
        test::Type(dlg.GetDlgItem(id), text);
    }
    // Settings writes of a command that the simulator received ("0WU,U=K,...").
    std::vector<std::string> Writes(const std::string& code) {
        std::vector<std::string> writes;
        for (const std::string& line : Received())
            if (line.find(code + ",") != std::string::npos) writes.push_back(line);
        return writes;
    }
    bool HasWrite(const std::string& code, const std::string& item) {
        for (const std::string& line : Writes(code))
            if (line.find(item) != std::string::npos) return true;
        return false;
    }
    // The seconds of "30 s" or "1 min".
    static std::string DecimalValueOf(const std::string& time) {
        const int n = std::stoi(time);
        return std::to_string(time.find("min") != std::string::npos ? n * 60 : n);
    }
    // Until the dialog has ended its modal loop (the script runs inside it).
    static bool WaitEnded(CDialog& d, int64_t ms = 20000) {
        return RunUntil([&] { return !d.IsModalLoopRunning(); }, ms);
    }
    bool WaitClosed() { return WaitEnded(dlg); }
};

TEST_F(SensorDialog, OpensWithTheDevicesValuesAndAPicture) {
    Open();
    test::RunModal(dlg, [&] {
        struct Field {
            int id;
            const char* text;
            bool enabled;
        };
        // The simulator: gust 3 s, m/s, 4 Hz, direction 0, averaging 3 s,
        // update 5 s; Celsius, hPa, PTU 60 s; rain and hail metric, counter
        // reset manual, report basis time (in the polled protocol), 60 s,
        // limits 10000 and 100 (shown disabled: the counter reset is manual).
        for (const Field& f : {Field{1469, "3 s", true}, Field{1466, "m/s", true}, Field{1473, "4 Hz", true},
                               Field{1081, "0", true}, Field{1460, "3 s", true}, Field{1461, "5 s", true},
                               Field{1464, "Celsius", true}, Field{1465, "hPa", true}, Field{1463, "1 min", true},
                               Field{1467, "Metric", true}, Field{1470, "Metric", true}, Field{1471, "Manual", true},
                               Field{1468, "Time", true}, Field{1075, "1 min", false}, Field{1076, "100.00", false},
                               Field{1077, "10.0", false}})
            EXPECT_EQ(std::make_pair(Text(f.id), Enabled(f.id)), std::make_pair(std::string(f.text), f.enabled)) << f.id;
        EXPECT_EQ(Text(1805), "Hail overflow reset (10.0 ... 6553.5 hits/mm\xB2)");
        EXPECT_EQ(static_cast<CSliderCtrl*>(dlg.GetDlgItem(1234))->GetPos(), 13);
        EXPECT_TRUE(Enabled(IDOK));
        EXPECT_FALSE(Enabled(3)) << "no profile chosen";
        EXPECT_EQ(dlg.GetSavedUpdateInterval(), 5);
        EXPECT_EQ(dlg.GetSavedAveragingTime(), 3);
        EXPECT_EQ(dlg.GetDlgItem(1019)->GetFont(), app.GetCaptionFont());
        test::SavePicture(&dlg, "settings_sensor_dialog");
    });
}

TEST_F(SensorDialog, OkSendsTheChangesAndEndsOnceTheDeviceHasAnswered) {
    Open();
    const INT_PTR result = test::RunModal(
        dlg,
        [&] {
            test::ChooseComboItem(Box(1466), 1);  // km/h
            test::ChooseComboItem(Box(1464), 1);  // Fahrenheit
            Retype(1463, "30 s");
            Retype(1081, "-45");
            test::ChooseComboItem(Box(1471), 2);  // Overflow: the limits may be written
            ASSERT_TRUE(Enabled(1076));
            Retype(1076, "50");
            test::ClickDlgItem(&dlg, IDOK);
            EXPECT_EQ(dlg.IsSending(), 1);
            EXPECT_TRUE(dlg.IsModalLoopRunning()) << "waits for the answers";
            EXPECT_FALSE(Enabled(3));
            EXPECT_TRUE(WaitClosed());
        },
        true);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(HasWrite("WU", "U=K")) << "the request carries the unit id";
    EXPECT_TRUE(HasWrite("WU", "D=-45"));
    EXPECT_TRUE(HasWrite("TU", "I=30"));
    EXPECT_EQ(DeviceValue("WU", "U"), "K");
    EXPECT_EQ(DeviceValue("WU", "D"), "-45");
    EXPECT_EQ(DeviceValue("TU", "T"), "F");
    EXPECT_EQ(DeviceValue("TU", "I"), "30");
    EXPECT_EQ(DeviceValue("RU", "Z"), "L");
    EXPECT_EQ(DeviceValue("RU", "X"), "5000");
    EXPECT_EQ(DeviceValue("WU", "I"), "5") << "unchanged values are not written";
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(RecordsOf("SENSET"), 0);
}

TEST_F(SensorDialog, OkLimitsTheAveragingTimeToTwelveUpdateIntervals) {
    struct Case {
        const char* averaging;
        const char* update;
        const char* sent;
        const char* shown;
    };
    Open();
    for (const Case& c : {Case{"10 min", "30 s", "360", "360"}, Case{"6 min", "30 s", "360", "6 min"},
                          Case{"2 min", "1 min", "120", "2 min"}}) {
        SCOPED_TRACE(c.averaging);
        CDlgSensorSetup one;
        one.SetEngine(engine.get());
        const INT_PTR result = test::RunModal(
            one,
            [&] {
                for (auto [id, text] : {std::pair<int, const char*>{1461, c.update}, {1460, c.averaging}}) {
                    one.GetDlgItem(id)->SetWindowText("");
                    test::Type(one.GetDlgItem(id), text);
                }
                test::ClickDlgItem(&one, IDOK);
                EXPECT_EQ(one.GetDlgItemText(1460), c.shown);
                EXPECT_TRUE(WaitEnded(one));
            },
            true);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(DeviceValue("WU", "A"), c.sent);
        EXPECT_EQ(DeviceValue("WU", "I"), DecimalValueOf(c.update));
    }
}

TEST_F(SensorDialog, ReleasingTheAveragingSliderSendsAtOnceAndCancelRestoresTheOpeningValues) {
    Open();
    const INT_PTR result = test::RunModal(
        dlg,
        [&] {
            Retype(1461, "5 s");
            test::DragSlider(static_cast<CSliderCtrl*>(dlg.GetDlgItem(1449)), 15);  // 60 min
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("WU", "A") == "3600"; }, 10000))
                << "sent at once, without the 12-times limit";
            RunFor(1000);
            EXPECT_EQ(Text(1460), "60 min") << "the answer refreshes the pair";
            test::ClickDlgItem(&dlg, IDCANCEL);
            EXPECT_TRUE(dlg.IsModalLoopRunning()) << "waits for the restoring answer";
            EXPECT_FALSE(Enabled(IDCANCEL));
            EXPECT_FALSE(Enabled(IDOK));
            EXPECT_TRUE(WaitClosed());
        },
        true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(DeviceValue("WU", "A"), "3");
    EXPECT_EQ(DeviceValue("WU", "I"), "5");
}

// An arrow key held on the wind update slider, its repeats coming as flagged
// or (X11) unflagged release/press pairs 40 ms apart while the device
// answers: one write when the key is let go, and the answer to the tap
// before it does not move the slider back under the key.
TEST_F(SensorDialog, AHeldArrowKeyOnTheWindUpdateSliderWritesOnceWhenLetGo) {
    for (const bool flagged : {true, false}) {
        SCOPED_TRACE(flagged ? "flagged pairs" : "unflagged pairs");
        CDlgSensorSetup sensors;
        StartLink();
        sensors.SetEngine(engine.get());
        test::RunModal(sensors, [&] {
            auto* slider = static_cast<CSliderCtrl*>(sensors.GetDlgItem(1459));
            EXPECT_EQ(sensors.GetDlgItemText(1461), "5 s");
            const size_t before = Received().size();
            test::Key(slider, VK_RIGHT);  // 10 s, written at once; its answer comes during the hold
            test::HoldKey(slider, VK_RIGHT, 6, flagged, 40);
            EXPECT_EQ(sensors.GetDlgItemText(1461), "10 min");
            EXPECT_TRUE(RunUntil([&] { return DeviceValue("WU", "I") == "600"; }, 10000));
            RunFor(2000);
            std::vector<std::string> intervals;  // the I of each "?WU,I=...,A=..." written
            const std::vector<std::string> lines = Received();
            for (size_t i = before; i < lines.size(); ++i)
                if (const size_t at = lines[i].find("WU,I="); at != std::string::npos)
                    intervals.push_back(lines[i].substr(at + 5, lines[i].find(',', at + 5) - at - 5));
            EXPECT_EQ(intervals, (std::vector<std::string>{"10", "600"}));
            EXPECT_EQ(sensors.GetDlgItemText(1461), "10 min");
            test::ClickDlgItem(&sensors, IDCANCEL);  // restores the opening values
            EXPECT_TRUE(WaitEnded(sensors));
            if (sensors.IsModalLoopRunning()) sensors.EndDialog(IDCANCEL);
        }, true);
        EXPECT_EQ(DeviceValue("WU", "I"), "5");
        driver.reset();
        engine.reset();
        DetachVirtualDevice(kSimCom);
    }
}

// A device in SDI-12 mode S (1200 baud, 7E1) that answers writes 1.5 s late,
// and averaging times dragged faster than that, each let go within half a
// second of the one before: the pair shows the user's last value all the
// while (the answers of the earlier writes do not move it back) and the
// device ends with it. Also a drag back to the first value once the first
// write's answer holds it in the model: it is written all the same.
TEST_F(SensorDialog, LateAnswersOfEarlierDragsDoNotMoveTheAveragingTimeBack) {
    struct Case {
        std::vector<int> drags;  // slider positions
        bool lastOnceTheFirstIsAnswered = false;
    };
    const Case cases[] = {{{12, 10}}, {{10, 12, 11}}, {{12, 10, 12}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.drags));
        SimConfig config;
        config.mode = 'S';
        config.writeAnswerDelayMs = 1500;
        config.baud = app.m_BPS = 1200;
        app.m_Parity = "Even";
        app.m_DataBits = 7;
        CDlgSensorSetup sensors;
        StartLink(config);
        sensors.SetEngine(engine.get());
        test::RunModal(sensors, [&] {
            auto* slider = static_cast<CSliderCtrl*>(sensors.GetDlgItem(1449));
            EXPECT_TRUE(slider->IsWindowEnabled());
            std::string first, last;
            for (size_t i = 0; i < c.drags.size(); ++i) {
                if (i + 1 == c.drags.size() && c.lastOnceTheFirstIsAnswered) {
                    EXPECT_TRUE(RunUntil([&] { return engine->GetDictionary().GetValue("WU", "A") == DecimalValueOf(first); },
                                         10000));
                    EXPECT_EQ(sensors.GetDlgItemText(1460), last);
                }
                test::DragSlider(slider, c.drags[i]);
                EXPECT_NE(sensors.GetDlgItemText(1460), last);
                last = sensors.GetDlgItemText(1460);
                if (i == 0) first = last;
                RunFor(400);
                EXPECT_EQ(sensors.GetDlgItemText(1460), last);
            }
            // Until every write is answered, and a while after: each text
            // the edit showed, once.
            std::vector<std::string> shown{last};
            RunUntil([&] {
                if (sensors.GetDlgItemText(1460) != shown.back()) shown.push_back(sensors.GetDlgItemText(1460));
                return false;
            }, 20000);
            EXPECT_EQ(shown, std::vector<std::string>{last});
            EXPECT_EQ(DeviceValue("WU", "A"), DecimalValueOf(last));
            EXPECT_EQ(RecordsOf("SENSET"), 1) << "only the registration is left";
            sensors.EndDialog(IDCANCEL);
        }, true);
        driver.reset();
        engine.reset();
        DetachVirtualDevice(kSimCom);
    }
}

// A device in polled ASCII that answers writes 1.5 s late, at 1200, 9600 and
// 19200 baud (at 19200 each write is written again before its answer comes,
// and each brings late answers of its own): the averaging time stepped up
// five times by the arrow key, 0.4 s apart (3 s to 1 min). The pair shows the
// user's last value until the device's answer to that write and after it,
// the late answers of the earlier writes move nothing, and OK then writes no
// averaging time: the device ends with the user's value.
TEST_F(SensorDialog, LateAnswersOfEarlierKeyStepsLeaveTheUsersAveragingTime) {
    for (const int baud : {1200, 9600, 19200}) {
        SCOPED_TRACE(baud);
        SimConfig config;
        config.writeAnswerDelayMs = 1500;
        config.baud = app.m_BPS = baud;
        CDlgSensorSetup sensors;
        StartLink(config);
        sensors.SetEngine(engine.get());
        std::vector<std::string> shown;
        auto watch = [&] {
            if (sensors.GetDlgItemText(1460) != shown.back()) shown.push_back(sensors.GetDlgItemText(1460));
        };
        auto answersOfWrites = [&] {
            int n = 0;
            for (const std::string& line : driver->lines) n += line.rfind("0WU,A=", 0) == 0;
            return n;
        };
        const int answersBefore = answersOfWrites();
        const INT_PTR result = test::RunModal(
            sensors,
            [&] {
                auto* slider = static_cast<CSliderCtrl*>(sensors.GetDlgItem(1449));
                ASSERT_EQ(sensors.GetDlgItemText(1460), "3 s");
                for (int step = 0; step < 5; ++step) {
                    test::Key(slider, VK_RIGHT);
                    RunFor(400);
                }
                shown.push_back(sensors.GetDlgItemText(1460));
                EXPECT_EQ(shown.back(), "1 min");
                // Until every write has been answered (each resend too), and a while.
                EXPECT_TRUE(RunUntil([&] {
                    watch();
                    return !engine->GetQueue().HasRequest("SENSET", "WU") &&
                           answersOfWrites() - answersBefore == static_cast<int>(Writes("WU").size());
                }, 20000));
                RunUntil([&] { return watch(), false; }, 2000);
                EXPECT_EQ(DeviceValue("WU", "A"), "60");
                EXPECT_TRUE(engine->IsConnected());
                const size_t before = Received().size();
                test::ClickDlgItem(&sensors, IDOK);
                EXPECT_TRUE(WaitEnded(sensors));
                const std::vector<std::string> lines = Received();
                for (size_t i = before; i < lines.size(); ++i)
                    EXPECT_EQ(lines[i].find("WU,A="), std::string::npos) << "OK wrote " << lines[i];
            },
            true);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(shown, std::vector<std::string>{"1 min"});
        EXPECT_EQ(DeviceValue("WU", "A"), "60");
        driver.reset();
        engine.reset();
        DetachVirtualDevice(kSimCom);
    }
}

TEST_F(SensorDialog, CancelWithoutASentChangeSendsNothing) {
    Open();
    const size_t before = Received().size();
    const INT_PTR result = test::RunModal(dlg, [&] {
        test::ChooseComboItem(Box(1466), 2);
        Retype(1463, "2 min");
        test::ClickDlgItem(&dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    RunFor(2000);
    const std::vector<std::string> lines = Received();
    for (size_t i = before; i < lines.size(); ++i) EXPECT_EQ(lines[i].find("U,"), std::string::npos) << lines[i];
    EXPECT_EQ(DeviceValue("WU", "U"), "M");
    EXPECT_EQ(DeviceValue("TU", "I"), "60");
}

TEST_F(SensorDialog, RejectedTextsGetThePairsMessageAndAreNeverSent) {
    struct Case {
        int edit;
        const char* text;
        const char* message;
        const char* code;
        const char* id;
        const char* deviceValue;
    };
    for (const Case& c : {Case{1463, "abc", kMsgGiveTimeUnit, "TU", "I", "60"},
                          Case{1463, "2 h", kMsgGiveTimeUnit, "TU", "I", "60"},
                          Case{1461, "90 min", kMsgOutOfRange, "WU", "I", "5"},
                          Case{1081, "200", kMsgOutOfRange, "WU", "D", "0"},
                          Case{1076, "0.5", kMsgOutOfRange, "RU", "X", "10000"},
                          Case{1076, "x", kMsgGiveNumber, "RU", "X", "10000"}}) {
        SCOPED_TRACE(c.text);
        if (!engine) Open();
        boxes.Clear();
        CDlgSensorSetup one;
        one.SetEngine(engine.get());
        const INT_PTR result = test::RunModal(
            one,
            [&] {
                if (c.edit == 1076) test::ChooseComboItem(static_cast<CComboBox*>(one.GetDlgItem(1471)), 2);
                one.GetDlgItem(c.edit)->SetWindowText("");
                test::Type(one.GetDlgItem(c.edit), c.text);
                test::ClickDlgItem(&one, IDOK);
                WaitEnded(one);
            },
            true);
        EXPECT_EQ(result, IDOK);
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(BoxTexts().front(), c.message);
        EXPECT_EQ(DeviceValue(c.code, c.id), c.deviceValue);
    }
}

TEST_F(SensorDialog, LinkLossLeavesOnlyCancelAndItsReturnClosesTheDialog) {
    Open();
    const INT_PTR lost = test::RunModal(
        dlg,
        [&] {
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            test::ChooseComboItem(Box(1466), 1);
            test::ClickDlgItem(&dlg, IDOK);
            ASSERT_TRUE(RunUntil([&] { return !Enabled(IDOK); }, 60000));
            EXPECT_EQ(dlg.IsSending(), 0);
            EXPECT_EQ(dlg.GetOwnerPollTimer(), 0u) << "the wait stops";
            for (int id : {3, 1469, 1466, 1473, 1464, 1465, 1467, 1470, 1471, 1468, 1460, 1449, 1461, 1459, 1081,
                           1234, 1463, 1462})
                EXPECT_FALSE(Enabled(id)) << id;
            EXPECT_TRUE(Enabled(IDCANCEL));
            test::ClickDlgItem(&dlg, IDCANCEL);
        },
        true);
    EXPECT_EQ(lost, IDCANCEL);

    // Link up again while a second dialog is open: it closes as cancelled.
    sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
    CDlgSensorSetup second;
    second.SetEngine(engine.get());
    const INT_PTR back = test::RunModal(
        second,
        [&] {
            EXPECT_FALSE(second.GetDlgItem(IDOK)->IsWindowEnabled()) << "opened with the link down";
            EXPECT_FALSE(second.GetDlgItem(1466)->IsWindowEnabled());
            EXPECT_FALSE(second.GetDlgItem(1076)->IsWindowEnabled());
            EXPECT_TRUE(WaitEnded(second, 60000));
        },
        true);
    EXPECT_EQ(back, IDCANCEL);
    EXPECT_TRUE(engine->IsConnected());
}

// The averaging time committed (written and answered), then OK while the
// device is silent: the link is lost during OK's wait. When it is back the
// dialog closes by itself and sends nothing back: the device keeps the
// user's value.
TEST_F(SensorDialog, ALinkLostDuringOksWaitAndBackRestoresNothing) {
    Open();
    const INT_PTR result = test::RunModal(
        dlg,
        [&] {
            test::Key(static_cast<CSliderCtrl*>(dlg.GetDlgItem(1449)), VK_RIGHT);  // 5 s
            ASSERT_TRUE(RunUntil([&] { return DeviceValue("WU", "A") == "5"; }, 10000));
            RunFor(1000);
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            test::ClickDlgItem(&dlg, IDOK);
            ASSERT_TRUE(RunUntil([&] { return !engine->IsConnected(); }, 60000));
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
            EXPECT_TRUE(WaitEnded(dlg, 60000)) << "the link's return closes it";
        },
        true);
    EXPECT_EQ(result, IDCANCEL);
    RunFor(5000);
    EXPECT_EQ(DeviceValue("WU", "A"), "5");
    for (const std::string& line : Writes("WU")) EXPECT_EQ(line.find("A=3"), std::string::npos) << line;
}

TEST_F(SensorDialog, RainUnitImperialRescalesTheShownLimit) {
    Open();
    test::RunModal(dlg, [&] {
        test::ChooseComboItem(Box(1471), 2);  // Overflow
        EXPECT_EQ(Text(1076), "100.00");
        test::ChooseComboItem(Box(1467), 1);  // Imperial
        EXPECT_EQ(Text(1076), "10.000");
        EXPECT_EQ(Text(1806), "Rain overflow reset (0.100 ... 65.535 in)");
        test::ChooseComboItem(Box(1470), 2);  // Hits
        EXPECT_EQ(Text(1077), "100");
        EXPECT_EQ(Text(1805), "Hail overflow reset (100 ... 65535 hits)");
        test::ChooseComboItem(Box(1471), 0);  // Manual: the limits are not written
        EXPECT_FALSE(Enabled(1076));
        EXPECT_FALSE(Enabled(1233));
    });
}

TEST_F(SensorDialog, DefaultsTakeTheProfilesValuesAndSendNothing) {
    Open();
    CKVProfile profile;
    profile.CopyDictionary(*engine);
    profile.SetProfileName("bench");
    profile.SetValue("WU", "D", "-30", CHANGE_ALWAYS);
    profile.SetValue("WU", "U", "S", CHANGE_ALWAYS);
    profile.SetValue("TU", "I", "120", CHANGE_ALWAYS);
    dlg.SetProfile(&profile);
    const size_t before = Writes("WU").size();
    test::RunModal(dlg, [&] {
        ASSERT_TRUE(Enabled(3));
        test::ClickDlgItem(&dlg, 3);
        EXPECT_EQ(Text(1081), "-30");
        EXPECT_EQ(static_cast<CSliderCtrl*>(dlg.GetDlgItem(1234))->GetPos(), 11);
        EXPECT_EQ(Text(1466), "mph");
        EXPECT_EQ(Text(1463), "2 min");
        RunFor(2000);
    });
    EXPECT_EQ(Writes("WU").size(), before);
    EXPECT_EQ(DeviceValue("WU", "D"), "0");
}

// A device value that the pair's scale rejects (PTU update interval 0) is
// shown as the device has it, with the pair's box, and an untouched OK does
// not write it (it wrote the start position's 1 s); nor does Defaults from a
// profile that lacks the value change it.
TEST_F(SensorDialog, ADeviceValueThePairRejectsIsShownAndNotWrittenUnlessChanged) {
    StartLink();
    sim->Script([](SimDevice& d, int64_t now) { d.SetValue("TU", "I", "0", now); });
    engine->GetDictionary().SetValue("TU", "I", "0", CHANGE_NONE);
    CKVProfile profile;
    profile.CopyDictionary(*engine);
    profile.SetProfileName("bench");
    profile.SetValue("TU", "I", "", CHANGE_ALWAYS);
    dlg.SetEngine(engine.get());
    dlg.SetProfile(&profile);
    const size_t before = Writes("TU").size();
    boxes.Answer(IDOK);
    const INT_PTR result = test::RunModal(dlg, [&] {
        ASSERT_TRUE(Enabled(1463));
        EXPECT_EQ(Text(1463), "0 s");
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kMsgOutOfRange});
        test::ClickDlgItem(&dlg, 3);  // Defaults
        EXPECT_EQ(Text(1463), "0 s");
        EXPECT_EQ(BoxTexts().size(), 1u);
        test::ClickDlgItem(&dlg, IDOK);
        EXPECT_TRUE(WaitClosed());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(BoxTexts().size(), 1u) << "OK reads no untouched field again";
    EXPECT_EQ(Writes("TU").size(), before) << ::testing::PrintToString(Writes("TU"));
    EXPECT_EQ(DeviceValue("TU", "I"), "0");

    // Changed by the user, the field is read and written.
    CDlgSensorSetup changed;
    changed.SetEngine(engine.get());
    test::RunModal(changed, [&] {
        changed.GetDlgItem(1463)->SetWindowText("");
        test::Type(changed.GetDlgItem(1463), "2 min");
        test::ClickDlgItem(&changed, IDOK);
        EXPECT_TRUE(WaitEnded(changed));
    });
    EXPECT_EQ(DeviceValue("TU", "I"), "120");
}

TEST_F(SensorDialog, HelpOnALabelShowsItsFieldsPopup) {
    CDlgSensorSetup plain;
    test::RunModal(plain, [&] {
        for (int control : {1793, 1}) {
            HELPINFO info;
            info.iCtrlId = control;
            info.hItemHandle = plain.GetDlgItemHwnd(control);
            EXPECT_EQ(plain.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
        }
    });
    ASSERT_EQ(help.Calls().size(), 2u);
    EXPECT_EQ(help.Calls()[0].file, "KVRconf.chm::/popups.txt");
    EXPECT_EQ(help.Calls()[0].data, reinterpret_cast<uintptr_t>(plain.GetHelpTable()));
}

}  // namespace
