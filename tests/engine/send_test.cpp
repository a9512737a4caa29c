// Request building and queueing.
#include <cstdio>

#include "engine_fixture.h"

namespace {

// Checks how polls and changed settings become request text, from the dictionary through the queue
// to the form written on the line. Tests mark properties as changed, call SendSettings or
// QueueCommand and read the queue back; RequestWriteText then gives the written form. Nothing
// answers here, so properties stay marked after sending, and a test that sends again clears the
// states it no longer wants. The recorder window shows whether a call notified its caller at once
// instead of queueing.
class SendTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AddCommand(Dictionary(), "XU", 1, Ids({"A", "B", "C", "D", "L", "M", "N", "P", "S"}));
        AddCommand(Dictionary(), "XF", 1, Ids({"n", "i", "o", "c", "f"}));
        AddCommand(Dictionary(), "WU", 1, Ids({"A", "D", "F", "G", "I", "N", "U"}));
        AddCommand(Dictionary(), "R1", 2, {{"Dn", 1}});
        AddCommand(Dictionary(), "r1", 2, {{"Dn", 1}});
        AddCommand(Dictionary(), "R2", 2, {{"Pa", 1}});
        AddCommand(Dictionary(), "IA", 1, Ids({"G", "L", "M"}));
        AddCommand(Dictionary(), "xU", 1, Ids({"A", "B", "C", "D", "L", "M"}));  // a settings code in CRC form
        engine.SetProtocol("P");
        engine.SetAddress("0");
    }
    // State 2 marks the values as changed, which makes SendSettings assign them. Values that a
    // test writes with state 0 are only background, such as the serial number behind the device
    // id.
    void Change(const std::string& code, std::initializer_list<std::pair<const char*, std::string>> values) {
        for (const auto& [id, value] : values) engine.SetValue(code, id, value, 2);
    }
    // The CRC comes from the engine itself, so these tests check where it is placed and not how it
    // is calculated.
    std::string Crc(const std::string& text) { return engine.CalcCrc(text); }
    RecorderWnd dialog;
};

// The CRC follows the case of the code, not of the protocol letter: under "p" the code "r1" gets
// one and "R1" does not. An empty or unknown protocol ends its requests with "!" just as "S" and
// "R" do. The composite flag shortens "MC1" to "?M!" or "?R!", while "MC2" keeps its number.
TEST_F(SendTest, RequestTextsForEveryProtocol) {
    struct Case {
        const char* protocol;
        const char* address;
        bool composite;
        const char* code;
        std::string text;
    } cases[] = {
        {"P", "0", false, "XU", "?XU\r\n"},
        {"p", "0", false, "r1", "?r1" + Crc("?r1") + "\r\n"},
        {"p", "0", false, "R1", "?R1\r\n"},           // upper case: no CRC
        {"a", "0", false, "r0", "?r0" + Crc("?r0") + "\r\n"},
        {"A", "0", false, "R1", "?R1\r\n"},
        {"N", "0", false, "XU", "?XU\r\n"},
        {"Q", "0", false, "XDRP", "?XDRP\r\n"},
        {"T", "0", false, "XU", "?XU\r\n"},
        {"", "", false, "XU", "?XU!"},                // no protocol known yet
        {"Z", "0", false, "XU", "?XU!"},              // an unknown letter
        {"S", "0", false, "XU", "?XU!"},
        {"S", "0", false, "MC1", "?MC1!"},
        {"S", "0", true, "MC1", "?M!"},               // composite measurement
        {"S", "0", true, "MC2", "?MC2!"},
        {"R", "0", true, "MC1", "?R!"},
        {"R", "0", true, "MC2", "?R2!"},
        {"R", "0", false, "MC1", "?R1!"},
        {"P", "0", false, "?", "?\r\n"},              // the address query goes bare
        {"", "", false, "?", "?!"},
        {"P", "7", false, "7", "7\r\n"},              // so does the address itself
        {"p", "a", false, "a", "a\r\n"},
    };
    for (const Case& c : cases) {
        engine.GetQueue().RemoveAllMessages();
        engine.SetProtocol(c.protocol);
        engine.SetAddress(c.address);
        engine.SetComposite(c.composite);
        // An SDI-12 case leaves the mode at waiting for an answer, so it goes back to idle before
        // the next case is judged.
        engine.SetSDIMode(SDI_IDLE);
        engine.QueueCommand("VIEW", dialog.Handle(), 4, OMK_POLL, 10, c.code);
        ASSERT_EQ(engine.GetQueue().GetCount(), 1);
        const COutMessage* m = engine.GetQueue().GetAt(0);
        EXPECT_EQ(m->GetText(), c.text) << c.protocol << " " << c.code;
        // The key stays the dictionary code even where the text is shortened, as with "MC1" sent
        // as "?M!".
        EXPECT_EQ(m->GetKey(), c.code);
        EXPECT_EQ(m->GetKind(), OMK_POLL);
        EXPECT_EQ(m->GetInterval(), 10);
        EXPECT_EQ(m->GetNotifyId(), 4);
        const bool sdi = std::string(c.protocol) == "S" || std::string(c.protocol) == "R";
        EXPECT_EQ(engine.GetSDIMode(), sdi ? SDI_WAIT_ANSWER : SDI_IDLE) << c.protocol;
    }
}

// Under "Q" and "N" the queued text is replaced by an NMEA query whose checksum is the XOR of the
// characters between "$" and "*": for "--WIQ,XDR" that is 2D. The query names the sentence, so
// "XDRP" loses its last letter. Under "S" and "R" settings requests get the "X" and end with "!",
// while measurement requests stay as queued.
TEST_F(SendTest, TheWrittenText) {
    struct Case {
        const char* protocol;
        const char* key;
        const char* queued;
        const char* written;
    } cases[] = {
        {"Q", "XDRP", "?XDRP\r\n", "$--WIQ,XDR*2D\r\n"},
        {"N", "MWV", "?MWV\r\n", "$--WIQ,MWV*2F\r\n"},
        {"P", "?", "?\r\n", "?\r\n"},
        {"P", "0", "0\r\n", "0\r\n"},
        {"P", "XU", "?XU,A=1\r\n", "?XU,A=1\r\n"},
        {"S", "XU", "?XU,A=1!", "?XXU,A=1!"},        // settings in the "?X" form
        {"R", "WF", "?WF,w=1234,0=1!", "?XWF,w=1234,0=1!"},
        {"S", "IA", "?IA!", "?XIA!"},                // analog inputs too
        {"S", "MC1", "?MC1!", "?MC1!"},
        {"R", "MC2", "?R2!", "?R2!"},
        {"S", "TU", "?TU\r\n", "?XTU!"},             // queued under another protocol
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequestWriteText(c.key, c.queued, c.protocol, "0"), c.written) << c.protocol << " " << c.key;
}

TEST_F(SendTest, DevicesOfTheSNVFamilyHaveNoPtuMessage) {
    // The device name alone decides here: the request for "R2" is dropped without a queue entry,
    // and "R1" still goes.
    engine.SetValue("XU", "N", "SNV-200", 0);
    engine.QueueCommand("VIEW", dialog.Handle(), 1, OMK_POLL, 5, "R2");
    engine.QueueCommand("VIEW", dialog.Handle(), 1, OMK_POLL, 5, "R1");
    EXPECT_EQ(QueuedTexts(), std::vector<std::string>{"?R1\r\n"});
}

// A changed "I" without "A" brings a bare ",A" along, and the other way round; a bare item carries
// no value. When both change, or neither does, nothing is added.
TEST_F(SendTest, WindSettingsGetTheCounterpartOfALoneIntervalOrAveragingTime) {
    struct Case {
        std::initializer_list<std::pair<const char*, std::string>> changes;
        const char* text;
    } cases[] = {
        {{{"I", "5"}}, "?WU,I=5,A\r\n"},
        {{{"A", "3"}}, "?WU,A=3,I\r\n"},
        {{{"A", "3"}, {"I", "5"}}, "?WU,A=3,I=5\r\n"},
        {{{"U", "M"}}, "?WU,U=M\r\n"},
        {{}, "?WU\r\n"},  // nothing changed: the read request
    };
    for (const Case& c : cases) {
        engine.GetQueue().RemoveAllMessages();
        // States outlive a request, so all seven properties of "WU" are cleared; otherwise the "I"
        // of the first case would still be sent in the second.
        for (int id = 1; id <= 7; ++id) Dictionary().FindByName("WU")->GetProps().FindByID(id)->SetState(0);
        Change("WU", c.changes);
        engine.SendSettings("SENSET", dialog.Handle(), 3, "WU");
        EXPECT_EQ(QueuedTexts(), std::vector<std::string>{c.text});
        const COutMessage* m = engine.GetQueue().GetAt(0);
        EXPECT_EQ(m->GetKind(), OMK_SEND_ONCE);
        EXPECT_EQ(m->GetOwner(), "SENSET");
        EXPECT_EQ(m->GetNotifyId(), 3);
        EXPECT_EQ(m->GetKey(), "WU");
    }
    EXPECT_TRUE(dialog.got.empty());
}

// Seven changes to "XU" split into six and one. The bare ",A" of "WU" is not one of the six, but
// it does count towards the length: address 1, code 2, six items of 4, ",A" 2, one more character
// and CR LF make exactly 32.
TEST_F(SendTest, SixAssignmentsAMessage) {
    Change("XU", {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"L", "5"}, {"M", "6"}, {"P", "7"}});
    engine.SendSettings("DEVSET", dialog.Handle(), 2, "XU");
    EXPECT_EQ(QueuedTexts(), (std::vector<std::string>{"?XU,A=1,B=2,C=3,D=4,L=5,M=6\r\n", "?XU,P=7\r\n"}));
    Change("WU", {{"A", "1"}, {"D", "2"}, {"F", "3"}, {"G", "4"}, {"I", "5"}, {"N", "6"}, {"U", "7"}});
    Dictionary().FindProp("WU", "A")->SetState(0);
    engine.GetQueue().RemoveAllMessages();
    engine.SendSettings("DEVSET", dialog.Handle(), 2, "WU");
    EXPECT_EQ(QueuedTexts(), (std::vector<std::string>{"?WU,D=2,F=3,G=4,I=5,N=6,U=7,A\r\n"}));
    // State 1 is sent just like state 2: "A" goes out with the value 1 it was given earlier,
    // without being changed again.
    Dictionary().FindProp("WU", "A")->SetState(1);
    Dictionary().FindProp("WU", "D")->SetState(0);
    Dictionary().FindProp("WU", "F")->SetState(0);
    engine.GetQueue().RemoveAllMessages();
    Change("WU", {{"D", "1"}, {"F", "1"}, {"G", "1"}, {"N", "1"}, {"U", "1"}});
    Dictionary().FindProp("WU", "I")->SetState(0);
    engine.SendSettings("DEVSET", dialog.Handle(), 2, "WU");
    // A and five others: 6 items; the ",I" only on the last message
    EXPECT_EQ(QueuedTexts(), (std::vector<std::string>{"?WU,A=1,D=1,F=1,G=1,N=1,U=1,I\r\n"}));
}

// For "P" the sum is 1 + 2 + 11 for ",A=12345678" + 3 + 12 for "B" + 1 + 2 = 32, so a "B" of 13
// characters starts a second message. Under "S" the shorter terminator and the extra "X" cancel
// out, and only the empty address makes room for 13.
TEST_F(SendTest, ThirtyTwoCharactersAMessage) {
    // Address "0", "XU", CR LF: address, code, items, one more character and
    // the terminator may make 32.
    struct Case {
        const char* protocol;
        const char* address;
        size_t secondLength;
        size_t messages;
    } cases[] = {
        {"P", "0", 12, 1}, {"P", "0", 13, 2},
        {"S", "", 13, 1},  {"S", "0", 13, 2},  // empty address; "!" and the "X" of the SDI-12 form count
    };
    for (const Case& c : cases) {
        engine.GetQueue().RemoveAllMessages();
        engine.SetProtocol(c.protocol);
        engine.SetAddress(c.address);
        Change("XU", {{"A", "12345678"}, {"B", std::string(c.secondLength, 'b')}});
        engine.SendSettings("DEVSET", dialog.Handle(), 2, "XU");
        EXPECT_EQ(QueuedTexts().size(), c.messages) << c.protocol << " '" << c.address << "' " << c.secondLength;
        Dictionary().FindProp("XU", "A")->SetState(0);
        Dictionary().FindProp("XU", "B")->SetState(0);
    }
}

// Sweeps value lengths from 1 to 19 over protocols and codes, so that message splits fall at many
// different places.
TEST_F(SendTest, AMessageWithMoreThanOneItemFitsOnTheLine) {
    // The CRC, the ",A"/",I" of "WU" and the "?X" form count towards the limit.
    engine.SetValue("XF", "n", "K3451234", 0);
    for (const char* protocol : {"P", "p", "S", "R", "A"}) {
        for (const char* code : {"XU", "xU", "WU", "XF"}) {
            for (size_t length = 1; length < 20; ++length) {
                engine.GetQueue().RemoveAllMessages();
                engine.SetProtocol(protocol);
                const KVComCommand* command = Dictionary().FindByName(code);
                for (int id = 1; id <= command->GetPropCount(); ++id) {
                    KVComProp* prop = command->GetProps().FindByID(id);
                    // "I" stays unchanged so that "WU" has to add its bare ",I", and "n" keeps the
                    // serial number that the device id is taken from.
                    if (prop->GetID() == "I" || prop->GetID() == "n") continue;
                    prop->SetValue(std::string(length, '9'), 2);
                }
                engine.SendSettings("DEVSET", dialog.Handle(), 2, code);
                for (int i = 0; i < engine.GetQueue().GetCount(); ++i) {
                    const COutMessage* m = engine.GetQueue().GetAt(i);
                    const std::string written = RequestWriteText(code, m->GetText(), protocol, "0");
                    // A message with a single value cannot be split, so it may be longer:
                    // "?XF,w=1234,i=" with 19 digits and CR LF has 34 characters. The "w" item in
                    // front of "XF" has an "=" of its own, hence the allowance of two there.
                    const bool oneItem = std::count(written.begin(), written.end(), '=') <= (code[1] == 'F' ? 2 : 1);
                    if (!oneItem) {
                        EXPECT_LE(written.size(), 32u) << protocol << " " << written;
                    }
                }
            }
        }
    }
}

TEST_F(SendTest, FactoryMessagesBeginWithTheDeviceId) {
    engine.SetValue("XF", "n", "K3451234", 0);
    Change("XF", {{"i", "ABC"}, {"o", "X"}});
    engine.SendSettings("FACCONF", dialog.Handle(), 3, "XF");
    EXPECT_EQ(QueuedTexts(), std::vector<std::string>{"?XF,w=1234,i=ABC,o=X\r\n"});

    engine.GetQueue().RemoveAllMessages();
    // With 20 characters "i" is over the limit even alone, so it takes a request for itself and
    // "o" and "c" share the next. Each request repeats "w=1234".
    Change("XF", {{"i", std::string(20, 'i')}, {"o", "X"}, {"c", "J235"}});
    engine.SendSettings("FACCONF", dialog.Handle(), 3, "XF");
    EXPECT_EQ(QueuedTexts(), (std::vector<std::string>{"?XF,w=1234,i=" + std::string(20, 'i') + "\r\n",
                                                       "?XF,w=1234,o=X,c=J235\r\n"}));

    // A new serial number changes the device id: it goes into the last request,
    // so that the requests before it reach the device under the id it still has.
    engine.GetQueue().RemoveAllMessages();
    for (const char* id : {"i", "o", "c"}) Dictionary().FindProp("XF", id)->SetState(0);  // answered
    // Without a stored id, GetDeviceId would take the tail of the new serial number, and the
    // requests would be addressed to "0042" before the device has that id.
    engine.SetDeviceId(engine.GetDeviceId());  // the id the device reported, kept before the serial changes
    // "n" comes first in the dictionary but is sent last. "f" takes 19 characters with its comma
    // and name, which fills its request to exactly 32 beside "w=1234".
    Change("XF", {{"n", "K3450042"}, {"o", "KVR536AA1B2C3"}, {"f", "1111110110000000"}});
    engine.SendSettings("FACCONF", dialog.Handle(), 3, "XF");
    EXPECT_EQ(QueuedTexts(),
              (std::vector<std::string>{"?XF,w=1234,o=KVR536AA1B2C3\r\n", "?XF,w=1234,f=1111110110000000\r\n",
                                        "?XF,w=1234,n=K3450042\r\n"}));
}

// The tail is the last four characters, or the whole serial number when it is shorter. A stored id
// wins even when it differs from the tail.
TEST_F(SendTest, TheDeviceIdIsTheSerialNumbersTailUnlessAnotherWasSet) {
    struct Case {
        const char* serial;
        const char* stored;
        const char* id;
    } cases[] = {
        {"K3451234", "", "1234"}, {"K3451234", "9999", "9999"}, {"K3451234", "1234", "1234"}, {"12", "", "12"},
    };
    for (const Case& c : cases) {
        engine.SetValue("XF", "n", c.serial, 0);
        engine.SetDeviceId(c.stored);
        EXPECT_EQ(engine.GetDeviceId(), c.id) << c.serial << " " << c.stored;
    }
}

TEST_F(SendTest, SdiProtocolsQueueTheSdiKind) {
    // "S" changes the queue kind as well as the text, to the SDI variant of sending once.
    engine.SetProtocol("S");
    Change("XU", {{"A", "1"}});
    engine.SendSettings("DEVSET", dialog.Handle(), 2, "XU");
    EXPECT_EQ(QueuedTexts(), std::vector<std::string>{"?XU,A=1!"});
    EXPECT_EQ(engine.GetQueue().GetAt(0)->GetKind(), OMK_SEND_ONCE_SDI);
}

// A window waiting for the answer to its notify id goes on at once when the
// command is not in the dictionary or the device does not support it; the
// dictionary id would never match what it waits for.
TEST_F(SendTest, AMissingOrUnsupportedCommandIsAnsweredAtOnceWithTheNotifyId) {
    Dictionary().FindByName("WU")->SetSupported(0);
    // With a change waiting, a supported "WU" would queue a request, so the empty queue below
    // comes from the missing support.
    Change("WU", {{"I", "5"}});
    const struct {
        const char* code;
        int notifyId;
    } cases[] = {{"WU", 41}, {"QQ", 42}};
    for (const auto& c : cases) {
        dialog.got.clear();
        engine.SendSettings("SENSET", dialog.Handle(), c.notifyId, c.code);
        EXPECT_EQ(dialog.got, std::vector<RecorderWnd::Entry>{Done(c.notifyId)}) << c.code;
        EXPECT_EQ(engine.GetQueue().GetCount(), 0) << c.code;
    }
}

// The comma, "=", "!", "?", CR and LF separate or end parts of a request, so a value holding one
// could turn into further items or a second command. Only that value is dropped, with one box, and
// the others still go.
TEST_F(SendTest, AValueThatWouldChangeTheCommandIsNotSent) {
    for (const char* bad : {"a,M=T", "a=b", "x!", "what?", "a\rb", "a\nb"}) {
        engine.GetQueue().RemoveAllMessages();
        boxes.Clear();
        Change("XF", {{"i", bad}, {"o", "X"}});
        engine.SetValue("XF", "n", "K3451234", 0);
        engine.SendSettings("DEVSET", dialog.Handle(), 2, "XF");
        EXPECT_EQ(QueuedTexts(), std::vector<std::string>{"?XF,w=1234,o=X\r\n"}) << bad;
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].text.find("(XF, i)"), std::string::npos);
        EXPECT_EQ(Dictionary().FindProp("XF", "i")->GetState(), 0);  // the device's answer brings its value back
        Dictionary().FindProp("XF", "o")->SetState(0);
    }
    engine.GetQueue().RemoveAllMessages();
    // The last four characters are ",w=1", which cannot serve as an id. The request then falls
    // back to the plain read, without the changed "o".
    engine.SetValue("XF", "n", "A=B,w=1", 0);  // a device id that would change the command
    Change("XF", {{"o", "X"}});
    engine.SendSettings("DEVSET", dialog.Handle(), 2, "XF");
    EXPECT_EQ(QueuedTexts(), std::vector<std::string>{"?XF\r\n"});
}

// A value that would make a request longer than the port writes is refused
// before anything is queued, with one box naming it; the other values go.
TEST_F(SendTest, AValueTooLongForTheLineIsNotQueued) {
    for (const char* protocol : {"P", "S"}) {
        SCOPED_TRACE(protocol);
        engine.SetProtocol(protocol);
        engine.GetQueue().RemoveAllMessages();
        boxes.Clear();
        Change("XU", {{"N", std::string(600, 'x')}, {"L", "50"}});
        engine.SendSettings("DEVSET", dialog.Handle(), 2, "XU");
        const std::string terminator = engine.GetTerminator();
        EXPECT_EQ(QueuedTexts(), std::vector<std::string>{"?XU,L=50" + terminator});
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].text.find("too long"), std::string::npos) << boxes.Shown()[0].text;
        EXPECT_NE(boxes.Shown()[0].text.find("(XU, N)"), std::string::npos) << boxes.Shown()[0].text;
        EXPECT_EQ(Dictionary().FindProp("XU", "N")->GetState(), 0);
        Dictionary().FindProp("XU", "L")->SetState(0);
    }
    // The longest value that still fits goes out whole.
    engine.SetProtocol("P");
    engine.GetQueue().RemoveAllMessages();
    boxes.Clear();
    // The prefix and CR LF take 8 characters and one more is kept free, so the queued text is one
    // character shorter than kMaxRequestLength.
    const std::string longest(static_cast<size_t>(kMaxRequestLength) - std::string("0XU,N=\r\n").size() - 1, 'x');
    Change("XU", {{"N", longest}});
    engine.SendSettings("DEVSET", dialog.Handle(), 2, "XU");
    EXPECT_EQ(QueuedTexts(), std::vector<std::string>{"?XU,N=" + longest + "\r\n"});
    EXPECT_TRUE(boxes.Shown().empty());
}

// Commands of type 1 are read and the data commands of type 2 are left out, in the order SetUp
// added them. The lower-case "xU" gets its CRC under protocol "P" too.
TEST_F(SendTest, TheReadoutQueuesEveryReadoutCommandInIdOrder) {
    engine.SetReadoutActive(0);
    engine.StartReadout("VIEW", dialog.Handle());
    EXPECT_EQ(engine.IsReadoutActive(), 1);
    EXPECT_EQ(engine.IsConnected(), 0);
    EXPECT_EQ(QueuedTexts(),
              (std::vector<std::string>{"?XU\r\n", "?XF\r\n", "?WU\r\n", "?IA\r\n", "?xU" + Crc("?xU") + "\r\n"}));
    for (int i = 0; i < engine.GetQueue().GetCount(); ++i) {
        EXPECT_EQ(engine.GetQueue().GetAt(i)->GetNotifyId(), 1);
        EXPECT_EQ(engine.GetQueue().GetAt(i)->GetKind(), OMK_SEND_ONCE);
    }
}

TEST_F(SendTest, CancellingFreesByOwnerAndKeyAndLogsEach) {
    engine.QueueCommand("VIEW", dialog.Handle(), 1, OMK_POLL, 5, "R1");
    engine.QueueCommand("CALHEAT", dialog.Handle(), 1, OMK_POLL, 5, "R1");
    engine.QueueCommand("VIEW", dialog.Handle(), 1, OMK_POLL, 5, "R2");
    engine.QueueCommand("VIEW", dialog.Handle(), 1, OMK_POLL, 5, "R1");
    // Key and owner must both match: this removes two messages and leaves "R2" of the same owner
    // and "R1" of the other.
    engine.CancelMessages("R1", "VIEW");
    EXPECT_EQ(engine.GetQueue().IsOwnerFree("CALHEAT", 1), 0);
    EXPECT_EQ(QueuedTexts(), (std::vector<std::string>{"?R1\r\n", "?R2\r\n"}));
    // Index 1 holds the older request although QueuedTexts lists its text first: index 0 is the
    // newer one.
    EXPECT_EQ(engine.GetQueue().GetAt(1)->GetOwner(), "CALHEAT");
    EXPECT_TRUE(dialog.got.empty());

    // Log lines may still be buffered, so they are flushed before the file is opened for reading.
    plat::FlushLogFiles();
    // Binary mode keeps the CR LF that the comparison below expects on every platform.
    std::FILE* log = std::fopen(engine.GetComLogPath().c_str(), "rb");
    ASSERT_NE(log, nullptr);
    char line[200];
    std::vector<std::string> lines;
    while (std::fgets(line, sizeof line, log)) lines.push_back(line);
    std::fclose(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "09:00:00:000  | Cancel->VIEWR1\r\n");  // the virtual clock starts at 09:00
}

// The address is dropped, the code kept and the values cut from the items. A lower-case settings
// code becomes upper case, so its read asks without a CRC, but "r1" stays as it is. An item of
// several characters without "=" ends the list, so "0XU,AB,M=P" gives just "?XU".
TEST(ReadRequest, FromASettingsText) {
    struct Case {
        const char* settings;
        const char* request;
    } cases[] = {
        {"0XU,A=0,M=P", "?XU,A,M"},
        {"0XU,A=0,M=P  \r\n", "?XU,A,M"},
        {"0xU,A=0", "?XU,A"},     // CRC form of a settings command
        {"0rU,S=M", "?RU,S"},
        {"0r1,Dn=1", "?r1,Dn"},    // data answers keep their code
        {"0XU,A=0,B,M=P", "?XU,A,M"},  // a one-character item is passed over
        {"0XU,A=0,=B,M=P", "?XU,A"},    // "=" at the start ends it
        {"0XU,AB,M=P", "?XU"},
        {"0", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(KVComFile::BuildReadRequest(c.settings), c.request) << c.settings;
}

// Validity and terminator length are separate questions: "T" is not a valid letter yet has the
// two-character ending, and an unknown letter gets one character.
TEST(Protocols, ValidLettersAndTerminatorLengths) {
    for (const char* letter : {"a", "A", "N", "p", "P", "S", "Q", "R"}) EXPECT_TRUE(KVComFile::IsValidProtocol(letter));
    for (const char* letter : {"T", "", "M", "x", "aA"}) EXPECT_FALSE(KVComFile::IsValidProtocol(letter));
    KVAppSettingsStub app;
    KVComFile engine(app);
    for (auto [letter, length] : {std::pair{"", 1}, {"S", 1}, {"R", 1}, {"P", 2}, {"T", 2}, {"x", 1}}) {
        engine.SetProtocol(letter);
        EXPECT_EQ(engine.GetTerminatorLength(), length) << letter;
    }
}

}  // namespace
