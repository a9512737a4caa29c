// The cell editors of the profile grid: an edit box (CKVEditProfile) and a
// combo box (CKVProfileCombo) laid over the cell being edited. Each reports
// Enter to its parent with WM_KV_VALUE_ENTERED, lParam 0: the edit with
// wParam 0 before it sees the key itself, the combo box with wParam 2 after
// it has processed the key (a drop-down list closes first). The combo box
// asks for all keys so that Enter reaches it inside a dialog; the edit does
// not, so inside a dialog its parent hears of Enter only when the dialog
// lets the key through.
#pragma once

#include "platform/gui/controls.h"

class CKVEditProfile : public plat::CEdit {
public:
    CKVEditProfile() = default;

protected:
    void OnKeyDown(plat::UINT key, plat::UINT repeat, plat::UINT flags) override;
};

class CKVProfileCombo : public plat::CComboBox {
public:
    CKVProfileCombo() = default;

protected:
    void OnKeyDown(plat::UINT key, plat::UINT repeat, plat::UINT flags) override;
    plat::UINT OnGetDlgCode() override;
};
