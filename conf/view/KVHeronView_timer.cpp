// CKVHeronView: timer 1, the clock of the program. It opens the port, wakes
// and identifies the device, starts the read-out, drives the engine one step
// a tick, queues the keep-alive, shows the connection time and chooses its
// next period; WM_KV_CONNECTED and WM_KV_DISCONNECTED close the loop.
#include <optional>
#include <utility>

#include "conf/DlgModbusReset.h"
#include "conf/view/KVHeronView.h"
#include "conf/view/view_display.h"
#include "conf/view/view_layout.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/thread.h"

using namespace plat;

// While the force-ASCII question stands timer 1 stays off, whatever the
// link does (a lost link's notice asks for the identification's period):
// the answer starts it again.
void CKVHeronView::StartTimer(int ms) {
    m_periodMs = ms;
    if (m_askingForceAscii) return;
    m_timer = SetTimer(kTimerId, static_cast<UINT>(ms));
}

void CKVHeronView::CancelAllPolling() {
    CancelWindPolling();
    CancelPtuPolling();
    CancelRainPolling();
    CancelAnalogPolling();
}

void CKVHeronView::OnTimer(UINT_PTR id) {
    if (id != kTimerId) {
        CFormView::OnTimer(id);
        return;
    }
    ++m_tickCounter;
    const TickGate gate = GateTick(m_engine.IsProgramming() != 0, m_engine.IsLinkOwnedByUpdate() == 1,
                                   m_engine.IsManagerOpen() == 1);
    if (gate.skip) {
        CancelAllPolling();
        m_tickCounter = 0;
        return;
    }
    if (gate.cancelPolling) CancelAllPolling();
    if (m_engine.GetIdentStep() < kIdentifiedStep)
        IdentifyTick();
    else
        RunningTick();
}

void CKVHeronView::WriteBlankBurst() {
    for (int i = 0; i < kModbusBurstBlanks; ++i) {
        m_engine.WriteWithTimeout(" ");
        plat::Sleep(1);
    }
}

void CKVHeronView::CloseModbusWindow() {
    if (!m_modbusReset) return;
    m_modbusReset->DestroyWindow();
    m_modbusReset.reset();
}

void CKVHeronView::IdentifyTick() {
    IdentifyInput in;
    in.step = m_engine.GetIdentStep();
    in.portOpen = m_engine.GetPortNumber() != 0;
    in.modbusWindow = m_modbusReset != nullptr;
    in.modbusDone = m_modbusReset && m_modbusReset->IsDone();
    in.burstCounter = m_burstCounter;
    in.address = m_engine.GetAddress();
    in.protocol = m_engine.GetProtocol();
    in.protocolValid = KVComFile::IsValidProtocol(in.protocol) != 0;
    in.protocolUnread = in.protocol == std::string(1, KVComFile::kUnidentifiedMode);
    in.unreadAnswers = m_unreadAnswers;
    in.acceptsTestMode = m_testSettings.has_value();
    in.owedYes = m_owedYes;
    const ::IdentifyTick tick = PlanIdentifyTick(in);
    if (tick.forgetOwedYes) m_owedYes.reset();
    m_unreadAnswers = tick.unreadAnswers;

    if (in.modbusDone) CloseModbusWindow();
    if (tick.sendBlankBurst) WriteBlankBurst();
    m_burstCounter = tick.burstCounter;
    KillTimer(kTimerId);

    if (tick.connect) {
        ConnectWithTimerArmed(kIdentifyPeriodMs);
        // A Yes owed to a device that went is for that device coming back
        // at once, not for whatever answers on this port later.
        if (m_engine.GetPortNumber() == 0) m_owedYes.reset();
    } else {
        if (tick.cancelPolling) CancelAllPolling();
        if (tick.closeModbusWindow && !in.modbusDone) CloseModbusWindow();
        if (tick.clearIdentity) {
            m_engine.SetAddress("");
            m_engine.SetProtocol("");
        }
        if (!tick.write.empty()) m_engine.WriteWithTimeout(tick.write);
        m_engine.SetIdentStep(tick.step);
        if (tick.askForceAscii) AskForceAscii(AskedDevice{in.address, in.protocol});
    }
    const int step = m_engine.GetIdentStep();
    if (step < kEvaluationStep)
        StartTimer(kIdentifyPeriodMs);
    else if (step >= kIdentifiedStep)
        StartTimer(tick.periodMs);
}

LinkMark CKVHeronView::CurrentLink() {
    return LinkMark{m_engine.GetPortNumber() != 0, m_engine.GetPort().GetOpenCount(), m_disconnects};
}

// No tick runs while the question stands, so it comes once and nothing goes
// to the device meanwhile. The answer is acted on as the link is then: on
// the link it asked on it is written; after a lost link it writes nothing,
// and a Yes waits for the next identification to find the same device.
void CKVHeronView::AskForceAscii(const AskedDevice& device) {
    const LinkMark asked = CurrentLink();
    m_askingForceAscii = true;
    const bool yes = AfxMessageBox(kForceAsciiQuestion, MB_YESNO) == IDYES;
    m_askingForceAscii = false;
    const ForceAsciiAnswer answer = PlanForceAsciiAnswer(yes, device, asked, CurrentLink());
    if (!answer.write.empty()) m_engine.WriteWithTimeout(answer.write);
    m_owedYes = answer.owedYes;
}

// The port opens while timer 1 runs: the box of a failed open waits in the
// modal loop, where the ticks go on (silent, as the box comes once a streak)
// and connect and read out a device that comes back meanwhile.
void CKVHeronView::ConnectWithTimerArmed(int periodMs) {
    StartTimer(periodMs);
    m_engine.Connect(m_hWnd);
}

void CKVHeronView::RunningTick() {
    KillTimer(kTimerId);
    // The engine's windows (this view's handlers among them) are told of the
    // tick at its end, once timer 1 runs again: what a handler opens keeps
    // neither the tick nor the link waiting.
    std::optional<COutMessageList::NoticeHold> told;
    if (std::exchange(m_reidentify, false)) {  // another device came back in test mode
        told.emplace(m_engine.GetQueue());
        m_engine.Disconnect();
        StartTimer(kIdentifyPeriodMs);
        return;
    }
    const ::RunningTick tick = PlanRunningTick(m_engine.GetPortNumber() != 0, m_engine.HasLastCode() != 0,
                                             m_engine.GetLastCode(), m_engine.GetAddress(),
                                             m_engine.IsReadoutActive() != 0);
    if (tick.connect) {
        ConnectWithTimerArmed(m_periodMs);
    } else {
        told.emplace(m_engine.GetQueue());
        if (std::optional<std::string> line = m_activeCommandLog.Filter(tick.activeCommandLine)) m_engine.Log(*line);
        if (tick.queueAddressQuery) m_engine.QueueCommand(kViewOwner, m_hWnd, 0, OMK_SEND_ONCE, 0, kAddressQueryCode);
        if (tick.startReadout) m_engine.StartReadout(kViewOwner, m_hWnd);
        if (tick.tickReplyTimer) m_engine.TickTimer();
        const int result = m_engine.CheckOutMessages();
        const AfterCheck after = PlanAfterCheck(result, static_cast<int>(m_tickCounter), m_modbusReset != nullptr);
        if (after.queueKeepAlive) {
            m_tickCounter = 0;
            m_engine.QueueCommand(kViewOwner, m_hWnd, 0, OMK_SEND_ONCE, 0, kAddressQueryCode);
        }
        if (after.closeModbusWindow) CloseModbusWindow();
    }
    UpdateStatusBar();
    // A disconnect inside this tick has sent the view back to identifying.
    if (m_engine.GetIdentStep() < kIdentifiedStep) {
        StartTimer(kIdentifyPeriodMs);
        return;
    }
    StartTimer(NextRunningPeriodMs(m_engine.GetApp().GetReplyTimeout(), m_engine.IsConnected() != 0,
                                   m_engine.IsFastMode() != 0, m_engine.GetProtocol(), m_engine.HasLastCode() != 0));
}

void CKVHeronView::UpdateStatusBar() {
    const int64_t now = NowMs();
    const StatusBarTick tick =
        PlanStatusBar(m_engine.IsConnected() != 0, m_engine.IsFastMode() != 0, now, m_connectMs, m_lastStatusMs);
    if (tick.paneText) m_engine.GetApp().SetStatusPaneText(0, *tick.paneText);
    if (!tick.refreshLines) return;
    m_lastStatusMs = now;
    const std::string letter = m_engine.GetValue("XU", "M");
    for (int f = 0; f < kFamilyCount; ++f) {
        if (m_status[f].arrived)
            UpdateStatusText(letter, f);
        else
            SetText(kFamilies[f].statusStatic, "");
    }
}

LRESULT CKVHeronView::OnConnected() {
    if (m_firmwareUpdateOpen) return 0;
    RestoreTestSettings();
    m_engine.SetPolling(m_engine.GetValue("XU", "M"), m_engine.IsPolling());
    // The read-out's values replace the precipitation zeros, never the other way round.
    ApplyTexts(ConnectedPrecipitationTexts());
    for (const char* code : {"R1", "R2", "R3", "R4"}) ShowDataMessage(code);
    UpdatePolling(1);
    m_connectMs = m_lastStatusMs = NowMs();
    m_engine.GetApp().SetStatusPaneText(0, ConnectedText(0));
    UpdateStatusPanes();
    LayoutPanels(0);
    if (m_profile) m_profile->CopyDictionary(m_engine);
    RefreshPanels();
    return 0;
}

LRESULT CKVHeronView::OnDisconnected() {
    ++m_disconnects;
    ClearValues();
    SetAllIntervalControls(false);
    m_engine.SetIdentStep(1);
    // The identification's period; the engine tells of a disconnect in the
    // tick after the tick has chosen its own.
    StartTimer(kIdentifyPeriodMs);
    ViewEngineValues values = Values();
    values.connected = false;
    DecideFieldLooks(values);
    return 0;
}
