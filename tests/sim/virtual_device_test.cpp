// The simulator behind a virtual COM port of the platform, on the virtual clock.
#include "sim/virtual_device.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/thread.h"
#include "sim/crc.h"
#include "tests/support/temp_home.h"

namespace {

class SimOnVirtualPort : public ::testing::Test {
protected:
    static constexpr int kCom = 8;

    // The virtual clock comes first, so that the device and the line both start on it. A failed
    // ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        plat::UseVirtualClock();
        plat::SetGuiThread();
        SimConfig config;
        config.dictionaryPath.clear();
        m_sim = SimVirtualDevice::Attach(kCom, config);
        ASSERT_EQ(m_line.Open(kCom), 0);
        ASSERT_TRUE(m_line.Configure(19200, 'N', 8, 1));
    }
    // Undoes SetUp backwards: the line is closed before its device is detached, and the real clock
    // returns last for whatever test follows in the process.
    void TearDown() override {
        m_line.Close();
        plat::DetachVirtualDevice(kCom);
        plat::UseRealClock();
    }

    // The next complete line (without CR LF) within timeoutMs, with the time it ended.
    std::string ReadLine(int64_t timeoutMs, int64_t* atMs = nullptr) {
        // The deadline is fixed once, so bytes that trickle in do not extend the wait.
        const int64_t end = plat::NowMs() + timeoutMs;
        for (;;) {
            // Looks in m_got before waiting, as one read can bring several lines. A line already
            // held there returns at once and leaves atMs untouched.
            size_t lineEnd = m_got.find("\r\n");
            if (lineEnd != std::string::npos) {
                std::string line = m_got.substr(0, lineEnd);
                m_got.erase(0, lineEnd + 2);
                return line;
            }
            int64_t left = end - plat::NowMs();
            // On a timeout the bytes of an unfinished line stay in m_got for the next call.
            if (left <= 0 || !(m_line.WaitEvent(left) & plat::SERIAL_EV_RXCHAR)) return "(nothing)";
            m_got += m_line.ReadAvailable();
            if (atMs) *atMs = plat::NowMs();
        }
    }

    TempHome m_home;
    std::shared_ptr<SimVirtualDevice> m_sim;
    plat::SerialLine m_line;
    std::string m_got;
};

TEST_F(SimOnVirtualPort, AnswersOnTheLinesTime) {
    const int64_t start = plat::NowMs();
    ASSERT_EQ(m_line.Write("?XXU,M!\r\n", 1000), 9u);
    int64_t at = 0;
    EXPECT_EQ(ReadLine(1000, &at), "0XXU,M=P");
    // 9 bytes out, the reply delay, 10 bytes back: 0.52 ms a byte at 19200 8N1.
    EXPECT_NEAR(static_cast<double>(at - start), 9 * 0.521 + 10 + 10 * 0.521, 1.5);
}

TEST_F(SimOnVirtualPort, ScriptedModeChangeStartsAutomaticMessages) {
    m_sim->Script([](SimDevice& d, int64_t now) {
        d.SetValue("WU", "I", "2", now);
        d.SetMode('a', now);
    });
    const int64_t start = plat::NowMs();
    int64_t at = 0;
    std::string line = ReadLine(3000, &at);
    EXPECT_EQ(line.substr(0, 4), "0r1,");
    // The last three characters are the checksum of all those before them.
    EXPECT_EQ(SimCrc3(line.substr(0, line.size() - 3)), line.substr(line.size() - 3));
    // The size leaves out CR LF, whose 1.04 ms falls within the tolerance of 2.
    EXPECT_NEAR(static_cast<double>(at - start), 2000 + line.size() * 0.521, 2.0);
}

}  // namespace
