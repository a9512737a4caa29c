// CKVHeronView: received bytes into lines for the engine, the answers to the
// view's requests routed to the display, and the intervals entered in the
// view written back to the device.
#include "conf/view/KVHeronView.h"
#include "conf/view/view_answers.h"
#include "conf/view/view_commands.h"

using namespace plat;

LRESULT CKVHeronView::OnRxChar(unsigned char byte) {
    // Bytes arrive singly; Add returns a line only once one is complete, and until then the byte
    // just stays collected.
    if (std::optional<std::string> line = m_received.Add(static_cast<char>(byte))) {
        std::string answered;
        m_engine.MessageIn(*line, answered);
    }
    return 0;
}

LRESULT CKVHeronView::OnCommandDone(int commandId) {
    const KVComCommand* command = m_engine.GetDictionary().FindByID(commandId);
    if (!command) return 0;
    // Called for each command found in the dictionary, whether or not the display has anything to
    // do, so that a pending restore of test settings can be ticked off.
    TestRestoreAnswered(command->GetName());
    // The actions run in the order of this list, all planned from one set of values taken before
    // the first of them.
    const std::vector<ViewAction> actions = DispatchAnswer(command->GetName(), Values());
    for (const ViewAction& a : actions) {
        switch (a.step) {
        case ViewAction::LayoutPanels: LayoutPanels(0); break;
        case ViewAction::ShowData: ShowDataMessage(a.code); break;
        case ViewAction::ShowNmea: ShowNmeaAnswer(a.code); break;
        case ViewAction::DataMessage: OnDataMessage(a.code); break;
        case ViewAction::UpdatePolling: UpdatePolling(a.flag); break;
        case ViewAction::UpdateStatusPanes: UpdateStatusPanes(); break;
        case ViewAction::ShowIntervalSetting: ShowIntervalSetting(a.editId, a.command, a.property); break;
        }
    }
    if (!actions.empty()) UpdateFieldLooks();
    return 0;
}

LRESULT CKVHeronView::OnValueEntered(int notifyId, int value) {
    // Storing and sending are separate decisions of the plan, while polling is updated in either
    // case.
    const IntervalEntry entry =
        PlanIntervalEntry(notifyId, value, m_engine.IsConnected() != 0, m_engine.GetProtocol(), Values().viewRequestOpen);
    // Comes before the send, which names only the command and carries no value of its own.
    if (entry.store) m_engine.GetDictionary().SetValue(entry.command, entry.property, entry.text, entry.storeMode);
    if (entry.send) m_engine.SendSettings(kViewOwner, m_hWnd, 1, entry.command);
    UpdatePolling(entry.pollingFlag);
    return 0;
}

void CKVHeronView::SetLastMessage(int kind, int /*seconds*/) {
    m_lastMeasuredFamily = LastMeasuredFamilyOf(kind);
    // Families count from 1 and 0 means none: family 1 stamps m_status[0], and without the test 0
    // would index -1.
    if (m_lastMeasuredFamily != 0) m_status[m_lastMeasuredFamily - 1].measurementStart = StampNow();
}

// The leading :: is needed, as the member of the same name hides the free function.
bool CKVHeronView::IsAnalogModel() { return ::IsAnalogModel(m_engine.GetValue("XU", "N")); }
