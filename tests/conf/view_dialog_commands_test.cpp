/*
 * Checks which steps surround the dialog of a menu command, which mode letter is remembered for
 * afterwards, and when a text to send brings a warning. The functions are called directly with
 * plain values, so no dialog opens.
 */
#include <gtest/gtest.h>

#include "conf/view_dialog_commands.h"

namespace {

using S = DialogStep;

TEST(DialogCommands, PlansTheStepsAroundEachDialog) {
    struct Case { int command; std::vector<S> before, after; };
    // The lists are compared in order, so moving a step fails as much as dropping it. Command
    // 32794 neither cancels the polls nor restores a mode, and 32810 has WakeSdi on both sides.
    const Case cases[] = {
        {32772, {S::CancelPolls}, {S::Replan}},
        {32793, {S::CancelPolls, S::RememberMode}, {S::RestoreMode, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},
        {32794, {S::RememberMode}, {S::WakeSdi, S::Replan, S::UpdateStatusPanes}},
        {32787, {S::CancelPolls, S::RememberMode}, {S::RestoreTestMode, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},
        {32810, {S::CancelPolls, S::RememberMode, S::WakeSdi}, {S::RestoreTestMode, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},
        {32790, {S::CancelPolls}, {S::ReadAgainXUSUOnOk, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},
        {32832, {S::CancelPolls, S::ManagerOpen}, {S::ReadAgainXU, S::ManagerClosed, S::RefreshPanels, S::WakeSdi, S::Replan}},
        {32806, {S::CancelPolls, S::FirmwareOpen}, {S::FirmwareClosed}},
    };
    for (const Case& c : cases) {
        const DialogCommandPlan* plan = FindDialogCommandPlan(c.command);
        ASSERT_NE(plan, nullptr) << c.command;
        EXPECT_EQ(plan->before, c.before) << c.command;
        EXPECT_EQ(plan->after, c.after) << c.command;
    }
    EXPECT_EQ(FindDialogCommandPlan(32780), nullptr);  // a panel toggle runs no dialog
}

TEST(DialogCommands, RemembersTheModeOutsideTestMode) {
    struct Case { bool connected; const char* letter; const char* remembered; const char* result; };
    // "T" never replaces what is remembered: "T" over "A" keeps "A", while "S" over "P" gives "S".
    // Without a connection the result is empty, whatever was remembered.
    const Case cases[] = {
        {true, "P", "", "P"}, {true, "T", "A", "A"}, {true, "S", "P", "S"}, {false, "P", "A", ""}, {false, "T", "A", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RememberedProtocol(c.connected, c.letter, c.remembered), c.result) << c.letter;
}

TEST(DialogCommands, WarnsOfASendTextOverThirtyTwoCharacters) {
    // The limit is inclusive: 32 characters pass, and an empty result means no warning.
    EXPECT_EQ(SendTextWarning(std::string(32, 'a')), "");
    EXPECT_EQ(SendTextWarning(std::string(33, 'a')), "L\xE4het\xE4t juuri liian pitk\xE4n komennon (max 32)");
}

}  // namespace
