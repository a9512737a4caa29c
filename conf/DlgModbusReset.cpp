/*
 * Handles the reset window's cancelling, recentring and final destruction.
 */
#include "conf/DlgModbusReset.h"

using namespace plat;

CDlgModbusReset::~CDlgModbusReset() {
    // Skipped when the window was never created or is already destroyed.
    if (HasWidget()) DestroyWindow();
}

void CDlgModbusReset::OnCancel() {
    CDialog::OnCancel();
    m_bDone = true;
}

void CDlgModbusReset::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CDialog::OnActivate(state, other, minimized);
    CenterWindow();
}
