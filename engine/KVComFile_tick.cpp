// The link state machine: the engine's clock step, called once per tick of
// the view's timer.
//
// Decisions beyond the plain steps:
// - A request whose writes have run out while silence is expected (the
//   composite message on without wind, PTU and precipitation fields) is given
//   up instead of staying sent for ever, where it would stop every later
//   request: released (in fast mode reported as failed) and the last code
//   emptied. The silence test stays off in that state, as before.
// - A request dropped as unsupported during the read-out empties the last
//   code as well: nothing awaits an answer any more. A command that the
//   device answered before is not found unsupported so: it fell silent, and
//   what asks for its values (the firmware update's backup) sees them missing.
// - The silence test counts its 3 s from the last write (a write after a
//   quiet spell is not silent at once) and leaves a request that has writes
//   left to step 9: at 1200 baud (600 ms ticks) the first resend comes 3.6 s
//   after the write, and one request lost to noise must not lose the link.
//   The link goes when the device stays silent through the third write.
// - While the read-out runs, a silent line does not take the link down: a
//   device without a command leaves it unanswered, and the request's three
//   writes (step 9) decide, at every baud rate (at 9600 baud and below they
//   take longer than the 3 s of silence). An unanswered "XU" still fails the
//   connection there, and once the link is up the silence test works as
//   before: a device that stopped answering during the read-out loses the
//   link at the first request written after it, and the next read-out asks
//   every command anew (StartReadout).
// - One request is on the line at a time: a one-shot request is not written
//   while another written request waits for its answer (it may stand in a
//   record freed ahead of that one's), so that a device's answers come in the
//   order of the writes, and each write of a setting is matched to its own
//   answer (CSettingsWrites keeps the late answers of earlier writes off it).
// - The link boxes ("Connection established.", "Disconnected.") are posted
//   and show after the tick, one at a time: the one the link has outrun goes.
// - The windows are told (WM_KV_CONNECTED, WM_KV_DISCONNECTED,
//   WM_KV_COMMAND_FAILED, the notices of kind 8) once the tick is done:
//   every record released and every flag set, so that nothing a handler
//   opens keeps the tick's work half done.
#include <initializer_list>

#include "engine/KVComFile.h"
#include "engine/KVMessages.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/text.h"

using namespace plat;

namespace {

bool IsSdi(const std::string& protocol) { return protocol == "S" || protocol == "R"; }

bool IsAutomatic(const std::string& protocol) { return protocol == "A" || protocol == "a" || protocol == "N"; }

bool IsOneOf(const std::string& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

// True when a character of the range [from, to] of the value is "1".
bool AnyOneIn(const std::string& value, size_t from, size_t to) {
    for (size_t i = from; i <= to && i < value.size(); ++i)
        if (value[i] == '1') return true;
    return false;
}

}  // namespace

BOOL KVComFile::IsSilenceExpected() {
    if (!m_composite) return FALSE;
    const bool anyField = AnyOneIn(GetValue("WU", "R"), 8, 13) || AnyOneIn(GetValue("TU", "R"), 8, 11) ||
                          AnyOneIn(GetValue("RU", "R"), 8, 15);
    return anyField ? FALSE : TRUE;
}

BOOL KVComFile::IsSettingsPendingInMeasure() const {
    if (m_sdiMode != SDI_WAIT_MEASURE && m_sdiMode != SDI_WAIT_SERVICE && m_sdiMode != SDI_WAIT_DATA &&
        m_sdiMode != SDI_WAIT_ANSWER)
        return FALSE;
    for (int i = 0; i < m_queue.GetCount(); ++i) {
        const std::string key = m_queue.GetAt(i)->GetKey();
        if (key.size() >= 2 && (key[1] == 'F' || key[1] == 'U')) return TRUE;
    }
    return FALSE;
}

bool KVComFile::HasWritesLeft(const std::string& key) const {
    for (int i = 0; i < m_queue.GetCount(); ++i) {
        const COutMessage* record = m_queue.GetAt(i);
        if (record->GetId() == 0 || record->GetKey() != key) continue;
        // Put back for its resend, or written with a resend to come.
        if (record->GetState() == OMS_WAITING || (record->GetState() == OMS_SENT && record->GetResendCount() < 2))
            return true;
    }
    return false;
}

bool KVComFile::IsPassedOverByWalk(const COutMessage& record) {
    const int kind = record.GetKind();
    const std::string key = record.GetKey();
    if (m_managerOpen && (kind == OMK_POLL || kind == OMK_POLL_ALT)) return true;
    if (kind == OMK_OWNER || kind == OMK_NOTIFY) return true;
    if (kind == OMK_POLL_AUTO && IsAutomatic(m_protocol) && record.IsSentOnce()) return true;
    if (IsOneOf(key, {"R1", "R2", "R3", "R4"}) && GetCommandState(key, true) == 0) return true;
    return key == "TR";
}

COutMessage* KVComFile::AwaitedRequest() {
    for (int i = 0; i < m_queue.GetCount(); ++i) {
        COutMessage* record = m_queue.GetAt(i);
        if (record->GetId() != 0 && record->GetState() == OMS_SENT && !IsPassedOverByWalk(*record)) return record;
    }
    return nullptr;
}

void KVComFile::ReportFailed(COutMessage* record) {
    std::string key = record->GetKey();
    if (key.rfind("RC", 0) == 0) {
        std::string withoutC;
        for (char c : key)
            if (c != 'C') withoutC += c;
        key = withoutC;
        if (!key.empty()) key[0] = 'r';
    }
    const COutMessageList::NoticeHold hold(m_queue);
    if (const KVComCommand* command = m_dictionary.FindByName(key)) m_queue.Notify(*record, command->GetID(), 0);
    record->AfterDispatch();
    m_lastCode.clear();
}

int KVComFile::CheckOutMessages() {
    // The windows are told of the tick once it is done.
    const COutMessageList::NoticeHold hold(m_queue);
    // 1. The firmware update waits for a supervisor message.
    if (m_waitsR5) {
        Log("QRV waits R5 command.");
        return 1;
    }
    // 2.
    Log("Mode+com = " + m_protocol + " " + m_lastCode);

    // 3. Silence test: 3 s without a byte since the last write. The request
    // written last keeps its resends (step 9); only its last write's silence
    // takes the link down.
    if (m_identStep > 5 && !m_lastCode.empty() && !m_fastMode && m_port.IsCtsSilent()) {
        if (m_lastCode == "XZM") m_resetDone = 1;
        m_sdiMode = SDI_IDLE;
        m_replyAwaited = 0;
        const bool readoutRunning = m_readoutActive && !m_connected;
        if (!IsSilenceExpected() && m_lastCode != "XZM" && !readoutRunning && !HasWritesLeft(m_lastCode)) {
            m_lastCode.clear();
            Log("DISCONNECTED, no responce from port.");
            ShowDisconnectedBox();
            Disconnect();
            return 0;
        }
    }

    // 4. SDI-12 measurement.
    if (m_protocol == "S" && m_replyAwaited) {
        if (!IsSettingsPendingInMeasure()) return 1;
        Log("SDI measure " + m_lastCode + " terminates soon.");
        m_replyAwaited = 0;
    }

    // 5. Answer in progress.
    if (m_replyAwaited && m_iTimerCount >= 0) {
        Log(Format("m_iTimerCount = %d", m_iTimerCount));
        return 1;
    }

    // 6. Walk the records present now.
    COutMessage* picked = nullptr;
    bool pickedFlag = false, dueFlag = false, sentFlag = false;
    int pickedOverdue = 0;
    const int count = m_queue.GetCount();
    for (int i = 0; i < count; ++i) {
        COutMessage* record = m_queue.GetAt(i);
        if (!record) break;
        const int kind = record->GetKind();
        const int state = record->GetState();
        const std::string key = record->GetKey();
        if (kind == OMK_NOTIFY) {
            record->SetState(OMS_SENT);
            m_queue.Notify(*record, record->GetNotifyId(), 1);
            continue;
        }
        if (m_managerOpen && (kind == OMK_POLL || kind == OMK_POLL_ALT)) continue;
        if (state != OMS_SENT && (kind == OMK_SEND_ONCE || kind == OMK_SEND_ONCE_SDI)) {
            // One request on the line at a time: a request that stands in
            // a record freed ahead of one written waits until that one is
            // answered, so that answers come in the order of the writes.
            if (COutMessage* awaited = AwaitedRequest()) {
                ++m_retryTicks;
                picked = awaited;
                sentFlag = true;
                break;
            }
            // Requests go out in the order they were made: a later one may
            // stand in an earlier record freed meanwhile, and two writes of
            // one setting must reach the device in the user's order.
            picked = m_queue.OldestUnsentRequest();
            pickedFlag = true;
            break;
        }
        if (IsPassedOverByWalk(*record)) continue;
        if (state == OMS_WAITING) {
            if (record->IsSentOnce()) {
                const int overdue = record->GetElapsedSeconds() - record->GetInterval();
                if (overdue >= 0 && (!dueFlag || overdue > pickedOverdue)) {
                    picked = record;
                    pickedOverdue = overdue;
                    dueFlag = pickedFlag = true;
                }
            } else {
                record->SetSentOnce(1);
                if (!pickedFlag) {
                    picked = record;
                    pickedFlag = true;
                }
            }
            continue;
        }
        if (state == OMS_SENT) {
            ++m_retryTicks;
            picked = record;
            sentFlag = true;
            break;
        }
    }

    // 7. Nothing picked: the read-out may be complete.
    if (!pickedFlag && !sentFlag) {
        if (!m_connected && m_readoutActive && m_queue.IsOwnerFree("VIEW", 1)) {
            m_connected = 1;
            m_protocol = GetValue("XU", "M");
            Log("CONNECTION ESTABLISHED");
            const int owners = m_queue.GetCount();
            for (int i = 0; i < owners; ++i) {
                COutMessage* record = m_queue.GetAt(i);
                if (record && record->GetId() != 0 && record->GetKind() == OMK_OWNER)
                    m_queue.Tell(record->GetWindow(), WM_KV_CONNECTED, 1, 1);
            }
            if (m_app.GetShowMsgs()) PostLinkBox("Connection established.", MB_OK | MB_ICONINFORMATION);
            return 1;
        }
        return m_connected ? 0 : 1;
    }

    // 8.
    const std::string key = picked->GetKey();
    Log("CheckOutMessages: " + key);

    // 9. A written request waits for its answer.
    if (sentFlag) {
        if (m_retryTicks <= 4) return 1;
        KVComCommand* command = m_dictionary.FindByName(key);
        if (picked->GetResendCount() < 2) {
            picked->Retry(picked->GetResendCount() + 1);
            m_retryTicks = 0;
        } else if (!m_connected && m_readoutActive) {
            if (key == "XU") {
                Log("CONNECTION FAILED");
                AbortConnect();
            } else {
                if (!m_fastMode) {
                    if (command && !command->WasAnswered()) command->SetSupported(0);
                } else if (command) {
                    m_queue.Notify(*picked, command->GetID(), 0);
                }
                picked->AfterDispatch();
                m_lastCode.clear();
            }
        } else {
            const bool silenceExpected = IsSilenceExpected();
            if (!silenceExpected && key != "?" && key != m_address) {
                Log("COMMUNICATION FAILED");
                if (m_connected && m_fastMode) {
                    if (command) m_queue.Notify(*picked, command->GetID(), 0);
                    picked->AfterDispatch();
                } else {
                    ShowDisconnectedBox();
                    Disconnect();
                }
            } else if (!silenceExpected && m_connected) {
                ShowDisconnectedBox();
                Disconnect();
            } else if (silenceExpected) {
                Log("Given up: " + key);
                if (m_fastMode) {
                    ReportFailed(picked);
                } else {
                    picked->AfterDispatch();
                    m_lastCode.clear();
                }
                m_retryTicks = 0;
            }
            // An unanswered "?" or address query while the link is neither up
            // nor read out stays sent; the silence test ends that state.
        }
        return 1;
    }

    // 10. The text to write.
    std::string text = RequestWriteText(key, picked->GetText(), m_protocol, m_address);
    const int kind = picked->GetKind();
    if (kind == OMK_SEND_ONCE_SDI) m_sdiMode = SDI_WAIT_ACK;
    if (kind == OMK_POLL_ALT) {
        m_measureNumber = IsOneOf(key, {"MC1", "MC2", "MC3", "MC4"}) ? key[2] - '0' : 0;
        m_sdiMode = m_protocol == "R" ? SDI_WAIT_DATA : SDI_WAIT_MEASURE;
    }

    // 11. Writing.
    const int id = picked->GetId();
    const std::string queuedText = picked->GetText();
    if (key == "?") {
        if (m_connected || m_addressQueryCount <= 10) {
            ++m_addressQueryCount;
            WriteWithTimeout(text);
        } else {
            m_addressQueryCount = 0;
            WriteDelayed("?*00\r\n");
        }
    } else if (IsSdi(m_protocol) && kind == OMK_SEND_ONCE_SDI && !m_resetDone && !m_managerOpen) {
        m_replyAwaited = 1;
        m_lastCode = "XZM";
        m_sdiMode = SDI_IDLE;
        WriteWithTimeout("?XZM!");
        m_resetDone = 1;
        return 1;
    } else {
        m_resetDone = 0;
        Log(Format("Send/retry %d", picked->GetResendCount()));
        if (IsSdi(m_protocol) && key.rfind("MC", 0) == 0 && picked->GetResendCount() == 1) {
            text = "?D0!";
            m_sdiMode = SDI_WAIT_SERVICE;
            picked->Retry(2);
        }
        WriteWithTimeout(text);
    }

    // 12. After the write (the write's spacing may have let a handler free the record).
    m_lastCode = key;
    m_retryTicks = 0;
    if (picked->GetId() == id) picked->SetState(OMS_SENT);
    m_settingsWrites.Written(key, queuedText, NowMs());
    if (IsSdi(m_protocol) && key == "XU") {
        const std::string address = GetValue("XU", "A");
        if (!address.empty() && address != "#") m_address = address;
    }
    return 1;
}
