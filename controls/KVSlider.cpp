/*
 * Converts between thumb positions and the values and texts of the slider's mode, and passes the
 * user's moves on to the buddy edit. SetRange derives m_range from the mode, and clamps and parses
 * read it afterwards, so the calls go mode, range, position. Texts and program values pass through
 * a Parse method into Apply, which moves the thumb and leaves the buddy alone. The user's moves
 * come back as reflected scrolls to HScroll, which writes the buddy's text and may commit it.
 */
#include "controls/KVSlider.h"

#include "controls/KVSEdit.h"
#include "controls/number_text_rules.h"
#include "controls/scroll_rules.h"
#include "platform/msgbox.h"

using namespace plat;

void CKVSlider::SetRange(int min, int max) {
    CSliderCtrl::SetRange(min, max, FALSE);
    ClearTics(FALSE);
    const SliderTicks ticks = SliderTickMarks(m_mode, min, max);
    for (int p : ticks.positions) SetTic(p);
    if (ticks.frequency) SetTicFreq(ticks.frequency);
    SetPageSize(1);
    // Replaces the whole range, so a start value given with SetMinValue has to be set again after
    // each call.
    m_range = SliderRangeOf(m_mode, min, max);
}

void CKVSlider::MovePos(int pos) { CSliderCtrl::SetPos(ClampSliderPos(pos, m_range)); }

void CKVSlider::SetPos(int pos) {
    pos = ClampSliderPos(pos, m_range);
    CSliderCtrl::SetPos(pos);
    // The text comes from the clamped position, so the buddy agrees with the thumb even when the
    // caller asked for a position outside the range.
    if (m_buddy) m_buddy->SetWindowText(GetTimeText(pos));
}

std::string CKVSlider::GetTimeText(int pos) const { return SliderPosText(m_mode, pos, m_scale, m_numberFormat); }

int CKVSlider::PosToSeconds(int pos) const { return SliderPosToValue(m_mode, pos); }

int CKVSlider::Apply(const SliderParse& parse, std::string& text, bool report) {
    if (!parse.accepted) {
        if (report && parse.error) AfxMessageBox(parse.error, MB_OK);
        m_numberValue = kNoNumberValue;
        return -1;
    }
    // MovePos, not SetPos: the caller receives the final text through `text`, and writing it to
    // the edit is left to the caller.
    MovePos(parse.pos);
    m_numberValue = parse.value;
    text = parse.text;
    return parse.pos;
}

int CKVSlider::ParseTime(std::string& text, bool report) { return Apply(ParseSliderTime(text, m_range), text, report); }

int CKVSlider::ParseNumber(std::string& text, bool report) {
    return Apply(ParseSliderNumber(text, m_range, m_scale, m_numberFormat), text, report);
}

int CKVSlider::ParseText(std::string& text, bool report) {
    return Apply(ParseSliderText(m_mode, text, m_range, m_scale, m_numberFormat), text, report);
}

int CKVSlider::ParseValue(int value, std::string& text) {
    return Apply(SliderShowValue(m_mode, value, m_range, m_scale, m_numberFormat), text, false);
}

int CKVSlider::ValueToTickPos(const std::string& text) const {
    return LinearValueToPos(static_cast<int>(ReadLeadingInteger(text, 1'000'000)));
}

void CKVSlider::HScroll(int code) {
    if (!m_buddy) return;
    if (std::optional<int> pos = SliderScrollTextPos(code, GetPos(), m_range)) m_buddy->SetWindowText(GetTimeText(*pos));
    if (SliderScrollCommits(code, m_mouseDown)) m_buddy->CommitValue();
}

BOOL CKVSlider::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_REFLECT_BASE + WM_HSCROLL) {
        HScroll(LOWORD(wParam));
        *result = 0;
        return TRUE;
    }
    return CSliderCtrl::OnWndMsg(msg, wParam, lParam, result);
}

namespace {

bool MovesTheSlider(UINT key) {
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: return true;
    default: return false;
    }
}

}  // namespace

void CKVSlider::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // Set before the base class moves the thumb, so the scroll reports sent during that call
    // already find the key held.
    if (MovesTheSlider(key)) m_keyHeld = true;
    CSliderCtrl::OnKeyDown(key, repeat, flags);
}

void CKVSlider::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    // Let go: the end of the move commits, and the program may set values again.
    if (MovesTheSlider(key)) m_keyHeld = false;
    CSliderCtrl::OnKeyUp(key, repeat, flags);
}

void CKVSlider::OnKillFocus(CWnd* next) {
    m_keyHeld = false;  // the key's release goes elsewhere
    CSliderCtrl::OnKillFocus(next);
}

void CKVSlider::OnLButtonDown(UINT flags, CPoint point) {
    m_mouseDown = true;
    CSliderCtrl::OnLButtonDown(flags, point);
}

void CKVSlider::OnLButtonUp(UINT flags, CPoint point) {
    // The release sends the end of scrolling and NM_RELEASEDCAPTURE, on which
    // the owner commits: the slider does not commit that move itself.
    const HWND self = m_hWnd;
    CSliderCtrl::OnLButtonUp(flags, point);
    // The flag stays true through the base call, so HScroll still takes the closing scroll for a
    // mouse move. The owner may destroy the window while handling the release, and then no member
    // may be touched.
    if (IsWindow(self)) m_mouseDown = false;
}
