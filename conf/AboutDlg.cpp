/*
 * Leaves the About box's set-up to the base class and paints its picture member.
 */
#include "conf/AboutDlg.h"

#include "platform/gui/gdi.h"

using namespace plat;

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

void CAboutDlg::OnPaint() {
    CPaintDC dc(this);
    m_picture.DrawInRect(&dc, CRect(10, 10, m_picture.GetWidth(), m_picture.GetHeight()));
}
