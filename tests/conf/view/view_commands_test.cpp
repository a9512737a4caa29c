/*
 * Pins down which model names count as analog, what a device action writes and shows, and when a
 * view command is enabled or checked. The first two depend only on the arguments passed in.
 * Command states are read through a FakeEngine, which is given a link state, a model name and
 * selection states before ViewCommandUi is asked. The tests share no state, so their order does
 * not matter.
 */
#include "conf/view/view_commands.h"

#include <gtest/gtest.h>

#include "fake_engine.h"

namespace {

TEST(ViewCommands, TellsAnalogModelsByTheirName) {
    struct Case { const char* name; bool analog; };
    // The edge lies between KVR524 and KVR525. A space or plus sign may stand between prefix and
    // number, but KVRX600 fails on its extra letter and kvr600 on its case. A prefix without a
    // number is not analog.
    const Case cases[] = {
        {"KVR524", false}, {"KVR525", true}, {"SNV700", true}, {"KVR 600", true}, {"KVRX600", false},
        {"kvr600", false}, {"ABC900", false}, {"", false},     {"KVR", false},     {"SNV+525", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAnalogModel(c.name), c.analog) << c.name;
}

TEST(ViewCommands, WritesDeviceActionsOnlyWithTheLinkUp) {
    using T = std::vector<StaticText>;
    const DeviceActionPlan counters = PlanDeviceAction(DeviceAction::ResetCounters, true, "\r\n");
    EXPECT_EQ(counters.write, "?XZRU\r\n");
    EXPECT_EQ(counters.texts, (T{{1358, "0.00"}, {1360, "00:00:00"}, {1362, "0.0"}, {1365, "00:00:00"}}));
    // The "!" proves that the line ending is the caller's and is appended as given, not fixed to
    // "\r\n".
    const DeviceActionPlan intensity = PlanDeviceAction(DeviceAction::ResetIntensity, true, "!");
    EXPECT_EQ(intensity.write, "?XZRI!");
    EXPECT_EQ(intensity.texts, (T{{1361, "0.0"}, {1364, "0.0"}, {1366, "0.0"}, {1367, "0.0"}}));
    const DeviceActionPlan refresh = PlanDeviceAction(DeviceAction::Refresh, true, "\r\n");
    EXPECT_EQ(refresh.write, "?XZ\r\n");
    EXPECT_TRUE(refresh.disconnect);

    // While the link is down nothing is written and no zero is shown that the device never got.
    for (DeviceAction action : {DeviceAction::ResetCounters, DeviceAction::ResetIntensity, DeviceAction::Refresh}) {
        const DeviceActionPlan plan = PlanDeviceAction(action, false, "\r\n");
        EXPECT_EQ(plan.write, "");
        EXPECT_TRUE(plan.texts.empty());
        EXPECT_FALSE(plan.disconnect);
    }
}

TEST(ViewCommands, EnableAndCheckByLinkModelAndSelection) {
    struct Case { const char* what; int command; bool connected; const char* name; int windState, rainState, analogState;
                  bool enabled; std::optional<bool> checked; };
    // Wind adjust looks only at R1: with the link up, R1 = 0 disables it even though R3 is 1,
    // while R1 = 2 is enough to enable it. Analog settings need the link, an analog model and a
    // nonzero R4 together, so each failing row takes away just one of them. Modbus reset runs the
    // other way and needs the link down.
    const Case cases[] = {
        {"wind adjust, link down", kCmdWindAdjust, false, "", 0, 0, 0, true, std::nullopt},
        {"wind adjust, nothing selected", kCmdWindAdjust, true, "", 0, 1, 0, false, std::nullopt},
        {"wind adjust, composite only", kCmdWindAdjust, true, "", 2, 0, 0, true, std::nullopt},
        {"rain adjust, nothing selected", kCmdPrecipitationAdjust, true, "", 1, 0, 0, false, std::nullopt},
        {"heat control", kCmdHeatControl, false, "KVR520", 0, 0, 0, true, std::nullopt},
        {"heat control, analog model", kCmdHeatControl, false, "KVR530", 0, 0, 0, false, std::nullopt},
        {"analog settings, link down", kCmdAnalogInputSettings, false, "KVR530", 0, 0, 1, false, std::nullopt},
        {"analog settings", kCmdAnalogInputSettings, true, "KVR530", 0, 0, 1, true, std::nullopt},
        {"analog settings, no analog model", kCmdAnalogInputSettings, true, "KVR520", 0, 0, 1, false, std::nullopt},
        {"analog settings, not selected", kCmdAnalogInputSettings, true, "KVR530", 0, 0, 0, false, std::nullopt},
        {"Modbus reset, link up", kCmdModbusReset, true, "", 0, 0, 0, false, std::nullopt},
        {"Modbus reset, link down", kCmdModbusReset, false, "", 0, 0, 0, true, std::nullopt},
        {"read profile", kCmdReadProfile, false, "", 0, 0, 0, false, std::nullopt},
        {"write profile", kCmdWriteProfile, true, "", 0, 0, 0, true, std::nullopt},
    };
    for (const Case& c : cases) {
        FakeEngine e;
        e.connected = c.connected;
        e.values[{"XU", "N"}] = c.name;
        e.allStates = {{"R1", c.windState}, {"R3", c.rainState}, {"R4", c.analogState}};
        EXPECT_EQ(ViewCommandUi(c.command, e.Values(), true), (CommandUi{c.enabled, c.checked})) << c.what;
    }

    FakeEngine e;
    e.composite = true;
    EXPECT_EQ(ViewCommandUi(kCmdCompositeMessage, e.Values(), false), (CommandUi{true, true}));
    EXPECT_EQ(ViewCommandUi(kCmdTimingControls, e.Values(), false), (CommandUi{true, false}));
    // An empty result means no state is given for the command at all, unlike a CommandUi whose
    // checked part is empty, which still says whether it is enabled.
    EXPECT_EQ(ViewCommandUi(kCmdBootloader, e.Values(), false), std::nullopt);
    EXPECT_EQ(ViewCommandUi(kCmdFactoryManager, e.Values(), false), std::nullopt);
    EXPECT_EQ(ViewCommandUi(32784, e.Values(), false), std::nullopt);
}

}  // namespace
