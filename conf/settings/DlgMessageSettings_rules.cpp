/*
 * Translates between 16-character selection strings and check box states, without touching a
 * window. One table ties each measured parameter to its two boxes, their two string positions and
 * the option character that governs it; the other functions look boxes up there.
 * FillSelectionBoxes goes from strings to boxes, TakeSelection goes back, and the enabled flag
 * links them: a disabled box never alters the string. Ampersands are removed before any position
 * is used.
 */
#include "conf/settings/DlgMessageSettings_rules.h"

#include "conf/settings/DlgConventions.h"

namespace {

constexpr int kTemplateId = 192;
constexpr int kOkButton = 1625;
constexpr int kDefaultsButton = 1565;
constexpr int kHiddenOkButton = 1;
constexpr int kCancelButton = 2;
constexpr int kGroupBoxes[] = {1430, 1431, 1432, 1433, 1434, 1435};
// Counted from 0, after the ampersands have been removed.
constexpr int kSupervisorOptionCharacter = 14;

// Indexing the panel adds a box that is not in it yet. With `clear` false the checks stay as they
// are.
void SetBoxes(SelectionPanel& panel, const std::string& command, bool clear, bool enable) {
    for (const SelectionBox& b : BoxesOf(command)) {
        CheckBoxState& state = panel[b.box];
        if (clear) state.checked = false;
        state.enabled = enable;
    }
}

}  // namespace

// Each row holds the command, label, own position and box, composite position and box, and option
// character. The composite position is the own one plus 8: "Speed average" has character 4 for box
// 1073 and 12 for box 1200. A new row must keep both positions below 16 and use box ids no other
// row has.
const std::array<MessageParameter, kMessageParameterCount>& MessageParameters() {
    static const std::array<MessageParameter, kMessageParameterCount> table = {{
        {"WU", "Direction minimum", 0, 1062, 8, 1194, 1},
        {"WU", "Direction average", 1, 1066, 9, 1195, 1},
        {"WU", "Direction maximum", 2, 1069, 10, 1197, 1},
        {"WU", "Speed minimum", 3, 1071, 11, 1198, 0},
        {"WU", "Speed average", 4, 1073, 12, 1200, 0},
        {"WU", "Speed maximum", 5, 1074, 13, 1201, 0},
        {"TU", "Barometric pressure", 0, 1104, 8, 1203, 2},
        {"TU", "Air temperature", 1, 1116, 9, 1204, 3},
        {"TU", "Pressure ref. temp", 2, 1123, 10, 1206, 3},
        {"TU", "Relative humidity", 3, 1129, 11, 1207, 4},
        {"RU", "Rain accumulation", 0, 1142, 8, 1209, 5},
        {"RU", "Rain duration", 1, 1148, 9, 1210, 5},
        {"RU", "Rain intensity", 2, 1154, 10, 1212, 5},
        {"RU", "Hail accumulation", 3, 1158, 11, 1214, 6},
        {"RU", "Hail duration", 4, 1163, 12, 1216, 6},
        {"RU", "Hail intensity", 5, 1168, 13, 1218, 6},
        {"RU", "Rain peak", 6, 1155, 14, 1213, 5},
        {"RU", "Hail peak", 7, 1156, 15, 1219, 6},
        {"IU", "Aux. temperature", 0, 1178, 8, 1222, 7},
        {"IU", "Aux. rain", 1, 1183, 9, 1226, 7},
        {"IU", "Aux. level", 2, 1181, 10, 1224, 7},
        {"IU", "Solar radiation", 3, 1176, 11, 1220, 7},
        {"IU", "Aux. pt1000 resistance", 4, 1179, 12, 1223, kNoOptionCharacter},
        {"SU", "Heating temp.", 0, 1192, 8, 1235, kSupervisorOption},
        {"SU", "Heating voltage", 1, 1188, 9, 1230, kSupervisorOption},
        {"SU", "Supply voltage", 2, 1190, 10, 1233, kSupervisorOption},
        {"SU", "3.5 V reference", 3, 1186, 11, 1228, kSupervisorOption},
        {"SU", "Info", 4, 1189, 12, 1231, kSupervisorOption},
    }};
    return table;
}

// The number is the notify id its request is sent under, and the order here is the order of
// sending.
const std::array<SelectionCommand, 5>& SelectionCommands() {
    static const std::array<SelectionCommand, 5> commands = {{{"WU", 1}, {"TU", 2}, {"RU", 3}, {"IU", 4}, {"SU", 5}}};
    return commands;
}

bool IsSelectionCommand(const std::string& name) {
    for (const SelectionCommand& c : SelectionCommands())
        if (name == c.command) return true;
    return false;
}

// The boxes of the command's own message come first, then those of the composite message. An
// unknown command gives an empty list.
std::vector<SelectionBox> BoxesOf(const std::string& command) {
    std::vector<SelectionBox> boxes;
    for (const MessageParameter& p : MessageParameters())
        if (command == p.command) boxes.push_back({p.ownBox, p.ownPosition});
    for (const MessageParameter& p : MessageParameters())
        if (command == p.command) boxes.push_back({p.compositeBox, p.compositePosition});
    return boxes;
}

std::vector<int> AllSelectionBoxes() {
    std::vector<int> boxes;
    for (const MessageParameter& p : MessageParameters()) {
        boxes.push_back(p.ownBox);
        boxes.push_back(p.compositeBox);
    }
    return boxes;
}

const std::array<int, 10>& AnalogBoxes() {
    static const std::array<int, 10> boxes = {1224, 1226, 1222, 1220, 1223, 1181, 1183, 1178, 1176, 1179};
    return boxes;
}

// An ampersand would shift all later positions: in "11111100&11111100" the first composite
// character is at 9, and at 8, where the table expects it, only after the removal.
std::string RemoveAmpersands(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '&') out += c;
    return out;
}

bool IsUsableSelection(const std::string& selection) {
    return static_cast<int>(selection.size()) >= kSelectionLength;
}

// Outside the text the result is '\0', which equals neither '0' nor '1'. A short option string
// therefore switches nothing off.
char CharAt(const std::string& text, int pos) {
    return pos >= 0 && pos < static_cast<int>(text.size()) ? text[static_cast<size_t>(pos)] : '\0';
}

void FillSelectionBoxes(SelectionPanel& panel, const SelectionTexts& selections, const std::string& optionString) {
    bool supervisorUsable = true;
    for (const SelectionCommand& c : SelectionCommands()) {
        const auto it = selections.find(c.command);
        // A command without an entry, or with an empty optional, leaves its boxes as they were.
        if (it == selections.end() || !it->second) continue;
        const std::string selection = RemoveAmpersands(*it->second);
        if (!IsUsableSelection(selection)) {
            SetBoxes(panel, c.command, true, false);
            if (std::string(c.command) == "SU") supervisorUsable = false;
            continue;
        }
        // Only the check is set; a usable string does not enable a box that was disabled before.
        for (const SelectionBox& b : BoxesOf(c.command)) panel[b.box].checked = CharAt(selection, b.position) == '1';
    }

    const std::string options = RemoveAmpersands(optionString);
    // Runs after the selections so that a missing option wins over a '1' in the string. With '0'
    // at character 2 only "Barometric pressure" is hit: boxes 1104 and 1203 are cleared and
    // disabled.
    for (int option = 0; option <= 7; ++option) {
        if (CharAt(options, option) != '0') continue;
        for (const MessageParameter& p : MessageParameters()) {
            if (p.option != option) continue;
            panel[p.ownBox] = {false, false};
            panel[p.compositeBox] = {false, false};
        }
    }
    // Enables the "SU" boxes but leaves their checks alone. Without the supervisorUsable test it
    // would enable again the boxes just disabled for a short string.
    if (CharAt(options, kSupervisorOptionCharacter) == '0' && supervisorUsable)
        for (const SelectionBox& b : BoxesOf("SU")) panel[b.box].enabled = true;
}

void EnableAnalogBoxes(SelectionPanel& panel, bool enable, const std::string& optionString) {
    const std::string options = RemoveAmpersands(optionString);
    for (const MessageParameter& p : MessageParameters()) {
        if (std::string(p.command) != "IU") continue;
        // A row with a negative option has no governing character and follows `enable` alone.
        const bool absent = p.option >= 0 && CharAt(options, p.option) == '0';
        panel[p.ownBox].enabled = enable && !absent;
        panel[p.compositeBox].enabled = enable && !absent;
    }
}

// Any mode other than "L", the empty text included, gives the temperature label.
std::string AuxTemperatureText(const std::string& auxTemperatureMode) {
    return auxTemperatureMode == "L" ? "Leaf wetness" : "Aux. temperature";
}

char CheckChar(bool checked) { return checked ? '1' : '0'; }

std::optional<std::string> TakeSelection(const SelectionPanel& panel, const std::string& command,
                                         const std::string& selection) {
    std::string rebuilt = RemoveAmpersands(selection);
    // The length test has to come first, because the loop indexes positions up to 15 without a
    // check of its own.
    if (!IsUsableSelection(rebuilt)) return std::nullopt;
    bool changed = false;
    for (const SelectionBox& b : BoxesOf(command)) {
        const auto it = panel.find(b.box);
        // The device's character stays for a disabled box, even where the fill cleared its check.
        // Positions without a box, such as 6 and 7 of "WU", are kept as well.
        if (it == panel.end() || !it->second.enabled) continue;
        const char c = CheckChar(it->second.checked);
        char& old = rebuilt[static_cast<size_t>(b.position)];
        // Unchecking 1069 (position 2) turns "1111110011111100" into "1101110011111100". Removed
        // ampersands alone do not count as a change.
        if (old != c) changed = true;
        old = c;
    }
    if (!changed) return std::nullopt;
    return rebuilt;
}

const plat::DWORD* MessageSettingsHelpTable() {
    // Static, so the pointer returned below stays valid after the call; the list is built once, on
    // the first one.
    static const std::vector<plat::DWORD> table = [] {
        std::vector<plat::DWORD> t;
        auto add = [&t](int control, plat::DWORD topic) {
            t.push_back(static_cast<plat::DWORD>(control));
            t.push_back(topic);
        };
        for (int group : kGroupBoxes) add(group, HelpTopicId(kTemplateId, group));
        for (const MessageParameter& p : MessageParameters()) {
            if (p.ownBox == 1179) continue;  // "Aux. pt1000 resistance": no topic in either column
            add(p.ownBox, HelpTopicId(kTemplateId, p.ownBox));
            add(p.compositeBox, HelpTopicId(kTemplateId, p.compositeBox));
        }
        add(kOkButton, kHelpTopicOk);
        add(kHiddenOkButton, kHelpTopicOk);
        add(kCancelButton, kHelpTopicCancel);
        add(kDefaultsButton, kHelpTopicDefaults);
        // The zero pair ends the table. The caller gets a bare pointer without a length, so it has
        // to stay last.
        add(0, 0);
        return t;
    }();
    return table.data();
}
