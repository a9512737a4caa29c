// The read-out and the silence test at every length of the view's tick (600,
// 500, 400 and 100 ms by the baud rate) and in the SDI-12 form: a device
// without a command, and a device that stops answering.
#include <algorithm>
#include <ostream>
#include <tuple>

#include "link_fixture.h"

namespace {

struct LineCase {
    int bps;
    char mode;
    const char* parity = "None";
    int dataBits = 8;
};

std::string NameOf(const LineCase& c) {
    return std::to_string(c.bps) + "_" + (c.mode >= 'a' ? std::string("crc_") : "") + c.mode + "_" + c.parity[0] +
           std::to_string(c.dataBits);
}

void PrintTo(const LineCase& c, std::ostream* os) { *os << NameOf(c); }

class ReadoutAtRate : public LinkTest {
protected:
    void StartAt(const LineCase& c, SimConfig config = {}) {
        app.bps = c.bps;
        app.parity = c.parity;
        app.dataBits = c.dataBits;
        config.mode = c.mode;
        config.baud = c.bps;
        Start(config);
    }
    // The read-out request of a code as the device receives it (SDI-12: "?X" form).
    static std::string Request(const LineCase& c, const std::string& code) {
        return (c.mode == 'S' || c.mode == 'R' ? "?X" : "?") + code;
    }
    // How often the driver has been told that a request of the code was answered.
    int Answers(const std::string& code) const {
        const EngineDriver::Notice done{WM_KV_COMMAND_DONE,
                                        static_cast<plat::WPARAM>(engine->GetDictionary().FindByName(code)->GetID())};
        return static_cast<int>(std::count(driver->notices.begin(), driver->notices.end(), done));
    }
    // The lines the device received that are the request (in the CRC form
    // with any three CRC characters after it).
    int CountRequests(const std::string& request) {
        const bool crc = request.size() > 1 && request[1] >= 'a' && request[1] <= 'z';
        int n = 0;
        for (const std::string& line : Received())
            n += line == request || (crc && line.size() == request.size() + 3 && line.rfind(request, 0) == 0);
        return n;
    }
};

const LineCase kCases[] = {
    {1200, 'P'}, {2400, 'P'}, {4800, 'P'}, {9600, 'P'}, {19200, 'P'},
    {9600, 'p'}, {1200, 'S', "Even", 7}, {9600, 'R'},
};

class DeviceWithoutACommand : public ReadoutAtRate, public ::testing::WithParamInterface<std::tuple<LineCase, bool>> {};

// "IF" unanswered: written three times, dropped as unsupported and the link
// comes up without a loss, then stays up and is served (the keep-alive); with
// "IF" answered the same link, "IF" asked once.
TEST_P(DeviceWithoutACommand, TheLinkComesUpAndStays) {
    const auto [c, withoutIF] = GetParam();
    SimConfig config;
    if (withoutIF) config.unanswered = {"IF"};
    StartAt(c, config);
    ASSERT_TRUE(RunUntilConnected(120000));
    EXPECT_EQ(driver->disconnectedCount, 0);
    EXPECT_FALSE(Contains(ComLog(), "DISCONNECTED, no responce from port."));
    EXPECT_EQ(CountRequests(Request(c, "IF")), withoutIF ? 3 : 1);
    EXPECT_EQ(engine->GetDictionary().FindByName("IF")->IsSupported(), withoutIF ? 0 : 1);
    for (const char* other : {"IB", "SF", "XF"}) EXPECT_EQ(engine->GetDictionary().FindByName(other)->IsSupported(), 1);

    const size_t before = driver->lines.size();
    plat::RunFor(30000);
    EXPECT_EQ(engine->IsConnected(), 1);
    EXPECT_EQ(driver->disconnectedCount, 0);
    EXPECT_GT(driver->lines.size(), before) << "the link is served";
}

INSTANTIATE_TEST_SUITE_P(Rates, DeviceWithoutACommand, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             return NameOf(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_noIF" : "_IF");
                         });

class SilentDevice : public ReadoutAtRate, public ::testing::WithParamInterface<LineCase> {};

// A device that stops answering keeps the link through the request's three
// writes (ticks 0, 6 and 12, however long the tick) and loses it only once
// the third stays unanswered: its 3 s of silence, or its fifth tick when
// that comes first.
TEST_P(SilentDevice, KeepsTheLinkThroughTheResendsAndLosesItAfterTheThirdWrite) {
    const LineCase c = GetParam();
    StartAt(c);
    ASSERT_TRUE(RunUntilConnected(120000));
    const int before = CountRequests(Request(c, "WU"));
    Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
    engine->QueueCommand("TEST", driver->Handle(), 5, OMK_SEND_ONCE, 0, "WU");
    ASSERT_TRUE(RunUntil([&] { return CountRequests(Request(c, "WU")) == before + 3; }, 30000));
    EXPECT_EQ(driver->disconnectedCount, 0) << "the resends ran";
    const int64_t thirdWrite = plat::NowMs();
    ASSERT_TRUE(RunUntilDisconnected(20000));
    const int64_t after = plat::NowMs() - thirdWrite;
    const int tick = app.GetReplyTimeout();
    const int64_t expected = std::min(3000, 5 * tick);
    EXPECT_GE(after, expected - tick);
    EXPECT_LE(after, expected + tick);
    EXPECT_EQ(CountRequests(Request(c, "WU")), before + 3);
}

INSTANTIATE_TEST_SUITE_P(Rates, SilentDevice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return NameOf(info.param); });

class LostRequest : public ReadoutAtRate, public ::testing::WithParamInterface<LineCase> {};

// A request lost to noise (it reaches the device garbled, so the device
// stays silent once) is written again at its sixth tick and answered: the
// link stays at every tick length, also at 1200 baud, where the resend
// comes 3.6 s after the write.
TEST_P(LostRequest, IsWrittenAgainAndTheLinkStays) {
    const LineCase c = GetParam();
    StartAt(c);
    ASSERT_TRUE(RunUntilConnected(120000));
    const int before = CountRequests(Request(c, "WU")), answers = Answers("WU");
    Script([](SimDevice& d, int64_t) { d.GarbleNextRequest("WU"); });
    engine->QueueCommand("TEST", driver->Handle(), 5, OMK_SEND_ONCE, 0, "WU");
    ASSERT_TRUE(RunUntil([&] { return Answers("WU") > answers; }, 30000));
    EXPECT_EQ(CountRequests(Request(c, "WU")), before + 1) << "the garbled write and one resend";

    plat::RunFor(20000);
    EXPECT_EQ(driver->disconnectedCount, 0);
    EXPECT_FALSE(Contains(ComLog(), "DISCONNECTED, no responce from port."));
}

INSTANTIATE_TEST_SUITE_P(Rates, LostRequest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return NameOf(info.param); });

class LateAnswer : public ReadoutAtRate, public ::testing::WithParamInterface<LineCase> {};

// The silence counts from the write: a request written after a quiet spell
// (the keep-alive's pause) whose answer comes 1.5 s late, before its resend,
// keeps the link (counted from the last byte, the line was "silent" at once).
TEST_P(LateAnswer, AfterAQuietSpellKeepsTheLink) {
    const LineCase c = GetParam();
    StartAt(c);
    ASSERT_TRUE(RunUntilConnected(120000));
    const size_t lines = driver->lines.size();
    ASSERT_TRUE(RunUntil([&] { return driver->lines.size() > lines; }, 20000));  // the keep-alive's answer
    plat::RunFor(2000);
    Script([](SimDevice& d, int64_t) { d.DelayNextAnswer(1500); });
    const int before = CountRequests(Request(c, "WU")), answers = Answers("WU");
    engine->QueueCommand("TEST", driver->Handle(), 5, OMK_SEND_ONCE, 0, "WU");
    ASSERT_TRUE(RunUntil([&] { return Answers("WU") > answers; }, 10000));
    EXPECT_EQ(CountRequests(Request(c, "WU")), before + 1);
    EXPECT_EQ(driver->disconnectedCount, 0);
}

// The ticks of 400 ms and more, whose fifth tick comes after the late answer.
const LineCase kSlowCases[] = {{1200, 'P'}, {2400, 'P'}, {9600, 'P'}, {9600, 'p'}};
INSTANTIATE_TEST_SUITE_P(Rates, LateAnswer, ::testing::ValuesIn(kSlowCases),
                         [](const auto& info) { return NameOf(info.param); });

// A read-out answer garbled on the line ("0RU,I=6 ,...": a blank for the 0
// of 60) reads as no interval: nothing of it is taken, RU is read again and
// the model holds the device's values.
TEST_F(ReadoutAtRate, AGarbledReadoutAnswerIsNotTakenAndReadAgain) {
    const LineCase c{9600, 'P'};
    SimConfig config;
    config.garbleAnswers = {"RU"};
    StartAt(c, config);
    ASSERT_TRUE(RunUntilConnected(60000));
    EXPECT_EQ(CountRequests("?RU"), 2);
    EXPECT_TRUE(Contains(ComLog(), "UpdateSettings value out of its form: RU,I=6 "));
    EXPECT_EQ(engine->GetValue("RU", "I"), "60");
    EXPECT_EQ(engine->GetValue("RU", "M"), "T");
    EXPECT_EQ(engine->GetDictionary().FindByName("RU")->IsSupported(), 1);
    EXPECT_EQ(driver->disconnectedCount, 0);
}

// A poll that loses an answer now and then has its three writes each time:
// an answered poll has its resends whole again, so three losses spread over
// a long run never add up to a lost link.
TEST_F(ReadoutAtRate, APollThatLosesAnAnswerNowAndThenKeepsTheLink) {
    const LineCase c{1200, 'P'};
    StartAt(c);
    ASSERT_TRUE(RunUntilConnected(120000));
    engine->QueueCommand("TEST", driver->Handle(), 5, OMK_POLL, 10, "R2");
    for (int loss = 0; loss < 4; ++loss) {
        const int before = CountRequests("?R2");
        Script([](SimDevice& d, int64_t) { d.GarbleNextRequest("R2"); });
        ASSERT_TRUE(RunUntil([&] { return CountRequests("?R2") >= before + 2; }, 60000)) << loss;
    }
    EXPECT_EQ(driver->disconnectedCount, 0);
    EXPECT_TRUE(engine->IsConnected());
}

// A device that stops answering in the middle of the read-out: what is left
// of it is dropped, the link comes up and is lost at the first request after
// it, and once the device answers again the next read-out finds every command.
TEST_F(ReadoutAtRate, ADeviceSilentDuringTheReadoutIsLostAndReadInFullWhenBack) {
    const LineCase c{9600, 'P'};
    StartAt(c);
    ASSERT_TRUE(RunUntil([&] { return CountRequests("?TU") > 0; }, 30000));
    Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
    ASSERT_TRUE(RunUntilDisconnected(300000));
    EXPECT_EQ(engine->GetDictionary().FindByName("SF")->IsSupported(), 0) << "dropped while the device was silent";
    Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
    const int connected = driver->connectedCount;
    ASSERT_TRUE(RunUntil([&] { return driver->connectedCount > connected; }, 120000));
    for (const std::string& code : ReadoutCodes())
        EXPECT_EQ(engine->GetDictionary().FindByName(code)->IsSupported(), 1) << code;
}

// A command that the device answered before and leaves unanswered in a
// later read-out (it fell silent at its request, then answered again) is no
// unsupported one: it stays supported, its values are not reported, and the
// rest of the read-out is.
TEST_F(ReadoutAtRate, ACommandAnsweredBeforeStaysSupportedWhenItFallsSilent) {
    const LineCase c{9600, 'P'};
    StartAt(c);
    ASSERT_TRUE(RunUntilConnected(120000));
    const int asked = CountRequests("?SF");
    Script([](SimDevice& d, int64_t) { d.FallSilentAt("SF", 6000); });
    const int connected = driver->connectedCount;
    engine->Disconnect();
    engine->ClosePort();
    engine->Reconnect();
    ASSERT_TRUE(RunUntil([&] { return driver->connectedCount > connected; }, 120000));
    EXPECT_EQ(CountRequests("?SF"), asked + 3);
    EXPECT_EQ(engine->GetDictionary().FindByName("SF")->IsSupported(), 1);
    EXPECT_FALSE(engine->GetDictionary().FindProp("SF", "b")->IsReported());
    EXPECT_TRUE(engine->GetDictionary().FindProp("SU", "I")->IsReported());
}

}  // namespace
