// KVRMonitor against the simulator program on a pseudo-terminal, in real
// time: every line that kvrsim sends in automatic ASCII mode appears in the
// list and in the daily data file, byte for byte.
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/message.h"
#include "tests/engine/support/kvrsim_on_pty.h"
#include "tests/monitor/monitor_support.h"

using namespace plat;

namespace {

// The bytes of kvrsim's "-> " lines (its verbose record of what it sent).
std::string Unescape(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            bytes += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'r') bytes += '\r';
        else if (c == 'n') bytes += '\n';
        else if (c == 'x' && i + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else bytes += c;
    }
    return bytes;
}

class MonitorWithKvrsim : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        UseRealClock();
    }
};

TEST_F(MonitorWithKvrsim, AutomaticLinesAppearInTheListAndTheDailyFile) {
    constexpr int kSimCom = 9;
    KvrsimOnPty sim(KVRSIM_BINARY, {"--mode", "A", "--baud", "19200", "--verbose"}, kSimCom);
    ASSERT_TRUE(sim.WaitReady(5000));
    Store("Port", "COM9");
    Store("BPS", "19200");
    Store("LogFile", "1");
    Start();
    ASSERT_EQ(View()->OpenPortNumber(), 9u);
    // R1 comes 5 s after the simulator's start and every 5 s after.
    ASSERT_TRUE(RunUntil([&] { return List().GetItemCount() >= 1; }, 12000));
    sim.Kill();
    RunFor(100);

    std::vector<std::string> rows, logged;
    for (int i = 0; i < List().GetItemCount(); ++i) {
        rows.push_back(List().GetItemText(i, 2));
        logged.push_back(List().GetItemText(i, 0) + "," + List().GetItemText(i, 1) + "," + rows.back() + "\r\n");
    }
    std::string file;
    for (const std::string& line : logged) file += line;
    std::string name = List().GetItemText(0, 0) + ".txt";  // "2026-01-05" gives "20260105.txt"
    std::erase(name, '-');
    EXPECT_EQ(DailyFile(name), file);

    std::string sentBytes;
    for (const std::string& record : sim.Lines()) {
        const size_t arrow = record.find(" -> ");
        if (arrow != std::string::npos) sentBytes += Unescape(record.substr(arrow + 4));
    }
    std::vector<std::string> sentLines;
    std::istringstream in(sentBytes);
    for (std::string line; std::getline(in, line);) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r') << "the device ends its lines with CR LF";
        line.pop_back();
        sentLines.push_back(line);
    }
    EXPECT_EQ(rows, sentLines);
    for (const std::string& row : rows) EXPECT_EQ(row.rfind("0R1,", 0), 0u) << row;
}

}  // namespace
