// The main view's side of an answered request: what CKVHeronView::
// OnCommandDone does for the name of the answered command, and what an
// interval entered in the view (WM_KV_VALUE_ENTERED) writes.
#pragma once

#include <string>
#include <vector>

#include "conf/view/view_values.h"

struct ViewAction {
    enum Step {
        LayoutPanels,         // CKVHeronView::LayoutPanels(0)
        ShowData,             // texts of DataMessageTexts(code)
        ShowNmea,             // texts of NmeaAnswerTexts(code)
        DataMessage,          // CKVHeronView::OnDataMessage(code)
        UpdatePolling,        // CKVHeronView::UpdatePolling(flag)
        UpdateStatusPanes,    // CKVHeronView::UpdateStatusPanes()
        ShowIntervalSetting,  // the pair of editId to IntervalSettingValue(property, dictValue(command, property))
    };
    Step step = ShowData;
    std::string code;
    int flag = 0;
    int editId = 0;
    std::string command;
    std::string property;
    bool operator==(const ViewAction&) const = default;
};

// The steps for an answer to the view's request for the command of that
// name, in order; none for a name the view does not show, and no interval
// shown while another request of the view's for it is still unanswered.
std::vector<ViewAction> DispatchAnswer(const std::string& name, const ViewEngineValues& engine);

// One interval entered in edits 1352, 1353, 1357, 1114, 1118 (notify ids
// 101 to 105) or committed by releasing their sliders.
struct IntervalEntry {
    std::string command;  // "WU", "TU", "RU" or "IU"; empty for another id
    std::string property; // "A" or "I"
    std::string text;     // the value as "%d"
    bool store = false;   // CKVComList::SetValue(command, property, text, storeMode) on the engine's dictionary
    int storeMode = 1;    // CHANGE_IF_DIFFERENT; CHANGE_ALWAYS while an earlier request is unanswered
    bool send = false;    // then KVComFile::SendSettings("VIEW", view, 1, command)
    int pollingFlag = 0;  // and in every case CKVHeronView::UpdatePolling(pollingFlag)
};
// The change mode of a value that the user enters for a command while a
// request of the same window's for that command may still be unanswered
// (requestOpen): the dictionary may then hold an earlier write's answer
// instead of what was sent last, so the value is written even when it equals
// that (2, CHANGE_ALWAYS); otherwise only when it differs (1,
// CHANGE_IF_DIFFERENT). Such a window shows an answer's value only while no
// request of its own for the command waits, so an earlier answer does not
// move the user's value back: the main view's interval pairs and the sensor
// settings' wind pairs.
int EntryStoreMode(bool requestOpen);

// The wind pairs (101, 102) always change the model and are sent with the
// link up; the others are stored and sent only with the link up. While a
// request of the view's for the command is unanswered (viewRequestOpen), the
// dictionary may hold the answer of an earlier write instead of what the
// device was sent last: the value is then written even when it equals that.
IntervalEntry PlanIntervalEntry(int notifyId, int value, bool connected, const std::string& protocol,
                                const std::function<bool(const std::string& command)>& viewRequestOpen = {});

// The notify id of an interval edit, by slider (1449, 1446, 1444, 1442,
// 1440: 101 .. 105); 0 for another control.
int IntervalNotifyIdOfSlider(int sliderId);
