// The cell editors of the profile grid: an edit box (CKVEditProfile) and a
// combo box (CKVProfileCombo) laid over the cell being edited. Each reports
// Enter to its parent with WM_KV_VALUE_ENTERED, lParam 0: the edit with
// wParam 0 before it sees the key itself, the combo box with wParam 2 after
// it has processed the key (a drop-down list closes first). Inside a dialog
// the edit asks for Enter (its other keys are the dialog's) and the combo
// box for all keys, so that Enter reaches them; an editable combo box holds
// its focus in its edit field, whose keys are the dialog's (Enter presses the
// default button, Escape cancels), as a drop-down list's are not.
#pragma once

#include "platform/gui/controls.h"

class CKVEditProfile : public plat::CEdit {
public:
    CKVEditProfile() = default;

protected:
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnKeyDown(plat::UINT key, plat::UINT repeat, plat::UINT flags) override;
};

class CKVProfileCombo : public plat::CComboBox {
public:
    CKVProfileCombo() = default;

protected:
    void OnKeyDown(plat::UINT key, plat::UINT repeat, plat::UINT flags) override;
    plat::UINT OnGetDlgCode() override;
};
