/*
 * Both editors notify the parent with a synchronous SendMessage, so its handler has finished
 * before the key handling goes on.
 */
#include "controls/KVEditProfile.h"

#include "controls/KVMessages.h"

using namespace plat;

namespace {
void NotifyEnter(CWnd* control, WPARAM which) {
    if (CWnd* parent = control->GetParent()) parent->SendMessage(WM_KV_VALUE_ENTERED, which, 0);
}
}  // namespace

void CKVEditProfile::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // The handle is copied first because the parent's handler may destroy this window; IsWindow
    // then decides whether the base class still gets the key.
    const HWND self = m_hWnd;
    if (key == VK_RETURN) NotifyEnter(this, 0);
    if (IsWindow(self)) CEdit::OnKeyDown(key, repeat, flags);
}

BOOL CKVEditProfile::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Enter is the edit's own (it commits the cell), also inside a dialog.
    if (msg == WM_GETDLGCODE && wParam == VK_RETURN) {
        *result = CEdit::OnGetDlgCode() | DLGC_WANTMESSAGE;
        return TRUE;
    }
    return CEdit::OnWndMsg(msg, wParam, lParam, result);
}

void CKVProfileCombo::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // Here the base class runs first, so the check guards the notification.
    const HWND self = m_hWnd;
    CComboBox::OnKeyDown(key, repeat, flags);
    if (key == VK_RETURN && IsWindow(self)) NotifyEnter(this, 2);
}

UINT CKVProfileCombo::OnGetDlgCode() { return CComboBox::OnGetDlgCode() | DLGC_WANTALLKEYS; }
