// CDlgModbusReset: the modeless instruction window of the Modbus reset
// (dialog template 274): it tells the user to reconnect the device's cable
// while the main view sends bursts of blanks. Cancel (or Escape) hides it
// and sets the done flag, which the view's timer reads; the window keeps
// itself centred over its owner.
//
// The view owns the object: hold it in a std::unique_ptr and reset() it to
// close the window, which destroys the window and frees the object in one
// step (the destructor destroys a window that still exists).
#pragma once

#include "platform/gui/dialog.h"

class CDlgModbusReset : public plat::CDialog {
public:
    enum { IDD = 274 };
    explicit CDlgModbusReset(plat::CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    ~CDlgModbusReset() override;

    // Creates the hidden window from template 274; the caller shows it.
    plat::BOOL Create(plat::CWnd* parent) { return CDialog::Create(IDD, parent); }
    // True once the user has pressed Cancel.
    bool IsDone() const { return m_bDone; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override { CDialog::DoDataExchange(dx); }
    // Cancel button or Escape: hides the window, then sets the done flag.
    void OnCancel() override;
    // On activation and deactivation alike: centred over the owner again.
    void OnActivate(plat::UINT state, plat::CWnd* other, plat::BOOL minimized) override;

private:
    bool m_bDone = false;
};
