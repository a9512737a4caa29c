// CKVHeronView: the device actions of the view (the precipitation panel's
// reset buttons, Refresh), the composite-message toggle, the command states
// and the profile manager's trace lines.
#include "conf/DlgModbusReset.h"
#include "conf/KVHeronAppSettings.h"
#include "conf/view/KVHeronView.h"
#include "conf/view/view_commands.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/text.h"

using namespace plat;

namespace {

// The wind minimum and maximum values and units, which NMEA data do not carry.
constexpr int kWindMinMaxStatics[] = {1345, 1601, 1348, 1603, 1349, 1604, 1351, 1606};

}  // namespace

// The plan is made from the link state and terminator as they stand on entry, so the steps below
// follow one decision even when the last of them drops the link.
void CKVHeronView::RunDeviceAction(DeviceAction action) {
    const DeviceActionPlan plan = PlanDeviceAction(action, m_engine.IsConnected() != 0, m_engine.GetTerminator());
    // Must come before the Disconnect below, because the write needs the link still up.
    if (!plan.write.empty()) m_engine.WriteWithTimeout(plan.write);
    ApplyTexts(plan.texts);
    if (plan.disconnect) m_engine.Disconnect();
    UpdateFieldLooks();
}

void CKVHeronView::OnResetCounters() { RunDeviceAction(DeviceAction::ResetCounters); }
void CKVHeronView::OnResetIntensity() { RunDeviceAction(DeviceAction::ResetIntensity); }
void CKVHeronView::OnRefresh() { RunDeviceAction(DeviceAction::Refresh); }

void CKVHeronView::OnViewCompositeMessage() {
    const bool composite = !m_engine.IsComposite();
    CheckMenuItem(kCmdCompositeMessage, composite);
    WriteProfileInt(kSettingsSection, "Composite", composite ? 1 : 0);
    m_engine.SetComposite(composite);
    // With the link up, the old polls are cancelled and the shown values cleared before polling is
    // planned again, so no value from the previous mode stays on display.
    if (m_engine.IsConnected()) {
        CancelAllPolling();
        ClearValues();
        UpdatePolling(1);
    }
    // Outside the connected branch: leaving composite mode hands the engine the dictionary's XU M
    // value with the link down too.
    if (!composite) m_engine.SetPolling(m_engine.GetDictionary().GetValue("XU", "M"), 1);
    const std::string letter = m_engine.GetProtocol();
    // Only leaving composite mode under letter N or Q, with WU N at "W", blanks these fields;
    // switching it on leaves them alone.
    if ((letter == "N" || letter == "Q") && m_engine.GetValue("WU", "N") == "W" && !composite)
        for (int id : kWindMinMaxStatics) SetText(id, "");
    UpdateFieldLooks();
}

void CKVHeronView::OnModbusReset() {
    // Zeroed even when the dialog already exists and the next line returns.
    m_burstCounter = 0;
    // A non-null pointer means the window is already there, so a second command creates no other.
    // The member owns the dialog, which therefore outlives this call.
    if (m_modbusReset) return;
    m_modbusReset = std::make_unique<CDlgModbusReset>();
    if (m_modbusReset->Create(this))
        m_modbusReset->ShowWindow(SW_SHOW);
    else
        m_modbusReset.reset();  // no window: no reset procedure
}

void CKVHeronView::UpdateCommandUi(int commandId, CCmdUI* ui) {
    const std::optional<CommandUi> state = ViewCommandUi(commandId, Values(), m_panels.timing);
    if (!state) return;
    ui->Enable(state->enabled ? TRUE : FALSE);
    // An empty checked state leaves the item's check mark untouched, which differs from clearing
    // it.
    if (state->checked) ui->SetCheck(*state->checked ? 1 : 0);
}

void CKVHeronView::WriteProfileTrace(const std::string& text) {
    // Lets OnProfileManager trace without testing whether its file could be opened.
    if (!m_profileTrace.IsOpen()) return;
    const LocalTime t = GetLocalTime();
    // At 9:05:07 and 42 ms, the text "DoModal." gives "09:05:07:042  | DoModal."
    m_profileTrace << Format("%02d:%02d:%02d:%03d  | ", t.hour, t.minute, t.second, t.millisecond) << text << '\n';
    m_profileTrace.flush();
}
