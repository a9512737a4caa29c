// The rules of the message settings dialog (CDlgMessageSettings), free of
// any window: which check box stands for which character of which parameter
// selection string, how the boxes are filled from the selection strings and
// the factory option string, and how the strings are rebuilt from the boxes.
//
// A selection string ("WU", "TU", "RU", "IU", "SU" property "R") has 16
// characters "0" or "1": character p (0 to 7) selects parameter p in the
// command's own message, character 8 + p the same parameter in the composite
// message. The device answers it as two halves joined by "&"; every rule
// here removes the "&" first.
//
// Strings shorter than 16 characters (the empty text of a command that the
// device does not support, "#" of a property missing from the dictionary)
// are not selection strings: the device's boxes of such a command are
// cleared and disabled, a profile's leaves them as they are, and nothing is
// ever written back for it.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

// Option-string characters of a parameter beside the sensor positions 0..7.
enum : int {
    kNoOptionCharacter = -1,   // no sensor marks the parameter absent
    kSupervisorOption = -2,    // the "SU" boxes: enabled by character 14 (see FillSelectionBoxes)
};

// One parameter of the table: its command, box text, own and composite
// character positions and boxes, and the option-string character that
// marks its sensor absent.
struct MessageParameter {
    const char* command;
    const char* text;
    int ownPosition;
    int ownBox;
    int compositePosition;
    int compositeBox;
    int option;
};
constexpr int kMessageParameterCount = 28;
const std::array<MessageParameter, kMessageParameterCount>& MessageParameters();

// The five commands in the order they are filled and sent, with the notify
// id of their request (1 to 5).
struct SelectionCommand {
    const char* command;
    int notifyId;
};
const std::array<SelectionCommand, 5>& SelectionCommands();
bool IsSelectionCommand(const std::string& name);

// A box of a command with the character position it stands for.
struct SelectionBox {
    int box;
    int position;
};
// The command's boxes in table order, own positions first, then the
// composite ones.
std::vector<SelectionBox> BoxesOf(const std::string& command);
// Every box id (56).
std::vector<int> AllSelectionBoxes();
// The ten "IU" boxes (enabled or disabled together as the analog boxes).
const std::array<int, 10>& AnalogBoxes();
// The aux. temperature boxes whose text follows ("IP", "M").
constexpr int kAuxTemperatureBox = 1178;
constexpr int kAuxTemperatureCompositeBox = 1222;

constexpr int kSelectionLength = 16;
std::string RemoveAmpersands(const std::string& text);
// The selection or option string as the dialog reads it: "&" removed.
// A selection string is usable when it has at least 16 characters.
bool IsUsableSelection(const std::string& selection);
// Character `pos` of a text, 0 beyond its end (neither "0" nor "1").
char CharAt(const std::string& text, int pos);

// The state of the check boxes as the rules see it.
struct CheckBoxState {
    bool checked = false;
    bool enabled = true;
    bool operator==(const CheckBoxState&) const = default;
};
using SelectionPanel = std::map<int, CheckBoxState>;  // by box id

// The selection strings to show, by command; a command without an entry
// (or with nullopt) keeps its boxes as they are.
using SelectionTexts = std::map<std::string, std::optional<std::string>>;

// Fills the boxes (the dialog's fill from the device and its Defaults):
// 1. each command with a selection: its boxes checked by the characters
//    ("1" checked, anything else cleared); a string that is not usable
//    clears and disables them;
// 2. for each option character 0 to 7 that is "0": its boxes cleared and
//    disabled;
// 3. when option character 14 is "0": the "SU" boxes enabled (unless the
//    "SU" selection shown was not usable).
void FillSelectionBoxes(SelectionPanel& panel, const SelectionTexts& selections, const std::string& optionString);

// The analog boxes enabled or disabled (their checks stay). A box whose
// sensor the option string marks absent (character 7 "0": every analog box
// but "Aux. pt1000 resistance") stays disabled, so its characters keep the
// device's value.
void EnableAnalogBoxes(SelectionPanel& panel, bool enable, const std::string& optionString);

// The text of the aux. temperature boxes for the value of ("IP", "M").
std::string AuxTemperatureText(const std::string& auxTemperatureMode);

// "1" for a checked box, "0" for a clear one.
char CheckChar(bool checked);

// Rebuilds a command's selection string from its enabled boxes; disabled
// boxes leave their characters as they are. Returns the new string, or
// nullopt when no character changed (or the string is not usable).
std::optional<std::string> TakeSelection(const SelectionPanel& panel, const std::string& command,
                                         const std::string& selection);

// The help popup table of the dialog: every group box and check box has its
// own topic but the two "Aux. pt1000 resistance" boxes, which have none;
// OK (1625) and the hidden button 1 the shared OK topic, Cancel and
// Defaults (1565) the shared ones. Ends with {0, 0}.
const plat::DWORD* MessageSettingsHelpTable();
