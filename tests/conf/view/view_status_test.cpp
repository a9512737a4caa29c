/*
 * Checks the texts of the view's status lines and status bar, and when they ask for data or a
 * refresh. Time comes in as arguments: a FamilyStatus holds the stamps of the last message and of
 * the measurement start, and kNow stands for the present, so no test waits or reads a clock.
 * ComposeStatusLine combines these with the protocol letter and the engine's intervals into a
 * countdown, while PlanStatusBar decides once per tick on the pane's text and the refresh. The
 * last test covers the mapping from data codes to families.
 */
#include "conf/view/view_status.h"

#include <gtest/gtest.h>

#include "fake_engine.h"

namespace {

// The 19 spaces between the two halves of a status line are part of the text compared.
const std::string kGap(19, ' ');
constexpr int64_t kNow = 10'000'000;  // plat::NowMs of "now" in these cases

// A data message that came `ago` ms before kNow, at 12:30:15 local time.
FamilyStatus ArrivedAgo(int64_t ago) {
    // The clock time is the same for any `ago`, so the cases differ only in the millisecond stamp,
    // and the countdown has to come from that. For the case a day overdue the stamp is even
    // negative, as only the difference counts.
    FamilyStatus status;
    status.arrived = true;
    status.lastUpdate = ViewStamp{true, kNow - ago, plat::LocalTime{2026, 1, 5, 1, 12, 30, 15, 0}};
    return status;
}

TEST(StatusLine, CountsDownToTheNextMessageAndNeverWraps) {
    struct Case { const char* letter; int family; int polling; const char* interval; int64_t agoMs; const char* next; };
    // Elapsed time counts in whole seconds: 1999 ms is 1 s, so 3 - 1 leaves 2. At exactly 3 s the
    // line shows zero, and at 4 s "Pending". Automatic letters and N use the family's own interval
    // (60 - 15 = 45), the others the polling interval.
    const Case cases[] = {
        {"P", kWindFamily, 3, "", 1000, "00:00:02"},
        {"P", kWindFamily, 3, "", 1999, "00:00:02"},
        {"P", kWindFamily, 3, "", 3000, "00:00:00"},
        {"P", kWindFamily, 3, "", 4000, "Pending"},
        {"A", kWindFamily, 3, "60", 75'000, "Pending"},
        {"A", kWindFamily, 3, "60", 15'000, "00:00:45"},
        {"A", kPtuFamily, 3, "3600", 0, "01:00:00"},
        {"p", kAnalogFamily, 5, "", 3'603'000, "Pending"},       // an hour overdue: not 23:00:02
        {"P", kWindFamily, 5, "", 25LL * 3'600'000, "Pending"},  // a day overdue
        {"Q", kPtuFamily, 0, "", 1000, "00:00:02"},              // polling interval 0 counts as 3 s
        {"R", kPtuFamily, 10, "", 2000, "00:00:08"},
        {"N", kWindFamily, 3, "5", 2000, "00:00:03"},
    };
    for (const Case& c : cases) {
        FakeEngine engine;
        engine.pollingInterval = c.polling;
        engine.values[{kFamilies[c.family].settingsCommand, "I"}] = c.interval;
        const StatusLine line = ComposeStatusLine(c.letter, c.family, ArrivedAgo(c.agoMs), 0, engine.Values(), kNow);
        EXPECT_EQ(line.text, "Last updated: 12:30:15" + kGap + "Next update: " + c.next) << c.letter << " " << c.agoMs;
        EXPECT_FALSE(line.requestData);
    }
}

TEST(StatusLine, ShowsOnlyTheLastUpdateOfEventReportedPrecipitation) {
    struct Case { const char* letter; const char* rainMode; bool lastOnly; };
    // Precipitation has no countdown when the letter is automatic or N and the mode is not "T"; an
    // empty mode counts as such too. Polled devices keep the countdown in mode "R".
    const Case cases[] = {{"A", "R", true}, {"a", "", true}, {"N", "R", true}, {"A", "T", false}, {"P", "R", false}};
    for (const Case& c : cases) {
        FakeEngine engine;
        engine.values[{"RU", "M"}] = c.rainMode;
        engine.values[{"RU", "I"}] = "60";
        const std::string text = ComposeStatusLine(c.letter, kRainFamily, ArrivedAgo(1000), 0, engine.Values(), kNow).text;
        EXPECT_EQ(text == "Last updated: 12:30:15", c.lastOnly) << c.letter << " " << c.rainMode << ": " << text;
    }
}

TEST(StatusLine, CountsAnSdiMeasurementDownAndAsksForItsDataOnce) {
    struct Case { int64_t agoMs; int sdiState; const char* measuring; bool request; };
    // With a wait of 10 s, 4 s elapsed leaves 6, and "Done" stands from 10 s on. The data is asked
    // for only at 14 s, four seconds after the wait, and only in state 4; state 5 at the same
    // moment asks for nothing.
    const Case cases[] = {
        {4000, 4, "00:00:06", false}, {9999, 4, "00:00:01", false}, {10'000, 4, "Done", false},
        {13'999, 4, "Done", false},   {14'000, 4, "Done", true},    {14'000, 5, "Done", false},
    };
    for (const Case& c : cases) {
        FakeEngine engine;
        engine.measureWait = 10;
        engine.sdiState = c.sdiState;
        // The last message is 60 s old and would read "Pending"; the running measurement takes
        // precedence over that.
        FamilyStatus status = ArrivedAgo(60'000);
        status.measurementStart = ViewStamp{true, kNow - c.agoMs, {}};
        // The measured family is passed counting from 1, as 0 means that none is being measured.
        const StatusLine line = ComposeStatusLine("S", kRainFamily, status, kRainFamily + 1, engine.Values(), kNow);
        EXPECT_EQ(line.text, "Last updated: 12:30:15" + kGap + "Measuring: " + c.measuring) << c.agoMs;
        EXPECT_EQ(line.requestData, c.request) << c.agoMs;
    }
    // The other families count down from the polling interval.
    FakeEngine engine;
    engine.measureWait = 10;
    EXPECT_EQ(ComposeStatusLine("S", kPtuFamily, ArrivedAgo(1000), kRainFamily + 1, engine.Values(), kNow).text,
              "Last updated: 12:30:15" + kGap + "Next update: 00:00:02");
}

TEST(StatusLine, IsEmptyForAnUnsupportedCommandAndPendingBeforeTheFirstMessage) {
    FakeEngine engine;
    engine.unsupported = {"TU"};
    // An unsupported command leaves the line empty even though a message has just arrived.
    EXPECT_EQ(ComposeStatusLine("P", kPtuFamily, ArrivedAgo(0), 0, engine.Values(), kNow).text, "");
    // Without a stamp the time shows as zeros and the countdown as "Pending", not as a time
    // reckoned from zero.
    FamilyStatus never;
    never.arrived = true;
    EXPECT_EQ(ComposeStatusLine("P", kWindFamily, never, 0, engine.Values(), kNow).text,
              "Last updated: 00:00:00" + kGap + "Next update: Pending");
}

TEST(StatusBar, ShowsTheWholeConnectionTime) {
    struct Case { int64_t ms; const char* text; };
    // Milliseconds are cut off, not rounded, and the hours run on past a day: 90,007 s is 25 h 0
    // min 7 s.
    const Case cases[] = {
        {0, "Connected 0:00:00"},           {999, "Connected 0:00:00"},
        {3'661'000, "Connected 1:01:01"},   {86'399'000, "Connected 23:59:59"},
        {86'400'000, "Connected 24:00:00"}, {90'007'000, "Connected 25:00:07"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConnectedText(c.ms), c.text);
}

TEST(StatusBar, RefreshesAtMostOnceASecondWhileConnected) {
    struct Case { bool connected, fast; int64_t sinceStatus; const char* text; bool refresh; };
    // A null text means that the pane is left alone, as at 999 ms; the limit of 1000 ms is
    // included. With `fast` set, a connected link still gives "Disconnected" and no refresh.
    const Case cases[] = {
        {true, false, 999, nullptr, false},
        {true, false, 1000, "Connected 0:02:00", true},
        {false, false, 5000, "Disconnected", false},
        {true, true, 5000, "Disconnected", false},
    };
    for (const Case& c : cases) {
        // The connection began 120 s before kNow, hence 0:02:00.
        const StatusBarTick tick = PlanStatusBar(c.connected, c.fast, kNow, kNow - 120'000, kNow - c.sinceStatus);
        EXPECT_EQ(tick.paneText.has_value(), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(*tick.paneText, c.text);
        }
        EXPECT_EQ(tick.refreshLines, c.refresh);
    }
}

TEST(StatusFamilies, RegisterTheirDataCodesAndMeasurements) {
    struct Case { const char* code; std::optional<int> family; };
    // The family is the digit less one. The composite R0 belongs to none, and lower case is
    // accepted for "r2" but not for "rc1".
    const Case cases[] = {{"R1", 0}, {"r2", 1}, {"RC3", 2}, {"MC4", 3}, {"R0", std::nullopt},
                          {"XDRW", std::nullopt}, {"rc1", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(FamilyOfDataCode(c.code), c.family) << c.code;

    EXPECT_EQ(LastMeasuredFamilyOf(3), 3);
    // A number beyond the four families gives 0, the same as no measurement.
    EXPECT_EQ(LastMeasuredFamilyOf(5), 0);
    EXPECT_EQ(LastMeasuredFamilyOf(0), 0);

    // The powers of two show which times were added: 13 is 15 less TU's own 2. XU is no family's
    // command, so nothing is left out.
    EXPECT_EQ(OtherMeasureTime("TU", {1, 2, 4, 8}), 13);
    EXPECT_EQ(OtherMeasureTime("XU", {1, 2, 4, 8}), 15);
}

}  // namespace
