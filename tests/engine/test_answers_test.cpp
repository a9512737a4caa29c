// Test-mode answers: the readings of one sensor into WT, PT, RT or AT, told
// to the "TR" listener.
#include "data_fixture.h"

namespace {

// Gives the parser a dictionary holding XU and the four lists, address 0 and protocol T. The tests
// put a selection into the T value of XU, feed a line to ParseTestAnswer and read back the lists,
// the returned id and what the listener got.
class TestAnswerTest : public ParserTest {
protected:
    void SetUp() override {
        ParserTest::SetUp();
        AddCommand(Dictionary(), "XU", 1, Ids({"A", "T"}));
        AddList("WT", "W", 24);
        AddList("PT", "P", 8);
        AddList("RT", "R", 8);
        AddList("AT", "A", 6);
        engine.SetAddress("0");
        engine.SetProtocol("T");
    }
    // Numbers the properties from 1: AddList("AT", "A", 6) makes A1 to A6. The count matters to
    // the tests, because the last property is treated differently from those before it.
    void AddList(const std::string& code, const std::string& prefix, int count) {
        PropSpec props;
        for (int i = 1; i <= count; ++i) props.emplace_back(prefix + std::to_string(i), -1);
        AddCommand(Dictionary(), code, 0, props);
    }
    COutMessage* Listen() { return engine.GetQueue().AddMessage("TEST", listener.Handle(), 5, OMK_LISTEN, 0, "TR"); }
    RecorderWnd listener;
};

using Strings = std::vector<std::string>;

// Both ends are included: Numbers(2, 4) gives "2", "3", "4". The list is empty if from is greater
// than to.
Strings Numbers(int from, int to) {
    Strings numbers;
    for (int i = from; i <= to; ++i) numbers.push_back(std::to_string(i));
    return numbers;
}

// Starts with "0", the address that SetUp gives the engine, so {"5", "6"} becomes "0,5,6".
std::string Line(const Strings& fields) {
    std::string line = "0";
    for (const std::string& field : fields) line += "," + field;
    return line;
}

TEST_F(TestAnswerTest, FieldsFillTheListOfTheTestSelection) {
    struct Case {
        const char* selection;
        std::string line;
        const char* code;
        Strings values;
    } cases[] = {
        {"1", Line(Numbers(1, 24)), "WT", Numbers(1, 24)},
        {"4", Line(Numbers(1, 8)), "PT", Numbers(1, 8)},      // P8 is the eighth field
        {"4", Line(Numbers(1, 9)), "PT", Numbers(1, 8)},      // and the surplus is ignored
        {"8", Line(Numbers(1, 8)), "RT", Numbers(1, 8)},
        {"16", Line(Numbers(1, 8)), "AT", {"1", "2", "3", "4", "5", "6,7,8"}},  // A6 takes the rest
    };
    // The rows share one engine, so a row starts with the lists as earlier rows left them.
    for (const Case& c : cases) {
        engine.SetValue("XU", "T", c.selection, 0);
        int id = -1;
        EXPECT_TRUE(engine.ParseTestAnswer(c.line, id));
        EXPECT_EQ(id, IdOf(c.code)) << c.selection;
        EXPECT_EQ(Values(c.code), c.values) << c.line;
    }
}

TEST_F(TestAnswerTest, MissingFieldsAreEmptyAndTheLastTakesWhatRemains) {
    engine.SetValue("XU", "T", "1", 0);
    int id = 0;
    engine.ParseTestAnswer("0,5,6,7", id);
    // With three fields for 24 places, "5" and "6" go to W1 and W2, and the final "7" goes to W24
    // at index 23, not to W3.
    Strings expected(24, "");
    expected[0] = "5";
    expected[1] = "6";
    expected[23] = "7";
    EXPECT_EQ(Values("WT"), expected);

    engine.SetValue("XU", "T", "4", 0);
    engine.ParseTestAnswer("0,5,6,7", id);
    EXPECT_EQ(Values("PT"), (Strings{"5", "6", "", "", "", "", "", "7"}));
}

TEST_F(TestAnswerTest, StoredValuesAreMarkedChangedOnlyWhenTheyDiffer) {
    engine.SetValue("XU", "T", "16", 0);
    int id = 0;
    engine.ParseTestAnswer("0,1,2,3,4,5,6", id);
    // The first line marked A1 as changed. Clearing the mark lets the next check show that storing
    // the same "1" again does not set it.
    Dictionary().FindProp("AT", "A1")->SetState(0);
    engine.ParseTestAnswer("0,1,9,3,4,5,6", id);
    EXPECT_EQ(Dictionary().FindProp("AT", "A1")->GetState(), 0);
    EXPECT_EQ(Dictionary().FindProp("AT", "A2")->GetState(), 1);
}

TEST_F(TestAnswerTest, TheListenerIsToldAndStays) {
    // The record is read again after two answers, so the queue has to keep it alive and unaltered
    // through both.
    COutMessage* record = Listen();
    engine.SetValue("XU", "T", "8", 0);
    int id = 0;
    engine.ParseTestAnswer(Line(Numbers(1, 8)), id);
    engine.ParseTestAnswer(Line(Numbers(2, 9)), id);
    EXPECT_EQ(listener.got, (std::vector<RecorderWnd::Entry>{Done(IdOf("RT")), Done(IdOf("RT"))}));
    EXPECT_EQ(record->GetKey(), "TR");
    EXPECT_EQ(record->GetKind(), OMK_LISTEN);
}

TEST_F(TestAnswerTest, OtherSelectionsStoreNothingAndTellNobody) {
    Listen();
    // "01" equals 1 as a number but still selects no list, so the selection is matched as text.
    for (const char* selection : {"32", "", "2", "01"}) {
        engine.SetValue("XU", "T", selection, 0);
        // Starts at -1 so that the 0 expected below must have been written by the parser.
        int id = -1;
        EXPECT_TRUE(engine.ParseTestAnswer("0,1,2,3", id));
        EXPECT_EQ(id, 0);
    }
    EXPECT_TRUE(listener.got.empty());
    for (const char* code : {"WT", "PT", "RT", "AT"})
        for (const std::string& value : Values(code)) EXPECT_EQ(value, "") << code;
}

TEST_F(TestAnswerTest, WithoutListenerTheValuesAreStillStored) {
    // Listen is not called here; the id still names AT, so it does not depend on anyone being
    // told.
    engine.SetValue("XU", "T", "16", 0);
    int id = 0;
    engine.ParseTestAnswer("0,1,2,3,4,5,6", id);
    EXPECT_EQ(Values("AT"), Numbers(1, 6));
    EXPECT_EQ(id, IdOf("AT"));
}

}  // namespace
