// Message intake: identification, the address query, settings answers
// before the mode is known and the release of waiting records by protocol.
// No port is open: the tick's writes go nowhere, its records and the last
// code behave as with a device.
#include "engine_fixture.h"

namespace {

class IntakeTest : public EngineTest {
protected:
    RecorderWnd view;

    void SetUp() override {
        AddCommand(Dictionary(), "XU", CMD_TYPE_READOUT, Ids({"A", "M"}));
        AddCommand(Dictionary(), "WU", CMD_TYPE_READOUT, {{"R", -1}, {"I", -1}});
        AddCommand(Dictionary(), "R1", CMD_TYPE_DATA, {{"Dn", 1}});
        AddCommand(Dictionary(), "R2", CMD_TYPE_DATA, {{"Ta", 1}});
        AddCommand(Dictionary(), "r1", CMD_TYPE_DATA, {{"Dn", 1}});
        AddCommand(Dictionary(), "r3", CMD_TYPE_DATA, {{"Rc", 1}});
        engine.SetIdentStep(6);
    }
    // The link as identified: address and letter known.
    void Identified(const std::string& protocol, const std::string& address = "0") {
        engine.SetAddress(address);
        engine.SetProtocol(protocol);
    }
    // Queues a one-shot request and lets the tick write it.
    COutMessage* Send(const std::string& code, int kind = OMK_SEND_ONCE) {
        engine.QueueCommand("VIEW", view.Handle(), 1, kind, 0, code);
        COutMessage* record = engine.GetQueue().GetAt(engine.GetQueue().GetCount() - 1);
        engine.CheckOutMessages();
        EXPECT_EQ(engine.GetLastCode(), code);
        return record;
    }
    void In(const std::string& line) {
        std::string answered;
        engine.MessageIn(line, answered);
    }
    std::string Crc(const std::string& text) { return text + engine.CalcCrc(text); }
    int IdOf(const std::string& code) { return Dictionary().FindByName(code)->GetID(); }
    bool Logged(const std::string& text) {
        plat::FlushLogFiles();
        std::FILE* f = std::fopen(engine.GetComLogPath().c_str(), "rb");
        char line[400];
        bool found = false;
        while (f && std::fgets(line, sizeof line, f))
            if (std::string(line).find("  | " + text + "\r\n") != std::string::npos) found = true;
        if (f) std::fclose(f);
        return found;
    }
};

// The identified address and mode go into the model too (as the device
// reports them, unmarked): a link that comes up without reading "XU" again
// (after a firmware update) takes its mode from there, not from what the
// model held of the device before. A mode the link cannot speak leaves the
// model as it was.
TEST_F(IntakeTest, TheIdentificationAnswerSetsAddressAndLetter) {
    const std::string mark(1, KVComFile::kUnidentifiedMode);
    struct Case {
        std::string line;
        const char* address;
        std::string protocol;
        const char* modelAddress;
        const char* modelMode;
    } cases[] = {
        {"5XXU,M=P", "5", "P", "5", "P"},
        {Crc("bxXU,M=p"), "b", "p", "b", "p"},
        {"0XXU,M=A,extra", "0", "A", "0", "A"},
        {"0XXU,M=T", "0", "T", "9", "Q"},   // test mode: named, though outside "aANpPSQR"
        {"0XXU,M=x", "0", mark, "9", "Q"},
        {"0XXU,M=", "0", mark, "9", "Q"},   // 7 characters: no identification answer, but a device that talks
        {"0TX,Start-up", "", "", "9", "Q"},  // the start-up text is not taken
        {"0R1,Dn=1D", "", "", "9", "Q"},     // nor a data message
        {"?XXU,M!", "", "", "9", "Q"},       // nor an echo
        // Garbage glued before the answer (the device ran at another baud
        // rate meanwhile): read from its address.
        {"nq\x8c\xf0" "Bi0XXU,M=P", "0", "P", "0", "P"},
        {"\xfe" + Crc("3xXU,M=a"), "3", "a", "3", "a"},
        {"0XXU,L=A", "0", mark, "9", "Q"},  // garbled: a device that talks, without a mode
    };
    for (const Case& c : cases) {
        engine.SetAddress("");
        engine.SetProtocol("");
        engine.SetValue("XU", "A", "9", CHANGE_NONE);
        engine.SetValue("XU", "M", "Q", CHANGE_ALWAYS);
        In(c.line);
        EXPECT_EQ(engine.GetAddress(), c.address) << c.line;
        EXPECT_EQ(engine.GetProtocol(), c.protocol) << c.line;
        EXPECT_EQ(engine.GetValue("XU", "A"), c.modelAddress) << c.line;
        EXPECT_EQ(engine.GetValue("XU", "M"), c.modelMode) << c.line;
        const bool taken = std::string(c.modelMode) != "Q";
        EXPECT_EQ(Dictionary().FindProp("XU", "M")->GetState() == 0, taken) << c.line;  // unmarked once taken
    }
}

// A device in test mode streams its test lines (address, comma, readings)
// also while it is identified: one that comes before the identification
// answer changes nothing, and the answer's "T" counts.
TEST_F(IntakeTest, ATestLineBeforeTheIdentificationAnswerChangesNothing) {
    In("0,12.345,23.456,1.234");
    EXPECT_EQ(engine.GetAddress(), "");
    EXPECT_EQ(engine.GetProtocol(), "");
    In("0XXU,M=T");
    EXPECT_EQ(engine.GetAddress(), "0");
    EXPECT_EQ(engine.GetProtocol(), "T");
}

TEST_F(IntakeTest, AnAnswerToTheAddressQuery) {
    struct Case {
        const char* protocol;  // with the address unknown
        const char* line;
        const char* address;
        bool released;     // the query's record freed and the last code emptied
        bool nmeaQuery;    // the record waits to be sent again as "?*00"
    } cases[] = {
        {"", "4", "4", true, false},
        {"", "", "", true, false},
        {"", "$WITXT,01,01,01,Start-up*xx", "", false, true},
        {"P", "04", "", false, true},
        {"P", "4XU,A=4", "4", true, false},
    };
    for (const Case& c : cases) {
        engine.SetAddress("");
        engine.SetProtocol(c.protocol);
        engine.GetQueue().RemoveAllMessages();
        COutMessage* query = Send("?");
        In(c.line);
        EXPECT_EQ(engine.GetAddress(), c.address) << c.line;
        EXPECT_EQ(engine.HasLastCode(), !c.released) << c.line;
        EXPECT_EQ(query->GetId() == 0, c.released) << c.line;
        if (c.nmeaQuery) {
            EXPECT_EQ(query->GetText(), "?*00\r\n");
            EXPECT_EQ(query->GetState(), OMS_WAITING);
        }
        EXPECT_EQ(engine.IsReplyAwaited(), 0);
    }
    EXPECT_TRUE(Logged("Possible NMEA Mode"));
}

TEST_F(IntakeTest, BeforeTheModeIsKnownASettingsAnswerReleasesItsRequest) {
    Identified("", "0");
    Send("XU");
    In("0XU,A=0,M=P");
    EXPECT_EQ(view.got, std::vector<RecorderWnd::Entry>{Done(IdOf("XU"))});
    EXPECT_FALSE(engine.HasLastCode());
    EXPECT_EQ(engine.GetProtocol(), "");  // the plain form leaves the letter to the link's coming up
    EXPECT_TRUE(Logged("UpdateSettings (No CRC): XU"));

    view.got.clear();
    Send("XU");
    In(Crc("0xU,A=0,M=p"));
    EXPECT_EQ(view.got, std::vector<RecorderWnd::Entry>{Done(IdOf("XU"))});
    EXPECT_EQ(engine.GetAddress(), "0");
    EXPECT_EQ(engine.GetProtocol(), "p");  // the CRC form takes address and letter from the model

    Identified("", "0");
    Send("WU");
    In("0R1,Dn=5D");  // a data line is no settings answer
    In("0xU,A=0,M=P123");  // a wrong CRC
    EXPECT_EQ(engine.GetLastCode(), "WU");
    EXPECT_TRUE(Logged("UpdateSettings CRC-check failed: "));  // the code is not read before the check
}

TEST_F(IntakeTest, InTheCrcModesAWrongCrcReleasesNothing) {
    for (const char* protocol : {"p", "a"}) {
        Identified(protocol);
        COutMessage* request = Send("WU");
        const std::string good = Crc("0wU,I=5");
        In(good.substr(0, good.size() - 1) + (good.back() == 'A' ? 'B' : 'A'));
        EXPECT_EQ(request->GetState(), OMS_SENT) << protocol;
        EXPECT_EQ(engine.GetLastCode(), "WU") << protocol;
        In(good);
        EXPECT_EQ(request->GetId(), 0) << protocol;
        EXPECT_EQ(engine.GetValue("WU", "I"), "5");
        engine.SetValue("WU", "I", "", CHANGE_NONE);
    }
}

TEST_F(IntakeTest, InProtocolPACrcDataAnswerIsStoredWithoutItsCrcUnchecked) {
    Identified("P");
    Send("r1");
    In("0r1,Dn=123DXYZ");
    EXPECT_EQ(engine.GetValue("r1", "Dn"), "123");
    EXPECT_EQ(view.got, std::vector<RecorderWnd::Entry>{Done(IdOf("r1"))});
}

TEST_F(IntakeTest, WithTheCompositeMessageSingleSensorDataIsNotStored) {
    engine.SetComposite(true);
    Identified("A");
    Send("R2");
    In("0R2,Ta=21.4C");
    EXPECT_EQ(engine.GetValue("R2", "Ta"), "");
    EXPECT_EQ(view.got, std::vector<RecorderWnd::Entry>{Done(IdOf("R2"))});
}

// The composite message's answer is stored into the sensors' data commands
// and told to the view in the automatic protocol as in the polled one.
TEST_F(IntakeTest, WithTheCompositeMessageItsAnswerIsStoredAndToldInEveryAsciiProtocol) {
    AddCommand(Dictionary(), "R0", CMD_TYPE_DATA);
    KVComProp* dm = Dictionary().FindByName("R1")->GetProps().AddNew();
    dm->SetID("Dm");
    dm->SetPos(2);
    engine.SetComposite(true);
    for (const char* letter : {"P", "A"}) {
        SCOPED_TRACE(letter);
        Identified(letter);
        view.got.clear();
        Send("R0");
        In("0R0,Dn=236D,Dm=283D,Ta=23.6C");
        EXPECT_EQ(engine.GetValue("R1", "Dn"), "236");
        EXPECT_EQ(engine.GetValue("R1", "Dm"), "283");
        EXPECT_EQ(engine.GetValue("R2", "Ta"), "23.6");
        EXPECT_EQ(engine.GetValue2("R2", "Ta"), "C");
        EXPECT_EQ(view.got, std::vector<RecorderWnd::Entry>{Done(IdOf("R0"))});
        EXPECT_FALSE(engine.HasLastCode());
    }
}

// The supervisor's message is stored and told in the automatic modes with the
// composite message on, as in the polled modes (a window that waits for it,
// as the heating adjustment does, gets its answer).
TEST_F(IntakeTest, WithTheCompositeMessageTheAutomaticSupervisorMessageIsStoredAndTold) {
    AddCommand(Dictionary(), "R5", CMD_TYPE_DATA, {{"Th", 1}, {"Vh", 2}});
    AddCommand(Dictionary(), "r5", CMD_TYPE_DATA, {{"Th", 1}, {"Vh", 2}});
    engine.SetComposite(true);
    for (const char* letter : {"A", "a"}) {
        SCOPED_TRACE(letter);
        const std::string code = letter[0] == 'a' ? "r5" : "R5";
        Identified(letter);
        view.got.clear();
        engine.QueueCommand("CALHEAT", view.Handle(), 0, OMK_POLL_AUTO, 5, code);
        const std::string line = "0" + code + ",Th=25.3C,Vh=12.1W";
        In(letter[0] == 'a' ? Crc(line) : line);
        EXPECT_EQ(engine.GetValue(code, "Th"), "25.3");
        EXPECT_EQ(engine.GetValue2(code, "Vh"), "W");
        EXPECT_EQ(view.got, std::vector<RecorderWnd::Entry>{Done(IdOf(code))});
    }
}

TEST_F(IntakeTest, InTestModeADataAnswerIsToldUnderItsRcKey) {
    Identified("T");
    engine.QueueCommand("TEST", view.Handle(), 1, OMK_SEND_ONCE, 0, "RC3");
    engine.CheckOutMessages();
    In("0r3,Rc=0.00MABC");
    EXPECT_EQ(engine.GetValue("r3", "Rc"), "0.00");
    EXPECT_EQ(view.got, std::vector<RecorderWnd::Entry>{Done(IdOf("r3"))});
}

TEST_F(IntakeTest, AnAnswerThatLeavesAPropertyUnconfirmedReleasesSilently) {
    Identified("P");
    engine.SetValue("XU", "A", "0", CHANGE_ALWAYS);
    engine.SetValue("XU", "M", "A", CHANGE_ALWAYS);
    COutMessage* request = Send("XU");
    In("0XU,A=0");
    EXPECT_EQ(request->GetId(), 0);
    EXPECT_TRUE(view.got.empty());
    EXPECT_EQ(engine.GetProtocol(), "P");
    EXPECT_FALSE(engine.HasLastCode());
}

TEST_F(IntakeTest, AnXUAnswerThatConfirmsEverythingTakesTheNewAddressAndMode) {
    Identified("P");
    engine.SetValue("XU", "A", "3", CHANGE_ALWAYS);
    engine.SetValue("XU", "M", "A", CHANGE_ALWAYS);
    Send("XU");
    In("0XU,A=3,M=A");  // from the old address: the change takes effect with it
    EXPECT_EQ(view.got, std::vector<RecorderWnd::Entry>{Done(IdOf("XU"))});
    EXPECT_EQ(engine.GetAddress(), "3");
    EXPECT_EQ(engine.GetProtocol(), "A");
}

// A change of the mode is confirmed in the old form or in the new one; a
// CRC-form answer needs its CRC, a plain one in a CRC mode is taken only as
// the answer to a pending change, and the letter taken is one character.
TEST_F(IntakeTest, AModeChangeIsTakenInEitherFormOfItsAnswer) {
    const std::string mark(1, KVComFile::kUnidentifiedMode);
    auto wrongCrc = [&](std::string line) {
        line.back() = line.back() == 'A' ? 'B' : 'A';
        return line;
    };
    struct Case {
        const char* protocol;
        bool modeChanged;  // "XU" goes out with ("XU", "M") changed, or as a read
        std::string line;
        std::string protocolAfter;
        bool released;
    } cases[] = {
        {"P", true, Crc("0xU,M=p"), "p", true},
        {"P", true, "0XU,M=p", "p", true},
        {"p", true, "0XU,M=P", "P", true},
        {"p", true, Crc("0xU,M=P"), "P", true},
        {"A", true, Crc("0xU,M=a"), "a", true},
        {"a", true, "0XU,M=A", "A", true},
        {"N", true, Crc("0xU,M=p"), "p", true},
        {"p", true, "0XU,M=Q", "Q", true},
        {"P", true, wrongCrc(Crc("0xU,M=p")), "P", false},
        {"p", false, "0XU,M=P", "p", false},   // no change: the CRC mode's check holds
        {"P", true, "0XU,M=pq", mark, true},  // no letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Identified(c.protocol);
        view.got.clear();
        engine.SetValue("XU", "A", "0", CHANGE_NONE);
        engine.SetValue("XU", "M", c.protocolAfter.size() == 1 && c.modeChanged ? c.protocolAfter : c.protocol,
                        c.modeChanged ? CHANGE_ALWAYS : CHANGE_NONE);
        COutMessage* request = Send("XU");
        In(c.line);
        EXPECT_EQ(engine.GetProtocol(), c.protocolAfter);
        EXPECT_EQ(request->GetId() == 0, c.released);
        EXPECT_EQ(view.got.empty(), !c.released);
        EXPECT_EQ(engine.HasLastCode(), !c.released);
        if (!c.released) engine.CancelMessages("XU", "VIEW");
    }
}

TEST_F(IntakeTest, TheSupervisorMessageEndsTheFirmwareUpdatesWait) {
    Identified("A");
    engine.SetWaitsR5(1);
    AddCommand(Dictionary(), "R5", CMD_TYPE_DATA, {{"Th", 1}});
    In("0R5,Th=25.3C");
    EXPECT_EQ(engine.GetWaitsR5(), 0);
    EXPECT_EQ(engine.GetValue("R5", "Th"), "");
    EXPECT_EQ(engine.IsReplyAwaited(), 1);
    EXPECT_TRUE(Logged("QRV waits R5 command and now it comes."));
}

TEST_F(IntakeTest, AnUnidentifiedDeviceChangesNothingButTheLogs) {
    Identified(std::string(1, KVComFile::kUnidentifiedMode));
    COutMessage* request = Send("WU");
    In("0WU,I=5");
    EXPECT_EQ(engine.GetValue("WU", "I"), "");
    EXPECT_EQ(request->GetState(), OMS_SENT);
    EXPECT_EQ(engine.IsReplyAwaited(), 1);
    EXPECT_TRUE(Logged("MessageIn: 0WU,I=5"));
    plat::FlushLogFiles();
    std::FILE* f = std::fopen(engine.GetPort().GetLogPath().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char line[200];
    std::string all;
    while (std::fgets(line, sizeof line, f)) all += line;
    std::fclose(f);
    EXPECT_NE(all.find("  | IN : 0WU,I=5\r\n"), std::string::npos);
}

}  // namespace
