// CKVHeronView: the status line under each panel (last update, next update
// or the SDI-12 measurement's countdown) and the SDI-12 data request when a
// measurement is late.
#include "conf/view/KVHeronView.h"
#include "platform/clock.h"

using namespace plat;

void CKVHeronView::OnDataMessage(const std::string& code) {
    const std::optional<int> family = FamilyOfDataCode(code);
    if (!family) return;
    m_status[*family].arrived = true;
    m_status[*family].lastUpdate = StampNow();
    UpdateStatusText(m_engine.GetValue("XU", "M"), *family);
}

void CKVHeronView::UpdateStatusText(const std::string& protocol, int family) {
    const StatusLine line =
        ComposeStatusLine(protocol, family, m_status[family], m_lastMeasuredFamily, Values(), NowMs());
    if (line.requestData) {
        m_engine.SetSDIMode(SDI_WAIT_DATA);
        m_engine.WriteWithTimeout(kSdiDataRequest);
    }
    SetText(kFamilies[family].statusStatic, line.text);
}

int CKVHeronView::GetOtherMeasureTime(const std::string& settingsCommand) const {
    std::array<int, kFamilyCount> waits{};
    for (int f = 0; f < kFamilyCount; ++f) waits[f] = m_engine.GetMeasureWaitOf(f + 1);
    return OtherMeasureTime(settingsCommand, waits);
}
