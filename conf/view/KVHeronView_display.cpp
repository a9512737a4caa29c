// CKVHeronView: the live measurement texts of the four panels and the look
// of the 21 value fields.
#include "conf/view/KVHeronView.h"
#include "conf/view/view_display.h"

using namespace plat;

// Writes texts only: it neither stamps an arrival nor touches the status line. Where an answer
// also has to count as received, OnDataMessage must be called as well.
void CKVHeronView::ShowDataMessage(const std::string& code) { ApplyTexts(DataMessageTexts(code, Values())); }

// An NMEA answer fills its panel and registers the panel's data message.
void CKVHeronView::ShowNmeaAnswer(const std::string& code) {
    ApplyTexts(NmeaAnswerTexts(code, Values()));
    OnDataMessage(NmeaDataCode(code));
}

void CKVHeronView::ShowIntervalSetting(int editId, const std::string& command, const std::string& propertyId) {
    const std::optional<int> value =
        IntervalSettingValue(propertyId, m_engine.GetDictionary().GetValue(command, propertyId));
    CKVSEdit* edit = IntervalEdit(editId);
    // A value that cannot be resolved, or an id without an interval edit, leaves the control as it
    // is.
    if (value && edit) edit->SetValue(*value);
}

void CKVHeronView::UpdateFieldLooks() { DecideFieldLooks(Values()); }

// Takes the values as a parameter because OnDisconnected passes a copy with connected set to
// false.
void CKVHeronView::DecideFieldLooks(const ViewEngineValues& values) {
    for (size_t i = 0; i < kValueFields.size(); ++i) {
        const ValueField& field = kValueFields[i];
        const FieldLook look = DecideFieldLook(field, values).look;
        // Comes before the comparison below, so a field that stays Blank is emptied on each pass,
        // even if a text was written to it since the last one.
        if (look == FieldLook::Blank) SetText(field.id, "");
        if (look == m_fieldLooks[i]) continue;
        // m_fieldLooks runs parallel to kValueFields by index, and GetFieldLook relies on that.
        m_fieldLooks[i] = look;
        if (CWnd* control = GetDlgItem(field.id)) control->Invalidate();
    }
}

FieldLook CKVHeronView::GetFieldLook(int id) const {
    for (size_t i = 0; i < kValueFields.size(); ++i)
        if (kValueFields[i].id == id) return m_fieldLooks[i];
    return FieldLook::Idle;
}

HBRUSH CKVHeronView::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    const HBRUSH brush = CFormView::OnCtlColor(dc, wnd, ctlColor);
    if (!wnd || !FindValueField(wnd->GetDlgCtrlID())) return brush;
    const bool live = GetFieldLook(wnd->GetDlgCtrlID()) == FieldLook::Live;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(live ? COLOR_INFOTEXT : COLOR_MENUTEXT));
    // A system colour brush belongs to Windows and must not be deleted.
    return GetSysColorBrush(live ? COLOR_INFOBK : COLOR_MENU);
}
