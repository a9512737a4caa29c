// The test monitor sheet and its three pages, offscreen, on an engine that
// the driver clocks against the simulator, on the virtual clock; and the
// window-free rules of the test runs.
#include "adjust_wind_fixture.h"

#include <QTabWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "conf/KVHeronAppSettings.h"
#include "conf/adjust/DlgMonitorSheet.h"
#include "conf/adjust/test_run_rules.h"
#include "engine/EngineDriver.h"
#include "engine/KVAppSettings.h"
#include "platform/gui/app_resources.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/menu.h"
#include "platform/gui/resource.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/serial_virtual.h"
#include "platform/settings.h"
#include "sim/virtual_device.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/temp_home.h"
#include "sim/build_paths.h"

using namespace plat;
using namespace plat::test;

namespace {

constexpr int kCom = kAdjustSimCom;

// ---- rules ----------------------------------------------------------------

TEST(TestRunRules, TimeStampFollowAndCopyText) {
    LocalTime t;
    // One-digit parts show that month, day and time are padded with zeros to two places.
    t.year = 2026, t.month = 3, t.day = 7, t.hour = 9, t.minute = 5, t.second = 4;
    EXPECT_EQ(ResultTimeStamp(t), "2026-03-07 09:05:04");

    // The view follows when top + perPage reaches count - 1. With 100 rows and 10 per page, 89 +
    // 10 = 99 follows and 88 + 10 = 98 does not; a list shorter than its page follows from top 0.
    struct Follow { int top, count, perPage; bool follows; };
    for (const Follow& c : {Follow{0, 5, 10, true}, Follow{89, 100, 10, true}, Follow{88, 100, 10, false},
                            Follow{0, 100, 10, false}})
        EXPECT_EQ(FollowsNewestRow(c.top, c.count, c.perPage), c.follows) << c.top << "/" << c.count;

    // A TAB ends each cell, the last of a row included, while the line break stands only between
    // rows. Rows may differ in length.
    EXPECT_EQ(JoinCopiedRows({}), "");
    EXPECT_EQ(JoinCopiedRows({{"a", "1.5"}, {"b"}, {"c"}}), "a\t1.5\t\nb\t\nc\t");
    EXPECT_EQ(ReplaceDecimalPoints("2026-01-01 10:00:00\t1.5\t2.25\t", ","), "2026-01-01 10:00:00\t1,5\t2,25\t");
}

TEST(TestRunRules, FactoryOptionsAndSupervisorFields) {
    struct Case { const char* options; bool noPtu; bool noAnalog; };
    // The second and third strings differ only in their fourth character, and that "1" is enough
    // to end the no-PTU result. Strings too short to tell, "110" and the empty one, report nothing
    // as absent.
    for (const Case& c : {Case{"1111111110000000", false, false}, Case{"11000111", true, false},
                          Case{"11010111", false, false}, Case{"11001110", false, true}, Case{"110", false, false},
                          Case{"", false, false}}) {
        EXPECT_EQ(HasNoPtuSensors(c.options), c.noPtu) << c.options;
        EXPECT_EQ(HasNoAnalogInputs(c.options), c.noAnalog) << c.options;
    }
    // The first four characters become "1" and the rest stay as they were, so "000010" keeps its
    // "10" at the end.
    EXPECT_EQ(SupervisorFieldsOn("000010"), "111110");
    EXPECT_EQ(SupervisorFieldsOn("1101"), "1111");
    EXPECT_EQ(SupervisorFieldsOn("01"), "01");  // too short: left as it is
}

// ---- the sheet against the simulator ---------------------------------------

class MonitorSheetTest : public AdjustDialogTest {
protected:
    void SetUp() override {
        AdjustDialogTest::SetUp();
        // Cleared before and after each test, so that text resources loaded by one test do not
        // change the captions and messages another one compares.
        ClearTextResources();
    }
    void TearDown() override {
        ClearTextResources();
        AdjustDialogTest::TearDown();
    }
    // The optional setup gets the simulated device and a time, so a test can give the device its
    // own starting values.
    void Connect(const std::function<void(SimDevice&, int64_t)>& setup = {}) { Start(true, setup); }
    // Searches the lines received since the last ClearReceived for a plain substring. A short
    // fragment can therefore match inside a longer request: "XU,M=" is also found in "XXU,M=".
    bool WasSent(const std::string& fragment) {
        for (const std::string& line : Received())
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }
    // Runs the sheet from page `start`; the script runs inside its loop.
    INT_PTR RunSheet(CDlgMonitorSheet& sheet, const std::function<void()>& script) {
        // The sheet needs its engine before DoModal, because its pages start their settings as
        // soon as they show. An ASSERT that fails in a script leaves just that lambda, so the
        // checks after RunSheet still run.
        sheet.m_pKVComFile = engine.get();
        return test::RunModal([&] { return sheet.DoModal(); }, script);
    }
    // Closes through the "Close" button and waits for the restores.
    void CloseAndWait(CDlgMonitorSheet& sheet) {
        // Must be called from within a script, while the modal loop runs. The window stays until
        // its restores are done, so the clock has to go on after the click; the wait ends after 30
        // s of virtual time at the latest and does not itself fail the test.
        ClickDlgItem(&sheet, IDCANCEL);
        RunUntil([&] { return !IsWindow(sheet.GetSafeHwnd()); }, 30000);
    }
};

TEST_F(MonitorSheetTest, PtuPageFillsBothListsAtTheStoredIntervalAndTheSheetRestoresOnClose) {
    // Stored before the sheet is built, so that the page starts with 2 s and writes that to the
    // device as TU I.
    WriteProfileString(kSettingsSection, "PTUTestInterval", "2 s");
    Connect();
    CDlgMonitorSheet sheet(57344, nullptr, 1);
    const INT_PTR result = RunSheet(sheet, [&] {
        CDlgCalPTU& page = sheet.PtuPage();
        EXPECT_EQ(sheet.GetDlgItem(IDCANCEL)->GetWindowText(), "Close");
        EXPECT_FALSE(sheet.GetDlgItem(IDOK)->IsWindowVisible());
        ASSERT_TRUE(RunUntil([&] { return page.List(1).GetItemCount() >= 3; }, 20000));
        // The PTU page runs under mode "T" with test bits 4; the analog page uses 16 in the same
        // field.
        EXPECT_EQ(DeviceValue("XU", "M"), "T");
        EXPECT_EQ(DeviceValue("XU", "T"), "4");
        EXPECT_EQ(DeviceValue("TU", "I"), "2");
        const int row = page.List(1).GetItemCount() - 1;
        // Both lists get a row from the same reading, so their counts and time stamps must agree.
        ASSERT_EQ(page.List(2).GetItemCount(), row + 1);
        EXPECT_EQ(page.List(1).GetItemText(row, 0), page.List(2).GetItemText(row, 0));
        // Column 0 holds the time and four values follow in each list: P1 stands first in the left
        // list, P8 last in the right one.
        EXPECT_EQ(page.List(1).GetItemText(row, 1), engine->GetValue("PT", "P1"));
        EXPECT_EQ(page.List(2).GetItemText(row, 4), engine->GetValue("PT", "P8"));
        EXPECT_EQ(page.List(1).GetHeaderCtrl()->GetItemCount(), 5);

        // Selecting in one list selects the same row in the other.
        test::ClickListRow(&page.List(1), 1);
        EXPECT_EQ(SelectedRows(page.List(2)), std::vector<int>{1});
        // Control adds row 0 to the row 1 already selected. Going from list 2 back to list 1 shows
        // that the selection is carried over in both directions.
        test::ClickListRow(&page.List(2), 0, Qt::ControlModifier);
        EXPECT_EQ(SelectedRows(page.List(1)), (std::vector<int>{0, 1}));
        test::SavePicture(&sheet, "adjust_monitor_ptu");
        // Drops the requests of the running test, so that the WasSent checks below see just what
        // closing sends.
        ClearReceived();
        CloseAndWait(sheet);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(WasSent("TU,I="));  // the PTU interval goes back to the saved value
    EXPECT_TRUE(WasSent("XU,M=P,T=0"));  // the mode and the test bits found, in one request
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
    EXPECT_EQ(DeviceValue("TU", "I"), engine->GetValue("TU", "I"));
    // Closing restores the device's interval but leaves the page's own stored interval alone.
    EXPECT_EQ(GetProfileString(kSettingsSection, "PTUTestInterval"), "2 s");
}

TEST_F(MonitorSheetTest, PtuListsKeep1023RowsInStepScrollTogetherAndCopyTheirSelection) {
    WriteProfileString(kSettingsSection, "PTUTestInterval", "1 s");
    Connect();
    CDlgMonitorSheet sheet(57344, nullptr, 1);
    PopupMenuScript menus;
    RunSheet(sheet, [&] {
        CDlgCalPTU& page = sheet.PtuPage();
        ASSERT_TRUE(RunUntil([&] { return page.IsShowing() != 0; }, 10000));
        // Filling by hand saves over a thousand seconds of polling. It stops at 1022, one row
        // short of the limit, so the page's own next reading brings the lists to 1023.
        for (int i = 0; i < 1022; ++i) {
            AppendResultRow(page.List(1), "old" + std::to_string(i), {"1.5", "2", "3", "4"});
            AppendResultRow(page.List(2), "old" + std::to_string(i), {"5", "6.25", "7", "8"});
        }
        ASSERT_TRUE(RunUntil([&] { return page.List(1).GetItemCount() >= 1023; }, 10000));
        // At the limit the count no longer tells whether a reading came in. A last row that does
        // not begin with "old" shows that a live one was added behind the filled rows.
        ASSERT_TRUE(RunUntil([&] { return page.List(1).GetItemText(1022, 0).rfind("old", 0) != 0; }, 10000));
        EXPECT_EQ(page.List(1).GetItemCount(), 1023);
        EXPECT_EQ(page.List(2).GetItemCount(), 1023);
        EXPECT_EQ(page.List(1).GetItemText(0, 0), page.List(2).GetItemText(0, 0));
        EXPECT_EQ(page.List(1).GetItemText(1022, 0), page.List(2).GetItemText(1022, 0));
        // The same bound as in FollowsNewestRow: with 10 rows per page, the top row must be at
        // least 1012 for the view to count as being at the end.
        EXPECT_GE(page.List(1).GetTopIndex(), 1023 - page.List(1).GetCountPerPage() - 1);  // follows the end

        // Dragged away from the end: the partner moves along, new rows leave the view.
        page.List(1).SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 900), 0);
        const int top = page.List(1).GetTopIndex();
        EXPECT_LT(top, 1000);
        EXPECT_EQ(page.List(2).GetTopIndex(), top);
        // The text of the last row is kept because the count stays at 1023; a changed text is the
        // sign that another reading has arrived.
        const std::string newest = page.List(1).GetItemText(1022, 0);
        ASSERT_TRUE(RunUntil([&] { return page.List(1).GetItemText(1022, 0) != newest; }, 10000));
        // At most `top`, not exactly `top`: a full list gives up its oldest row for each new one,
        // which may move the view upwards.
        EXPECT_LE(page.List(1).GetTopIndex(), top);  // the view does not follow the new row

        // Two rows of each list: per line the five cells of both lists, each with a TAB.
        ClickDlgItem(&page, 1536);  // paused: the rows hold still
        // Index -1 addresses all rows, which clears the selection before the last two are picked.
        page.List(1).SetItemState(-1, 0, LVIS_SELECTED);
        page.List(1).SetItemState(1021, LVIS_SELECTED, LVIS_SELECTED);
        page.List(1).SetItemState(1022, LVIS_SELECTED, LVIS_SELECTED);
        // The states were set from code and not by a click, so the test asks for the partner list
        // to be brought in step with list 1 itself.
        page.SynchSelection(1);
        EXPECT_EQ(SelectedRows(page.List(2)), (std::vector<int>{1021, 1022}));
        page.SendMessage(WM_COMMAND, ID_RESULT_COPY, 0);
        // The expected text is built from what the lists show: five cells of list 1 and then five
        // of list 2 make one line of ten. The time stamp is in it twice, once from each list.
        const std::vector<std::string> first = RowCells(page.List(1), 1021, 0, 5), second = RowCells(page.List(2), 1021, 0, 5);
        const std::vector<std::string> third = RowCells(page.List(1), 1022, 0, 5), fourth = RowCells(page.List(2), 1022, 0, 5);
        std::vector<std::string> line1 = first, line2 = third;
        line1.insert(line1.end(), second.begin(), second.end());
        line2.insert(line2.end(), fourth.begin(), fourth.end());
        // The clipboard carries the decimal separator in use, so the expected text goes through
        // the same replacement and the test holds under either a point or a comma.
        EXPECT_EQ(GetClipboardText(), ReplaceDecimalPoints(JoinCopiedRows({line1, line2}), GetDecimalSeparator()));
        RightClick(&page.List(2));  // the menu (unanswered: nothing chosen)
        RunFor(50);
        ASSERT_EQ(menus.Shown().size(), 1u);
        EXPECT_EQ(menus.Shown()[0], std::vector<std::string>{"&Copy"});
        // Closing starts once the page has no request waiting under its owner name, so the
        // restores do not meet settings still on their way.
        ASSERT_TRUE(RunUntil([&] { return IsOwnerFree(*engine, "CALPTU"); }, 10000));
        CloseAndWait(sheet);
    });
}

TEST_F(MonitorSheetTest, LeavingAPageWhileItsSettingsArePendingShowsPleaseWait) {
    Connect();
    CDlgMonitorSheet sheet(57344, nullptr, 1);
    RunSheet(sheet, [&] {
        // Tried at the very start of the script, before the device has answered the page's
        // settings. The change is refused and page 1 stays active; once the owner is free, the
        // same call succeeds.
        EXPECT_FALSE(sheet.SetActivePage(2));
        ASSERT_EQ(boxes->Shown().size(), 1u);
        EXPECT_EQ(boxes->Shown()[0].text, "Please wait.");
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        ASSERT_TRUE(RunUntil([&] { return IsOwnerFree(*engine, "CALPTU"); }, 10000));
        EXPECT_TRUE(sheet.SetActivePage(2));
        CloseAndWait(sheet);
    });
}

TEST_F(MonitorSheetTest, AnalogPageListsTheSixReadingsAndEndsItsTestModeOnLeaving) {
    WriteProfileString(kSettingsSection, "ADTestInterval", "1 s");
    Connect();
    CDlgMonitorSheet sheet(57344, nullptr, 2);
    RunSheet(sheet, [&] {
        CDlgAnalog& page = sheet.AnalogPage();
        ASSERT_TRUE(RunUntil([&] { return page.List(1).GetItemCount() >= 2; }, 20000));
        EXPECT_EQ(DeviceValue("XU", "T"), "16");
        EXPECT_EQ(DeviceValue("IU", "I"), "1");
        const int row = page.List(1).GetItemCount() - 1;
        // The six readings are split three and three: A3 ends the left list and A4 begins the
        // right one, after the time column.
        EXPECT_EQ(page.List(1).GetItemText(row, 3), engine->GetValue("AT", "A3"));
        EXPECT_EQ(page.List(2).GetItemText(row, 1), engine->GetValue("AT", "A4"));
        test::SavePicture(&sheet, "adjust_monitor_analog");

        // From here on, a received "XU,T=0" can come only from leaving the page, not from an
        // earlier request.
        ClearReceived();
        ASSERT_TRUE(sheet.SetActivePage(1));  // leaving sends XU T "0" only
        ASSERT_TRUE(RunUntil([&] { return WasSent("XU,T=0"); }, 5000));
        // Page 1 starts its own test on being shown, so its settings have to be answered before
        // the sheet is closed.
        ASSERT_TRUE(RunUntil([&] { return IsOwnerFree(*engine, "CALPTU"); }, 10000));
        CloseAndWait(sheet);
    });
    // Leaving the page cleared just the test bits; the protocol letter comes back when the whole
    // sheet closes.
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
    EXPECT_EQ(DeviceValue("XU", "T"), "0");
}

TEST_F(MonitorSheetTest, VoltagePagePollsR5AtItsIntervalAndStopPausesTheRows) {
    WriteProfileString(kSettingsSection, "VoltageTestInterval", "2 s");
    Connect([](SimDevice& d, int64_t now) { d.SetValue("SU", "H", "N", now); });
    // Taken before the sheet opens, because the page switches on the first four supervisor fields
    // for its test. Closing must bring back exactly this string.
    const std::string savedFields = engine->GetValue("SU", "R");
    CDlgMonitorSheet sheet(57344, nullptr, 0);
    RunSheet(sheet, [&] {
        CDlgVoltage& page = sheet.VoltagePage();
        ASSERT_TRUE(RunUntil([&] { return page.List().GetItemCount() >= 2; }, 20000));
        EXPECT_EQ(DeviceValue("SU", "I"), "2");
        // Only the first four characters are compared: SupervisorFieldsOn sets these and keeps
        // what follows.
        EXPECT_EQ(DeviceValue("SU", "R").substr(0, 4), "1111");
        const int row = page.List().GetItemCount() - 1;
        EXPECT_EQ(page.List().GetItemText(row, 1), engine->GetValue("R5", "Vr"));
        EXPECT_EQ(page.List().GetItemText(row, 3), engine->GetValue("R5", "Vs"));
        test::SavePicture(&sheet, "adjust_monitor_voltage");

        // One button both stops and starts, and its caption names what the next click does.
        ClickDlgItem(&page, 1030);
        EXPECT_EQ(page.GetDlgItemText(1030), "Start");
        const int rows = page.List().GetItemCount();
        // Six seconds are three intervals of 2 s, enough for new rows to show if the pause did not
        // hold.
        RunFor(6000);
        EXPECT_EQ(page.List().GetItemCount(), rows);
        ClickDlgItem(&page, 1030);
        EXPECT_EQ(page.GetDlgItemText(1030), "Stop");
        CloseAndWait(sheet);
    });
    EXPECT_EQ(DeviceValue("SU", "R"), savedFields);
    // The repeating R5 request has to leave the queue with the sheet; left there, it would go on
    // polling with no page to show the answers.
    EXPECT_EQ(engine->GetQueue().FindPending("R5"), nullptr);
}

// A stored interval that does not parse leaves the page at its start, 1 s:
// R5 is never polled at 0 s (on every tick), and 0 s is never written.
TEST_F(MonitorSheetTest, AStoredIntervalThatDoesNotParseLeavesTheVoltagePageAtOneSecond) {
    // Text with neither a number nor a unit, which brings up the message checked at the end.
    WriteProfileString(kSettingsSection, "VoltageTestInterval", "abc");
    Connect([](SimDevice& d, int64_t now) { d.SetValue("SU", "H", "N", now); });
    CDlgMonitorSheet sheet(57344, nullptr, 0);
    RunSheet(sheet, [&] {
        ASSERT_TRUE(RunUntil([&] { return sheet.VoltagePage().List().GetItemCount() >= 1; }, 20000));
        // The repeating request stays in the queue between polls, so its interval can be read
        // there directly.
        const COutMessage* poll = engine->GetQueue().FindPending("R5");
        ASSERT_NE(poll, nullptr);
        EXPECT_EQ(poll->GetInterval(), 1);
        ClearReceived();
        RunFor(5000);
        // At 1 s, about five polls fall into these 5 s. The bounds of 3 and 6 leave room for where
        // the period starts and for answer times, while a poll on every tick would go far beyond
        // them.
        const std::vector<std::string> polls = RequestsOf("R5");
        EXPECT_GE(polls.size(), 3u);
        EXPECT_LE(polls.size(), 6u);
        CloseAndWait(sheet);
    });
    ASSERT_GE(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].text, "You must give time unit s or min.");
    EXPECT_FALSE(WasSent("SU,I=0"));
}

// A link lost while the settings go back drops them; the protocol letter
// then goes to no device that answers next: the sheet ends without it.
TEST_F(MonitorSheetTest, ALinkLostWhileTheSettingsGoBackSendsNoProtocolLetterAfterIt) {
    Connect();
    CDlgMonitorSheet sheet(57344, nullptr, 1);
    const INT_PTR result = RunSheet(sheet, [&] {
        // Waits for mode "T" first, so that closing really has a protocol letter to put back.
        ASSERT_TRUE(RunUntil([&] { return DeviceValue("XU", "M") == "T"; }, 20000));
        ClickDlgItem(&sheet, IDCANCEL);
        // Cut directly after the click, with no clock run in between, so the restores are still
        // unanswered when the link goes.
        engine->Disconnect();
        ClearReceived();
        // The sheet has to end soon although nothing can answer it; waiting for a reply would keep
        // the modal loop running past these 5 s.
        EXPECT_TRUE(RunUntil([&] { return !sheet.IsModalLoopRunning(); }, 5000));
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(RecordsOf("CALPTU"), 0);
    // The engine finds the device again by itself. The 3 s after that give a request left over
    // from the closed sheet the time to show up.
    ASSERT_TRUE(RunUntil([&] { return engine->IsConnected() != 0; }, 60000));
    RunFor(3000);
    EXPECT_FALSE(WasSent("?XU,M="));  // "?XXU,M=" is the identification's
}

// Close stands at its place (393, 350, 64 x 24), below the tab frame and
// inside the sheet with a margin, whichever page shows.
TEST_F(MonitorSheetTest, TheCloseButtonStandsClearOfThePagesInsideTheSheet) {
    SimConfig config;  // the link down: the pages start nothing and change as the user likes
    sim = SimVirtualDevice::Attach(kCom, config);
    engine = std::make_unique<KVComFile>(app);
    engine->LoadDictionary(build_paths::ShippedDictionary());
    CDlgMonitorSheet sheet(57344, nullptr, 0);
    RunSheet(sheet, [&] {
        CRect button;  // on the screen
        sheet.GetDlgItem(IDCANCEL)->GetWindowRect(&button);
        CRect place = button;
        sheet.ScreenToClient(&place);
        // CRect takes edges, not sizes: 393 + 64 = 457 and 350 + 24 = 374.
        EXPECT_EQ(place, CRect(393, 350, 457, 374));
        const auto* tabs = sheet.GetWidget()->findChild<QTabWidget*>();
        // Qt's bottomLeft lies on the last pixel row inside the frame, hence the strict
        // comparison. The page's CRect below has its bottom one past the last row, so there it may
        // equal the button's top.
        EXPECT_TRUE(tabs && tabs->mapToGlobal(tabs->rect().bottomLeft()).y() < button.top)
            << "the tab frame ends above Close";
        for (int page = 0; page < 3; ++page) {
            // With no settings pending, a page change is accepted at once. Flush lets the new page
            // take its place before it is measured.
            EXPECT_TRUE(sheet.SetActivePage(page));
            Flush();
            CRect shown;
            sheet.GetActivePage()->GetWindowRect(&shown);
            EXPECT_LE(shown.bottom, button.top) << "page " << page;
        }
        CRect client;
        sheet.GetClientRect(&client);
        EXPECT_GE(client.right - place.right, 7) << "a margin right of Close";
        EXPECT_GE(client.bottom - place.bottom, 7) << "a margin below Close";
        ClickDlgItem(&sheet, IDCANCEL);
        Flush();
    });
}

TEST_F(MonitorSheetTest, WithTheLinkDownThePagesStartNothingAndCloseEndsAtOnce) {
    SimConfig config;
    sim = SimVirtualDevice::Attach(kCom, config);
    // The engine is built here and not through Connect, so the simulated device is attached but no
    // link is opened.
    engine = std::make_unique<KVComFile>(app);
    engine->LoadDictionary(build_paths::ShippedDictionary());
    CDlgMonitorSheet sheet(57344, nullptr, 1);
    const INT_PTR result = RunSheet(sheet, [&] {
        EXPECT_FALSE(sheet.PtuPage().IntervalEdit().IsWindowEnabled());
        EXPECT_FALSE(sheet.PtuPage().IntervalSlider().IsWindowEnabled());
        ClickDlgItem(&sheet, IDCANCEL);
        // A Flush is enough, with no RunUntil: nothing was changed on the device, so the sheet has
        // no restore to wait for.
        Flush();
    });
    EXPECT_EQ(result, 1);
    // Opening and closing the sheet must not have sent a single request, not even a restore.
    EXPECT_TRUE(Received().empty());
}

}  // namespace
