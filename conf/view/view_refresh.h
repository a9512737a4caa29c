// Bringing the main view's panels in line with the device's settings after
// the link comes up and after every settings dialog: the texts that
// CKVHeronView::RefreshPanels sets, the one-shot data requests it queues,
// the states of the interval slider/edit pairs and status lines
// (CKVHeronView::UpdateIntervalControls, EnableIntervalControls) and the
// device name and mode in the status bar (UpdateStatusPanes).
//
// RefreshPanels with the link up runs, in this order: RefreshTexts,
// OnDataMessage("R1"), UpdatePolling(1), the requests of RefreshRequests,
// the plan of IntervalControlPlan; then (always) the view is redrawn.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "conf/view/view_polling.h"
#include "conf/view/view_status.h"
#include "conf/view/view_values.h"

// The five interval slider/edit pairs of the view.
struct IntervalPair {
    int slider;
    int edit;
    const char* command;
    const char* property;
};
extern const std::array<IntervalPair, 5> kIntervalPairs;  // wind averaging, wind interval, PTU, precipitation, analog

// Texts of RefreshPanels: the wind minimum and maximum units emptied when
// the "W" formatter is on without the composite message, and the label of
// the auxiliary temperature field by ("IP", "M").
std::vector<StaticText> RefreshTexts(const ViewEngineValues& engine);

// The one-shot requests that fill the panels at once: in "P" and "A" (and
// "p", "a" with the CRC codes) each data message with a field selected in
// its own message, with notify id 5, and the composite message with notify
// id 2 when it is on. Each is QueueCommand("VIEW", view, notifyId,
// OMK_SEND_ONCE, 1, code).
PollPlan RefreshRequests(const ViewEngineValues& engine);

// The state of one slider/edit pair after a plan.
struct PairState {
    int slider = 0;
    int edit = 0;
    bool enabled = false;
    bool reset = false;  // slider to position 1 and the edit emptied
    // CKVHeronView::ShowIntervalSetting(edit, command, property) when set.
    std::optional<std::pair<std::string, std::string>> show;
    bool operator==(const PairState&) const = default;
};
struct FamilyControls {
    bool arrived = false;       // the family's status line is maintained
    bool clearStatus = false;   // empty the status static now
    std::vector<PairState> pairs;  // the family's pairs that are set (none: the precipitation pair's
                                   // value is left alone, only its enabling is set)
};
// CKVHeronView::UpdateIntervalControls, by family (wind, PTU, precipitation,
// analog inputs).
std::array<FamilyControls, kFamilyCount> IntervalControlPlan(const ViewEngineValues& engine);

// CKVHeronView::EnableIntervalControls: the wind averaging pair enabled,
// the wind interval, PTU and analog pairs enabled outside "S"; the
// precipitation pair untouched (not in the list). Pairs as slider, edit, enabled.
std::vector<PairState> EnableIntervalPlan(const std::string& protocol);

// The device name (pane 1) and the mode's description (pane 2; nothing
// keeps the pane's text) of the status bar; both empty while the link is down.
struct StatusPanes {
    std::string name;
    std::optional<std::string> mode;
};
StatusPanes StatusPaneTexts(const ViewEngineValues& engine);
