// What the main view does around each dialog that one of its commands runs:
// the steps before the modal loop and after it, in their order, as data, so
// that the view only carries them out.
#pragma once

#include <string>
#include <vector>

enum class DialogStep {
    CancelPolls,          // the wind, PTU, precipitation and analog polls
    RememberMode,         // note the protocol letter (see RememberedProtocol)
    WakeSdi,              // in protocol "S": write "?XZM!"
    RestoreMode,          // set and send the remembered letter as ("XU","M")
    RestoreTestMode,      // RestoreMode while the letter is "T"
    Replan,               // UpdatePolling(1)
    RefreshPanels,
    ClearValues,
    UpdateStatusPanes,
    ShowSensorIntervals,  // on OK with the link up: 1352, 1353, 1114, 1357
    ShowAnalogInterval,   // on OK with the link up: 1118
    ShowAllIntervals,     // with the link up: the five interval edits
    ReadAgainIF,          // with the link up: "IF" once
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

// The box that the hidden "Send" button shows before it queues the text:
// empty when the text is short enough (32 characters at most).
std::string SendTextWarning(const std::string& text);
