// What the main view's rules read of the protocol engine, and the small
// result types they hand back.
//
// The rules in conf/view_*.h are plain functions: they read the engine
// through ViewEngineValues (a snapshot of its flags and letters plus its
// value getters), decide, and return what the view is to do: texts for its
// statics, requests to queue or cancel, states of its controls. The view
// applies them; it never decides in a paint handler. Tests fill
// ViewEngineValues from tables.
//
// The view fills it from its KVComFile just before it calls a rule:
//   connected        = IsConnected()         composite = IsComposite()
//   fastMode         = IsFastMode()          autoIntervalZero = IsAutoIntervalZero()
//   protocol         = GetProtocol()         pollingInterval = GetPollingInterval()
//   sdiState         = GetSDIMode()          measureWait = the announced SDI-12 wait (s)
//   value            = GetValue             dictValue = GetDictionary().GetValue
//   unitChar         = GetValue2            unitDesc = GetUnitDesc
//   units            = the UnitID/UnitDesc pairs of the property, in id order
//   parameterSelected = IsParameterSelected  commandState = GetCommandState
//   commandActive    = IsCommandActive       supported = the command exists and IsSupported()
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// One unit or choice of a dictionary property.
struct UnitChoice {
    std::string id;    // UnitID: the value the device uses
    std::string desc;  // UnitDesc: its text for the user
};

struct ViewEngineValues {
    using Getter = std::function<std::string(const std::string& command, const std::string& property)>;

    bool connected = false;
    bool composite = false;
    bool fastMode = false;
    bool autoIntervalZero = false;  // link up, protocol "A", "a" or "N", ("XU", "I") 0
    std::string protocol;           // the identified protocol letter, empty until known
    int pollingInterval = 0;        // seconds
    int sdiState = 0;               // SDI_WAIT_SERVICE (4), SDI_WAIT_DATA (5), ...
    int measureWait = 0;            // seconds announced by the last SDI-12 measurement answer

    // Empty text for a missing or unsupported command, "#" for a missing property.
    Getter value;
    // The dictionary's value without the supported test: "#" when missing.
    Getter dictValue;
    // The unit character split off a received value: "###" when missing.
    Getter unitChar;
    // The UnitDesc of the unit that the current value selects (lowest id wins).
    Getter unitDesc;
    // The property's units in id order; empty when the property is missing.
    std::function<std::vector<UnitChoice>(const std::string& command, const std::string& property)> units;
    // 0 not selected, 1 own message, 2 composite only, 3 both.
    std::function<int(const std::string& code, int position, bool firstOnly)> parameterSelected;
    // The highest parameterSelected over the data message's fields.
    std::function<int(const std::string& code, bool firstOnly)> commandState;
    std::function<bool(const std::string& code, bool ownMessage)> commandActive;
    // The command is in the dictionary and its supported flag is set.
    std::function<bool(const std::string& command)> supported;
    // A request of the view's for the command is still queued or awaits its
    // answer (the one being answered is released before the view is told).
    std::function<bool(const std::string& command)> viewRequestOpen;
};

// One text for one static or edit of the view.
struct StaticText {
    int id = 0;
    std::string text;
    bool operator==(const StaticText&) const = default;
};

// The text is one of the names (exact, case-sensitive), as protocol letters
// and command codes are compared.
bool IsOneOf(const std::string& text, std::initializer_list<const char*> names);

// The leading decimal integer of a text as the C library's atoi reads it
// (0 without digits), kept within the range of int.
int LeadingInt(const std::string& text);
