#include "controls/KVSEdit.h"

#include "controls/KVMessages.h"
#include "platform/text.h"

using namespace plat;

void CKVSEdit::PreSubclassWindow() {
    CEdit::PreSubclassWindow();
    SetDecimalNumberInput();
}

static_assert(WM_KV_RXCHAR == WM_USER + 100, "the program's messages count from the platform's WM_USER");

bool CKVSEdit::SetSlider(CWnd* parent, int sliderId) {
    m_slider = parent ? dynamic_cast<CKVSlider*>(parent->GetDlgItem(sliderId)) : nullptr;
    if (!m_slider) return false;
    m_slider->SetBuddy(this);
    return true;
}

bool CKVSEdit::InitSlider() {
    if (!m_slider) return false;
    m_slider->SetBuddy(this);
    m_span = m_max - m_min;
    m_slider->SetRange(m_min, m_max);
    return true;
}

bool CKVSEdit::SetValue(int value) {
    if (!m_slider) {
        m_value = value;
        m_heldText = Format("%d", value);
        SetWindowText(m_heldText);
        return true;
    }
    if (m_slider->IsKeyHeld()) return true;
    std::string text;
    if (m_slider->ParseValue(value, text) == -1) return false;
    SetWindowText(text);
    m_heldText = text;
    m_value = value;
    return true;
}

bool CKVSEdit::ShowValue(int value) {
    if (SetValue(value)) return true;
    m_heldText = SliderValueText(m_slider->GetMode(), value, m_slider->GetScale(), m_slider->GetNumberFormat());
    SetWindowText(m_heldText);
    m_value = value;
    return false;
}

std::string CKVSEdit::GetValueText() const { return Format("%d", m_value); }

bool CKVSEdit::Validate(bool storeValue) {
    if (!m_slider) return false;
    std::string text = GetWindowText();
    if (m_slider->ParseText(text, true) == -1) return false;  // the text stays as typed
    if (text != GetWindowText()) SetWindowText(text);
    if (storeValue) {
        m_value = m_slider->GetNumberValue();
        m_heldText = text;
    }
    return true;
}

bool CKVSEdit::CommitValue() {
    if (!Validate(true)) return false;
    CWnd* parent = GetParent();
    if (m_id != 0 && parent)
        parent->SendMessage(WM_KV_VALUE_ENTERED, static_cast<WPARAM>(m_id), static_cast<LPARAM>(m_value));
    return true;
}

void CKVSEdit::SetSliderNumberValue(int value) {
    if (m_slider) m_slider->SetNumberValue(value);
}

int CKVSEdit::MinutesToTimePos(int minutes) { return ::MinutesToTimePos(minutes); }
int CKVSEdit::MinutesToShortPos(int minutes) { return ::MinutesToShortPos(minutes); }

BOOL CKVSEdit::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Every key but Escape, which stays the dialog's Cancel.
    if (msg == WM_GETDLGCODE && wParam == VK_ESCAPE) {
        *result = CEdit::OnGetDlgCode();
        return TRUE;
    }
    // The reflected text update does nothing (and stays with the edit).
    if (msg == WM_REFLECT_BASE + WM_COMMAND && HIWORD(wParam) == EN_UPDATE) {
        *result = 0;
        return TRUE;
    }
    return CEdit::OnWndMsg(msg, wParam, lParam, result);
}

void CKVSEdit::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    const HWND self = m_hWnd;
    if (key == VK_RETURN) {
        CommitValue();
    } else if (key == VK_TAB) {
        if (CWnd* parent = GetParent())
            if (CWnd* next = parent->GetNextDlgTabItem(this, GetKeyState(VK_SHIFT) < 0)) next->SetFocus();
    }
    if (IsWindow(self)) CEdit::OnKeyDown(key, repeat, flags);
}

UINT CKVSEdit::OnGetDlgCode() { return CEdit::OnGetDlgCode() | DLGC_WANTALLKEYS; }

// Coming from another control, the text shown is the value's (an owner may
// have set it as text); coming back from a box or another program, the edit
// holds what it held when it lost the focus.
void CKVSEdit::OnSetFocus(CWnd* oldWnd) {
    if (oldWnd != this) m_heldText = GetWindowText();
    CEdit::OnSetFocus(oldWnd);
}

// The focus goes to another control of the program: a text typed and not
// committed goes. No window of ours takes it (a box, another program): it
// stays, for the focus comes back.
void CKVSEdit::OnKillFocus(CWnd* newWnd) {
    const HWND self = m_hWnd;
    CEdit::OnKillFocus(newWnd);
    if (m_putsBackOnLeave && newWnd && IsWindow(self) && GetWindowText() != m_heldText) SetWindowText(m_heldText);
}
