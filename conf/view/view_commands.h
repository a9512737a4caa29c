// The main view's own device actions (the reset buttons and Refresh) and
// the enabled and checked states of its commands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conf/view/view_values.h"

// The device name ("XU", "N") belongs to the analog-input family: "KVR" or
// "SNV" followed by a number of 525 or more (read like atoi).
bool IsAnalogModel(const std::string& deviceName);

enum class DeviceAction {
    ResetCounters,   // button 1094
    ResetIntensity,  // button 1842
    Refresh,         // command 32836
};
struct DeviceActionPlan {
    std::string write;              // for KVComFile::WriteWithTimeout, straight to the port; empty: nothing
    std::vector<StaticText> texts;  // shown after the write
    bool disconnect = false;        // KVComFile::Disconnect (the view then identifies the device again)
};
// Every action writes only while the link is up, in plain form (no CRC)
// with the protocol's terminator. The reset buttons show their zero values
// only when the reset was written: while the link is down the fields keep
// what they show, since the device's counters were not reset.
DeviceActionPlan PlanDeviceAction(DeviceAction action, bool connected, const std::string& terminator);

// The command ids whose state the view decides.
enum : int {
    kCmdWindAdjust = 32787,
    kCmdPrecipitationAdjust = 32788,
    kCmdHeatControl = 32789,
    kCmdAnalogInputSettings = 32786,
    kCmdCompositeMessage = 40003,
    kCmdTimingControls = 32812,
    kCmdModbusReset = 40019,
    kCmdReadProfile = 32813,
    kCmdWriteProfile = 32814,
    kCmdBootloader = 32806,
    kCmdFactoryManager = 32832,
};
struct CommandUi {
    bool enabled = true;
    std::optional<bool> checked;  // nothing: the check mark is not touched
    bool operator==(const CommandUi&) const = default;
};
// The state of a command, or nothing for a command the view leaves alone.
// timingShown: the interval column is shown.
std::optional<CommandUi> ViewCommandUi(int commandId, const ViewEngineValues& engine, bool timingShown);
