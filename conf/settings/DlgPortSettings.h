// CDlgPortSettings: the dialog "COM1 Settings" (template 156): four empty
// drop-down boxes for the line parameters, OK, Cancel and "Defaults". It
// reads and writes nothing; OK and Cancel end it with IDOK and IDCANCEL, and
// "Defaults" does nothing. The program's port parameters are chosen in the
// connection setup dialog.
#pragma once

#include "platform/gui/dialog.h"

class CDlgPortSettings : public plat::CDialog {
public:
    static constexpr plat::UINT IDD = 156;
    explicit CDlgPortSettings(plat::CWnd* parent = nullptr) : plat::CDialog(IDD, parent) {}
};
