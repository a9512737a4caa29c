// The SDI-12 answer sequence, line by line through the intake, without a
// port: what the engine would write is its SDI command text.
#include "data_fixture.h"

namespace {

// The main view's part: the measurements announced to it.
class ViewWnd : public RecorderWnd, public KVLastMessageTarget {
public:
    // Pairs of measurement number and wait in seconds, in order of arrival: the answer "00056" to
    // MC1 gives {1, 5}. A measurement without wait is listed too, with 0.
    std::vector<std::pair<int, int>> announced;
    void SetLastMessage(int kind, int seconds) override { announced.emplace_back(kind, seconds); }
};

// Plays both ends of the line: Send queues a request and lets the engine write it, In hands over
// the device's answer. The outcome is read from the engine's command text and mode, and from the
// entries in view.got.
class SdiSequenceTest : public ParserTest {
protected:
    void SetUp() override {
        ParserTest::SetUp();
        AddCommand(Dictionary(), "XU", 1, Ids({"A", "M", "B"}));
        AddCommand(Dictionary(), "XF", 1, Ids({"f"}));
        AddCommand(Dictionary(), "WU", 1, Ids({"R", "I"}));
        AddCommand(Dictionary(), "TU", 1, Ids({"R"}));
        AddCommand(Dictionary(), "MC1", 2, {{"Dn", 1}, {"Dm", 2}, {"Dx", 3}});
        AddCommand(Dictionary(), "MC2", 2, {{"Pa", 1}, {"Ta", 2}, {"Ua", 3}});
        engine.SetValue("XU", "A", "0", 0);
        engine.SetValue("XU", "M", "S", 0);
        engine.SetValue("XF", "f", "1111111111111111", 0);
        // Three leading ones, as many as MC1 and MC2 have parameters here. The test with six
        // values sets this field to all ones first.
        engine.SetValue("WU", "R", "1110000000000000", 0);
        engine.SetValue("TU", "R", "1110000000000000", 0);
        engine.SetAddress("0");
        engine.SetProtocol("S");
        engine.SetOwnerWnd(view.Handle());
    }
    // Queues the request and lets one tick write it.
    void Send(const std::string& code, int kind) {
        // The request names the view, so its completion shows up in view.got. The assertion needs
        // the first tick to write the code itself, so a request preceded by a reset can't go
        // through here. A failed ASSERT leaves only this helper, not the calling test.
        engine.QueueCommand("VIEW", view.Handle(), 1, kind, 0, code);
        engine.CheckOutMessages();
        ASSERT_EQ(engine.GetLastCode(), code);
    }
    void In(const std::string& line) {
        std::string code;
        engine.MessageIn(line, code);
    }
    // The check covers the address as well as the values, so text must be the whole answer, such
    // as "0+1+2".
    std::string WithCrc(const std::string& text) { return text + engine.CalcCrc(text); }
    ViewWnd view;
};

// One case: the code requested, the line received for it, and the command text expected next.
struct AckCase {
    const char* code;
    const char* line;
    const char* written;
};

class SdiAcknowledgementTest : public SdiSequenceTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(SdiAcknowledgementTest, BringsTheCommandProper) {
    const AckCase& c = GetParam();
    Send(c.code, OMK_SEND_ONCE);
    // Set by hand so that the settings and the measurement cases start from the same mode.
    engine.SetSDIMode(SDI_WAIT_ACK);
    const int64_t before = plat::NowMs();
    In(c.line);
    EXPECT_EQ(engine.GetSdiCommand(), c.written);
    EXPECT_GE(plat::NowMs() - before, 200);  // written after the pause
    EXPECT_EQ(engine.GetSDIMode(), SDI_WAIT_ANSWER);
    EXPECT_TRUE(engine.IsReplyAwaited());
}

// The "?X" form is put before the whole code, hence the double X for XU. A measurement gets the
// plain form only when the line is the bare address.
INSTANTIATE_TEST_SUITE_P(Lines, SdiAcknowledgementTest,
                         ::testing::Values(AckCase{"XU", "0", "?XXU!"}, AckCase{"MC2", "0", "?MC2!"},
                                           // any other line: the "?X" form, also for a measurement
                                           AckCase{"MC2", "0x", "?XMC2!"}));

TEST_F(SdiSequenceTest, ASettingsAnswerReleasesItsRecord) {
    Send("XU", OMK_SEND_ONCE);
    // Changed while the request is out, so the stored A differs from the 0 in the answer.
    engine.SetValue("XU", "A", "3", 0);
    In("0XU,A=0,M=R,B=1200");
    EXPECT_EQ(view.got, (std::vector<RecorderWnd::Entry>{Done(IdOf("XU"))}));
    EXPECT_EQ(engine.GetSDIMode(), SDI_IDLE);
    EXPECT_EQ(engine.GetLastCode(), "");
    EXPECT_FALSE(engine.IsReplyAwaited());
    EXPECT_EQ(engine.GetAddress(), "0");  // address and mode from the answer that confirms them
    EXPECT_EQ(engine.GetProtocol(), "R");
}

TEST_F(SdiSequenceTest, ABareAddressForASettingsRequestIsTheAcknowledgement) {
    Send("WU", OMK_SEND_ONCE);
    // Unlike the cases above, the mode is the one Send left. The acknowledgement only brings the
    // command proper; the view hears nothing until the answer.
    In("0");
    EXPECT_EQ(engine.GetSdiCommand(), "?XWU!");
    EXPECT_EQ(engine.GetSDIMode(), SDI_WAIT_ANSWER);
    EXPECT_TRUE(view.got.empty());
}

TEST_F(SdiSequenceTest, TheAnswerToTheResetIsTakenAlone) {
    // Queued without Send, because the first tick writes XZM and not XU.
    engine.QueueCommand("VIEW", view.Handle(), 1, OMK_SEND_ONCE_SDI, 0, "XU");
    engine.CheckOutMessages();  // the reset goes first
    ASSERT_EQ(engine.GetLastCode(), "XZM");
    In("0TX,Start-up");
    EXPECT_TRUE(view.got.empty());
    EXPECT_EQ(engine.GetLastCode(), "");
    EXPECT_FALSE(engine.IsReplyAwaited());
    engine.CheckOutMessages();  // the reset is done: now the request itself
    EXPECT_EQ(engine.GetLastCode(), "XU");
    EXPECT_EQ(engine.GetSDIMode(), SDI_WAIT_ACK);
}

TEST_F(SdiSequenceTest, AMeasurementWithItsWaitServiceRequestAndDataInParts) {
    // Six values are expected, so more than the three of SetUp must be selected.
    engine.SetValue("WU", "R", "1111111111111111", 0);
    AddCommand(Dictionary(), "MC1", 2, {{"p1", 1}, {"p2", 2}, {"p3", 3}, {"p4", 4}, {"p5", 5}, {"p6", 6}});
    Send("MC1", OMK_POLL_ALT);
    EXPECT_EQ(engine.GetSDIMode(), SDI_WAIT_MEASURE);
    EXPECT_EQ(engine.GetMeasureNumber(), 1);

    // Read before the line arrives, since the wait is added to the count at that moment.
    const int timer = engine.GetTimerCount();
    // Address 0, wait 005 seconds, 6 values: the timer moves on by 5000.
    In("00056");
    EXPECT_EQ(engine.GetSDIMode(), SDI_WAIT_SERVICE);
    EXPECT_EQ(engine.GetTimerCount(), timer + 5000);
    EXPECT_EQ(engine.GetMeasureWait(), 5);
    EXPECT_EQ(engine.GetMeasureWaitOf(1), 5);
    EXPECT_EQ(engine.GetAnnouncedValueCount(), 6);
    EXPECT_EQ(view.announced, (std::vector<std::pair<int, int>>{{1, 5}}));

    In("0");  // the service request
    EXPECT_EQ(engine.GetSdiCommand(), "?D0!");
    EXPECT_EQ(engine.GetSDIMode(), SDI_WAIT_DATA);

    // Two of the six announced values, so the next part is requested; after the third part the
    // count is reached and no "?D3" follows.
    In(WithCrc("0+1+2"));
    EXPECT_EQ(engine.GetSdiCommand(), "?D1!");
    In(WithCrc("0+3-4"));
    EXPECT_EQ(engine.GetSdiCommand(), "?D2!");
    EXPECT_TRUE(view.got.empty());
    In(WithCrc("0+5+6"));
    EXPECT_EQ(view.got, (std::vector<RecorderWnd::Entry>{Done(IdOf("MC1"))}));
    // The sign also separates the values: a minus stays in the stored value, a plus is dropped.
    EXPECT_EQ(engine.GetValue("MC1", "p4"), "-4");
    EXPECT_EQ(engine.GetValue("MC1", "p6"), "6");
    EXPECT_EQ(engine.GetSDIMode(), SDI_IDLE);
    EXPECT_EQ(engine.GetLastCode(), "");
    // Number and index return to 0, so nothing of this measurement carries over to the next.
    EXPECT_EQ(engine.GetMeasureNumber(), 0);
    EXPECT_EQ(engine.GetDataRequestIndex(), 0);
    EXPECT_FALSE(engine.IsReplyAwaited());
}

TEST_F(SdiSequenceTest, AMeasurementWithoutWaitAsksForTheDataAtOnce) {
    Send("MC2", OMK_POLL_ALT);
    // Wait 000 and 3 values: no service request is needed, and "?D0!" follows directly.
    In("00003");
    EXPECT_EQ(engine.GetSdiCommand(), "?D0!");
    EXPECT_EQ(engine.GetSDIMode(), SDI_WAIT_DATA);
    EXPECT_EQ(view.announced, (std::vector<std::pair<int, int>>{{2, 0}}));
    In(WithCrc("0+1013.2+21.5+45"));
    EXPECT_EQ(view.got, (std::vector<RecorderWnd::Entry>{Done(IdOf("MC2"))}));
    EXPECT_EQ(engine.GetValue("MC2", "Ta"), "21.5");
}

TEST_F(SdiSequenceTest, AContinuousMeasurementCompletesWithOneAnswer) {
    // In this protocol Send already leaves the engine waiting for data, with no wait answer and no
    // "?D0!" between.
    engine.SetProtocol("R");
    Send("MC1", OMK_POLL_ALT);
    EXPECT_EQ(engine.GetSDIMode(), SDI_WAIT_DATA);
    In("0+10+20+30");  // no CRC in this form
    EXPECT_EQ(view.got, (std::vector<RecorderWnd::Entry>{Done(IdOf("MC1"))}));
    EXPECT_EQ(engine.GetValue("MC1", "Dx"), "30");
    EXPECT_EQ(engine.GetSDIMode(), SDI_IDLE);
}

TEST_F(SdiSequenceTest, AWrongCrcEndsTheMeasurementDoneWithNoCommand) {
    Send("MC1", OMK_POLL_ALT);
    In("00003");
    std::string line = WithCrc("0+1+2+3");
    // The replacement always differs from the character it replaces, so the check must fail while
    // the line keeps its length.
    line.back() = line.back() == 'A' ? 'B' : 'A';
    In(line);
    EXPECT_EQ(view.got, (std::vector<RecorderWnd::Entry>{Done(0)}));
    EXPECT_TRUE(Logged("CRC check sum error."));
    EXPECT_EQ(engine.GetValue("MC1", "Dn"), "");
    EXPECT_EQ(engine.GetSDIMode(), SDI_IDLE);
    EXPECT_EQ(engine.GetLastCode(), "");
    EXPECT_FALSE(engine.IsReplyAwaited());
}

TEST_F(SdiSequenceTest, DataWithoutValuesReleaseTheWaitingRequest) {
    Send("MC1", OMK_POLL_ALT);
    In("00003");
    In("0");  // the address alone: no values
    // The same ending as after a wrong CRC: the window is released, but with 0 instead of the id
    // of MC1.
    EXPECT_EQ(view.got, (std::vector<RecorderWnd::Entry>{Done(0)}));
    EXPECT_EQ(engine.GetSDIMode(), SDI_IDLE);
    EXPECT_EQ(engine.GetLastCode(), "");
    EXPECT_FALSE(engine.IsReplyAwaited());
    // The periodic record waits for its next turn.
    EXPECT_EQ(engine.GetQueue().GetAt(0)->GetState(), OMS_WAITING);
}

TEST_F(SdiSequenceTest, ShortLinesAreNoMeasurementAnswer) {
    Send("MC1", OMK_POLL_ALT);
    // A full answer has five characters: address, three digits of wait, one of count. Each shorter
    // line must leave the mode as it was, as the next one is sent into the same wait.
    for (const char* line : {"0", "00", "005", "0005"}) {
        In(line);
        EXPECT_EQ(engine.GetSDIMode(), SDI_WAIT_MEASURE) << line;
        EXPECT_TRUE(engine.IsReplyAwaited());
    }
    EXPECT_TRUE(view.announced.empty());
}

TEST_F(SdiSequenceTest, DataForACancelledRequestAreDropped) {
    Send("MC1", OMK_POLL_ALT);
    In("00003");
    // Cancelled after "?D0!" went out, so the answer still arrives. Its CRC is right, so the
    // values are dropped because of the cancellation and not the check.
    engine.CancelMessages("MC1", "VIEW");
    In(WithCrc("0+1+2+3"));
    EXPECT_TRUE(view.got.empty());
    EXPECT_EQ(engine.GetValue("MC1", "Dn"), "");
    EXPECT_FALSE(engine.IsReplyAwaited());
}

}  // namespace
