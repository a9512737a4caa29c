// Settings answers read into the model (KVComFile::UpdateSettings).
#include "engine_fixture.h"
#include "engine/value_forms.h"
#include "sim/build_paths.h"

namespace {

class AnswersTest : public EngineTest {
protected:
    void SetUp() override {
        AddCommand(Dictionary(), "XU", CMD_TYPE_READOUT, Ids({"A", "M", "I"}));
        AddCommand(Dictionary(), "WU", CMD_TYPE_READOUT, Ids({"R", "I", "A"}));
        AddCommand(Dictionary(), "RU", CMD_TYPE_READOUT, Ids({"I"}));
        AddCommand(Dictionary(), "XF", CMD_TYPE_READOUT, Ids({"n", "f"}));
        AddCommand(Dictionary(), "WF", CMD_TYPE_READOUT, Ids({"0", "a"}));
        AddCommand(Dictionary(), "R1", CMD_TYPE_DATA, Ids({"Dn", "Sm"}));
        AddCommand(Dictionary(), "r1", CMD_TYPE_DATA, Ids({"Dn"}));
    }
    struct Result {
        bool accepted;
        std::string code;
        int id;
        bool all;
    };
    Result Update(const std::string& line) {
        Result r{false, "(none)", -1, true};
        r.accepted = engine.UpdateSettings(line, r.code, r.id, r.all);
        return r;
    }
    int IdOf(const std::string& code) { return Dictionary().FindByName(code)->GetID(); }
    KVComProp* Prop(const std::string& code, const std::string& id) { return Dictionary().FindProp(code, id); }
};

TEST_F(AnswersTest, TheCodeIsNormalisedBeforeItIsLookedUp) {
    struct Case {
        const char* line;
        const char* code;
        const char* command;
        const char* id;
        const char* value;
    } cases[] = {
        {"0xU,A=3", "XU", "XU", "A", "3"},    // the CRC form of a settings code
        {"0r1,Dn=5", "r1", "r1", "Dn", "5"},  // a CRC data code keeps its "r"
        {"0rU,I=30", "RU", "RU", "I", "30"},
        {"0XWU,I=4", "WU", "WU", "I", "4"},   // the extended form of "?XWU"
        {"0XU,M=P  \r\n", "XU", "XU", "M", "P"},  // trailing white space goes
    };
    for (const Case& c : cases) {
        const Result r = Update(c.line);
        EXPECT_TRUE(r.accepted) << c.line;
        EXPECT_EQ(r.code, c.code) << c.line;
        EXPECT_EQ(r.id, IdOf(c.command)) << c.line;
        EXPECT_EQ(Prop(c.command, c.id)->GetValue(), c.value) << c.line;
    }
}

TEST_F(AnswersTest, ValuesAreAdjustedByTheCommandType) {
    EXPECT_TRUE(Update("0R1,Dn=270D,Sm=3.4").accepted);
    EXPECT_EQ(Prop("R1", "Dn")->GetValue(), "270");
    EXPECT_EQ(Prop("R1", "Dn")->GetValue2(), "D");
    EXPECT_EQ(Prop("R1", "Sm")->GetValue(), "3.4");  // ends in a digit: kept whole
    EXPECT_EQ(Prop("R1", "Sm")->GetValue2(), "4");

    EXPECT_TRUE(Update("0WU,R=11110000&00000011").accepted);
    EXPECT_EQ(Prop("WU", "R")->GetValue(), "1111000000000011");
    EXPECT_TRUE(Update("0XF,f=1111111&01111111").accepted);  // 16 characters: kept as it is
    EXPECT_EQ(Prop("XF", "f")->GetValue(), "1111111&01111111");
}

TEST_F(AnswersTest, RejectedAnswers) {
    struct Case {
        const char* line;
        const char* code;  // the answered code as set
        bool known;
        const char* stored;  // ("XU", "A") afterwards
    } cases[] = {
        {",XU,A=1", "(none)", false, ""},      // a comma first
        {"0", "(none)", false, ""},           // no code
        {"", "(none)", false, ""},
        {"0ZZ,A=1", "ZZ", false, ""},         // unknown command
        {"0XU,A=1,,M=P", "XU", true, "1"},    // an empty item ends the answer; what came before stays
        {"0XU,A=2,MP", "XU", true, "2"},      // an item without "="
        {"0XU,A=3,=P", "XU", true, "3"},
        {"0XU,", "XU", true, "3"},
    };
    for (const Case& c : cases) {
        const Result r = Update(c.line);
        EXPECT_FALSE(r.accepted) << c.line;
        EXPECT_EQ(r.code, c.code) << c.line;
        if (std::string(c.code) != "(none)") {
            EXPECT_EQ(r.id, c.known ? IdOf("XU") : 0) << c.line;
        }
        EXPECT_EQ(Prop("XU", "A")->GetValue(), c.stored) << c.line;
        EXPECT_EQ(Prop("XU", "M")->GetValue(), "") << c.line;
    }
    // Unknown properties and one-character items are skipped.
    EXPECT_TRUE(Update("0XU,Q=9,A,M=A").accepted);
    EXPECT_EQ(Prop("XU", "M")->GetValue(), "A");
}

TEST_F(AnswersTest, AllConfirmedOnlyWhenNoPropertyWaitsToBeSent) {
    engine.SetValue("WU", "I", "7", CHANGE_IF_DIFFERENT);
    engine.SetValue("WU", "A", "3", CHANGE_IF_DIFFERENT);
    Result r = Update("0WU,I=7");
    EXPECT_TRUE(r.accepted);
    EXPECT_FALSE(r.all);
    EXPECT_EQ(Prop("WU", "I")->GetState(), 0);
    r = Update("0WU,A=3");
    EXPECT_TRUE(r.all);
}

TEST_F(AnswersTest, OutsideFastModeTheDeviceValueIsTaken) {
    engine.SetValue("WF", "0", "1.00", CHANGE_IF_DIFFERENT);
    EXPECT_TRUE(Update("0WF,0=1.50").accepted);
    EXPECT_EQ(Prop("WF", "0")->GetValue(), "1.50");
}

TEST_F(AnswersTest, InFastModeTheReadBackIsCheckedWithinTheTolerance) {
    engine.SetFastMode(1);
    struct Case {
        const char* id;
        const char* written;
        const char* returned;
        bool accepted;
    } cases[] = {
        {"0", "1.00", "1.01", true},  // 0.02
        {"0", "1.00", "0.98", true},  // the edge belongs to it
        {"0", "1.00", "1.02", true},
        {"0", "1.00", "1.03", false},
        {"a", "10", "10.5", true},    // 0.5
        {"a", "10", "9.4", false},
    };
    for (const Case& c : cases) {
        engine.SetValue("WF", c.id, c.written, CHANGE_ALWAYS);
        EXPECT_EQ(Update(std::string("0WF,") + c.id + "=" + c.returned).accepted, c.accepted) << c.returned;
        EXPECT_EQ(Prop("WF", c.id)->GetValue(), c.accepted ? c.returned : c.written) << c.returned;
    }
    // Tolerance 0 compares texts; after a mismatch nothing more is stored.
    engine.SetValue("XU", "I", "1", CHANGE_ALWAYS);
    engine.SetValue("XU", "M", "P", CHANGE_ALWAYS);
    EXPECT_FALSE(Update("0XU,I=1.0,M=P,A=5").accepted);
    EXPECT_EQ(Prop("XU", "I")->GetValue(), "1");
    EXPECT_EQ(Prop("XU", "A")->GetValue(), "");
    // Not written: taken as it comes.
    EXPECT_TRUE(Update("0RU,I=60").accepted);
}

TEST_F(AnswersTest, ACompleteFactoryAnswerSetsTheDeviceId) {
    EXPECT_TRUE(Update("0XF,n=G4340057,f=1111111111111111").all);
    EXPECT_EQ(engine.GetDeviceId(), "0057");
}

TEST(Tolerance, ByCommandAndProperty) {
    struct Case {
        const char* code;
        const char* id;
        double tolerance;
    } cases[] = {
        {"WF", "3", 0.02}, {"WF", "y", 0.5}, {"WF", "s", 1.0}, {"WF", "q", 0},  {"RF", "p", 0.02},
        {"SF", "h", 0.2},  {"IB", "X", 1.0}, {"IS", "N", 1.0}, {"IU", "E", 0.3}, {"IU", "X", 0},
        {"XU", "A", 0},    {"WF", "01", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KVComFile::GetTolerance(c.code, c.id), c.tolerance) << c.code << c.id;
}

}  // namespace

namespace {

// What a settings answer's value must read as, by the shipped dictionary's
// properties: a value garbled on the line mostly falls outside its form.
class ValueFormsTest : public EngineTest {
protected:
    void SetUp() override { engine.LoadDictionary(build_paths::ShippedDictionary()); }
    bool Reads(const std::string& code, const std::string& id, const std::string& value) {
        return ReadsAsItsForm(code, *Dictionary().FindProp(code, id), value);
    }
};

TEST_F(ValueFormsTest, AGarbledValueMostlyFallsOutsideItsForm) {
    struct Case {
        const char *code, *id, *value;
        bool reads;
    } cases[] = {
        {"RU", "I", "60", true},   {"RU", "I", "6 ", false},  {"RU", "I", "6p", false}, {"RU", "I", "7200", true},
        {"RU", "I", "", true},     {"RU", "I", "61", true},   // a digit garbled into another: no form tells
        {"WU", "D", "-90", true},  {"SF", "t", "2.5", true},  {"SF", "t", "2.5\x10", false},
        {"XU", "M", "P", true},    {"XU", "M", "L", false},   {"XU", "B", "19200", true}, {"XU", "B", "1920O", false},
        {"XU", "L", "A", false},   {"XU", "L", "20", true},   // whole-number choices take any whole number
        {"XU", "A", "0", true},    {"XU", "A", "&", false},   {"RU", "S", "M", true},     {"RU", "S", "E", false},
        {"WU", "R", "11111100&01001000", true},               {"WU", "R", "1111110001001000", true},
        {"WU", "R", "1111110!01001000", false},               {"XF", "f", "111111111", true},
        {"XF", "n", "U3451234", true},                        {"XF", "n", "U345\xB1" "234", false},
        {"XU", "N", "KVR536", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Reads(c.code, c.id, c.value), c.reads) << c.code << "," << c.id << "=" << c.value;
}

// A settings answer with a value out of its form is not taken, none of its
// values; a data message is not judged so.
TEST_F(ValueFormsTest, ASettingsAnswerWithAValueOutOfItsFormIsNotTaken) {
    std::string code;
    int id = 0;
    bool all = false;
    ASSERT_TRUE(engine.UpdateSettings("0RU,I=60,M=T", code, id, all));
    EXPECT_FALSE(engine.UpdateSettings("0RU,M=C,I=6 ,U=I", code, id, all));
    EXPECT_EQ(engine.GetValue("RU", "I"), "60");
    EXPECT_EQ(engine.GetValue("RU", "M"), "T");
    EXPECT_TRUE(engine.UpdateSettings("0R2,Ta=2p.5C", code, id, all));
}

}  // namespace
