// What the main view does around each dialog that one of its commands runs:
// the steps before the modal loop and after it, in their order, as data, so
// that the view only carries them out.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conf/view/view_values.h"

enum class DialogStep {
    CancelPolls,          // the wind, PTU, precipitation and analog polls
    RememberMode,         // note the protocol letter (see RememberedProtocol)
    WakeSdi,              // in protocol "S": write "?XZM!"
    RestoreMode,          // set and send the remembered letter as ("XU","M") (see ModeToRestore)
    RestoreTestMode,      // RestoreMode while the letter is "T"
    KeepTestSettings,     // note what the window will change for its test (see TestSettings)
    EndTestSettings,      // the window has ended: forget that, unless the link is down
    Replan,               // UpdatePolling(1)
    RefreshPanels,
    ClearValues,
    UpdateStatusPanes,
    ShowSensorIntervals,  // on OK with the link up: 1352, 1353, 1114, 1357
    ShowAnalogInterval,   // on OK with the link up: 1118
    ShowAllIntervals,     // with the link up: the five interval edits
    ReadAgainIF,          // with the link up: "IF" once (each read again only where the device has it)
    ReadAgainXU,          // with the link up: "XU" once
    ReadAgainXUSUOnOk,    // on OK with the link up: "XU", then "SU"
    ReadAgainSF,          // with the link up: "SF" once
    ManagerOpen,          // the engine's manager-open flag = 1
    ManagerClosed,        // ... = 0
    FirmwareOpen,         // the view's firmware update open flag = 1
    FirmwareClosed,       // ... = 0, then connect again
};

struct DialogCommandPlan {
    int command = 0;
    std::vector<DialogStep> before;
    std::vector<DialogStep> after;
};

// The plan of a dialog command (the menu and tool bar ids), or nullptr for
// any other id.
const DialogCommandPlan* FindDialogCommandPlan(int command);

// The protocol letter that the view remembers before a dialog that may put
// the device into test mode: the engine's letter while the link is up (kept
// as it was while that letter is "T"), the empty text while it is down.
std::string RememberedProtocol(bool connected, const std::string& letter, const std::string& remembered);

// The letter that RestoreMode sets and sends: the remembered one; nothing
// when none was remembered (the link was down as the dialog opened), and
// nothing while the link is down (the kept test settings put it back when
// the device returns).
std::optional<std::string> ModeToRestore(bool connected, const std::string& remembered);

// --- The test settings that a window changed, put back when the device returns
//
// The test and adjustment windows (the test monitor, the wind, precipitation,
// heating and voltage-reference adjustments, the analog inputs settings)
// change settings of the device for their test (test mode "T", test bits,
// intervals, filters, units) and put them back as they close. A link lost inside the window ends it with those
// settings still on the device. So the view keeps, from the window's opening
// with the link up, the values those settings had then, with the device's
// serial number. A window that closes with the link up has put them back
// itself, and they are forgotten. Otherwise, when the same device (the same
// serial number) is identified again, a device in test mode "T" included
// (no question to force ASCII), the view puts back what differs before its
// polls start, and keeps them until the device's answers show each command
// put back (a link lost meanwhile: what still differs goes at the next
// read-out); another device is identified as any other (the question
// asked), and the values are forgotten.

struct SettingAddress {
    const char* command;
    const char* property;
};
struct SettingValue {
    std::string command;
    std::string property;
    std::string value;
    bool operator==(const SettingValue&) const = default;
};
struct TestSettings {
    std::string serial;                // ("XF", "n") of the device
    std::vector<SettingValue> values;  // in the order they go back, the protocol letter's "XU" last
};

// The settings that the window of a dialog command changes for its test, in
// the order they go back ("XU" last); none for the other commands.
const std::vector<SettingAddress>& TestSettingsChangedBy(int command);

// What the view keeps as the window opens: each setting as the engine has
// it, the protocol letter as the view remembered it (left out when empty).
TestSettings KeepTestSettingsOf(int command, const std::string& serial, const std::string& rememberedLetter,
                                const ViewEngineValues::Getter& value);

// One settings request of the restore: its command and the values it sets.
struct SettingsRequest {
    std::string command;
    std::vector<std::pair<std::string, std::string>> values;
    bool operator==(const SettingsRequest&) const = default;
};
// The requests that put the kept values back on the device identified now
// (serial, value): per command in their order, the values that differ from
// the device's; a command with none is not sent. Nothing for another device.
std::optional<std::vector<SettingsRequest>> PlanTestSettingsRestore(const TestSettings& kept, const std::string& serial,
                                                                    const ViewEngineValues::Getter& value);

// The box that the hidden "Send" button shows before it queues the text:
// empty when the text is short enough (32 characters at most).
std::string SendTextWarning(const std::string& text);
