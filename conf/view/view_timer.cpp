/*
 * Decides what each timer tick does and returns it as a plan; the view carries out the writes,
 * connects and window work. After GateTick, a tick goes to PlanIdentifyTick until the step reaches
 * kIdentifiedStep, and from then on to PlanRunningTick, PlanAfterCheck and NextRunningPeriodMs.
 * Step, counters and an owed Yes travel in and out through the structs, so the caller must store
 * them between ticks. ActiveCommandLog alone keeps state here.
 */
#include "conf/view/view_timer.h"

const char* const kWakeText = "?XZM!";
const char* const kLineEndText = "\r\n";
const char* const kIdentifyText = "?XXU,M!";
const char* const kAddressQueryCode = "?";
const char* const kForceAsciiQuestion =
    "Unable to identify device communication mode.\nForce ASCII polling mode in use?";

TickGate GateTick(bool programming, bool linkOwnedByUpdate, bool managerOpen) {
    TickGate gate;
    gate.skip = programming || linkOwnedByUpdate;
    // Left false on a skipped tick, because skip already has the caller cancel the polling
    // families.
    gate.cancelPolling = !gate.skip && managerOpen;
    return gate;
}

namespace {

// The write of one identification step 0..4.
void PlanIdentifyWrite(IdentifyTick& tick) {
    // Step 4 writes nothing: its tick evaluates the answer to the query of step 2. Step 2 empties
    // the identity so that an earlier answer can't pass for the new one.
    switch (tick.step) {
    case 0: tick.write = kWakeText; break;
    case 1:
    case 3: tick.write = kLineEndText; break;
    case 2:
        tick.cancelPolling = true;
        tick.clearIdentity = true;
        tick.write = kIdentifyText;
        break;
    default: break;
    }
    ++tick.step;
}

void EvaluateIdentification(const IdentifyInput& in, IdentifyTick& tick) {
    const bool identified = !in.address.empty() && !in.protocol.empty();
    // The unread branch alone sets a count again: 0 and 1 become 1 and 2 and retry, while 2 falls
    // through to the question and leaves 0.
    tick.unreadAnswers = 0;
    // The first evaluation after a Yes owed settles it, whatever it finds.
    tick.forgetOwedYes = in.owedYes.has_value();
    if (!identified) {
        // Without an address or a letter the sequence starts over from the wake text, and no
        // question is asked.
        tick.step = 0;
    } else if (in.protocolValid || (in.acceptsTestMode && in.protocol == "T")) {
        tick.step = kIdentifiedStep;
        tick.periodMs = kIdentifiedGapMs;
    } else if (in.modbusWindow && !tick.closeModbusWindow) {
        // An answer with an unusable mode first closes the window and identifies afresh. If Cancel
        // closed it in this same tick, evaluation goes on to the branches below.
        tick.closeModbusWindow = true;
        tick.step = 0;
        tick.clearIdentity = true;
    } else if (in.owedYes == AskedDevice{in.address, in.protocol}) {
        // Step 1 skips the wake text, and the query at step 2 then reads the mode back.
        tick.write = ForceAsciiText(true);  // as the answer on the link it asked on
        tick.step = 1;
        tick.clearIdentity = true;
    } else if (in.protocolUnread && in.unreadAnswers + 1 < kUnreadAnswerTries) {
        // One garbled answer is no device without a mode: asked again.
        tick.unreadAnswers = in.unreadAnswers + 1;
        tick.step = 0;
        tick.clearIdentity = true;
    } else {
        tick.askForceAscii = true;
        tick.step = 1;
        tick.clearIdentity = true;
    }
}

}  // namespace

IdentifyTick PlanIdentifyTick(const IdentifyInput& in) {
    IdentifyTick tick;
    tick.step = in.step;
    tick.burstCounter = in.burstCounter;
    tick.unreadAnswers = in.portOpen ? in.unreadAnswers : 0;  // a port opened anew starts counting again
    // Comes before the port check, so bursts go on at counts 0, 5, 10 while no port is open, and
    // before the evaluation, which reads closeModbusWindow.
    if (in.modbusWindow) {
        if (in.modbusDone)
            tick.closeModbusWindow = true;
        else
            tick.sendBlankBurst = in.burstCounter % kModbusBurstEvery == 0;
        ++tick.burstCounter;
    }
    if (!in.portOpen) {
        tick.connect = true;
        return tick;
    }
    PlanIdentifyWrite(tick);
    // The step was just incremented, so this runs in the tick that entered with step 4, whose
    // write is still free for the force-ASCII text.
    if (tick.step == kEvaluationStep) EvaluateIdentification(in, tick);
    return tick;
}

std::string ForceAsciiText(bool yes) { return std::string(yes ? "?XXU,M=P!" : kIdentifyText) + kLineEndText; }

ForceAsciiAnswer PlanForceAsciiAnswer(bool yes, const AskedDevice& device, const LinkMark& asked, const LinkMark& now) {
    ForceAsciiAnswer answer;
    // Comparing the counts too catches a port that was lost and reopened while the question stood:
    // open again, but another link. A No is then dropped, as the next identification queries
    // anyway.
    if (now.portOpen && now == asked)
        answer.write = ForceAsciiText(yes);
    else if (yes)
        answer.owedYes = device;
    return answer;
}

RunningTick PlanRunningTick(bool portOpen, bool waiting, const std::string& lastCode, const std::string& address,
                            bool readoutActive) {
    RunningTick tick;
    if (!portOpen) {
        tick.connect = true;
        return tick;
    }
    // While a reply is awaited neither the address query nor a readout is started; otherwise at
    // most one of them is, as a readout needs the address.
    if (!waiting) {
        tick.activeCommandLine = "Active command: " + lastCode;
        tick.queueAddressQuery = address.empty();
        tick.startReadout = !address.empty() && !readoutActive;
    } else {
        tick.tickReplyTimer = true;
        tick.activeCommandLine = "Active command dec: " + lastCode;
    }
    tick.checkOutMessages = true;
    return tick;
}

AfterCheck PlanAfterCheck(int result, int tickCounter, bool modbusWindow) {
    AfterCheck after;
    after.queueKeepAlive = result == 0 && tickCounter >= kKeepAliveTicks;
    after.closeModbusWindow = result != 0 && modbusWindow;
    return after;
}

int NextRunningPeriodMs(int replyTimeoutMs, bool connected, bool fastMode, const std::string& protocol, bool waiting) {
    int period = replyTimeoutMs;
    if (connected && fastMode) period = 100;
    // Must stay last: in "Q" with fast mode on and an answer awaited, 1000 replaces the 100 set
    // above.
    if (protocol == "Q" && connected && waiting) period = 1000;
    return period;
}

std::optional<std::string> ActiveCommandLog::Filter(const std::string& line) {
    // Compares with the previous line alone, so A, B, A logs all three.
    if (line == m_last) return std::nullopt;
    m_last = line;
    return line;
}
