/*
 * Loads the JPEG picture as the dialog starts and draws it again at each repaint; messages pass
 * the splash window's filter first, and one it takes never reaches the dialog.
 */
#include "monitor/AboutDlg.h"

#include "controls/Splash.h"
#include "monitor/resource.h"
#include "platform/gui/gdi.h"

using namespace plat;

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return m_picture.LoadFromResource(IDJ_MONITOR_PICTURE, "JPG") ? TRUE : FALSE;
}

void CAboutDlg::OnPaint() {
    CPaintDC dc(this);
    m_picture.DrawInRect(&dc, CRect(10, 10, m_picture.GetWidth(), m_picture.GetHeight()));
}

BOOL CAboutDlg::PreTranslateMessage(Msg* msg) {
    if (CSplashWnd::FilterAppMessage(msg)) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}
