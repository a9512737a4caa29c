// kvrloader: a stand-in for the external firmware loader, test equipment
// like the simulator. It takes the firmware update's command line
//     kvrloader -c<port> -m20 <firmware file>
// reads the firmware file (text: "@<hex address>" lines opening a segment,
// lines of hex byte pairs, a last line "q"), prints its progress and
// "Programming completed!" and exits with 0. A bad command line, a missing or
// unreadable file or a file that is not in that form gives a line that begins
// with "ERROR:" and the exit status 1. It does not touch the port: the
// in-process simulator plays the device.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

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
    std::string line;
    long bytes = 0;
    int segments = 0;
    bool ended = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (ended) return Fail("data after the end mark");
        if (line == "q") ended = true;
        else if (line.size() > 1 && line[0] == '@' && line.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
            ++segments;
        else if (segments > 0 && IsHexPairs(line)) {
            for (char c : line) bytes += std::isxdigit(static_cast<unsigned char>(c)) ? 1 : 0;
        } else return Fail("not a firmware file: " + file);
    }
    if (!ended || segments == 0) return Fail("not a firmware file: " + file);
    std::printf("Programming %ld bytes in %d segments...\n", bytes / 2, segments);
    std::printf("Programming completed!\n");
    std::fflush(stdout);
    return 0;
}
