// The simulator's core against request texts built by hand.
#include "sim/device.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <regex>

#include "sim/crc.h"
#include "sim_line.h"

namespace {

// The request with its three CRC characters.
std::string WithCrc(const std::string& text) { return text + SimCrc3(text); }

bool HasValidCrc(const std::string& line) {
    return line.size() > 3 && SimCrc3(line.substr(0, line.size() - 3)) == line.substr(line.size() - 3);
}

bool HasValidChecksum(const std::string& sentence) {
    size_t star = sentence.find('*');
    return sentence[0] == '$' && star != std::string::npos && sentence.substr(star + 1) == SimNmeaChecksum(sentence);
}

// The PropertyIDs of an assignment list "0R1,Dn=1D,Dm=2D".
std::vector<std::string> Ids(const std::string& line) {
    std::vector<std::string> ids;
    std::regex item(",([A-Za-z0-9]+)=");
    for (std::sregex_iterator i(line.begin(), line.end(), item), end; i != end; ++i) ids.push_back((*i)[1]);
    return ids;
}

std::vector<std::string> Texts(const std::vector<SimReceived>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

}  // namespace

TEST(SimDevice, IdentificationAnswerInEveryMode) {
    const struct {
        char mode;
        std::string answer;  // without CRC
        bool crc;
    } cases[] = {
        {'P', "0XXU,M=P", false}, {'A', "0XXU,M=A", false}, {'p', "0xXU,M=p", true}, {'a', "0xXU,M=a", true},
        {'N', "0XXU,M=N", false}, {'Q', "0XXU,M=Q", false}, {'S', "0XXU,M=S", false}, {'R', "0XXU,M=R", false},
        {'T', "0XXU,M=T", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.mode));
        SimLine line(SimLine::BuiltInConfig(c.mode));
        // The view's identification writes; automatic messages may come in between.
        line.Write("?XZM!");
        line.Run(500);
        line.Write("\r\n");
        line.Run(500);
        auto texts = line.Ask("?XXU,M!\r\n", 400);
        auto it = std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.find("XU,M=") == 2; });
        ASSERT_NE(it, texts.end());
        EXPECT_EQ(c.crc ? it->substr(0, it->size() - 3) : *it, c.answer);
        if (c.crc) {
            EXPECT_TRUE(HasValidCrc(*it)) << *it;
        }
    }
}

TEST(SimDevice, AddressQueryAndOtherAddresses) {
    SimConfig config = SimLine::BuiltInConfig('P');
    config.address = '3';
    SimLine line(config);
    EXPECT_EQ(line.AskOne("?\r\n"), "3");
    EXPECT_EQ(line.AskOne("?*00\r\n"), "3");
    EXPECT_EQ(line.AskOne("3\r\n"), "3");
    EXPECT_EQ(line.AskOne("3XU,A\r\n"), "3XU,A=3");
    EXPECT_TRUE(line.Ask("1XU,A\r\n").empty());  // another device's request
}

TEST(SimDevice, SettingsReadInTheDevicesOrder) {
    SimLine line;
    EXPECT_EQ(line.AskOne("?XU\r\n"), "0XU,A=0,M=P,C=1,B=19200,D=8,P=N,S=1,L=25,I=0,O=1,N=KVR536,V=3.62,T=0");
    EXPECT_EQ(line.AskOne("?WU,R,U\r\n"), "0WU,R=11111100&01001000,U=M");
    EXPECT_EQ(line.AskOne("?XXU,M,A\r\n"), "0XXU,M=P,A=0");
}

TEST(SimDevice, SettingsChangeWrittenAndReadBack) {
    SimLine line;
    EXPECT_EQ(line.AskOne("?WU,I=10,A\r\n"), "0WU,I=10,A=3");
    EXPECT_EQ(line.AskOne("?WU,I\r\n"), "0WU,I=10");
    // A selection string is taken with or without "&" and answered in halves.
    EXPECT_EQ(line.AskOne("?TU,R=11110000&00000000\r\n"), "0TU,R=11110000&00000000");
    EXPECT_EQ(line.AskOne("?TU,R=1000000010000000\r\n"), "0TU,R=10000000&10000000");
    EXPECT_EQ(line.device.Value("TU", "R"), "1000000010000000");
}

TEST(SimDevice, WrongCommandsGetNoAnswer) {
    SimLine line;
    for (const char* request : {"?ZZ\r\n", "?XU,Q\r\n", "?XU,,A\r\n", "?XU,=5\r\n", "?XU,M=Z\r\n", "?XU,A=12\r\n",
                                "?TU,R=12\r\n", "?XU,T=3\r\n", "?R9\r\n", "?XF,i=Bench\r\n", "?XF,w=9999,i=Bench\r\n"}) {
        SCOPED_TRACE(request);
        EXPECT_TRUE(line.Ask(request).empty());
    }
    EXPECT_EQ(line.device.Mode(), 'P');
    EXPECT_EQ(line.device.Value("XF", "i"), "");
}

TEST(SimDevice, FactoryWriteNeedsTheDeviceId) {
    SimLine line;
    EXPECT_EQ(line.AskOne("?XF,w=1234,i=Bench,c=V101\r\n"), "0XF,i=Bench,c=V101");
    // A new serial number makes its last four characters the device id.
    EXPECT_EQ(line.AskOne("?XF,w=1234,n=V1017777\r\n"), "0XF,n=V1017777");
    EXPECT_TRUE(line.Ask("?XF,w=1234,i=Old\r\n").empty());
    EXPECT_EQ(line.AskOne("?XF,w=7777,i=New\r\n"), "0XF,i=New");
    EXPECT_EQ(line.AskOne("?XF,c,i\r\n"), "0XF,c=V101,i=New");  // reading needs no id
    EXPECT_EQ(line.AskOne("?WF,w=7777,t\r\n"), "0WF,t=A");    // ... but takes only the right one
    EXPECT_TRUE(line.Ask("?WF,w=1234,t\r\n").empty());
}

TEST(SimDevice, CrcFormRequestsAndAnswers) {
    SimLine line;
    std::string answer = line.AskOne(WithCrc("?r1") + "\r\n");
    EXPECT_EQ(answer.substr(0, 4), "0r1,");
    EXPECT_TRUE(HasValidCrc(answer)) << answer;
    EXPECT_TRUE(line.Ask("?r1@@@\r\n").empty());  // wrong CRC
    EXPECT_EQ(line.AskOne(WithCrc("?xU,M") + "\r\n"), WithCrc("0xU,M=P"));

    // In the CRC mode every answer carries the CRC, also to plain requests.
    SimLine crcMode(SimLine::BuiltInConfig('p'));
    EXPECT_EQ(crcMode.AskOne("?XU,M,A\r\n"), WithCrc("0xU,M=p,A=0"));
    EXPECT_EQ(crcMode.AskOne("?\r\n"), "0");
}

TEST(SimDevice, AddressAndModeChangeAfterTheAnswer) {
    SimLine line;
    EXPECT_EQ(line.AskOne("?XU,A=5\r\n"), "0XU,A=5");
    EXPECT_EQ(line.AskOne("?\r\n"), "5");
    EXPECT_EQ(line.AskOne("?XU,M=p\r\n"), "5XU,M=p");  // still the old form
    EXPECT_EQ(line.AskOne("?XU,M\r\n"), WithCrc("5xU,M=p"));
}

// Configured so, the answer to a change of the mode comes in the new mode's
// form, from the old address still; other answers are as ever.
TEST(SimDevice, AModeChangeAnsweredInTheNewForm) {
    SimConfig config = SimLine::BuiltInConfig('P');
    config.modeChangeInNewForm = true;
    SimLine line(config);
    EXPECT_EQ(line.AskOne("?XU,A=5\r\n"), "0XU,A=5");
    EXPECT_EQ(line.AskOne("?XU,M=p\r\n"), WithCrc("5xU,M=p"));
    EXPECT_EQ(line.AskOne("?XU,M=N\r\n"), "5XU,M=N");
    EXPECT_EQ(line.AskOne("?XU,M=P\r\n"), "5XU,M=P");
}

TEST(SimDevice, DataMessagesFollowTheSelection) {
    SimLine line;
    std::string r1 = line.AskOne("?R1\r\n");
    EXPECT_EQ(Ids(r1), (std::vector<std::string>{"Dn", "Dm", "Dx", "Sn", "Sm", "Sx"}));
    EXPECT_TRUE(std::regex_match(r1, std::regex(R"(0R1(,D[nmx]=\d+D){3}(,S[nmx]=\d+\.\dM){3})"))) << r1;
    EXPECT_TRUE(std::regex_match(line.AskOne("?R2\r\n"),
                                 std::regex(R"(0R2,Pa=\d+\.\dH,Ta=\d+\.\dC,Ua=\d+\.\dP)")));
    EXPECT_EQ(Ids(line.AskOne("?R5\r\n")), (std::vector<std::string>{"Th", "Vh", "Vs", "Vr"}));
    // Composite: the second halves of the selection strings.
    EXPECT_EQ(Ids(line.AskOne("?R0\r\n")), (std::vector<std::string>{"Dm", "Sm", "Pa", "Ta", "Ua", "Rc", "Ri"}));

    // Units follow the settings; an absent sensor is left out.
    line.Ask("?WU,U=K,R=00000100&00000000\r\n");
    line.Ask("?TU,T=F\r\n");
    EXPECT_TRUE(std::regex_match(line.AskOne("?R1\r\n"), std::regex(R"(0R1,Sx=\d+\.\dK)")));
    EXPECT_TRUE(line.AskOne("?R2\r\n").find("Ta=") != std::string::npos);
    EXPECT_TRUE(line.AskOne("?R2\r\n").find("F,") != std::string::npos);
    line.Ask("?XF,w=1234,f=11011111&10000000\r\n");  // no pressure sensor
    EXPECT_EQ(Ids(line.AskOne("?R2\r\n")), (std::vector<std::string>{"Ta", "Ua"}));
    // A message without fields is not sent.
    line.Ask("?IU,R=00000000&00000000\r\n");
    EXPECT_TRUE(line.Ask("?R4\r\n").empty());
}

TEST(SimDevice, AutomaticMessagesAtTheirIntervals) {
    SimLine line(SimLine::BuiltInConfig('A'));
    line.Write("?TU,I=0\r\n?RU,I=0\r\n?IU,I=0\r\n?SU,I=0\r\n?WU,I=5\r\n?XU,I=4\r\n");
    auto lines = line.Run(12000);
    std::vector<std::pair<int64_t, std::string>> seen;
    for (const auto& l : lines)
        if (l.text[1] == 'R' && l.text[2] != 'U') seen.push_back({l.atMs / 1000, l.text.substr(0, 3)});
    // WU I and XU I restart from the moment they were written (t = 0).
    EXPECT_EQ(seen, (std::vector<std::pair<int64_t, std::string>>{{4, "0R0"}, {5, "0R1"}, {8, "0R0"}, {10, "0R1"}}));

    // The CRC form sends r1 with a valid CRC; NMEA sends sentences.
    line.Ask("?XU,I=0,M=a\r\n", 0);
    auto crcLines = Texts(line.Run(5000));
    ASSERT_FALSE(crcLines.empty());
    EXPECT_EQ(crcLines.back().substr(0, 3), "0r1");
    EXPECT_TRUE(HasValidCrc(crcLines.back()));
    line.Ask(WithCrc("?xU,M=N") + "\r\n", 0);
    auto nmea = Texts(line.Run(5000));
    ASSERT_EQ(nmea.size(), 2u);  // the answer, then the wind sentence
    EXPECT_EQ(nmea[1].substr(0, 7), "$WIXDR,");
    EXPECT_TRUE(HasValidChecksum(nmea[1])) << nmea[1];
}

TEST(SimDevice, NmeaQueries) {
    SimConfig config = SimLine::BuiltInConfig('Q');
    config.address = 'A';
    SimLine line(config);
    auto xdr = line.Ask("$--WIQ,XDR*2D\r\n");
    ASSERT_EQ(xdr.size(), 5u);  // wind, PTU, precipitation, analog inputs, supervisor
    for (const auto& s : xdr) EXPECT_TRUE(HasValidChecksum(s)) << s;
    // Transducer names are offset by the address value (A counts 10).
    EXPECT_TRUE(std::regex_match(xdr[0], std::regex(R"(\$WIXDR(,A,\d+,D,1[012]){3}(,S,\d+\.\d,M,1[012]){3}\*[0-9A-F]{2})")))
        << xdr[0];
    EXPECT_EQ(xdr[1].substr(0, 9), "$WIXDR,P,");
    EXPECT_TRUE(line.Ask("$--WIQ,XDR*2E\r\n").empty());  // wrong checksum

    std::string mwv = line.AskOne("$--WIQ,MWV*2F\r\n");
    EXPECT_TRUE(std::regex_match(mwv, std::regex(R"(\$WIMWV,\d+,R,\d+\.\d,M,A\*[0-9A-F]{2})"))) << mwv;
    EXPECT_TRUE(HasValidChecksum(mwv));
    // With the MWV formatter the XDR answer has no wind sentence.
    line.Ask("?WU,N=W\r\n");
    EXPECT_EQ(line.Ask("$--WIQ,XDR*2D\r\n").size(), 4u);
    // Settings are answered as in ASCII.
    EXPECT_EQ(line.AskOne("?XU,M\r\n"), "AXU,M=Q");
}

TEST(SimDevice, SdiTwelveMeasurementSequence) {
    SimLine line(SimLine::BuiltInConfig('S'));
    line.device.SetSdiValuesPerAnswer(4);
    EXPECT_EQ(line.AskOne("?!"), "0");
    // Wind: the averaging time (3 s) and six values, the service request when ready.
    line.Write("?MC1!");
    auto lines = line.Run(5000);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "00036");
    EXPECT_EQ(lines[1].text, "0");
    EXPECT_GE(lines[1].atMs - lines[0].atMs, 2900);
    std::string d0 = line.AskOne("?D0!");
    std::string d1 = line.AskOne("?D1!");
    EXPECT_TRUE(std::regex_match(d0, std::regex(R"(0(\+\d+){3}\+\d+\.\d...)"))) << d0;
    EXPECT_TRUE(std::regex_match(d1, std::regex(R"(0(\+\d+\.\d){2}...)"))) << d1;
    EXPECT_TRUE(HasValidCrc(d0) && HasValidCrc(d1));
    EXPECT_EQ(line.AskOne("?D2!"), "0");

    // The composite measurement "?M!" has no CRC; precipitation needs no wait.
    line.device.SetSdiValuesPerAnswer(0);
    EXPECT_EQ(line.AskOne("?M!", 100), "00037");
    EXPECT_EQ(line.AskOne("?D0!", 100), "0");  // asked too early: the measurement is aborted
    EXPECT_EQ(line.AskOne("?MC3!"), "00008");
    EXPECT_TRUE(std::regex_match(line.AskOne("?D0!"), std::regex(R"(0(\+[0-9.]+){8}...)")));
    EXPECT_TRUE(line.Ask("?R1!").empty());  // no continuous measurement in S
}

TEST(SimDevice, SdiTwelveSettingsAndContinuousMeasurement) {
    SimLine line(SimLine::BuiltInConfig('S'));
    EXPECT_TRUE(line.Ask("?XU!").empty());  // settings only in the "?X" form
    EXPECT_EQ(line.AskOne("?XXU,A,M!"), "0XXU,A=0,M=S");
    EXPECT_EQ(line.AskOne("?XXU,M=R!"), "0");  // a change is acknowledged
    EXPECT_EQ(line.AskOne("?XXU,M!"), "0XXU,M=R");
    std::string r2 = line.AskOne("?R2!");
    EXPECT_TRUE(std::regex_match(r2, std::regex(R"(0\+\d+\.\d\+\d+\.\d\+\d+\.\d)"))) << r2;
    EXPECT_FALSE(line.AskOne("?R!").empty());
    EXPECT_EQ(line.AskOne("?XXU,M=P!"), "0");
    EXPECT_EQ(line.AskOne("?XU,M\r\n"), "0XU,M=P");
}

TEST(SimDevice, TestModeStreamsTheSelectedTest) {
    const struct {
        const char* bits;
        size_t fields;
    } cases[] = {{"1", 24}, {"4", 8}, {"8", 8}, {"16", 6}, {"32", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        SimLine line;
        line.Ask(std::string("?WU,I=1\r\n?TU,I=1\r\n?IU,I=1\r\n?SU,I=1\r\n?XU,M=T,T=") + c.bits + "\r\n", 0);
        auto lines = Texts(line.Run(4500));
        ASSERT_GE(lines.size(), 3u);  // the answers, then a test line a second (every two for precipitation)
        const std::string& test = lines.back();
        EXPECT_EQ(test.substr(0, 2), "0,");
        EXPECT_EQ(static_cast<size_t>(std::count(test.begin(), test.end(), ',')), c.fields) << test;
    }
    SimLine quiet;
    quiet.Ask("?XU,M=T,T=0\r\n", 0);
    EXPECT_EQ(quiet.Run(5000).size(), 1u);  // only the answer
}

TEST(SimDevice, ResetAndStartUp) {
    SimLine line(SimLine::BuiltInConfig('p'));
    line.Write("?XZM!");
    line.Write("?XU,M\r\n");  // lost: the device is restarting
    auto lines = line.Run(1000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, WithCrc("0tX,Start-up"));
    EXPECT_GE(lines[0].atMs, 300);

    SimLine nmea(SimLine::BuiltInConfig('N'));
    nmea.Write("?XZM!");
    EXPECT_EQ(Texts(nmea.Run(400)), std::vector<std::string>{SimNmeaSentence("WITXT,01,01,07,Start-up")});
}

// The stand-in loader's programming: the device confirms it and starts as a
// new device does, with the factory's settings in automatic ASCII, sending
// the supervisor message R5 at its interval; also one whose firmware had
// hung (silent).
TEST(SimDevice, ProgrammingLeavesAFreshDevice) {
    SimConfig config = SimLine::BuiltInConfig('P');
    config.address = '3';
    SimLine line(config);
    line.device.SetValue("XF", "n", "12345678", line.now);
    line.device.SetSilent(true);
    line.device.SetValue("SU", "I", "4", line.now);
    line.device.SetValue("WU", "I", "0", line.now);
    const SimCommandTable factory = SimCommandTable::BuiltIn();
    line.Write("\r\nBSL:PROGRAM\r\n");
    const auto lines = line.Run(1000);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "BSL:OK");
    EXPECT_EQ(lines[1].text, "0TX,Start-up");
    EXPECT_EQ(line.device.ProgramCount(), 1);
    EXPECT_EQ(line.device.Mode(), 'A');
    EXPECT_EQ(line.device.Address(), '0');
    EXPECT_EQ(line.device.Value("XF", "n"), factory.Get("XF", "n"));
    EXPECT_EQ(line.device.Value("SU", "I"), factory.Get("SU", "I"));
    bool r5 = false;
    for (const SimReceived& r : line.Run(16000)) r5 = r5 || r.text.rfind("0R5,", 0) == 0;
    EXPECT_TRUE(r5);
}

TEST(SimDevice, ModbusAnswersNoTextUntilPowerCycleAndBlanks) {
    SimLine line;
    EXPECT_EQ(line.AskOne("?XU,M=M\r\n"), "0XU,M=M");
    EXPECT_TRUE(line.Ask("?XXU,M!").empty());
    line.device.PowerCycle(line.now);
    line.Write("          ");
    auto texts = line.Ask("?XXU,M!", 1000);
    EXPECT_EQ(texts, std::vector<std::string>{"0TX,Start-up"});
    EXPECT_EQ(line.AskOne("?XXU,M!"), "0XXU,M=P");
}

// Both ways: the request is read once its CR has come, the answer starts
// the reply delay later, each byte a byte time after the one before.
TEST(SimDevice, TheLineIsPacedAtTheBaudRateBothWays) {
    SimLine line;
    line.device.OnLineSettings(1200, 7, 'E', 1);  // ten bits a byte: 8.33 ms
    line.Write("?\r\n");
    auto lines = line.Run(1000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].atMs, 17 + 10 + 25);  // "?" and CR in, reply delay, then "0", CR, LF
    line.Write("?XU\r\n");
    lines = line.Run(2000);
    ASSERT_EQ(lines.size(), 1u);
    int64_t bytes = static_cast<int64_t>(lines[0].text.size()) + 2;
    EXPECT_NEAR(static_cast<double>(lines[0].atMs - 1000 - 34 - 10), bytes * 8.333, 1.0);
}

TEST(SimDevice, ScriptHooks) {
    SimLine line;
    line.device.SetSilent(true);
    EXPECT_TRUE(line.Ask("?\r\n").empty());
    line.device.SetSilent(false);

    line.device.DelayNextAnswer(2000);
    line.Write("?\r\n");
    auto late = line.Run(3000);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_GE(late[0].atMs - 1000, 2000);

    line.device.DropNextAnswers(1);
    EXPECT_TRUE(line.Ask("?\r\n").empty());
    EXPECT_EQ(line.AskOne("?\r\n"), "0");

    line.device.CutNextLine(5);
    EXPECT_TRUE(line.Ask("?XU,M,A\r\n").empty());
    EXPECT_EQ(line.partial, "0XU,M");
    line.partial.clear();

    line.device.ReturnOnWrite("WF", "0", "1.03");
    EXPECT_EQ(line.AskOne("?WF,w=1234,0=1.00\r\n"), "0WF,0=1.03");
    line.device.ClearReturnOnWrite();

    line.device.RemoveCommand("XF");
    EXPECT_TRUE(line.Ask("?XF\r\n").empty());

    line.device.SendRaw("\x01\xFFgarbage\r\n", line.now);
    EXPECT_EQ(Texts(line.Run(100)), std::vector<std::string>{"\x01\xFFgarbage"});

    line.device.SetMode('a', line.now);
    line.device.CorruptNextCheck();
    std::string bad = line.AskOne("?XU,M\r\n");
    EXPECT_EQ(bad.substr(0, bad.size() - 3), "0xU,M=a");
    EXPECT_FALSE(HasValidCrc(bad));
    EXPECT_TRUE(HasValidCrc(line.AskOne("?XU,M\r\n")));

    line.device.SetMode('Q', line.now);
    line.device.CorruptNextCheck();
    auto sentences = line.Ask("$--WIQ,XDR*2D\r\n");
    ASSERT_EQ(sentences.size(), 5u);
    EXPECT_FALSE(HasValidChecksum(sentences[0]));
    EXPECT_TRUE(HasValidChecksum(sentences[1]));
}

// The line of a noisy, slow world: answers a drawn latency late; a request
// garbled once goes unanswered once; an answer garbled once carries a wrong
// last character in its first value; one byte in N flipped, both ways, the
// same bytes for the same seed.
TEST(SimDevice, TheLineCanBeLateAndGarbled) {
    SimConfig config = SimLine::BuiltInConfig('P');
    config.replyDelayMs = 20;
    config.replyDelayMaxMs = 80;
    config.garbleRequests = {"R2", "WU"};
    config.garbleAnswers = {"RU"};
    SimLine line(config);
    line.device.OnLineSettings(9600, 8, 'N', 1);
    std::set<int64_t> delays;
    for (int i = 0; i < 20; ++i) {
        line.Write("?\r\n");
        const int64_t written = line.now;
        const auto lines = line.Run(500);
        ASSERT_EQ(lines.size(), 1u);
        const int64_t delay = lines[0].atMs - written - 2 - 3;  // 2 bytes in, 3 out at about 1 ms
        EXPECT_GE(delay, 20 - 1);
        EXPECT_LE(delay, 80 + 1);
        delays.insert(delay);
    }
    EXPECT_GT(delays.size(), 5u) << "drawn anew each time";

    EXPECT_TRUE(line.Ask("?R2\r\n").empty());
    EXPECT_NE(line.AskOne("?R2\r\n"), "");
    EXPECT_TRUE(line.Ask("?XWU,I!").empty()) << "the extended form is its code's";
    EXPECT_EQ(line.AskOne("?WU,I\r\n"), "0WU,I=5");
    EXPECT_EQ(line.AskOne("?RU,I,M\r\n"), "0RU,I=6 ,M=T");
    EXPECT_EQ(line.AskOne("?RU,I,M\r\n"), "0RU,I=60,M=T");

    // What 100 identifications bring over a line with one byte in 20 flipped (0: none).
    const auto traffic = [](int oneIn, uint32_t seed) {
        SimConfig noisy = SimLine::BuiltInConfig('P');
        noisy.flipOneByteIn = oneIn;
        noisy.noiseSeed = seed;
        SimLine l(noisy);
        std::string got;
        for (int i = 0; i < 100; ++i) {
            l.Write("?XU\r\n");
            for (const SimReceived& r : l.Run(300)) got += r.text + "|";
        }
        return got;
    };
    const std::string noisy = traffic(20, 7);
    EXPECT_EQ(noisy, traffic(20, 7));
    EXPECT_NE(noisy, traffic(20, 8));
    const std::string clean = traffic(0, 7);
    EXPECT_NE(noisy, clean);
}

// A device without a command leaves its requests unanswered in every form,
// also after a firmware update; a device slow to take a change answers
// writes late (in SDI-12 its acknowledgement) and reads at once.
TEST(SimDevice, UnansweredCommandsAndLateWriteAnswers) {
    for (const char mode : {'P', 'p', 'S'}) {
        SCOPED_TRACE(std::string(1, mode));
        SimConfig config = SimLine::BuiltInConfig(mode);
        config.unanswered = {"IF"};
        config.writeAnswerDelayMs = 1500;
        SimLine line(config);
        const bool sdi = mode == 'S';
        const auto request = [&](const std::string& body) {
            if (sdi) return "?X" + body + "!";
            return mode == 'p' ? WithCrc("?" + std::string(1, static_cast<char>(std::tolower(body[0]))) + body.substr(1)) + "\r\n"
                               : "?" + body + "\r\n";
        };
        EXPECT_TRUE(line.Ask(request("IF"), 3000).empty());
        EXPECT_FALSE(line.Ask(request("IB"), 1000).empty());

        line.Write(request("WU,I=7"));
        const int64_t written = line.now;
        const auto answers = line.Run(3000);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_GE(answers[0].atMs - written, 1500);
        EXPECT_EQ(answers[0].text.substr(0, sdi ? 1 : 2), sdi ? "0" : mode == 'p' ? "0w" : "0W");
        EXPECT_EQ(line.device.Value("WU", "I"), "7");

        line.Write(request("WU,I"));
        const int64_t read = line.now;
        const auto reads = line.Run(1000);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_LT(reads[0].atMs - read, 500);

        line.device.Program(line.now);
        line.Run(2000);  // the start-up
        line.device.SetMode(mode, line.now);
        EXPECT_TRUE(line.Ask(request("IF"), 3000).empty());
    }
}

// A pulled cable: nothing reaches the device or comes from it, and the
// device keeps its settings, its test mode running, for when it is back.
TEST(SimDevice, UnpluggedItKeepsItsSettingsForTheLinkBack) {
    SimLine line;
    line.Ask("?WU,I=1\r\n?XU,M=T,T=1\r\n", 0);
    line.Run(1500);
    line.device.SetUnplugged(true);
    line.Write("?XU,M=P,T=0\r\n");
    EXPECT_TRUE(line.Run(3000).empty());
    EXPECT_EQ(line.device.Value("XU", "M"), "T");
    EXPECT_EQ(line.device.ReceivedLines().back(), "?XU,M=T,T=1");  // the last that reached it
    line.device.SetUnplugged(false);
    const std::vector<std::string> back = line.Ask("?XXU,M!\r\n", 1500);
    EXPECT_NE(std::find(back.begin(), back.end(), "0XXU,M=T"), back.end());
    EXPECT_NE(std::find_if(back.begin(), back.end(), [](const std::string& t) { return t.rfind("0,", 0) == 0; }),
              back.end()) << "the wind test goes on";
    EXPECT_EQ(line.device.Value("XU", "T"), "1");
}

TEST(SimDevice, RequestLineEnds) {
    SimLine line;
    // "!", CR and LF end a request; blanks in front and empty lines are skipped.
    EXPECT_EQ(line.Ask("   ?XXU,M!\r\n\r\n?!"), (std::vector<std::string>{"0XXU,M=P", "0"}));
    line.Write(std::string(400, 'X'));  // an overlong line is dropped
    EXPECT_TRUE(line.Ask("\r\n").empty());
    EXPECT_EQ(line.AskOne("?\r\n"), "0");
    EXPECT_EQ(line.device.ReceivedLines().back(), "?");
}
