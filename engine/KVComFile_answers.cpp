// Settings answers: an assignment list "<address><code>,<id>=<value>,..."
// read into the model, with the read-back check of fast mode.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/KVComFile.h"
#include "engine/value_forms.h"
#include "platform/clock.h"
#include "platform/text.h"

using namespace plat;

namespace {

// The code as the dictionary names it: the CRC form's lower-case first
// letter made upper case (not the "r" of data codes, but "rU" and "rF"), and
// the "X" of the three-character extended form dropped.
std::string NormalisedCode(std::string code) {
    if (code.empty()) return code;
    if ((code[0] >= 'a' && code[0] <= 'z' && code[0] != 'r') || code == "rU" || code == "rF")
        code[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(code[0])));
    if (code.size() == 3 && code[0] == 'X') code.erase(0, 1);
    return code;
}

// The value as stored by the command's type: a data value loses its unit
// character (kept as second value), a 17-character selection its "&".
std::string AdjustedValue(int commandType, const std::string& propertyId, const std::string& value,
                          std::string& value2) {
    std::string adjusted = value;
    if (commandType == CMD_TYPE_DATA && !adjusted.empty()) {
        adjusted = DataValueOf(value, value2);
    } else if (commandType == CMD_TYPE_READOUT && (propertyId == "R" || propertyId == "f") && adjusted.size() == 17) {
        std::string joined;
        for (char c : adjusted)
            if (c != '&') joined += c;
        adjusted = joined;
    }
    return adjusted;
}

// Within the tolerance, its edge included (1.00 and 1.02 differ by 0.02 in
// decimal, by a hair more in binary).
bool SameWithin(const std::string& stored, const std::string& returned, double tolerance) {
    if (tolerance == 0) return stored == returned;
    const double difference = std::fabs(std::strtod(stored.c_str(), nullptr) - std::strtod(returned.c_str(), nullptr));
    return difference <= tolerance + 1e-9;
}

}  // namespace

bool KVComFile::IsAnswerToAwaitedWrite(const std::string& code, const std::string& answer) {
    const COutMessage* awaited = m_queue.FindPending(code);
    return m_settingsWrites.TakeAnswer(code, awaited ? awaited->GetText() : std::string(), answer, NowMs());
}

double KVComFile::GetTolerance(const std::string& code, const std::string& propertyId) {
    auto in = [&](const char* ids) { return propertyId.size() == 1 && std::string(ids).find(propertyId[0]) != std::string::npos; };
    if (code == "WF") {
        if (in("012345")) return 0.02;
        if (in("abuvxy")) return 0.5;
        if (in("nes")) return 1.0;
    }
    if (code == "RF" && in("pn")) return 0.02;
    if (code == "SF" && in("lmh")) return 0.2;
    if ((code == "IA" || code == "IB" || code == "IP" || code == "IS") && in("XN")) return 1.0;
    if (code == "IU" && propertyId == "E") return 0.3;
    return 0;
}

bool KVComFile::UpdateSettings(const std::string& answerIn, std::string& answeredCode, int& commandId,
                               bool& allConfirmed) {
    allConfirmed = false;
    bool accepted = true;
    std::string answer = answerIn;
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();

    // The command.
    const size_t comma = answer.find(',');
    if (comma == 0) return false;
    std::string code = answer.size() > 1 ? answer.substr(1, comma == std::string::npos ? std::string::npos : comma - 1)
                                         : std::string();
    if (code.empty()) return false;
    code = NormalisedCode(code);
    answeredCode = code;
    KVComCommand* command = m_dictionary.FindByName(code);
    if (!command) {
        commandId = 0;
        return false;
    }
    commandId = command->GetID();
    // A settings value out of its property's form was garbled on the line:
    // nothing of the answer is taken, so the request is written again.
    if (command->GetType() == CMD_TYPE_READOUT) {
        for (const auto& [propertyId, value] : SplitAssignmentList(answer).items) {
            const KVComProp* prop = command->GetProps().FindByName(propertyId);
            if (prop && !ReadsAsItsForm(code, *prop, value)) {
                Log("UpdateSettings value out of its form: " + code + "," + propertyId + "=" + value);
                return false;
            }
        }
    }

    if (!IsAnswerToAwaitedWrite(code, answer)) {
        Log("Late answer to an earlier write: " + answer);
        return false;
    }

    // The items.
    if (comma != std::string::npos) {
        const std::string rest = answer.substr(comma + 1);
        size_t start = 0;
        for (;;) {
            const size_t next = rest.find(',', start);
            const std::string item = rest.substr(start, next == std::string::npos ? std::string::npos : next - start);
            if (item.empty()) {
                accepted = false;
                break;
            }
            if (item.size() > 1) {
                const size_t equals = item.find('=');
                if (equals == std::string::npos || equals < 1) {
                    accepted = false;
                    break;
                }
                const std::string propertyId = item.substr(0, equals);
                if (KVComProp* prop = command->GetProps().FindByName(propertyId)) {
                    std::string value2;
                    const std::string value = AdjustedValue(command->GetType(), propertyId, item.substr(equals + 1), value2);
                    if (m_fastMode && prop->GetState() != 0 &&
                        !SameWithin(prop->GetValue(), value, GetTolerance(code, propertyId))) {
                        Log(Format("Com (%s) Send (%s) value=%s return=%s", code.c_str(), propertyId.c_str(),
                                   prop->GetValue().c_str(), value.c_str()));
                        accepted = false;
                    }
                    if (accepted) {
                        prop->SetValue(value, CHANGE_NONE);
                        prop->SetReported(true);
                        command->SetAnswered();
                        if (command->GetType() == CMD_TYPE_DATA) prop->SetValue2(value2);
                    }
                }
            }
            if (next == std::string::npos) break;
            start = next + 1;
        }
    }

    allConfirmed = command->GetProps().AllInState(0);
    if (allConfirmed && code == "XF") {
        const std::string serial = m_dictionary.GetValue("XF", "n");
        m_deviceId = serial.size() > 4 ? serial.substr(serial.size() - 4) : serial;
    }
    return accepted;
}
