// The whole link against the simulator on the virtual clock: identification,
// read-out, failures of the read-out and of the running link, silence,
// settings changes, keep-alive and address query.
#include <utility>

#include "link_fixture.h"

namespace {

struct ModeCase {
    char mode;
    char address;
};

class LinkModeTest : public LinkTest, public ::testing::WithParamInterface<ModeCase> {};

// Every property of every read-out command holds the device's value.
TEST_P(LinkModeTest, IdentifiesAddressAndModeAndReadsEveryReadoutCommand) {
    const ModeCase c = GetParam();
    Start(Mode(c.mode, c.address));
    ASSERT_TRUE(RunUntilConnected());

    EXPECT_EQ(engine->GetAddress(), std::string(1, c.address));
    EXPECT_EQ(engine->GetProtocol(), std::string(1, c.mode));
    EXPECT_EQ(engine->IsConnected(), 1);
    EXPECT_EQ(driver->connectedCount, 1);
    EXPECT_EQ(driver->disconnectedCount, 0);

    const std::vector<std::string> received = Received();
    const std::vector<std::string> codes = ReadoutCodes();
    ASSERT_EQ(codes.size(), 16u);
    for (const std::string& code : codes) {
        EXPECT_EQ(CountOf(received, "?" + code), 1) << code;
        const KVComCommand* command = engine->GetDictionary().FindByName(code);
        EXPECT_EQ(command->IsSupported(), 1) << code;
        const CKVPropList& props = command->GetProps();
        std::string deviceValue;
        for (int id = 1; id <= props.GetCounter(); ++id) {
            const KVComProp* prop = props.FindByID(id);
            Script([&](SimDevice& d, int64_t) { deviceValue = d.Value(code, prop->GetID()); });
            EXPECT_EQ(prop->GetValue(), deviceValue) << code << "," << prop->GetID();
            EXPECT_EQ(prop->GetState(), 0) << code << "," << prop->GetID();
        }
    }
    EXPECT_TRUE(Contains(ComLog(), "CONNECTION ESTABLISHED"));
}

INSTANTIATE_TEST_SUITE_P(Modes, LinkModeTest,
                         ::testing::Values(ModeCase{'P', '0'}, ModeCase{'p', '3'}, ModeCase{'A', 'b'},
                                           ModeCase{'a', 'Z'}),
                         [](const auto& info) {
                             const char mode = info.param.mode;
                             return std::string(mode >= 'a' ? "CrcForm_" : "Plain_") + mode;
                         });

TEST_F(LinkTest, TheIdentificationRunsAsTheViewWritesIt) {
    Start();
    ASSERT_TRUE(RunUntilConnected());
    const std::vector<std::string> received = Received();
    ASSERT_GE(received.size(), 2u);
    // The wake-up at connect, then (after the CR LF that the device skips) the query.
    EXPECT_EQ(received[0], "?XZM");
    EXPECT_EQ(received[1], "?XXU,M");
    EXPECT_EQ(received[2], "?XU");
}

// Both logs carry both directions, each line behind "hh:mm:ss:mmm  | ".
TEST_F(LinkTest, ThePortLogAndTheProtocolLogShowBothDirections) {
    Start();
    ASSERT_TRUE(RunUntilConnected());
    std::string xuAnswer;
    for (const std::string& line : driver->lines)
        if (line.rfind("0XU,", 0) == 0) xuAnswer = line;
    ASSERT_FALSE(xuAnswer.empty());

    const std::vector<std::string> port = PortLog();
    for (const char* text : {"OUT: ?XZM!", "OUT: ", "OUT: ?XXU,M!", "IN : 0XXU,M=P", "OUT: ?XU"})
        EXPECT_TRUE(Contains(port, text)) << text;
    EXPECT_TRUE(Contains(port, "IN : " + xuAnswer));
    const std::vector<std::string> com = ComLog();
    for (const char* text : {"MessageIn: 0XXU,M=P", "CheckOutMessages: XU", "Send/retry 0", "Mode+com = P ",
                             "CONNECTION ESTABLISHED"})
        EXPECT_TRUE(Contains(com, text)) << text;
    EXPECT_TRUE(Contains(com, "MessageIn: " + xuAnswer));

    for (const std::string& path : {engine->GetComLogPath(), engine->GetPort().GetLogPath()}) {
        for (const std::string& line : FileLines(path)) {
            if (line.empty()) continue;
            ASSERT_GE(line.size(), 16u) << line;
            EXPECT_EQ(line.substr(12, 4), "  | ") << line;
            for (size_t i : {2u, 5u, 8u}) EXPECT_EQ(line[i], ':') << line;
        }
    }
}

TEST_F(LinkTest, AnUnsupportedCommandIsDroppedAfterThreeWritesAndTheLinkComesUp) {
    Start();
    Script([](SimDevice& d, int64_t) { d.RemoveCommand("IB"); });
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(CountOf(Received(), "?IB"), 3);
    EXPECT_EQ(engine->GetDictionary().FindByName("IB")->IsSupported(), 0);
    EXPECT_EQ(engine->GetValue("IB", "X"), "");
    EXPECT_EQ(engine->IsConnected(), 1);
    EXPECT_EQ(driver->disconnectedCount, 0);
}

TEST_F(LinkTest, AnUnansweredXUFailsTheConnectionAndTheViewIdentifiesAgain) {
    Start();
    ASSERT_TRUE(RunUntil([&] { return engine->IsReadoutActive() != 0; }, 10000));
    Script([](SimDevice& d, int64_t) { d.DropNextAnswers(3); });
    ASSERT_TRUE(RunUntilDisconnected(5000));
    EXPECT_EQ(CountOf(Received(), "?XU"), 3);
    EXPECT_TRUE(Contains(ComLog(), "CONNECTION FAILED"));
    EXPECT_EQ(engine->IsReadoutActive(), 0);
    EXPECT_EQ(engine->GetAddress(), "");
    EXPECT_EQ(driver->connectedCount, 0);
    // The port stayed open; the next identification brings the link up.
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(engine->GetPortNumber(), kSimCom);
}

// A connect to a missing port shows its box, which waits in the modal loop
// while nobody answers it. Meanwhile the view's timer connects as soon as the
// device is back (silently): the box goes by itself once the port has
// opened, and the link comes up and stands.
TEST_F(LinkTest, AFailedConnectsBoxGoesOnceTheDeviceIsBackAndItsLinkStands) {
    Start();
    ASSERT_TRUE(RunUntilConnected());
    engine->Disconnect();
    engine->ClosePort();
    plat::DetachVirtualDevice(kSimCom);
    bool back = false;
    const int64_t until = plat::NowMs() + 20000;
    boxes.AnswerWhen(
        [&] {
            if (!std::exchange(back, true)) sim = SimVirtualDevice::Attach(kSimCom, {});  // plugged in while it stands
            return plat::NowMs() >= until;
        },
        plat::IDOK);
    engine->Connect(engine->GetOwnerWnd());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.rfind("Unable to open COM7", 0), 0u) << boxes.Shown()[0].text;
    EXPECT_TRUE(boxes.Shown()[0].closed) << "the box stood until nobody's answer";
    EXPECT_EQ(engine->GetPortNumber(), kSimCom);
    EXPECT_TRUE(RunUntilConnected());
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(LinkUpTest, ARequestOutOfWritesFailsTheCommunicationAndDisconnects) {
    Script([](SimDevice& d, int64_t) { d.DropNextAnswers(3); });
    engine->QueueCommand("TEST", driver->Handle(), 5, OMK_SEND_ONCE, 0, "WU");
    ASSERT_TRUE(RunUntilDisconnected(5000));
    EXPECT_EQ(CountOf(Received(), "?WU"), 1 + 3);  // the read-out's and three more
    EXPECT_TRUE(Contains(ComLog(), "COMMUNICATION FAILED"));
    EXPECT_EQ(engine->IsConnected(), 0);
    EXPECT_EQ(driver->notices, (std::vector<EngineDriver::Notice>{{WM_KV_DISCONNECTED, 1}}));
    EXPECT_EQ(app.statusPanes.back(), (std::pair<int, std::string>{2, ""}));
    EXPECT_EQ(app.statusPanes[app.statusPanes.size() - 3], (std::pair<int, std::string>{0, "Disconnected."}));
}

TEST_F(LinkUpTest, InFastModeARequestOutOfWritesIsReportedAndTheLinkStays) {
    engine->SetFastMode(1);
    Script([](SimDevice& d, int64_t) { d.DropNextAnswers(3); });
    engine->QueueCommand("TEST", driver->Handle(), 5, OMK_SEND_ONCE, 0, "WU");
    ASSERT_TRUE(RunUntil([&] { return !driver->notices.empty(); }, 5000));
    EXPECT_EQ(driver->notices, (std::vector<EngineDriver::Notice>{{WM_KV_COMMAND_FAILED, plat::WPARAM(IdOf("WU"))}}));
    EXPECT_TRUE(Contains(ComLog(), "COMMUNICATION FAILED"));
    EXPECT_EQ(engine->IsConnected(), 1);
    EXPECT_EQ(engine->GetQueue().IsOwnerFree("TEST", 5), 1);
}

TEST_F(LinkUpTest, ASettingsChangeIsWrittenReadBackAndConfirmed) {
    engine->SetValue("WU", "I", "7", CHANGE_IF_DIFFERENT);
    engine->SendSettings("DEVSET", driver->Handle(), 1, "WU");
    ASSERT_TRUE(RunUntil([&] { return !driver->notices.empty(); }, 2000));
    EXPECT_EQ(driver->notices, (std::vector<EngineDriver::Notice>{{WM_KV_COMMAND_DONE, plat::WPARAM(IdOf("WU"))}}));
    EXPECT_EQ(Received().back(), "?WU,I=7,A");
    std::string deviceValue;
    Script([&](SimDevice& d, int64_t) { deviceValue = d.Value("WU", "I"); });
    EXPECT_EQ(deviceValue, "7");
    EXPECT_EQ(engine->GetValue("WU", "I"), "7");
    EXPECT_EQ(engine->GetDictionary().FindProp("WU", "I")->GetState(), 0);
    EXPECT_EQ(engine->GetQueue().IsOwnerFree("DEVSET", 1), 1);
}

// A value too long for one request never reaches the queue: the box names
// it, the other change goes out, the device keeps its value, the link stays.
TEST_F(LinkUpTest, AValueTooLongForARequestIsRefusedAndTheLinkStays) {
    const std::string info = DeviceValueOf("XF", "i");
    engine->SetValue("XF", "i", std::string(600, 'x'), CHANGE_IF_DIFFERENT);
    engine->SetValue("XF", "o", "KVR536ZZ", CHANGE_IF_DIFFERENT);
    const size_t before = Received().size();
    engine->SendSettings("DEVSET", driver->Handle(), 1, "XF");
    ASSERT_EQ(BoxTextsOf(boxes).size(), 1u);
    EXPECT_NE(BoxTextsOf(boxes)[0].find("(XF, i)"), std::string::npos) << BoxTextsOf(boxes)[0];
    ASSERT_TRUE(RunUntil([&] { return !driver->notices.empty(); }, 3000));
    EXPECT_EQ(driver->notices, (std::vector<EngineDriver::Notice>{{WM_KV_COMMAND_DONE, plat::WPARAM(IdOf("XF"))}}));
    const std::vector<std::string> received = Received();
    std::vector<std::string> xf;
    for (size_t i = before; i < received.size(); ++i)
        if (received[i].rfind("?XF", 0) == 0) xf.push_back(received[i]);
    EXPECT_EQ(xf, std::vector<std::string>{"?XF,w=1234,o=KVR536ZZ"});
    EXPECT_EQ(DeviceValueOf("XF", "i"), info);
    plat::RunFor(3000);
    EXPECT_FALSE(Contains(ComLog(), "COMMUNICATION FAILED"));
    EXPECT_EQ(driver->disconnectedCount, 0);
    EXPECT_EQ(engine->IsConnected(), 1);
}

TEST_F(LinkUpTest, ADeviceThatTakesAnotherValueIsBelievedOutsideFastMode) {
    Script([](SimDevice& d, int64_t) { d.ReturnOnWrite("WU", "I", "9"); });
    engine->SetValue("WU", "I", "7", CHANGE_IF_DIFFERENT);
    engine->SendSettings("DEVSET", driver->Handle(), 1, "WU");
    ASSERT_TRUE(RunUntil([&] { return !driver->notices.empty(); }, 2000));
    EXPECT_EQ(driver->notices, (std::vector<EngineDriver::Notice>{{WM_KV_COMMAND_DONE, plat::WPARAM(IdOf("WU"))}}));
    EXPECT_EQ(engine->GetValue("WU", "I"), "9");
    EXPECT_EQ(engine->GetDictionary().FindProp("WU", "I")->GetState(), 0);
}

TEST_F(LinkUpTest, InFastModeAnotherValueReadBackFailsTheWrite) {
    engine->SetFastMode(1);
    Script([](SimDevice& d, int64_t) { d.ReturnOnWrite("WU", "I", "9"); });
    engine->SetValue("WU", "I", "7", CHANGE_IF_DIFFERENT);
    engine->SendSettings("DEVSET", driver->Handle(), 1, "WU");
    ASSERT_TRUE(RunUntil([&] { return !driver->notices.empty(); }, 5000));
    EXPECT_EQ(driver->notices, (std::vector<EngineDriver::Notice>{{WM_KV_COMMAND_FAILED, plat::WPARAM(IdOf("WU"))}}));
    EXPECT_EQ(CountOf(Received(), "?WU,I=7,A"), 3);
    EXPECT_TRUE(Contains(ComLog(), "Com (WU) Send (I) value=7 return=9"));
    EXPECT_EQ(engine->IsConnected(), 1);
}

TEST_F(LinkUpTest, AnIdleLinkSendsTheKeepAliveAndStaysUp) {
    const size_t before = Received().size();
    plat::RunFor(5000);
    const std::vector<std::string> received = Received();
    const std::vector<std::string> since(received.begin() + static_cast<long>(before), received.end());
    // One "?" every 15 ticks of 100 ms, each answered by the address.
    EXPECT_GE(CountOf(since, "?"), 3);
    EXPECT_EQ(CountOf(since, "?"), static_cast<int>(since.size()));
    EXPECT_EQ(engine->IsConnected(), 1);
    EXPECT_EQ(driver->disconnectedCount, 0);
}

TEST_F(LinkUpTest, AfterALongLinkTheFirstAddressQueryOfALinkDownIsTheNmeaForm) {
    ASSERT_TRUE(RunUntil([&] { return engine->GetAddressQueryCount() > 10; }, 30000));
    // The link goes down and the address is to be found again (as the
    // firmware update leaves it), with the device identified.
    engine->Disconnect();
    engine->SetIdentStep(6);
    ASSERT_TRUE(RunUntil([&] { return Received().back() == "?*00"; }, 2000));
    // The device answers with its address; the read-out brings the link up again.
    ASSERT_TRUE(RunUntil([&] { return driver->connectedCount == 2; }, 10000));
    EXPECT_EQ(engine->GetAddress(), "0");
    EXPECT_EQ(engine->GetProtocol(), "P");
}

// At 9600 baud a tick is 400 ms: the request's three writes run (ticks 0, 6
// and 12) and the fifth tick after the third, 2 s on, gives it up before its
// 3 s of silence: the link goes, the port stays open.
TEST_F(LinkTest, ASilentLineDisconnectsOnceTheThirdWriteStaysUnanswered) {
    app.bps = 9600;
    Start();
    ASSERT_TRUE(RunUntilConnected());
    Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
    engine->QueueCommand("TEST", driver->Handle(), 5, OMK_SEND_ONCE, 0, "WU");
    const int64_t queued = plat::NowMs();
    ASSERT_TRUE(RunUntilDisconnected(10000));
    EXPECT_GE(plat::NowMs() - queued, 17 * 400);
    EXPECT_LT(plat::NowMs() - queued, 18 * 400 + 400);
    EXPECT_EQ(CountOf(Received(), "?WU"), 1 + 3);  // the read-out's and the three
    EXPECT_TRUE(Contains(ComLog(), "COMMUNICATION FAILED"));
    EXPECT_FALSE(Contains(ComLog(), "DISCONNECTED, no responce from port."));
    EXPECT_EQ(engine->GetPortNumber(), kSimCom);  // the port stays open
}

TEST_F(LinkTest, ShowMsgsPostsTheLinkBoxes) {
    app.showMsgs = 1;
    Start();
    ASSERT_TRUE(RunUntilConnected());
    plat::RunFor(1);  // the box is posted and shows after the tick
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Connection established.");
    Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
    ASSERT_TRUE(RunUntilDisconnected(10000));
    plat::RunFor(1);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, "Disconnected.");
}

// With the composite message on and nothing received yet, silence is
// expected: an unanswered address query is given up after three writes (it
// used to stay sent for ever and stop the queue), asked again, and the
// twelfth write is the NMEA form "?*00".
TEST_F(LinkTest, RepeatedUnansweredAddressQueriesTurnIntoTheNmeaForm) {
    app.composite = 1;
    Start();
    Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
    ASSERT_TRUE(RunUntil([&] { return engine->GetPortNumber() != 0; }, 1000));
    engine->SetIdentStep(6);  // identified without an address
    ASSERT_TRUE(RunUntil([&] { return CountOf(Received(), "?") == 11; }, 30000));
    Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
    ASSERT_TRUE(RunUntil([&] { return Received().back() == "?*00"; }, 3000));
    EXPECT_EQ(CountOf(Received(), "?"), 11);
    EXPECT_TRUE(Contains(ComLog(), "Given up: ?"));
    ASSERT_TRUE(RunUntil([&] { return engine->GetAddress() == "0"; }, 1000));
}

}  // namespace

namespace {

// A pulled USB adapter: the link goes down and the port is closed (its reader
// waits quietly; on the virtual clock a busy reader would stop time), and the
// timer opens it again once the device is back.
TEST_F(LinkUpTest, AVanishedDeviceDisconnectsAndIsOpenedAgainWhenItIsBack) {
    plat::DetachVirtualDevice(kSimCom);
    ASSERT_TRUE(RunUntilDisconnected(1000));
    EXPECT_EQ(engine->GetPortNumber(), 0);
    EXPECT_TRUE(Contains(ComLog(), "DISCONNECTED, port lost."));
    plat::RunFor(2000);  // the timer tries to open it: one box, then silence
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.substr(0, boxes.Shown()[0].text.find('\n')), "Unable to open COM7");
    sim = SimVirtualDevice::Attach(kSimCom);
    ASSERT_TRUE(RunUntil([&] { return driver->connectedCount == 2; }, 10000));
    EXPECT_EQ(engine->GetPortNumber(), kSimCom);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

}  // namespace

namespace {

// A device in test mode reports a letter the program cannot use: the view
// asks whether to force polled ASCII; Yes sets it and the link comes up.
TEST_F(LinkTest, AnUnusableModeIsForcedToPolledAsciiOnRequest) {
    boxes.Answer(plat::IDYES);
    Start(Mode('T'));
    ASSERT_TRUE(RunUntilConnected());
    ASSERT_EQ(BoxTextsOf(boxes).size(), 1u);
    EXPECT_EQ(BoxTextsOf(boxes)[0], "Unable to identify device communication mode.\nForce ASCII polling mode in use?");
    EXPECT_TRUE(Contains(Received(), "?XXU,M=P"));
    EXPECT_EQ(engine->GetProtocol(), "P");
}

}  // namespace
