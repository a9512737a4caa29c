/*
 * Keeps an edit and a slider in step, in both directions. Slider scrolling arrives as a reflected
 * message, the link rules turn it into a value or minutes, and the edit shows that text with
 * m_inUpdate set so that it is not read back. Typed text arrives as a reflected EN_UPDATE, is read
 * against m_range and moves the slider. m_current holds the value last read or shown and lets
 * repeated updates be skipped. Link the slider before setting a range, because the range setters
 * configure only a slider that is already linked.
 */
#include "controls/SmartEdit.h"

#include "controls/number_text_rules.h"

using namespace plat;

// When this object is already attached to the control, only the mask changes, so a second call
// does not subclass the window again.
BOOL CSmartEdit::SubclassEdit(UINT id, CWnd* parent, uint16_t mask) {
    m_mask = mask;
    if (parent && parent->GetDlgItem(static_cast<int>(id)) == this) return TRUE;
    return SubclassDlgItem(id, parent);
}

bool CSmartEdit::LinkSlider(CWnd* parent, int id) {
    // The cast succeeds only if the slider's window is already bound to a CLinkSlider object; a
    // failed lookup also drops any earlier link.
    m_slider = parent ? dynamic_cast<CLinkSlider*>(parent->GetDlgItem(id)) : nullptr;
    if (!m_slider) return false;
    m_slider->LinkEdit(this);
    return true;
}

// Replaces the format and the mask too, so a caller that wants its own must call SetFormat or
// SetMask afterwards.
bool CSmartEdit::SetIntRange(int min, int max, int tickDivisor, bool linear) {
    m_range.floatMode = false;
    m_range.min = min;
    m_range.max = max;
    m_tickDivisor = tickDivisor;
    // UpdateSlider reads min, max and the tick divisor from the members, so they have to be stored
    // first.
    UpdateSlider(linear);
    m_range.format = "%d";
    m_mask = SmartIntMaskFor(min);
    return true;
}

bool CSmartEdit::SetDoubleRange(double min, double max, int tickDivisor, const std::string& format) {
    m_range.floatMode = true;
    m_range.fmin = min;
    m_range.fmax = max;
    m_range.fspan = max - min;
    // The slider only has integer positions, so the floating-point span is divided into 1000
    // steps; with a tick divisor of 10 there is a tick every 100 steps.
    m_range.intSpan = 1000;
    m_tickDivisor = tickDivisor;
    if (m_slider) {
        m_slider->LinkEdit(this);
        m_slider->SetRange(0, 1000);
        m_slider->SetLinear(true);
        if (tickDivisor > 0) m_slider->SetTicFreq(1000 / tickDivisor);
    }
    m_range.format = format;
    m_mask = kSmartFloatMask;
    return true;
}

bool CSmartEdit::SetIntValue(int n) {
    // An out-of-range value is refused, not clamped. m_current is not touched here; OnTextChanged
    // sets it when it reads the new text.
    if (m_range.floatMode || n < m_range.min || n > m_range.max) return false;
    SetWindowText(FormatNumber(m_range.format, n));
    return true;
}

bool CSmartEdit::SetDoubleValue(double x) {
    // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused as
    // well.
    if (!m_range.floatMode || !(x >= m_range.fmin && x <= m_range.fmax)) return false;
    SetWindowText(FormatNumber(m_range.format, x));
    return true;
}

bool CSmartEdit::UpdateSlider(bool linear) {
    if (!m_slider) return false;
    m_slider->LinkEdit(this);
    // For a range of 1 to 3600 the span is 3599, and a tick divisor of 10 gives a tick frequency
    // of 359.
    m_range.intSpan = m_range.max - m_range.min;
    m_slider->SetRange(m_range.min, m_range.max);
    // A tick divisor of 0 sets no tick frequency (instead of dividing by 0).
    if (m_tickDivisor > 0) m_slider->SetTicFreq(m_range.intSpan / m_tickDivisor);
    m_slider->SetLinear(linear);
    m_slider->SetTimeMode(true);
    m_slider->SetTimeIndex(m_range.min);
    return true;
}

void CSmartEdit::ShowText(const std::string& text) {
    // The edit's own text follows the slider: it is not read back into it.
    const bool was = m_inUpdate;
    m_inUpdate = true;
    if (GetWindowText() != text) SetWindowText(text);
    m_inUpdate = was;
}

bool CSmartEdit::ShowValue(int n) {
    if (n == m_current) return false;
    m_current = n;
    ShowText(SmartValueText(m_range, n));
    return true;
}

bool CSmartEdit::ShowMinutes(int n) {
    if (n == m_current) return false;
    const SmartMinutes m = SmartMinutesText(m_range, n);
    m_current = m.current;
    ShowText(m.text);
    // The rule can ask for the thumb to go to the far end, so the slider agrees with the text just
    // shown.
    if (m.sliderToMax && m_slider) m_slider->SetPos(m_slider->GetMax());
    return true;
}

bool CSmartEdit::ShowsMinutes() const {
    const std::string text = GetWindowText();
    return text == "Off" || text.ends_with(" m");
}

void CSmartEdit::OnBadInput() { MessageBeep(0); }

void CSmartEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (SmartAccepts(m_mask, static_cast<char>(ch))) {
        CEdit::OnChar(ch, repeat, flags);
        return;
    }
    OnBadInput();
    // With exactly the time mask, a refused character switches the pair to "Off" and hands the
    // focus to the slider.
    if (m_mask == kSmartTimeMask && m_slider) {
        ShowText("Off");
        m_slider->SetPos(m_slider->GetMax());
        m_slider->SetFocus();
    }
}

// Reads the new text, takes its value as the current one and moves the slider. The flag stops the
// text written back for a clamped value from starting this again.
void CSmartEdit::OnTextChanged() {
    if (!m_slider || m_inUpdate) return;
    m_inUpdate = true;
    const SmartReading reading = SmartReadText(m_range, GetWindowText());
    m_current = reading.current;
    m_slider->SetValue(reading.current);
    if (reading.clamped) {
        OnBadInput();
        // Shown again from the held value (ShowValue skips the value it has).
        m_current = kNone;
        ShowValue(reading.current);
    }
    m_inUpdate = false;
}

BOOL CSmartEdit::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_REFLECT_BASE + WM_COMMAND && HIWORD(wParam) == EN_UPDATE) {
        OnTextChanged();
        *result = 0;
        return TRUE;
    }
    return CEdit::OnWndMsg(msg, wParam, lParam, result);
}

void CLinkSlider::LinkEdit(CSmartEdit* edit) {
    m_edit = edit;
    // The style can only be read once the window exists. The flag is set here and not cleared
    // again.
    if (GetStyle() & TBS_VERT) m_state.vertical = true;
}

// Keeps a copy of the range in m_state, which the position rules and GetMin and GetMax use,
// alongside the control's own range.
void CLinkSlider::SetRange(int min, int max) {
    m_state.min = min;
    m_state.max = max;
    CSliderCtrl::SetRange(min, max, TRUE);
}

void CLinkSlider::SetValue(int v) { SetPos(LinkSliderPos(m_state, v, GetPos())); }

void CLinkSlider::VScroll(int code, int trackPos) {
    const std::optional<int> value = LinkVScrollValue(m_state, code, GetPos(), trackPos);
    if (!value) return;
    m_value = *value;
    if (m_edit) m_edit->ShowValue(*value);
}

void CLinkSlider::HScroll(int code, int trackPos) {
    if (!m_edit) return;
    // The rule also needs what the edit shows now, its value and whether that is minutes, to
    // decide between a value, minutes or no change.
    const LinkEditUpdate u = LinkHScrollUpdate(m_state, code, GetPos(), trackPos, m_edit->GetCurrentValue(),
                                               m_edit->ShowsMinutes());
    m_state.timeIndex = u.timeIndex;
    if (u.kind == LinkEditUpdate::Value) {
        m_value = u.n;
        m_edit->ShowValue(u.n);
    } else if (u.kind == LinkEditUpdate::Minutes) {
        m_edit->ShowMinutes(u.n);
    }
    // Set directly instead of through ShowText, so m_inUpdate is not raised and OnTextChanged can
    // read this text back.
    if (!u.thenText.empty()) m_edit->SetWindowText(u.thenText);
}

BOOL CLinkSlider::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_REFLECT_BASE + WM_VSCROLL || msg == WM_REFLECT_BASE + WM_HSCROLL) {
        const int code = LOWORD(wParam);
        // The high word is sign-extended, so 0xFFFF becomes -1 and not 65535.
        const int trackPos = static_cast<short>(HIWORD(wParam));
        if (msg == WM_REFLECT_BASE + WM_VSCROLL) VScroll(code, trackPos);
        else HScroll(code, trackPos);
        *result = 0;
        return TRUE;
    }
    return CSliderCtrl::OnWndMsg(msg, wParam, lParam, result);
}
