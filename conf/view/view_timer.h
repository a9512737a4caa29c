// The steps of the main view's timer 1: the gate at the top of every tick,
// the identification sequence, the running tick around
// KVComFile::CheckOutMessages and the next period. The view's OnTimer keeps
// the window handling (killing and starting the timer, the Modbus reset
// window, the message box) and asks these functions what to do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

constexpr int kTimerId = 1;
constexpr int kIdentifyPeriodMs = 500;   // a tick while identifying
constexpr int kIdentifiedGapMs = 200;    // from a found mode to the first running tick
constexpr int kEvaluationStep = 5;       // the identification step that is evaluated
constexpr int kIdentifiedStep = 6;       // steps from here on: the device is identified
constexpr int kKeepAliveTicks = 15;      // ticks between keep-alive queries at the least
constexpr int kModbusBurstEvery = 5;     // identification ticks from one blank burst to the next
constexpr int kModbusBurstBlanks = 10;   // single blanks of one burst, 1 ms apart
constexpr int kUnreadAnswerTries = 3;    // identifications in a row answered without a mode before the question
extern const char* const kWakeText;           // "?XZM!"
extern const char* const kLineEndText;        // CR LF
extern const char* const kIdentifyText;       // "?XXU,M!"
extern const char* const kAddressQueryCode;   // "?": the address query and the keep-alive
extern const char* const kForceAsciiQuestion; // "Unable to identify device communication mode.\nForce ASCII polling mode in use?"

// First step of every tick, after the tick counter was incremented.
struct TickGate {
    bool skip = false;           // cancel the four polling families, tick counter 0, return
    bool cancelPolling = false;  // cancel the four polling families, then go on
};
TickGate GateTick(bool programming, bool linkOwnedByUpdate, bool managerOpen);

// The device that the force-ASCII question asked about: a device whose
// mode could not be identified has not been read out, so what tells it is
// the identification's answer (its address and letter).
struct AskedDevice {
    std::string address;
    std::string protocol;
    bool operator==(const AskedDevice&) const = default;
};

// One identification tick (step 5 or less).
struct IdentifyInput {
    int step = 0;                // the engine's identification step
    bool portOpen = false;
    bool modbusWindow = false;   // the Modbus reset window exists
    bool modbusDone = false;     // ... and its Cancel was pressed
    int burstCounter = 0;
    std::string address;         // as parsed so far
    std::string protocol;
    bool protocolValid = false;  // KVComFile::IsValidProtocol(protocol)
    // The answer held no mode letter (KVComFile::kUnidentifiedMode): a line
    // that the line garbled, or garbage. Asked again, as at the start, until
    // kUnreadAnswerTries identifications in a row have found no mode.
    bool protocolUnread = false;
    int unreadAnswers = 0;       // identifications in a row so far that found no mode
    // The view keeps a test window's settings to put back: a device in test
    // mode "T" counts as identified (no question to force ASCII).
    bool acceptsTestMode = false;
    // A Yes to the question that came when the link it asked on had gone:
    // owed to that device, should the next identification find it again.
    std::optional<AskedDevice> owedYes;
};
struct IdentifyTick {
    bool closeModbusWindow = false;  // destroy the Modbus reset window and forget it
    bool sendBlankBurst = false;     // kModbusBurstBlanks single blanks, 1 ms apart, before anything else
    int burstCounter = 0;            // the burst counter's new value
    bool connect = false;            // KVComFile::Connect with the view (no port open); the engine sets the step
    bool cancelPolling = false;      // cancel the four polling families before the write
    bool clearIdentity = false;      // address and protocol letter to empty text before the write
    std::string write;               // text for KVComFile::WriteWithTimeout; empty: nothing
    bool askForceAscii = false;      // ask kForceAsciiQuestion (Yes/No), then act by PlanForceAsciiAnswer
    bool forgetOwedYes = false;      // the owed Yes is settled (written now, or not the device's)
    int unreadAnswers = 0;           // the count's new value (0 from an evaluation that found a mode, or none)
    int step = 0;                    // the identification step to store (unless connect)
    int periodMs = kIdentifyPeriodMs;  // start timer 1 with it
};
IdentifyTick PlanIdentifyTick(const IdentifyInput& in);
// The text written after the question: Yes sets polled ASCII, No asks again.
std::string ForceAsciiText(bool yes);

// The link as the view sees it: the port open, how often it was opened and
// how often the link was lost (WM_KV_DISCONNECTED).
struct LinkMark {
    bool portOpen = false;
    uint64_t portOpens = 0;
    unsigned disconnects = 0;
    bool operator==(const LinkMark&) const = default;
};
// What the answer to the force-ASCII question does, as the link is when it
// comes: on the link it asked on, its text is written; after a lost link
// nothing, and a Yes is owed to the device asked about, for the next
// identification to settle.
struct ForceAsciiAnswer {
    std::string write;                   // for KVComFile::WriteWithTimeout; empty: nothing
    std::optional<AskedDevice> owedYes;
};
ForceAsciiAnswer PlanForceAsciiAnswer(bool yes, const AskedDevice& device, const LinkMark& asked, const LinkMark& now);

// The running tick up to KVComFile::CheckOutMessages.
struct RunningTick {
    bool connect = false;             // no port open: KVComFile::Connect, nothing else
    std::string activeCommandLine;    // protocol-log line (log it through ActiveCommandLog)
    bool queueAddressQuery = false;   // QueueCommand("VIEW", view, 0, OMK_SEND_ONCE, 0, "?")
    bool startReadout = false;        // StartReadout("VIEW", view)
    bool tickReplyTimer = false;      // KVComFile::TickTimer
    bool checkOutMessages = false;    // then KVComFile::CheckOutMessages once
};
RunningTick PlanRunningTick(bool portOpen, bool waiting, const std::string& lastCode, const std::string& address,
                            bool readoutActive);

// After KVComFile::CheckOutMessages returned result.
struct AfterCheck {
    bool queueKeepAlive = false;     // tick counter 0, QueueCommand("VIEW", view, 0, OMK_SEND_ONCE, 0, "?")
    bool closeModbusWindow = false;  // the device answers: the Modbus reset window goes
};
AfterCheck PlanAfterCheck(int result, int tickCounter, bool modbusWindow);

// The running phase's next period: the reply time unit of the baud rate;
// 100 ms with the link up in fast mode; 1000 ms in "Q" with the link up and
// an answer awaited (the last rule wins). waiting: after CheckOutMessages.
int NextRunningPeriodMs(int replyTimeoutMs, bool connected, bool fastMode, const std::string& protocol, bool waiting);

// The "Active command" lines of the running tick go into the protocol log
// only when they differ from the line logged before, not on every tick.
class ActiveCommandLog {
public:
    // The line to log now, or nothing when it repeats the last one.
    std::optional<std::string> Filter(const std::string& line);

private:
    std::string m_last;
};
