// Message intake: every received line enters the engine through MessageIn,
// which identifies the device from the first answers and then, by the
// protocol letter, parses the line and releases the records it answers.
#include "engine/KVComFile.h"
#include "platform/text.h"

using namespace plat;

namespace {

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

// The characters between the first character and the first comma, when
// that comma stands at the third character or later.
std::string MessageCodeOf(const std::string& line) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos || comma < 2) return "";
    return line.substr(1, comma - 1);
}

// The second and third characters ("r1" of a CRC data answer).
std::string Chars23(const std::string& line) { return line.size() >= 3 ? line.substr(1, 2) : ""; }

bool IsDataCode(const std::string& code, char letter, char last) {
    return code.size() == 2 && code[0] == letter && code[1] >= '1' && code[1] <= last;
}

std::string WithoutCrc(const std::string& line) { return line.size() >= 3 ? line.substr(0, line.size() - 3) : ""; }

}  // namespace

size_t IdentificationAnswerAt(const std::string& line) {
    size_t found = std::string::npos;
    for (const char* form : {"XXU,M=", "xXU,M="}) {
        const size_t at = line.rfind(form);
        if (at != std::string::npos && at >= 1 && at + 7 <= line.size() && (found == std::string::npos || at - 1 > found))
            found = at - 1;
    }
    return found;
}

namespace {

}  // namespace

void KVComFile::TakeReportedValue(const std::string& code, const std::string& id, const std::string& value) {
    if (KVComProp* prop = m_dictionary.FindProp(code, id)) {
        prop->SetValue(value, CHANGE_NONE);
        prop->SetReported(true);
        if (KVComCommand* command = m_dictionary.FindByName(code)) command->SetAnswered();
    }
}

bool KVComFile::CrcPasses(const std::string& line) const {
    if (line.size() < 3) return false;
    return VerifyCrc(WithoutCrc(line), line.substr(line.size() - 3)) != FALSE;
}

// An answer to "XU" sent with a changed mode ("XU", "M"), in either form.
bool KVComFile::AnswersModeChange(const std::string& messageCode) const {
    if (m_lastCode != "XU" || (messageCode != "XU" && messageCode != "xU")) return false;
    const KVComProp* mode = m_dictionary.FindProp("XU", "M");
    return mode && mode->GetState() != 0;
}

// The address and mode of a complete answer to "XU": a changed address or
// mode takes effect with the answer that confirms it. A mode of more than
// one character is none the link can speak.
void KVComFile::TakeIdentityFromModel() {
    m_address = GetValue("XU", "A");
    const std::string letter = GetValue("XU", "M");
    m_protocol = letter.size() > 1 ? std::string(1, kUnidentifiedMode) : letter;
}

// Lines are taken one at a time, each whole before its notices go out: a
// line that comes while one is being taken (a box inside the parser lets the
// reader go on) waits its turn, and a line that comes while the notices of
// the one before are told (a box in a window's handler) is taken at once,
// on the settled engine.
bool KVComFile::MessageIn(const std::string& line, std::string& answeredCode) {
    const uint64_t own = ++m_linesQueued;
    m_pendingLines.emplace_back(own, line);
    if (m_takingLine) return true;
    while (!m_pendingLines.empty()) {
        auto [number, next] = std::move(m_pendingLines.front());
        m_pendingLines.pop_front();
        std::string otherCode;
        const COutMessageList::NoticeHold hold(m_queue);
        m_takingLine = true;
        TakeLine(next, number == own ? answeredCode : otherCode);
        m_takingLine = false;
    }
    return true;
}

void KVComFile::TakeLine(const std::string& line, std::string& answeredCode) {
    // Entry.
    m_port.LogLine("IN : " + line);
    const std::string messageCode = MessageCodeOf(line);
    if (m_protocol == "S" || m_protocol == "R") m_port.LogLine(Format("SDIMode : %d", m_sdiMode));
    m_replyAwaited = 1;
    Log("MessageIn: " + line);

    // Identification: the answer to "?XXU,M!", plain or in the CRC form,
    // read from its address also after leading garbage (bytes that the
    // device sent at another baud rate, glued before it).
    const size_t identification = m_address.empty() ? IdentificationAnswerAt(line) : std::string::npos;
    if (identification != std::string::npos) {
        m_address = line.substr(identification, 1);
        m_protocol = line.substr(identification + 7, 1);
        // A device left in test mode keeps its "T" (no valid protocol
        // either), so that the view can tell it from one it cannot identify.
        if (!IsValidProtocol(m_protocol) && m_protocol != "T") m_protocol = std::string(1, kUnidentifiedMode);
        // The answer reports the device's address and mode as they are: the
        // model takes them, so that a link that comes up without reading
        // "XU" again (after a firmware update) speaks the device's mode, not
        // the one the model held of the device before.
        if (IsValidProtocol(m_protocol)) {
            TakeReportedValue("XU", "A", m_address);
            TakeReportedValue("XU", "M", m_protocol);
        }
        m_lastCode.clear();
        m_replyAwaited = 0;
        return;
    }

    // A device that talks before it has been identified: its address is
    // taken, its mode stays unknown (the line is then dropped below). A test
    // line (the address, then ",") is not taken: a device in test mode sends
    // them also while it is identified, and its answer "T" is still to come.
    if (m_address.empty() && m_protocol.empty() && line.size() >= 2 &&
        std::string("rRWtT,").find(line[1]) == std::string::npos && line[0] != '?') {
        m_address = line.substr(0, 1);
        m_protocol = std::string(1, kUnidentifiedMode);
    }

    // Answer to the address query.
    if (m_address.empty() && !m_lastCode.empty()) {
        if (m_lastCode[0] == '?') {
            COutMessage* record = m_queue.FindPending(m_lastCode);
            if ((!line.empty() && line[0] == '$') || line.size() == 2) {
                Log("Possible NMEA Mode");
                if (record) {
                    record->SetText("?*00\r\n");
                    record->SetState(OMS_WAITING);
                }
            } else if (record) {
                record->AfterDispatch();
                m_lastCode.clear();
                m_address = line.substr(0, 1);
            }
        }
        m_replyAwaited = 0;
        return;
    }

    // No mode yet: only settings answers to a request that was sent.
    if (m_protocol.empty()) {
        if (!m_lastCode.empty()) IntakeBeforeMode(line, answeredCode);
        m_replyAwaited = 0;
        return;
    }

    IntakeByProtocol(line, messageCode, answeredCode);
}

void KVComFile::IntakeBeforeMode(const std::string& line, std::string& answeredCode) {
    int commandId = 0;
    bool allConfirmed = false;
    // The record that the answer releases, told alone when the command is complete.
    auto release = [&](bool takeIdentity) {
        COutMessage* record = m_queue.FindPending(answeredCode);
        if (!record) return;
        if (commandId > 0 && allConfirmed) m_queue.Notify(*record, commandId, 1);
        if (takeIdentity && answeredCode == "XU") TakeIdentityFromModel();
        record->AfterDispatch();
        m_lastCode.clear();
    };

    if (line.size() > 1 && IsLowerLetter(line[1])) {
        if (!CrcPasses(line)) {
            Log("UpdateSettings CRC-check failed: " + answeredCode);
        } else if (UpdateSettings(WithoutCrc(line), answeredCode, commandId, allConfirmed)) {
            Log("UpdateSettings (CRC): " + answeredCode);
            release(true);
        } else {
            Log("UpdateSettings (CRC) failed: " + answeredCode);
        }
    }
    const bool dataLine = line.size() > 2 && line[1] == 'R' && line[2] != 'F' && line[2] != 'U';
    if (line.size() > 1 && !IsLowerLetter(line[1]) && !dataLine) {
        if (UpdateSettings(line, answeredCode, commandId, allConfirmed)) {
            Log("UpdateSettings (No CRC): " + answeredCode);
            release(false);
        } else {
            Log("UpdateSettings (No CRC) failed: " + answeredCode);
        }
    }
}

void KVComFile::IntakeByProtocol(const std::string& line, const std::string& messageCode, std::string& answeredCode) {
    const char letter = m_protocol[0];
    if (letter == 'S' || letter == 'R') {
        MessageInSdi(line, answeredCode);
        return;
    }
    if (std::string("pPAaQNT").find(letter) == std::string::npos) return;  // dropped; the flag stays set
    const bool automatic = letter == 'A' || letter == 'a';

    if (letter == 'A' && m_waitsR5 && line.size() > 3 && Chars23(line) == "R5") {
        Log("QRV waits R5 command and now it comes.");
        m_waitsR5 = 0;
        return;
    }

    int commandId = 0;
    bool allConfirmed = false;
    std::string dispatchKey;
    COutMessage* found = nullptr;
    auto pendingIf = [&](bool ok, const std::string& key) {
        if (ok) found = m_queue.FindPending(key);
    };
    auto settings = [&](const std::string& text) { return UpdateSettings(text, answeredCode, commandId, allConfirmed); };
    // Wind, PTU, precipitation and analog data in composite mode: not stored
    // (their values come with the composite message), answered as the code sent.
    auto skipParse = [&] {
        answeredCode = m_lastCode;
        const KVComCommand* command = m_dictionary.FindByName(m_lastCode);
        commandId = command ? command->GetID() : 0;
        allConfirmed = command != nullptr;
        found = m_queue.FindPending(m_lastCode);
    };
    auto composite = [&](const std::string& text) {
        return ParseCompositeMessage(text, answeredCode, commandId, allConfirmed);
    };

    const bool addressCode = m_lastCode == "?" || (!m_address.empty() && m_lastCode == m_address);
    if (letter == 'T' && !m_address.empty() && line.size() > m_address.size() && line.compare(0, 1, m_address) == 0 &&
        line[1] == ',')
        ParseTestAnswer(line, commandId);

    if (addressCode || (automatic && line.size() == 1)) {
        commandId = 0;
        allConfirmed = false;
        found = m_queue.FindPending(m_lastCode);
    } else if (AnswersModeChange(messageCode)) {
        // The device confirms a change of its mode in its old form or in its
        // new one: a CRC-form answer when its CRC is right, a plain one whole.
        if (!IsLowerLetter(line[1]))
            pendingIf(settings(line), answeredCode);
        else if (CrcPasses(line))
            pendingIf(settings(WithoutCrc(line)), answeredCode);
    } else if (letter == 'p') {
        if (CrcPasses(line)) {
            const std::string text = WithoutCrc(line);
            if (!m_composite)
                pendingIf(settings(text), answeredCode);
            else if (IsDataCode(m_lastCode, 'r', '4'))
                skipParse();
            else if (m_lastCode == "r0")
                pendingIf(composite(text), m_lastCode);
            else
                pendingIf(settings(text), m_lastCode);
        }
    } else if (letter == 'P') {
        const std::string code23 = Chars23(line);
        if (IsDataCode(code23, 'r', '5'))
            pendingIf(settings(WithoutCrc(line)), m_lastCode);
        else if (!m_composite)
            pendingIf(settings(line), m_lastCode);
        else if (IsDataCode(m_lastCode, 'R', '4'))
            skipParse();
        else if (m_lastCode == "R0")
            pendingIf(composite(line), m_lastCode);
        else
            pendingIf(settings(line), m_lastCode);
    } else if (letter == 'A') {
        if (!m_composite) {
            Log("Normal case.");
            pendingIf(settings(line), answeredCode);
        } else if (messageCode == "R5") {
            // The supervisor's own message is stored in composite mode too,
            // as in the polled modes: the heating state and voltages.
            pendingIf(settings(line), answeredCode);
        } else if (IsDataCode(messageCode, 'R', '4')) {
            skipParse();
        } else if (messageCode == "R0") {
            pendingIf(composite(line), "R0");
        } else {
            pendingIf(settings(line), m_lastCode);
        }
    } else if (letter == 'a') {
        if (CrcPasses(line)) {
            const std::string text = WithoutCrc(line);
            if (!m_composite)
                pendingIf(settings(text), answeredCode);
            else if (messageCode == "r5")
                pendingIf(settings(text), answeredCode);
            else if (IsDataCode(messageCode, 'r', '4'))
                skipParse();
            else if (messageCode == "r0")
                pendingIf(composite(text), "r0");
            else
                pendingIf(settings(text), m_lastCode);
        }
    } else if (letter == 'Q' || letter == 'N') {
        if (!line.empty() && line[0] == '$') {
            MessageInNmea(line);
        } else {
            Log("Normal message.");
            pendingIf(settings(line), m_lastCode);
        }
    } else if (letter == 'T') {
        const std::string code23 = Chars23(line);
        if (IsDataCode(code23, 'r', '5')) {
            if (settings(WithoutCrc(line)) && IsDataCode(answeredCode, 'r', '5')) {
                dispatchKey = "RC" + answeredCode.substr(1);
                found = m_queue.FindPending(dispatchKey);
            }
        } else {
            pendingIf(settings(line), m_lastCode);
        }
    }

    if (found) {
        const std::string xuCode = automatic ? answeredCode : m_lastCode;
        if (commandId > 0 && allConfirmed) {
            if (xuCode == "XU") TakeIdentityFromModel();
            // In A and a a CRC data answer is told only when its CRC is right.
            const bool crcData = automatic && IsDataCode(answeredCode, 'r', '5');
            if (!crcData || CrcPasses(line))
                m_queue.DispatchReply(commandId, dispatchKey.empty() ? answeredCode : dispatchKey, 1);
        } else {
            found->AfterDispatch();
        }
        m_lastCode.clear();
    }
    m_replyAwaited = 0;
}
