// The device simulator's core: the weather transmitter's side of the serial
// line, without threads or clocks of its own. A transport feeds it the bytes
// that the program writes, with the current time in ms, takes the bytes that
// are due with Poll and asks NextWakeMs when to call again; the device paces
// its output at the line's baud rate.
//
// What the device does (all answers end in CR LF):
// - Requests end at "!", CR or LF; blanks in front are skipped. A request
//   begins with "?" (any address) or the device's address; others are for
//   another device and are ignored, and so is every request the device does
//   not know, with a wrong CRC or checksum, or with a wrong device id.
// - "?" (also "?*00") and the bare address are answered with the address.
// - "?XZM" resets the device: it ignores the line for 300 ms and then sends
//   the start-up text "TX,Start-up" (in NMEA a TXT sentence).
// - Settings: "?XU" answers every property in the device's order
//   ("0XU,A=0,B=19200,..."); "?XU,A,M" the named ones; "?XU,M=A" sets and
//   answers the named properties with their new values. The extended form
//   "?XXU..." is answered as "0XXU,...". Selection and option strings are
//   answered as two halves joined by "&". Factory commands (second letter
//   "F") take assignments only behind "w=" and the device id, the last four
//   characters of ("XF", "n"); a read may go without the id, but one that
//   gives a wrong id is ignored. A changed address or mode takes effect after
//   the answer, which still goes out from the old address, in the old form
//   (CRC or plain) or, when so configured, in the new mode's form.
// - The CRC form: a request whose code begins with a lower-case letter
//   carries three CRC characters, which are checked; its answer, and every
//   answer in the CRC modes "p" and "a", has a lower-case first letter of
//   its code ("0xU,...", "0r1,...") and three CRC characters at the end.
// - Data: "?R1" to "?R5" and "?R0" (composite) answer the fields selected by
//   the selection strings; a message without fields is not sent.
// - Modes (("XU", "M")): P, p polled; A, a send R1 to R5 at the intervals
//   ("WU" ... "SU", "I") and R0 at ("XU", "I"); N sends the same as NMEA
//   sentences, Q only answers "$--WIQ,XDR*2D" and "$--WIQ,MWV*2F" (and sends
//   the composite sentence at ("XU", "I")); S and R speak SDI-12: settings
//   only in the "?X" form, changes acknowledged with the bare address,
//   "?M!" / "?MC1!".."?MC4!" measurements ("atttn", the service request
//   "a" after ttt seconds, "?D0!"... data answers of at most 35 characters
//   of values, with CRC for MC), in R also "?R!" and "?R1!".."?R4!"
//   continuous measurements; T streams the test readings that ("XU", "T")
//   selects; "M" (Modbus RTU) answers no text at all until a power cycle
//   followed by blanks.
// - Commands can be left unanswered (SimConfig::unanswered), as a device
//   without them does, and answers to writes can come late
//   (SimConfig::writeAnswerDelayMs).
// - The line can be slow and noisy: a latency drawn from a range, one
//   request or answer of a code garbled once, one byte in N flipped
//   (SimConfig::replyDelayMaxMs, garbleRequests, garbleAnswers, flipOneByteIn).
// - Firmware programming: the line "BSL:PROGRAM" (the stand-in loader's,
//   kvrloader, in any text mode) is answered "BSL:OK" and leaves a freshly
//   programmed device: every setting back to the factory's default, the
//   mode a new device starts in (automatic ASCII, "A", which sends the
//   supervisor message R5 at ("SU", "I")), and a start-up.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/table.h"

struct SimConfig {
    char address = '0';
    char mode = 'P';  // communication mode letter
    int baud = 19200;
    // The command dictionary; empty or unreadable gives the built-in table.
    std::string dictionaryPath = SimDefaultDictionaryPath();
    // Time from the end of a request to the start of its answer.
    int64_t replyDelayMs = 10;
    // A device id that factory writes may carry besides the serial number's
    // (a device fresh from a firmware update takes the service id); empty: none.
    std::string serviceDeviceId;
    // A settings change that changes the mode is answered in the new mode's
    // form (CRC or plain) instead of the old one's.
    bool modeChangeInNewForm = false;
    // Commands the device does not have ("IF"): their requests, settings and
    // data alike, go unanswered, as a device without them leaves them.
    std::vector<std::string> unanswered;
    // Answers to settings writes (requests that assign) come this much later
    // than others: a device slow to take a change (in SDI-12 its
    // acknowledgement comes late).
    int64_t writeAnswerDelayMs = 0;
    // The line's latency: each answer starts a time drawn from
    // [replyDelayMs, replyDelayMaxMs] after its request's end (a maximum
    // not above replyDelayMs: always replyDelayMs).
    int64_t replyDelayMaxMs = 0;
    // Noise: one byte in N on the line, in either direction, has one bit
    // flipped (0: none). The draws come from noiseSeed, so a run with the
    // same seed and the same traffic garbles the same bytes.
    int flipOneByteIn = 0;
    uint32_t noiseSeed = 1;
    // Requests of these codes ("R2"; "WU" also for its "?XWU" form) reach
    // the device garbled, once each, so it leaves them unanswered; the first
    // answer to a request of each code of garbleAnswers goes out garbled
    // (GarbleNextRequest, GarbleNextAnswer).
    std::vector<std::string> garbleRequests;
    std::vector<std::string> garbleAnswers;
};

class SimDevice {
public:
    explicit SimDevice(const SimConfig& config = {}, int64_t nowMs = 0);

    // --- The line ----------------------------------------------------------
    // Bytes written by the program, arriving at nowMs.
    void OnHostBytes(std::string_view bytes, int64_t nowMs);
    // The line settings of the program's port; the output is paced by them.
    void OnLineSettings(int baud, int dataBits, char parity, int stopBits);
    // Paced (the default), the program's bytes reach the device one byte
    // time apart, each once its transmission has ended, and the device's go
    // out the same way. Without pacing the program's bytes are taken as
    // they come and every line is due whole at the moment it is ready (for
    // a transport that paces the bytes itself).
    void SetPaced(bool paced);
    // The bytes that have reached the program by nowMs (time only moves on).
    std::string Poll(int64_t nowMs);
    // When the next byte is due or the device acts by itself; -1 for never.
    int64_t NextWakeMs() const;

    // --- State ---------------------------------------------------------------
    char Address() const;
    char Mode() const;
    std::string Value(std::string_view code, std::string_view id) const;
    const SimCommandTable& Table() const { return m_table; }
    // The request lines received (the last 1000), without their terminators.
    const std::deque<std::string>& ReceivedLines() const { return m_received; }
    std::deque<std::string> TakeReceivedLines() { return std::exchange(m_received, {}); }

    // --- Script hooks for tests ---------------------------------------------
    // Changes a setting as if the device had been set up by another tool.
    void SetValue(std::string_view code, std::string_view id, const std::string& value, int64_t nowMs);
    // Changes the communication mode by itself.
    void SetMode(char mode, int64_t nowMs);
    // A change of the mode answered in the new mode's form or the old one's
    // (SimConfig::modeChangeInNewForm).
    void SetModeChangeInNewForm(bool newForm) { m_modeChangeInNewForm = newForm; }
    // A silent device sends nothing, neither answers nor messages, until it
    // is told otherwise or programmed (Program).
    void SetSilent(bool silent) { m_silent = silent; }
    // The cable pulled (and put back): nothing of the program's reaches the
    // device and nothing of the device's the program, what was on its way
    // is lost; the device keeps its settings and goes on as it was (a test
    // mode keeps running), as a powered device does.
    void SetUnplugged(bool unplugged);
    // Answers come this much later than normal (late answers).
    void SetExtraDelayMs(int64_t ms) { m_extraDelayMs = ms; }
    void DelayNextAnswer(int64_t ms) { m_nextDelayMs += ms; }
    // The next count answers to requests are not sent.
    void DropNextAnswers(int count = 1) { m_dropAnswers += count; }
    // In test mode, a test line goes out just before the next answer.
    void TestLineBeforeNextAnswer() { m_testLineFirst = true; }
    // The next request of the code ("R2"; "WU" also in the "?XWU" form)
    // arrives garbled, one byte flipped, and is left unanswered.
    void GarbleNextRequest(std::string_view code) { m_garbleRequests.emplace_back(code); }
    // The next answer to a request of the code goes out garbled: the last
    // character of its first value has a bit flipped ("I=60" becomes "I=6 ").
    void GarbleNextAnswer(std::string_view code) { m_garbleAnswers.emplace_back(code); }
    // One byte in n on the line has a bit flipped, both ways (0: none).
    void FlipOneByteIn(int n) { m_flipOneByteIn = n; }
    // The next line of any kind is cut after keepBytes bytes, without line end.
    void CutNextLine(size_t keepBytes) { m_cutNext = keepBytes; }
    // The next line that carries a CRC or NMEA checksum carries a wrong one.
    void CorruptNextCheck() { m_corruptNext = true; }
    // A write of (code, id) stores and answers this value instead (a device
    // that takes another value than written), until cleared.
    void ReturnOnWrite(std::string_view code, std::string_view id, const std::string& value);
    void ClearReturnOnWrite() { m_returnOnWrite.clear(); }
    // Raw bytes on the line at nowMs (garbage).
    void SendRaw(const std::string& bytes, int64_t nowMs);
    // The device no longer knows the command (it does not answer it).
    void RemoveCommand(std::string_view code) { m_table.Remove(code); }
    // The device leaves the command's requests unanswered, also after a
    // firmware update (SimConfig::unanswered).
    void LeaveUnanswered(std::string_view code) { m_unanswered.insert(std::string(code)); }
    // At the first request of the command from now (of a write of it only,
    // when writesOnly), the device falls silent for forMs: it sends nothing
    // that would go out before then, that request's answer included, and
    // then talks again; once. Empty code: no such silence.
    void FallSilentAt(std::string_view code, int64_t forMs, bool writesOnly = false) {
        m_silenceAt = {std::string(code), forMs, writesOnly};
    }
    // Answers to settings writes come this much later (SimConfig::writeAnswerDelayMs).
    void SetWriteAnswerDelayMs(int64_t ms) { m_writeAnswerDelayMs = ms; }
    // The device has no such property (its answers leave it out).
    void RemoveProperty(std::string_view code, std::string_view id) { m_table.RemoveProperty(code, id); }
    // SDI-12 data answers carry at most this many values (0: by length only).
    void SetSdiValuesPerAnswer(int count) { m_sdiValuesPerAnswer = count; }
    // Power off and on: what was being sent is lost, the device starts up.
    void PowerCycle(int64_t nowMs);
    // New firmware: the factory's settings, the mode a new device starts in
    // (kFreshMode), and a start-up; what was being sent is lost, and a silent
    // device talks again. The loader's "BSL:PROGRAM" does this (also on a
    // silent device, which takes what the program writes); a test may call it
    // directly.
    void Program(int64_t nowMs);
    int ProgramCount() const { return m_programCount; }
    static constexpr char kFreshMode = 'A';

private:
    enum class Check { None, Crc, Nmea };
    struct Line {
        int64_t readyMs;
        uint64_t seq;
        std::string bytes;
    };
    struct Stream {
        int intervalS = 0;
        int64_t dueMs = -1;
    };
    struct Measurement {
        bool active = false;
        bool crc = false;
        int64_t readyMs = 0;
        std::vector<std::string> answers;  // value text of "?D0!", "?D1!", ...
    };
    struct Request {
        std::string echo;   // code as answered: "XU", "XXU"
        std::string code;   // settings command: "XU"
        std::vector<std::string> items;
        bool crcForm = false;
    };

    // Input.
    void TakeHostByte(char c, int64_t nowMs);
    void TakeArrivedHostBytes(int64_t nowMs);
    void HandleLine(std::string line, int64_t nowMs);
    void HandleRequestLine(const std::string& line, int64_t nowMs);
    // Takes one garble of the code from the list: true when it held one.
    static bool TakeGarble(std::vector<std::string>& garbles, const std::string& requestCode);
    void HandleCommand(const std::string& line, int64_t nowMs);
    bool HandleSdiMeasurement(const std::string& rest, int64_t nowMs);
    void HandleNmeaQuery(const std::string& line, int64_t nowMs);
    void HandleSettings(const Request& request, int64_t nowMs);
    bool IsSilenceStart(const Request& request) const;
    bool ParseRequest(const std::string& line, Request& request) const;
    bool CheckDeviceId(const Request& request) const;
    bool ApplyAssignment(const std::string& code, const std::string& id, const std::string& value);
    void AfterSettingsChange(char oldMode, int64_t nowMs);

    // Output.
    int64_t ReplyDelayMs();
    // The byte as the line delivers it: now and then with a bit flipped (FlipOneByteIn).
    char OverTheLine(char c);
    void Answer(std::string text, Check check, int64_t nowMs);
    void Emit(std::string text, Check check, int64_t readyMs, bool isAnswer);
    void Transmit(int64_t nowMs);
    std::string AsCrcForm(std::string line) const;  // lower-case code + CRC
    bool AnswersWithCrc(bool crcRequest) const;
    std::string StartUpText() const;
    void SendStartUp(int64_t atMs);
    // Data message n (0 composite, 1 to 5) in the mode's form, ready at atMs.
    void SendDataMessage(int n, int64_t atMs, bool isAnswer, bool crcRequest);
    void SendTestLine(int64_t atMs);

    // Time.
    // Stops what runs; the device ignores the line for a while, then sends
    // its start-up text and starts its automatic messages again.
    void Restart(int64_t nowMs);
    void Advance(int64_t nowMs);
    int64_t NextEventMs() const;
    void UpdateStreams(int64_t nowMs);
    void UpdateTestStream(int64_t nowMs);
    void StartMeasurement(int n, bool composite, bool crc, int64_t nowMs);
    int64_t DeviceTime(int64_t nowMs) const { return nowMs - m_powerUpMs; }
    bool IsSdi() const { return Mode() == 'S' || Mode() == 'R'; }
    bool IsNmea() const { return Mode() == 'N' || Mode() == 'Q'; }

    SimCommandTable m_table;
    SimCommandTable m_factoryTable;  // the settings as the factory sets them
    int m_programCount = 0;
    int64_t m_powerUpMs = 0;
    int64_t m_nowMs = 0;
    int64_t m_replyDelayMs = 10;
    std::string m_serviceDeviceId;
    bool m_modeChangeInNewForm = false;
    double m_byteUs = 0;
    double m_pacedByteUs = 0;
    bool m_paced = true;
    std::string m_input;
    std::deque<std::pair<int64_t, char>> m_fromHost;  // the program's bytes on the wire, due in us
    int64_t m_fromHostFreeUs = 0;
    int64_t m_replyDelayMaxMs = 0;
    int m_flipOneByteIn = 0;
    uint32_t m_noise = 1;           // the noise's generator state
    std::vector<std::string> m_garbleRequests;
    std::vector<std::string> m_garbleAnswers;
    bool m_garbleThisAnswer = false;
    int64_t m_busyUntilMs = -1;     // reset or start-up in progress
    int64_t m_modbusEscapeUntilMs = -1;
    std::deque<std::string> m_received;

    std::vector<Line> m_pending;    // lines waiting to go out, by readyMs
    uint64_t m_seq = 0;
    std::deque<std::pair<int64_t, char>> m_wire;  // bytes with their due time in us
    int64_t m_wireFreeUs = 0;

    Stream m_streams[6];            // R0 (composite) and R1 to R5
    Stream m_testStream;
    int m_testBits = 0;
    Measurement m_measurement;
    int64_t m_serviceRequestMs = -1;

    bool m_silent = false;
    struct SilenceAt {
        std::string code;
        int64_t forMs = 0;
        bool writesOnly = false;
    } m_silenceAt;
    int64_t m_silentUntilMs = -1;
    bool m_unplugged = false;
    int64_t m_extraDelayMs = 0;
    int64_t m_nextDelayMs = 0;
    int m_dropAnswers = 0;
    bool m_testLineFirst = false;
    std::optional<size_t> m_cutNext;
    bool m_corruptNext = false;
    std::map<std::pair<std::string, std::string>, std::string> m_returnOnWrite;
    int m_sdiValuesPerAnswer = 0;
    std::set<std::string> m_unanswered;
    int64_t m_writeAnswerDelayMs = 0;
};
