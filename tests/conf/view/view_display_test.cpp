/*
 * Checks the texts the view puts into its panels, with a FakeEngine in place of the device link.
 * The duration and interval tests call their functions directly; the panel tests fill the fake's
 * protocol, states, values and units, pass Values() to the function under test and compare the
 * returned pairs of control id and text. Those lists are compared element by element, so the order
 * of the pairs is part of what is checked.
 */
#include "conf/view/view_display.h"

#include <gtest/gtest.h>

#include <map>

#include "fake_engine.h"

namespace {

using Texts = std::vector<StaticText>;

TEST(DisplayText, ShowsDurations) {
    struct Case { const char* value; const char* text; };
    // Text that does not start with a digit comes back unchanged, except that an empty value
    // counts as zero, and a fraction is cut off. The last value is held at 2147483647 seconds,
    // which is 596523 hours, 14 minutes and 7 seconds.
    const Case cases[] = {
        {"", "00:00:00"},        {"59", "00:00:59"},    {"60", "00:01:00"},    {"3599", "00:59:59"},
        {"3600", "01:00:00"},    {"3661", "01:01:01"},  {"363600", "101:00:00"}, {"#", "#"},
        {"12.5", "00:00:12"},    {"-5", "-5"},          {" 5", " 5"},          {"99999999999", "596523:14:07"},
    };
    for (const Case& c : cases) EXPECT_EQ(DurationText(c.value), c.text) << c.value;
}

TEST(DisplayText, MovesAnIntervalPairOnlyToAUsableSetting) {
    struct Case { const char* property; const char* value; std::optional<int> position; };
    // For "I" and "A" a zero or a text without a number gives no position, so the control pair
    // stays where it is. "X" accepts zero and reads "abc" as zero. Trailing letters are ignored:
    // "10s" gives 10.
    const Case cases[] = {
        {"I", "5", 5}, {"A", "60", 60}, {"I", "0", std::nullopt}, {"A", "#", std::nullopt},
        {"I", "", std::nullopt}, {"X", "0", 0}, {"X", "abc", 0}, {"I", "10s", 10},
    };
    for (const Case& c : cases) EXPECT_EQ(IntervalSettingValue(c.property, c.value), c.position) << c.property << c.value;
}

// Each value spells out its own property, so a value that lands in the wrong control shows up in
// the comparison.
FakeEngine WindDevice(const char* protocol) {
    FakeEngine e;
    e.protocol = protocol;
    e.ownStates["R1"] = 1;
    for (const char* p : {"Dn", "Dm", "Dx", "Sn", "Sm", "Sx"}) {
        e.values[{"R1", p}] = std::string(p) + "-value";
        e.unitChars[{"R1", p}] = p[0] == 'D' ? "D" : "M";
    }
    return e;
}

TEST(DisplayText, FillsTheWindPanelFromAnAsciiAnswer) {
    const Texts texts = DataMessageTexts("R1", WindDevice("A").Values());
    EXPECT_EQ(texts, (Texts{{1345, "Dn-value"}, {1601, "deg"}, {1342, "Dm-value"}, {1602, "deg"},
                            {1348, "Dx-value"}, {1603, "deg"}, {1349, "Sn-value"}, {1604, "m/s"},
                            {1350, "Sm-value"}, {1605, "m/s"}, {1351, "Sx-value"}, {1606, "m/s"}}));
    // Nothing in NMEA, nor when the wind message is composite-only and composite is off.
    EXPECT_EQ(DataMessageTexts("R1", WindDevice("N").Values()), Texts{});
    FakeEngine composite = WindDevice("P");
    composite.composite = true;  // own-message fields only: the composite message carries no wind
    EXPECT_EQ(DataMessageTexts("R1", composite.Values()), Texts{});
    // With composite on, R1 is looked up in allStates and its entry in ownStates no longer counts.
    // Six values with their six units make the 12 texts.
    composite.allStates["R1"] = 2;
    EXPECT_EQ(DataMessageTexts("R1", composite.Values()).size(), 12u);
}

TEST(DisplayText, FillsPtuPrecipitationAndAnalogPanels) {
    FakeEngine e;
    e.protocol = "p";
    e.composite = true;
    // The states are keyed by the upper-case codes although the CRC protocol's values below are
    // keyed by r2, r3 and r4, so the lookup has to manage both spellings.
    e.allStates = {{"R2", 2}, {"R3", 3}, {"R4", 1}};
    e.values = {{{"r2", "Ta"}, "21.3"}, {{"r3", "Rd"}, "3661"}, {{"r4", "Sr"}, "850"}};
    e.unitChars = {{{"r2", "Ta"}, "C"}, {{"r2", "Pa"}, "#"}, {{"r3", "Rd"}, "s"}, {{"r4", "Sr"}, "#"}};

    const Texts ptu = DataMessageTexts("r2", e.Values());
    EXPECT_EQ(ptu.front(), (StaticText{1354, "21.3"}));
    // The three values come first, so index 3 is the first unit. The literal is split because C is
    // a hex digit and would otherwise be taken into the \xB0 escape.
    EXPECT_EQ(ptu[3], (StaticText{1607, "\xB0" "C"}));
    EXPECT_EQ(ptu[4], (StaticText{1608, ""}));     // a field missing from the dictionary
    EXPECT_EQ(ptu[5], (StaticText{1609, "###"}));  // the unit character "#" as stored

    const Texts rain = DataMessageTexts("r3", e.Values());
    EXPECT_EQ(rain[1], (StaticText{1360, "01:01:01"}));
    EXPECT_EQ(rain[4], (StaticText{1365, "#"}));  // a duration missing from the dictionary
    EXPECT_EQ(rain[9], (StaticText{1611, "hh:mm:ss"}));

    const Texts analog = DataMessageTexts("r4", e.Values());
    // 1615 shows W/m\xB2 although its stored unit character is "#", and 1617 shows V with none
    // stored: neither depends on the unit character.
    EXPECT_EQ(analog, (Texts{{1369, "850"}, {1371, ""}, {1373, ""}, {1375, ""},
                             {1615, "W/m\xB2"}, {1616, ""}, {1617, "V"}, {1618, ""}}));
    e.protocol = "N";
    EXPECT_EQ(DataMessageTexts("R4", e.Values()).size(), 8u);  // the analog panel also in NMEA
    EXPECT_EQ(DataMessageTexts("R2", e.Values()), Texts{});
    EXPECT_EQ(DataMessageTexts("R5", e.Values()), Texts{});
}

TEST(DisplayText, FillsPanelsFromSdiMeasurements) {
    FakeEngine e;
    e.protocol = "S";
    e.ownStates = {{"R1", 1}, {"R2", 1}, {"R3", 1}, {"R4", 1}};
    e.values = {{{"MC1", "Sm"}, "2.5"}, {{"WU", "U"}, "M"}, {{"TU", "T"}, "C"}, {{"TU", "P"}, "H"},
                {{"MC2", "Pa"}, "1013.2"}, {{"RU", "U"}, "I"}, {{"RU", "S"}, "x"}, {{"MC3", "Rd"}, "75"},
                {{"MC4", "Sr"}, "412.0"}, {{"MC4", "Tr"}, "20.5"}};
    // A unit letter from the settings is turned into its description here: M gives m/s and H gives
    // hPa. The temperature letter C has no entry, so 1607 shows the bare letter.
    e.units = {{{"WU", "U"}, {{"M", "m/s"}}}, {{"TU", "P"}, {{"H", "hPa"}}}};

    const Texts wind = DataMessageTexts("MC1", e.Values());
    EXPECT_EQ(wind, (Texts{{1345, ""}, {1342, ""}, {1348, ""}, {1601, "deg"}, {1602, "deg"}, {1603, "deg"},
                           {1349, ""}, {1350, "2.5"}, {1351, ""}, {1604, "m/s"}, {1605, "m/s"}, {1606, "m/s"}}));
    EXPECT_EQ(DataMessageTexts("MC2", e.Values()),
              (Texts{{1354, ""}, {1355, ""}, {1356, "1013.2"}, {1607, "C"}, {1608, "%"}, {1609, "hPa"}}));
    const Texts rain = DataMessageTexts("MC3", e.Values());
    EXPECT_EQ(rain.size(), 12u);  // eight values, the four rain units; no hail units for "x"
    EXPECT_EQ(rain[1], (StaticText{1360, "00:01:15"}));
    EXPECT_EQ(rain.back(), (StaticText{1620, "in/h"}));
    // The analog inputs: units by the settings, none of the answer.
    EXPECT_EQ(DataMessageTexts("MC4", e.Values()),
              (Texts{{1369, "412.0"}, {1371, "20.5"}, {1373, ""}, {1375, ""},
                     {1615, "W/m\xB2"}, {1616, "\xB0" "C"}, {1617, "V"}, {1618, "in"}}));
    // A zero state empties the whole list, even though MC4 still has its values.
    e.ownStates["R4"] = 0;
    EXPECT_EQ(DataMessageTexts("MC4", e.Values()), Texts{});
}

TEST(DisplayText, FillsPanelsFromNmeaAnswers) {
    FakeEngine e;
    e.protocol = "N";
    e.selections["R1"] = "0100000000000000";  // only the average direction
    e.values = {{{"XDRW", "A1"}, "270"}, {{"XDRW", "S1"}, "3.0"}, {{"MWV", "A"}, "180"}, {{"MWV", "S"}, "4.1"},
                {{"MWV", "SU"}, "N"}, {{"XDRR", "Z0"}, "120"}};
    e.unitChars = {{{"XDRW", "A1"}, "D"}};
    // The id N is listed twice on purpose: the MWV answer below shows "knots", so the last match
    // wins.
    e.units = {{{"MWV", "SU"}, {{"N", "kn"}, {"N", "knots"}}}};

    const Texts xdr = NmeaAnswerTexts("XDRW", e.Values());
    // Each unit is cleared before its value is set, and only a selected field gets its unit back.
    // That is why 1602 occurs twice, and why S1 leaves 1350 empty although it holds 3.0.
    EXPECT_EQ(xdr, (Texts{{1601, ""}, {1345, ""}, {1602, ""}, {1342, "270"}, {1602, "deg"}, {1603, ""}, {1348, ""},
                          {1604, ""}, {1349, ""}, {1605, ""}, {1350, ""}, {1606, ""}, {1351, ""}}));
    EXPECT_EQ(NmeaAnswerTexts("MWV", e.Values()), (Texts{{1342, "180"}, {1602, "deg"}, {1350, "4.1"}, {1605, "knots"}}));
    EXPECT_EQ(NmeaAnswerTexts("XDRR", e.Values())[2], (StaticText{1360, "00:02:00"}));
    EXPECT_EQ(NmeaAnswerTexts("XDRS", e.Values()), Texts{});

    struct Case { const char* code; const char* data; };
    const Case cases[] = {{"XDRW", "R1"}, {"MWV", "R1"}, {"XDRP", "R2"}, {"XDRR", "R3"}, {"XDRA", "R4"}, {"R0", ""}};
    for (const Case& c : cases) EXPECT_EQ(NmeaDataCode(c.code), c.data);
}

TEST(DisplayText, KeepsTheReadOutsPrecipitationValuesOnConnect) {
    // The view sets the zeros first and then shows the read-out.
    FakeEngine e;
    e.ownStates["R3"] = 1;
    e.values = {{{"R3", "Rc"}, "12.40"}, {{"R3", "Hc"}, "3.0"}};
    // Keyed by control id, the map keeps the last text set, as the control would. 1358 goes from
    // 0.00 to 12.40; with the two loops swapped it would end at 0.00.
    std::map<int, std::string> shown;
    for (const StaticText& t : ConnectedPrecipitationTexts()) shown[t.id] = t.text;
    EXPECT_EQ(shown[1358], "0.00");
    for (const StaticText& t : DataMessageTexts("R3", e.Values())) shown[t.id] = t.text;
    EXPECT_EQ(shown[1358], "12.40");
    EXPECT_EQ(shown[1362], "3.0");
}

}  // namespace
