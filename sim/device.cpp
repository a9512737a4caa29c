/*
 * Simulates the device's end of the line in virtual time: each entry point takes the current time,
 * and nothing here reads a clock. Host bytes gather into request lines, which are dispatched by
 * mode to the settings, data, measurement or query handlers. Their answers pass through Emit,
 * which applies the test faults and queues whole lines by ready time; Transmit then spreads them
 * into timed bytes for Poll. Advance runs timed events (start-up, service requests, automatic
 * messages) in due order, so it must run before state changes. Address and mode live in the
 * settings table, so a write to it changes behaviour at once.
 */
#include "sim/device.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sim/crc.h"
#include "sim/messages.h"
#include "sim/weather.h"

namespace {

constexpr int64_t kStartUpMs = 300;        // a reset or power-up takes this long
constexpr int64_t kModbusEscapeMs = 3000;  // blanks this soon after power-up leave Modbus
constexpr size_t kMaxRequest = 256;        // longer request lines are dropped
constexpr size_t kSdiValueChars = 35;      // SDI-12 limit of values in one data answer
constexpr size_t kSdiMaxValues = 9;        // one digit of value count
// The mode letters that a settings request may write to ("XU", "M"). SetValue and SetMode do not
// check against this list.
constexpr const char* kModes = "PpAaNQSRTM";
constexpr const char* kProgramRequest = "BSL:PROGRAM";  // the stand-in loader's
constexpr const char* kProgramAnswer = "BSL:OK";

// Indexed by message number: entry 0 is the composite message and entries 1 to 5 are R1 to R5.
// Property "I" of each command holds that stream's interval in seconds.
const char* const kIntervalCommand[] = {"XU", "WU", "TU", "RU", "IU", "SU"};

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// Empty parts are kept and at least one part is returned even for empty text, which is what lets
// ParseRequest read the first part unconditionally. "XU,,A" gives "XU", "" and "A".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The selection strings and the factory option string: 16 characters of
// "0"/"1", sent as two halves joined by "&".
bool IsHalvedString(const std::string& code, const std::string& id) {
    if (code == "XF") return id == "f";
    return id == "R" && (code == "WU" || code == "TU" || code == "RU" || code == "IU" || code == "SU");
}

// The table holds these strings in one piece. The "&" is removed on every write and put back only
// when HandleSettings builds an answer.
std::string WithoutAmpersands(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// Judges one assignment of a settings request. A false result makes HandleSettings leave the whole
// request unanswered with nothing changed; codes and properties without a rule here are accepted.
bool IsValidAssignment(const std::string& code, const std::string& id, const std::string& value) {
    if (IsHalvedString(code, id)) {
        std::string bits = WithoutAmpersands(value);
        // Shorter strings pass too, even an empty one, but only a stored value of exactly 16
        // characters is answered as two halves.
        return bits.size() <= 16 && bits.find_first_not_of("01") == std::string::npos;
    }
    if (code == "RF") {  // precipitation gains 0 to 2.55, wind filter level 0 to 4, show all hits Y/N
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        // The end pointer must stand on the terminator, so "2.5x" is refused. The empty check is
        // needed because strtod of an empty text also stops at the terminator and would pass as 0.
        if (id == "p" || id == "n") return !value.empty() && *end == '\0' && number >= 0 && number <= 2.55;
        if (id == "f") return value.size() == 1 && value[0] >= '0' && value[0] <= '4';
        if (id == "d") return value == "Y" || value == "N";
        return true;
    }
    if (code != "XU") return true;
    if (id == "M") return value.size() == 1 && std::string(kModes).find(value[0]) != std::string::npos;
    if (id == "A") return value.size() == 1 && std::isalnum(static_cast<unsigned char>(value[0]));
    if (id == "T") return value == "0" || value == "1" || value == "4" || value == "8" || value == "16" || value == "32";
    return true;
}

// Text that does not start with a number gives 0, which the callers treat as "no interval" or
// raise to their minimum.
int ToInt(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

// No start-up is simulated here: the device is ready at once, and automatic messages first come
// one full interval after nowMs.
SimDevice::SimDevice(const SimConfig& config, int64_t nowMs)
    : m_table(config.dictionaryPath.empty() ? SimCommandTable::BuiltIn()
                                            : SimCommandTable::FromDictionaryFile(config.dictionaryPath)),
      m_powerUpMs(nowMs),
      m_nowMs(nowMs),
      m_replyDelayMs(config.replyDelayMs),
      m_serviceDeviceId(config.serviceDeviceId),
      m_modeChangeInNewForm(config.modeChangeInNewForm),
      m_wireFreeUs(nowMs * 1000),
      m_unanswered(config.unanswered.begin(), config.unanswered.end()),
      m_writeAnswerDelayMs(config.writeAnswerDelayMs) {
    m_replyDelayMaxMs = config.replyDelayMaxMs;
    m_flipOneByteIn = config.flipOneByteIn;
    // Seed 0 is replaced, so it gives the same draws as seed 1.
    m_noise = config.noiseSeed != 0 ? config.noiseSeed : 1;
    m_garbleRequests = config.garbleRequests;
    m_garbleAnswers = config.garbleAnswers;
    m_table.Ensure("XU", "A", "0");
    m_table.Ensure("XU", "M", "P");
    // The copy is taken before the configured address and mode are written, so Program goes back
    // to the dictionary's values and not to those of this configuration.
    m_factoryTable = m_table;
    m_table.Set("XU", "A", std::string(1, config.address));
    m_table.Set("XU", "M", std::string(1, config.mode));
    OnLineSettings(config.baud, 8, 'N', 1);
    UpdateStreams(nowMs);
    UpdateTestStream(nowMs);
}

// --- The line -----------------------------------------------------------------

void SimDevice::OnHostBytes(std::string_view bytes, int64_t nowMs) {
    // Events due before these bytes arrive must run first, in the state the device had then.
    Advance(nowMs);
    if (m_unplugged) return;
    if (m_byteUs <= 0) {
        for (char c : bytes) TakeHostByte(OverTheLine(c), nowMs);
        return;
    }
    // Bytes queue behind those still on the wire. At 19200 baud with 10 bits, a byte takes 521 us
    // after rounding, so "0XU!" written at 0 ms on an idle line ends at 2084 us.
    int64_t t = std::max(nowMs * 1000, m_fromHostFreeUs);
    for (char c : bytes) {
        t += std::llround(m_byteUs);
        m_fromHost.push_back({t, c});
    }
    m_fromHostFreeUs = t;
    TakeArrivedHostBytes(nowMs);
}

// The paced bytes whose transmission has ended by nowMs, each at its own time.
void SimDevice::TakeArrivedHostBytes(int64_t nowMs) {
    while (!m_fromHost.empty() && m_fromHost.front().first <= nowMs * 1000) {
        // The pair is copied before pop_front destroys the element.
        const auto [dueUs, c] = m_fromHost.front();
        m_fromHost.pop_front();
        // Rounded up so that a byte never acts before it has fully arrived: one due at 2084 us is
        // handled at 3 ms. The loop condition keeps the result from passing nowMs.
        TakeHostByte(OverTheLine(c), (dueUs + 999) / 1000);
    }
}

void SimDevice::TakeHostByte(char c, int64_t nowMs) {
    if (Mode() == 'M') {
        // Modbus RTU: no text; blanks right after a power-up bring back polled ASCII.
        if (c == ' ' && nowMs <= m_modbusEscapeUntilMs) {
            // Closing the window lets only the first blank trigger the restart; the blanks after
            // it fall into the start-up time and are dropped.
            m_modbusEscapeUntilMs = -1;
            m_table.Set("XU", "M", "P");
            Restart(nowMs);
        }
        return;
    }
    // Bytes that arrive during a start-up are lost, not kept for later. The time is compared as
    // well because Poll takes bytes before it runs the event that ends the start-up.
    if (m_busyUntilMs >= 0 && nowMs < m_busyUntilMs) return;
    if (c == '!' || c == '\r' || c == '\n') {
        std::string line;
        // The buffer is emptied before the line is handled, so the next request starts fresh. With
        // CR LF, the LF finds an empty buffer and is skipped.
        line.swap(m_input);
        if (!line.empty() && line.size() <= kMaxRequest) HandleLine(std::move(line), nowMs);
        return;
    }
    // One character more than the limit is stored, 257 at most, so the terminator can tell an
    // overlong line from one of exactly 256 while the buffer stays bounded.
    if (m_input.size() <= kMaxRequest) m_input += c;
}

// Counts a start bit, the data bits, an optional parity bit and the stop bits: 8N1 is 10 bits, or
// about 520.8 us at 19200 baud, and 8E1 is 11. A baud rate of zero or less keeps the earlier
// pacing. Bytes already queued keep their due times.
void SimDevice::OnLineSettings(int baud, int dataBits, char parity, int stopBits) {
    if (baud <= 0) return;
    int bits = 1 + dataBits + (parity == 'N' || parity == 'n' ? 0 : 1) + stopBits;
    m_pacedByteUs = bits * 1e6 / baud;
    m_byteUs = m_paced ? m_pacedByteUs : 0;
}

// The paced byte time is kept separately, so pacing can be switched back on without new line
// settings.
void SimDevice::SetPaced(bool paced) {
    m_paced = paced;
    m_byteUs = paced ? m_pacedByteUs : 0;
}

std::string SimDevice::Poll(int64_t nowMs) {
    // Arrived bytes come before the timed events because a request can create events, such as the
    // end of a reset, that are already due by nowMs. Transmit follows both, so it sees the lines
    // that either has queued.
    TakeArrivedHostBytes(nowMs);
    Advance(nowMs);
    Transmit(nowMs);
    std::string out;
    while (!m_wire.empty() && m_wire.front().first <= nowMs * 1000) {
        out += m_wire.front().second;
        m_wire.pop_front();
    }
    return out;
}

int64_t SimDevice::NextWakeMs() const {
    int64_t next = NextEventMs();
    auto take = [&](int64_t t) { next = next < 0 ? t : std::min(next, t); };
    // Microseconds are rounded up: a byte due at 2084 us gives 3, since Poll at 2 ms would not
    // release it yet and the caller would wake for nothing.
    if (!m_wire.empty()) take((m_wire.front().first + 999) / 1000);
    if (!m_fromHost.empty()) take((m_fromHost.front().first + 999) / 1000);
    // Lines reach the wire only when Transmit runs, so the earliest waiting line needs a wake-up
    // of its own.
    if (!m_pending.empty()) take(m_pending.front().readyMs);
    return next;
}

// --- State --------------------------------------------------------------------

char SimDevice::Address() const {
    std::string a = m_table.Get("XU", "A");
    return a.empty() ? '0' : a[0];
}

char SimDevice::Mode() const {
    std::string m = m_table.Get("XU", "M");
    return m.empty() ? 'P' : m[0];
}

std::string SimDevice::Value(std::string_view code, std::string_view id) const { return m_table.Get(code, id); }

// --- Script hooks -------------------------------------------------------------

void SimDevice::SetValue(std::string_view code, std::string_view id, const std::string& value, int64_t nowMs) {
    Advance(nowMs);
    // The old mode must be read before the table changes, because AfterSettingsChange compares it
    // with the new one. The value itself is stored unchecked, unlike one from a request.
    char oldMode = Mode();
    std::string c(code), i(id);
    m_table.Set(c, i, IsHalvedString(c, i) ? WithoutAmpersands(value) : value);
    AfterSettingsChange(oldMode, nowMs);
}

void SimDevice::SetMode(char mode, int64_t nowMs) { SetValue("XU", "M", std::string(1, mode), nowMs); }

void SimDevice::SetUnplugged(bool unplugged) {
    m_unplugged = unplugged;
    if (!unplugged) return;
    // A half-received request is lost as well. Timers are left alone, so streams keep their rhythm
    // while Emit discards what they produce.
    m_input.clear();
    m_fromHost.clear();
    m_pending.clear();
    m_wire.clear();
}

void SimDevice::ReturnOnWrite(std::string_view code, std::string_view id, const std::string& value) {
    m_returnOnWrite[{std::string(code), std::string(id)}] = value;
}

// Goes around Emit, so no line end is added and the silence, delay, drop, cut and checksum hooks
// do not apply. The stable sort places the bytes after lines with the same ready time.
void SimDevice::SendRaw(const std::string& bytes, int64_t nowMs) {
    Advance(nowMs);
    m_pending.push_back({nowMs, m_seq++, bytes});
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [](const Line& a, const Line& b) { return a.readyMs < b.readyMs; });
}

void SimDevice::PowerCycle(int64_t nowMs) {
    Advance(nowMs);
    m_pending.clear();
    m_wire.clear();
    // Without this, the first output after power-up would wait for the end of bytes that were just
    // thrown away.
    m_wireFreeUs = nowMs * 1000;
    // Device time, which is passed to the simulated readings, counts from here and so starts again
    // at zero.
    m_powerUpMs = nowMs;
    Restart(nowMs);
    // Must follow Restart, which has just marked the device busy. A power-up at 10000 ms accepts a
    // blank up to and including 13000 ms.
    if (Mode() == 'M') {  // Modbus RTU starts at once, without text
        m_busyUntilMs = -1;
        m_modbusEscapeUntilMs = nowMs + kModbusEscapeMs;
    }
}

void SimDevice::Program(int64_t nowMs) {
    Advance(nowMs);
    m_pending.clear();
    m_wire.clear();
    m_wireFreeUs = nowMs * 1000;
    const char oldMode = Mode();
    // Replaces the whole table, so the address returns to its factory value and commands or
    // properties removed by a test come back. Codes in m_unanswered stay unanswered.
    m_table = m_factoryTable;
    m_table.Set("XU", "M", std::string(1, kFreshMode));
    m_silent = false;  // a firmware that had hung is replaced
    ++m_programCount;
    // Marks the device busy first, so the call that follows cannot start the automatic messages;
    // they start when Advance ends the start-up.
    Restart(nowMs);
    AfterSettingsChange(oldMode, nowMs);
}

// Lines already queued are kept here; callers that must lose them clear the queues themselves.
void SimDevice::Restart(int64_t nowMs) {
    m_input.clear();
    m_measurement = {};
    m_serviceRequestMs = -1;
    // Setting the intervals back to 0 matters: UpdateStreams starts a timer only when an interval
    // changes, so each stream begins a full new interval after the start-up.
    for (Stream& s : m_streams) s = {};
    m_testStream = {};
    m_testBits = 0;
    m_busyUntilMs = nowMs + kStartUpMs;
}

// --- Input --------------------------------------------------------------------

bool SimDevice::TakeGarble(std::vector<std::string>& garbles, const std::string& requestCode) {
    // Removes a single entry, so a code listed twice garbles two requests.
    for (auto it = garbles.begin(); it != garbles.end(); ++it) {
        if (requestCode != *it && requestCode != "X" + *it) continue;
        garbles.erase(it);
        return true;
    }
    return false;
}

void SimDevice::HandleLine(std::string line, int64_t nowMs) {
    size_t start = line.find_first_not_of(' ');
    // The request's code as written: after the address, up to the first comma.
    const std::string requestCode =
        start == std::string::npos ? std::string() : line.substr(start + 1, line.find(',', start) - start - 1);
    if (!requestCode.empty() && TakeGarble(m_garbleRequests, requestCode)) {
        line[start + 1] = static_cast<char>(line[start + 1] ^ 0x40);  // the code's first letter a control character
        m_received.push_back(line);
        if (m_received.size() > 1000) m_received.pop_front();
        return;  // a request the device cannot read
    }
    // Recorded before any check, so the list also holds lines for other addresses and requests
    // that get no answer.
    m_received.push_back(line);
    if (m_received.size() > 1000) m_received.pop_front();
    if (start == std::string::npos) return;
    line.erase(0, start);
    const bool garble = std::any_of(m_garbleAnswers.begin(), m_garbleAnswers.end(), [&](const std::string& code) {
        return requestCode == code || requestCode == "X" + code;
    });
    // The flag asks Emit to garble the answer, and Emit clears it once an answer carries the
    // fault. The entry is taken from the list only then, so a request that gets no answer, or
    // whose answer is dropped, leaves the garble for the next one.
    m_garbleThisAnswer = garble;
    HandleRequestLine(line, nowMs);
    if (garble && !m_garbleThisAnswer) TakeGarble(m_garbleAnswers, requestCode);  // an answer carried it
    m_garbleThisAnswer = false;
}

void SimDevice::HandleRequestLine(const std::string& line, int64_t nowMs) {
    if (line[0] == '$') {
        if (IsNmea()) HandleNmeaQuery(line, nowMs);
        return;
    }
    // Tested before HandleCommand because the line carries no address. The answer must be queued
    // after Program, which clears the queue; with a 10 ms reply delay it goes out ahead of the
    // start-up text due at 300 ms.
    if (line == kProgramRequest) {
        Program(nowMs);
        Emit(kProgramAnswer, Check::None, nowMs + ReplyDelayMs(), true);
        return;
    }
    HandleCommand(line, nowMs);
}

void SimDevice::HandleCommand(const std::string& line, int64_t nowMs) {
    if (line[0] != '?' && line[0] != Address()) return;  // for another device
    std::string rest = line.substr(1);
    // Noted before the measurement handler runs, since that can replace or clear the measurement.
    bool measuring = m_measurement.active && nowMs < m_measurement.readyMs;
    // Must come first: a measurement or data request belongs to the running sequence and must not
    // reach the abort below.
    if (IsSdi() && HandleSdiMeasurement(rest, nowMs)) return;
    if (measuring) {  // any other command aborts a running SDI-12 measurement
        m_measurement = {};
        m_serviceRequestMs = -1;
    }
    if (rest.empty() || rest == "*00") {  // address query, acknowledgement
        Answer(std::string(1, Address()), Check::None, nowMs);
        return;
    }
    // Caught before ParseRequest, which would take the leading "X" for the extended form and leave
    // "ZM". There is no direct answer; the start-up text serves as one.
    if (rest == "XZM") {
        Restart(nowMs);
        return;
    }
    Request request;
    if (!ParseRequest(line, request)) return;
    // The silence starts before any answer is queued, so it covers this request's answer too.
    // Clearing m_silenceAt makes it happen once.
    if (IsSilenceStart(request)) {
        m_silentUntilMs = nowMs + m_silenceAt.forMs;
        m_silenceAt = {};
    }
    if (m_unanswered.count(request.code)) return;  // a command this device does not have
    // "XXU" is echoed with three characters for the two-character code "XU"; in the plain form
    // both have the same length.
    bool extended = request.echo.size() == request.code.size() + 1;
    if (IsSdi() && !extended) return;  // SDI-12 takes settings only in the "?X" form
    const std::string& code = request.code;
    // The digit test separates data requests "R0" to "R5" from the settings commands "RU" and
    // "RF".
    if (!IsSdi() && code.size() == 2 && code[0] == 'R' && code[1] >= '0' && code[1] <= '5') {
        SendDataMessage(code[1] - '0', nowMs + ReplyDelayMs(), true, request.crcForm);
        return;
    }
    if (SimCommandTable::IsSettingsCommand(code) && m_table.Find(code)) HandleSettings(request, nowMs);
}

// Compares the code without its extended prefix, so "XWU" and "WU" both match "WU".
bool SimDevice::IsSilenceStart(const Request& request) const {
    if (m_silenceAt.code.empty() || request.code != m_silenceAt.code) return false;
    const auto assigns = [](const std::string& item) { return item.find('=') != std::string::npos; };
    return !m_silenceAt.writesOnly || std::any_of(request.items.begin(), request.items.end(), assigns);
}

bool SimDevice::ParseRequest(const std::string& line, Request& request) const {
    std::string text = line;
    request.crcForm = text.size() > 1 && IsLower(text[1]);
    if (request.crcForm) {
        // The shortest possible CRC request is the address, one code letter and three CRC
        // characters.
        if (text.size() < 5) return false;
        std::string crc = text.substr(text.size() - 3);
        text.resize(text.size() - 3);
        // The CRC covers the address and the lower-case letter as sent, so it is checked before
        // the code is changed to upper case.
        if (SimCrc3(text) != crc) return false;
    }
    std::vector<std::string> parts = Split(text.substr(1), ',');
    std::string code = parts[0];
    if (code.empty()) return false;
    code[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(code[0])));
    request.echo = code;
    // The echo keeps the extended form for the answer while the code loses its prefix: "XXU"
    // becomes "XU". A plain "XU" has two characters and stays whole.
    if (code.size() == 3 && code[0] == 'X') code.erase(0, 1);  // extended form "XXU"
    request.code = code;
    request.items.assign(parts.begin() + 1, parts.end());
    return true;
}

bool SimDevice::CheckDeviceId(const Request& request) const {
    std::string serial = m_table.Get("XF", "n");
    // A serial ending in "4567" expects "w=4567"; one of four characters or fewer is compared
    // whole.
    std::string id = serial.size() > 4 ? serial.substr(serial.size() - 4) : serial;
    if (request.items.empty()) return false;
    return request.items[0] == "w=" + id ||
           (!m_serviceDeviceId.empty() && request.items[0] == "w=" + m_serviceDeviceId);
}

// Works in two passes: every item is checked first and only then is anything stored, so one
// unknown property or refused value leaves the settings untouched and the request unanswered. The
// caller has already made sure that the command exists.
void SimDevice::HandleSettings(const Request& request, int64_t nowMs) {
    const SimCommand* command = m_table.Find(request.code);
    bool factory = request.code[1] == 'F';
    // A leading "w=" item is the device id and not a property, so the loop starts behind it.
    size_t first = factory && !request.items.empty() && request.items[0].rfind("w=", 0) == 0 ? 1 : 0;
    std::vector<std::string> named;
    std::vector<std::pair<std::string, std::string>> assignments;
    for (size_t i = first; i < request.items.size(); ++i) {
        const std::string& item = request.items[i];
        size_t eq = item.find('=');
        std::string id = item.substr(0, eq);
        if (id.empty() || !command->Find(id)) return;
        if (eq != std::string::npos) {
            std::string value = item.substr(eq + 1);
            if (!IsValidAssignment(request.code, id, value)) return;
            assignments.push_back({id, value});
        }
        named.push_back(id);
    }
    // Writes need the device id; a read that gives one must give the right one.
    if (factory && (first == 1 || !assignments.empty()) && !CheckDeviceId(request)) return;

    char oldMode = Mode();
    char oldAddress = Address();
    // Form, address and acknowledgement style are all settled before the assignments are applied,
    // because a write can change the mode or address they depend on.
    bool crcAnswer = AnswersWithCrc(request.crcForm);
    bool acknowledgeOnly = IsSdi() && !assignments.empty();
    for (const auto& [id, value] : assignments) ApplyAssignment(request.code, id, value);
    if (m_modeChangeInNewForm) crcAnswer = AnswersWithCrc(request.crcForm);

    std::string text(1, oldAddress);
    if (!acknowledgeOnly) {
        text += request.echo;
        if (named.empty())
            for (const SimProperty& p : command->props) named.push_back(p.id);
        for (const std::string& id : named) {
            // Values are read back from the table, so the answer shows what was stored, including
            // a ReturnOnWrite replacement. A property assigned twice is listed twice with its
            // final value.
            std::string value = m_table.Get(request.code, id);
            if (IsHalvedString(request.code, id) && value.size() == 16) value = value.substr(0, 8) + "&" + value.substr(8);
            text += "," + id + "=" + value;
        }
        if (crcAnswer) text = AsCrcForm(text);
    }
    const int64_t lateBy = assignments.empty() ? 0 : m_writeAnswerDelayMs;
    Answer(text, crcAnswer && !acknowledgeOnly ? Check::Crc : Check::None, nowMs + lateBy);
    AfterSettingsChange(oldMode, nowMs);
}

// A ReturnOnWrite replacement is stored without passing IsValidAssignment, so a test can make the
// device hold a value it would refuse from a request.
bool SimDevice::ApplyAssignment(const std::string& code, const std::string& id, const std::string& value) {
    auto replaced = m_returnOnWrite.find({code, id});
    std::string stored = replaced != m_returnOnWrite.end() ? replaced->second : value;
    if (IsHalvedString(code, id)) stored = WithoutAmpersands(stored);
    return m_table.Set(code, id, stored);
}

void SimDevice::AfterSettingsChange(char oldMode, int64_t nowMs) {
    if (Mode() != oldMode) {
        m_measurement = {};
        m_serviceRequestMs = -1;
        // Switching to Modbus by a setting opens no window for blanks; only PowerCycle does.
        if (Mode() == 'M') m_modbusEscapeUntilMs = -1;
    }
    UpdateStreams(nowMs);
    UpdateTestStream(nowMs);
}

void SimDevice::HandleNmeaQuery(const std::string& line, int64_t nowMs) {
    size_t star = line.find('*');
    // Two characters must follow the star. They are compared as text with upper-case digits, so a
    // checksum in lower case is refused.
    if (star == std::string::npos || line.size() < star + 3) return;
    if (SimNmeaChecksum(line) != line.substr(star + 1, 2)) return;
    std::string body = line.substr(1, star - 1);  // "--WIQ,XDR"
    if (body.size() < 3) return;
    // The first two characters of the body are skipped unchecked: "--WIQ,XDR" gives "WIQ,XDR".
    std::string query = body.substr(2);
    int64_t at = nowMs + ReplyDelayMs();
    if (query == "WIQ,XDR") {
        // The sentences share one ready time and go out in number order, since Emit keeps equal
        // times in order of arrival. Message 1 is left out when ("WU", "N") is "W", because
        // SendDataMessage would then send it as MWV.
        for (int n = 1; n <= 5; ++n)
            if (n != 1 || m_table.Get("WU", "N") != "W") SendDataMessage(n, at, true, false);
    } else if (query == "WIQ,MWV") {
        if (!SimDataFields(m_table, 1, false).empty())
            Emit(SimNmeaMwv(m_table, DeviceTime(at)), Check::Nmea, at, true);
    }
}

// Returns true when the request was a measurement command, even if nothing is sent for it, and
// false to let HandleCommand go on with other commands.
bool SimDevice::HandleSdiMeasurement(const std::string& rest, int64_t nowMs) {
    if (rest.empty()) return false;
    char kind = rest[0];
    std::string tail = rest.substr(1);
    if (kind == 'D' && tail.size() == 1 && std::isdigit(static_cast<unsigned char>(tail[0]))) {
        std::string text(1, Address());
        Measurement& m = m_measurement;
        // Asking too early also cancels the service request, and the answer is the bare address.
        // An index beyond the last data answer gives the bare address too, but keeps the
        // measurement, which can be read repeatedly.
        if (m.active && nowMs < m.readyMs) {  // asked before the values are ready: aborted
            m = {};
            m_serviceRequestMs = -1;
        }
        size_t index = static_cast<size_t>(tail[0] - '0');
        if (m.active && index < m.answers.size()) {
            text += m.answers[index];
            if (m.crc) text += SimCrc3(text);
            Answer(text, m.crc ? Check::Crc : Check::None, nowMs);
        } else {
            Answer(text, Check::None, nowMs);
        }
        return true;
    }
    bool crc = !tail.empty() && tail[0] == 'C';
    if (crc) tail.erase(0, 1);
    // No suffix gives 0, "1" to "4" give that number and anything else gives -1, which passes
    // settings such as "XWU" on.
    int n = tail.empty() ? 0 : tail.size() == 1 && tail[0] >= '1' && tail[0] <= '4' ? tail[0] - '0' : -1;
    if (n < 0) return false;
    if (kind == 'M') {
        StartMeasurement(n, n == 0, crc, nowMs);
        return true;
    }
    if (kind == 'R' && !crc) {
        if (Mode() != 'R') return true;  // no continuous measurements in this mode
        std::string text(1, Address());
        for (const std::string& v : SimSdiValues(m_table, SimMeasurementFields(m_table, n, false), DeviceTime(nowMs)))
            text += v;
        Answer(text, Check::None, nowMs);
        return true;
    }
    return false;
}

void SimDevice::StartMeasurement(int n, bool composite, bool crc, int64_t nowMs) {
    int wind = std::clamp(ToInt(m_table.Get("WU", "A")), 1, 999);
    // Seconds by message number. For a composite measurement the longest wait among the groups
    // that have fields counts: a wind time of 3 gives max(3, 1, 0, 1) = 3. The wind time is held
    // to 1 to 999 because the answer has three digits for it.
    const int waits[] = {0, wind, 1, 0, 1};
    std::vector<SimField> fields;
    int wait = 0;
    for (int i = composite ? 1 : n; i <= (composite ? 4 : n); ++i) {
        auto part = SimMeasurementFields(m_table, i, composite);
        if (part.empty()) continue;
        fields.insert(fields.end(), part.begin(), part.end());
        wait = std::max(wait, waits[i]);
    }
    std::vector<std::string> values = SimSdiValues(m_table, fields, DeviceTime(nowMs + wait * 1000));
    if (values.size() > kSdiMaxValues) values.resize(kSdiMaxValues);

    Measurement m;
    m.active = true;
    m.crc = crc;
    // Uses the fixed reply delay, not a drawn one: started at 5000 ms with a delay of 10 and a
    // wait of 3 s, the values are ready at 8010 ms.
    m.readyMs = nowMs + m_replyDelayMs + wait * 1000;
    size_t inAnswer = 0;
    for (const std::string& v : values) {
        // Values are never split between answers. One of 30 characters still takes a value of 5,
        // reaching 35, while a value of 6 starts the next answer.
        bool full = m.answers.empty() || m.answers.back().size() + v.size() > kSdiValueChars ||
                    (m_sdiValuesPerAnswer > 0 && inAnswer >= static_cast<size_t>(m_sdiValuesPerAnswer));
        if (full) {
            m.answers.emplace_back();
            inAnswer = 0;
        }
        m.answers.back() += v;
        ++inAnswer;
    }
    m_measurement = m;
    // With no wait the values can be fetched at once, so no service request follows.
    m_serviceRequestMs = wait > 0 ? m.readyMs : -1;
    char text[16];
    // Address "0", a wait of 3 s and 5 values give "00035".
    std::snprintf(text, sizeof text, "%c%03d%zu", Address(), wait, values.size());
    Answer(text, Check::None, nowMs);
}

// --- Output -------------------------------------------------------------------

int64_t SimDevice::ReplyDelayMs() {
    if (m_replyDelayMaxMs <= m_replyDelayMs) return m_replyDelayMs;
    m_noise = m_noise * 1103515245u + 12345u;
    // The range includes both ends: 10 and 50 give a remainder modulo 41, hence 10 to 50 ms. The
    // low 8 bits are dropped because they repeat soonest in this kind of generator. Its state is
    // shared with OverTheLine, so an extra draw here changes which later bytes are flipped.
    return m_replyDelayMs + static_cast<int64_t>((m_noise >> 8) % static_cast<uint32_t>(m_replyDelayMaxMs - m_replyDelayMs + 1));
}

char SimDevice::OverTheLine(char c) {
    if (m_flipOneByteIn <= 0) return c;
    m_noise = m_noise * 1103515245u + 12345u;
    const uint32_t draw = m_noise >> 8;
    if (draw % static_cast<uint32_t>(m_flipOneByteIn) != 0) return c;
    // Higher bits of the same draw choose which of the byte's eight bits is flipped.
    return static_cast<char>(c ^ (1 << ((draw >> 12) % 8)));
}

void SimDevice::Answer(std::string text, Check check, int64_t nowMs) {
    Emit(std::move(text), check, nowMs + ReplyDelayMs(), true);
}

void SimDevice::Emit(std::string text, Check check, int64_t readyMs, bool isAnswer) {
    // Tested first, so a line lost to silence or an unplugged cable uses up none of the one-shot
    // hooks below.
    if (m_silent || m_unplugged || readyMs < m_silentUntilMs) return;
    if (isAnswer) {
        // A dropped answer likewise leaves the next delay and the garble for a later answer.
        if (m_dropAnswers > 0) {
            --m_dropAnswers;
            return;
        }
        readyMs += m_extraDelayMs + m_nextDelayMs;
        m_nextDelayMs = 0;
        if (m_garbleThisAnswer) {
            m_garbleThisAnswer = false;
            // The last character of the first value: "0RU,I=60,..." goes as "0RU,I=6 ,...".
            const size_t equals = text.find('=');
            const size_t end = equals == std::string::npos ? std::string::npos : text.find(',', equals);
            const size_t at = equals == std::string::npos ? text.size() - 1 : (end == std::string::npos ? text.size() : end) - 1;
            // Any check characters were computed earlier from the intact text, so in the CRC form
            // the garbled answer no longer matches its CRC.
            if (!text.empty()) text[at] = static_cast<char>(text[at] ^ 0x10);
        }
        if (m_testLineFirst && m_testBits != 0) {
            // Cleared before the call because SendTestLine comes back into Emit. Outside a running
            // test stream the flag stays set and waits.
            m_testLineFirst = false;
            SendTestLine(readyMs);  // due at the same time, so it goes first
        }
    }
    // Lines without a check leave the flag set for the first one that has it. For NMEA the lowest
    // bit of the two hexadecimal digits changes, so "2D" becomes "2C".
    if (check != Check::None && m_corruptNext && !text.empty()) {
        m_corruptNext = false;
        if (check == Check::Crc) {
            text.back() = static_cast<char>(text.back() ^ 0x01);  // stays within 0x40-0x7F
        } else if (text.size() >= 2) {
            unsigned v = std::strtoul(text.substr(text.size() - 2).c_str(), nullptr, 16) ^ 0x01;
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", v);
            text.replace(text.size() - 2, 2, hex);
        }
    }
    text += "\r\n";
    if (m_cutNext) {
        // The count includes the CR LF just added; a value at or above the full length leaves the
        // line whole.
        text.resize(std::min(*m_cutNext, text.size()));
        m_cutNext.reset();
    }
    Line line{readyMs, m_seq++, std::move(text)};
    // The upper bound puts the line behind those with the same ready time, which keeps equal lines
    // in the order they were emitted.
    auto at = std::upper_bound(m_pending.begin(), m_pending.end(), line,
                               [](const Line& a, const Line& b) { return a.readyMs < b.readyMs; });
    m_pending.insert(at, std::move(line));
}

void SimDevice::Transmit(int64_t nowMs) {
    while (!m_pending.empty() && m_pending.front().readyMs <= nowMs) {
        Line line = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
        // A line starts when it is ready or when the previous one has left the wire, whichever is
        // later, so lines never mix. Byte times are computed from the line's start, which keeps
        // rounding errors from adding up; unpaced, all bytes are due at the start.
        int64_t start = std::max(line.readyMs * 1000, m_wireFreeUs);
        for (size_t i = 0; i < line.bytes.size(); ++i)
            m_wire.push_back({start + std::llround((i + 1) * m_byteUs), OverTheLine(line.bytes[i])});
        m_wireFreeUs = start + std::llround(line.bytes.size() * m_byteUs);
    }
}

std::string SimDevice::AsCrcForm(std::string line) const {
    // The letter is changed before the CRC is taken, because the CRC must cover the line as sent.
    if (line.size() > 1) line[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[1])));
    return line + SimCrc3(line);
}

bool SimDevice::AnswersWithCrc(bool crcRequest) const { return crcRequest || Mode() == 'p' || Mode() == 'a'; }

void SimDevice::SendStartUp(int64_t atMs) {
    if (Mode() == 'M') return;
    if (IsNmea()) {
        Emit(SimNmeaText("Start-up"), Check::Nmea, atMs, false);
        return;
    }
    std::string text = std::string(1, Address()) + "TX,Start-up";
    bool crc = AnswersWithCrc(false);
    Emit(crc ? AsCrcForm(text) : text, crc ? Check::Crc : Check::None, atMs, false);
}

void SimDevice::SendDataMessage(int n, int64_t atMs, bool isAnswer, bool crcRequest) {
    // Readings are taken for the moment the message is ready, not for when it was requested.
    int64_t t = DeviceTime(atMs);
    std::vector<SimField> fields = SimDataFields(m_table, n, false);
    if (fields.empty()) return;
    if (IsNmea()) {
        bool mwv = n == 1 && m_table.Get("WU", "N") == "W";
        std::string sentence = mwv ? SimNmeaMwv(m_table, t) : SimNmeaXdr(m_table, Address(), fields, t);
        // An empty sentence means there is nothing to report, and no line is sent.
        if (!sentence.empty()) Emit(sentence, Check::Nmea, atMs, isAnswer);
        return;
    }
    bool crc = AnswersWithCrc(crcRequest);
    std::string text = SimAsciiDataMessage(m_table, Address(), "R" + std::to_string(n), fields, t, crc);
    Emit(text, crc ? Check::Crc : Check::None, atMs, isAnswer);
}

void SimDevice::SendTestLine(int64_t atMs) {
    Emit(std::string(1, Address()) + "," + SimWeather::TestFields(m_testBits, DeviceTime(atMs), m_table), Check::None, atMs,
         false);
}

// --- Time ---------------------------------------------------------------------

int64_t SimDevice::NextEventMs() const {
    int64_t next = -1;
    auto take = [&](int64_t t) {
        // A negative time means that the event is switched off.
        if (t >= 0) next = next < 0 ? t : std::min(next, t);
    };
    take(m_busyUntilMs);
    take(m_serviceRequestMs);
    for (const Stream& s : m_streams) take(s.dueMs);
    take(m_testStream.dueMs);
    return next;
}

// Runs due events one at a time, each at its own due time, and looks again after every one because
// an event can start or move others. A 60 s stream advanced by 180 s in one call gives its three
// messages, just as smaller steps would.
void SimDevice::Advance(int64_t nowMs) {
    for (;;) {
        int64_t t = NextEventMs();
        if (t < 0 || t > nowMs) break;
        if (t == m_busyUntilMs) {
            // Cleared before the updates, which keep all streams off while the device is busy.
            m_busyUntilMs = -1;
            SendStartUp(t);
            UpdateStreams(t);
            UpdateTestStream(t);
        } else if (t == m_serviceRequestMs) {
            m_serviceRequestMs = -1;
            Emit(std::string(1, Address()), Check::None, t, false);
        } else if (t == m_testStream.dueMs) {
            m_testStream.dueMs += m_testStream.intervalS * 1000;
            SendTestLine(t);
        } else {
            for (int n = 0; n < 6; ++n) {
                Stream& s = m_streams[n];
                if (s.dueMs != t) continue;
                // The next time counts from the due time, not from the call, so the rhythm does
                // not drift. Only one stream is served per round; others due at the same time
                // follow in number order.
                s.dueMs += s.intervalS * 1000;
                SendDataMessage(n, t, false, false);
                break;
            }
        }
    }
    m_nowMs = std::max(m_nowMs, nowMs);
}

void SimDevice::UpdateStreams(int64_t nowMs) {
    char mode = Mode();
    bool automatic = mode == 'A' || mode == 'a' || mode == 'N';
    bool busy = m_busyUntilMs >= 0;
    for (int n = 0; n < 6; ++n) {
        bool on = !busy && (automatic || (n == 0 && mode == 'Q'));
        int interval = on ? std::max(0, ToInt(m_table.Get(kIntervalCommand[n], "I"))) : 0;
        Stream& s = m_streams[n];
        // An unchanged interval keeps its timer, so writing an unrelated setting does not postpone
        // the next message.
        if (interval == s.intervalS) continue;
        s.intervalS = interval;
        s.dueMs = interval > 0 ? nowMs + interval * 1000 : -1;
    }
}

void SimDevice::UpdateTestStream(int64_t nowMs) {
    int bits = Mode() == 'T' && m_busyUntilMs < 0 ? ToInt(m_table.Get("XU", "T")) : 0;
    int interval = 0;
    switch (bits) {
    case 1: interval = ToInt(m_table.Get("WU", "I")); break;
    case 4: interval = ToInt(m_table.Get("TU", "I")); break;
    case 8: interval = 2; break;  // a hit on the sensor every two seconds
    case 16: interval = ToInt(m_table.Get("IU", "I")); break;
    case 32: interval = ToInt(m_table.Get("SU", "I")); break;
    // Any other selection, 0 included, turns the test stream off.
    default: bits = 0; break;
    }
    // An interval of 0 would switch the stream off below, so a selected test runs at least once a
    // second.
    if (bits != 0) interval = std::max(1, interval);
    if (bits == m_testBits && interval == m_testStream.intervalS) return;
    m_testBits = bits;
    m_testStream.intervalS = interval;
    m_testStream.dueMs = interval > 0 ? nowMs + interval * 1000 : -1;
}
