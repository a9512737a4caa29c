// The engine's settings store on its dictionary, and the parameter
// selection test that decides which measurement parameters exist and are
// enabled in which message.
#include <algorithm>

#include "engine/KVComFile.h"

namespace {

// The character at a position of a text, '\0' outside it (also for a
// negative position), so a short or missing string selects nothing.
char CharAt(const std::string& text, int position) {
    if (position < 0 || position >= static_cast<int>(text.size())) return '\0';
    return text[static_cast<size_t>(position)];
}

bool IsOneOf(const std::string& code, std::initializer_list<const char*> codes) {
    return std::any_of(codes.begin(), codes.end(), [&](const char* c) { return code == c; });
}

// True when an absent sensor (its option character "0") hides the position
// of a data message of the code. Humidity (index 4) hides position 3, the
// relative humidity, as the message settings tie them.
bool IsHiddenBySensor(const std::string& code, const std::string& options, int position) {
    auto hidden = [&](int optionIndex, std::initializer_list<int> positions) {
        if (CharAt(options, optionIndex) != '0') return false;
        if (positions.size() == 0) return true;
        return std::find(positions.begin(), positions.end(), position) != positions.end();
    };
    if (IsOneOf(code, {"R1", "r1", "M1", "MC1"})) return hidden(0, {3, 4, 5}) || hidden(1, {0, 1, 2});
    if (IsOneOf(code, {"R2", "r2", "M2", "MC2"})) return hidden(2, {0}) || hidden(3, {1}) || hidden(4, {3});
    if (IsOneOf(code, {"R3", "r3", "M3", "MC3"})) return hidden(5, {0, 1, 2, 6}) || hidden(6, {3, 4, 5, 7});
    if (IsOneOf(code, {"R4", "r4", "M4", "MC4"})) return hidden(7, {});
    return false;
}

}  // namespace

void KVComFile::SetValue(const std::string& command, const std::string& propertyId, const std::string& value,
                         int mode) {
    m_dictionary.SetValue(command, propertyId, value, mode);
}

std::string KVComFile::GetValue(const std::string& command, const std::string& propertyId) {
    const KVComCommand* found = m_dictionary.FindByName(command);
    if (!found || !found->IsSupported()) return "";
    return m_dictionary.GetValue(command, propertyId);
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
    if (IsOneOf(code, {"MC1", "M1", "R1", "r1"})) return GetValue("WU", "R");
    if (IsOneOf(code, {"MC2", "M2", "R2", "r2"})) return GetValue("TU", "R");
    if (IsOneOf(code, {"MC3", "M3", "R3", "r3"})) return GetValue("RU", "R");
    if (IsOneOf(code, {"MC4", "M4", "R4", "r4"})) return GetValue("IU", "R");
    return GetValue(code, "R");
}

int KVComFile::IsParameterSelected(const std::string& code, int position, bool firstOnly) {
    const ParameterSelection selection = SelectionOfParameters(code);
    return selection.StateOf(code, position, firstOnly);
}

KVComFile::ParameterSelection KVComFile::SelectionOfParameters(const std::string& code) {
    ParameterSelection selection;
    selection.options = GetValue("XF", "f");
    if (selection.options.empty() || code == "XF") return selection;
    selection.selection = SelectionFor(code);
    if (selection.selection.empty()) selection.selection = "0000000000000000";
    return selection;
}

int KVComFile::ParameterSelection::StateOf(const std::string& code, int position, bool firstOnly) const {
    if (options.empty()) return 0;
    if (IsHiddenBySensor(code, options, position)) return 0;
    if (code == "XF") return CharAt(options, position) == '1' ? 1 : 0;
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
