/*
 * Judges whether what a file holds can go to the device, and words the reason when it cannot. The
 * file's text is checked first, for a refusal by the reader and then for a cut last line; its
 * values are checked after a transfer has been tried on the model. ModelTrial passes that transfer
 * through to the model and notes what each property held, and FindTriedValueFault then reads the
 * tried values back through the dictionary. That search has to run while the trial still lives,
 * because the trial's destructor puts the old values back.
 */
#include "conf/files/device_value_rules.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "conf/adjust/calibration_codes.h"
#include "conf/settings/DlgMessageSettings_rules.h"
#include "conf/view/view_values.h"
#include "engine/KVComFile.h"
#include "platform/regular_file.h"
#include "platform/text.h"

namespace {

// Bytes above 0x7F fail whether char is signed or not: as negative numbers they are below the
// blank, as positive ones above "~".
bool IsPrintable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// The length is counted without ampersands, so "01&10" counts as four characters.
bool IsBitString(const std::string& text, size_t minLength, size_t maxLength) {
    const std::string bits = RemoveAmpersands(text);
    return bits.size() >= minLength && bits.size() <= maxLength && bits.find_first_not_of("01") == std::string::npos;
}

// A sign, a blank or a decimal point makes the text no whole number, and so does empty text.
bool IsWholeNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The dictionary's choices of a property: the unit ids that are not empty.
std::vector<std::string> ChoicesOf(const KVComProp& prop) {
    std::vector<std::string> choices;
    for (int id = 1; id <= prop.GetUnits().GetCount(); ++id)
        if (const KVComUnit* unit = prop.GetUnits().FindByID(id); unit && !unit->GetID().empty())
            choices.push_back(unit->GetID());
    return choices;
}

// The list must not be empty: all_of holds for an empty list, and minmax_element would then give
// no element to read. With the choices "0", "1" and "5", the value "3" passes although it is not
// listed, and "6" does not.
bool IsOneOfTheChoices(const std::vector<std::string>& choices, const std::string& value) {
    if (std::all_of(choices.begin(), choices.end(), IsWholeNumber)) {
        // Nine digits at most keep the value within a 32-bit long, so std::stol cannot throw for
        // it.
        if (!IsWholeNumber(value) || value.size() > 9) return false;
        const auto number = [](const std::string& text) { return std::stol(text); };
        // Compared as numbers, since as text "10" would sort before "9".
        const auto [least, greatest] = std::minmax_element(
            choices.begin(), choices.end(), [&](const std::string& a, const std::string& b) { return number(a) < number(b); });
        return number(value) >= number(*least) && number(value) <= number(*greatest);
    }
    return std::find(choices.begin(), choices.end(), value) != choices.end();
}

std::string PlaceOf(const FileValueFault& fault) { return "[" + fault.section + "] " + fault.key; }

}  // namespace

bool IsValueTheDeviceCanTake(const std::string& command, const KVComProp& prop, const std::string& value,
                             const std::string& devicesValue) {
    const std::string& id = prop.GetID();
    if (!IsPrintable(value) || !IsSafeRequestValue(value)) return false;
    // Stands before the test for an empty value, so an empty serial number is judged by its form
    // too.
    if (command == "XF" && id == "n") return IsSerialNumberForm(value);
    if (value.empty()) return true;
    const bool selection = IsSelectionCommand(command) && id == "R", options = command == "XF" && id == "f";
    if (selection || options) {
        // With a device value of "0110" a four-character option string passes this test and
        // "01100" is refused; an empty device value leaves only the general length limits.
        const size_t own = RemoveAmpersands(devicesValue).size();
        if (own > 0 && RemoveAmpersands(value).size() != own) return false;
        return selection ? IsBitString(value, kSelectionLength, kSelectionLength) : IsBitString(value, 1, kSelectionLength);
    }
    // Choices take precedence: a property that has them is never measured against a number range.
    if (const std::vector<std::string> choices = ChoicesOf(prop); !choices.empty())
        return IsOneOfTheChoices(choices, value);
    if (const std::optional<DeviceNumberRange> range = DeviceNumberRangeOf(command, id)) {
        // Needed before strtod, which would read "12x" as 12 and text without a number as 0.
        if (!IsDecimalNumber(value)) return false;
        const double number = std::strtod(value.c_str(), nullptr);
        return number >= range->min && number <= range->max;
    }
    return true;
}

// --- Files -------------------------------------------------------------------

std::optional<FileValueFault> FindCutOffLine(const std::string& bytes) {
    const std::optional<plat::IniDocument::CutLine> cut = plat::IniDocument(bytes).CutLastLine();
    if (!cut) return std::nullopt;
    return FileValueFault{FileValueFault::CutOff, cut->section, cut->key};
}

std::optional<FileValueFault> FindCutOffLineOfFile(const std::string& path) {
    const std::optional<std::string> bytes = plat::ReadRegularFile(path, plat::kMaxIniFileSize);
    if (!bytes) return std::nullopt;
    return FindCutOffLine(*bytes);
}

std::optional<FileValueFault> FindRefusedFile(const std::string& path) {
    const plat::IniFault refusal = plat::CheckIniFile(path);
    if (!refusal) return std::nullopt;
    return FileValueFault{FileValueFault::Refused, "", "", refusal};
}

std::string RefusalReason(const plat::IniFault& refusal) {
    if (refusal.kind != plat::IniFault::NotIniText) return plat::IniFaultText(refusal);
    const auto flaw = static_cast<plat::IniDocument::Flaw>(refusal.error);
    return plat::IniFlawText(flaw) + (flaw == plat::IniDocument::CrAlone ? ", not in LF or CR LF" : "");
}

// The refusal is looked for first because the cut-line check returns nothing for a file it cannot
// read, which alone would pass for no fault.
std::optional<FileValueFault> FindFileFault(const std::string& path) {
    if (std::optional<FileValueFault> refused = FindRefusedFile(path)) return refused;
    return FindCutOffLineOfFile(path);
}

std::string FileValueFaultReason(const FileValueFault& fault) {
    switch (fault.kind) {
    case FileValueFault::Refused: return RefusalReason(fault.refusal);
    case FileValueFault::CutOff:
        return fault.key.empty() ? "its last line is cut off" : "its line of " + PlaceOf(fault) + " is cut off";
    case FileValueFault::BadValue: return "the device cannot take its value of " + PlaceOf(fault);
    case FileValueFault::Utf8Key: return "its key " + PlaceOf(fault) + " is written in UTF-8, not in Windows-1252";
    default: return {};
    }
}

std::string FileValueFaultText(const std::string& kind, const std::string& path, const std::string& action,
                               const std::string& reason) {
    return "The " + kind + " " + plat::ShownPath(path) + " cannot be " + action + ": " + reason +
           ".\nNothing of it is written to the device.";
}

// --- Trying a transfer ---------------------------------------------------------

ModelTrial::~ModelTrial() {
    // Values were set through the model but are put back through the dictionary, so both must
    // belong to the same engine and outlive the trial. The state is set after the value, so the
    // noted state is the one that remains.
    for (auto it = m_touched.rbegin(); it != m_touched.rend(); ++it)
        if (KVComProp* prop = m_dictionary.FindProp(it->command, it->propertyId)) {
            prop->SetValue(it->before, CHANGE_NONE);
            prop->SetState(it->state);
        }
}

void ModelTrial::SetValue(const std::string& command, const std::string& propertyId, const std::string& value,
                          int mode) {
    const KVComProp* prop = m_dictionary.FindProp(command, propertyId);
    if (!prop) return;
    // Only the first set of a property is noted: if it goes from "1" to "2" and then "3", the note
    // keeps "1", which is what the destructor must restore.
    const bool noted = std::any_of(m_touched.begin(), m_touched.end(), [&](const Touched& t) {
        return t.command == command && t.propertyId == propertyId;
    });
    if (!noted) m_touched.push_back({command, propertyId, prop->GetValue(), prop->GetState()});
    m_model.SetValue(command, propertyId, value, mode);
}

// Reads the model itself, so a transfer sees the values it has already set during the trial.
std::string ModelTrial::GetValue(const std::string& command, const std::string& propertyId) {
    return m_model.GetValue(command, propertyId);
}

FileValueFault FindTriedValueFault(const ModelTrial& trial, const CKVComList& dictionary, const FilePlaceOf& placeOf) {
    for (const ModelTrial::Touched& touched : trial.TouchedProperties()) {
        const KVComCommand* command = dictionary.FindByName(touched.command);
        const KVComProp* prop = command ? command->GetProps().FindByName(touched.propertyId) : nullptr;
        // The property holds the tried value by now, while the noted earlier one serves as the
        // device's own for the length comparison.
        if (!prop || IsValueTheDeviceCanTake(touched.command, *prop, prop->GetValue(), touched.before)) continue;
        const auto [section, key] = placeOf(*command, *prop);
        return {FileValueFault::BadValue, section, key};
    }
    return {};
}
