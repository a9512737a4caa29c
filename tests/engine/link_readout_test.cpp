// The read-out and the silence test at every length of the view's tick (600,
// 500, 400 and 100 ms by the baud rate) and in the SDI-12 form: a device
// without a command, and a device that stops answering.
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

// With the link up the silence test keeps its job: a device that stops
// answering loses the link 3 s after its last byte, whatever the tick. (At
// 100 ms a tick the request's three writes run out first, in 1.7 s.)
TEST_P(SilentDevice, LosesTheLinkWithinThreeSecondsOfItsLastByte) {
    const LineCase c = GetParam();
    StartAt(c);
    ASSERT_TRUE(RunUntilConnected(120000));
    Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
    engine->QueueCommand("TEST", driver->Handle(), 5, OMK_SEND_ONCE, 0, "WU");
    ASSERT_TRUE(RunUntilDisconnected(20000));
    const int64_t silentFor = plat::NowMs() - driver->lastByteMs;
    const int tick = app.GetReplyTimeout();
    const bool writesRunOutFirst = 17 * tick < 3000;
    EXPECT_GE(silentFor, writesRunOutFirst ? 17 * tick : 3000);
    EXPECT_LE(silentFor, 3000 + tick);
    EXPECT_TRUE(Contains(ComLog(), writesRunOutFirst ? "COMMUNICATION FAILED" : "DISCONNECTED, no responce from port."));
}

INSTANTIATE_TEST_SUITE_P(Rates, SilentDevice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return NameOf(info.param); });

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
