/*
 * Holds, per menu command, the steps to run around its dialog, and the rules for putting back
 * device settings that a test window changes. KeepTestSettingsOf records the values together with
 * the device's serial, and PlanTestSettingsRestore later compares them with the current ones and
 * returns only the requests still needed. The protocol letter takes its own path through
 * RememberedProtocol, because the device may already be in test mode when the values are recorded.
 * All functions are pure: the caller runs the steps and sends the requests.
 */
#include "conf/view/view_dialog_commands.h"

#include <algorithm>

namespace {

using S = DialogStep;

// The test and adjustment windows put their test settings back as they
// close (or the view does, when the link was lost): the refresh after them
// shows the device's values, not those of the test.
const DialogCommandPlan kPlans[] = {
    {32772, {S::CancelPolls}, {S::Replan}},  // connection setup
    {32784, {S::CancelPolls}, {S::RefreshPanels, S::WakeSdi, S::ClearValues, S::Replan, S::UpdateStatusPanes}},  // device
    {32785, {S::CancelPolls}, {S::ShowSensorIntervals, S::RefreshPanels, S::WakeSdi, S::Replan}},  // sensors
    {32786, {S::CancelPolls, S::RememberMode, S::KeepTestSettings},
     {S::EndTestSettings, S::RestoreTestMode, S::ShowAnalogInterval, S::ReadAgainIF, S::RefreshPanels, S::WakeSdi, S::Replan,
      S::UpdateStatusPanes}},  // analog inputs
    {32821, {S::CancelPolls}, {S::RefreshPanels, S::WakeSdi, S::Replan}},  // messages
    {32793, {S::CancelPolls, S::RememberMode, S::KeepTestSettings},
     {S::EndTestSettings, S::RestoreMode, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // test monitor
    {32794, {S::RememberMode, S::KeepTestSettings},
     {S::EndTestSettings, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // its PTU page
    {32795, {S::CancelPolls, S::RememberMode, S::KeepTestSettings},
     {S::EndTestSettings, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // its AD page
    {32787, {S::CancelPolls, S::RememberMode, S::KeepTestSettings},
     {S::EndTestSettings, S::RestoreTestMode, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // wind
    {32788, {S::CancelPolls, S::RememberMode, S::KeepTestSettings},
     {S::EndTestSettings, S::RestoreTestMode, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // precipitation
    {32810, {S::CancelPolls, S::RememberMode, S::KeepTestSettings, S::WakeSdi},
     {S::EndTestSettings, S::RestoreTestMode, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // voltage references
    {32803, {S::CancelPolls, S::RememberMode}, {S::WakeSdi, S::Replan}},  // calibration date
    {32790, {S::CancelPolls},
     {S::ReadAgainXUSUOnOk, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // factory configurations
    {32832, {S::CancelPolls, S::ManagerOpen},
     {S::ReadAgainXU, S::ManagerClosed, S::RefreshPanels, S::WakeSdi, S::Replan}},  // factory manager
    {32806, {S::CancelPolls, S::FirmwareOpen}, {S::FirmwareClosed}},              // firmware update
};

// An object of its own, because TestSettingsChangedBy returns a reference that has to outlive the
// call.
const std::vector<SettingAddress> kNoTestSettings;
// The test monitor's pages: the voltage page's supervisor message and
// interval and "P", the PTU and AD pages' intervals and test bits.
const std::vector<SettingAddress> kMonitorSettings = {{"SU", "R"}, {"SU", "I"}, {"TU", "I"}, {"IU", "I"},
                                                      {"XU", "T"}, {"XU", "M"}};
// The order of a list sets the order of the restoring requests. XU stands last in each list that
// names it, so the mode is put back after the other settings.
const std::vector<SettingAddress> kWindSettings = {{"WF", "l"}, {"WF", "t"}, {"WU", "A"},
                                                   {"WU", "I"}, {"XU", "T"}, {"XU", "M"}};
const std::vector<SettingAddress> kRainSettings = {{"RF", "d"}, {"RF", "f"}, {"XU", "T"}, {"XU", "M"}};
// Unlike the other test lists, this one leaves out XU's "T".
const std::vector<SettingAddress> kHeatSettings = {{"TU", "T"}, {"TU", "I"}, {"TU", "R"},
                                                   {"SU", "I"}, {"SU", "R"}, {"XU", "M"}};
// The voltage references and the analog inputs settings: their test mode.
const std::vector<SettingAddress> kTestModeSettings = {{"XU", "T"}, {"XU", "M"}};

}  // namespace

// The pointer leads into a constant table and stays valid for the program's life. It is null for a
// command without a row, so callers must check it.
const DialogCommandPlan* FindDialogCommandPlan(int command) {
    for (const DialogCommandPlan& plan : kPlans)
        if (plan.command == command) return &plan;
    return nullptr;
}

// Letter "T" is the test mode itself and must not be recorded as the mode to return to. With "P"
// remembered, letter "T" gives "P" again, while letter "S" gives "S". With the link down the
// memory is emptied.
std::string RememberedProtocol(bool connected, const std::string& letter, const std::string& remembered) {
    if (!connected) return "";
    return letter == "T" ? remembered : letter;
}

// Nothing means that no mode is to be written, either because the link is down or because none was
// remembered.
std::optional<std::string> ModeToRestore(bool connected, const std::string& remembered) {
    if (!connected || remembered.empty()) return std::nullopt;
    return remembered;
}

const std::vector<SettingAddress>& TestSettingsChangedBy(int command) {
    switch (command) {
    case 32793:
    case 32794:
    case 32795: return kMonitorSettings;
    case 32787: return kWindSettings;
    case 32788: return kRainSettings;
    case 32789: return kHeatSettings;
    case 32786:
    case 32810: return kTestModeSettings;
    default: return kNoTestSettings;
    }
}

// The serial ties the values to one device, so that they are not written to another one connected
// later.
TestSettings KeepTestSettingsOf(int command, const std::string& serial, const std::string& rememberedLetter,
                                const ViewEngineValues::Getter& value) {
    TestSettings kept{serial, {}};
    for (const SettingAddress& a : TestSettingsChangedBy(command)) {
        const bool letter = std::string(a.command) == "XU" && std::string(a.property) == "M";
        // Without a remembered letter the mode is left out altogether, so a restore cannot write
        // an empty protocol.
        if (letter && rememberedLetter.empty()) continue;
        // The letter comes from the remembered one and not from the getter, which might return the
        // test mode.
        kept.values.push_back({a.command, a.property, letter ? rememberedLetter : value(a.command, a.property)});
    }
    return kept;
}

// No result means another serial, while an empty list means the same device with nothing left to
// restore; callers must tell the two apart. Example: kept are WU A=3, WU I=5 and XU M=P, and the
// current values are 3, 1 and T. The plan is then WU with I=5, followed by XU with M=P.
std::optional<std::vector<SettingsRequest>> PlanTestSettingsRestore(const TestSettings& kept, const std::string& serial,
                                                                    const ViewEngineValues::Getter& value) {
    if (serial != kept.serial) return std::nullopt;
    std::vector<SettingsRequest> requests;
    for (const SettingValue& v : kept.values) {
        if (value(v.command, v.property) == v.value) continue;
        // Values of one command are gathered into one request, so the device gets a single write
        // for them.
        auto it = std::find_if(requests.begin(), requests.end(),
                               [&](const SettingsRequest& r) { return r.command == v.command; });
        // insert may move the whole vector, so the iterator has to be taken from its result.
        if (it == requests.end()) it = requests.insert(requests.end(), {v.command, {}});
        it->values.push_back({v.property, v.value});
    }
    return requests;
}

std::string SendTextWarning(const std::string& text) {
    // 32 bytes give no warning, 33 do. The \xE4 escapes are single Latin-1 bytes; an escape runs
    // on over following hex digits, so a letter from a to f straight after one would change the
    // character.
    return text.size() > 32 ? "L\xE4het\xE4t juuri liian pitk\xE4n komennon (max 32)" : "";
}
