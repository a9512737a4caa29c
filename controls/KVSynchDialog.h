// CKVSynchDialog: a plain dialog frame for a monitoring table of lists in
// step (template 133: "Monitoring", OK and Cancel). It adds nothing to the
// dialog base.
#pragma once

#include "platform/gui/dialog.h"

class CKVSynchDialog : public plat::CDialog {
public:
    enum : plat::UINT { IDD = 133 };
    explicit CKVSynchDialog(plat::CWnd* parent = nullptr) : CDialog(IDD, parent) {}
};
