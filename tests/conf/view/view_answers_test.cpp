/*
 * Checks the rules that turn a device answer into view steps and an entered interval into a write
 * plan, without a window or a device. Each dispatch case fills a new FakeEngine, hands its
 * Values() to DispatchAnswer and compares the returned actions, put into short texts by Show, with
 * an expected list, so both the steps and their order count. The last test calls PlanIntervalEntry
 * and IntervalNotifyIdOfSlider directly, with link state and protocol as plain arguments.
 */
#include "conf/view/view_answers.h"

#include <gtest/gtest.h>

#include "fake_engine.h"

namespace {

using Steps = std::vector<std::string>;

// "show:R1", "nmea:XDRW", "data:R1", "poll:1", "layout", "panes", "interval:1352=WU,A".
Steps Show(const std::vector<ViewAction>& actions) {
    Steps steps;
    for (const ViewAction& a : actions) {
        switch (a.step) {
        case ViewAction::LayoutPanels: steps.push_back("layout"); break;
        case ViewAction::ShowData: steps.push_back("show:" + a.code); break;
        case ViewAction::ShowNmea: steps.push_back("nmea:" + a.code); break;
        case ViewAction::DataMessage: steps.push_back("data:" + a.code); break;
        case ViewAction::UpdatePolling: steps.push_back("poll:" + std::to_string(a.flag)); break;
        case ViewAction::UpdateStatusPanes: steps.push_back("panes"); break;
        case ViewAction::ShowIntervalSetting:
            steps.push_back("interval:" + std::to_string(a.editId) + "=" + a.command + "," + a.property);
            break;
        }
    }
    return steps;
}

TEST(AnswerDispatch, RoutesEachAnswerByNameAndState) {
    struct Case { const char* name; bool connected; bool composite; const char* protocol; Steps steps; };
    // Each sentence is shown before its data message, and the endings W, P, R and A go with R1 to
    // R4. "R0" expands to this in "Q" with composite on and in "P" with it off, while "A" with
    // composite on gives "show" steps.
    const Steps xdr = {"nmea:XDRW", "data:R1", "nmea:XDRP", "data:R2", "nmea:XDRR", "data:R3", "nmea:XDRA", "data:R4"};
    // "XU" starts with a layout step in "S" and does nothing with the link down, yet "WU" still
    // shows its intervals then. With composite on, "R1" gives no steps, and "MC3" shows itself and
    // then MC2 to MC4, so MC3 comes twice.
    const Case cases[] = {
        {"XU", true, false, "P", {"data:R1", "poll:1", "panes"}},
        {"XU", true, false, "S", {"layout", "data:R1", "poll:1", "panes"}},
        {"XU", false, false, "P", {}},
        {"R2", true, false, "P", {"show:R2", "data:R2"}},
        {"R1", true, true, "P", {}},
        {"r3", true, false, "p", {"show:r3", "data:r3"}},
        {"r0", true, true, "p", {"show:r1", "data:r1", "show:r2", "data:r2", "show:r3", "data:r3", "show:r4", "data:r4"}},
        {"r0", true, false, "p", {}},
        {"R0", true, true, "A", {"show:R1", "data:R1", "show:R2", "data:R2", "show:R3", "data:R3", "show:R4", "data:R4"}},
        {"R0", true, true, "Q", xdr},
        {"R0", true, false, "P", xdr},
        {"MC3", true, false, "S", {"show:MC3", "data:MC3"}},
        {"MC3", true, true, "S", {"show:MC3", "data:MC3", "show:MC2", "data:MC2", "show:MC3", "data:MC3", "show:MC4", "data:MC4"}},
        {"WU", false, false, "P", {"interval:1352=WU,A", "interval:1353=WU,I"}},
        {"RU", true, false, "P", {"interval:1114=RU,I"}},
        {"TU", true, false, "P", {"interval:1357=TU,I"}},
        {"IU", true, false, "P", {"interval:1118=IU,I"}},
        {"XDRA", true, false, "N", {"nmea:XDRA", "data:R4"}},
        {"MWV", true, false, "N", {"nmea:MWV", "data:R1"}},
        {"MWV", true, true, "N", {}},
        {"XF", true, false, "P", {}},
        {"RC1", true, false, "T", {}},
    };
    for (const Case& c : cases) {
        FakeEngine e;
        e.connected = c.connected;
        e.composite = c.composite;
        e.protocol = c.protocol;
        EXPECT_EQ(Show(DispatchAnswer(c.name, e.Values())), c.steps) << c.name << " " << c.protocol;
    }
}

// An interval's answer while another request of the view's for its command
// is still to be answered shows nothing: the user's later value stays, and
// the last answer shows what the device keeps. Requests of other commands
// do not hold it back.
TEST(AnswerDispatch, AnIntervalIsShownByTheAnswerOfTheViewsLastRequest) {
    struct Case { const char* name; std::vector<std::string> open; Steps steps; };
    // The "XU" row shows that the rule covers interval answers alone: an open request of its own
    // does not hold its steps back.
    const Case cases[] = {
        {"TU", {"TU"}, {}},
        {"TU", {"WU", "RU"}, {"interval:1357=TU,I"}},
        {"WU", {"WU"}, {}},
        {"RU", {"RU"}, {}},
        {"IU", {"IU"}, {}},
        {"XU", {"XU"}, {"data:R1", "poll:1", "panes"}},
    };
    for (const Case& c : cases) {
        FakeEngine e;
        e.openViewRequests = c.open;
        EXPECT_EQ(Show(DispatchAnswer(c.name, e.Values())), c.steps) << c.name;
    }
}

TEST(AnswerDispatch, WritesEnteredIntervals) {
    struct Case { int id; bool connected; const char* protocol; const char* command; bool store, send; int flag; };
    // With the link down nothing is sent, but 102 is still stored while 103 and 104 are not. The
    // flag can be 1 even then, as for 104 in "R". The id 106 has no command, so it is neither
    // stored nor sent.
    const Case cases[] = {
        {101, true, "P", "WU", true, true, 0},   {102, false, "P", "WU", true, false, 0},
        {103, true, "S", "TU", true, true, 1},   {103, false, "P", "TU", false, false, 0},
        {104, false, "R", "RU", false, false, 1}, {105, true, "A", "IU", true, true, 0},
        {106, true, "P", "", false, false, 0},
    };
    for (const Case& c : cases) {
        const IntervalEntry entry = PlanIntervalEntry(c.id, 45, c.connected, c.protocol);
        EXPECT_EQ(entry.command, c.command) << c.id;
        EXPECT_EQ(entry.store, c.store) << c.id;
        EXPECT_EQ(entry.send, c.send) << c.id;
        EXPECT_EQ(entry.pollingFlag, c.flag) << c.id;
    }
    const IntervalEntry wind = PlanIntervalEntry(101, 600, true, "P");
    EXPECT_EQ(wind.property, "A");
    EXPECT_EQ(wind.text, "600");
    // A negative value is not clamped: it goes into the text with its sign.
    EXPECT_EQ(PlanIntervalEntry(104, -1, true, "P").text, "-1");

    // The dictionary may hold an earlier write's answer while a later write
    // of the same command is unanswered: the value is written even if equal.
    const auto open = [](const std::string& command) { return command == "TU"; };
    EXPECT_EQ(PlanIntervalEntry(103, 180, true, "R").storeMode, 1);
    EXPECT_EQ(PlanIntervalEntry(103, 180, true, "R", open).storeMode, 2);
    // The predicate reports just "TU" as open, so 103 moves to mode 2 while 104, whose command is
    // "RU", stays at 1.
    EXPECT_EQ(PlanIntervalEntry(104, 180, true, "R", open).storeMode, 1);

    EXPECT_EQ(IntervalNotifyIdOfSlider(1449), 101);
    EXPECT_EQ(IntervalNotifyIdOfSlider(1440), 105);
    // 1352 is an interval edit, as in the "WU" steps above, and gives 0 instead of a notify id.
    EXPECT_EQ(IntervalNotifyIdOfSlider(1352), 0);
}

}  // namespace
