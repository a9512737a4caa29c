// The sensor settings dialog's rules as tables of cases: which fields are
// active, the overflow scales, the averaging limit, Cancel's restore and the
// help topics.
#include <gtest/gtest.h>

#include "conf/settings/DlgConventions.h"
#include "conf/settings/DlgSensorSetup_rules.h"

namespace {

// The baseline has every group, every parameter, the heating temperature and the temperature
// sensor switched on. A case then only switches off what it is about, so a control that goes
// inactive does so because of that one change.
SensorSelections AllSelected() {
    SensorSelections s;
    s.windOn = s.ptuOn = s.rainOn = true;
    s.wind.fill(true);
    s.ptu.fill(true);
    s.rain.fill(true);
    s.heatingTemperature = s.temperatureSensor = true;
    return s;
}

// This is the device half of the baseline, in which protocol and communication mode are both "P"
// and both optional features are present. The report interval is inactive here although the report
// basis is already "T", so a case can turn it on by changing the protocol alone.
SensorDeviceState Polled() {
    SensorDeviceState d;
    d.protocol = "P";
    d.communicationMode = "P";
    d.hasSamplingFrequency = d.hasGustAveraging = true;
    d.reportBasis = "T";
    return d;
}

TEST(SensorRules, ControlPlanFollowsSelectionsSensorsAndProtocol) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything. Each
        // one edits the two baseline objects in place.
        void (*change)(SensorSelections&, SensorDeviceState&);
        // A pointer to member names the one field of the plan that the case reads. The other
        // fields of that plan are not checked by the case.
        bool SensorControlPlan::*field;
        bool expected;
    };
    // Each row is a small change to the baseline. For example, the air temperature row leaves all
    // PTU parameters selected but clears both temperatureSensor and heatingTemperature, and the
    // unit goes inactive. The next row clears only the sensor and keeps heating on, and the unit
    // stays active. Together they show that either one is enough.
    const Case cases[] = {
        {"speed unit needs a speed parameter", [](SensorSelections& s, SensorDeviceState&) { s.wind = {true, true, true, false, false, false}; },
         &SensorControlPlan::speedUnit, false},
        {"direction only: direction pair stays", [](SensorSelections& s, SensorDeviceState&) { s.wind = {true, true, true, false, false, false}; },
         &SensorControlPlan::direction, true},
        {"speed only: no direction", [](SensorSelections& s, SensorDeviceState&) { s.wind = {false, false, false, true, true, true}; },
         &SensorControlPlan::direction, false},
        {"wind off: no speed unit", [](SensorSelections& s, SensorDeviceState&) { s.windOn = false; }, &SensorControlPlan::speedUnit, false},
        {"no sampling frequency in the dictionary", [](SensorSelections&, SensorDeviceState& d) { d.hasSamplingFrequency = false; },
         &SensorControlPlan::samplingFrequency, false},
        {"no gust averaging on the device", [](SensorSelections&, SensorDeviceState& d) { d.hasGustAveraging = false; },
         &SensorControlPlan::gustAveraging, false},
        {"SDI-12 mode S: no wind update interval", [](SensorSelections&, SensorDeviceState& d) { d.communicationMode = "S"; },
         &SensorControlPlan::windUpdatePair, false},
        {"protocol S: no PTU update interval", [](SensorSelections&, SensorDeviceState& d) { d.protocol = "S"; },
         &SensorControlPlan::ptuUpdatePair, false},
        {"air temperature without its sensor nor heating: no temperature unit",
         [](SensorSelections& s, SensorDeviceState&) { s.temperatureSensor = false; s.heatingTemperature = false; },
         &SensorControlPlan::temperatureUnit, false},
        {"heating temperature alone keeps the temperature unit",
         [](SensorSelections& s, SensorDeviceState&) { s.ptu = {true, false, false}; s.temperatureSensor = false; },
         &SensorControlPlan::temperatureUnit, true},
        {"pressure unit needs pressure", [](SensorSelections& s, SensorDeviceState&) { s.ptu[0] = false; },
         &SensorControlPlan::pressureUnit, false},
        {"rain unit by rain peak alone", [](SensorSelections& s, SensorDeviceState&) { s.rain = {false, false, false, true, true, true, true, true}; },
         &SensorControlPlan::rainUnit, true},
        {"hail unit needs a hail parameter", [](SensorSelections& s, SensorDeviceState&) { s.rain = {true, true, true, false, false, false, true, false}; },
         &SensorControlPlan::hailUnit, false},
        {"report interval in a polled protocol", [](SensorSelections&, SensorDeviceState&) {}, &SensorControlPlan::reportIntervalPair, false},
        {"report interval in automatic NMEA", [](SensorSelections&, SensorDeviceState& d) { d.protocol = "N"; },
         &SensorControlPlan::reportIntervalPair, true},
        {"report interval by amount", [](SensorSelections&, SensorDeviceState& d) { d.protocol = "a"; d.reportBasis = "C"; },
         &SensorControlPlan::reportIntervalPair, false},
        {"one group on keeps OK", [](SensorSelections& s, SensorDeviceState&) { s.windOn = s.rainOn = false; },
         &SensorControlPlan::okAndDefaults, true},
        {"all groups off: no OK", [](SensorSelections& s, SensorDeviceState&) { s.windOn = s.ptuOn = s.rainOn = false; },
         &SensorControlPlan::okAndDefaults, false},
    };
    // Both objects are built anew for each case. If they were shared, a change such as windOn =
    // false would carry over into the rows after it and decide their results.
    for (const Case& c : cases) {
        SensorSelections s = AllSelected();
        SensorDeviceState d = Polled();
        c.change(s, d);
        EXPECT_EQ(PlanSensorControls(s, d).*c.field, c.expected) << c.name;
    }
}

// The limits are held as whole numbers and shown divided by the scale. The raw maximum 65535 reads
// 655.35 with scale 100, 65.535 with 1000 and 6553.5 with 10, and the raw minimum 100 gives 1.00,
// 0.100 and 10.0 in the same labels.
TEST(SensorRules, OverflowScalesByUnit) {
    struct Case {
        bool rain;
        const char* unit;
        double scale;
        const char* format;
        const char* label;
    };
    // The rows name the type Case because a bare braced list would give the loop no type to
    // deduce. An empty rain unit is expected to behave as "Metric". \xB2 is the superscript two as
    // a single Latin-1 byte, not UTF-8, so the expected labels must keep that byte.
    for (const Case& c : {
             Case{true, "Metric", 100.0, "%.2lf", "Rain overflow reset (1.00 ... 655.35 mm)"},
             Case{true, "", 100.0, "%.2lf", "Rain overflow reset (1.00 ... 655.35 mm)"},
             Case{true, "Imperial", 1000.0, "%.3lf", "Rain overflow reset (0.100 ... 65.535 in)"},
             Case{false, "Metric", 10.0, "%.1lf", "Hail overflow reset (10.0 ... 6553.5 hits/mm\xB2)"},
             Case{false, "Imperial", 1.0, "%.lf", "Hail overflow reset (100 ... 65535 hits/in\xB2)"},
             Case{false, "Hits", 1.0, "%.lf", "Hail overflow reset (100 ... 65535 hits)"},
         }) {
        const OverflowScale s = c.rain ? RainOverflowScale(c.unit) : HailOverflowScale(c.unit);
        EXPECT_EQ(s, (OverflowScale{c.scale, c.format, c.label})) << c.unit;
    }
    EXPECT_TRUE(AreOverflowPairsActive("Overflow"));
    EXPECT_FALSE(AreOverflowPairsActive("Manual"));
    // Both ends of the range are tested from inside and outside, so 100 and 65535 pass while 99
    // and 65536 fail. The check is on the raw number, before any scale, and a negative value is
    // refused too. Only the first pair spells out its type; the others take it from there.
    for (auto [limit, valid] : {std::pair{99, false}, {100, true}, {65535, true}, {65536, false}, {-99999, false}})
        EXPECT_EQ(IsValidOverflowLimit(limit), valid) << limit;
}

TEST(SensorRules, AveragingLimitRestoreAndDecimalValues) {
    struct Limit {
        int averaging, update, sent;
    };
    // With an update of 30 the largest averaging time sent is 360, twelve updates: 600 is cut to
    // 360, and 360 itself passes unchanged. With an update of 0 no limit applies and 60 stays 60,
    // so a zero must not be multiplied into a limit of 0.
    for (const Limit& c : {Limit{600, 30, 360}, Limit{360, 30, 360}, Limit{3600, 3600, 3600}, Limit{60, 0, 60}})
        EXPECT_EQ(LimitAveragingTime(c.averaging, c.update), c.sent) << c.averaging << "/" << c.update;

    struct Restore {
        int savedI, savedA, nowI, nowA;
        bool restore;
    };
    // One changed value, interval or averaging, is enough to need the restore, and equal pairs
    // need none. A saved 0 blocks it even when the values differ: with 0 and 3 saved and 60 and 3
    // now, nothing is restored.
    for (const Restore& c : {Restore{10, 3, 60, 3, true}, Restore{10, 3, 10, 60, true}, Restore{10, 3, 10, 3, false},
                             Restore{0, 3, 60, 3, false}, Restore{10, 0, 10, 60, false}})
        EXPECT_EQ(NeedsWindRestore(c.savedI, c.savedA, c.nowI, c.nowA), c.restore)
            << c.savedI << " " << c.savedA << " " << c.nowI << " " << c.nowA;

    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit, so "12ab" gives 12. Text without digits gives 0, and so does a number too large for
    // an int, which is not clamped to the largest one.
    for (auto [text, value] : {std::pair<const char*, int>{"60", 60}, {" -30", -30}, {"+5", 5}, {"12ab", 12},
                               {"#", 0}, {"", 0}, {"99999999999", 0}})
        EXPECT_EQ(DecimalValue(text), value) << text;
}

TEST(SensorRules, HelpTopicsOfFieldsLabelsAndButtons) {
    const plat::DWORD* table = SensorSetupHelpTable();
    struct Case {
        int control;
        // The control whose number forms the topic, which may differ from the control asked about.
        int topicOf;
    };
    // Several controls may share one topic: 1805, 1233 and 1077 all lead to the topic of 1805. The
    // expected id is built from 154 and the topic's control, so a wrong entry in the table shows
    // up as a different id.
    for (const Case& c : {Case{1791, 1234}, Case{1081, 1234}, Case{1793, 1449}, Case{1460, 1449}, Case{1805, 1805},
                          Case{1233, 1805}, Case{1077, 1805}, Case{1802, 1231}, Case{1019, 1019}})
        EXPECT_EQ(FindHelpTopic(table, c.control), HelpTopicId(154, c.topicOf)) << c.control;
    // The three buttons answer with fixed topics, not with ids built from 154.
    EXPECT_EQ(FindHelpTopic(table, 1), kHelpTopicOk);
    EXPECT_EQ(FindHelpTopic(table, 2), kHelpTopicCancel);
    EXPECT_EQ(FindHelpTopic(table, 3), kHelpTopicDefaults);
}

}  // namespace
