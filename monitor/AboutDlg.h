// CAboutDlg: KVRMonitor's About box (dialog 100): the product name, the
// version and picture 166 drawn over the bitmap static from (10, 10).
#pragma once

#include "controls/PictureAll.h"
#include "platform/gui/dialog.h"

class CAboutDlg : public plat::CDialog {
public:
    CAboutDlg();

    plat::BOOL OnInitDialog() override;
    plat::BOOL PreTranslateMessage(plat::Msg* msg) override;

protected:
    void OnPaint() override;

private:
    CPictureAll m_picture;
};
