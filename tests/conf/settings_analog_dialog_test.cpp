// The analog input settings dialog, offscreen, against the device simulator:
// what it shows, the device's analog test mode while it is open, what OK and
// Cancel send, and the link's loss and return.
#include <algorithm>

#include "conf/settings/DlgAnalogSetup.h"
#include "engine/KVProfile.h"
#include "settings_conn_fixture.h"
#include "sim/build_paths.h"
#include "tests/support/sim_settings.h"
#include "tests/support/user_locale.h"

using namespace plat;
using namespace plat::test;

namespace {

// The test's view of the dialog's controls and protected handlers.
class TestAnalogDialog : public CDlgAnalogSetup {
public:
    using CDlgAnalogSetup::CDlgAnalogSetup;
    // The text as the user sees it, unit included, such as "90 s", so a test that uses it also
    // checks how the dialog formats its values.
    std::string Text(int id) const { return GetDlgItemText(id); }
    bool Enabled(int id) const { return GetDlgItem(id)->IsWindowEnabled(); }
    CComboBox* Combo(int id) const { return static_cast<CComboBox*>(GetDlgItem(id)); }
    CSliderCtrl* Slider() const { return static_cast<CSliderCtrl*>(GetDlgItem(1561)); }
    CNumSpinCtrl* Spin(int id) const { return static_cast<CNumSpinCtrl*>(GetDlgItem(id)); }
};

// Every value control of the dialog.
constexpr int kValueControls[] = {1561, 1562, 1298, 1564, 1572, 1566, 1575, 1850,
                                  1851, 1567, 1573, 1852, 1570, 1577, 1571, 1578};

// Most tests run in the same order: StartLink, then DeviceHas for the starting values, then Open
// and RunModal, whose body acts as the user while the dialog is up. Checks of the device after
// RunModal see what the dialog left behind.
class AnalogSetupTest : public SettingsDialogTest {
protected:
    // The dialog gets a pointer to this member, so it has to outlive the dialog; as part of the
    // fixture it does. Until a test names and fills it, it counts as no profile chosen and
    // Defaults stays disabled.
    CKVProfile profile;

    // A device value that the engine's model holds as read from the device.
    void DeviceHas(const std::string& code, const std::string& id, const std::string& value) {
        // Both sides get the same text. If only one had it, the dialog would show one value while
        // DeviceValue checked another.
        sim->Script([&](SimDevice& d, int64_t now) { d.SetValue(code, id, value, now); });
        // CHANGE_NONE enters the value as already known and not as a change to send, so the
        // preparation itself adds no settings request to those a test counts.
        engine->SetValue(code, id, value, CHANGE_NONE);
    }
    // Needed before RunModal for a dialog with a link. The test that leaves it out runs a dialog
    // with neither engine nor profile.
    void Open(TestAnalogDialog& dlg) {
        dlg.SetEngine(engine.get());
        dlg.SetProfile(&profile);
    }
    // Runs until the device has taken the analog test mode.
    void RunUntilTestMode() {
        // An ASSERT that fails here returns from this helper alone; the body of the calling test
        // goes on after it.
        ASSERT_TRUE(RunUntil([&] { return DeviceValue("XU", "M") == "T"; }, 5000));
        EXPECT_EQ(DeviceValue("XU", "T"), "16");
    }
    // The qualified name is needed: an unqualified call would find this member again and recurse
    // without end.
    bool RunUntil(const std::function<bool()>& pred, int64_t ms) { return plat::RunUntil(pred, ms); }
    // Requests before this point are left out of WrittenCodes.
    void ForgetReceived() {
        // The lines taken are dropped on purpose. Call it after StartLink and DeviceHas, so that
        // the requests of connecting do not count as the dialog's.
        sim->Script([](SimDevice& d, int64_t) { d.TakeReceivedLines(); });
    }
    // The settings requests with assignments that reached the device, by code.
    std::vector<std::string> WrittenCodes() {
        std::vector<std::string> codes;
        for (const std::string& line : Received()) {
            // Requests that only read carry no "=" and are passed over.
            if (line.find('=') == std::string::npos) continue;
            const size_t comma = line.find(',');
            // The code lies between the leading "?" and the first comma: in "?IS,M=2,G=1.1" the
            // comma is at 3, so two characters from position 1 give "IS". A code appears once for
            // each request, so repeats and their order stay visible.
            codes.push_back(line.substr(1, comma - 1));
        }
        return codes;
    }
    void Retype(CWnd* edit, const std::string& text) {
        // The old text goes first, so that the edit holds just what is typed and not a mixture of
        // both.
        edit->SetWindowText("");
        Type(edit, text);
    }
};

// Cancel leaves the device as the dialog found it: the mode and the test
// bits go back in one request.
TEST_F(AnalogSetupTest, OpensWithTheDevicesValuesInAnalogTestModeAndCancelLeavesTheDeviceAsItWas) {
    StartLink();
    DeviceHas("IU", "I", "90");
    // Values between two steps are chosen on purpose. 0.3 / 0.25 = 1.2 rounds to one step, so the
    // edit shows 0.25; 3.04 and 1.04 lose their last digit in the same way on a grid of 0.1.
    DeviceHas("IU", "A", "0.3");
    DeviceHas("IP", "A", "3.04");
    DeviceHas("IS", "M", "7");
    DeviceHas("IS", "G", "1.04");
    // A lower case letter, to show that the reset mode is recognised in either case.
    DeviceHas("IA", "M", "l");
    DeviceHas("IB", "G", "2.5");
    ForgetReceived();
    // Taken after the starting values are set and before the dialog opens, so that the comparison
    // at the end covers the test mode as well as the analog values.
    const SimSettings before = SettingsOf(*sim);

    TestAnalogDialog dlg;
    Open(dlg);
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            EXPECT_EQ(dlg.GetWindowText(), "Analog Inputs Settings");
            EXPECT_EQ(dlg.Text(1562), "90 s") << "no whole minutes: shown as it is";
            // The slider's position is an index into a row of intervals and not a number of
            // seconds: position 9 is 90 s here, and position 4 is 5 s in the tests below.
            EXPECT_EQ(dlg.Slider()->GetPos(), 9) << "the slider at 90 s";
            EXPECT_EQ(dlg.Text(1564), "0.25");
            EXPECT_EQ(dlg.Text(1850), "3");
            EXPECT_EQ(dlg.Text(1566), "2.5");
            EXPECT_EQ(dlg.Text(1567), "1");
            EXPECT_EQ(dlg.Combo(1851)->GetCurSel(), 2) << "7 clamps to the last range";
            EXPECT_EQ(dlg.Combo(1852)->GetCurSel(), 1) << "\"l\" is the limit based reset";
            EXPECT_TRUE(dlg.Enabled(1571));
            EXPECT_TRUE(dlg.Enabled(1578));
            EXPECT_FALSE(dlg.Enabled(1565)) << "no profile chosen: no Defaults";
            // The device must have taken the test mode before Cancel is clicked, as the test goes
            // on to expect exactly two mode requests in a fixed order.
            RunUntilTestMode();
            EXPECT_EQ(RecordsOf("ANSET"), 2) << "the registration and the listener";
            SavePicture(&dlg, "settings_analog");

            // Item 0 stands for the letter M, item 1 for L and item 2 for A. The two limit
            // controls follow the choice at once, without OK.
            ChooseComboItem(dlg.Combo(1852), 0);
            EXPECT_FALSE(dlg.Enabled(1571)) << "no limit without the limit based reset";
            EXPECT_FALSE(dlg.Enabled(1578));
            // With the link up Cancel does not end the dialog directly. It first sends the request
            // that restores the mode, and the disabled buttons keep a second click from starting
            // anything else meanwhile.
            ClickDlgItem(&dlg, IDCANCEL);
            EXPECT_FALSE(dlg.Enabled(IDOK));
            EXPECT_FALSE(dlg.Enabled(IDCANCEL)) << "locked while the mode is put back";
        },
        true);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(WrittenCodes(), (std::vector<std::string>{"XU", "XU"})) << "test mode, then the mode back";
    std::vector<std::string> modeRequests;
    // Received can be gone through again after WrittenCodes, since reading the lines this way does
    // not remove them.
    for (const std::string& line : Received())
        if (line.rfind("?XU,", 0) == 0) modeRequests.push_back(line);
    // Mode and test bits travel together in both directions, so the device is never left with the
    // one restored and the other not.
    EXPECT_EQ(modeRequests, (std::vector<std::string>{"?XU,M=T,T=16", "?XU,M=P,T=0"}));
    EXPECT_EQ(SettingsOf(*sim), before) << "Cancel writes no analog setting";
    EXPECT_EQ(RecordsOf("ANSET"), 0) << "registration and listener gone";
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(AnalogSetupTest, OkSendsEveryCommandThenTheModeAndEndsOnceTheDeviceAnswered) {
    StartLink();
    DeviceHas("IU", "I", "90");
    // Without this, requests from before the dialog would stand in front of the first "XU"
    // expected below.
    ForgetReceived();

    TestAnalogDialog dlg;
    Open(dlg);
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            RunUntilTestMode();
            // The fields are edited in another order than the one in which OK writes them, so the
            // check of the codes also shows that the write order does not depend on the user's.
            Retype(dlg.GetDlgItem(1566), "1.5");
            ChooseComboItem(dlg.Combo(1851), 2);
            ClickUpDown(dlg.Spin(1573), true);  // level gain 1 -> 1.1
            ChooseComboItem(dlg.Combo(1852), 2);
            Retype(dlg.GetDlgItem(1571), "250");
            Retype(dlg.GetDlgItem(1850), "12.5");
            ClickDlgItem(&dlg, IDOK);
            EXPECT_FALSE(dlg.Enabled(IDOK));
            EXPECT_FALSE(dlg.Enabled(IDCANCEL));
            // The click returns while the requests are still outstanding; RunModal comes back only
            // when the dialog has ended by itself.
            EXPECT_TRUE(dlg.IsModalLoopRunning()) << "OK waits for the answers";
        },
        true);
    EXPECT_EQ(result, IDOK);
    // The first "XU" is the test mode from opening, the last one its end. The settings lie between
    // them, one request for each command, in the fixed order of the write plan.
    EXPECT_EQ(WrittenCodes(), (std::vector<std::string>{"XU", "IS", "IP", "IB", "IA", "XU"}))
        << "\"IU\" untouched: not written";
    EXPECT_EQ(DeviceValue("IU", "I"), "90");
    EXPECT_EQ(DeviceValue("IS", "M"), "2");
    EXPECT_EQ(DeviceValue("IS", "G"), "1.1");
    EXPECT_EQ(DeviceValue("IP", "A"), "12.5");
    EXPECT_EQ(DeviceValue("IB", "G"), "1.5");
    // The third item of the list is written as its letter, not as its index.
    EXPECT_EQ(DeviceValue("IA", "M"), "A");
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
    EXPECT_EQ(DeviceValue("XU", "T"), "0");
    // Nonzero means that no request of this owner is outstanding. The dialog must not end while
    // the queue could still notify its window.
    EXPECT_TRUE(engine->GetQueue().IsOwnerFree("ANSET", 1));
}

// Under a decimal comma (German, French) the solar radiation gain typed with
// the comma or the point reaches the device as the number typed.
TEST_F(AnalogSetupTest, ADecimalCommaOrPointTypedReachesTheDeviceAsThatNumber) {
    StartLink();
    DeviceHas("IU", "I", "90");
    for (const char* language : {"de_DE", "fr_FR"}) {
        UserNumberLocale user(language);
        // GTEST_SKIP returns from the whole test, so a first language that is not installed also
        // leaves out the second.
        if (!user.Available()) GTEST_SKIP() << user.Why();
        // The two numbers differ so that each pass changes the device: 1.5, 2.5, then 1.5 and 2.5
        // again. OK leaves out unchanged values, so a repeated number would pass without anything
        // being sent.
        for (const auto& [typed, sent] : {std::pair{"1,5", "1.5"}, std::pair{"2.5", "2.5"}}) {
            SCOPED_TRACE(std::string(language) + " " + typed);
            TestAnalogDialog dlg;
            Open(dlg);
            std::string shown;
            RunModal(
                dlg,
                [&] {
                    RunUntilTestMode();
                    Retype(dlg.GetDlgItem(1566), typed);
                    // Leaving the edit makes it format its text, so what is read next is the
                    // accepted number and no longer the characters typed.
                    Key(dlg.GetDlgItem(1566), VK_TAB);
                    // Kept in a variable outside the body, because the controls are gone once
                    // RunModal has returned.
                    shown = dlg.Text(1566);
                    ClickDlgItem(&dlg, IDOK);
                },
                true);
            // The edit shows a point even where the user's locale has a comma: "1,5" becomes
            // "1.5", the same text that the device gets.
            EXPECT_EQ(shown, sent);
            EXPECT_EQ(DeviceValue("IB", "G"), sent);
        }
    }
}

// OK writes only what the user changed (here through Defaults): a field left
// as the device's value showed it keeps the device's own text.
TEST_F(AnalogSetupTest, OkWritesOnlyTheFieldsThatChanged) {
    StartLink();
    DeviceHas("IU", "I", "90");
    DeviceHas("IB", "G", "1.25");  // shown on the edit's 0.1 grid as 1.3
    // The profile starts as a copy of the engine's values, so after the two lines that change it,
    // it differs from the device in just these two fields.
    profile.CopyDictionary(*engine);
    profile.SetProfileName("bench");
    profile.SetValue("IU", "I", "150", CHANGE_NONE);
    profile.SetValue("IA", "G", "2.5", CHANGE_NONE);

    // The untouched pass comes first, while the device still holds its starting values, and
    // expects no settings at all.
    for (const bool defaults : {false, true}) {
        SCOPED_TRACE(defaults ? "after Defaults" : "untouched");
        ForgetReceived();
        TestAnalogDialog dlg;
        Open(dlg);
        const INT_PTR result = RunModal(
            dlg,
            [&] {
                RunUntilTestMode();
                EXPECT_EQ(dlg.Text(1562), "90 s");
                if (defaults) {
                    ClickDlgItem(&dlg, 1565);
                    EXPECT_EQ(dlg.Text(1562), "150 s");
                }
                ClickDlgItem(&dlg, IDOK);
            },
            true);
        EXPECT_EQ(result, IDOK);
        std::vector<std::string> written;
        // Requests of "XU" are left out, since opening and closing the dialog sends them whether
        // or not a field changed.
        for (const std::string& line : Received())
            if (line.find('=') != std::string::npos && line.find("XU,") == std::string::npos) written.push_back(line);
        if (defaults)
            EXPECT_EQ(written, (std::vector<std::string>{"?IU,I=150", "?IA,G=2.5"}));
        else
            EXPECT_TRUE(written.empty()) << ::testing::PrintToString(written);
        EXPECT_EQ(DeviceValue("IU", "I"), defaults ? "150" : "90");
        // 1.25 / 0.1 = 12.5 rounds half up to 13, so the edit shows 1.3. Writing back the shown
        // text would change the device without the user having done anything.
        EXPECT_EQ(DeviceValue("IB", "G"), "1.25");
        EXPECT_EQ(DeviceValue("IS", "G"), "1.000") << "not rewritten as 1.0";
        // Puts the device and the engine's model back to the starting values, so that a pass does
        // not depend on what the one before it wrote.
        DeviceHas("IU", "I", "90");
        DeviceHas("IA", "G", "1.000");
    }
}

// Defaults means the profile's values: OK writes those that differ from the
// device's own, also where both show alike (the device's 1.04 and the
// profile's 1.0 both show "1.0"); a field the profile lacks keeps the
// device's value.
TEST_F(AnalogSetupTest, AfterDefaultsOkWritesTheProfilesValuesThatDifferFromTheDevices) {
    StartLink();
    // On the 0.1 grid 1.04 shows like 1.0, so the edit's text alone cannot tell the device's value
    // from the profile's. This case needs a comparison of the texts behind the display.
    DeviceHas("IA", "G", "1.04");
    DeviceHas("IS", "G", "1.250");
    profile.CopyDictionary(*engine);
    profile.SetProfileName("bench");
    profile.SetValue("IA", "G", "1.0", CHANGE_NONE);
    // An empty text counts as a missing value. Taken as a number it would read as 0 and overwrite
    // the device's gain.
    profile.SetValue("IS", "G", "", CHANGE_NONE);  // the profile lacks it
    ForgetReceived();
    TestAnalogDialog dlg;
    Open(dlg);
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            RunUntilTestMode();
            // Read before Defaults is clicked, to have something to compare with afterwards.
            const std::string deviceShown = dlg.Text(1570), levelShown = dlg.Text(1567);
            ClickDlgItem(&dlg, 1565);
            EXPECT_EQ(dlg.Text(1570), deviceShown) << "device and profile show alike";
            EXPECT_EQ(dlg.Text(1567), levelShown) << "the device's, as the profile lacks it";
            ClickDlgItem(&dlg, IDOK);
        },
        true);
    EXPECT_EQ(result, IDOK);
    std::vector<std::string> written;
    for (const std::string& line : Received())
        if (line.find('=') != std::string::npos && line.find("XU,") == std::string::npos) written.push_back(line);
    // Only the field where the profile and the device differ is sent, with the profile's own text
    // "1.0".
    EXPECT_EQ(written, (std::vector<std::string>{"?IA,G=1.0"}));
    EXPECT_EQ(DeviceValue("IA", "G"), "1.0");
    EXPECT_EQ(DeviceValue("IS", "G"), "1.250");
}

// Under SDI-12 the interval cannot be edited: a device interval outside
// 1 s ... 60 min (shown with the edit's message when the dialog opens) does
// not hold OK up, the other fields are stored and the interval stays.
TEST_F(AnalogSetupTest, InSdi12AnIntervalOutsideTheRangeLetsOkStoreTheRest) {
    SimConfig config;
    config.mode = 'S';
    StartLink(config);
    // 7200 s are 120 min, twice the longest interval the edit accepts.
    DeviceHas("IU", "I", "7200");
    // The answer has to be ready before the dialog opens, because the message about the interval
    // comes up during opening.
    boxes.Answer(IDOK);
    ForgetReceived();
    TestAnalogDialog dlg;
    Open(dlg);
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            EXPECT_FALSE(dlg.Enabled(1562));
            // Counts the messages shown so far, so that the one from opening is not taken for one
            // caused by OK.
            const size_t opened = BoxTexts().size();
            Retype(dlg.GetDlgItem(1570), "2.5");
            ClickDlgItem(&dlg, IDOK);
            EXPECT_EQ(BoxTexts().size(), opened) << "no message on OK";
            // Waits inside the body, which gives the requests up to 30 s to be answered; an OK
            // held up by the interval would fail here.
            ASSERT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 30000));
        },
        true);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(DeviceValue("IA", "G"), "2.5");
    EXPECT_EQ(DeviceValue("IU", "I"), "7200");
    // Checks the requests themselves and not just the final value, as writing 7200 again would
    // leave the same value on the device.
    for (const std::string& line : Received()) EXPECT_EQ(line.find("IU,I="), std::string::npos) << line;
}

TEST_F(AnalogSetupTest, TheAveragingTimeNeverExceedsTheUpdateInterval) {
    StartLink();
    DeviceHas("IU", "A", "10");
    TestAnalogDialog dlg;
    Open(dlg);
    RunModal(dlg, [&] {
        EXPECT_EQ(dlg.Text(1564), "10");
        // Lowers the interval below the averaging time of 10 s, so the averaging edit has to
        // follow down to 5.
        DragSlider(dlg.Slider(), 4);  // 5 s
        EXPECT_EQ(dlg.Text(1562), "5 s");
        EXPECT_EQ(dlg.Text(1564), "5");
        double min = 0, max = 0;
        // The range of the spin control must move with the interval too; otherwise its arrows
        // could raise the averaging time past the limit again.
        dlg.Spin(1298)->GetRange(min, max);
        EXPECT_EQ(min, 0.25);
        EXPECT_EQ(max, 5);

        // Moves the interval up again first, so that the typed 2 s is a fresh reduction. The
        // averaging time then has to fall from 5 to 2.
        DragSlider(dlg.Slider(), 8);
        Retype(dlg.GetDlgItem(1562), "2 s");
        // Return makes the edit take over the typed text while the dialog stays open.
        Key(dlg.GetDlgItem(1562), VK_RETURN);
        EXPECT_EQ(dlg.Text(1564), "2") << "a typed interval limits it too";
    });
}

// An interval the edit refuses: OK shows the edit's message, keeps the
// dialog open and writes nothing. (The numeric edits refuse what is no number
// as it is typed.)
TEST_F(AnalogSetupTest, AnIntervalTheEditRefusesGetsItsMessageAndNothingIsWritten) {
    // One wrong unit, then one value above and one below the accepted range of 1 s to 60 min.
    const std::pair<const char*, const char*> cases[] = {
        {"5 h", "You must give time unit s or min."},
        {"90 min", "Given value is out of range."},
        {"0 s", "Given value is out of range."},
    };
    StartLink();
    for (const auto& [typed, message] : cases) {
        SCOPED_TRACE(typed);
        ForgetReceived();
        // Each pass starts with an empty list of messages, because the check below compares the
        // whole list with the one message expected.
        boxes.Clear();
        boxes.Answer(IDOK);
        TestAnalogDialog dlg;
        Open(dlg);
        const INT_PTR result = RunModal(
            dlg,
            [&] {
                RunUntilTestMode();
                Retype(dlg.GetDlgItem(1562), typed);
                ClickDlgItem(&dlg, IDOK);
                EXPECT_EQ(BoxTexts(), (std::vector<std::string>{message}));
                EXPECT_TRUE(dlg.Enabled(IDOK)) << "the dialog stays open for a valid interval";
                // Leaves time for a write that OK might have started by mistake to reach the
                // device before Cancel is clicked.
                RunFor(3000);
                ClickDlgItem(&dlg, IDCANCEL);
            },
            true);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(WrittenCodes(), (std::vector<std::string>{"XU", "XU"})) << "test mode and back, nothing else";
        // 60 is the interval the device had when the link started; no case changes it.
        EXPECT_EQ(DeviceValue("IU", "I"), "60");
    }
}

TEST_F(AnalogSetupTest, DefaultsLoadsTheChosenProfile) {
    StartLink();
    profile.CopyDictionary(*engine);
    profile.SetProfileName("bench");
    profile.SetValue("IU", "I", "300", CHANGE_NONE);
    profile.SetValue("IU", "A", "20", CHANGE_NONE);
    profile.SetValue("IA", "M", "A", CHANGE_NONE);
    profile.SetValue("IB", "G", "0.75", CHANGE_NONE);
    TestAnalogDialog dlg;
    Open(dlg);
    RunModal(dlg, [&] {
        ASSERT_TRUE(dlg.Enabled(1565));
        // Brings the averaging limit down to 5 s before Defaults. The profile's 20 is shown only
        // if its interval of 300 s raises that limit first; in the other order 20 would be cut to
        // 5.
        DragSlider(dlg.Slider(), 4);  // averaging limited to 5 s
        ClickDlgItem(&dlg, 1565);
        // 300 s make whole minutes, so the edit changes to min, unlike 90 s above.
        EXPECT_EQ(dlg.Text(1562), "5 min");
        EXPECT_EQ(dlg.Text(1564), "20") << "the profile's averaging time above the limit in use before";
        EXPECT_EQ(dlg.Combo(1852)->GetCurSel(), 2);
        // 0.75 / 0.1 = 7.5 rounds half up to 8 steps, shown as 0.8.
        EXPECT_EQ(dlg.Text(1566), "0.8");
    });
}

// A main window that records the commands it receives.
class CommandRecorder : public CWnd {
public:
    std::vector<WPARAM> commands;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // Records the command before passing it on, so it counts whatever the base class makes of
        // it.
        commands.push_back(wParam);
        return CWnd::OnCommand(wParam, lParam);
    }
};

TEST_F(AnalogSetupTest, HelpAsksTheMainWindowsHelpCommandAndShowsNoPopup) {
    CommandRecorder main;
    ASSERT_TRUE(main.CreateEx(0, "Recorder", "main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    // The dialog's help goes to the application's main window, so the recorder has to take that
    // place before F1 is pressed.
    app.m_pMainWnd = &main;
    TestAnalogDialog dlg;
    RunModal(dlg, [&] {
        Key(dlg.GetDlgItem(1566), VK_F1);
        Key(dlg.GetDlgItem(1566), VK_F1, Qt::ShiftModifier);  // Shift held: nothing
    });
    // The recorder is a local object; the application must not keep a pointer to it after the
    // test.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
    // Exactly one entry: plain F1 sends the command, F1 with Shift sends none.
    EXPECT_EQ(main.commands, (std::vector<WPARAM>{57670}));
    EXPECT_TRUE(help.Calls().empty());
}

TEST_F(AnalogSetupTest, InSdi12TheIntervalControlsAreDisabledAndTheRestWorks) {
    SimConfig config;
    config.mode = 'S';
    StartLink(config);
    // If the link had come up in another protocol, the checks below would say nothing about
    // SDI-12.
    ASSERT_EQ(engine->GetProtocol(), "S");
    TestAnalogDialog dlg;
    Open(dlg);
    RunModal(dlg, [&] {
        EXPECT_FALSE(dlg.Enabled(1561));
        EXPECT_FALSE(dlg.Enabled(1562));
        for (int id : kValueControls) {
            // Left out are the two interval controls, which SDI-12 disables, and the two limit
            // controls, which depend on the chosen reset mode.
            if (id != 1561 && id != 1562 && id != 1571 && id != 1578) {
                EXPECT_TRUE(dlg.Enabled(id)) << id;
            }
        }
        EXPECT_TRUE(dlg.Enabled(IDOK));
    });
}

TEST_F(AnalogSetupTest, OpenedWithoutALinkEverythingButCancelAndDefaultsIsOffAndCancelEndsAtOnce) {
    // The parts are set up by hand instead of with StartLink: the engine has its dictionary, but
    // nothing connects it to the device.
    sim = SimVirtualDevice::Attach(kSimCom);
    engine = std::make_unique<KVComFile>(app);
    engine->LoadDictionary(build_paths::ShippedDictionary());
    TestAnalogDialog dlg;
    Open(dlg);
    const INT_PTR result = RunModal(
        dlg,
        [&] {
            for (int id : kValueControls) EXPECT_FALSE(dlg.Enabled(id)) << id;
            EXPECT_FALSE(dlg.Enabled(IDOK));
            EXPECT_TRUE(dlg.Enabled(IDCANCEL));
            // With a link there are two records, the second being the listener.
            EXPECT_EQ(RecordsOf("ANSET"), 1) << "the registration alone";
            // No test mode was set, so there is nothing to put back and no answer to wait for.
            ClickDlgItem(&dlg, IDCANCEL);
        },
        true);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(RecordsOf("ANSET"), 0);
}

// Cancel's request that gives the mode back, given up unanswered while the
// engine expects the device's silence (the composite message without wind,
// PTU and rain fields: the link is kept), goes again once the line is back;
// the dialog ends after its answer, the device as found, its test bits too.
TEST_F(AnalogSetupTest, TheModesRestoreGivenUpUnansweredIsSentAgain) {
    StartLink();
    // A value other than 0, so that a restore with fixed test bits would be told apart from one
    // with the bits found on opening.
    DeviceHas("XU", "T", "8");
    for (const char* code : {"WU", "TU", "RU"}) DeviceHas(code, "R", "0000000000000000");
    engine->SetComposite(true);
    ASSERT_TRUE(engine->IsSilenceExpected());
    TestAnalogDialog dlg;
    Open(dlg);
    // IsOwnerFree gives 0 as long as a request of the dialog with this notify id is outstanding.
    const auto waits = [&] { return engine->GetQueue().IsOwnerFree("ANSET", 1) == 0; };
    const auto cut = [&](bool cut) { sim->Script([=](SimDevice& d, int64_t) { d.SetUnplugged(cut); }); };
    RunModal(
        dlg,
        [&] {
            RunUntilTestMode();
            // The device can hold the new mode before its answer is back. Without this wait, the
            // check after Cancel could see the old request instead of the restore.
            ASSERT_TRUE(RunUntil([&] { return !waits(); }, 5000));
            // The line is cut before the click, so the restore request cannot get through the
            // first time.
            cut(true);
            ClickDlgItem(&dlg, IDCANCEL);
            ASSERT_TRUE(waits());
            ASSERT_TRUE(RunUntil([&] { return !waits(); }, 60000)) << "the engine gave it up";
            // The link must still count as connected; otherwise this would be the case of a lost
            // link, in which the dialog takes another way out.
            EXPECT_NE(engine->IsConnected(), 0);
            EXPECT_TRUE(dlg.IsModalLoopRunning());
            // Nothing is clicked again: the dialog itself has to repeat the request and then end.
            cut(false);
            EXPECT_TRUE(RunUntil([&] { return !dlg.IsModalLoopRunning(); }, 20000));
        },
        true);
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
    EXPECT_EQ(DeviceValue("XU", "T"), "8");
}

TEST_F(AnalogSetupTest, ALostLinkFreesCancelAndTheLinksReturnClosesTheDialog) {
    StartLink();
    TestAnalogDialog dlg;
    Open(dlg);
    INT_PTR result = RunModal(
        dlg,
        [&] {
            RunUntilTestMode();
            // The device falls silent before OK, so the requests get no answer and the engine
            // finally reports the link as lost.
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            ClickDlgItem(&dlg, IDOK);
            ASSERT_TRUE(RunUntil([&] { return driver->disconnectedCount > 0; }, 60000));
            EXPECT_FALSE(dlg.Enabled(IDOK));
            EXPECT_FALSE(dlg.Enabled(1564));
            EXPECT_TRUE(dlg.Enabled(IDCANCEL)) << "only Cancel is left";
            EXPECT_TRUE(dlg.IsModalLoopRunning());
            ClickDlgItem(&dlg, IDCANCEL);
        },
        true);
    EXPECT_EQ(result, IDCANCEL) << "Cancel ends at once without the link";

    // The link comes back while the dialog is open: it closes by Cancel.
    sim->Script([](SimDevice& d, int64_t now) {
        // The dialog ended without a link and could not restore the mode, so the script does it
        // for the second half of the test.
        d.SetSilent(false);
        d.SetMode('P', now);
    });
    // The second dialog has to open over a working link, as its case begins with the test mode
    // being taken.
    ASSERT_TRUE(RunUntilConnected(60000));
    TestAnalogDialog again;
    Open(again);
    result = RunModal(
        again,
        [&] {
            RunUntilTestMode();
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            // The loss must have been noticed before the device answers again; without a loss
            // there would be no return of the link to close the dialog.
            ASSERT_TRUE(RunUntil([&] { return !engine->IsConnected(); }, 60000));
            sim->Script([](SimDevice& d, int64_t now) {
                d.SetSilent(false);
                d.SetMode('P', now);
            });
        },
        true);
    // No button was clicked this time, so the result comes from the link's return alone.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
}

}  // namespace
