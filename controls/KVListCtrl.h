// CKVListCtrl: the report-style list control of the program (KVRConf's
// adjustment and test dialogs, KVRMonitor's received lines), with no message
// handling of its own.
#pragma once

#include "platform/gui/controls.h"

class CKVListCtrl : public plat::CListCtrl {
public:
    CKVListCtrl() = default;
    ~CKVListCtrl() override = default;

    // Makes the parent's list control `id` this object's window (unless it
    // is already); false when the parent has no such control.
    plat::BOOL AttachDlgItem(plat::CWnd* parent, int id);
    // Adds full-row selection to the extended style, keeping the other bits.
    void SetFullRowSelect();

protected:
    plat::CWnd* m_item = nullptr;  // the attached window
};
