#include "conf/view/view_timer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Runs identification ticks the way the view applies them, with a device
// that never answers, and lists what each tick writes.
std::vector<std::string> SilentTicks(int startStep, int ticks) {
    std::vector<std::string> writes;
    IdentifyInput in;
    in.step = startStep;
    in.portOpen = true;
    for (int i = 0; i < ticks; ++i) {
        const IdentifyTick tick = PlanIdentifyTick(in);
        EXPECT_EQ(tick.periodMs, kIdentifyPeriodMs);
        writes.push_back(tick.write);
        in.step = tick.step;
    }
    return writes;
}

TEST(ViewTimer, RepeatsTheIdentificationEveryFiveTicksWithoutAnAnswer) {
    const std::vector<std::string> cycle = {"?XZM!", "\r\n", "?XXU,M!", "\r\n", ""};
    std::vector<std::string> twice = cycle;
    twice.insert(twice.end(), cycle.begin(), cycle.end());
    EXPECT_EQ(SilentTicks(0, 10), twice);
    // After a disconnect the step is 1: the port stays open and no wake-up is written first.
    EXPECT_EQ(SilentTicks(1, 4), (std::vector<std::string>{"\r\n", "?XXU,M!", "\r\n", ""}));
}

TEST(ViewTimer, StepTwoCancelsThePollsAndForgetsTheIdentity) {
    IdentifyInput in;
    in.portOpen = true;
    in.step = 2;
    const IdentifyTick tick = PlanIdentifyTick(in);
    EXPECT_TRUE(tick.cancelPolling);
    EXPECT_TRUE(tick.clearIdentity);
    EXPECT_EQ(tick.write, "?XXU,M!");
    EXPECT_EQ(tick.step, 3);
}

// The tick that evaluates what the identification gave.
IdentifyInput FifthTick(const char* address, const char* protocol, bool valid) {
    IdentifyInput in;
    in.step = 4;
    in.portOpen = true;
    in.address = address;
    in.protocol = protocol;
    in.protocolValid = valid;
    return in;
}

TEST(ViewTimer, EvaluatesTheIdentificationOnTheFifthTick) {
    struct Case {
        const char* address; const char* protocol; bool valid; bool modbus;
        int step; int period; bool ask; bool clear; bool closeModbus;
        bool acceptsTestMode = false;
    };
    const Case cases[] = {
        {"0", "P", true, false, kIdentifiedStep, kIdentifiedGapMs, false, false, false},
        {"0", "P", true, true, kIdentifiedStep, kIdentifiedGapMs, false, false, false},
        {"0", "", false, false, 0, kIdentifyPeriodMs, false, false, false},  // an address alone is not enough
        {"", "P", true, false, 0, kIdentifyPeriodMs, false, false, false},
        {"0", "?", false, false, 1, kIdentifyPeriodMs, true, true, false},  // unknown letter: ask
        {"0", "?", false, true, 0, kIdentifyPeriodMs, false, true, true},   // ... silently while resetting Modbus
        {"0", "T", false, false, 1, kIdentifyPeriodMs, true, true, false},  // test mode: ask
        // ... unless the view keeps a test window's settings to put back
        {"0", "T", false, false, kIdentifiedStep, kIdentifiedGapMs, false, false, false, true},
        {"0", "?", false, false, 1, kIdentifyPeriodMs, true, true, false, true},  // only "T" then
    };
    for (const Case& c : cases) {
        IdentifyInput in = FifthTick(c.address, c.protocol, c.valid);
        in.modbusWindow = c.modbus;
        in.acceptsTestMode = c.acceptsTestMode;
        in.burstCounter = 1;
        const IdentifyTick tick = PlanIdentifyTick(in);
        SCOPED_TRACE(std::string(c.address) + "/" + c.protocol + (c.modbus ? " modbus" : "") +
                     (c.acceptsTestMode ? " test settings kept" : ""));
        EXPECT_EQ(tick.step, c.step);
        EXPECT_EQ(tick.periodMs, c.period);
        EXPECT_EQ(tick.askForceAscii, c.ask);
        EXPECT_EQ(tick.clearIdentity, c.clear);
        EXPECT_EQ(tick.closeModbusWindow, c.closeModbus);
        EXPECT_EQ(tick.write, "");
    }
    EXPECT_EQ(ForceAsciiText(true), "?XXU,M=P!\r\n");
    EXPECT_EQ(ForceAsciiText(false), "?XXU,M!\r\n");
}

// An answer without a mode letter (a line the line garbled, garbage) is
// asked again as at the start; only kUnreadAnswerTries identifications in a
// row without a mode bring the question. A found mode, no answer at all, or
// a port opened anew start the count again.
TEST(ViewTimer, AnAnswerWithoutAModeIsAskedAgainBeforeTheQuestion) {
    auto evaluate = [](const char* protocol, int unread, bool portOpen = true) {
        IdentifyInput in = FifthTick("0", protocol, std::string(protocol) == "A");
        in.protocolUnread = std::string(protocol) == "\xD6";
        in.unreadAnswers = unread;
        in.portOpen = portOpen;
        return PlanIdentifyTick(in);
    };
    for (int unread = 0; unread + 1 < kUnreadAnswerTries; ++unread) {
        const IdentifyTick again = evaluate("\xD6", unread);
        EXPECT_FALSE(again.askForceAscii);
        EXPECT_EQ(again.step, 0) << "the wake-up first, as at the start";
        EXPECT_TRUE(again.clearIdentity);
        EXPECT_EQ(again.unreadAnswers, unread + 1);
    }
    const IdentifyTick asked = evaluate("\xD6", kUnreadAnswerTries - 1);
    EXPECT_TRUE(asked.askForceAscii);
    EXPECT_EQ(asked.unreadAnswers, 0);
    EXPECT_TRUE(evaluate("T", 0).askForceAscii) << "a device in test mode is asked about at once";
    EXPECT_EQ(evaluate("A", 1).unreadAnswers, 0);
    EXPECT_EQ(evaluate("", 1).unreadAnswers, 0) << "no answer";
    EXPECT_EQ(evaluate("\xD6", 1, false).unreadAnswers, 0) << "the port opened anew";
}

// The answer to the question is written on the link it was asked on; on
// any other (the port gone, opened again, the link lost meanwhile) nothing
// is written, and a Yes is owed to the device asked about.
TEST(ViewTimer, TheAnswerIsWrittenOnlyOnTheLinkItWasAskedOn) {
    const AskedDevice device{"0", "T"};
    const LinkMark asked{true, 3, 1};
    struct Case {
        const char* name;
        LinkMark now;
        bool yes;
        const char* write;
        bool owed;
    };
    const Case cases[] = {
        {"the same link, Yes", asked, true, "?XXU,M=P!\r\n", false},
        {"the same link, No", asked, false, "?XXU,M!\r\n", false},
        {"the port gone, Yes", {false, 3, 2}, true, "", true},
        {"the port gone, No", {false, 3, 2}, false, "", false},
        {"the port opened again", {true, 4, 2}, true, "", true},
        {"the link lost on the open port", {true, 3, 2}, true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ForceAsciiAnswer answer = PlanForceAsciiAnswer(c.yes, device, asked, c.now);
        EXPECT_EQ(answer.write, c.write);
        EXPECT_EQ(answer.owedYes, c.owed ? std::optional(device) : std::nullopt);
    }
}

// An owed Yes is written when the next identification finds the device it
// was asked about, and settled by that identification whatever it finds.
TEST(ViewTimer, AnOwedYesGoesOnlyToTheDeviceItWasAskedAbout) {
    struct Case {
        const char* address; const char* protocol; bool valid;
        const char* write; int step; bool ask;
    };
    const Case cases[] = {
        {"0", "T", false, "?XXU,M=P!\r\n", 1, false},  // the same device again: no second question
        {"1", "T", false, "", 1, true},                  // another address: asked about
        {"0", "?", false, "", 1, true},                  // another letter
        {"0", "A", true, "", kIdentifiedStep, false},     // a mode of its own: nothing written
        {"", "", false, "", 0, false},                    // nobody answered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + "/" + c.protocol);
        IdentifyInput in = FifthTick(c.address, c.protocol, c.valid);
        in.owedYes = AskedDevice{"0", "T"};
        const IdentifyTick tick = PlanIdentifyTick(in);
        EXPECT_EQ(tick.write, c.write);
        EXPECT_EQ(tick.step, c.step);
        EXPECT_EQ(tick.askForceAscii, c.ask);
        EXPECT_TRUE(tick.forgetOwedYes);
        EXPECT_EQ(tick.clearIdentity, c.step == 1);
    }
    // Only the evaluation settles it.
    IdentifyInput in;
    in.step = 2;
    in.portOpen = true;
    in.owedYes = AskedDevice{"0", "T"};
    EXPECT_FALSE(PlanIdentifyTick(in).forgetOwedYes);
}

TEST(ViewTimer, SendsABlankBurstEveryFifthTickOfTheModbusReset) {
    IdentifyInput in;
    in.portOpen = true;
    in.modbusWindow = true;
    std::vector<int> bursts;
    for (int i = 0; i < 11; ++i) {
        const IdentifyTick tick = PlanIdentifyTick(in);
        if (tick.sendBlankBurst) bursts.push_back(i);
        in.burstCounter = tick.burstCounter;
        in.step = tick.step;
    }
    EXPECT_EQ(bursts, (std::vector<int>{0, 5, 10}));

    in.modbusDone = true;  // Cancel pressed: the window goes, no burst
    const IdentifyTick done = PlanIdentifyTick(in);
    EXPECT_TRUE(done.closeModbusWindow);
    EXPECT_FALSE(done.sendBlankBurst);
    EXPECT_EQ(done.burstCounter, in.burstCounter + 1);
}

TEST(ViewTimer, ConnectsWhenNoPortIsOpen) {
    IdentifyInput in;
    in.step = 3;
    EXPECT_TRUE(PlanIdentifyTick(in).connect);
    EXPECT_EQ(PlanIdentifyTick(in).write, "");
    EXPECT_TRUE(PlanRunningTick(false, false, "", "0", true).connect);
    EXPECT_FALSE(PlanRunningTick(false, false, "", "0", true).checkOutMessages);
}

TEST(ViewTimer, GatesEveryTick) {
    struct Case { bool programming, owned, manager, skip, cancel; };
    const Case cases[] = {
        {false, false, false, false, false},
        {true, false, false, true, false},
        {false, true, true, true, false},
        {false, false, true, false, true},
    };
    for (const Case& c : cases) {
        const TickGate gate = GateTick(c.programming, c.owned, c.manager);
        EXPECT_EQ(gate.skip, c.skip);
        EXPECT_EQ(gate.cancelPolling, c.cancel);
    }
}

TEST(ViewTimer, RunningTickQueriesTheAddressStartsTheReadOutOrCountsTheReply) {
    struct Case {
        bool waiting; const char* address; bool readout;
        bool query, start, tickTimer; const char* line;
    };
    const Case cases[] = {
        {false, "", false, true, false, false, "Active command: XU"},
        {false, "0", false, false, true, false, "Active command: XU"},
        {false, "0", true, false, false, false, "Active command: XU"},
        {true, "0", false, false, false, true, "Active command dec: XU"},
    };
    for (const Case& c : cases) {
        const RunningTick tick = PlanRunningTick(true, c.waiting, "XU", c.address, c.readout);
        EXPECT_EQ(tick.queueAddressQuery, c.query);
        EXPECT_EQ(tick.startReadout, c.start);
        EXPECT_EQ(tick.tickReplyTimer, c.tickTimer);
        EXPECT_EQ(tick.activeCommandLine, c.line);
        EXPECT_TRUE(tick.checkOutMessages);
    }
}

TEST(ViewTimer, QueuesTheKeepAliveOnlyOnAnIdleTickAfterFifteen) {
    struct Case { int result, ticks; bool modbus; bool keepAlive, closeModbus; };
    const Case cases[] = {
        {0, 14, false, false, false}, {0, 15, false, true, false}, {0, 40, true, true, false},
        {1, 15, false, false, false}, {1, 3, true, false, true},
    };
    for (const Case& c : cases) {
        const AfterCheck after = PlanAfterCheck(c.result, c.ticks, c.modbus);
        EXPECT_EQ(after.queueKeepAlive, c.keepAlive) << c.result << " " << c.ticks;
        EXPECT_EQ(after.closeModbusWindow, c.closeModbus) << c.result << " " << c.ticks;
    }
}

TEST(ViewTimer, ChoosesTheNextPeriod) {
    struct Case { int reply; bool connected, fast; const char* protocol; bool waiting; int period; };
    const Case cases[] = {
        {400, true, false, "P", true, 400},  {600, false, true, "P", false, 600}, {400, true, true, "P", false, 100},
        {400, true, false, "Q", true, 1000}, {400, true, false, "Q", false, 400}, {400, false, false, "Q", true, 400},
        {400, true, true, "Q", true, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextRunningPeriodMs(c.reply, c.connected, c.fast, c.protocol, c.waiting), c.period) << c.protocol;
}

TEST(ViewTimer, LogsTheActiveCommandOnlyWhenItChanges) {
    ActiveCommandLog log;
    std::vector<std::string> logged;
    for (const char* line : {"Active command: XU", "Active command: XU", "Active command dec: XU",
                             "Active command dec: XU", "Active command: XU", "Active command: R1"})
        if (auto text = log.Filter(line)) logged.push_back(*text);
    EXPECT_EQ(logged, (std::vector<std::string>{"Active command: XU", "Active command dec: XU", "Active command: XU",
                                                "Active command: R1"}));
}

}  // namespace
