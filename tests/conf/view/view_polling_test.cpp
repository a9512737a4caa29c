/*
 * Checks which requests PlanPolling cancels and queues for each protocol letter, with a FakeEngine
 * in place of a device. Settings and selections go in through Values(), and Show turns the
 * resulting plan into short strings that are compared in order, so a cancel that moves behind its
 * queue step fails. The caller's array of last intervals carries state from one call to the next:
 * flag 1 plans afresh, flag 0 compares with that array. Expected family cancels come from
 * CancelFamilyPlan and CancelAllPlan, so the comparisons fix where they stand in the plan. The
 * last tests cover the reading of the interval setting and of the selection strings.
 */
#include "conf/view/view_polling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_engine.h"
#include "platform/text.h"

namespace {

using Steps = std::vector<std::string>;

// "-key" cancels, "+code/kind/notify/interval" queues, "=code" registers a data message.
Steps Show(const PollPlan& plan) {
    // Keeps the plan's order, one string per action. Kind, notify id and interval appear only for
    // queued requests.
    Steps steps;
    for (const PollAction& a : plan) {
        if (a.step == PollAction::Cancel) steps.push_back("-" + a.code);
        if (a.step == PollAction::Queue) steps.push_back(plat::Format("+%s/%d/%d/%d", a.code.c_str(), a.kind, a.notifyId, a.interval));
        if (a.step == PollAction::DataMessage) steps.push_back("=" + a.code);
    }
    return steps;
}

Steps Join(std::initializer_list<Steps> parts) {
    Steps all;
    for (const Steps& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Steps Family(int family) { return Show(CancelFamilyPlan(family)); }
// Spelled out by hand, in order. The flag 1 plans that are compared whole start with these six
// whatever the protocol, and the flag 0 plans have none of them.
const Steps kNmeaCancels = {"-XDRW", "-XDRP", "-XDRA", "-XDRS", "-XDRR", "-MWV"};

// A device with every data message selected in its own message and the
// intervals wind 5 s, PTU 10 s, precipitation 60 s, analog 30 s.
FakeEngine Device(const char* protocol) {
    FakeEngine e;
    e.protocol = protocol;
    e.pollingInterval = 3;
    for (const char* code : {"R1", "R2", "R3", "R4"}) e.ownStates[code] = 1;
    e.values[{"WU", "I"}] = "5";
    e.values[{"TU", "I"}] = "10";
    e.values[{"RU", "I"}] = "60";
    e.values[{"IU", "I"}] = "30";
    return e;
}

Steps Plan(const FakeEngine& e, int flag, std::array<int, kFamilyCount>& last) {
    return Show(PlanPolling(flag, e.Values(), last));
}

Steps Plan(const FakeEngine& e, int flag) {
    // Starts from zeros, so nothing is remembered from an earlier call; tests of flag 0 after a
    // change pass their own array instead.
    std::array<int, kFamilyCount> last{};
    return Plan(e, flag, last);
}

TEST(PollingPlan, PolledAsciiPollsTheSelectedMessagesAtThePollingInterval) {
    FakeEngine e = Device("P");
    e.ownStates["R1"] = 0;  // no wind field in the wind message
    e.composite = true;
    // The wind family is still cancelled but nothing is queued for it. The others run at the
    // polling interval of 3 s, not at their own 10, 60 and 30 s, and the composite request has
    // kind 2 instead of 4.
    EXPECT_EQ(Plan(e, 1), Join({kNmeaCancels, Family(0), Family(1), {"+R2/4/2/3"}, Family(2), {"+R3/4/2/3"},
                                Family(3), {"+R4/4/2/3"}, {"-R0", "+R0/2/2/3"}}));
    e.protocol = "p";
    e.composite = false;
    e.pollingInterval = 0;  // not a number in the setting: polls every 3 s, not on every tick
    EXPECT_EQ(Plan(e, 1), Join({kNmeaCancels, Family(0), Family(1), {"+r2/4/2/3"}, Family(2), {"+r3/4/2/3"},
                                Family(3), {"+r4/4/2/3"}}));
}

TEST(PollingPlan, FlagZeroReplansOnlyTheFamiliesWhoseIntervalChanged) {
    FakeEngine e = Device("P");
    std::array<int, kFamilyCount> last{};
    Plan(e, 1, last);
    // The first call fills the array in family order, which is why the same settings then give an
    // empty plan.
    EXPECT_EQ(last, (std::array<int, kFamilyCount>{5, 10, 60, 30}));
    EXPECT_EQ(Plan(e, 0, last), Steps{});
    // Only the change from 10 to 20 matters here: it triggers the new plan, while the request
    // itself keeps the polling interval of 3 s.
    e.values[{"TU", "I"}] = "20";
    EXPECT_EQ(Plan(e, 0, last), Join({Family(1), {"+R2/4/2/3"}}));
    // With the composite message on, its request is replaced, never doubled.
    e.composite = true;
    EXPECT_EQ(Plan(e, 0, last), (Steps{"-R0", "+R0/2/2/3"}));
}

TEST(PollingPlan, AutomaticAsciiListensForEveryFamilyAtItsOwnInterval) {
    FakeEngine e = Device("A");
    for (const char* code : {"R1", "R2", "R3", "R4"}) e.ownStates[code] = 0;  // no selection test
    e.composite = true;
    // Each family has its own interval here, and the composite request is listened for with kind 4
    // at the polling interval of 3 s.
    EXPECT_EQ(Plan(e, 1), Join({kNmeaCancels, Family(0), {"+R1/4/2/5"}, Family(1), {"+R2/4/2/10"}, Family(2),
                                {"+R3/4/2/60"}, Family(3), {"+R4/4/2/30"}, {"-R0", "+R0/4/2/3"}}));
    e.protocol = "a";
    const Steps plan = Plan(e, 1);
    EXPECT_EQ(Steps(plan.end() - 2, plan.end()), (Steps{"-r0", "+r0/4/2/5"}));  // the wind family's interval
}

TEST(PollingPlan, SdiMeasuresEachSelectedFamilyOrTheCompositeMessage) {
    FakeEngine e = Device("S");
    e.ownStates["R4"] = 0;
    const Steps cancelAll = Show(CancelAllPlan());
    const Steps restart = {"=R1", "=R2", "=R3", "=R4"};
    std::array<int, kFamilyCount> last{};
    // R4 is not selected, so there is no MC4, yet all four data messages are registered again
    // because the general cancel comes before them.
    EXPECT_EQ(Plan(e, 1, last), Join({kNmeaCancels, cancelAll, restart, {"-MC1", "+MC1/6/1/3", "-MC2", "+MC2/6/1/3",
                                                                          "-MC3", "+MC3/6/1/3"}}));
    e.values[{"RU", "I"}] = "30";
    // A single changed interval cancels everything and registers the data messages again, but only
    // the changed family, MC3, is measured.
    EXPECT_EQ(Plan(e, 0, last), Join({cancelAll, restart, {"-MC3", "+MC3/6/1/3"}}));
    e.composite = true;
    e.protocol = "R";
    // With the composite message on, the one measurement MC1 replaces those of the separate
    // families.
    EXPECT_EQ(Plan(e, 1), Join({kNmeaCancels, cancelAll, restart, {"-MC1", "+MC1/6/1/3"}}));
}

TEST(PollingPlan, NmeaPlansOnlyWithTheLinkUpAndFlagOne) {
    FakeEngine e = Device("N");
    const Steps cancelAll = Show(CancelAllPlan());
    EXPECT_EQ(Plan(e, 0), Steps{});
    e.connected = false;
    EXPECT_EQ(Plan(e, 1), kNmeaCancels);
    e.connected = true;
    e.ownStates["R3"] = 0;
    EXPECT_EQ(Plan(e, 1), Join({kNmeaCancels, cancelAll, {"+XDRP/4/2/3", "+XDRA/4/2/3", "+XDRW/4/2/3"}}));
    e.values[{"WU", "N"}] = "W";
    EXPECT_EQ(Plan(e, 1).back(), "+MWV/4/2/3");

    struct Case { const char* protocol; const char* autoInterval; const char* request; };
    // The composite message leaves a single request, even with the wind unit that added MWV above.
    // Its kind depends on the interval for Q, 2 at "0" and 4 at "5", but stays 4 for N at "0".
    const Case cases[] = {{"Q", "0", "+R0/2/2/3"}, {"Q", "5", "+R0/4/2/3"}, {"N", "0", "+R0/4/2/3"}};
    for (const Case& c : cases) {
        e.protocol = c.protocol;
        e.composite = true;
        e.values[{"XU", "I"}] = c.autoInterval;
        EXPECT_EQ(Plan(e, 1), Join({kNmeaCancels, cancelAll, {c.request}})) << c.protocol << c.autoInterval;
    }
}

TEST(PollingPlan, OtherLettersOnlyCancelTheNmeaRequests) {
    for (const char* letter : {"T", ""}) {
        FakeEngine e = Device(letter);
        EXPECT_EQ(Plan(e, 1), kNmeaCancels);
        EXPECT_EQ(Plan(e, 0), Steps{});
    }
}

TEST(PollingPlan, ReadsThePollingIntervalSettingWithItsDefault) {
    struct Case { const char* text; int seconds; };
    // A leading number counts and the text after it is ignored; no number, zero or a negative one
    // falls back to 3.
    const Case cases[] = {{"3", 3}, {"10", 10}, {"7 s", 7}, {"", 3}, {"abc", 3}, {"0", 3}, {"-5", 3}};
    for (const Case& c : cases) EXPECT_EQ(PollingIntervalFromSetting(c.text), c.seconds) << c.text;
}

TEST(PollingPlan, FindsPanelsWithOwnAndCompositeFields) {
    struct Case { const char* selection; bool dual; };
    // The first eight digits, with or without the "&", are one half and the rest the other; both
    // need a 1. The last two digits of a half do not count, so "00000011" on both sides gives
    // false. A short second half is accepted: in "0000010000001" it is "00001".
    const Case cases[] = {
        {"1000000010000000", true}, {"11111111&00000000", false}, {"00000011&00000011", false},
        {"00000100&00000100", true}, {"", false}, {"1", false}, {"0000010000001", true},
    };
    for (const Case& c : cases) EXPECT_EQ(HasOwnAndCompositeFields(c.selection), c.dual) << c.selection;

    FakeEngine e;
    e.values[{"TU", "R"}] = "11000000&11000000";
    EXPECT_EQ(DualSelectionFlags(e.Values()), (std::array<bool, kFamilyCount>{false, true, false, false}));
}

}  // namespace
