// Fuzz target of KVRMonitor's received bytes: the bytes of a device, in
// hand-overs of the serial reader, through the steps of
// CKVRMonitorView::OnRxChar (AppendReceivedByte for every byte but LF,
// TakeReceivedLine for the LF), each line into the daily data file's batch
// (BatchReceivedLine) and every hand-over's batch written in one write
// (WriteBatchedLines), as the view does; at the end the port closes with a
// line still without its LF (TakePartialLine) and the file is closed
// (SetDailyLog off). The lines' arrivals step through the input's seconds,
// across midnight, so lines go into the files of several days.
//
// Besides crashes, hangs and sanitizer reports the target aborts when the
// line being received outgrows its buffer (with room for the end mark and
// the terminating zero), when with ShowCrLf on a line holds an unprintable
// byte or does not end in its mark, when with ShowCrLf off a line is not its
// bytes without the zero bytes, cut at the limit, less its last character,
// or when the daily files do not hold every line, in order, each once.
//
// Input: three header bytes, then the received bytes.
//   0  1 ShowCrLf, 2 LogFile
//   1  bytes a hand-over, less one
//   2  seconds between the arrivals of two lines
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "monitor/datafile_rules.h"
#include "monitor/line_rules.h"

namespace {

constexpr size_t kHeaderSize = 3;

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A minute before midnight, then `step` seconds a line (days within one month).
plat::LocalTime Arrival(int64_t seconds) {
    plat::LocalTime t{2026, 1, 5, 1, 23, 59, 0, 0};
    const int64_t total = 23 * 3600 + 59 * 60 + seconds;
    t.day += static_cast<int>(total / 86400);
    t.hour = static_cast<int>(total % 86400 / 3600);
    t.minute = static_cast<int>(total % 3600 / 60);
    t.second = static_cast<int>(total % 60);
    return t;
}

// The line that the bytes up to an LF must give with ShowCrLf off.
std::string ExpectedPlainLine(std::string_view bytes) {
    std::string line;
    for (char c : bytes)
        if (c != '\0' && line.size() < kLineTextLimit) line.push_back(c);
    if (!line.empty()) line.pop_back();
    return line;
}

void CheckShownLine(const std::string& text, bool ended) {
    for (char c : text)
        if (!IsPrintableByte(static_cast<unsigned char>(c))) Fail("A line with ShowCrLf holds an unprintable byte.");
    if (ended && (text.size() < 5 || text.compare(text.size() - 5, 5, kLineEndMark) != 0))
        Fail("A line with ShowCrLf does not end in its mark.");
}

// The daily files' bytes, oldest day first.
std::string FilesBytes(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::string bytes;
    for (const auto& file : files) {
        FILE* in = std::fopen(file.c_str(), "rb");
        if (!in) Fail("A daily file does not open.");
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
        std::fclose(in);
    }
    return bytes;
}

struct Run {
    bool showCrLf;
    bool logFile;
    DailyDataFile log;
    std::string line;         // the line being received, as the view keeps it
    std::string expectedDisk;  // every line as the daily file must hold it
    size_t lineStart = 0;      // where the line being received began in the input

    void Logged(const ReceivedLine& done, const plat::LocalTime& arrival) {
        if (done.text.size() > kLineBufferBytes - 1) Fail("A line outgrew its buffer.");
        const DailyLogResult result = BatchReceivedLine(log, logFile, done, arrival);
        if (!result.failure.empty()) Fail("The daily file failed.");
        if (logFile) expectedDisk += done.date + "," + done.time + "," + done.text + "\r\n";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Environment environment;
    if (size < kHeaderSize) return 0;
    const std::string folder = environment.home.Path() + "/daily";
    std::filesystem::create_directory(folder);
    {
        Run run{(data[0] & 1) != 0, (data[0] & 2) != 0, {}, {}, {}, 0};
        run.log.folder = folder;
        const size_t handOver = static_cast<size_t>(data[1]) + 1;
        const int64_t step = data[2];
        const std::string_view bytes(reinterpret_cast<const char*>(data) + kHeaderSize, size - kHeaderSize);
        int64_t lines = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte != '\n') {
                AppendReceivedByte(run.line, byte, run.showCrLf);
                if (run.line.size() > kMaxTextBeforeEnd) Fail("The line being received outgrew its buffer.");
            } else {
                const plat::LocalTime arrival = Arrival(step * lines++);
                ReceivedLine done = TakeReceivedLine(run.line, run.showCrLf, arrival);
                if (!run.line.empty()) Fail("The line taken is still being received.");
                if (run.showCrLf) CheckShownLine(done.text, true);
                else if (done.text != ExpectedPlainLine(bytes.substr(run.lineStart, i - run.lineStart)))
                    Fail("A line is not what its bytes give.");
                run.lineStart = i + 1;
                run.Logged(done, arrival);
                run.line.swap(done.text);  // the view's reuse of the buffer
                run.line.clear();
            }
            if ((i + 1) % handOver == 0 && !WriteBatchedLines(run.log).failure.empty()) Fail("The daily file failed.");
        }
        // The port closes: the line without its LF is ended, the batch written.
        if (!run.line.empty()) {
            const plat::LocalTime arrival = Arrival(step * lines);
            const ReceivedLine partial = TakePartialLine(run.line, run.showCrLf, arrival);
            if (run.showCrLf) CheckShownLine(partial.text, false);
            run.Logged(partial, arrival);
        }
        if (!SetDailyLog(run.log, false).empty()) Fail("The daily file failed.");
        if (FilesBytes(folder) != run.expectedDisk) Fail("The daily files do not hold every line, in order, once.");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
