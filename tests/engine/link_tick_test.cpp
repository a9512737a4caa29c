// The tick's choice of records, its retry timing and its tests, on the
// engine alone (no port is open: writes go nowhere, the silence test is off).
#include "engine_fixture.h"

namespace {

class TickTest : public EngineTest {
protected:
    RecorderWnd view;

    void SetUp() override {
        AddCommand(Dictionary(), "XU", CMD_TYPE_READOUT, Ids({"A", "M"}));
        AddCommand(Dictionary(), "WU", CMD_TYPE_READOUT, Ids({"R", "I"}));
        AddCommand(Dictionary(), "TU", CMD_TYPE_READOUT, Ids({"R"}));
        AddCommand(Dictionary(), "RU", CMD_TYPE_READOUT, Ids({"R"}));
        AddCommand(Dictionary(), "SF", CMD_TYPE_READOUT, Ids({"l"}));
        AddCommand(Dictionary(), "r1", CMD_TYPE_DATA, Ids({"Dn"}));
        engine.SetIdentStep(6);
        engine.SetAddress("0");
        engine.SetProtocol("P");
    }
    COutMessage* Queue(const std::string& code, int kind = OMK_SEND_ONCE, int interval = 0,
                       const std::string& owner = "VIEW") {
        engine.QueueCommand(owner, view.Handle(), 1, kind, interval, code);
        return Newest();
    }
    COutMessage* Newest() {
        COutMessage* newest = nullptr;
        for (int i = 0; i < engine.GetQueue().GetCount(); ++i) {
            COutMessage* record = engine.GetQueue().GetAt(i);
            if (!newest || record->GetId() > newest->GetId()) newest = record;
        }
        return newest;
    }
    // The ticks (from 0) at which the record went from waiting to sent.
    std::vector<int> WriteTicks(COutMessage* record, int ticks) {
        std::vector<int> written;
        for (int tick = 0; tick < ticks; ++tick) {
            const int before = record->GetState();
            engine.CheckOutMessages();
            if (before == OMS_WAITING && record->GetState() == OMS_SENT) written.push_back(tick);
        }
        return written;
    }
    int IdOf(const std::string& code) { return Dictionary().FindByName(code)->GetID(); }
};

TEST_F(TickTest, AnUnansweredRequestIsWrittenThreeTimesAndDroppedDuringTheReadout) {
    engine.SetReadoutActive(1);
    COutMessage* request = Queue("SF");
    EXPECT_EQ(WriteTicks(request, 17), (std::vector<int>{0, 6, 12}));
    EXPECT_EQ(request->GetState(), OMS_SENT);
    EXPECT_EQ(Dictionary().FindByName("SF")->IsSupported(), 1);
    engine.CheckOutMessages();  // tick 17
    EXPECT_EQ(request->GetId(), 0);
    EXPECT_EQ(Dictionary().FindByName("SF")->IsSupported(), 0);
    EXPECT_EQ(engine.GetValue("SF", "l"), "");
    EXPECT_FALSE(engine.HasLastCode());
    // Nothing left of the view's read-out: the link comes up.
    RecorderWnd owner;
    engine.GetQueue().AddMessage("VIEW", owner.Handle(), 0, OMK_OWNER, 0, "DO");
    EXPECT_EQ(engine.CheckOutMessages(), 1);
    EXPECT_EQ(engine.IsConnected(), 1);
    EXPECT_EQ(owner.got, (std::vector<RecorderWnd::Entry>{{WM_KV_CONNECTED, 1, 1}}));
    EXPECT_EQ(engine.CheckOutMessages(), 0);  // up, nothing due
}

TEST_F(TickTest, AnAnswerBeforeTheFifthTickReleasesTheRequestForGood) {
    COutMessage* request = Queue("WU");
    engine.CheckOutMessages();
    for (int tick = 1; tick <= 4; ++tick) engine.CheckOutMessages();
    std::string answered;
    engine.MessageIn("0WU,I=5", answered);
    EXPECT_EQ(request->GetId(), 0);
    EXPECT_EQ(WriteTicks(request, 20), std::vector<int>{});
}

TEST_F(TickTest, ADuePollBeatsANewOneAndTheNearerOfTwoDuePollsGoesFirst) {
    COutMessage* first = Queue("WU", OMK_POLL, 2);
    COutMessage* second = Queue("XU", OMK_POLL, 2);
    engine.CheckOutMessages();  // both met, the first written
    EXPECT_EQ(first->GetState(), OMS_SENT);
    EXPECT_EQ(second->IsSentOnce(), 1);
    EXPECT_EQ(second->GetState(), OMS_WAITING);
    first->AfterDispatch();  // answered: re-armed
    plat::AdvanceVirtualClock(7000);  // both 5 s overdue
    engine.CheckOutMessages();
    EXPECT_EQ(first->GetState(), OMS_SENT);
    EXPECT_EQ(second->GetState(), OMS_WAITING);

    // A new poll ahead of an overdue one: the overdue one goes, the new one is met.
    second->AfterDispatch();
    first->Reset();
    COutMessage* fresh = Queue("TU", OMK_POLL, 10);
    ASSERT_EQ(engine.GetQueue().GetAt(0), fresh);  // in the freed place at the head
    plat::AdvanceVirtualClock(3000);
    engine.CheckOutMessages();
    EXPECT_EQ(second->GetState(), OMS_SENT);
    EXPECT_EQ(fresh->GetState(), OMS_WAITING);
    EXPECT_EQ(fresh->IsSentOnce(), 1);
}

// Three writes of one setting made quicker than the device answers: the
// third takes the record that the first's answer freed, ahead of the second,
// and still goes out last, so the device ends with the last value chosen.
TEST_F(TickTest, RequestsAreWrittenInTheOrderTheyWereMade) {
    COutMessage* first = Queue("WU");
    COutMessage* second = Queue("WU");
    engine.CheckOutMessages();
    ASSERT_EQ(first->GetState(), OMS_SENT);
    std::string answered;
    engine.MessageIn("0WU,I=5", answered);
    ASSERT_EQ(first->GetId(), 0);
    COutMessage* third = Queue("WU");
    ASSERT_EQ(third, first) << "the freed record is taken again";
    EXPECT_EQ(WriteTicks(second, 1), std::vector<int>{0});
    EXPECT_EQ(third->GetState(), OMS_WAITING);
    engine.MessageIn("0WU,I=6", answered);
    EXPECT_EQ(WriteTicks(third, 1), std::vector<int>{0});
}

// A device slow to take writes of a setting, which the user makes quicker
// than it answers: a write that stands in a record freed ahead of the one
// written waits for that one's answer; the answers that a resend brings late
// release no later write; and an answer that comes
// while its write waits to be written again releases it.
TEST_F(TickTest, OneWriteIsOnTheLineAtATimeAndEachTakesOnlyItsOwnAnswer) {
    std::string answered;
    auto write = [&](const char* interval) {
        engine.SetValue("WU", "I", interval, CHANGE_ALWAYS);
        engine.SendSettings("VIEW", view.Handle(), 1, "WU");
        return Newest();
    };
    COutMessage* head = Queue("XU");
    engine.CheckOutMessages();
    COutMessage* first = write("5");
    engine.MessageIn("0XU,A=0,M=P", answered);
    ASSERT_EQ(head->GetId(), 0);
    EXPECT_EQ(WriteTicks(first, 1), std::vector<int>{0});
    COutMessage* second = write("10");
    ASSERT_EQ(second, head) << "the record freed ahead of the first is taken";
    EXPECT_EQ(WriteTicks(second, 8), std::vector<int>{}) << "written while the first waits for its answer";
    ASSERT_EQ(first->GetResendCount(), 1) << "the first was written again meanwhile";

    engine.MessageIn("0WU,I=5", answered);
    EXPECT_EQ(first->GetId(), 0);
    EXPECT_EQ(WriteTicks(second, 1), std::vector<int>{0});
    engine.MessageIn("0WU,I=5", answered);  // the first's resend answered
    EXPECT_EQ(second->GetState(), OMS_SENT);
    engine.MessageIn("0WU,I=10", answered);
    EXPECT_EQ(second->GetId(), 0);
    EXPECT_EQ(engine.GetValue("WU", "I"), "10");
    EXPECT_EQ(view.got, (std::vector<RecorderWnd::Entry>{Done(IdOf("XU")), Done(IdOf("WU")), Done(IdOf("WU"))}));

    COutMessage* third = write("15");
    EXPECT_EQ(WriteTicks(third, 6), std::vector<int>{0});
    ASSERT_EQ(third->GetState(), OMS_WAITING) << "put back for a resend";
    engine.MessageIn("0WU,I=15", answered);
    EXPECT_EQ(third->GetId(), 0) << "its answer came before the resend";
    EXPECT_EQ(engine.GetValue("WU", "I"), "15");
}

TEST_F(TickTest, InAutomaticModeAnAutoPollIsWrittenOnce) {
    engine.SetProtocol("A");
    COutMessage* poll = Queue("WU", OMK_POLL_AUTO, 1);
    EXPECT_EQ(WriteTicks(poll, 1), std::vector<int>{0});
    poll->AfterDispatch();
    plat::AdvanceVirtualClock(5000);
    EXPECT_EQ(WriteTicks(poll, 5), std::vector<int>{});
}

TEST_F(TickTest, WhileAManagerIsOpenPollsAreNeitherWrittenNorMet) {
    engine.SetManagerOpen(1);
    COutMessage* poll = Queue("WU", OMK_POLL, 1);
    COutMessage* request = Queue("XU");
    engine.CheckOutMessages();
    EXPECT_EQ(request->GetState(), OMS_SENT);
    EXPECT_EQ(poll->IsSentOnce(), 0);
}

TEST_F(TickTest, WaitingForTheSupervisorMessageWritesNothing) {
    engine.SetWaitsR5(1);
    COutMessage* request = Queue("XU");
    EXPECT_EQ(engine.CheckOutMessages(), 1);
    EXPECT_EQ(request->GetState(), OMS_WAITING);
}

TEST_F(TickTest, InFastModeAFailedRequestOfTheLinkUpIsReportedToItsWindow) {
    engine.SetReadoutActive(1);
    RecorderWnd owner;
    engine.GetQueue().AddMessage("VIEW", owner.Handle(), 0, OMK_OWNER, 0, "DO");
    engine.CheckOutMessages();
    ASSERT_EQ(engine.IsConnected(), 1);
    engine.SetFastMode(1);
    COutMessage* request = Queue("SF", OMK_SEND_ONCE, 0, "CALHEAT");
    for (int tick = 0; tick < 18; ++tick) engine.CheckOutMessages();
    EXPECT_EQ(view.got, std::vector<RecorderWnd::Entry>{Failed(IdOf("SF"))});
    EXPECT_EQ(request->GetId(), 0);
    EXPECT_EQ(engine.IsConnected(), 1);
    EXPECT_EQ(owner.got.size(), 1u);  // the link came up once and stayed
}

// A window that answers the failure by freeing its record and queueing the
// next request (the slot is reused) keeps that request: the tick releases
// the failed record only while it is still the one it wrote.
TEST_F(TickTest, AFailureHandlersNextRequestInTheFreedSlotStaysQueued) {
    engine.SetFastMode(1);
    engine.SetReadoutActive(1);
    auto failOnce = [&](const char* when) {
        SCOPED_TRACE(when);
        view.got.clear();
        COutMessage* request = Queue("SF", OMK_SEND_ONCE, 0, "BOOTLOAD");
        view.onMessage = [&](plat::UINT msg, plat::WPARAM) {
            if (msg != WM_KV_COMMAND_FAILED) return;
            request->Reset();
            engine.QueueCommand("BOOTLOAD", view.Handle(), 1, OMK_SEND_ONCE, 0, "WU");
        };
        for (int tick = 0; tick < 18 && view.got.empty(); ++tick) engine.CheckOutMessages();
        view.onMessage = nullptr;
        ASSERT_EQ(view.got, std::vector<RecorderWnd::Entry>{Failed(IdOf("SF"))});
        EXPECT_EQ(request->GetKey(), "WU") << "the slot was reused";
        EXPECT_NE(request->GetId(), 0) << "the next request was released with the failed one";
        EXPECT_EQ(request->GetState(), OMS_WAITING);
        request->Reset();
    };
    failOnce("during the read-out");
    EXPECT_EQ(engine.IsConnected(), 0);
    RecorderWnd owner;
    engine.GetQueue().AddMessage("VIEW", owner.Handle(), 0, OMK_OWNER, 0, "DO");
    engine.CheckOutMessages();
    ASSERT_EQ(engine.IsConnected(), 1);
    failOnce("with the link up");
    EXPECT_EQ(engine.IsConnected(), 1);
}

TEST_F(TickTest, SilenceIsExpectedForACompositeMessageWithoutSensorFields) {
    struct Case {
        bool composite;
        const char* wind;
        const char* ptu;
        const char* rain;
        bool expected;
    } cases[] = {
        {false, "", "", "", false},
        {true, "", "", "", true},  // nothing read: no field
        {true, "1111111100000000", "1111111100000000", "1111111100000000", true},
        {true, "0000000000000100", "", "", false},  // wind: characters 8 to 13
        {true, "0000000000000010", "", "", true},
        {true, "0000000100000000", "", "", true},
        {true, "", "0000000000010000", "", false},  // PTU: 8 to 11
        {true, "", "0000000000001000", "", true},
        {true, "", "", "0000000000000001", false},  // precipitation: 8 to 15
        {true, "000000001", "", "", false},         // short values count as far as they go
    };
    for (const Case& c : cases) {
        engine.SetComposite(c.composite);
        engine.SetValue("WU", "R", c.wind, CHANGE_NONE);
        engine.SetValue("TU", "R", c.ptu, CHANGE_NONE);
        engine.SetValue("RU", "R", c.rain, CHANGE_NONE);
        EXPECT_EQ(engine.IsSilenceExpected(), c.expected ? 1 : 0) << c.wind << "/" << c.ptu << "/" << c.rain;
    }
}

TEST_F(TickTest, ASettingsRequestIsPendingInAMeasurementOnlyInItsStates) {
    Queue("R1", OMK_POLL, 5);
    for (int state : {SDI_IDLE, SDI_WAIT_ACK, SDI_WAIT_MEASURE, SDI_WAIT_SERVICE, SDI_WAIT_DATA, SDI_WAIT_ANSWER}) {
        engine.SetSDIMode(state);
        EXPECT_EQ(engine.IsSettingsPendingInMeasure(), 0) << state;
    }
    Queue("XF");
    for (int state : {SDI_WAIT_MEASURE, SDI_WAIT_SERVICE, SDI_WAIT_DATA, SDI_WAIT_ANSWER}) {
        engine.SetSDIMode(state);
        EXPECT_EQ(engine.IsSettingsPendingInMeasure(), 1) << state;
    }
    engine.SetSDIMode(SDI_WAIT_ACK);
    EXPECT_EQ(engine.IsSettingsPendingInMeasure(), 0);
}

TEST_F(TickTest, AFailureOfAnRcKeyIsReportedAsItsDataCode) {
    COutMessage* request = Queue("RC1", OMK_SEND_ONCE, 0, "TEST");
    engine.CheckOutMessages();
    engine.ReportFailed(request);
    EXPECT_EQ(view.got, std::vector<RecorderWnd::Entry>{Failed(IdOf("r1"))});
    EXPECT_EQ(request->GetId(), 0);
    EXPECT_FALSE(engine.HasLastCode());
}

TEST_F(TickTest, InProtocolRAMeasurementSetsItsStateAndNumber) {
    engine.SetProtocol("R");
    Queue("MC2", OMK_POLL_ALT, 10);
    engine.CheckOutMessages();
    EXPECT_EQ(engine.GetSDIMode(), SDI_WAIT_DATA);
    EXPECT_EQ(engine.GetLastCode(), "MC2");
    engine.SetProtocol("S");
    Queue("MC3", OMK_POLL_ALT, 10);
    engine.GetQueue().GetAt(0)->Reset();
    engine.CheckOutMessages();
    EXPECT_EQ(engine.GetSDIMode(), SDI_WAIT_MEASURE);
}

TEST_F(TickTest, AnSdiSettingsRequestIsPrecededByTheReset) {
    engine.SetProtocol("S");
    COutMessage* request = Queue("WU", OMK_SEND_ONCE_SDI);
    engine.CheckOutMessages();
    EXPECT_EQ(engine.GetLastCode(), "XZM");
    EXPECT_EQ(request->GetState(), OMS_WAITING);
    EXPECT_EQ(engine.GetSDIMode(), SDI_IDLE);
    EXPECT_EQ(engine.IsReplyAwaited(), 1);
}

}  // namespace
