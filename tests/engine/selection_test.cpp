// The engine's settings store and the parameter selection.
#include "engine_fixture.h"

namespace {

// Checks how the engine combines the option string in "XF" "f" with the selection string in a
// command's "R" property into one answer per field: 1 for the message's own half, 2 for the
// composite half, 3 for both. The fixture adds a small dictionary after the base set-up, and the
// tests write the strings through SetValue before they ask. The option string starts unset, so
// tests of IsParameterSelected and of a command's state have to write it first.
class SelectionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AddCommand(Dictionary(), "XF", 1, Ids({"f", "n"}));
        for (const char* code : {"WU", "TU", "RU", "IU", "SU"}) AddCommand(Dictionary(), code, 1, Ids({"R", "U"}));
        // Dictionary positions count from 1 while IsParameterSelected counts from 0, so "Dn" at 1
        // is read from character 0 of the selection. Position -1 gives "Ao" no character at all.
        AddCommand(Dictionary(), "R1", 2, {{"Dn", 1}, {"Dm", 2}, {"Dx", 3}, {"Sn", 4}, {"Sm", 5}, {"Sx", 6}, {"Ao", -1}});
        AddCommand(Dictionary(), "r1", 2, {{"Dn", 1}});
        AddCommand(Dictionary(), "R0", 2);
    }
    void Options(const std::string& f) { engine.SetValue("XF", "f", f, 0); }
    void Selection(const std::string& code, const std::string& r) { engine.SetValue(code, "R", r, 0); }
};

TEST_F(SelectionTest, NothingIsSelectedBeforeTheOptionStringIsRead) {
    Selection("WU", "1111111111111111");
    // All sixteen selection characters are "1", so a zero here can come only from the unset option
    // string.
    for (int p = 0; p < 8; ++p) EXPECT_EQ(engine.IsParameterSelected("R1", p, false), 0);
    EXPECT_EQ(engine.IsParameterSelected("XF", 0, true), 0);
}

// Character p of the selection adds 1 and character p + 8 adds 2; firstOnly leaves the second out.
// In "1110000000100000" position 2 finds a "1" at 2 and at 10 and gives 3, while position 0 finds
// none at 8 and gives 1. A "0" in the option string hides its fields whatever the selection says,
// and for "XF" the position indexes the option string itself.
TEST_F(SelectionTest, OptionAndSelectionStrings) {
    struct Case {
        const char* options;
        const char* code;
        const char* source;     // the command whose "R" holds the selection
        const char* selection;
        int position;
        bool firstOnly;
        int expected;
    } cases[] = {
        // WU selection: characters 0, 1, 2 and 10 are "1"
        {"111111111", "R1", "WU", "1110000000100000", 2, false, 3},
        {"111111111", "R1", "WU", "1110000000100000", 0, false, 1},
        {"111111111", "R1", "WU", "1110000000100000", 2, true, 1},
        {"111111111", "R1", "WU", "1110000000100000", 5, false, 0},
        {"111111111", "MC1", "WU", "0000000000100000", 2, false, 2},
        {"111111111", "r1", "WU", "1110000000100000", 2, false, 3},   // CRC form takes the wind selection
        // wind direction absent: positions 0-2 hidden, 3 follows the selection
        {"101111111", "R1", "WU", "1111111111111111", 1, false, 0},
        {"101111111", "R1", "WU", "1111111111111111", 3, false, 3},
        // wind speed absent
        {"011111111", "R1", "WU", "1111111111111111", 4, true, 0},
        {"011111111", "R1", "WU", "1111111111111111", 0, true, 1},
        // pressure, temperature and humidity absent
        {"110111111", "R2", "TU", "1111111111111111", 0, false, 0},
        {"111011111", "R2", "TU", "1111111111111111", 1, false, 0},
        {"111011111", "R2", "TU", "1111111111111111", 2, false, 3},
        {"111101111", "R2", "TU", "1111111111111111", 3, false, 0},
        // rain and hail absent
        {"111110111", "R3", "RU", "1111111111111111", 6, false, 0},
        {"111110111", "R3", "RU", "1111111111111111", 3, false, 3},
        {"111111011", "R3", "RU", "1111111111111111", 7, false, 0},
        {"111111011", "R3", "RU", "1111111111111111", 2, false, 3},
        // analog inputs absent hide every position
        {"111111101", "R4", "IU", "1111111111111111", 4, false, 0},
        {"111111111", "R4", "IU", "1111111111111111", 4, false, 3},
        // the option string itself
        {"111111111", "XF", "WU", "", 8, true, 1},
        {"11111111", "XF", "WU", "", 8, true, 0},
        {"111111110", "XF", "WU", "", 8, false, 0},
        // short or missing strings select nothing there
        {"111111111", "R1", "WU", "11", 1, false, 1},
        {"111111111", "R1", "WU", "11", 5, false, 0},
        {"111111111", "R1", "WU", "", 0, false, 0},
        {"111111111", "R1", "WU", "1111111111111111", -2, false, 0},
        {"111111111", "R1", "WU", "1111111111111111", 8, false, 1},  // selects the composite half as own
        {"111111111", "R1", "WU", "1111111111111111", 15, false, 1},
        {"111111111", "SU", "SU", "1000000010000000", 0, false, 3},
    };
    for (const Case& c : cases) {
        Options(c.options);
        Selection(c.source, c.selection);
        EXPECT_EQ(engine.IsParameterSelected(c.code, c.position, c.firstOnly), c.expected)
            << c.options << " " << c.code << " " << c.selection << " at " << c.position
            << (c.firstOnly ? " own" : "");
    }
}

// The queries fail differently: an unknown property of a known command reads "#", an unknown
// command reads "" from GetValue but "###" from GetValue2.
TEST_F(SelectionTest, AnUnsupportedCommandReadsEmptyButKeepsItsSecondValue) {
    KVComProp* prop = Dictionary().FindProp("WU", "U");
    prop->SetValue("M", 0);
    prop->SetValue2("x");
    Dictionary().FindByName("WU")->SetSupported(0);
    EXPECT_EQ(engine.GetValue("WU", "U"), "");
    EXPECT_EQ(engine.GetValue2("WU", "U"), "x");
    EXPECT_EQ(engine.GetValue("XF", "Q"), "#");
    EXPECT_EQ(engine.GetValue("QQ", "A"), "");
    EXPECT_EQ(engine.GetValue2("QQ", "A"), "###");
}

TEST_F(SelectionTest, UnitDescriptionOfTheCurrentValue) {
    CKVUnitList& units = Dictionary().FindProp("WU", "U")->GetUnits();
    for (auto [id, desc] : {std::pair{"M", "m/s"}, {"K", "km/h"}, {"M", "second m/s"}}) {
        KVComUnit* unit = units.AddNew();
        unit->SetID(id);
        unit->SetDesc(desc);
    }
    engine.SetValue("WU", "U", "M", 0);
    EXPECT_EQ(engine.GetUnitDesc("WU", "U"), "m/s");  // the first of equal ids wins
    // No unit has this id, so there is no description to give.
    engine.SetValue("WU", "U", "S", 0);
    EXPECT_EQ(engine.GetUnitDesc("WU", "U"), "");
    EXPECT_EQ(engine.GetUnitDesc("WU", "Q"), "");
}

TEST_F(SelectionTest, AvailabilityFollowsBothHalvesOfTheSelection) {
    for (const char* id : {"Dn", "Dm", "Dx", "Ao"}) engine.SetValue("R1", id, "9", 0);
    // "110&10" becomes "11010": characters 0 and 1 mark "Dn" and "Dm" with 1, and no character 8
    // is left to add the composite 2. The option string is unset in this test, so the marks do not
    // depend on it.
    Selection("WU", "110&10");  // "&" removed; a short string selects nothing beyond it
    engine.MarkAvailability("R1");
    const CKVPropList& props = Dictionary().FindByName("R1")->GetProps();
    EXPECT_EQ(props.FindByName("Dn")->GetAvailability(), 1);
    EXPECT_EQ(props.FindByName("Dm")->GetAvailability(), 1);
    EXPECT_EQ(props.FindByName("Dx")->GetAvailability(), 0);
    EXPECT_EQ(props.FindByName("Dn")->GetValue(), "");
    EXPECT_EQ(props.FindByName("Ao")->GetValue(), "9");  // no position: left alone
    // Characters 0 and 8 give "Dn" 1 + 2 = 3, and at 3 the value just written stays.
    Selection("WU", "1000000010000000");
    engine.SetValue("R1", "Dn", "9", 0);
    engine.MarkAvailability("R1");
    EXPECT_EQ(props.FindByName("Dn")->GetAvailability(), 3);
    EXPECT_EQ(props.FindByName("Dn")->GetValue(), "9");
}

TEST_F(SelectionTest, CommandStateIsTheHighestOverTheProperties) {
    Options("111111111");
    // Characters 1 and 9 both belong to "Dm", whose 3 is the highest in "R1".
    Selection("WU", "0100000001000000");
    EXPECT_EQ(engine.GetCommandState("R1", false), 3);
    EXPECT_EQ(engine.GetCommandState("R1", true), 1);
    // The flag differs between the two queries: false means both halves for GetCommandState but
    // the composite half alone for IsCommandActive, as the last selection with only character 1
    // shows.
    EXPECT_TRUE(engine.IsCommandActive("R1", true));
    EXPECT_TRUE(engine.IsCommandActive("R1", false));
    Selection("WU", "0000000000100000");
    EXPECT_FALSE(engine.IsCommandActive("R1", true));
    EXPECT_TRUE(engine.IsCommandActive("R1", false));
    Selection("WU", "0100000000000000");
    EXPECT_FALSE(engine.IsCommandActive("R1", false));
    EXPECT_EQ(engine.GetCommandState("R0", false), 0);
    EXPECT_EQ(engine.GetCommandState("QQ", false), 0);
}

}  // namespace
