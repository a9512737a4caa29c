// NMEA messages: XDR transducers into the groups, the wind sentence, and
// the records that they release.
#include "data_fixture.h"

namespace {

// "$" + body + "*" + its checksum.
std::string Nmea(const std::string& body) {
    // CalcNmeaChecksum gets the text from the "$" up to and including the "*". The checksum comes
    // from the engine itself, so these tests show how a checksum is checked, not that its
    // calculation is right.
    const std::string sentence = "$" + body + "*";
    return sentence + KVComFile::CalcNmeaChecksum(sentence);
}

// Gives the engine the XDR groups, MWV and R0 with the address "0", where a transducer's name
// equals its relative number. The tests feed sentences to the parser directly, and view records
// the notices of released records.
class NmeaTest : public ParserTest {
protected:
    void SetUp() override {
        ParserTest::SetUp();
        AddCommand(Dictionary(), "XDRW", 0, Ids({"A0", "S0", "S1"}));
        AddCommand(Dictionary(), "XDRP", 0, Ids({"C0", "H0", "P0"}));
        AddCommand(Dictionary(), "XDRR", 0, Ids({"V0", "Z0"}));
        AddCommand(Dictionary(), "XDRA", 0, Ids({"G0", "G1", "G2"}));
        AddCommand(Dictionary(), "XDRS", 0, Ids({"C2", "U0"}));
        AddCommand(Dictionary(), "MWV", 0, Ids({"A", "S", "SU", "T"}));
        AddCommand(Dictionary(), "R0", 2);
        engine.SetAddress("0");
        engine.SetProtocol("N");
    }
    RecorderWnd view;
};

// The address is a number to subtract from the name: digits count from 0, capitals from 10 and
// small letters from 36. Thus "A" with the name 12, "a" with 38 and "5" with 7 all give C2.
TEST_F(NmeaTest, TransducerNamesAreOffsetByTheAddress) {
    struct Case {
        const char* address;
        const char* name;
        const char* code;
        const char* id;
    } cases[] = {
        {"0", "0", "XDRP", "C0"},
        {"1", "1", "XDRP", "C0"},
        {"A", "12", "XDRS", "C2"},
        {"a", "38", "XDRS", "C2"},
        {"5", "7", "XDRS", "C2"},
    };
    for (const Case& c : cases) {
        engine.SetAddress(c.address);
        // C0 and C2 are used again by later rows without being cleared. Distinct values such as
        // "212" for the name 12 keep a row from passing on what an earlier row stored.
        const std::string value = std::string("2") + c.name;  // a value of its own per case
        ASSERT_TRUE(engine.ParseXdr(Nmea("WIXDR,C," + value + ",C," + c.name))) << c.address;
        EXPECT_EQ(Value(c.code, c.id), value) << c.address << " " << c.name;
        EXPECT_EQ(Value2(c.code, c.id), "C");
    }
}

TEST_F(NmeaTest, ParseXdrStoresEveryKnownTransducer) {
    // X is no known transducer. It is passed over, and the temperature after it is still stored,
    // so an unknown group of four neither ends the parse nor makes it fail.
    ASSERT_TRUE(engine.ParseXdr(Nmea("WIXDR,C,21.5,C,0,H,45.1,P,0,P,1.0125,B,0,X,1,Y,0,C,30.1,C,3")));
    EXPECT_EQ(Value("XDRP", "C0"), "21.5");
    EXPECT_EQ(Value("XDRP", "H0"), "45.1");
    EXPECT_EQ(Value2("XDRP", "H0"), "P");
    EXPECT_EQ(Value("XDRP", "P0"), "1.0125");
    EXPECT_EQ(Value("XDRA", "G1"), "30.1");  // a temperature with the id 3 is the analog input G1
    EXPECT_EQ(Value2("XDRA", "G1"), "C");
    EXPECT_TRUE(Logged("XDRP==C0:C0 description=21.5 C"));
}

TEST_F(NmeaTest, AWrongChecksumStoresNothing) {
    std::string sentence = Nmea("WIXDR,C,21.5,C,0");
    // The last digit is replaced by one that surely differs: a '0' becomes '1' and anything else
    // becomes '0'.
    sentence.back() = sentence.back() == '0' ? '1' : '0';
    EXPECT_FALSE(engine.ParseXdr(sentence));
    EXPECT_EQ(Value("XDRP", "C0"), "");
    EXPECT_FALSE(engine.ParseMwv("$WIMWV,123,R,4.5,M,A*00"));
    EXPECT_EQ(Value("MWV", "A"), "");
    // ParseXdrByType answers a wrong checksum with nullptr, the same answer it gives when no
    // transducer belongs to a group.
    EXPECT_EQ(engine.ParseXdrByType(sentence), nullptr);
    // These lines have no room for a body and a checksum. Both parsers have to refuse them instead
    // of taking positions from a '$' or '*' that may not be there.
    for (const char* shortLine : {"", "$", "*"}) {
        EXPECT_FALSE(engine.ParseXdr(shortLine));
        EXPECT_FALSE(engine.ParseMwv(shortLine));
    }
}

TEST_F(NmeaTest, ClassifyXdrByTheGroupsItsTransducersBelongTo) {
    struct Case {
        const char* body;
        // 1 to 5 stand for XDRW, XDRP, XDRR, XDRA and XDRS, 6 for transducers of more than one
        // group and 0 for none. C and P both belong to XDRP and give 2, while A with C spans two
        // groups and gives 6.
        int kind;
    } cases[] = {
        {"WIXDR,A,123,D,0,S,4.5,M,0", 1},
        {"WIXDR,C,21.5,C,0,P,1.01,B,0", 2},
        {"WIXDR,V,0.5,M,0", 3},
        {"WIXDR,G,1.2,N,0", 4},
        {"WIXDR,C,30.1,C,3", 4},             // through G1
        {"WIXDR,U,12.1,V,0", 5},
        {"WIXDR,A,123,D,0,C,21.5,C,0", 6},
        {"WIXDR,X,1,Y,0", 0},
        {"WIXDR", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(engine.ClassifyXdr(Nmea(c.body)), c.kind) << c.body;
    EXPECT_TRUE(Logged("XDR message =6."));
}

TEST_F(NmeaTest, TheWindSentence) {
    ASSERT_TRUE(engine.ParseMwv(Nmea("WIMWV,123,R,4.5,M,A")));
    EXPECT_EQ(Value("MWV", "A"), "123");
    EXPECT_EQ(Value("MWV", "S"), "4.5");
    // The unit is kept twice, as the second value of S and as SU. T takes everything after the
    // speed, here "M,A".
    EXPECT_EQ(Value2("MWV", "S"), "M");
    EXPECT_EQ(Value("MWV", "SU"), "M");
    EXPECT_EQ(Value("MWV", "T"), "M,A");
}

TEST_F(NmeaTest, ReleasesTheRecordsOfTheGroupAlone) {
    Waiting(view, "XDRP");
    Waiting(view, "XDRW");
    engine.MessageInNmea(Nmea("WIXDR,C,21.5,C,0,P,1.01,B,0"));
    // The comparison is with the whole list of notices, so a release of the waiting XDRW would
    // fail here.
    EXPECT_EQ(view.got, (std::vector<RecorderWnd::Entry>{Done(IdOf("XDRP"))}));
    EXPECT_EQ(Value("XDRP", "C0"), "21.5");
}

TEST_F(NmeaTest, ACompositeSentenceWithoutTheCompositeFlagIsSkipped) {
    Waiting(view, "XDRP");
    Waiting(view, "XDRW");
    engine.MessageInNmea(Nmea("WIXDR,A,123,D,0,C,21.5,C,0"));
    EXPECT_TRUE(view.got.empty());
    // The sentence is skipped before anything is stored: its checksum is right and C0 is known,
    // yet the value stays empty.
    EXPECT_EQ(Value("XDRP", "C0"), "");
    EXPECT_TRUE(Logged("Skip composite message."));
}

TEST_F(NmeaTest, ACompositeSentenceReleasesEveryGroupAndR0) {
    engine.SetComposite(true);
    // The records are queued in the reverse of the order expected below, so a release in the order
    // of the queue would fail. MWV and R0 are released too, although the sentence holds no
    // transducer of theirs.
    for (const char* key : {"R0", "MWV", "XDRS", "XDRA", "XDRR", "XDRP", "XDRW"}) Waiting(view, key, OMK_POLL_AUTO);
    engine.MessageInNmea(Nmea("WIXDR,A,123,D,0,C,21.5,C,0"));
    std::vector<RecorderWnd::Entry> expected;
    for (const char* key : {"XDRW", "XDRP", "XDRR", "XDRA", "XDRS", "MWV", "R0"}) expected.push_back(Done(IdOf(key)));
    EXPECT_EQ(view.got, expected);
    EXPECT_EQ(Value("XDRW", "A0"), "123");
    EXPECT_TRUE(Logged("Composite auto message R0."));

    // A single group with the composite flag is stored and releases nothing.
    view.got.clear();
    engine.MessageInNmea(Nmea("WIXDR,C,22.5,C,0"));
    EXPECT_TRUE(view.got.empty());
    EXPECT_EQ(Value("XDRP", "C0"), "22.5");
}

TEST_F(NmeaTest, OtherSentences) {
    Waiting(view, "MWV");
    std::string bad = Nmea("WIMWV,1,R,2,M,A");
    bad.back() = bad.back() == '0' ? '1' : '0';
    // The wrong checksum must leave the MWV record waiting, because the correct sentence that
    // follows is expected to release that same record.
    engine.MessageInNmea(bad);
    EXPECT_TRUE(view.got.empty());
    engine.MessageInNmea(Nmea("WIMWV,1,R,2,M,A"));
    EXPECT_EQ(view.got, (std::vector<RecorderWnd::Entry>{Done(IdOf("MWV"))}));
    EXPECT_TRUE(Logged("Parse WIMWV"));

    view.got.clear();
    // A text sentence, an unknown type, a cut-off start and an empty line: none of them releases
    // anything, and the text sentence goes whole into the log.
    engine.MessageInNmea(Nmea("WITXT,01,01,01,Start-up"));
    engine.MessageInNmea(Nmea("WIXYZ,1"));
    engine.MessageInNmea("$WI");
    engine.MessageInNmea("");
    EXPECT_TRUE(view.got.empty());
    EXPECT_TRUE(Logged(Nmea("WITXT,01,01,01,Start-up")));
}

TEST_F(NmeaTest, ParseXdrByTypeChoosesTheGroupOfTheFirstTransducer) {
    struct Case {
        const char* body;
        const char* group;  // nullptr: none
    } cases[] = {
        {"WIXDR,A,123,D,0", "XDRW"},
        {"WIXDR,S,4.5,M,0", "XDRW"},
        {"WIXDR,C,21.5,C,0", "XDRP"},
        {"WIXDR,H,45,P,0", "XDRP"},
        {"WIXDR,P,1.01,B,0", "XDRP"},
        {"WIXDR,V,0.5,M,0", "XDRR"},
        {"WIXDR,Z,0,s,0", "XDRR"},
        {"WIXDR,R,0.1,M,0", "XDRR"},
        {"WIXDR,G,1.2,N,0", "XDRA"},
        {"WIXDR,C,30.1,C,4,G,1.2,N,0", "XDRA"},
        {"WIXDR,U,12.1,V,0", "XDRS"},
        {"WIXDR,X,1,Y,0", nullptr},
        {"WIXDR", nullptr},
    };
    for (const Case& c : cases) {
        const KVComCommand* group = engine.ParseXdrByType(Nmea(c.body));
        // A missing group is compared as the text "none", so a row without a group fails with a
        // readable message instead of a null pointer being followed.
        EXPECT_EQ(group ? group->GetName() : "none", c.group ? c.group : "none") << c.body;
    }
    // The first temperature of an analog sentence is the input G + (id - 2).
    EXPECT_EQ(Value("XDRA", "G2"), "30.1");
    EXPECT_EQ(Value("XDRA", "G0"), "1.2");
    // The 30.1 of the analog sentence came later than this 21.5 and is a temperature as well. C0
    // still holds 21.5, so the id 4 sent it to XDRA only.
    EXPECT_EQ(Value("XDRP", "C0"), "21.5");
    // This parser logs the value under the transducer's type, "C==", where ParseXdr logs it under
    // the group, "XDRP==".
    EXPECT_TRUE(Logged("C==C0:C0 description=21.5 C"));
}

TEST_F(NmeaTest, ParseXdrByTypeWithTheCompositeFlagStoresOnlyForR0) {
    engine.SetComposite(true);
    const KVComCommand* group = engine.ParseXdrByType(Nmea("WIXDR,C,21.5,C,0"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetName(), "XDRP");
    // The group is still recognised and returned, but its value is not stored. MessageInNmea
    // differs here: with the same flag it stores a sentence of a single group.
    EXPECT_EQ(Value("XDRP", "C0"), "");
}

}  // namespace
