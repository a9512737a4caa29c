// Boxes that a window raises inside the engine's notices, left standing as a
// user leaves them: the engine goes on with the link beside them.
#include <algorithm>
#include <utility>

#include "link_fixture.h"

namespace {

class LinkBoxTest : public LinkUpTest {
protected:
    // The next box stands for ms of the clock, then is answered OK.
    void NextBoxStandsFor(int64_t ms) {
        const int64_t until = plat::NowMs() + ms;
        boxes.AnswerWhen([until] { return plat::NowMs() >= until; }, plat::IDOK);
    }
};

// The answer's window shows a box and leaves it standing for 10 s: the
// answered request is not written again, the lines that come meanwhile are
// taken (the keep-alives are answered), and the link stays up.
TEST_F(LinkBoxTest, ABoxInAnAnswersHandlerSendsNothingTwiceAndKeepsTheLink) {
    const int wu = IdOf("WU");
    int64_t boxShownAt = -1, boxEndedAt = -1;
    size_t linesBeforeBox = 0, linesDuringBox = 0;
    driver->onNotice = [&](plat::UINT msg, plat::WPARAM id) {
        if (msg != WM_KV_COMMAND_DONE || static_cast<int>(id) != wu || boxShownAt >= 0) return;
        boxShownAt = plat::NowMs();
        linesBeforeBox = driver->lines.size();
        NextBoxStandsFor(10000);
        plat::AfxMessageBox("All values successfully updated.");
        boxEndedAt = plat::NowMs();
        linesDuringBox = driver->lines.size() - linesBeforeBox;
    };
    const int written = CountOf(Received(), "?WU");
    engine->QueueCommand("TEST", driver->Handle(), 5, OMK_SEND_ONCE, 0, "WU");
    ASSERT_TRUE(RunUntil([&] { return boxEndedAt >= 0; }, 20000));
    EXPECT_GE(boxEndedAt - boxShownAt, 10000);
    EXPECT_EQ(CountOf(Received(), "?WU"), written + 1);
    EXPECT_GE(linesDuringBox, 5u) << "the keep-alives' answers were taken while the box stood";
    EXPECT_EQ(driver->disconnectedCount, 0);
    EXPECT_FALSE(Contains(ComLog(), "COMMUNICATION FAILED"));
    EXPECT_FALSE(Contains(ComLog(), "DISCONNECTED, no responce from port."));
    EXPECT_EQ(engine->IsConnected(), 1);
}

// The device vanishes while a window's box about the lost link would stand
// (a restore that failed): the port is closed before the window is told, and
// the timer opens it again and brings the link back while the box stands.
TEST_F(LinkBoxTest, AVanishedPortIsClosedBeforeItsBoxAndOpenedAgainWhileTheBoxStands) {
    int portWhenTold = -1;
    bool backWhileTheBoxStood = false, pluggedIn = false;
    driver->onNotice = [&](plat::UINT msg, plat::WPARAM) {
        if (msg != WM_KV_DISCONNECTED || portWhenTold >= 0) return;
        portWhenTold = engine->GetPortNumber();
        const int64_t plugInAt = plat::NowMs() + 2000;
        boxes.AnswerWhen(
            [&, plugInAt] {
                if (!pluggedIn && plat::NowMs() >= plugInAt) {
                    pluggedIn = true;
                    sim = SimVirtualDevice::Attach(kSimCom);
                }
                return driver->connectedCount >= 2 || plat::NowMs() >= plugInAt + 20000;
            },
            plat::IDOK);
        plat::AfxMessageBox("Failed to restore all configuration parameters.");
        backWhileTheBoxStood = driver->connectedCount >= 2;
    };
    plat::DetachVirtualDevice(kSimCom);
    ASSERT_TRUE(RunUntil([&] { return portWhenTold >= 0 && !boxes.Shown().empty(); }, 30000));
    EXPECT_EQ(portWhenTold, 0) << "the vanished port was still open when the window was told";
    EXPECT_TRUE(backWhileTheBoxStood);
    EXPECT_EQ(engine->GetPortNumber(), kSimCom);
}

// With ShowMsgs on, the link's boxes left standing through two losses and
// returns: one link box at a time. The box that the link has outrun goes
// when the link changes, so the one that stands says what the link is.
TEST_F(LinkBoxTest, OneLinkBoxStandsAndItSaysWhatTheLinkIs) {
    app.showMsgs = 1;
    bool answer = false;
    size_t mostStanding = 0;
    auto standing = [&] {
        return static_cast<size_t>(std::count_if(boxes.Shown().begin(), boxes.Shown().end(),
                                                 [](const plat::ShownBox& box) { return !box.closed; }));
    };
    // Left standing until the third link's box stands.
    for (int i = 0; i < 8; ++i)
        boxes.AnswerWhen(
            [&] {
                answer = answer || (driver->connectedCount == 3 && boxes.Shown().back().text == "Connection established.");
                if (!answer) mostStanding = std::max(mostStanding, standing());
                return answer;
            },
            plat::IDOK);
    auto silent = [&](bool on) { Script([on](SimDevice& d, int64_t) { d.SetSilent(on); }); };
    driver->onNotice = [&](plat::UINT msg, plat::WPARAM) {
        if (msg == WM_KV_DISCONNECTED) silent(false);
        if (msg == WM_KV_CONNECTED && driver->connectedCount == 2) silent(true);  // the second loss
    };
    silent(true);
    ASSERT_TRUE(RunUntil([&] { return answer; }, 60000)) << "the link came back three times";
    EXPECT_EQ(driver->disconnectedCount, 2);
    EXPECT_EQ(BoxTextsOf(boxes), (std::vector<std::string>{"Disconnected.", "Connection established.", "Disconnected.",
                                                           "Connection established."}));
    EXPECT_EQ(mostStanding, 1u);
    for (size_t i = 0; i + 1 < boxes.Shown().size(); ++i) EXPECT_TRUE(boxes.Shown()[i].closed) << i;
    EXPECT_FALSE(boxes.Shown().back().closed);
}

}  // namespace
