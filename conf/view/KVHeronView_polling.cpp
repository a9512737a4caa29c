// CKVHeronView: the periodic data requests of the four panels under the
// owner tag "VIEW", planned by conf/view_polling.h and applied here.
#include "conf/view/KVHeronView.h"

void CKVHeronView::ApplyPollPlan(const PollPlan& plan) {
    for (const PollAction& a : plan) {
        switch (a.step) {
        case PollAction::Cancel: m_engine.CancelMessages(a.code, kViewOwner); break;
        case PollAction::Queue: m_engine.QueueCommand(kViewOwner, m_hWnd, a.notifyId, a.kind, a.interval, a.code); break;
        case PollAction::DataMessage: OnDataMessage(a.code); break;
        }
    }
}

void CKVHeronView::UpdatePolling(int flag) { ApplyPollPlan(PlanPolling(flag, Values(), m_lastIntervals)); }

void CKVHeronView::UpdateSdiPolling(int flag) { ApplyPollPlan(PlanSdiPolling(flag, Values(), m_lastIntervals)); }

void CKVHeronView::UpdateDualSelectionFlags() {
    const std::array<bool, kFamilyCount> flags = DualSelectionFlags(Values());
    m_dualSelection = flags;
}
