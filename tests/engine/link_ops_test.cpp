// The engine's link operations: connect with the application's settings,
// disconnect, cancel, the reply timer and the polling flag.
#include "link_fixture.h"

namespace {

// These tests call the engine directly and step it by hand: no driver runs, so the queue goes out
// and the reply timer counts down where a test calls CheckOutMessages or TickTimer. SetUp prepares
// one read-out command, a virtual port and the settings that name it, without connecting. A test
// then either opens the port through Connect or uses LinkUp, which brings the link up from the
// engine's state alone, with no answer from a device.
class LinkOpsTest : public EngineTest {
protected:
    RecorderWnd view;
    void SetUp() override {
        // LinkUp stores the protocol letter in M, and the tests below read A and I, so all three
        // must exist before any of them runs.
        AddCommand(Dictionary(), "XU", CMD_TYPE_READOUT, Ids({"A", "M", "I"}));
        plat::AttachVirtualDevice(kSimCom, std::make_shared<SimVirtualDevice>());
        app.port = "COM" + std::to_string(kSimCom);
    }
    void TearDown() override { plat::DetachVirtualDevice(kSimCom); }
    void LinkUp(const std::string& protocol) {
        // The tests that loop over cases call this again on a link that may still be up, so each
        // call first takes it down.
        engine.Disconnect();
        engine.SetReadoutActive(1);
        engine.SetIdentStep(6);
        // The letter has to be in the model before CheckOutMessages, which ends the read-out and
        // takes the protocol from there.
        engine.SetValue("XU", "M", protocol, CHANGE_NONE);
        engine.CheckOutMessages();  // nothing left of the read-out: up, letter from the model
        ASSERT_EQ(engine.IsConnected(), 1);
    }
};

TEST_F(LinkOpsTest, ConnectOpensThePortWithTheApplicationsSettingsAndWakesTheDevice) {
    app.parity = "Even";
    // An address is planted first, so the empty one expected below shows that Connect cleared it.
    engine.SetAddress("0");
    engine.Connect(view.Handle());
    EXPECT_EQ(engine.GetPortNumber(), kSimCom);
    EXPECT_EQ(engine.GetIdentStep(), 1);
    EXPECT_EQ(engine.GetAddress(), "");
    EXPECT_EQ(engine.GetOwnerWnd(), view.Handle());
    EXPECT_TRUE(engine.GetPort().IsReaderAlive());
    const std::vector<std::string> log = LogTexts(engine.GetPort().GetLogPath());
    EXPECT_TRUE(Contains(log, "Initializing port COM7 settings: baud=19200 parity=E data=8 stop=1"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "OUT: ?XZM!");
}

// A connect starts from a link that is down, whatever the link was when the
// port closed: nothing counts as up, answered or reported until the device
// says so on the new line. The read-out flag stays as the caller left it
// (the firmware update sets it on purpose before its reconnection).
TEST_F(LinkOpsTest, AConnectStartsFromALinkThatIsDown) {
    LinkUp("P");
    std::string code;
    int id = 0;
    bool all = false;
    engine.UpdateSettings("0XU,A=0,M=P", code, id, all);
    const KVComProp* a = Dictionary().FindProp("XU", "A");
    const KVComProp* i = Dictionary().FindProp("XU", "I");
    EXPECT_TRUE(a->IsReported());
    EXPECT_FALSE(i->IsReported());
    engine.Connect(view.Handle());
    // Connect puts the identification back to its first step, so the step is moved on by hand to
    // get the queued request written.
    engine.SetIdentStep(6);
    engine.QueueCommand("VIEW", view.Handle(), 1, OMK_SEND_ONCE, 0, "XU");
    engine.CheckOutMessages();
    ASSERT_TRUE(engine.HasLastCode());  // "XU" written, its answer awaited
    engine.ClosePort();  // without Disconnect, as a closing dialog may leave it
    // Both values are tried so that a Connect which forced the flag either way would fail one
    // round. The second round also connects over the port that the first left open.
    for (int readout : {1, 0}) {
        engine.SetReadoutActive(readout);
        engine.Connect(view.Handle());
        EXPECT_EQ(engine.IsConnected(), 0);
        EXPECT_EQ(engine.IsReadoutActive(), readout);
        EXPECT_FALSE(engine.HasLastCode());
        EXPECT_FALSE(a->IsReported());
        EXPECT_EQ(engine.GetValue("XU", "A"), "0") << "the value stays; only its account goes";
    }
}

TEST_F(LinkOpsTest, AnUnknownParityOrPortLeavesNoPortOpenAndSaysSoOnce) {
    app.parity = "Mark";
    engine.Connect(view.Handle());
    EXPECT_EQ(engine.GetPortNumber(), 0);
    EXPECT_FALSE(engine.GetPort().IsOpen());
    app.parity = "None";
    // A name without digits gives port number 0, hence COM0 in the second box. The first box still
    // names COM7, because only the parity was wrong then.
    app.port = "COM";
    engine.Connect(view.Handle());
    EXPECT_EQ(engine.GetPortNumber(), 0);
    ASSERT_EQ(BoxTexts(), (std::vector<std::string>{"Unable to configure COM7: bad parity in baud=19200 parity=  data=8 stop=1.",
                                                    "Unable to open COM0\nNo serial device has the number COM0."}));
    // The port name is still bad, so this attempt fails too, but the count stays at 2. After
    // EnableOpenErrorBox the same failure raises the third box.
    engine.Reconnect();  // the box once
    EXPECT_EQ(BoxTexts().size(), 2u);
    engine.EnableOpenErrorBox();
    engine.Reconnect();
    EXPECT_EQ(BoxTexts().size(), 3u);
}

TEST_F(LinkOpsTest, DisconnectTellsTheRegistrationsAndFreesEverythingElse) {
    RecorderWnd dialog;
    COutMessageList& queue = engine.GetQueue();
    // Registrations are the OMK_OWNER entries under id 0; the requests queued below use id 1, so
    // IsOwnerFree can tell the two apart.
    queue.AddMessage("VIEW", view.Handle(), 0, OMK_OWNER, 0, "DO");
    queue.AddMessage("DEVSET", dialog.Handle(), 0, OMK_OWNER, 0, "DO");
    LinkUp("P");
    engine.QueueCommand("VIEW", view.Handle(), 1, OMK_SEND_ONCE, 0, "XU");
    engine.QueueCommand("VIEW", view.Handle(), 1, OMK_POLL, 5, "R1");
    engine.QueueCommand("DEVSET", dialog.Handle(), 1, OMK_SEND_ONCE, 0, "XU");
    // LinkUp itself begins with a Disconnect while the registrations are queued, so notices and
    // pane texts from it are dropped before the call under test.
    view.got.clear();
    dialog.got.clear();
    app.statusPanes.clear();
    engine.Disconnect();
    // The view has two requests queued beside its registration, yet it is told once.
    EXPECT_EQ(view.got, (std::vector<RecorderWnd::Entry>{{WM_KV_DISCONNECTED, 1, 1}}));
    EXPECT_EQ(dialog.got, (std::vector<RecorderWnd::Entry>{{WM_KV_DISCONNECTED, 1, 1}}));
    EXPECT_EQ(queue.IsOwnerFree("VIEW", 1), 1);
    EXPECT_EQ(queue.IsOwnerFree("DEVSET", 1), 1);
    EXPECT_EQ(queue.IsOwnerFree("DEVSET", 0), 0);  // the registrations stay
    EXPECT_EQ(engine.IsConnected(), 0);
    EXPECT_EQ(engine.IsReadoutActive(), 0);
    EXPECT_EQ(engine.GetProtocol(), "");
    EXPECT_FALSE(engine.HasLastCode());
    EXPECT_EQ(app.statusPanes, (std::vector<std::pair<int, std::string>>{{0, "Disconnected."}, {1, ""}, {2, ""}}));
}

TEST_F(LinkOpsTest, CancelPendingReleasesEveryRequestButTheRegistrations) {
    COutMessageList& queue = engine.GetQueue();
    queue.AddMessage("VIEW", view.Handle(), 0, OMK_OWNER, 0, "DO");
    engine.QueueCommand("VIEW", view.Handle(), 1, OMK_SEND_ONCE, 0, "XU");
    engine.QueueCommand("VIEW", view.Handle(), 2, OMK_POLL, 5, "R1");
    // Unlike Disconnect, this sends the owners no notice, which the empty record at the end
    // checks.
    engine.CancelPending();
    EXPECT_EQ(queue.IsOwnerFree("VIEW", 0), 0);
    EXPECT_EQ(queue.IsOwnerFree("VIEW", 1), 1);
    EXPECT_EQ(queue.IsOwnerFree("VIEW", 2), 0);  // a poll is re-armed
    EXPECT_TRUE(view.got.empty());
}

TEST_F(LinkOpsTest, TheReplyTimerCountsThreeUnitsDownAUnitATick) {
    app.bps = 9600;
    engine.WriteWithTimeout("?\r\n");
    // At 9600 a unit is 400, so three make 1200 and one tick leaves 800. At 1200 a unit is 600,
    // giving 1800, and WriteDelayed lets 200 ms pass first.
    EXPECT_EQ(engine.GetTimerCount(), 1200);
    engine.TickTimer();
    EXPECT_EQ(engine.GetTimerCount(), 800);
    app.bps = 1200;
    const int64_t before = plat::NowMs();
    engine.WriteDelayed("?\r\n");
    EXPECT_EQ(plat::NowMs() - before, 200);
    EXPECT_EQ(engine.GetTimerCount(), 1800);
}

TEST_F(LinkOpsTest, ThePollingFlagFollowsTheEnginesOwnLetter) {
    // Every row asks for polling off. The request holds only when the link is up, composite and
    // its letter is A or N; otherwise the flag is stored as 1.
    struct Case {
        bool up;
        bool composite;
        const char* letter;
        int polling;
        int stored;
    } cases[] = {
        {true, true, "A", 0, 0}, {true, true, "N", 0, 0}, {true, true, "P", 0, 1},
        {true, false, "A", 0, 1}, {false, true, "A", 0, 1},
    };
    for (const Case& c : cases) {
        engine.SetComposite(c.composite);
        if (c.up) {
            LinkUp(c.letter);
        } else {
            engine.Disconnect();
        }
        engine.SetPolling("P", c.polling);  // the letter passed is not consulted
        EXPECT_EQ(app.polling, c.stored) << c.letter;
        EXPECT_EQ(engine.IsPolling(), c.stored == 1 ? 1 : 0);
    }
}

TEST_F(LinkOpsTest, TheAutomaticIntervalIsZeroOnlyForAnUpAutomaticLink) {
    struct Case {
        bool up;
        const char* letter;
        const char* interval;
        bool zero;
    } cases[] = {
        {true, "N", "0", true}, {true, "A", "0", true}, {true, "N", "10", false},
        {true, "P", "0", false}, {false, "N", "0", false},
    };
    for (const Case& c : cases) {
        // The row that is down skips LinkUp, so its letter is never applied and serves only as a
        // label in the failure text.
        engine.Disconnect();
        if (c.up) LinkUp(c.letter);
        engine.SetValue("XU", "I", c.interval, CHANGE_NONE);
        EXPECT_EQ(engine.IsAutoIntervalZero(), c.zero ? 1 : 0) << c.letter << c.interval;
    }
}

}  // namespace
