// Request building and queueing: the request texts of every protocol, the
// settings-change requests built from the changed properties, the initial
// read-out and cancelling.
#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/KVComFile.h"
#include "engine/KVMessages.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/text.h"

using namespace plat;

namespace {

bool IsSdiProtocol(const std::string& protocol) { return protocol == "S" || protocol == "R"; }

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

// A code that begins with a lower-case letter is one whose request carries a CRC; an empty code is
// none.
bool BeginsLower(const std::string& code) { return !code.empty() && IsLowerLetter(code[0]); }

// The match is case-sensitive and takes a single letter, so "S", "R", an empty protocol or a
// longer text all end in the one character "!".
std::string TerminatorFor(const std::string& protocol) {
    if (protocol.size() == 1 && std::string("TQPpAaN").find(protocol[0]) != std::string::npos) return "\r\n";
    return "!";
}

// Settings, factory and analog-input commands go out in the "?X" form in
// the SDI-12 protocols.
bool UsesSdiSettingsForm(const std::string& key, const std::string& protocol) {
    // With protocol S or R, "WU" and "XF" qualify by their second letter and "IU" by its first as
    // well, while "R1" and "MC1" do not.
    if (!IsSdiProtocol(protocol) || key.empty()) return false;
    return (key.size() >= 2 && (key[1] == 'U' || key[1] == 'F')) || key[0] == 'I';
}

std::string Last4(const std::string& text) { return text.size() > 4 ? text.substr(text.size() - 4) : text; }

}  // namespace

bool IsSafeRequestValue(const std::string& value) { return value.find_first_of(",=!?\r\n") == std::string::npos; }

// Turns the text of a queued record into what goes on the line, choosing by the record's key.
// Outside the fixed sentences and the address queries, the first character of the queued text is
// dropped and "?" or "?X" is put in its place, so queued "?WU,I=5!" under protocol S becomes
// "?XWU,I=5!".
std::string RequestWriteText(const std::string& key, const std::string& queuedText, const std::string& protocol,
                             const std::string& address) {
    if (key.rfind("XDR", 0) == 0) return "$--WIQ,XDR*2D\r\n";
    if (key == "MWV") return "$--WIQ,MWV*2F\r\n";
    // These queries must keep their first character: with an address "0" the queued "0!" would
    // otherwise go out as "?!".
    if ((!key.empty() && key[0] == '?') || (!address.empty() && key == address)) return queuedText;
    const std::string tail = queuedText.empty() ? std::string() : queuedText.substr(1);
    // Line ends and "!" are taken out wherever they stand in the queued text, so that exactly one
    // terminator closes the request.
    if (UsesSdiSettingsForm(key, protocol)) {
        std::string body;
        for (char c : tail)
            if (c != '\r' && c != '\n' && c != '!') body += c;
        return "?X" + body + TerminatorFor(protocol);
    }
    return "?" + tail;
}

std::string KVComFile::GetTerminator() const { return TerminatorFor(m_protocol); }

int KVComFile::GetTerminatorLength() const { return static_cast<int>(GetTerminator().size()); }

BOOL KVComFile::IsValidProtocol(const std::string& letter) {
    return letter.size() == 1 && std::string("aANpPSQR").find(letter[0]) != std::string::npos ? TRUE : FALSE;
}

// A device id that has been set is what the caller gets in either branch, because the fall-through
// returns an equal text. Only an empty one is replaced by the end of the serial number: "AB123456"
// gives "3456".
std::string KVComFile::GetDeviceId() {
    const std::string serialTail = Last4(GetValue("XF", "n"));
    if (!m_deviceId.empty() && m_deviceId != serialTail) return m_deviceId;
    return serialTail;
}

// The CRC when the code begins with a lower-case letter, then the terminator.
std::string KVComFile::AppendCrcAndTerminator(const std::string& text) const {
    // The text begins with "?", so the code's first letter is at index 1. The CRC is taken over
    // the "?" too but not over the terminator: "?r1" gets one, "?R1" does not.
    std::string result = text;
    if (result.size() >= 2 && IsLowerLetter(result[1])) result += CalcCrc(result);
    return result + GetTerminator();
}

void KVComFile::QueueCommand(const std::string& owner, HWND window, int notifyId, int kind, int interval,
                             const std::string& code) {
    if (code == "R2" && GetValue("XU", "N").rfind("SNV", 0) == 0) return;  // no PTU sensors in that family

    // The text on the line can differ from the code: with protocol R, "MC2" is asked as "?R2", and
    // "MC1" as plain "?R" when the composite flag is on.
    std::string text;
    if (code == "?" || (!m_address.empty() && code == m_address))
        text = code;
    else if (m_protocol == "R" && code.rfind("MC", 0) == 0)
        text = (code == "MC1" && m_composite) ? "?R" : "?R" + code.substr(code.size() - 1);
    else if (m_protocol == "S" && code == "MC1" && m_composite)
        text = "?M";
    else
        text = "?" + code;

    // The record is keyed by the code and not by its translated text, so CancelMessages has to be
    // given "MC2" even where "?R2" is written.
    COutMessage* message = m_queue.AddMessage(owner, window, notifyId, kind, interval, code);
    message->SetText(AppendCrcAndTerminator(text));
    if (IsSdiProtocol(m_protocol)) SetSDIMode(SDI_WAIT_ANSWER);
}

// The text has to come complete with CRC and terminator, since nothing is added to it here.
void KVComFile::QueueSettingsMessage(const std::string& owner, HWND window, int notifyId, const std::string& code,
                                     const std::string& text) {
    const int kind = IsSdiProtocol(m_protocol) ? OMK_SEND_ONCE_SDI : OMK_SEND_ONCE;
    m_queue.AddMessage(owner, window, notifyId, kind, 0, code)->SetText(text);
}

namespace {

// The property ids of a settings request in dictionary order. A new serial
// number ("XF", "n") changes the device id that factory requests carry, so
// it goes last: every request before it still carries the id the device has.
std::vector<int> SettingsItemOrder(const std::string& code, CKVPropList& props) {
    std::vector<int> order;
    for (int id = 1; id <= props.GetCounter(); ++id) order.push_back(id);
    // The partition is stable, so only "n" moves and the rest stay in dictionary order. Ids
    // without a property are kept in the list, and the caller skips them.
    if (code == "XF")
        std::stable_partition(order.begin(), order.end(), [&](int id) {
            const KVComProp* prop = props.FindByID(id);
            return !prop || prop->GetID() != "n";
        });
    return order;
}

}  // namespace

// Packs the changed properties (state other than 0) into as few requests as the length and item
// limits allow, walking them in order. A full request is queued as soon as the next item does not
// fit, and the remainder is queued after the loop.
void KVComFile::SendSettings(const std::string& owner, HWND window, int notifyId, const std::string& code) {
    KVComCommand* command = m_dictionary.FindByName(code);
    if (!command || !command->IsSupported()) {
        // Answered at once, as if answered, with the caller's notify id.
        m_queue.Tell(window, WM_KV_COMMAND_DONE, static_cast<WPARAM>(notifyId), 1);
        return;
    }

    const bool factory = code.size() >= 2 && code[1] == 'F';
    const bool isWU = code == "WU";
    // Characters that every message gets after its items: the CRC, the
    // ",A"/",I" of "WU" and the "X" of the SDI-12 form count towards the limit.
    const int extra = (BeginsLower(code) ? 3 : 0) + (isWU ? 2 : 0) + (UsesSdiSettingsForm(code, m_protocol) ? 1 : 0);
    // Counts the address, the code and the leading "?": address "0" and code "WU" make 1 + 2 + 1 =
    // 4.
    const int base = static_cast<int>(m_address.size() + code.size()) + 1;
    const int terminatorLength = GetTerminatorLength();
    const std::string deviceId = factory ? GetDeviceId() : std::string();

    std::string message;
    int items = 0;
    bool hasDeviceIdItem = false;
    bool markI = false, markA = false;
    std::string refused, tooLong;
    // Refused: not sent, the device keeps its value (and its answer brings it back).
    auto refuse = [&](std::string& list, KVComProp& prop, const std::string& why) {
        list += (list.empty() ? "" : ", ") + Format("(%s, %s)", code.c_str(), prop.GetID().c_str());
        Log(why + code + " " + prop.GetID() + "=" + prop.GetValue());
        // With its state at 0 the property no longer counts as changed, so the next call does not
        // try the same value again.
        prop.SetState(0);
    };

    CKVPropList& props = command->GetProps();
    for (int id : SettingsItemOrder(code, props)) {
        KVComProp* prop = props.FindByID(id);
        if (!prop || prop->GetState() == 0) continue;
        const std::string propertyId = prop->GetID();
        const std::string value = prop->GetValue();
        // A device id with such a character refuses every changed factory property, because the id
        // goes into each factory request.
        if (!IsSafeRequestValue(value) || (factory && !IsSafeRequestValue(deviceId))) {
            refuse(refused, *prop, "Value refused: ");
            continue;
        }
        // A value that makes a request longer than the port writes, even alone.
        const std::string alone = (factory ? ",w=" + deviceId : std::string()) + "," + propertyId + "=" + value;
        if (base + static_cast<int>(alone.size()) + extra + terminatorLength > kMaxRequestLength) {
            refuse(tooLong, *prop, "Value too long: ");
            continue;
        }
        if (isWU && propertyId == "I") markI = true;
        if (isWU && propertyId == "A") markA = true;

        // Reads hasDeviceIdItem at the time of the call: the first item of each factory request
        // brings ",w=" and the id, later ones do not.
        auto buildItem = [&] {
            if (factory && !hasDeviceIdItem) return ",w=" + deviceId + "," + propertyId + "=" + value;
            return "," + propertyId + "=" + value;
        };
        std::string item = buildItem();
        const int length = base + static_cast<int>(message.size() + item.size()) + extra + terminatorLength;
        // The check for items keeps an empty request from being queued. A single item above the
        // settings limit therefore still goes out, in a request of its own, as it has already
        // passed the request limit.
        if (items > 0 && (length > kMaxSettingsMessageLength || items == kMaxSettingsItems)) {
            QueueSettingsMessage(owner, window, notifyId, code, AppendCrcAndTerminator("?" + code + message));
            message.clear();
            items = 0;
            hasDeviceIdItem = false;
            // Built again because the item now opens a new request and, for a factory code, needs
            // the device id in front.
            item = buildItem();
        }
        message += item;
        ++items;
        if (factory) hasDeviceIdItem = true;
    }

    // This last part does not use AppendCrcAndTerminator, since the additions for "WU" have to
    // stand before the terminator.
    std::string text = "?" + code + message;
    if (BeginsLower(code)) text += CalcCrc(text);
    if (isWU && markI && !markA) text += ",A";
    if (isWU && markA && !markI) text += ",I";
    // Queued even when no item is left, for instance after every value was refused; the request is
    // then the bare code, such as "?WU" and its terminator.
    QueueSettingsMessage(owner, window, notifyId, code, text + GetTerminator());

    // The boxes come after the queueing, so the accepted values are already in the queue while the
    // user reads them.
    if (!refused.empty())
        AfxMessageBox("These values hold a character that the device would read as a command "
                      "(\",\", \"=\", \"!\", \"?\" or a line end) and were not sent: " + refused + ".",
                      MB_OK | MB_ICONEXCLAMATION);
    if (!tooLong.empty()) {
        const std::string limit = Format("%d", kMaxRequestLength);
        AfxMessageBox("These values are too long for a request to the device (" + limit +
                          " characters at most) and were not sent: " + tooLong + ".",
                      MB_OK | MB_ICONEXCLAMATION);
    }
}

void KVComFile::StartReadout(const std::string& owner, HWND window) {
    m_readoutActive = 1;
    for (int id = 1;; ++id) {
        KVComCommand* command = m_dictionary.FindByID(id);
        // Command ids run from 1 without gaps as far as this loop goes: the first id not found
        // ends the read-out.
        if (!command) break;
        if (command->GetType() != CMD_TYPE_READOUT) continue;
        // Each read-out finds anew what the device on the line has: another
        // unit, or one that was silent during the last read-out, may have
        // what an earlier read-out found unsupported.
        command->SetSupported(1);
        QueueCommand(owner, window, 1, OMK_SEND_ONCE, 0, command->GetName());
    }
    m_connected = 0;
}

// Resets every record in use that has this key and owner, not just the first; records of other
// owners with the same key stay.
void KVComFile::CancelMessages(const std::string& key, const std::string& owner) {
    for (int i = 0; i < m_queue.GetCount(); ++i) {
        COutMessage* message = m_queue.GetAt(i);
        if (message->GetId() == 0 || message->GetOwner() != owner || message->GetKey() != key) continue;
        Log("Cancel->" + owner + key);
        message->Reset();
    }
}

int KVComFile::GetCommandState(const std::string& code, bool firstOnly) {
    const KVComCommand* command = m_dictionary.FindByName(code);
    if (!command) return 0;
    // The options and the selection are read once for all the command's values.
    const ParameterSelection selection = SelectionOfParameters(code);
    int state = 0;
    const CKVPropList& props = command->GetProps();
    for (int id = 1; id <= props.GetCounter(); ++id) {
        const KVComProp* prop = props.FindByID(id);
        // Property places count from 1 and selection positions from 0. The result is the highest
        // single state and not a combination: one parameter with state 1 and another with state 2
        // give 2, not 3.
        if (prop) state = std::max(state, selection.StateOf(prop->GetPos() - 1, firstOnly));
    }
    return state;
}

// State 1 is the first selection alone, 2 the second alone and 3 both. Without ownMessage the
// answer is therefore whether at least one parameter is in the second selection.
BOOL KVComFile::IsCommandActive(const std::string& code, bool ownMessage) {
    if (ownMessage) return GetCommandState(code, true) == 1 ? TRUE : FALSE;
    const int state = GetCommandState(code, false);
    return state == 2 || state == 3 ? TRUE : FALSE;
}

// Makes a read request out of a settings line by keeping the names and dropping the values:
// "0wU,R=11,I=60" becomes "?WU,R,I". The result has neither CRC nor terminator.
std::string KVComFile::BuildReadRequest(const std::string& settings) {
    std::string text = settings;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();

    std::vector<std::string> tokens;
    size_t start = 0;
    // The "<=" lets an empty text or a trailing comma yield an empty last token.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        tokens.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (tokens.empty() || tokens[0].size() < 2) return "";

    // The first character, such as the address, is dropped. A lower-case first letter is then
    // raised, except in "r" codes other than "rU" and "rF": "0r1" stays "?r1".
    std::string code = tokens[0].substr(1);
    if ((BeginsLower(code) && code[0] != 'r') || code == "rU" || code == "rF")
        code[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(code[0])));
    std::string result = "?" + code;
    for (size_t i = 1; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (token.size() <= 1) continue;
        const size_t equals = token.find('=');
        // A token without "=", or with nothing before it, ends the list; the names gathered so far
        // are kept. Tokens of one character or none are merely passed over.
        if (equals == std::string::npos || equals < 1) break;
        result += "," + token.substr(0, equals);
    }
    return result;
}
