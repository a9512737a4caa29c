// Data messages: the assignment-list form, the composite message and the
// SDI-12 data answers.
#include "data_fixture.h"

namespace {

TEST(AssignmentListTest, SplitsCodeAndItems) {
    using Items = std::vector<std::pair<std::string, std::string>>;
    // The code starts at the second character, after the address, and runs to the first comma, so
    // "0R1,Dn=12D" gives "R1" and the pair Dn, "12D". The unit letter is still attached here;
    // splitting it off is left to whoever stores the value. The length of an item is judged before
    // its "=": "x" is passed over, while "BC" breaks the list.
    struct Case {
        const char* line;
        const char* code;
        Items items;
        // Set when the list broke off early. The items before the break are still returned, so a
        // non-empty list does not mean that the whole line was read.
        bool malformed;
    } cases[] = {
        {"0R1,Dn=12D,Dm=3", "R1", {{"Dn", "12D"}, {"Dm", "3"}}, false},
        {"0XU,A=0 \t\r", "XU", {{"A", "0"}}, false},           // trailing white space goes
        {"0XU,A=a b", "XU", {{"A", "a b"}}, false},            // inner blanks stay
        {"0XU,A=,B=", "XU", {{"A", ""}, {"B", ""}}, false},    // empty values
        {"0XU,x,A=1", "XU", {{"A", "1"}}, false},              // one-character items are skipped
        {"0XU,A=1,", "XU", {{"A", "1"}}, false},               // a trailing comma adds nothing
        {"0XU,A=1,,B=2", "XU", {{"A", "1"}}, true},            // an empty item ends the list
        {"0XU,A=1,BC,D=2", "XU", {{"A", "1"}}, true},          // an item without "="
        {"0XU,=1", "XU", {}, true},                            // "=" at the first character
        {"0XU,A=x=y", "XU", {{"A", "x=y"}}, false},            // the first "=" splits
        {",XU,A=1", "", {}, true},                             // the first comma is the first character
        {"0XU", "XU", {}, false},                              // no comma: the code is the rest
        {"0", "", {}, false},
        {"", "", {}, false},
    };
    for (const Case& c : cases) {
        const AssignmentList list = SplitAssignmentList(c.line);
        EXPECT_EQ(list.code, c.code) << c.line;
        EXPECT_EQ(list.items, c.items) << c.line;
        EXPECT_EQ(list.malformed, c.malformed) << c.line;
    }
}

class CompositeTest : public ParserTest {
protected:
    void SetUp() override {
        ParserTest::SetUp();
        // R0 gets no properties: it lends the composite message its id, while the values go to R1
        // to R5. The same holds for r0 and the lower-case commands.
        AddCommand(Dictionary(), "R0", 2);
        AddCommand(Dictionary(), "R1", 2, {{"Dn", 1}, {"Sn", 4}});
        AddCommand(Dictionary(), "R2", 2, {{"Ta", 2}});
        AddCommand(Dictionary(), "R3", 2, {{"Rc", 1}});
        AddCommand(Dictionary(), "R4", 2, {{"Tr", 1}});
        AddCommand(Dictionary(), "R5", 2, {{"Th", 1}, {"Id", 5}});
        AddCommand(Dictionary(), "r0", 2);
        AddCommand(Dictionary(), "r1", 2, {{"Dn", 1}});
        AddCommand(Dictionary(), "r2", 2, {{"Ta", 2}});
    }
    // The results land in the fixture's members and carry over from one call to the next, which
    // lets a test see whether a rejected line wrote to them.
    bool Parse(const std::string& line) { return engine.ParseCompositeMessage(line, code, id, confirmed); }
    std::string code;
    // Starts at -1 because 0 is the answer for an unknown code; a 0 was therefore written by the
    // parser.
    int id = -1;
    bool confirmed = false;
};

TEST_F(CompositeTest, SpreadsTheItemsIntoTheSensorMessages) {
    // Items are matched by their name, not by their place in the line: Sn comes after Rc and still
    // reaches R1. Xx belongs to no command and is passed over without failing the line.
    ASSERT_TRUE(Parse("0R0,Dn=236D,Ta=21.5C,Rc=0.05M,Xx=9#,Sn=3.2M,Th=25.3C"));
    EXPECT_EQ(code, "R0");
    EXPECT_EQ(id, IdOf("R0"));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(Value("R1", "Dn"), "236");
    EXPECT_EQ(Value2("R1", "Dn"), "D");
    EXPECT_EQ(Value("R1", "Sn"), "3.2");
    EXPECT_EQ(Value("R2", "Ta"), "21.5");
    EXPECT_EQ(Value2("R2", "Ta"), "C");
    EXPECT_EQ(Value("R3", "Rc"), "0.05");
    EXPECT_EQ(Value2("R3", "Rc"), "M");
    EXPECT_EQ(Value("R5", "Th"), "25.3");  // the supervisor's fields too
    EXPECT_EQ(Value2("R5", "Th"), "C");
    EXPECT_EQ(Value("r1", "Dn"), "");  // the CRC forms are untouched
}

// An item without a unit letter keeps its last digit, as the same field of
// R1 to R5 does; the digit is its second value.
TEST_F(CompositeTest, AnItemWithoutAUnitLetterKeepsItsLastDigit) {
    // The second value is the last character whatever it is, but it is cut from the value only if
    // it is no digit: "236D" gives "236" and "D", "236" gives "236" and "6". An empty item leaves
    // both empty.
    ASSERT_TRUE(Parse("0R0,Dn=236,Id=0,Ta="));
    EXPECT_EQ(Value("R1", "Dn"), "236");
    EXPECT_EQ(Value2("R1", "Dn"), "6");
    EXPECT_EQ(Value("R5", "Id"), "0");
    EXPECT_EQ(Value("R2", "Ta"), "");
    EXPECT_EQ(Value2("R2", "Ta"), "");
    std::string answered;
    int commandId = 0;
    bool all = false;
    ASSERT_TRUE(engine.UpdateSettings("0R1,Dn=237", answered, commandId, all));  // its own message alike
    EXPECT_EQ(Value("R1", "Dn"), "237");
    EXPECT_EQ(Value2("R1", "Dn"), "7");
}

TEST_F(CompositeTest, TheCrcFormFillsTheCrcMessages) {
    // The line carries no CRC characters. The parser neither checks nor cuts them, so a caller
    // must remove them first, or they would be read as part of the last item.
    ASSERT_TRUE(Parse("0r0,Dn=10D,Ta=5C"));
    EXPECT_EQ(code, "r0");
    EXPECT_EQ(Value("r1", "Dn"), "10");
    EXPECT_EQ(Value("r2", "Ta"), "5");
    EXPECT_EQ(Value("R1", "Dn"), "");
}

TEST_F(CompositeTest, Rejections) {
    // A malformed item ends the line; what came before it stays stored.
    EXPECT_FALSE(Parse("0R0,Dn=7D,Ta,Rc=1M"));
    EXPECT_EQ(Value("R1", "Dn"), "7");
    EXPECT_EQ(Value("R3", "Rc"), "");
    EXPECT_EQ(Value("R2", "Ta"), "");

    // A code that the dictionary lacks stores nothing.
    EXPECT_FALSE(Parse("0R9,Dn=8D"));
    // The code is reported even though the line is refused, so the caller can name what was
    // answered; the id of 0 marks it as unknown.
    EXPECT_EQ(code, "R9");
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Value("R1", "Dn"), "7");

    // With nothing between the address and the comma, or no comma at all, there is no code to
    // report, and the output must keep what it held.
    code = "unchanged";
    EXPECT_FALSE(Parse("0,Dn=8D"));
    EXPECT_FALSE(Parse("0"));
    EXPECT_EQ(code, "unchanged");
    EXPECT_FALSE(confirmed);
}

class SdiDataTest : public ParserTest {
protected:
    void SetUp() override {
        ParserTest::SetUp();
        AddCommand(Dictionary(), "XF", 1, Ids({"f"}));
        AddCommand(Dictionary(), "WU", 1, Ids({"R"}));
        AddCommand(Dictionary(), "TU", 1, Ids({"R"}));
        AddCommand(Dictionary(), "RU", 1, Ids({"R"}));
        AddCommand(Dictionary(), "IU", 1, Ids({"R"}));
        engine.SetValue("XF", "f", "1111111111111111", 0);
        // In this mode a measurement is complete once the announced values have been fetched, over
        // several answers if need be.
        engine.SetProtocol("S");
        engine.SetAddress("0");
    }
    // Writes the selection, one character per parameter, where "1" means that the device sends it.
    // WU governs MC1, TU governs MC2, RU governs MC3 and IU governs MC4.
    void Select(const char* command, const char* selection) { engine.SetValue(command, "R", selection, 0); }
    using Strings = std::vector<std::string>;
    int id = -1;
};

TEST_F(SdiDataTest, ValuesFillTheSelectedParameters) {
    AddCommand(Dictionary(), "MC1", 2, {{"Dn", 1}, {"Dm", 2}, {"Dx", 3}, {"Sn", 4}});
    // A parameter at position n looks at character n, counted from 1. Here 1, 3 and 4 are set, so
    // the three values go to Dn, Dx and Sn in turn. A sign starts each value; the plus is dropped
    // and the minus kept.
    Select("WU", "1011100000000000");
    engine.SetAnnouncedValueCount(3);
    EXPECT_TRUE(engine.ParseSdiData("0+12.3-4.5+7", "MC1", id));
    EXPECT_EQ(id, IdOf("MC1"));
    EXPECT_EQ(Values("MC1"), (Strings{"12.3", "", "-4.5", "7"}));  // Dm is not selected
    EXPECT_EQ(engine.GetConsumedValueCount(), 0);
}

TEST_F(SdiDataTest, NineValuesInThreeAnswers) {
    PropSpec props;
    for (int i = 1; i <= 9; ++i) props.emplace_back("p" + std::to_string(i), i);
    AddCommand(Dictionary(), "MC1", 2, props);
    // With every character set, no parameter is skipped and p1 to p9 take the values in order.
    Select("WU", "1111111111111111");
    engine.SetAnnouncedValueCount(9);
    EXPECT_FALSE(engine.ParseSdiData("0+1+2+3", "MC1", id));
    EXPECT_EQ(engine.GetConsumedValueCount(), 3);
    EXPECT_FALSE(engine.ParseSdiData("0+4+5-6", "MC1", id));
    EXPECT_EQ(engine.GetConsumedValueCount(), 6);
    EXPECT_TRUE(engine.ParseSdiData("0+7+8+9", "MC1", id));
    EXPECT_EQ(Values("MC1"), (Strings{"1", "2", "3", "4", "5", "-6", "7", "8", "9"}));
    // Completion clears both the count and the request index, so the next measurement starts from
    // the first parameter and the first data request.
    EXPECT_EQ(engine.GetConsumedValueCount(), 0);
    EXPECT_EQ(engine.GetDataRequestIndex(), 0);
}

TEST_F(SdiDataTest, AnnouncedValuesBeyondTheParametersAreFetchedAndIgnored) {
    AddCommand(Dictionary(), "MC2", 2, {{"Pa", 1}, {"Ta", 2}});
    Select("TU", "1100000000000000");
    engine.SetAnnouncedValueCount(4);
    EXPECT_FALSE(engine.ParseSdiData("0+1000+21", "MC2", id));
    // The count already equals the announced 4 although two values have arrived, and the call
    // still returned false. The return value, not this count, tells whether another answer has to
    // be fetched.
    EXPECT_EQ(engine.GetConsumedValueCount(), 4);
    EXPECT_TRUE(engine.ParseSdiData("0+5+6", "MC2", id));
    EXPECT_EQ(Values("MC2"), (Strings{"1000", "21"}));
}

TEST_F(SdiDataTest, ContinuousMeasurementCompletesWithOneAnswer) {
    AddCommand(Dictionary(), "MC1", 2, {{"Dn", 1}, {"Dm", 2}, {"Dx", 3}});
    Select("WU", "1110000000000000");
    // Overrides the mode from SetUp. One value of nine announced would leave the measurement open
    // in mode "S"; here the answer ends it, and the selected Dm and Dx stay empty.
    engine.SetProtocol("R");
    engine.SetAnnouncedValueCount(9);
    EXPECT_TRUE(engine.ParseSdiData("0+1", "MC1", id));
    EXPECT_EQ(Values("MC1"), (Strings{"1", "", ""}));
    EXPECT_EQ(engine.GetConsumedValueCount(), 0);
}

TEST_F(SdiDataTest, AnswersWithoutValues) {
    AddCommand(Dictionary(), "MC1", 2, {{"Dn", 1}});
    Select("WU", "1000000000000000");
    engine.SetAnnouncedValueCount(3);
    for (const char* answer : {"0", ""}) {
        // Reset so that the 0 below is known to come from the call. An answer with the address
        // alone, or with nothing, ends the measurement despite the three announced values, so
        // nobody keeps waiting for them.
        id = -1;
        EXPECT_TRUE(engine.ParseSdiData(answer, "MC1", id)) << answer;
        EXPECT_EQ(id, 0);
        EXPECT_TRUE(engine.ParseSdiCompositeData(answer, "MC1", id)) << answer;
        EXPECT_EQ(id, 0);
    }
    EXPECT_EQ(Values("MC1"), (Strings{""}));
    // A key that the dictionary lacks ends the measurement as well.
    EXPECT_TRUE(engine.ParseSdiData("0+1", "MC3", id));
    EXPECT_EQ(id, 0);
}

TEST_F(SdiDataTest, LwTakesTheTemperatureOfTheAnalogMeasurement) {
    // Position -1 means that Lw has no value of its own in the answer. It copies Tr and uses up
    // nothing, so the second value still goes to Ra and two announced values suffice.
    AddCommand(Dictionary(), "MC4", 2, {{"Tr", 1}, {"Lw", -1}, {"Ra", 2}});
    Select("IU", "1100000000000000");
    engine.SetAnnouncedValueCount(2);
    EXPECT_TRUE(engine.ParseSdiData("0-3.5+120", "MC4", id));
    EXPECT_EQ(Values("MC4"), (Strings{"-3.5", "-3.5", "120"}));
}

TEST_F(SdiDataTest, CompositeDataFillTheCompositeParametersOfAllFour) {
    AddCommand(Dictionary(), "MC1", 2, {{"Dn", 1}, {"Sn", 4}});
    AddCommand(Dictionary(), "MC2", 2, {{"Ta", 2}});
    AddCommand(Dictionary(), "MC3", 2, {{"Rc", 1}});
    AddCommand(Dictionary(), "MC4", 2, {{"Tr", 1}, {"Lw", -1}});
    // The composite message uses the second half of the selection: position n looks at character 8
    // + n. Dn finds character 9 set; Sn finds character 12 clear, and its set character 4 counts
    // for MC1's own message.
    Select("WU", "1001000010000000");  // Dn in the composite message; Sn only in its own
    Select("TU", "0000000001000000");
    Select("RU", "0000000010000000");
    Select("IU", "0000000010000000");
    engine.SetComposite(true);
    // One each for Dn, Ta, Rc and Tr; Lw is not counted.
    engine.SetAnnouncedValueCount(4);

    // The values are dealt out from MC1 through MC4, whichever key is passed; the key decides the
    // id that is reported. Unlike in a single measurement, a parameter left without a value reads
    // "Missing" instead of staying empty.
    EXPECT_FALSE(engine.ParseSdiCompositeData("0+1-2+3", "MC1", id));
    EXPECT_EQ(id, IdOf("MC1"));
    EXPECT_EQ(engine.GetConsumedValueCount(), 3);
    EXPECT_EQ(Values("MC1"), (Strings{"1", "Missing"}));
    EXPECT_EQ(Values("MC2"), (Strings{"-2"}));
    EXPECT_EQ(Values("MC3"), (Strings{"3"}));
    EXPECT_EQ(Values("MC4"), (Strings{"Missing", "Missing"}));  // no value left; Lw holds Tr

    // The count of 3 makes this answer resume at the fourth selected parameter, Tr. Without it, 9
    // would overwrite Dn.
    EXPECT_TRUE(engine.ParseSdiCompositeData("0+9", "MC1", id));
    EXPECT_EQ(Values("MC1"), (Strings{"1", "Missing"}));
    EXPECT_EQ(Values("MC2"), (Strings{"-2"}));
    EXPECT_EQ(Values("MC4"), (Strings{"9", "9"}));
    EXPECT_EQ(engine.GetConsumedValueCount(), 0);
}

}  // namespace
