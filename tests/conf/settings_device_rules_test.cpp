// The device settings dialog's window-free rules, as tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "conf/adjust/calibration_codes.h"
#include "conf/settings/DlgConventions.h"
#include "conf/settings/device_settings_rules.h"
#include "conf/settings/settings_values.h"
#include "controls/slider_rules.h"

namespace {

// Feeds plain values to the functions behind the device settings dialog and compares the texts,
// flags and control ids they return. Most groups are a local Case table run through one loop that
// prints the failing input, so a new rule usually needs just a new row. The groups share no state
// and can run in any order. Protocol letters and interval texts are also converted back, to show
// that an unedited setting survives being shown and written.
TEST(SettingsDeviceRules, YearLettersSkipIOAndQ) {
    struct Case {
        char letter;
        int year;
    };
    for (const Case& c : {Case{'A', 2005}, Case{'H', 2012}, Case{'I', 2013}, Case{'J', 2013}, Case{'P', 2018},
                          Case{'R', 2019}, Case{'S', 2020}, Case{'Z', 2027}, Case{'#', 1975}})
        EXPECT_EQ(YearFromLetter(c.letter), c.year) << c.letter;
}

TEST(SettingsDeviceRules, CalibrationDateIsTheIsoDateOfYearWeekAndWeekday) {
    struct Case {
        const char* code;
        const char* date;
    };
    // A code is a year letter, two digits of ISO week and a weekday digit with Monday as 1. J235
    // is 2013, week 23, day 5: that week starts on 3 June, so its Friday is 7.6.2013, without
    // leading zeros.
    for (const Case& c : {
             Case{"J235", "7.6.2013"},
             Case{"L011", "29.12.2014"},  // week 1 starts in the previous year
             Case{"N015", "6.1.2017"},    // 1 January on a Sunday: week 1 starts on 2 January
             Case{"S537", "3.1.2021"},    // week 53 of 2020 ends in January of the next year
             Case{"J011", "31.12.2012"},
             Case{"R527", "29.12.2019"},
         })
        EXPECT_EQ(CalibrationDateText(c.code), c.date) << c.code;
    // The missing code "#" is not checked: a year in the 1970s, week 0; no crash.
    EXPECT_FALSE(CalibrationDateText("#").empty());
    EXPECT_FALSE(CalibrationDateText("").empty());
}

TEST(SettingsDeviceRules, DaysOfMonths) {
    struct Case {
        int year, month, days;
    };
    // 1900 divides by 100 but not by 400 and keeps 28 days in February; 2000 divides by 400 and
    // gets 29. The last row pins the 27 returned for a month outside the calendar.
    for (const Case& c : {Case{2013, 1, 31}, Case{2013, 2, 28}, Case{2016, 2, 29}, Case{1900, 2, 28},
                          Case{2000, 2, 29}, Case{2013, 4, 30}, Case{2013, 13, 27}})
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(SettingsDeviceRules, ProtocolLetterAndControlsBothWays) {
    struct Case {
        const char* letter;
        ProtocolControls controls;
    };
    // Case matters in these names: p and a are P and A with the CRC flag added. Flags not set
    // below must start false through the struct's own defaults, since the variables have no
    // initialiser.
    ProtocolControls s, r, n, q, P, p, A, a, m;
    s.sdi12 = true;
    r.sdi12 = r.continuous = true;
    n.nmea = true;
    q.nmea = q.queryOnly = true;
    P.ascii = P.pollingOnly = true;
    p.ascii = p.pollingOnly = p.crc = true;
    A.ascii = true;
    a.ascii = a.crc = true;
    m.modbus = true;
    for (const Case& c : {Case{"S", s}, Case{"R", r}, Case{"N", n}, Case{"Q", q}, Case{"P", P}, Case{"p", p},
                          Case{"A", A}, Case{"a", a}, Case{"M", m}}) {
        EXPECT_EQ(ProtocolControlsOf(c.letter), c.controls) << c.letter;
        EXPECT_EQ(ProtocolLetterOf(c.controls), c.letter) << c.letter;
    }
    // A letter outside the table checks nothing.
    for (const char* letter : {"T", "", "PP", "x"}) EXPECT_EQ(ProtocolControlsOf(letter), ProtocolControls{}) << letter;
}

TEST(SettingsDeviceRules, TheWritingTakesTheFirstRuleThatApplies) {
    struct Case {
        ProtocolControls controls;
        const char* letter;
    };
    ProtocolControls nmeaWithStaleAsciiOptions;  // options of another radio keep their marks
    // queryOnly would turn N into Q, but pollingOnly and crc are ASCII options and must not affect
    // the NMEA letter.
    nmeaWithStaleAsciiOptions.nmea = nmeaWithStaleAsciiOptions.pollingOnly = nmeaWithStaleAsciiOptions.crc = true;
    ProtocolControls asciiBesideModbus;  // Defaults after Modbus RTU: the profile's radio wins
    asciiBesideModbus.ascii = asciiBesideModbus.modbus = true;
    ProtocolControls sdiBesideModbus;
    sdiBesideModbus.sdi12 = sdiBesideModbus.modbus = true;
    ProtocolControls nothing;
    // With two radios marked, Modbus gives way to ASCII and to SDI-12, so its rule has to come
    // after theirs. No radio at all gives the empty letter.
    for (const Case& c : {Case{nmeaWithStaleAsciiOptions, "N"}, Case{asciiBesideModbus, "A"},
                          Case{sdiBesideModbus, "S"}, Case{nothing, ""}})
        EXPECT_EQ(ProtocolLetterOf(c.controls), c.letter) << c.letter;
}

TEST(SettingsDeviceRules, RadioHandlersEnableTheirOwnOptionsOnly) {
    struct Case {
        ProtocolRadio radio;
        std::vector<int> enable, disable;
    };
    // Each radio divides the same six option ids between the two lists, so a switch leaves none in
    // the previous radio's state. The vectors are compared element by element, so the order of the
    // ids counts too.
    for (const Case& c : {
             Case{ProtocolRadio::Sdi12,
                  {IDC_DEV_CONTINUOUS},
                  {IDC_DEV_CRC, IDC_DEV_POLLING_ONLY, IDC_DEV_QUERY_ONLY, IDC_DEV_XDR, IDC_DEV_ERROR_MESSAGING}},
             Case{ProtocolRadio::Nmea,
                  {IDC_DEV_QUERY_ONLY, IDC_DEV_XDR, IDC_DEV_ERROR_MESSAGING},
                  {IDC_DEV_CRC, IDC_DEV_POLLING_ONLY, IDC_DEV_CONTINUOUS}},
             Case{ProtocolRadio::Ascii,
                  {IDC_DEV_CRC, IDC_DEV_POLLING_ONLY, IDC_DEV_ERROR_MESSAGING},
                  {IDC_DEV_QUERY_ONLY, IDC_DEV_XDR, IDC_DEV_CONTINUOUS}},
             Case{ProtocolRadio::Modbus,
                  {IDC_DEV_ERROR_MESSAGING},
                  {IDC_DEV_CRC, IDC_DEV_POLLING_ONLY, IDC_DEV_QUERY_ONLY, IDC_DEV_XDR, IDC_DEV_CONTINUOUS}},
         }) {
        const EnableChange change = ProtocolRadioEnables(c.radio);
        EXPECT_EQ(change.enable, c.enable);
        EXPECT_EQ(change.disable, c.disable);
    }
    EXPECT_EQ(AsciiCaption(true), "ASCII");
    EXPECT_EQ(AsciiCaption(false), "ASCII auto");
}

TEST(SettingsDeviceRules, HeatingFixesTheSupervisionIntervalOnlyWhenFittedAndChecked) {
    struct Case {
        bool sdi12, continuous, heating, fitted;
        SupervisionState state;
    };
    using S = SupervisionState;
    // SDI-12 without continuous measurements is decided first: the first row has heating checked
    // and fitted and still ends Disabled. After that, heating must be both checked and fitted to
    // fix the interval; either one alone leaves it Enabled.
    for (const Case& c : {
             Case{true, false, true, true, S::Disabled},  // SDI-12 without continuous measurements
             Case{true, false, false, false, S::Disabled},
             Case{true, true, true, true, S::FixedAtHeatingInterval},
             Case{false, false, true, true, S::FixedAtHeatingInterval},
             Case{false, false, true, false, S::Enabled},  // no heating fitted: never fixed
             Case{false, false, false, true, S::Enabled},
             Case{true, true, false, true, S::Enabled},
         })
        EXPECT_EQ(HeatingRule(c.sdi12, c.continuous, c.heating, c.fitted), c.state)
            << c.sdi12 << c.continuous << c.heating << c.fitted;
}

TEST(SettingsDeviceRules, CompositeState) {
    struct Case {
        bool enable;
        int n;
        CompositeState state;
    };
    using C = Change;
    // The state is two changes followed by two flags. With enable off, both changes are Off
    // whatever n is, and the first flag is false just for 0. With enable on, 30 sets both flags,
    // -1 clears the second, and 0 also keeps the two changes from switching anything.
    for (const Case& c : {
             Case{false, 0, {C::Off, C::Off, false, false}},
             Case{false, 30, {C::Off, C::Off, true, false}},
             Case{false, -1, {C::Off, C::Off, true, false}},
             Case{true, 30, {C::On, C::On, true, true}},
             Case{true, -1, {C::On, C::On, true, false}},
             Case{true, 0, {C::Keep, C::Keep, true, false}},
         })
        EXPECT_EQ(CompositeStateOf(c.enable, c.n), c.state) << c.enable << " " << c.n;
}

TEST(SettingsDeviceRules, RememberedCompositeTextAndFillTexts) {
    // The first text wins unless it is a zero, then the second is taken, and "1 s" is the last
    // resort when that is empty.
    EXPECT_EQ(RememberedCompositeText("120", "5 s"), "120");
    EXPECT_EQ(RememberedCompositeText("0", "2 min"), "2 min");
    EXPECT_EQ(RememberedCompositeText("0", ""), "1 s");
    for (const char* text : {"", "0", "0 s"}) EXPECT_FALSE(IsUsableCompositeText(text)) << text;
    // "00" passes although its number is zero, so the check goes by the text and not by the
    // numeric value.
    for (const char* text : {"1 s", "00", "2 min"}) EXPECT_TRUE(IsUsableCompositeText(text)) << text;

    // Reading stops at the first character that is not part of the number, so "12abc" gives 12.
    // Text without a number gives 0, which a caller cannot tell from a typed 0.
    for (const auto& [text, value] : std::vector<std::pair<std::string, int>>{
             {"90", 90}, {"#", 0}, {"", 0}, {"12abc", 12}, {" 7", 7}, {"-3", -3}})
        EXPECT_EQ(DecimalValue(text), value) << text;
}

// The fill text of the device and analog input dialogs' interval edits:
// whole minutes only where the interval is whole minutes, so that every
// interval the time scale takes reads back as the same number of seconds.
TEST(SettingsDeviceRules, IntervalFillTextReadsBackUnchanged) {
    struct Case {
        int seconds;
        const char* text;
    };
    // 60 stays in seconds although it is a whole minute, while 120 becomes "2 m". 3600 / 60 = 60
    // gives "60 m", as no larger unit is used here.
    for (const Case& c : {Case{0, "0 s"}, Case{45, "45 s"}, Case{60, "60 s"}, Case{90, "90 s"}, Case{120, "2 m"},
                          Case{3599, "3599 s"}, Case{3600, "60 m"}})
        EXPECT_EQ(IntervalFillText(c.seconds), c.text) << c.seconds;
    const SliderRange range = SliderRangeOf(kSliderTimeScale, 1, 15);
    for (int seconds = range.minValue; seconds <= range.maxValue; ++seconds) {
        const SliderParse parse = ParseSliderTime(IntervalFillText(seconds), range);
        // A refused text has no value worth comparing, so the first refusal ends the test.
        ASSERT_TRUE(parse.accepted) << seconds;
        EXPECT_EQ(parse.value, seconds) << IntervalFillText(seconds);
    }
}

TEST(SettingsDeviceRules, InfoTextParityAndPortPresets) {
    struct Case {
        const char* typed;
        const char* written;
    };
    // The signs are dropped before the text is cut to ten characters. Cutting "A+BCDEFGHIJK" first
    // would leave "A+BCDEFGHI" and then nine letters, but ten are expected.
    for (const Case& c : {Case{"A+B-C!D", "ABCD"}, Case{"ABCDEFGHIJKL", "ABCDEFGHIJ"}, Case{"+-!", ""},
                          Case{"A+BCDEFGHIJK", "ABCDEFGHIJ"}, Case{"", ""}})
        EXPECT_EQ(FilterInfoText(c.typed), c.written) << c.typed;

    for (const auto& [letter, text] : std::vector<std::pair<std::string, std::string>>{
             {"E", "Even"}, {"N", "None"}, {"O", "Odd"}, {"M", "M"}, {"", ""}})
        EXPECT_EQ(ParityText(letter), text) << letter;

    using Line = std::array<std::string, 4>;
    // The four texts are baud rate, data bits, parity letter and stop bits.
    EXPECT_EQ(PortPresetValues(1), (Line{"9600", "8", "N", "1"}));
    EXPECT_EQ(PortPresetValues(2), (Line{"9600", "8", "N", "1"}));
    EXPECT_EQ(PortPresetValues(3), (Line{"1200", "7", "E", "1"}));
    EXPECT_EQ(PortPresetValues(0), (Line{"", "", "", ""}));
}

TEST(SettingsDeviceRules, HelpTopicsOfFieldsLabelsAndButtons) {
    struct Case {
        int control;
        plat::DWORD topic;
    };
    // The literals pin the packing of a topic: the low word is a control id (0x0590 = 1424, 0x06F6
    // = 1782), and 0x90 in the high word is the 144 passed to HelpTopicId below. A control without
    // a topic gives 0.
    for (const Case& c : {
             Case{1424, 0x80900590}, Case{1768, 0x80900590},  // a label takes its field's topic
             Case{1782, 0x809006F6},                          // the Info label keeps its own
             Case{1489, HelpTopicId(144, 1453)}, Case{1452, HelpTopicId(144, 1453)},
             Case{1491, HelpTopicId(144, 1454)}, Case{1781, HelpTopicId(144, 1456)},
             Case{1775, HelpTopicId(144, 1152)}, Case{1780, HelpTopicId(144, 1498)},
             Case{1, kHelpTopicOk}, Case{2, kHelpTopicCancel}, Case{3, kHelpTopicDefaults},
             Case{1497, 0}, Case{1783, 0}, Case{1500, 0},  // the Modbus controls have none
         })
        EXPECT_EQ(FindHelpTopic(kDeviceSettingsHelp, c.control), c.topic) << c.control;
}

}  // namespace
