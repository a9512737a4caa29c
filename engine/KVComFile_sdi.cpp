// The SDI-12 answer sequence of protocols S and R: acknowledgement and
// command proper, measurement answer with its wait and value count,
// service request, data answers over one or more data commands, and the
// release of the waiting records.
#include "engine/KVComFile.h"
#include "platform/text.h"
#include "platform/wnd.h"

using namespace plat;

namespace {

// The whole number of a run of digits (a non-digit counts as 0).
int DigitsValue(const std::string& digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    return value;
}

// The measurement answer: the address, three digits with the seconds until
// the values are ready, one digit with their number.
constexpr size_t kMeasurementAnswerLength = 5;

}  // namespace

int KVComFile::GetMeasureWaitOf(int number) const {
    return number >= 1 && number <= 4 ? m_measureWaits[number - 1] : 0;
}

void KVComFile::WriteSdiCommand(const std::string& text) {
    m_sdiCommand = text;
    WriteDelayed(text);
}

void KVComFile::CompleteSdiMeasurement(int commandId) {
    m_sdiMode = SDI_IDLE;
    m_queue.DispatchReply(commandId, m_lastCode, 1);
    m_lastCode.clear();
    m_replyAwaited = 0;
    m_measureNumber = 0;
}

void KVComFile::MessageInSdi(const std::string& line, std::string& answeredCode) {
    // The answer to the address query.
    if (m_lastCode == "?" || (!m_address.empty() && m_lastCode == m_address)) {
        if (COutMessage* record = m_queue.FindPending(m_lastCode)) {
            record->AfterDispatch();
            m_lastCode.clear();
            m_replyAwaited = 0;
            return;
        }
    }
    // The answer to the reset ahead of a request.
    if (m_lastCode == "XZM" && !m_managerOpen) {
        m_lastCode.clear();
        m_replyAwaited = 0;
        m_resetDone = 1;
        return;
    }

    const bool bareAddress = line == GetValue("XU", "A");
    // A read is answered at once, without an acknowledgement first: a
    // settings answer that comes while the acknowledgement is awaited is
    // the request's answer, and the request is not written again.
    const bool awaitingAck = m_sdiMode == SDI_WAIT_ACK && !bareAddress;
    if (m_sdiMode == SDI_IDLE || m_sdiMode == SDI_WAIT_ANSWER || awaitingAck) {  // a settings answer
        int commandId = 0;
        bool allConfirmed = false;
        COutMessage* record = nullptr;
        if (UpdateSettings(line, answeredCode, commandId, allConfirmed)) record = m_queue.FindPending(m_lastCode);
        if (record) {
            if (commandId > 0 && allConfirmed) {
                if (m_lastCode == "XU") {
                    m_address = GetValue("XU", "A");
                    m_protocol = GetValue("XU", "M");
                }
                m_queue.DispatchReply(commandId, answeredCode, 1);
                m_sdiMode = SDI_IDLE;
            } else {
                record->AfterDispatch();
            }
            if (awaitingAck) m_sdiMode = SDI_IDLE;
            m_lastCode.clear();
        }
        // A line that is no answer of the awaited request goes on as an acknowledgement's.
        if (!awaitingAck || m_lastCode.empty()) {
            if (!bareAddress || m_lastCode.empty()) {
                m_replyAwaited = 0;
                return;
            }
            m_sdiMode = SDI_WAIT_ACK;  // a change acknowledged with the bare address
        }
    }

    if (!m_queue.FindPending(m_lastCode) && !bareAddress) {
        m_replyAwaited = 0;
        return;
    }

    if (bareAddress) {
        switch (m_sdiMode) {
        case SDI_WAIT_ACK:
            m_sdiMode = SDI_WAIT_ANSWER;
            WriteSdiCommand((m_lastCode.rfind("MC", 0) == 0 ? "?" : "?X") + m_lastCode + "!");
            break;
        case SDI_WAIT_SERVICE:  // the service request: the values are ready
            m_sdiMode = SDI_WAIT_DATA;
            WriteSdiCommand("?D0!");
            break;
        case SDI_WAIT_DATA:
            // A data answer without values ends the measurement, as one of
            // the address alone does, and releases its records.
            EndMeasurementCount();
            CompleteSdiMeasurement(0);
            break;
        default:
            break;
        }
        return;
    }

    switch (m_sdiMode) {
    case SDI_WAIT_ACK:
        m_sdiMode = SDI_WAIT_ANSWER;
        WriteSdiCommand("?X" + m_lastCode + "!");
        break;
    case SDI_WAIT_MEASURE:
        OnSdiMeasurementAnswer(line);
        break;
    case SDI_WAIT_DATA:
        OnSdiDataAnswer(line);
        break;
    default:
        break;
    }
}

void KVComFile::OnSdiMeasurementAnswer(const std::string& line) {
    // Shorter lines are no measurement answer: left to the reply time-out.
    if (line.size() < kMeasurementAnswerLength) return;
    m_sdiMode = SDI_WAIT_SERVICE;
    m_measureWait = DigitsValue(line.substr(1, 3));
    m_announcedValues = DigitsValue(line.substr(line.size() - 1));
    if (m_measureNumber >= 1 && m_measureNumber <= 4) m_measureWaits[m_measureNumber - 1] = m_measureWait;
    if (m_measureWait == 0) {
        m_sdiMode = SDI_WAIT_DATA;
        WriteSdiCommand(Format("?D%d!", m_dataRequestIndex));
    }
    m_iTimerCount += m_measureWait * 1000;
    if (auto* view = dynamic_cast<KVLastMessageTarget*>(CWnd::FromHandle(m_ownerWnd)))
        view->SetLastMessage(m_measureNumber, m_measureWait);
}

void KVComFile::OnSdiDataAnswer(const std::string& line) {
    const size_t crcAt = line.size() >= 3 ? line.size() - 3 : 0;
    const std::string withoutCrc = line.substr(0, crcAt);
    if (!VerifyCrc(withoutCrc, line.substr(crcAt))) {
        // A failed check ends the sequence: the waiting records are released
        // as done with no command (wParam 0), so nobody takes the values; the
        // intake never reports a failure (that is fast mode's, in the tick).
        m_sdiMode = SDI_IDLE;
        m_queue.DispatchReply(0, m_lastCode, 1);
        Log("CRC check sum error.");
        EndMeasurementCount();
        m_lastCode.clear();
        m_replyAwaited = 0;
        m_measureNumber = 0;
        return;
    }
    COutMessage* record = m_queue.FindPending(m_lastCode);
    if (!record) {  // cancelled or timed out meanwhile
        EndMeasurementCount();
        m_lastCode.clear();
        m_replyAwaited = 0;
        m_measureNumber = 0;
        return;
    }
    const std::string key = record->GetKey();
    int commandId = 0;
    bool complete;
    if (m_protocol == "R")
        complete = m_composite ? ParseSdiCompositeData(line, key, commandId) : ParseSdiData(line, key, commandId);
    else
        complete = m_composite ? ParseSdiCompositeData(line, key, commandId) : ParseSdiData(withoutCrc, key, commandId);
    if (complete) {
        CompleteSdiMeasurement(commandId);
        return;
    }
    ++m_dataRequestIndex;
    m_sdiMode = SDI_WAIT_DATA;
    WriteSdiCommand(Format("?D%d!", m_dataRequestIndex));
}
