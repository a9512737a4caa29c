// NMEA messages: transducer sentences (WIXDR) into the pseudo-commands
// XDRW, XDRP, XDRR, XDRA and XDRS, the wind sentence (WIMWV) into MWV, and
// the release of the records that wait for them.
#include <climits>
#include <cstdlib>
#include <vector>

#include "engine/KVComFile.h"
#include "platform/text.h"

using namespace plat;

namespace {

// The XDR groups in the order in which a transducer is looked for.
const char* const kXdrGroups[] = {"XDRW", "XDRP", "XDRR", "XDRA", "XDRS"};
constexpr int kXdrGroupCount = 5;

struct Transducer {
    std::string type, value, unit, name;
};

// The fields of a sentence: from its eighth character (after "$", the
// talker and type and their comma) up to the first "*".
std::string SentenceFields(const std::string& sentence) {
    const size_t star = sentence.find('*');
    const size_t end = star == std::string::npos ? sentence.size() : star;
    return end > 7 ? sentence.substr(7, end - 7) : std::string();
}

// The quadruples of an XDR sentence: type, value, unit, name. A name that
// is empty or not followed by a comma takes the rest and ends the walk.
std::vector<Transducer> XdrTransducers(const std::string& sentence) {
    std::vector<Transducer> transducers;
    std::string body = SentenceFields(sentence);
    while (!body.empty()) {
        Transducer t;
        t.type = TakeUpToComma(body);
        t.value = TakeUpToComma(body);
        t.unit = TakeUpToComma(body);
        const size_t comma = body.find(',');
        if (comma == std::string::npos || comma == 0) {
            t.name = body;
            body.clear();
        } else {
            t.name = body.substr(0, comma);
            body.erase(0, comma + 1);
        }
        transducers.push_back(t);
    }
    return transducers;
}

// The value of an address character: "0".."9" 0 to 9, "A".."Z" 10 to 35,
// "a".."z" 36 to 61; -1 for any other.
int AddressValue(const std::string& address) {
    if (address.size() != 1) return -1;
    const char c = address[0];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 36;
    return -1;
}

// The leading whole number of a text (0 when there is none), kept within
// a range that leaves room for the address offset.
long LeadingNumber(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    constexpr long kLimit = 1000000000L;
    return value > kLimit ? kLimit : value < -kLimit ? -kLimit : value;
}

// The device offsets a transducer name by its own address; the relative id
// takes that offset off again.
long RelativeId(const std::string& name, int addressValue) { return LeadingNumber(name) - addressValue; }

std::string TransducerKey(const Transducer& t, const std::string& address) {
    const int addressValue = AddressValue(address);
    if (addressValue < 0) return t.type + t.name;
    return t.type + std::to_string(RelativeId(t.name, addressValue));
}

bool ChecksumOk(const std::string& sentence) {
    return sentence.size() >= 2 && KVComFile::VerifyNmeaChecksum(sentence, sentence.substr(sentence.size() - 2));
}

}  // namespace

int KVComFile::ClassifyXdr(const std::string& sentence) {
    bool seen[kXdrGroupCount] = {};
    for (const Transducer& t : XdrTransducers(sentence)) {
        const std::string key = TransducerKey(t, m_address);
        bool found = false;
        for (int g = 0; g < kXdrGroupCount && !found; ++g) {
            const KVComCommand* group = m_dictionary.FindByName(kXdrGroups[g]);
            if (group && group->GetProps().FindByName(key)) seen[g] = found = true;
        }
        if (!found && key == "C3" && m_dictionary.FindProp("XDRA", "G1")) seen[3] = true;
    }
    int kind = 0;
    int groups = 0;
    for (int g = 0; g < kXdrGroupCount; ++g) {
        if (!seen[g]) continue;
        ++groups;
        kind = g + 1;
    }
    if (groups > 1) kind = 6;
    Log(Format("XDR message =%d.", kind));
    return kind;
}

bool KVComFile::ParseXdr(const std::string& sentence) {
    if (!ChecksumOk(sentence)) return false;
    for (const Transducer& t : XdrTransducers(sentence)) {
        const std::string key = TransducerKey(t, m_address);
        bool stored = false;
        for (const char* name : kXdrGroups) {
            KVComProp* prop = m_dictionary.FindProp(name, key);
            if (!prop) continue;
            prop->SetValue(t.value, CHANGE_NONE);
            prop->SetValue2(t.unit);
            Log(std::string(name) + "==" + prop->GetID() + ":" + prop->GetDesc() + "=" + t.value + " " + t.unit);
            stored = true;
            break;
        }
        // A temperature transducer with the id 3 belongs to the analog inputs.
        if (!stored && key == "C3") {
            if (KVComProp* prop = m_dictionary.FindProp("XDRA", "G1")) {
                prop->SetValue(t.value, CHANGE_NONE);
                prop->SetValue2(t.unit);
            }
        }
    }
    return true;
}

bool KVComFile::ParseMwv(const std::string& sentence) {
    if (!ChecksumOk(sentence)) return false;
    std::string fields = SentenceFields(sentence);
    const std::string angle = TakeUpToComma(fields);
    TakeUpToComma(fields);  // the reference is not stored
    const std::string speed = TakeUpToComma(fields);
    const std::string status = fields;  // unit, comma and status
    const std::string unit = TakeUpToComma(fields);

    auto store = [&](const char* id, const std::string& value) -> KVComProp* {
        KVComProp* prop = m_dictionary.FindProp("MWV", id);
        if (prop) prop->SetValue(value, CHANGE_NONE);
        return prop;
    };
    store("A", angle);
    if (KVComProp* prop = store("S", speed)) prop->SetValue2(unit);
    store("SU", unit);
    store("T", status);
    return true;
}

KVComCommand* KVComFile::ParseXdrByType(const std::string& sentence) {
    if (!ChecksumOk(sentence)) return nullptr;
    const std::vector<Transducer> transducers = XdrTransducers(sentence);
    if (transducers.empty()) return nullptr;

    bool laterG = false;
    for (size_t i = 1; i < transducers.size(); ++i) laterG = laterG || transducers[i].type == "G";
    const std::string& type = transducers[0].type;
    const char* name = nullptr;
    if (type == "A" || type == "S")
        name = "XDRW";
    else if ((type == "C" && !laterG) || type == "H" || type == "P")
        name = "XDRP";
    else if (type == "R" || type == "V" || type == "Z")
        name = "XDRR";
    else if (type == "G" || type == "C")
        name = "XDRA";
    else if (type == "U")
        name = "XDRS";
    KVComCommand* group = name ? m_dictionary.FindByName(name) : nullptr;
    if (!group) return nullptr;
    if (m_composite && m_lastCode != "R0") return group;

    const int addressValue = AddressValue(m_address);
    bool firstTemperature = true;
    for (const Transducer& t : transducers) {
        std::string key = TransducerKey(t, m_address);
        // In the analog group the first temperature stands for the input "G" + (id - 2).
        if (group->GetName() == "XDRA" && t.type == "C" && firstTemperature) {
            firstTemperature = false;
            const long id = addressValue < 0 ? LeadingNumber(t.name) : RelativeId(t.name, addressValue);
            key = "G" + std::to_string(id - 2);
        }
        KVComProp* prop = group->GetProps().FindByName(key);
        if (!prop) continue;
        prop->SetValue(t.value, CHANGE_NONE);
        prop->SetValue2(t.unit);
        Log(t.type + "==" + prop->GetID() + ":" + prop->GetDesc() + "=" + t.value + " " + t.unit);
    }
    return group;
}

void KVComFile::DispatchPseudoCommand(const std::string& name) {
    if (const KVComCommand* command = m_dictionary.FindByName(name)) m_queue.DispatchReply(command->GetID(), name, 1);
}

void KVComFile::MessageInNmea(const std::string& sentence) {
    const std::string type = sentence.size() >= 6 ? sentence.substr(1, 5) : std::string();
    if (type == "WIXDR") {
        const int kind = ClassifyXdr(sentence);
        if (!m_composite && kind == 6) {
            Log("Skip composite message.");
            return;
        }
        if (!ParseXdr(sentence)) return;
        if (m_lastCode == "R0") {
            DispatchPseudoCommand("R0");
        } else if (kind == 6) {  // composite flag on
            for (const char* name : kXdrGroups) DispatchPseudoCommand(name);
            DispatchPseudoCommand("MWV");
            DispatchPseudoCommand("R0");
            Log("Composite auto message R0.");
        } else if (!m_composite && kind >= 1) {
            DispatchPseudoCommand(kXdrGroups[kind - 1]);
        }
    } else if (type == "WIMWV") {
        Log("Parse WIMWV");
        if (ParseMwv(sentence)) DispatchPseudoCommand("MWV");
    } else if (type == "WITXT") {
        Log(sentence);
    }
}
