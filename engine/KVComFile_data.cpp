// Data messages: the composite message R0 (r0), spread into the per-sensor
// data commands, and the SDI-12 data answers, spread into the measurement
// commands MC1 to MC4. The per-sensor messages R1 to R5 are settings
// answers in form and are stored by UpdateSettings.
#include <cctype>

#include "engine/KVComFile.h"

namespace {

// Stores a data value with change mode 0, as a data command's (DataValueOf)
// when the command is one.
void StoreDataValue(const KVComCommand& command, KVComProp& prop, const std::string& value) {
    if (command.GetType() != CMD_TYPE_DATA) {
        prop.SetValue(value, CHANGE_NONE);
        return;
    }
    std::string unit;
    prop.SetValue(DataValueOf(value, unit), CHANGE_NONE);
    prop.SetValue2(unit);
}

// The values of an SDI-12 data answer: the address, then values that each
// begin with their sign, as "0+12.3-4.5+7". Positive values come out
// without sign, negative ones with "-".
class SdiValueReader {
public:
    explicit SdiValueReader(const std::string& answer) {
        if (answer.size() >= 2) m_sign = answer[1];
        if (answer.size() > 2) m_rest = answer.substr(2);
    }
    // The next value; after the last one Done() is true.
    std::string Next() {
        const size_t separator = m_rest.find_first_of("+-");
        std::string value(1, m_sign);
        value += m_rest.substr(0, separator);
        if (separator == std::string::npos) {
            m_rest.clear();
            m_done = true;
        } else {
            m_sign = m_rest[separator];
            m_rest.erase(0, separator + 1);
        }
        if (!value.empty() && value[0] == '+') value.erase(0, 1);
        return value;
    }
    bool Done() const { return m_done; }

private:
    char m_sign = '+';
    std::string m_rest;
    bool m_done = false;
};

}  // namespace

std::string DataValueOf(const std::string& value, std::string& value2) {
    if (value.empty()) {
        value2.clear();
        return value;
    }
    const char last = value.back();
    value2 = std::string(1, last);
    return last >= '0' && last <= '9' ? value : value.substr(0, value.size() - 1);
}

std::string TakeUpToComma(std::string& rest) {
    const size_t comma = rest.find(',');
    std::string field = rest.substr(0, comma);
    rest.erase(0, comma == std::string::npos ? std::string::npos : comma + 1);
    return field;
}

AssignmentList SplitAssignmentList(const std::string& line) {
    AssignmentList list;
    std::string text = line;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();

    const size_t comma = text.find(',');
    if (comma == 0) {
        list.malformed = true;
        return list;
    }
    if (text.size() > 1) list.code = text.substr(1, comma == std::string::npos ? std::string::npos : comma - 1);
    if (comma == std::string::npos) return list;

    std::string rest = text.substr(comma + 1);
    while (!rest.empty()) {
        const std::string item = TakeUpToComma(rest);
        if (item.empty()) {
            list.malformed = true;
            break;
        }
        if (item.size() == 1) continue;
        const size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0) {
            list.malformed = true;
            break;
        }
        list.items.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    }
    return list;
}

bool KVComFile::ParseCompositeMessage(const std::string& line, std::string& answeredCode, int& commandId,
                                      bool& allConfirmed) {
    commandId = 0;
    allConfirmed = false;
    const AssignmentList list = SplitAssignmentList(line);
    if (list.code.empty()) return false;
    answeredCode = list.code;
    allConfirmed = true;
    const KVComCommand* composite = m_dictionary.FindByName(list.code);
    if (!composite) return false;
    commandId = composite->GetID();

    // The supervisor's fields (R5) come in the composite message too.
    static const char* const kPlain[] = {"R1", "R2", "R3", "R4", "R5"};
    static const char* const kCrc[] = {"r1", "r2", "r3", "r4", "r5"};
    const char* const* sensors = list.code == "R0" ? kPlain : kCrc;
    for (const auto& [propertyId, value] : list.items) {
        for (int i = 0; i < 5; ++i) {
            KVComCommand* sensor = m_dictionary.FindByName(sensors[i]);
            KVComProp* prop = sensor ? sensor->GetProps().FindByName(propertyId) : nullptr;
            if (!prop) continue;
            StoreDataValue(*sensor, *prop, value);
            break;
        }
    }
    return !list.malformed;
}

void KVComFile::EndMeasurementCount() {
    m_dataRequestIndex = 0;
    m_consumedValues = 0;
}

bool KVComFile::ParseSdiData(const std::string& answer, const std::string& key, int& commandId) {
    int taken = m_consumedValues;
    KVComCommand* command = m_dictionary.FindByName(key);
    commandId = 0;
    if (!command) return true;
    if (answer.size() <= 1) {  // the address alone: no values
        EndMeasurementCount();
        return true;
    }
    commandId = command->GetID();

    SdiValueReader values(answer);
    CKVPropList& props = command->GetProps();
    int passed = 0;
    for (int id = 1; id <= props.GetCounter() && !values.Done(); ++id) {
        KVComProp* prop = props.FindByID(id);
        if (!prop) continue;
        if (prop->GetID() == "Lw") {
            prop->SetValue(GetValue("MC4", "Tr"), CHANGE_NONE);
            continue;
        }
        if (passed < m_consumedValues) {  // filled by an earlier data answer
            ++passed;
            continue;
        }
        if (IsParameterSelected(key, prop->GetPos() - 1, true) != 0) prop->SetValue(values.Next(), CHANGE_NONE);
        ++taken;
    }

    if (m_protocol == "R") {  // a continuous measurement brings all its values at once
        EndMeasurementCount();
        return true;
    }
    if (taken == command->GetPropCount() && taken < m_announcedValues) {
        m_consumedValues = m_announcedValues;  // the rest of the announced values is fetched and ignored
        return false;
    }
    if (taken < m_announcedValues) {
        m_consumedValues = taken;
        return false;
    }
    EndMeasurementCount();
    return true;
}

bool KVComFile::ParseSdiCompositeData(const std::string& answer, const std::string& key, int& commandId) {
    int taken = m_consumedValues;
    const KVComCommand* command = m_dictionary.FindByName(key);
    commandId = 0;
    if (!command) return true;
    if (answer.size() <= 1) {
        EndMeasurementCount();
        return true;
    }
    commandId = command->GetID();

    SdiValueReader values(answer);
    int passedSelected = 0;
    for (int number = 1; number <= 4; ++number) {
        const std::string code = "MC" + std::to_string(number);
        KVComCommand* measurement = m_dictionary.FindByName(code);
        if (!measurement) continue;
        CKVPropList& props = measurement->GetProps();
        for (int id = 1; id <= props.GetCounter(); ++id) {
            KVComProp* prop = props.FindByID(id);
            if (!prop) continue;
            if (prop->GetID() == "Lw") {
                prop->SetValue(GetValue("MC4", "Tr"), CHANGE_NONE);
            } else if (values.Done() || IsParameterSelected(code, prop->GetPos() - 1, false) < 2) {
                prop->SetValue("Missing", CHANGE_NONE);
            } else if (passedSelected < m_consumedValues) {
                ++passedSelected;
            } else {
                prop->SetValue(values.Next(), CHANGE_NONE);
                ++taken;
            }
        }
    }

    if (m_protocol == "R" || taken >= m_announcedValues) {
        EndMeasurementCount();
        return true;
    }
    m_consumedValues = taken;
    return false;
}
