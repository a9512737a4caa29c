// kvrsim: the device simulator on a pseudo-terminal, in real time.
//
//   kvrsim [--address C] [--mode L] [--baud N] [--dictionary FILE] [--stay] [--verbose]
//          [--set CODE,ID=VALUE]... [--state FILE] [--silent] [--unanswered CODE[,CODE]...]...
//          [--write-delay MS] [--com N [--program NAME]]
//   kvrsim --help
//
// Opens a pseudo-terminal, prints the path of its slave side on one line of
// standard output, and plays the device for the program that opens that
// path. Output is paced at the baud rate: the one given, or else the one the
// program set on its side of the line. The simulator ends when its client
// closes the line (with --stay it waits for the next client instead) and on
// SIGTERM or SIGINT.
//
// With --com N the path is entered as COMN in the ports file (section
// [Ports] of ports.ini in the settings folder) before it is printed, through
// the platform's INI functions; with --program NAME (KVRConf or KVRMonitor)
// that program's "Port" setting is also set to COMN. When the simulator ends
// (also by SIGTERM or SIGINT) the ports file's entry is put back as it was
// (a ports file that it made goes again), and so is the port setting unless
// the program chose another port meanwhile.
//
// --set gives a setting another value than the factory's at start (a device
// that has been set up and calibrated); the stand-in loader's programming
// forgets it like every other setting. --state FILE keeps FILE holding the
// device's settings, one "CODE,ID=VALUE" line each in the device's order,
// rewritten (whole, by a rename) whenever one of them changes, and a last
// line "programmed=N" counting the loader's programming runs.
//
// --silent starts a device that answers nothing (a hung firmware) until the
// stand-in loader programs it.
//
// --unanswered CODE (repeated, or a comma list) plays a device without those
// commands: it leaves their requests unanswered. --write-delay MS makes the
// answers to settings writes come MS later (in SDI-12 the acknowledgement).
//
// --silent-at CODE[=]:S with SIGUSR2: after a SIGUSR2 the device falls
// silent for S seconds at the next request of CODE (of a write of it, with
// "="), then answers again: a device that stops at that step of a test.
// Repeated, the Nth SIGUSR2 arms the Nth (the last one for any later).
//
// The line keeps a serial line's timing both ways: each byte takes its bit
// times at the baud rate (10 with 8N1), and the device reads a request once
// its last byte has come. --latency sets the time from a request's end to
// its answer (a range is drawn from anew each time); --flip-one-byte-in N
// flips a bit in one byte in N, either way; --garble-request CODE and
// --garble-answer CODE garble the first request of CODE (the device stays
// silent once) or the first answer to it. The draws come from --seed.
//
// SIGUSR1 powers the device off and on, as a reconnected cable does: a
// device in Modbus RTU (--mode M) takes blanks for a few seconds after it
// as the way back to polled ASCII. Without --silent-at, SIGUSR2 cuts the
// line, and the next one joins it again: while it is cut the device takes
// nothing and says nothing (the line falls silent), and keeps its settings.
//
// Factory writes take the device id of the serial number or the service id
// "0000" of a device fresh from a firmware update (the configuration
// program's).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/serial.h"
#include "platform/settings.h"
#include "platform/thread.h"
#include "sim/device.h"

namespace {

struct Options {
    SimConfig config;
    bool fixedBaud = false;
    bool stay = false;
    bool verbose = false;
    bool help = false;
    int com = 0;          // 0: the ports file stays as it is
    std::string program;  // whose port setting names COM<com>
    struct Setting {
        std::string code, id, value;
    };
    std::vector<Setting> settings;  // --set, in order
    std::string stateFile;          // --state
    bool silent = false;            // --silent
    struct SilenceAt {
        std::string code;
        int64_t forMs = 0;
        bool writesOnly = false;
    };
    std::vector<SilenceAt> silences;  // --silent-at, armed by SIGUSR2 in turn
};

// The service id that factory writes to a freshly updated device carry.
constexpr const char* kServiceDeviceId = "0000";

// The programs whose port setting --program sets, with their settings sections.
const struct {
    const char* name;
    const char* section;
} kPrograms[] = {{"KVRConf", "KVR Configuration Tool"}, {"KVRMonitor", "KVR Online Monitor"}};

const char* SettingsSectionOf(const std::string& program) {
    for (const auto& p : kPrograms)
        if (program == p.name) return p.section;
    return nullptr;
}

const char kUsage[] =
    "usage: kvrsim [--address C] [--mode L] [--mode-answer FORM] [--baud N] [--dictionary FILE] [--stay]\n"
    "              [--verbose] [--set CODE,ID=VALUE]... [--state FILE] [--silent]\n"
    "              [--unanswered CODE[,CODE]...]... [--write-delay MS] [--silent-at CODE[=]:S] [--latency MS[-MS]]\n"
    "              [--flip-one-byte-in N] [--seed N] [--garble-request CODE]... [--garble-answer CODE]...\n"
    "              [--com N [--program NAME]]\n"
    "  --address C      the device address, one character (default 0)\n"
    "  --mode L         the communication mode: P p A a N Q S R T, or M (Modbus RTU: no text until\n"
    "                   blanks come just after a power cycle, SIGUSR1) (default P)\n"
    "  --mode-answer F  a change of the mode is answered in the old mode's form (old, the default)\n"
    "                   or in the new mode's (new): CRC or plain\n"
    "  --baud N         pace the output at N baud (default: the client's line setting)\n"
    "  --dictionary F   the command dictionary (default: res/kvheron.xml of the source tree)\n"
    "  --stay           serve one client after another until SIGTERM or SIGINT\n"
    "  --verbose        write the line's traffic to standard error\n"
    "  --set C,I=V      start with setting I of command C at V instead of the factory's value\n"
    "  --state FILE     keep FILE holding the device's settings (CODE,ID=VALUE lines)\n"
    "  --silent         answer nothing until the loader programs the device\n"
    "  --unanswered C   leave the requests of command C unanswered, as a device without it does\n"
    "                   (repeatable; a comma list names several)\n"
    "  --write-delay MS answer settings writes MS later than other requests\n"
    "  --silent-at C:S  after a SIGUSR2, fall silent for S seconds at the next request of command C\n"
    "                   (C= : at the next write of it), then answer again; repeated, the Nth SIGUSR2\n"
    "                   arms the Nth\n"
    "  --latency MS[-MS] start each answer MS (or between the two, drawn anew each time) after its\n"
    "                   request's end (default 10)\n"
    "  --flip-one-byte-in N  flip one bit in one byte in N on the line, both ways (line noise)\n"
    "  --seed N         the seed of the noise and of the latency's draws (default 1)\n"
    "  --garble-request C  the first request of command C reaches the device garbled: it stays\n"
    "                   silent once (repeatable)\n"
    "  --garble-answer C   the first answer to command C goes out garbled: the last character of\n"
    "                   its first value has a bit flipped (repeatable)\n"
    "  --com N          enter the line as COMN in the ports file while the simulator runs\n"
    "  --program NAME   with --com: set the Port setting of NAME (KVRConf or KVRMonitor) to COMN\n"
    "                   while the simulator runs\n"
    "  --help           print this and end\n";

// A number of at most six digits (milliseconds or a count), -1 for any other text.
int MillisecondsOf(const std::string& text) {
    return text.size() <= 6 && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
               ? std::atoi(text.c_str())
               : -1;
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--address") {
            if (!value(v)) return false;
            if (v.size() != 1 || !std::isalnum(static_cast<unsigned char>(v[0]))) {
                error = "the address is one letter or digit";
                return false;
            }
            options.config.address = v[0];
        } else if (arg == "--mode") {
            if (!value(v)) return false;
            if (v.size() != 1 || std::string("PpAaNQSRTM").find(v[0]) == std::string::npos) {
                error = "unknown mode " + v;
                return false;
            }
            options.config.mode = v[0];
        } else if (arg == "--mode-answer") {
            if (!value(v)) return false;
            if (v != "old" && v != "new") {
                error = "--mode-answer takes old or new: " + v;
                return false;
            }
            options.config.modeChangeInNewForm = v == "new";
        } else if (arg == "--baud") {
            if (!value(v)) return false;
            int baud = std::atoi(v.c_str());
            if (baud < 300 || baud > 921600) {
                error = "baud rate out of range: " + v;
                return false;
            }
            options.config.baud = baud;
            options.fixedBaud = true;
        } else if (arg == "--dictionary") {
            if (!value(options.config.dictionaryPath)) return false;
        } else if (arg == "--stay") {
            options.stay = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--set") {
            if (!value(v)) return false;
            const size_t comma = v.find(','), equals = v.find('=');
            if (comma == std::string::npos || equals == std::string::npos || comma == 0 || equals < comma + 2) {
                error = "--set takes CODE,ID=VALUE: " + v;
                return false;
            }
            options.settings.push_back({v.substr(0, comma), v.substr(comma + 1, equals - comma - 1), v.substr(equals + 1)});
        } else if (arg == "--state") {
            if (!value(options.stateFile)) return false;
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (arg == "--silent-at") {
            if (!value(v)) return false;
            const size_t colon = v.find(':');
            std::string code = v.substr(0, std::min(colon, v.size()));
            const bool writes = !code.empty() && code.back() == '=';
            if (writes) code.pop_back();
            const int seconds = colon == std::string::npos ? 0 : std::atoi(v.c_str() + colon + 1);
            if (code.empty() || seconds <= 0) {
                error = "--silent-at takes CODE:SECONDS or CODE=:SECONDS: " + v;
                return false;
            }
            options.silences.push_back({code, seconds * int64_t{1000}, writes});
        } else if (arg == "--unanswered") {
            if (!value(v)) return false;
            for (size_t start = 0; start <= v.size();) {
                const size_t comma = std::min(v.find(',', start), v.size());
                const std::string code = v.substr(start, comma - start);
                if (code.empty() || code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") != std::string::npos) {
                    error = "--unanswered takes command codes (IF or IF,IB): " + v;
                    return false;
                }
                options.config.unanswered.push_back(code);
                start = comma + 1;
            }
        } else if (arg == "--write-delay") {
            if (!value(v)) return false;
            const int ms = MillisecondsOf(v);
            if (ms < 0) {
                error = "--write-delay takes milliseconds from 0 to 999999: " + v;
                return false;
            }
            options.config.writeAnswerDelayMs = ms;
        } else if (arg == "--latency") {
            if (!value(v)) return false;
            const size_t dash = v.find('-');
            const std::string low = v.substr(0, dash), high = dash == std::string::npos ? low : v.substr(dash + 1);
            const int lowMs = MillisecondsOf(low), highMs = MillisecondsOf(high);
            if (lowMs < 0 || highMs < lowMs) {
                error = "--latency takes milliseconds, MS or MIN-MAX: " + v;
                return false;
            }
            options.config.replyDelayMs = lowMs;
            options.config.replyDelayMaxMs = highMs;
        } else if (arg == "--flip-one-byte-in" || arg == "--seed") {
            if (!value(v)) return false;
            const int n = MillisecondsOf(v);
            if (n < 1) {
                error = arg + " takes a number from 1 to 999999: " + v;
                return false;
            }
            if (arg == "--seed") options.config.noiseSeed = static_cast<uint32_t>(n);
            else options.config.flipOneByteIn = n;
        } else if (arg == "--garble-request" || arg == "--garble-answer") {
            if (!value(v)) return false;
            if (v.empty() || v.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") != std::string::npos) {
                error = arg + " takes a command code (R2): " + v;
                return false;
            }
            (arg == "--garble-request" ? options.config.garbleRequests : options.config.garbleAnswers).push_back(v);
        } else if (arg == "--com") {
            if (!value(v)) return false;
            const int com = v.size() <= 4 && v.find_first_not_of("0123456789") == std::string::npos ? std::atoi(v.c_str()) : 0;
            if (com < 1) {
                error = "--com takes a number from 1 to 9999: " + v;
                return false;
            }
            options.com = com;
        } else if (arg == "--program") {
            if (!value(options.program)) return false;
            if (!SettingsSectionOf(options.program)) {
                error = "unknown program " + options.program + " (KVRConf or KVRMonitor)";
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (!options.program.empty() && options.com == 0) {
        error = "--program needs --com";
        return false;
    }
    return true;
}

// The signals reach the line's thread through a pipe: a byte kPowerCycle
// for SIGUSR1, kSignal2 for SIGUSR2, any other byte to stop.
int g_signalPipe[2] = {-1, -1};
constexpr char kPowerCycle = 'p';
constexpr char kSignal2 = 'u';

void OnSignal(int signal) {
    char c = signal == SIGUSR1 ? kPowerCycle : signal == SIGUSR2 ? kSignal2 : 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &c, 1);
}

int BaudOf(speed_t speed) {
    static const struct {
        speed_t code;
        int baud;
    } table[] = {{B300, 300},     {B1200, 1200},     {B2400, 2400},     {B4800, 4800},
                 {B9600, 9600},   {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
                 {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
    for (const auto& e : table)
        if (e.code == speed) return e.baud;
    return 0;
}

std::string Escaped(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    return out;
}

// The master side of the pseudo-terminal with a reader thread that hands
// the received bytes and the client's coming and going to the main loop.
class PtyLine {
public:
    ~PtyLine() {
        Stop();
        if (m_master >= 0) close(m_master);
    }

    bool Open(std::string& slavePath, std::string& error) {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
            error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
            return false;
        }
        const char* name = ptsname(m_master);
        if (!name) {
            error = "no slave path";
            return false;
        }
        slavePath = name;
        termios t{};
        if (tcgetattr(m_master, &t) == 0) {
            cfmakeraw(&t);
            cfsetspeed(&t, B19200);
            tcsetattr(m_master, TCSANOW, &t);
        }
        // Open and close the slave once: from then on the master reports a
        // hang-up exactly while no client holds the slave.
        int slave = open(name, O_RDWR | O_NOCTTY);
        if (slave >= 0) close(slave);
        return true;
    }

    void Start() {
        m_thread.Start([this] { ReadLoop(); });
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        OnSignal(0);
        if (m_thread.IsRunning()) m_thread.Join();
    }

    plat::Event& Wake() { return m_wake; }

    struct News {
        std::string bytes;
        bool connected = false;
        bool closed = false;  // the client has closed since the last call
        bool powerCycle = false;  // SIGUSR1 came since the last call
        int signals2 = 0;         // the SIGUSR2s since the last call
        bool stop = false;
    };
    News Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        News n;
        n.bytes.swap(m_inbox);
        n.connected = m_connected;
        n.closed = m_closed;
        n.powerCycle = m_powerCycle;
        n.signals2 = m_signals2;
        n.stop = m_stop;
        m_closed = false;
        m_powerCycle = false;
        m_signals2 = 0;
        return n;
    }

    void Write(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;  // the client reads too slowly: the rest is lost, as on a line
            done += static_cast<size_t>(n);
        }
    }

    // The baud rate that the client set on its side, 0 when unknown.
    int ClientBaud() const {
        termios t{};
        return tcgetattr(m_master, &t) == 0 ? BaudOf(cfgetospeed(&t)) : 0;
    }

private:
    void ReadLoop() {
        for (;;) {
            bool connected;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                connected = m_connected;
            }
            pollfd fds[2] = {{m_master, POLLIN, 0}, {g_signalPipe[0], POLLIN, 0}};
            int ready;
            {
                plat::BlockingScope blocking;
                ready = poll(fds, 2, connected ? -1 : 0);
            }
            if (ready < 0 && errno != EINTR) return;
            if (fds[1].revents & POLLIN) {
                char signal = 0;
                const bool got = read(g_signalPipe[0], &signal, 1) == 1;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_wake.Set();
                if (got && signal == kPowerCycle) {
                    m_powerCycle = true;
                    continue;
                }
                if (got && signal == kSignal2) {
                    ++m_signals2;
                    continue;
                }
                m_stop = true;
                return;
            }
            if (fds[0].revents & POLLIN) {
                char buffer[512];
                ssize_t n = read(m_master, buffer, sizeof buffer);
                if (n > 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_inbox.append(buffer, static_cast<size_t>(n));
                    m_wake.Set();
                    continue;
                }
            }
            bool hangUp = fds[0].revents & (POLLHUP | POLLERR);
            bool lookAgain = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (connected && hangUp) {
                    m_connected = false;
                    m_closed = true;
                    m_wake.Set();
                } else if (!connected && !hangUp) {
                    m_connected = true;
                    m_wake.Set();
                } else {
                    lookAgain = !connected;
                }
            }
            if (lookAgain) plat::Sleep(20);  // no client yet: look again shortly
        }
    }

    int m_master = -1;
    plat::Thread m_thread;
    plat::Event m_wake{false, false};
    std::mutex m_mutex;
    std::string m_inbox;
    bool m_connected = false;
    bool m_closed = false;
    bool m_powerCycle = false;
    int m_signals2 = 0;
    bool m_stop = false;
};

// An INI entry that the simulator sets while it runs (its line's COMn in the
// ports file, the program's port setting). When the object ends, the entry
// that was there before (its value as written, quotes included) or its
// absence comes back; a file that the simulator made and that then holds
// nothing is removed. With onlyIfUnchanged the entry is left alone once it
// holds another value than the simulator's (the user chose another port).
class EntryWhileRunning {
public:
    ~EntryWhileRunning() { Restore(); }

    bool Set(const std::string& file, const std::string& section, const std::string& key, const std::string& value,
             bool onlyIfUnchanged, std::string& error) {
        m_made = !std::filesystem::exists(file);
        m_old = FindEntry(file, section, key);
        if (!plat::WritePrivateProfileString(section, key, value, file)) {
            error = "cannot write " + key + " into " + file;
            return false;
        }
        m_file = file;
        m_section = section;
        m_key = key;
        m_value = value;
        m_onlyIfUnchanged = onlyIfUnchanged;
        return true;
    }

    void Restore() {
        if (m_file.empty()) return;
        const std::string file = std::exchange(m_file, {});
        if (m_onlyIfUnchanged && plat::GetPrivateProfileString(m_section, m_key, "", file) != m_value) return;
        if (!plat::WritePrivateProfileString(m_section, m_key, m_old, file)) {
            std::fprintf(stderr, "kvrsim: cannot put %s of %s back\n", m_key.c_str(), file.c_str());
            return;
        }
        if (m_made && HoldsNothing(file)) std::filesystem::remove(file);
    }

private:
    // The value of the first key that a write of `key` replaces.
    static std::optional<std::string> FindEntry(const std::string& file, const std::string& section,
                                                const std::string& key) {
        for (const std::string& line : plat::GetPrivateProfileSection(section, file)) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos && strcasecmp(line.substr(0, eq).c_str(), key.c_str()) == 0)
                return line.substr(eq + 1);
        }
        return std::nullopt;
    }

    // No key in any section (section headers, blank and comment lines aside).
    static bool HoldsNothing(const std::string& file) {
        for (const std::string& section : plat::GetPrivateProfileSectionNames(file))
            if (!plat::GetPrivateProfileSection(section, file).empty()) return false;
        return true;
    }

    std::string m_file;  // empty: nothing to put back
    std::string m_section, m_key, m_value;
    std::optional<std::string> m_old;
    bool m_made = false;
    bool m_onlyIfUnchanged = false;
};

// The device's settings as --state writes them.
std::string StateText(const SimDevice& device) {
    std::string text;
    for (const SimCommand& command : device.Table().Commands()) {
        if (!SimCommandTable::IsSettingsCommand(command.name)) continue;
        for (const SimProperty& p : command.props) text += command.name + "," + p.id + "=" + p.value + "\n";
    }
    return text + "programmed=" + std::to_string(device.ProgramCount()) + "\n";
}

// Writes the state file whole (a reader never sees half of it) when it changed.
class StateFile {
public:
    explicit StateFile(std::string path) : m_path(std::move(path)) {}

    void Update(const SimDevice& device) {
        if (m_path.empty()) return;
        std::string text = StateText(device);
        if (text == m_written) return;
        const std::string temporary = m_path + ".new";
        FILE* file = std::fopen(temporary.c_str(), "wb");
        if (!file) return;
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        if (std::fclose(file) == 0 && written && std::rename(temporary.c_str(), m_path.c_str()) == 0)
            m_written = std::move(text);
    }

private:
    std::string m_path;
    std::string m_written;
};


}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kvrsim: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (pipe(g_signalPipe) != 0) return 1;
    struct sigaction action{};
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGUSR2, &action, nullptr);

    PtyLine line;
    std::string slavePath;
    if (!line.Open(slavePath, error)) {
        std::fprintf(stderr, "kvrsim: %s\n", error.c_str());
        return 1;
    }
    // The program's port setting is put back only while it still names the
    // simulator's line; the ports file's entry always (the line is gone).
    EntryWhileRunning portsEntry, programPort;
    if (options.com != 0) {
        const std::string com = "COM" + std::to_string(options.com);
        if (!options.program.empty()) plat::SetProfileName(options.program);
        if (!portsEntry.Set(plat::GetPortsFilePath(), "Ports", com, slavePath, false, error) ||
            (!options.program.empty() && !programPort.Set(plat::GetProfileFilePath(), SettingsSectionOf(options.program),
                                                          "Port", com, true, error))) {
            std::fprintf(stderr, "kvrsim: %s\n", error.c_str());
            return 1;
        }
    }
    options.config.serviceDeviceId = kServiceDeviceId;
    SimDevice device(options.config, plat::NowMs());
    for (const Options::Setting& s : options.settings) {
        if (device.Table().Find(s.code) && device.Table().Find(s.code)->Find(s.id)) {
            device.SetValue(s.code, s.id, s.value, plat::NowMs());
            continue;
        }
        std::fprintf(stderr, "kvrsim: the device has no setting %s,%s\n", s.code.c_str(), s.id.c_str());
        return 2;
    }
    device.SetSilent(options.silent);
    StateFile state(options.stateFile);
    state.Update(device);
    std::printf("%s\n", slavePath.c_str());
    std::fflush(stdout);
    line.Start();

    size_t armed = 0;  // the silences armed so far (--silent-at)
    bool lineCut = false;
    for (;;) {
        int64_t now = plat::NowMs();
        PtyLine::News news = line.Take();
        if (news.powerCycle) device.PowerCycle(now);
        if (!options.silences.empty()) {
            for (int i = 0; i < news.signals2; ++i) {
                const Options::SilenceAt& at = options.silences[std::min(armed++, options.silences.size() - 1)];
                device.FallSilentAt(at.code, at.forMs, at.writesOnly);
            }
        } else if (news.signals2 % 2 == 1) {
            lineCut = !lineCut;
            device.SetUnplugged(lineCut);
            if (options.verbose) std::fprintf(stderr, "%lld line %s\n", static_cast<long long>(now), lineCut ? "cut" : "joined");
        }
        if (!news.bytes.empty()) device.OnHostBytes(news.bytes, now);
        if (!options.fixedBaud && news.connected) {
            int baud = line.ClientBaud();
            if (baud > 0) device.OnLineSettings(baud, 8, 'N', 1);
        }
        std::string out = device.Poll(now);
        // What the device says while no client holds the line goes nowhere,
        // and the record keeps only what was written.
        if (!news.connected) out.clear();
        if (!out.empty()) line.Write(out);
        for (const std::string& request : device.TakeReceivedLines())
            if (options.verbose) std::fprintf(stderr, "%lld <- %s\n", static_cast<long long>(now), Escaped(request).c_str());
        if (options.verbose && !out.empty())
            std::fprintf(stderr, "%lld -> %s\n", static_cast<long long>(now), Escaped(out).c_str());
        state.Update(device);
        if (news.stop || (news.closed && !options.stay)) break;
        int64_t wake = device.NextWakeMs();
        int64_t timeout = wake < 0 ? plat::INFINITE_WAIT : std::max<int64_t>(0, wake - plat::NowMs());
        plat::WaitFor(line.Wake(), timeout);
    }
    return 0;
}
