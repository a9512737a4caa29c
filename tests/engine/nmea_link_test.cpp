// Against the simulator in the NMEA modes: transducer and wind sentences
// stored into their groups, a wrong checksum, the composite sentence.
#include "data_link_fixture.h"

namespace {

// The value of the transducer type,<value>,unit,name in the last XDR
// sentence that carries it; "" when none does.
std::string TransducerValue(const std::vector<std::string>& lines, const std::string& type, const std::string& name) {
    // The search runs from the newest line backwards, so a value sent again later wins over an
    // earlier one.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->rfind("$WIXDR,", 0) != 0) continue;
        // The 7 is the length of "$WIXDR,", and the length stops the text before the '*'. A
        // sentence "$WIXDR,C,21.5,C,0*" with its checksum leaves "C,21.5,C,0".
        std::string body = it->substr(7, it->find('*') - 7);
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t comma; (comma = body.find(',', start)) != std::string::npos; start = comma + 1)
            fields.push_back(body.substr(start, comma - start));
        // The loop adds a field at each comma, so the text after the last comma is still to be
        // added. Without it the last transducer would lack its name.
        fields.push_back(body.substr(start));
        // Transducers come in fours: type, value, unit, name. With "C,21.5,C,0" a search for type
        // C and name 0 returns field 1, "21.5". The bound i + 3 leaves out an incomplete group at
        // the end.
        for (size_t i = 0; i + 3 < fields.size(); i += 4)
            if (fields[i] == type && fields[i + 3] == name) return fields[i + 1];
    }
    return "";
}

class NmeaLinkTest : public DataLinkTest {};

TEST_F(NmeaLinkTest, PolledTransducersLandInTheirGroups) {
    Connect(Mode('Q', '2'));
    const char* const groups[] = {"XDRW", "XDRP", "XDRR", "XDRA", "XDRS"};
    for (const char* group : groups) Queue(group);
    for (const char* group : groups) ASSERT_TRUE(RunUntilDone(group)) << group;
    // Each of the five groups sends the same general XDR query, so five queued groups make five
    // equal requests.
    EXPECT_EQ(CountOf(Received(), "$--WIQ,XDR*2D"), 5);

    // The names carry the address 2; the keys are the relative ids.
    struct Case {
        const char* group;
        const char* id;
        const char* type;
        // The name is the relative number plus the address 2: A1 is sent as "3" and C2 as "4". G1
        // comes as a temperature with the relative number 3, hence type C and name "5".
        const char* name;
    } cases[] = {
        {"XDRW", "A1", "A", "3"}, {"XDRW", "S1", "S", "3"}, {"XDRP", "C0", "C", "2"}, {"XDRP", "P0", "P", "2"},
        {"XDRP", "H0", "H", "2"}, {"XDRR", "V0", "V", "2"}, {"XDRA", "G0", "G", "2"}, {"XDRA", "G1", "C", "5"},
        {"XDRS", "C2", "C", "4"}, {"XDRS", "U0", "U", "2"},
    };
    for (const Case& c : cases) {
        const std::string sent = TransducerValue(driver->lines, c.type, c.name);
        // An empty text means that no such transducer was sent. Without this check it would equal
        // a value that was never stored, and the row would pass.
        ASSERT_FALSE(sent.empty()) << c.group << " " << c.id;
        EXPECT_EQ(Value(c.group, c.id), sent) << c.group << " " << c.id;
    }
    EXPECT_EQ(engine->GetValue2("XDRP", "C0"), "C");
}

TEST_F(NmeaLinkTest, AWrongChecksumStoresNothingAndTheQueryIsRepeated) {
    Connect(Mode('Q'));
    Script([](SimDevice& d, int64_t) { d.CorruptNextCheck(); });  // the wind sentence comes first
    Queue("XDRW");
    // The wait is for the line itself, not for the command's end, because the spoiled sentence
    // does not release the record. The 100 ms after it let the other sentences of the answer come
    // in.
    ASSERT_TRUE(RunUntil([&] { return !LastLine("$WIXDR,A,").empty(); }, 3000));
    plat::RunFor(100);
    EXPECT_EQ(Value("XDRW", "A1"), "");
    EXPECT_EQ(DoneCount("XDRW"), 0);
    EXPECT_NE(Value("XDRP", "C0"), "");  // the other sentences of the answer were right

    ASSERT_TRUE(RunUntilDone("XDRW"));
    // Two queries in all: the first one and its repeat, which brought the wind sentence with a
    // right checksum.
    EXPECT_EQ(CountOf(Received(), "$--WIQ,XDR*2D"), 2);
    EXPECT_EQ(Value("XDRW", "A1"), TransducerValue(driver->lines, "A", "1"));
}

TEST_F(NmeaLinkTest, TheWindSentence) {
    Connect(Mode('Q'));
    Queue("MWV");
    ASSERT_TRUE(RunUntilDone("MWV", 3000));
    EXPECT_EQ(Received().back(), "$--WIQ,MWV*2F");
    const std::string line = LastLine("$WIMWV,");
    // With "123,R,4.5,M,A" the ",R," is found at 3, so A is "123" and the rest is "4.5,M,A". From
    // that S is "4.5", T is "M,A" and SU is the "M" that begins T.
    const std::string fields = line.substr(7, line.find('*') - 7);  // angle,R,speed,unit,A
    const size_t r = fields.find(",R,");
    ASSERT_NE(r, std::string::npos) << line;
    EXPECT_EQ(Value("MWV", "A"), fields.substr(0, r));
    const std::string rest = fields.substr(r + 3);
    EXPECT_EQ(Value("MWV", "S"), rest.substr(0, rest.find(',')));
    EXPECT_EQ(Value("MWV", "T"), rest.substr(rest.find(',') + 1));
    EXPECT_EQ(Value("MWV", "SU"), Value("MWV", "T").substr(0, 1));
}

TEST_F(NmeaLinkTest, AutomaticSentencesReleaseTheirGroupsRecords) {
    Connect(Mode('N'));
    Queue("XDRW", OMK_POLL_AUTO, 5);
    Queue("XDRS", OMK_POLL_AUTO, 15);
    // Each group is queued once, yet XDRW has to be done three times: an automatic record stays in
    // the queue after its release and is released again by later sentences.
    ASSERT_TRUE(RunUntil([&] { return DoneCount("XDRW") >= 3 && DoneCount("XDRS") >= 1; }, 30000));
    EXPECT_EQ(Value("XDRW", "A1"), TransducerValue(driver->lines, "A", "1"));
    EXPECT_EQ(Value("XDRS", "U0"), TransducerValue(driver->lines, "U", "0"));
}

TEST_F(NmeaLinkTest, TheCompositeSentenceReleasesEveryGroupAndR0) {
    app.composite = 1;
    Connect(Mode('Q'), [](SimDevice& d, int64_t now) { d.SetValue("XU", "I", "5", now); });
    // XDRW is not queued here, yet its A1 is expected below: a composite sentence stores the
    // values of the groups it carries, whether or not a record waits for them.
    Queue("R0", OMK_POLL_AUTO, 5);
    Queue("XDRP", OMK_POLL_AUTO, 5);
    ASSERT_TRUE(RunUntil([&] { return DoneCount("R0") > 0 && DoneCount("XDRP") > 0; }, 15000));
    EXPECT_TRUE(Contains(ComLog(), "Composite auto message R0."));
    // The composite fields of the wind and PTU sensors (Dm, Sm; Pa, Ta, Ua).
    EXPECT_EQ(Value("XDRW", "A1"), TransducerValue(driver->lines, "A", "1"));
    EXPECT_EQ(Value("XDRP", "P0"), TransducerValue(driver->lines, "P", "0"));
    EXPECT_NE(Value("XDRP", "C0"), "");
}

}  // namespace
