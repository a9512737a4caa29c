/*
 * Covers what surrounds a dialog opened from the view: the steps before and after it, the mode
 * letter remembered across it, and the test settings kept and put back. A letter from
 * RememberedProtocol can be passed to KeepTestSettingsOf, which stores it as the XU M value, and
 * PlanTestSettingsRestore later compares the kept values with the device's. Device values come
 * from maps through a getter, so no engine is needed.
 */
#include <gtest/gtest.h>

#include <map>

#include "conf/view/view_dialog_commands.h"

namespace {

using S = DialogStep;

TEST(DialogCommands, PlansTheStepsAroundEachDialog) {
    struct Case { int command; std::vector<S> before, after; };
    // The vectors are compared element by element, so the order of the steps counts as well as
    // their presence. Where both occur, CancelPolls precedes RememberMode, and EndTestSettings
    // comes before any restoring of the mode. Command 32794 is the one listed here that leaves the
    // polls running.
    const Case cases[] = {
        {32772, {S::CancelPolls}, {S::Replan}},
        {32793, {S::CancelPolls, S::RememberMode, S::KeepTestSettings},
         {S::EndTestSettings, S::RestoreMode, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},
        {32794, {S::RememberMode, S::KeepTestSettings},
         {S::EndTestSettings, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},
        {32787, {S::CancelPolls, S::RememberMode, S::KeepTestSettings},
         {S::EndTestSettings, S::RestoreTestMode, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},
        {32786, {S::CancelPolls, S::RememberMode, S::KeepTestSettings},
         {S::EndTestSettings, S::RestoreTestMode, S::ShowAnalogInterval, S::ReadAgainIF, S::RefreshPanels, S::WakeSdi,
          S::Replan, S::UpdateStatusPanes}},
        {32810, {S::CancelPolls, S::RememberMode, S::KeepTestSettings, S::WakeSdi},
         {S::EndTestSettings, S::RestoreTestMode, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},
        {32803, {S::CancelPolls, S::RememberMode}, {S::WakeSdi, S::Replan}},
        {32790, {S::CancelPolls}, {S::ReadAgainXUSUOnOk, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},
        {32832, {S::CancelPolls, S::ManagerOpen}, {S::ReadAgainXU, S::ManagerClosed, S::RefreshPanels, S::WakeSdi, S::Replan}},
        {32806, {S::CancelPolls, S::FirmwareOpen}, {S::FirmwareClosed}},
    };
    for (const Case& c : cases) {
        const DialogCommandPlan* plan = FindDialogCommandPlan(c.command);
        // ASSERT rather than EXPECT, because the next lines dereference the plan; a missing one
        // ends the whole test.
        ASSERT_NE(plan, nullptr) << c.command;
        EXPECT_EQ(plan->before, c.before) << c.command;
        EXPECT_EQ(plan->after, c.after) << c.command;
    }
    EXPECT_EQ(FindDialogCommandPlan(32780), nullptr);  // a panel toggle runs no dialog
}

TEST(DialogCommands, RemembersTheModeOutsideTestMode) {
    struct Case { bool connected; const char* letter; const char* remembered; const char* result; };
    // With the link up, any letter but "T" replaces the remembered one, so "S" over "P" gives "S".
    // "T" is test mode itself and leaves the earlier letter: "T" with "A" remembered gives "A".
    // With the link down the result is empty, even if "A" was remembered.
    const Case cases[] = {
        {true, "P", "", "P"}, {true, "T", "A", "A"}, {true, "S", "P", "S"}, {false, "P", "A", ""}, {false, "T", "A", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RememberedProtocol(c.connected, c.letter, c.remembered), c.result) << c.letter;
}

// The restore after the test monitor sets only a letter that was remembered,
// and only over a link that is up (the kept test settings do it later).
TEST(DialogCommands, RestoresOnlyARememberedModeOverALinkThatIsUp) {
    EXPECT_EQ(ModeToRestore(true, "A"), "A");
    EXPECT_EQ(ModeToRestore(true, ""), std::nullopt);  // the link was down as the dialog opened
    EXPECT_EQ(ModeToRestore(false, "A"), std::nullopt);
}

TEST(DialogCommands, KeepsTheTestSettingsOfEachTestWindow) {
    const std::map<std::pair<std::string, std::string>, std::string> device = {
        {{"SU", "R"}, "1000"}, {{"SU", "I"}, "15"}, {{"TU", "I"}, "60"}, {{"IU", "I"}, "10"}, {{"XU", "T"}, "0"},
        {{"XU", "M"}, "T"},    {{"WF", "l"}, "N"},  {{"WF", "t"}, "A"},  {{"WU", "A"}, "3"},  {{"WU", "I"}, "1"},
        {{"RF", "d"}, "N"},    {{"RF", "f"}, "0"},  {{"TU", "T"}, "F"},  {{"TU", "R"}, "1100"}};
    // at() throws for a pair not in the map, so reading a property that is not listed fails the
    // test instead of passing as an empty value.
    const ViewEngineValues::Getter value = [&](const std::string& c, const std::string& p) { return device.at({c, p}); };
    using V = std::vector<SettingValue>;
    // Order matters here too: the XU M letter comes last in each list that is not empty. Command
    // 32789 keeps no XU T, and it takes TU before SU, unlike 32793 and 32795.
    const struct {
        int command;
        V kept;
    } cases[] = {
        {32793, V{{"SU", "R", "1000"}, {"SU", "I", "15"}, {"TU", "I", "60"}, {"IU", "I", "10"}, {"XU", "T", "0"},
                  {"XU", "M", "A"}}},
        {32795, V{{"SU", "R", "1000"}, {"SU", "I", "15"}, {"TU", "I", "60"}, {"IU", "I", "10"}, {"XU", "T", "0"},
                  {"XU", "M", "A"}}},
        {32787, V{{"WF", "l", "N"}, {"WF", "t", "A"}, {"WU", "A", "3"}, {"WU", "I", "1"}, {"XU", "T", "0"},
                  {"XU", "M", "A"}}},
        {32788, V{{"RF", "d", "N"}, {"RF", "f", "0"}, {"XU", "T", "0"}, {"XU", "M", "A"}}},
        {32789, V{{"TU", "T", "F"}, {"TU", "I", "60"}, {"TU", "R", "1100"}, {"SU", "I", "15"}, {"SU", "R", "1000"},
                  {"XU", "M", "A"}}},
        {32810, V{{"XU", "T", "0"}, {"XU", "M", "A"}}},
        {32786, V{{"XU", "T", "0"}, {"XU", "M", "A"}}},
        {32803, V{}},  // the calibration notes change no test setting
        {32784, V{}},
    };
    for (const auto& c : cases) {
        // The letter is the one the view remembered, not the model's "T".
        const TestSettings kept = KeepTestSettingsOf(c.command, "U3451234", "A", value);
        EXPECT_EQ(kept.serial, "U3451234");
        EXPECT_EQ(kept.values, c.kept) << c.command;
    }
    // Without a remembered letter the XU M entry is left out, not kept as an empty value that a
    // restore would then send.
    EXPECT_EQ(KeepTestSettingsOf(32810, "U3451234", "", value).values, (V{{"XU", "T", "0"}}));
}

TEST(DialogCommands, PutsBackWhatDiffersOnTheSameDeviceOnly) {
    const TestSettings kept{"U3451234",
                            {{"WF", "l", "N"}, {"WF", "t", "A"}, {"WU", "A", "3"}, {"WU", "I", "1"}, {"XU", "T", "0"},
                             {"XU", "M", "A"}}};
    std::map<std::pair<std::string, std::string>, std::string> device = {
        {{"WF", "l"}, "S"}, {{"WF", "t"}, "A"}, {{"WU", "A"}, "20"}, {{"WU", "I"}, "5"}, {{"XU", "T"}, "1"},
        {{"XU", "M"}, "T"}};
    const ViewEngineValues::Getter value = [&](const std::string& c, const std::string& p) { return device.at({c, p}); };
    EXPECT_EQ(PlanTestSettingsRestore(kept, "U3451234", value),
              (std::vector<SettingsRequest>{{"WF", {{"l", "N"}}},
                                            {"WU", {{"A", "3"}, {"I", "1"}}},
                                            {"XU", {{"T", "0"}, {"M", "A"}}}}));
    EXPECT_EQ(PlanTestSettingsRestore(kept, "K1111111", value), std::nullopt);  // another device
    // The getter holds the map by reference, so it sees these writes. The result is then an empty
    // list, distinct from the nullopt given for another serial.
    for (const SettingValue& v : kept.values) device[{v.command, v.property}] = v.value;
    EXPECT_EQ(PlanTestSettingsRestore(kept, "U3451234", value), std::vector<SettingsRequest>{});  // nothing differs
}

TEST(DialogCommands, WarnsOfASendTextOverThirtyTwoCharacters) {
    EXPECT_EQ(SendTextWarning(std::string(32, 'a')), "");
    // Exactly 32 characters pass and the 33rd brings the warning. Each \xE4 is a single Latin-1
    // byte; a hex escape runs on through any hex digits after it, so a reworded text may need its
    // literal split there.
    EXPECT_EQ(SendTextWarning(std::string(33, 'a')), "L\xE4het\xE4t juuri liian pitk\xE4n komennon (max 32)");
}

}  // namespace
