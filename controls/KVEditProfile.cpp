#include "controls/KVEditProfile.h"

#include "controls/KVMessages.h"

using namespace plat;

namespace {
void NotifyEnter(CWnd* control, WPARAM which) {
    if (CWnd* parent = control->GetParent()) parent->SendMessage(WM_KV_VALUE_ENTERED, which, 0);
}
}  // namespace

void CKVEditProfile::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    const HWND self = m_hWnd;
    if (key == VK_RETURN) NotifyEnter(this, 0);
    if (IsWindow(self)) CEdit::OnKeyDown(key, repeat, flags);
}

void CKVProfileCombo::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    const HWND self = m_hWnd;
    CComboBox::OnKeyDown(key, repeat, flags);
    if (key == VK_RETURN && IsWindow(self)) NotifyEnter(this, 2);
}

UINT CKVProfileCombo::OnGetDlgCode() { return CComboBox::OnGetDlgCode() | DLGC_WANTALLKEYS; }
