// kvrloader: a stand-in for the external firmware loader, test equipment
// like the simulator. It takes the firmware update's command line
//     kvrloader -c<port> -m20 <firmware file>
// reads the firmware file (text: "@<hex address>" lines opening a segment,
// lines of hex byte pairs, a last line "q"), then "programs" the device on
// the port (COMn as the programs name ports, the ports file included): it
// writes the line "BSL:PROGRAM", which the simulator takes as new firmware
// (factory settings, the mode a new device starts in), and waits for its
// "BSL:OK". It prints its progress and "Programming completed!" and exits
// with 0. A bad command line, a missing or unreadable file, a file that is
// not in that form, a port that does not open or a device that does not
// answer gives a line that begins with "ERROR:" and the exit status 1.
//
// KVRLOADER_DEVICE=none in the environment leaves the port alone: the
// in-process tests play the device inside their own process, out of a child
// process's reach, and program it themselves.
//
// KVRLOADER_HANG plays a loader that never ends: after the port has opened
// it prints "Invoking BSL..." and waits, programming nothing. With
// "forever" a signal ends it as usual; with "ends-late" it takes SIGTERM,
// SIGINT and SIGHUP as a loader that cleans up slowly does, and ends only
// kEndLateMs after the first of them (SIGKILL ends it at once).
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/serial.h"

namespace {

constexpr int kLoaderBaud = 9600;
constexpr int64_t kAnswerWaitMs = 1000;  // per attempt
constexpr int kAttempts = 10;            // the device may be starting up or busy

int Fail(const std::string& text) {
    std::printf("ERROR: %s\n", text.c_str());
    return 1;
}

bool IsHexPairs(const std::string& line) {
    int digits = 0;
    for (char c : line) {
        if (c == ' ') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        ++digits;
    }
    return digits > 0 && digits % 2 == 0;
}

constexpr int64_t kEndLateMs = 20000;
volatile std::sig_atomic_t g_endAsked = 0;
void OnEndSignal(int) { g_endAsked = 1; }

// Never returns: waits until a signal ends the program (or, ending late,
// until kEndLateMs after the first end signal).
[[noreturn]] void Hang(const std::string& how) {
    if (how == "ends-late")
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, OnEndSignal);
    std::printf("Invoking BSL...\n");
    std::fflush(stdout);
    while (!g_endAsked) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(kEndLateMs));
    std::exit(1);
}

const char* HangMode() {
    const char* hang = std::getenv("KVRLOADER_HANG");
    return hang && *hang ? hang : nullptr;
}

bool DeviceIsInProcess() {
    const char* device = std::getenv("KVRLOADER_DEVICE");
    return device && std::strcmp(device, "none") == 0;
}

// Writes the programming request until the device confirms it.
bool ProgramDevice(plat::SerialLine& line) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        line.Purge(true, false);
        const std::string request = "\r\nBSL:PROGRAM\r\n";
        if (line.Write(request, 1000) != request.size()) return false;
        std::string received;
        const int64_t end = plat::NowMs() + kAnswerWaitMs;
        for (int64_t now = plat::NowMs(); now < end; now = plat::NowMs()) {
            if (line.WaitEvent(end - now) & plat::SERIAL_EV_VANISHED) return false;
            received += line.ReadAvailable();
            if (received.find("BSL:OK\r\n") != std::string::npos) return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string port, file;
    bool speed = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("-c", 0) == 0) port = arg.substr(2);
        else if (arg == "-m20") speed = true;
        else file = arg;
    }
    if (port.empty() || !speed || file.empty()) return Fail("usage: kvrloader -c<port> -m20 <firmware file>");
    std::printf("Boot loader on %s\n", port.c_str());

    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail("cannot open " + file);
    std::string text;
    long bytes = 0;
    int segments = 0;
    bool ended = false;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (ended) return Fail("data after the end mark");
        if (text == "q") ended = true;
        else if (text.size() > 1 && text[0] == '@' && text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
            ++segments;
        else if (segments > 0 && IsHexPairs(text)) {
            for (char c : text) bytes += std::isxdigit(static_cast<unsigned char>(c)) ? 1 : 0;
        } else return Fail("not a firmware file: " + file);
    }
    if (!ended || segments == 0) return Fail("not a firmware file: " + file);

    std::printf("Programming %ld bytes in %d segments...\n", bytes / 2, segments);
    std::fflush(stdout);
    if (!DeviceIsInProcess()) {
        plat::SerialLine line;
        const int com = plat::ComNumberFromName(port);
        if (com == 0) return Fail("no such port: " + port);
        if (const int error = line.Open(com); error != 0)
            return Fail("cannot open " + port + ": " + std::strerror(error));
        if (!line.Configure(kLoaderBaud, 'N', 8, 1)) return Fail("cannot set up " + port);
        if (const char* hang = HangMode()) Hang(hang);
        if (!ProgramDevice(line)) return Fail("no answer from the device on " + port);
    } else if (const char* hang = HangMode()) {
        Hang(hang);
    }
    std::printf("Programming completed!\n");
    std::fflush(stdout);
    return 0;
}
