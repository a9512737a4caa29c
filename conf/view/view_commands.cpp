/*
 * Decides what the view's own device buttons write and which of its commands are enabled or
 * checked, without doing either itself. PlanDeviceAction returns the port text, the fields to
 * reset and whether to disconnect. ViewCommandUi derives a command's state from the link, the
 * device name and the state of the data commands. Both depend on the link being up, but in
 * different ways: a device action then plans nothing, while several commands stay enabled.
 */
#include "conf/view/view_commands.h"

bool IsAnalogModel(const std::string& deviceName) {
    // A name shorter than three characters fails the comparison below, so substr(3) is never
    // reached with a position past the end. "KVR530" reads 530 and passes; "KVR524" does not.
    const std::string family = deviceName.substr(0, 3);
    if (family != "KVR" && family != "SNV") return false;
    return LeadingInt(deviceName.substr(3)) >= 525;
}

DeviceActionPlan PlanDeviceAction(DeviceAction action, bool connected, const std::string& terminator) {
    DeviceActionPlan plan;
    if (!connected) return plan;
    switch (action) {
    case DeviceAction::ResetCounters:
        plan.write = "?XZRU" + terminator;
        plan.texts = {{1358, "0.00"}, {1360, "00:00:00"}, {1362, "0.0"}, {1365, "00:00:00"}};
        break;
    case DeviceAction::ResetIntensity:
        plan.write = "?XZRI" + terminator;
        plan.texts = {{1361, "0.0"}, {1364, "0.0"}, {1366, "0.0"}, {1367, "0.0"}};
        break;
    case DeviceAction::Refresh:
        plan.write = "?XZ" + terminator;
        plan.disconnect = true;
        break;
    }
    return plan;
}

std::optional<CommandUi> ViewCommandUi(int commandId, const ViewEngineValues& engine, bool timingShown) {
    const bool up = engine.connected;
    auto enabled = [](bool on) { return CommandUi{on, std::nullopt}; };
    switch (commandId) {
    // Greyed only when the link is up and R1 has state 0; with the link down the command stays
    // enabled.
    case kCmdWindAdjust: return enabled(!(up && engine.commandState("R1", false) == 0));
    case kCmdPrecipitationAdjust: return enabled(!(up && engine.commandState("R3", false) == 0));
    case kCmdHeatControl: return enabled(!IsAnalogModel(engine.value("XU", "N")));
    case kCmdAnalogInputSettings:
        return enabled(up && IsAnalogModel(engine.value("XU", "N")) && engine.commandState("R4", false) != 0);
    case kCmdCompositeMessage: return CommandUi{true, engine.composite};
    case kCmdTimingControls: return CommandUi{true, timingShown};
    case kCmdModbusReset: return enabled(!up);
    case kCmdReadProfile:
    case kCmdWriteProfile: return enabled(up);
    // The bootloader and factory manager commands and all others keep their
    // state: enabled where the view handles them, greyed where nothing does.
    default: return std::nullopt;
    }
}
