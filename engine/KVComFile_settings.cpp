// The engine's settings store on its dictionary, and the parameter
// selection test that decides which measurement parameters exist and are
// enabled in which message.
#include <algorithm>
#include <string_view>

#include "engine/KVComFile.h"

namespace {

// The character at a position of a text, '\0' outside it (also for a
// negative position), so a short or missing string selects nothing.
char CharAt(const std::string& text, int position) {
    if (position < 0 || position >= static_cast<int>(text.size())) return '\0';
    return text[static_cast<size_t>(position)];
}

// The sensor whose selection a data code takes (1 wind, 2 PTU, 3
// precipitation, 4 analog inputs: R1, r1, M1, MC1 ... R4, r4, M4, MC4), 0 for
// any other code. Found once a selection, not again for each position: the
// tick and the toolbar ask for the data codes' states many times a second.
int SensorOfCode(const std::string& code) {
    const size_t n = code.size();
    if (n < 2 || n > 3) return 0;
    const char digit = code[n - 1];
    if (digit < '1' || digit > '4') return 0;
    const std::string_view head(code.data(), n - 1);
    return head == "R" || head == "r" || head == "M" || head == "MC" ? digit - '0' : 0;
}

// True when an absent sensor (its option character "0") hides the position
// of a data message of the sensor. Humidity (index 4) hides position 3, the
// relative humidity, as the message settings tie them.
bool IsHiddenBySensor(int sensor, const std::string& options, int position) {
    auto hidden = [&](int optionIndex, std::initializer_list<int> positions) {
        if (CharAt(options, optionIndex) != '0') return false;
        if (positions.size() == 0) return true;
        return std::find(positions.begin(), positions.end(), position) != positions.end();
    };
    switch (sensor) {
    case 1: return hidden(0, {3, 4, 5}) || hidden(1, {0, 1, 2});
    case 2: return hidden(2, {0}) || hidden(3, {1}) || hidden(4, {3});
    case 3: return hidden(5, {0, 1, 2, 6}) || hidden(6, {3, 4, 5, 7});
    case 4: return hidden(7, {});
    default: return false;
    }
}

}  // namespace

void KVComFile::SetValue(const std::string& command, const std::string& propertyId, const std::string& value,
                         int mode) {
    m_dictionary.SetValue(command, propertyId, value, mode);
}

std::string KVComFile::GetValue(const std::string& command, const std::string& propertyId) {
    const KVComCommand* found = m_dictionary.FindByName(command);
    if (!found || !found->IsSupported()) return "";
    const KVComProp* prop = found->GetProps().FindByName(propertyId);
    return prop ? prop->GetValue() : "#";
}

std::string KVComFile::GetValue2(const std::string& command, const std::string& propertyId) const {
    return m_dictionary.GetValue2(command, propertyId);
}

std::string KVComFile::GetValueNoLast(const std::string& command, const std::string& propertyId) const {
    return m_dictionary.GetValueNoLast(command, propertyId);
}

std::string KVComFile::GetUnitDesc(const std::string& command, const std::string& propertyId) {
    const KVComCommand* found = m_dictionary.FindByName(command);
    if (!found || !found->IsSupported()) return "";
    const KVComProp* prop = found->GetProps().FindByName(propertyId);
    if (!prop) return "";
    const CKVUnitList& units = prop->GetUnits();
    for (int id = 1; id <= units.GetCount(); ++id) {
        const KVComUnit* unit = units.FindByID(id);
        if (unit && unit->GetID() == prop->GetValue()) return unit->GetDesc();
    }
    return "";
}

// The command whose "R" value holds the selection of a code. The CRC data
// codes take the selection of their sensor like the plain ones.
std::string KVComFile::SelectionFor(const std::string& code) {
    static const std::string kSensorSettings[] = {"WU", "TU", "RU", "IU"};
    const int sensor = SensorOfCode(code);
    return GetValue(sensor > 0 ? kSensorSettings[sensor - 1] : code, "R");
}

int KVComFile::IsParameterSelected(const std::string& code, int position, bool firstOnly) {
    return SelectionOfParameters(code).StateOf(position, firstOnly);
}

KVComFile::ParameterSelection KVComFile::SelectionOfParameters(const std::string& code) {
    ParameterSelection selection;
    selection.options = GetValue("XF", "f");
    selection.ofOptions = code == "XF";
    if (selection.options.empty() || selection.ofOptions) return selection;
    selection.sensor = SensorOfCode(code);
    selection.selection = SelectionFor(code);
    if (selection.selection.empty()) selection.selection = "0000000000000000";
    return selection;
}

int KVComFile::ParameterSelection::StateOf(int position, bool firstOnly) const {
    if (options.empty()) return 0;
    if (IsHiddenBySensor(sensor, options, position)) return 0;
    if (ofOptions) return CharAt(options, position) == '1' ? 1 : 0;
    int result = CharAt(selection, position) == '1' ? 1 : 0;
    if (firstOnly) return result;
    if (position >= 0 && CharAt(selection, position + 8) == '1') result += 2;
    return result;
}

void KVComFile::MarkAvailability(const std::string& code) {
    std::string selection;
    if (code == "R1" || code == "MC1")
        selection = GetValue("WU", "R");
    else if (code == "R2")
        selection = GetValue("TU", "R");
    else if (code == "R3")
        selection = GetValue("RU", "R");
    else if (code == "R4")
        selection = GetValue("IU", "R");
    selection.erase(std::remove(selection.begin(), selection.end(), '&'), selection.end());
    if (selection.empty()) selection = "0000000000000000";

    auto digit = [&](int position) {
        const char c = CharAt(selection, position);
        return c >= '0' && c <= '9' ? c - '0' : 0;
    };
    KVComCommand* command = m_dictionary.FindByName(code);
    if (!command) return;
    CKVPropList& props = command->GetProps();
    for (int id = 1; id <= props.GetCounter(); ++id) {
        KVComProp* prop = props.FindByID(id);
        if (!prop) continue;
        const int pos = prop->GetPos();
        if (pos < 1 || pos > 8) continue;  // no place in the selection: left alone
        prop->SetAvailability(digit(pos - 1) + 2 * digit(pos - 1 + 8));
    }
}
