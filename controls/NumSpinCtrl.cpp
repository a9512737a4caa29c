/*
 * Lets a spin control step a CNumEdit by fractional amounts. Value, range and step live in the
 * buddy edit; the getters answer 0 without one. The control's integer position holds no value, and
 * only the delta of each UDN_DELTAPOS counts. The parent is told through WM_KV_VALUE_ENTERED, with
 * 0 after a step and 1 after Enter.
 */
#include "controls/NumSpinCtrl.h"

#include "controls/KVMessages.h"

using namespace plat;

void CNumSpinCtrl::SetStep(double step) {
    if (CNumEdit* edit = NumBuddy()) edit->SetStep(step);
}

double CNumSpinCtrl::GetStep() const {
    CNumEdit* edit = NumBuddy();
    return edit ? edit->GetStep() : 0;
}

void CNumSpinCtrl::SetBuddy(CWnd* buddy) {
    CSpinButtonCtrl::SetBuddy(buddy);
    // If 0 lies outside the edit's range, SetValue refuses it and the text stays as it was.
    if (CNumEdit* edit = NumBuddy()) edit->SetValue(0);
}

void CNumSpinCtrl::GetRange(double& min, double& max) const {
    min = max = 0;
    if (CNumEdit* edit = NumBuddy()) edit->GetRange(min, max);
}

void CNumSpinCtrl::SetRange(double min, double max) {
    // The control gets fixed integer limits; the real ones go to the edit, which clamps each step.
    SetRange32(kSpinLowest, kSpinHighest);
    if (CNumEdit* edit = NumBuddy()) edit->SetRange(min, max);
}

double CNumSpinCtrl::GetValue() const {
    CNumEdit* edit = NumBuddy();
    return edit ? edit->GetValue() : 0;
}

void CNumSpinCtrl::SetValue(double value) {
    SetPos(kSpinCentre);
    if (CNumEdit* edit = NumBuddy()) edit->SetValue(value);
}

void CNumSpinCtrl::NotifyParent(WPARAM wParam) {
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_KV_VALUE_ENTERED, wParam, 0);
}

BOOL CNumSpinCtrl::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Every key but Escape, which stays the dialog's Cancel.
    if (msg == WM_GETDLGCODE && wParam == VK_ESCAPE) {
        *result = CSpinButtonCtrl::OnGetDlgCode();
        return TRUE;
    }
    if (msg == WM_REFLECT_BASE + WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS) {
        auto* step = reinterpret_cast<NMUPDOWN*>(lParam);
        const int start = NumSpinStartPos(step->iPos, step->iDelta);
        if (start != step->iPos) SetPos(start);
        const HWND self = m_hWnd;
        // The delta counts steps: with a step of 0.5, a delta of -2 takes 3 to 2.
        if (CNumEdit* edit = NumBuddy()) edit->ChangeValue(step->iDelta);
        if (IsWindow(self)) NotifyParent(0);
        *result = 0;  // the step is allowed; the parent does not see it
        return TRUE;
    }
    return CSpinButtonCtrl::OnWndMsg(msg, wParam, lParam, result);
}

void CNumSpinCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    const HWND self = m_hWnd;
    if (key == VK_RETURN) NotifyParent(1);
    if (IsWindow(self)) CSpinButtonCtrl::OnKeyDown(key, repeat, flags);
}

UINT CNumSpinCtrl::OnGetDlgCode() { return CSpinButtonCtrl::OnGetDlgCode() | DLGC_WANTALLKEYS; }
