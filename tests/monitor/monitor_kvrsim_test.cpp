// KVRMonitor against the simulator program on a pseudo-terminal, in real
// time: every line that kvrsim sends in automatic ASCII mode appears in the
// list and in the daily data file, byte for byte, also after the simulator
// has ended and started again, and while a box of the monitor stands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMessageBox>

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/logfile.h"
#include "platform/message.h"
#include "tests/engine/support/kvrsim_on_pty.h"
#include "tests/monitor/monitor_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/unprivileged_files.h"
#include "sim/build_paths.h"

using namespace plat;
using plat::test::AnswerBox;
using plat::test::BoxText;
using plat::test::MessageBoxWatch;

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

// The lines that kvrsim sent (its verbose record), without their CR LF.
std::vector<std::string> SentLines(KvrsimOnPty& sim) {
    std::string sentBytes;
    for (const std::string& record : sim.Lines()) {
        const size_t arrow = record.find(" -> ");
        if (arrow != std::string::npos) sentBytes += Unescape(record.substr(arrow + 4));
    }
    std::vector<std::string> sentLines;
    std::istringstream in(sentBytes);
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "the device ends its lines with CR LF";
        if (!line.empty() && line.back() == '\r') line.pop_back();
        sentLines.push_back(line);
    }
    return sentLines;
}

// The sent lines as the monitor can have received them: opening the port
// empties what came in before the port was set up, as on any serial line, so
// a line that the device began while the port opened may lack its beginning
// or be missing altogether. Only the first line can be so.
std::vector<std::string> AsReceivedFromTheOpen(std::vector<std::string> sent, const std::vector<std::string>& rows) {
    if (rows.size() + 1 == sent.size()) {
        sent.erase(sent.begin());
    } else if (!rows.empty() && rows.size() == sent.size() && rows[0].size() < sent[0].size() &&
               sent[0].ends_with(rows[0])) {
        sent[0] = rows[0];
    }
    return sent;
}

class MonitorWithKvrsim : public MonitorTest {
protected:
    static constexpr int kSimCom = 9;

    void SetUp() override {
        MonitorTest::SetUp();
        UseRealClock();
    }
    void StartOnTheSimulator() {
        Store("Port", "COM9");
        Store("BPS", "19200");
        Store("LogFile", "1");
        Start();
    }
    // The rows' data from the given one on.
    std::vector<std::string> RowsFrom(int first) const {
        std::vector<std::string> rows;
        for (int i = first; i < List().GetItemCount(); ++i) rows.push_back(List().GetItemText(i, 2));
        return rows;
    }
    // What the daily file of the rows' date holds when it holds every row.
    std::string DailyFileOfTheRows() const {
        std::string file;
        for (int i = 0; i < List().GetItemCount(); ++i)
            file += List().GetItemText(i, 0) + "," + List().GetItemText(i, 1) + "," + List().GetItemText(i, 2) + "\r\n";
        return file;
    }
    std::string DailyFileName() const {
        std::string name = List().GetItemText(0, 0) + ".txt";  // "2026-01-05" gives "20260105.txt"
        std::erase(name, '-');
        return name;
    }
    std::string MessagePane() const { return Frame()->StatusBar().GetPaneText(0); }
};

TEST_F(MonitorWithKvrsim, AutomaticLinesAppearInTheListAndTheDailyFile) {
    KvrsimOnPty sim(build_paths::KvrsimProgram(), {"--mode", "A", "--baud", "19200", "--verbose"}, kSimCom);
    ASSERT_TRUE(sim.WaitReady(5000));
    StartOnTheSimulator();
    ASSERT_EQ(View()->OpenPortNumber(), 9u);
    // R1 comes 5 s after the simulator's start and every 5 s after.
    ASSERT_TRUE(RunUntil([&] { return List().GetItemCount() >= 1; }, 12000));
    sim.Kill();
    RunFor(100);

    EXPECT_EQ(DailyFile(DailyFileName()), DailyFileOfTheRows());
    const std::vector<std::string> rows = RowsFrom(0);
    EXPECT_EQ(rows, AsReceivedFromTheOpen(SentLines(sim), rows));
    for (const std::string& row : rows) EXPECT_EQ(row.rfind("0R1,", 0), 0u) << row;
}

// The simulator ends, as a USB adapter pulled out, and starts again under
// the same COM number on a new pseudo-terminal: the monitor says the port is
// gone, tries it about once a second (counted, not timed), reopens it under
// its new path, and lists and logs the new device's lines.
TEST_F(MonitorWithKvrsim, RecordsAgainWhenTheDeviceComesBackOnANewPath) {
    auto first = std::make_unique<KvrsimOnPty>(build_paths::KvrsimProgram(), std::vector<std::string>{"--mode", "A", "--baud", "19200"},
                                               kSimCom);
    ASSERT_TRUE(first->WaitReady(5000));
    const std::string firstPath = first->Path();
    // Held here (never read), the first pseudo-terminal's number stays taken
    // after the simulator's end, so the second one gets a new path.
    const int holder = ::open(firstPath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    StartOnTheSimulator();
    ASSERT_EQ(View()->OpenPortNumber(), 9u);
    ASSERT_TRUE(RunUntil([&] { return MessagePane().rfind("Connected ", 0) == 0; }, 3000)) << MessagePane();

    ASSERT_TRUE(first->End());
    ASSERT_TRUE(RunUntil([&] { return MessagePane() == "COM9 is gone: trying to open it again"; }, 10000))
        << MessagePane();
    EXPECT_EQ(View()->OpenPortNumber(), 0u);
    const int64_t goneAt = NowMs();
    ASSERT_TRUE(RunUntil([&] { return View()->PortRetries() >= 3; }, 15000));
    const int64_t goneMs = NowMs() - goneAt;
    RunFor(200);
    EXPECT_LE(View()->PortRetries(), goneMs / 1000 + 2) << "about one retry a second, in " << goneMs << " ms";
    EXPECT_EQ(MessagePane(), "COM9 is gone: trying to open it again");

    KvrsimOnPty second(build_paths::KvrsimProgram(), {"--mode", "A", "--baud", "19200", "--verbose"}, kSimCom);
    ASSERT_TRUE(second.WaitReady(5000));
    EXPECT_NE(second.Path(), firstPath);
    ASSERT_TRUE(RunUntil([&] { return View()->OpenPortNumber() == 9u; }, 10000));
    const int retries = View()->PortRetries();
    ASSERT_TRUE(RunUntil([&] { return MessagePane().rfind("Connected 0:00:0", 0) == 0; }, 3000)) << MessagePane();
    const int rowsBefore = List().GetItemCount();
    ASSERT_TRUE(RunUntil([&] { return List().GetItemCount() > rowsBefore; }, 15000));
    EXPECT_EQ(View()->PortRetries(), retries) << "no retries while open";
    ASSERT_TRUE(second.End());
    RunFor(200);
    ::close(holder);

    EXPECT_EQ(RowsFrom(rowsBefore), AsReceivedFromTheOpen(SentLines(second), RowsFrom(rowsBefore)));
    EXPECT_EQ(DailyFile(DailyFileName()), DailyFileOfTheRows());
    FlushLogFiles();
    const std::string log = ReadFileBytes(View()->Port().GetLogPath());
    EXPECT_NE(log.find("Port vanished."), std::string::npos);
}

// The monitor starts before the device is there: "Unable to open COM9"
// stands with nobody at it, and the simulator that starts meanwhile is
// recorded all the same, every line in the list and the daily file.
TEST_F(MonitorWithKvrsim, RecordsTheDeviceThatComesWhileTheOpenFailureBoxStands) {
    MessageBoxWatch boxes([&](QMessageBox* box) {
        KvrsimOnPty sim(build_paths::KvrsimProgram(), {"--mode", "A", "--baud", "19200", "--set", "WU,I=1", "--verbose"}, kSimCom);
        ASSERT_TRUE(sim.WaitReady(5000));
        ASSERT_TRUE(RunUntil([&] { return List().GetItemCount() >= 2; }, 15000));
        sim.Kill();
        RunFor(300);
        EXPECT_EQ(BoxText(box).rfind("Unable to open COM9", 0), 0u) << BoxText(box);
        EXPECT_EQ(RowsFrom(0), AsReceivedFromTheOpen(SentLines(sim), RowsFrom(0)));
        EXPECT_EQ(DailyFile(DailyFileName()), DailyFileOfTheRows());
        AnswerBox(box, QMessageBox::Ok);
    });
    StartOnTheSimulator();
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_GE(List().GetItemCount(), 2);
}

// The daily file cannot be made at start (its folder takes no file): its box
// stands with nobody at it while the folder becomes writable, and every line
// is then in the file, in order, the ones kept meanwhile first.
TEST_F(MonitorWithKvrsim, TheKeptLinesFollowWhileTheDailyFilesBoxStands) {
    KvrsimOnPty sim(build_paths::KvrsimProgram(), {"--mode", "A", "--baud", "19200", "--set", "WU,I=1", "--verbose"}, kSimCom);
    ASSERT_TRUE(sim.WaitReady(5000));
    ASSERT_EQ(::chmod(sim.Path().c_str(), 0666), 0);  // the monitor's thread opens it as an ordinary user
    Store("Port", "COM9");
    Store("BPS", "19200");
    Store("LogFile", "1");
    // The settings stay writable for the ordinary user: only the daily file's folder takes no file.
    ASSERT_EQ(::chmod((home.ConfigFolder() + "/KVR").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(plat::GetProfileFilePath().c_str(), 0666), 0);
    struct stat folder = {};
    ASSERT_EQ(::stat(home.Path().c_str(), &folder), 0);
    ASSERT_EQ(::chmod(home.Path().c_str(), 0555), 0);
    auto readOnly = std::make_unique<UnprivilegedFileAccess>(home.Path());
    MessageBoxWatch boxes([&](QMessageBox* box) {
        ASSERT_TRUE(RunUntil([&] { return List().GetItemCount() >= 2; }, 15000));
        EXPECT_EQ(DailyFile(DailyFileName()), "");
        readOnly.reset();
        ::chmod(home.Path().c_str(), folder.st_mode & 07777);
        const int kept = List().GetItemCount();
        ASSERT_TRUE(RunUntil([&] { return List().GetItemCount() >= kept + 2; }, 15000));
        sim.Kill();
        RunFor(300);
        EXPECT_EQ(RowsFrom(0), AsReceivedFromTheOpen(SentLines(sim), RowsFrom(0)));
        EXPECT_EQ(DailyFile(DailyFileName()), DailyFileOfTheRows());
        AnswerBox(box, QMessageBox::Ok);
    });
    Start();
    readOnly.reset();
    ::chmod(home.Path().c_str(), folder.st_mode & 07777);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0].rfind("Error opening log file '", 0), 0u) << boxes.Texts()[0];
}

}  // namespace
