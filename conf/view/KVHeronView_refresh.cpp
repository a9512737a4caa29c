// CKVHeronView: bringing the panels in line with the device's settings after
// the link comes up and after every settings dialog.
#include "conf/view/KVHeronView.h"
#include "conf/view/view_refresh.h"

using namespace plat;

void CKVHeronView::RefreshPanels() {
    if (m_engine.IsConnected()) {
        // Texts come first. OnDataMessage and UpdatePolling may then mark families as arrived, and
        // UpdateIntervalControls overwrites those marks with its own plan, so it has to stay last
        // of these calls.
        ApplyTexts(RefreshTexts(Values()));
        OnDataMessage("R1");
        UpdatePolling(1);
        ApplyPollPlan(RefreshRequests(Values()));
        UpdateIntervalControls();
    }
    // Runs with the link down too, so the looks follow the values in either state.
    UpdateFieldLooks();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CKVHeronView::UpdateIntervalControls() {
    const std::array<FamilyControls, kFamilyCount> plan = IntervalControlPlan(Values());
    for (int f = 0; f < kFamilyCount; ++f) {
        m_status[f].arrived = plan[f].arrived;
        if (plan[f].clearStatus) SetText(kFamilies[f].statusStatic, "");
        for (const PairState& pair : plan[f].pairs) {
            if (pair.reset) {
                // The reset precedes the show step below: a pair that has both ends on the
                // dictionary's value, not on 1 and an empty edit.
                if (CKVSlider* slider = IntervalSlider(pair.slider)) slider->SetPos(1);
                SetText(pair.edit, "");
            }
            EnablePair(pair.slider, pair.edit, pair.enabled);
            if (pair.show) ShowIntervalSetting(pair.edit, pair.show->first, pair.show->second);
        }
    }
}

void CKVHeronView::EnableIntervalControls() {
    for (const PairState& pair : EnableIntervalPlan(m_engine.GetProtocol()))
        EnablePair(pair.slider, pair.edit, pair.enabled);
}

void CKVHeronView::UpdateStatusPanes() {
    const StatusPanes panes = StatusPaneTexts(Values());
    KVAppSettings& app = m_engine.GetApp();
    app.SetStatusPaneText(1, panes.name);
    // Without a mode text, pane 2 keeps what it shows.
    if (panes.mode) app.SetStatusPaneText(2, *panes.mode);
}
