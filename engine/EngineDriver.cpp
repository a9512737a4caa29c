/*
 * Drives the engine from one timer and one message window. Unless programming or an update holds
 * the link, a tick goes to IdentifyTick up to identification step 5 and to RunningTick after that;
 * both stop the timer and choose the next period themselves. Received bytes arrive as window
 * messages and are gathered into lines for MessageIn, and later ticks read the resulting state
 * back from the engine. A disconnect notice sets the step to 1, which returns the ticks to
 * identification.
 */
#include "engine/EngineDriver.h"

#include "engine/KVMessages.h"
#include "platform/clock.h"
#include "platform/msgbox.h"

using namespace plat;

namespace {

constexpr int kIdentifyPeriodMs = 500;
constexpr int kIdentifiedGapMs = 200;
constexpr size_t kMaxLineLength = 4085;

}  // namespace

EngineDriver::EngineDriver(KVComFile& engine) : m_engine(engine) { CreateMessageOnly(); }

EngineDriver::~EngineDriver() { DestroyWindow(); }

void EngineDriver::Start() {
    m_engine.GetQueue().AddMessage("VIEW", m_hWnd, 0, OMK_OWNER, 0, "DO");
    StartTimer(kIdentifyPeriodMs);
}

void EngineDriver::Stop() { KillTimer(kTimerId); }

void EngineDriver::StartTimer(int ms) {
    m_periodMs = ms;
    SetTimer(kTimerId, static_cast<UINT>(ms));
}

void EngineDriver::OnTimer(UINT_PTR id) {
    if (id != kTimerId) return;
    ++m_tickCounter;
    // The timer keeps running here, and the zeroed counter makes the keep-alive wait for 15 new
    // ticks afterwards.
    if (m_engine.IsProgramming() || m_engine.IsLinkOwnedByUpdate()) {
        m_tickCounter = 0;
        return;
    }
    if (m_engine.GetIdentStep() <= 5)
        IdentifyTick();
    else
        RunningTick();
}

void EngineDriver::IdentifyTick() {
    KillTimer(kTimerId);
    if (m_engine.GetPortNumber() == 0) {
        // Armed first: the ticks go on while a failed open's box stands.
        StartTimer(kIdentifyPeriodMs);
        m_engine.Connect(m_hWnd);
    } else {
        // From step 0 this takes five ticks: four writes, then step 4 writes nothing and only
        // leaves one more period for the answer. The step then becomes 5 and the evaluation below
        // runs in the same tick.
        const int step = m_engine.GetIdentStep();
        switch (step) {
        case 0: m_engine.WriteWithTimeout("?XZM!"); break;
        case 1: m_engine.WriteWithTimeout("\r\n"); break;
        case 2:
            m_engine.SetAddress("");
            m_engine.SetProtocol("");
            m_engine.WriteWithTimeout("?XXU,M!");
            break;
        case 3: m_engine.WriteWithTimeout("\r\n"); break;
        default: break;
        }
        m_engine.SetIdentStep(step + 1);
    }

    if (m_engine.GetIdentStep() == 5) {
        const bool identified = !m_engine.GetAddress().empty() && !m_engine.GetProtocol().empty();
        if (identified && KVComFile::IsValidProtocol(m_engine.GetProtocol())) {
            m_engine.SetIdentStep(6);
            StartTimer(kIdentifiedGapMs);
            return;
        }
        if (identified) {
            const int answer = AfxMessageBox(
                "Unable to identify device communication mode.\nForce ASCII polling mode in use?", MB_YESNO);
            // Address and letter are emptied so that the next evaluation rests on a new answer,
            // not on the one just rejected.
            m_engine.SetIdentStep(1);
            m_engine.SetAddress("");
            m_engine.SetProtocol("");
            m_engine.WriteWithTimeout(answer == IDYES ? "?XXU,M=P!\r\n" : "?XXU,M!\r\n");
        } else {
            m_engine.SetIdentStep(0);
        }
    }
    if (m_engine.GetIdentStep() < 5) StartTimer(kIdentifyPeriodMs);
}

void EngineDriver::RunningTick() {
    KillTimer(kTimerId);
    if (m_engine.GetPortNumber() != 0) {
        // Told at the end of the tick, once the timer runs again.
        const COutMessageList::NoticeHold told(m_engine.GetQueue());
        if (!m_engine.HasLastCode()) {
            m_engine.Log("Active command: " + m_engine.GetLastCode());
            if (m_engine.GetAddress().empty())
                m_engine.QueueCommand("VIEW", m_hWnd, 0, OMK_SEND_ONCE, 0, "?");
            else if (!m_engine.IsReadoutActive())
                m_engine.StartReadout("VIEW", m_hWnd);
        } else {
            m_engine.TickTimer();
            m_engine.Log("Active command dec: " + m_engine.GetLastCode());
        }
        // CheckOutMessages stands first so that it runs whatever the counter says. If the 15th
        // tick is a busy one, the count goes on and the "?" is queued at the first idle tick.
        if (m_engine.CheckOutMessages() == 0 && m_tickCounter >= kKeepAliveTicks) {
            m_tickCounter = 0;
            m_engine.QueueCommand("VIEW", m_hWnd, 0, OMK_SEND_ONCE, 0, "?");
        }
        // Must come before the hold ends: a disconnect notice released then replaces this period
        // with 500 ms.
        StartNextRunningPeriod();
    } else {
        StartNextRunningPeriod();
        m_engine.Connect(m_hWnd);
    }
}

void EngineDriver::StartNextRunningPeriod() {
    int period = m_engine.GetApp().GetReplyTimeout();
    if (m_engine.IsConnected() && m_engine.IsFastMode()) period = 100;
    // Tested last so that it wins over fast mode: a base of 400 ms becomes 100 in fast mode, but
    // 1000 here.
    if (m_engine.GetProtocol() == "Q" && m_engine.IsConnected() && m_engine.HasLastCode()) period = 1000;
    StartTimer(period);
}

void EngineDriver::OnRxChar(unsigned char byte) {
    lastByteMs = NowMs();
    if (byte == '\n') {
        // Drops the CR ahead of the LF without testing for it; an LF alone hands on an empty line.
        if (!m_line.empty()) m_line.pop_back();
        std::string answered;
        lines.push_back(m_line);
        const std::string line = m_line;
        // Emptied before MessageIn, so that a byte arriving during the call starts a new line.
        m_line.clear();
        m_engine.MessageIn(line, answered);
        return;
    }
    if (byte != 0 && m_line.size() < kMaxLineLength) m_line += static_cast<char>(byte);
}

BOOL EngineDriver::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_KV_RXCHAR) {
        OnRxChar(static_cast<unsigned char>(wParam));
        *result = 0;
        return TRUE;
    }
    if (msg >= WM_KV_COMMAND_DONE && msg <= WM_KV_CTS) {
        notices.push_back({msg, wParam});
        if (msg == WM_KV_CONNECTED) ++connectedCount;
        if (msg == WM_KV_DISCONNECTED) {
            ++disconnectedCount;
            m_engine.SetIdentStep(1);
            StartTimer(kIdentifyPeriodMs);
        }
        if (onNotice) onNotice(msg, wParam);
        *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(msg, wParam, lParam, result);
}
