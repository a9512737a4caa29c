/*
 * Binds the list object to a dialog's control by subclassing, skipping that when the id already
 * yields this object.
 */
#include "controls/KVListCtrl.h"

using namespace plat;

BOOL CKVListCtrl::AttachDlgItem(CWnd* parent, int id) {
    if (!parent) return FALSE;
    if (parent->GetDlgItem(id) != this && !SubclassDlgItem(static_cast<UINT>(id), parent)) return FALSE;
    m_item = this;
    return TRUE;
}

void CKVListCtrl::SetFullRowSelect() { SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT); }
