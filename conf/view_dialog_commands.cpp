/*
 * Holds the dialog plans as a constant table and finds them by command id. It also decides which
 * protocol letter to keep across a dialog and when a text is too long to send. Nothing here
 * carries out a step.
 */
#include "conf/view_dialog_commands.h"

namespace {

using S = DialogStep;

// Each row is the command id, the steps before and the steps after. Rows that restore a mode also
// remember it beforehand, and WakeSdi comes ahead of Replan in every row that has both; keep this
// when adding a row.
const DialogCommandPlan kPlans[] = {
    {32772, {S::CancelPolls}, {S::Replan}},  // connection setup
    {32784, {S::CancelPolls}, {S::RefreshPanels, S::WakeSdi, S::ClearValues, S::Replan, S::UpdateStatusPanes}},  // device
    {32785, {S::CancelPolls}, {S::ShowSensorIntervals, S::RefreshPanels, S::WakeSdi, S::Replan}},  // sensors
    {32786, {S::CancelPolls},
     {S::ShowAnalogInterval, S::ReadAgainIF, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // analog inputs
    {32821, {S::CancelPolls}, {S::RefreshPanels, S::WakeSdi, S::Replan}},  // messages
    {32793, {S::CancelPolls, S::RememberMode}, {S::RestoreMode, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // test monitor
    {32794, {S::RememberMode}, {S::WakeSdi, S::Replan, S::UpdateStatusPanes}},                   // its PTU page
    {32795, {S::CancelPolls, S::RememberMode}, {S::WakeSdi, S::Replan, S::UpdateStatusPanes}},   // its AD page
    {32787, {S::CancelPolls, S::RememberMode}, {S::RestoreTestMode, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // wind
    {32788, {S::CancelPolls, S::RememberMode}, {S::RestoreTestMode, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // precipitation
    {32810, {S::CancelPolls, S::RememberMode, S::WakeSdi},
     {S::RestoreTestMode, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // voltage references
    {32803, {S::CancelPolls, S::RememberMode}, {S::WakeSdi, S::Replan}},  // calibration date
    {32790, {S::CancelPolls},
     {S::ReadAgainXUSUOnOk, S::RefreshPanels, S::WakeSdi, S::Replan, S::UpdateStatusPanes}},  // factory configurations
    {32832, {S::CancelPolls, S::ManagerOpen},
     {S::ReadAgainXU, S::ManagerClosed, S::RefreshPanels, S::WakeSdi, S::Replan}},  // factory manager
    {32806, {S::CancelPolls, S::FirmwareOpen}, {S::FirmwareClosed}},              // firmware update
};

}  // namespace

const DialogCommandPlan* FindDialogCommandPlan(int command) {
    // The pointer refers to the static table, so callers neither free it nor lose it.
    for (const DialogCommandPlan& plan : kPlans)
        if (plan.command == command) return &plan;
    return nullptr;
}

std::string RememberedProtocol(bool connected, const std::string& letter, const std::string& remembered) {
    if (!connected) return "";
    // With "A" remembered and the engine now at "T", the result stays "A"; taking "T" would lose
    // the mode to return to.
    return letter == "T" ? remembered : letter;
}

std::string SendTextWarning(const std::string& text) {
    // The size counts bytes: 32 pass, 33 give the warning.
    return text.size() > 32 ? "L\xE4het\xE4t juuri liian pitk\xE4n komennon (max 32)" : "";
}
