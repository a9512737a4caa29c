// The engine's life cycle, its protocol log and the link operations with
// which the view and the dialogs open, suspend, close and drop the link.
#include <cstdlib>

#include "engine/KVComFile.h"
#include "engine/KVMessages.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/thread.h"

using namespace plat;

namespace {

constexpr int kWriteDelayMs = 200;

bool IsAutomaticProtocol(const std::string& protocol) { return protocol == "A" || protocol == "a" || protocol == "N"; }

}  // namespace

KVComFile::KVComFile(KVAppSettings& app) : m_app(app) {
    const std::string folder = GetLocalAppDataFolder();
    m_comLog = LogFile(OpenFirstFreeNumbered(
        [&](int n) { return folder + "/KVRConf-ComLog_" + std::to_string(n) + ".txt"; }, true));
    m_port.SetVanishedHandler([this] { OnPortVanished(); });
}

KVComFile::~KVComFile() {
    // Bytes that the reader is delivering reach the view, and through it this
    // engine, while the reader ends: end it while everything is still here.
    m_port.StopReader();
    m_comLog.Close();
    m_dictionary.RemoveAll();
}

void KVComFile::Connect(HWND owner) {
    m_ownerWnd = owner;
    const unsigned port = PortNumberFromSetting(m_app.GetPort());
    m_port.SetPortOpenListener(m_portOpenListener);
    const uint64_t opens = m_port.GetOpenCount();
    const BOOL opened = m_port.OpenPort(owner, port, m_app.GetBPS(), ParityLetter(m_app.GetParity()),
                                        m_app.GetDataBits(), m_app.GetStopBits(), kEngineEventMask,
                                        kEngineWriteBufferSize);
    // The failure's box waited in the modal loop, where the view's timer may
    // have connected meanwhile: that connection stands.
    if (!opened && m_port.GetOpenCount() != opens) return;
    m_address.clear();
    m_protocol.clear();
    // A port just opened carries no link and no answer is awaited on it; the
    // read-out flag stays, so that a caller who set it (the firmware update's
    // reconnection after the loader) is not read out again.
    m_connected = 0;
    m_lastCode.clear();
    m_settingsWrites.Clear();
    ForgetReportedValues();
    if (!opened) {
        m_portNumber = 0;
        return;
    }
    m_port.StartReader();
    m_portNumber = static_cast<int>(port);
    m_port.WriteText("?XZM!");
    m_identStep = 1;
}

void KVComFile::Reconnect() { Connect(m_ownerWnd); }

void KVComFile::ForgetReportedValues() {
    for (int c = 1; c <= m_dictionary.GetCounter(); ++c) {
        KVComCommand* command = m_dictionary.FindByID(c);
        for (int p = 1; command && p <= command->GetPropCount(); ++p)
            if (KVComProp* prop = command->GetProps().FindByID(p)) prop->SetReported(false);
    }
}

void KVComFile::Disconnect() {
    const COutMessageList::NoticeHold hold(m_queue);  // the registrations learn of it once it is done
    const int count = m_queue.GetCount();
    for (int i = 0; i < count; ++i) {
        COutMessage* record = m_queue.GetAt(i);
        if (!record || record->GetId() == 0) continue;
        if (record->GetKind() == OMK_OWNER)
            m_queue.Tell(record->GetWindow(), WM_KV_DISCONNECTED, 1, 1);
        else
            record->Reset();
    }
    m_lastCode.clear();
    m_address.clear();
    m_protocol.clear();
    m_readoutActive = 0;
    m_connected = 0;
    m_app.SetStatusPaneText(0, "Disconnected.");
    m_app.SetStatusPaneText(1, "");
    m_app.SetStatusPaneText(2, "");
}

void KVComFile::AbortConnect() {
    Disconnect();
    m_address.clear();
    m_readoutActive = 0;
}

void KVComFile::CancelPending() {
    for (int i = 0; i < m_queue.GetCount(); ++i) {
        COutMessage* record = m_queue.GetAt(i);
        if (record && record->GetId() != 0 && record->GetKind() != OMK_OWNER) record->AfterDispatch();
    }
}

void KVComFile::SuspendPort() {
    m_port.SuspendReader();
    m_port.SetOpenFailureReported(true);
}

void KVComFile::ClosePort() {
    m_port.ClosePort();
    m_portNumber = 0;
}

void KVComFile::EnableOpenErrorBox() { m_port.SetOpenFailureReported(false); }

void KVComFile::WriteWithTimeout(const std::string& text) {
    m_iTimerCount = 3 * m_app.GetReplyTimeout();
    m_port.WriteText(text);
}

void KVComFile::WriteDelayed(const std::string& text) {
    Sleep(kWriteDelayMs);
    WriteWithTimeout(text);
}

void KVComFile::TickTimer() { m_iTimerCount -= m_app.GetReplyTimeout(); }

void KVComFile::SetPolling(const std::string& /*protocol*/, int polling) {
    m_app.SetPolling(m_connected && m_composite && IsAutomaticProtocol(m_protocol) ? polling : 1);
}

BOOL KVComFile::IsPolling() const { return m_app.GetPolling() == 1 ? TRUE : FALSE; }

BOOL KVComFile::IsAutoIntervalZero() {
    if (!m_connected || !IsAutomaticProtocol(m_protocol)) return FALSE;
    return std::atoi(GetValue("XU", "I").c_str()) == 0 ? TRUE : FALSE;
}

void KVComFile::PostLinkBox(const std::string& text, UINT type) { PostNoticeBox("link", text, type); }

// The box of a lost link, when the ShowMsgs setting asks for it; before
// Disconnect, which empties the protocol letter.
void KVComFile::ShowDisconnectedBox() {
    if (!m_app.GetShowMsgs()) return;
    if (m_protocol == "T")
        PostLinkBox("Disconnected. Device left in test mode.", MB_OK | MB_ICONEXCLAMATION);
    else
        PostLinkBox("Disconnected.", MB_OK | MB_ICONINFORMATION);
}

// The device has gone (a USB adapter pulled out): the link is down and the
// port is closed, so that the view's timer opens it again once it is back.
// The registrations are told after both: a box that one of them shows
// stands beside a closed port, which the view's timer tries again.
void KVComFile::OnPortVanished() {
    const COutMessageList::NoticeHold hold(m_queue);
    Log("DISCONNECTED, port lost.");
    ShowDisconnectedBox();
    Disconnect();
    ClosePort();
}
