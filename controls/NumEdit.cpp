/*
 * Checks the user's changes to the text and undoes those that leave no number. They reach
 * CheckEditedText by two routes, OnChar for typed characters and the reflected EN_UPDATE for the
 * rest; m_ownChange keeps the second from checking what OnChar or ShowText is writing. m_lastText
 * is the text to go back to on the second route, where the change has already happened. m_digits
 * carries the decimals from one display to the next until they are cleared.
 */
#include "controls/NumEdit.h"

#include "controls/KVMessages.h"
#include "platform/msgbox.h"

using namespace plat;

void CNumEdit::PreSubclassWindow() {
    CEdit::PreSubclassWindow();
    SetDecimalNumberInput();
}

void CNumEdit::ChangeValue(int steps) { SetValue(NumChangeValue(GetValue(), steps, m_step, m_min, m_max)); }

void CNumEdit::GetRange(double& min, double& max) const {
    min = m_min;
    max = m_max;
}

void CNumEdit::SetRange(double min, double max) {
    m_min = min;
    m_max = max;
}

int CNumEdit::Validate(const std::string& text) {
    const int result = NumValidate(text, m_min, m_max);
    if (m_verbose)
        if (const char* message = NumValidateMessage(result)) AfxMessageBox(message, MB_ICONSTOP | MB_OK);
    return result;
}

int CNumEdit::Validate() { return Validate(GetWindowText()); }

bool CNumEdit::SetValue(double value) {
    if (!NumValueFits(value, m_min, m_max)) return false;
    // Digits grow only for an accepted value. Once 1.25 has been shown, 3 appears as 3.00 until
    // ClearDigits.
    m_digits = NumGrowDigits(m_digits, value);
    ShowText(NumValueText(value, m_digits));
    return true;
}

double CNumEdit::GetValue() const { return NumReadValue(GetWindowText(), m_min, m_max); }

std::string CNumEdit::FormatValue(double value) {
    m_digits = NumGrowDigits(m_digits, value);
    return NumFormatFor(m_digits);
}

void CNumEdit::ShowText(const std::string& text) {
    // A counter, not a flag, because a handler of the parent may set the text while OnChar is
    // still inside its own change.
    ++m_ownChange;
    // An equal text is not written again, since setting an edit's text also resets its caret.
    if (GetWindowText() != text) CEdit::SetWindowText(text);
    --m_ownChange;
    m_lastText = text;
}

void CNumEdit::CheckEditedText(const std::string& before) {
    const std::string text = GetWindowText();
    Validate(text);  // the verbose edit's message box
    switch (NumCheckEditedText(text, m_min, m_max)) {
    case NumEditAction::Restore:
        // The number that was there comes back; a text that was no number
        // (empty, a lone sign, out of range) comes back as it was.
        if (NumValidate(before, m_min, m_max) == kNumValid) SetValue(NumReadValue(before, m_min, m_max));
        else ShowText(before);
        // With everything selected, the next typed character replaces the restored text.
        SetSel(0, -1);
        break;
    case NumEditAction::UpdateDigits:
        m_digits = NumGrowDigits(m_digits, NumReadValue(text, m_min, m_max));
        m_lastText = text;
        break;
    case NumEditAction::Keep: m_lastText = text; break;
    }
}

void CNumEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (NumSwallowsChar(static_cast<char>(ch))) return;
    const HWND self = m_hWnd;
    const std::string before = GetWindowText();
    ++m_ownChange;
    CEdit::OnChar(ch, repeat, flags);
    if (!IsWindow(self)) return;
    --m_ownChange;
    if (GetWindowText() != before) CheckEditedText(before);
}

void CNumEdit::WriteBack() {
    if (m_keepsInvalidText && NumValidate(GetWindowText(), m_min, m_max) != kNumValid) return;
    ClearDigits();
    // GetValue reads an out-of-range text as the minimum, so with a range of 0 to 100 a typed 150
    // becomes 0 here unless m_keepsInvalidText returned above.
    SetValue(GetValue());
}

void CNumEdit::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (key != VK_RETURN && key != VK_TAB) {
        CEdit::OnKeyDown(key, repeat, flags);
        return;
    }
    // Written back before the parent is told, so that it reads the final value.
    WriteBack();
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_KV_VALUE_ENTERED, 1, 0);
}

void CNumEdit::OnKillFocus(CWnd* newWnd) {
    const HWND self = m_hWnd;
    CEdit::OnKillFocus(newWnd);
    if (IsWindow(self)) WriteBack();
}

// Without this the dialog would take Enter and Tab for itself, and OnKeyDown would not see them.
UINT CNumEdit::OnGetDlgCode() { return CEdit::OnGetDlgCode() | DLGC_WANTALLKEYS; }

BOOL CNumEdit::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Every key but Escape, which stays the dialog's Cancel.
    if (msg == WM_GETDLGCODE && wParam == VK_ESCAPE) {
        *result = CEdit::OnGetDlgCode();
        return TRUE;
    }
    if (msg == WM_REFLECT_BASE + WM_COMMAND && HIWORD(wParam) == EN_UPDATE) {
        // A change that came by no character of ours (a paste, a cut, Delete)
        // while the user edits gets the same check as a typed character.
        if (m_ownChange == 0 && GetFocus() == this && GetWindowText() != m_lastText) CheckEditedText(m_lastText);
        *result = 0;
        return TRUE;
    }
    return CEdit::OnWndMsg(msg, wParam, lParam, result);
}
