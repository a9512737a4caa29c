// CAboutDlg: the About box of KVRConf (dialog template 100). Its artwork is
// the template's two bitmaps; the picture member is drawn when painting but
// nothing is loaded into it.
#pragma once

#include "controls/PictureAll.h"
#include "platform/gui/dialog.h"

class CAboutDlg : public plat::CDialog {
public:
    enum { IDD = 100 };
    CAboutDlg() : CDialog(IDD) {}

protected:
    void DoDataExchange(plat::CDataExchange* dx) override { CDialog::DoDataExchange(dx); }
    plat::BOOL OnInitDialog() override;
    void OnPaint() override;

private:
    CPictureAll m_picture;
};
