// The main view's polling plan: the periodic data requests that refresh its
// four panels, queued under the owner tag "VIEW" and chosen by the protocol
// letter, the message selections, the composite flag and the intervals. The
// plan is a list of steps that the view applies in order:
//   Cancel      KVComFile::CancelMessages(code, "VIEW")
//   Queue       KVComFile::QueueCommand("VIEW", view, notifyId, kind, interval, code)
//   DataMessage CKVHeronView::OnDataMessage(code) (the family's status line starts again)
//
// Intervals: a polling interval below 1 s (the setting "Polling interval"
// not a number, or 0) would make a poll due on every tick; it counts as the
// setting's default of 3 s instead, here and in the status countdown.
//
// In "P", "p", "A" and "a" a composite request is cancelled before it is
// queued, so a re-plan of single families (flag 0) never leaves two
// records of it in the queue.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "conf/view/view_status.h"
#include "conf/view/view_values.h"

extern const char* const kViewOwner;  // "VIEW"
constexpr int kDefaultPollingInterval = 3;

// Request kinds and notify ids the plan uses (the engine's OMK_ values).
enum : int {
    kPollKindOnce = 1,      // OMK_SEND_ONCE
    kPollKindPoll = 2,      // OMK_POLL
    kPollKindAuto = 4,      // OMK_POLL_AUTO
    kPollKindSdi = 6,       // OMK_POLL_ALT
    kPollNotifyData = 2,
    kPollNotifySdi = 1,
};

struct PollAction {
    enum Step { Cancel, Queue, DataMessage };
    Step step = Cancel;
    std::string code;
    int kind = 0;
    int notifyId = 0;
    int interval = 0;
    bool operator==(const PollAction&) const = default;
};
using PollPlan = std::vector<PollAction>;

// The polling interval in seconds from the setting "Polling interval":
// its leading integer, the default 3 when that is below 1.
int PollingIntervalFromSetting(const std::string& text);
// The interval that polls use: seconds below 1 count as the default.
int EffectivePollingInterval(int seconds);

// The canceller of a family (CKVHeronView::CancelWindPolling ...): its keys
// in order.
PollPlan CancelFamilyPlan(int family);
// All four cancellers, wind first.
PollPlan CancelAllPlan();

// CKVHeronView::UpdatePolling(flag): flag 1 re-plans every family, flag 0
// only the families whose interval changed. lastIntervals (the view's, one
// per family, surviving disconnections) is updated.
PollPlan PlanPolling(int flag, const ViewEngineValues& engine, std::array<int, kFamilyCount>& lastIntervals);
// CKVHeronView::UpdateSdiPolling(flag), the "S" and "R" part of the above.
PollPlan PlanSdiPolling(int flag, const ViewEngineValues& engine, std::array<int, kFamilyCount>& lastIntervals);

// Parameters selected both in the panel's own message (characters 0 to 5)
// and in the composite message (8 to 13) of a selection string; "&" is
// removed first and an empty text counts as sixteen "0".
bool HasOwnAndCompositeFields(const std::string& selection);
// CKVHeronView::UpdateDualSelectionFlags: the test above on ("WU" .. "IU", "R").
std::array<bool, kFamilyCount> DualSelectionFlags(const ViewEngineValues& engine);
