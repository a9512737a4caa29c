// CNumSpinCtrl: an up-down control that steps a CNumEdit buddy. Its own
// range is 0..1000 and every step starts away from the ends (at 500 when it
// would come within the step of either), so clicks in either direction never
// run into its limits; the buddy's number changes by the step count times its
// step, within its range. After each step WM_KV_VALUE_ENTERED (0, 0) goes to
// the parent, and Enter in the spin sends (1, 0). Like its buddy it asks its
// dialog for every key but Escape, the dialog's Cancel.
//
// The forwarding operations act only when the buddy is a CNumEdit (otherwise
// they do nothing and the getters give 0). The spin must not have
// UDS_SETBUDDYINT, which would write its own position into the buddy.
//
//   spin.SetBuddy(&edit); spin.SetRange(0, 10); spin.SetStep(0.5); spin.SetValue(2.5);
#pragma once

#include "controls/NumEdit.h"
#include "platform/gui/controls.h"

class CNumSpinCtrl : public plat::CSpinButtonCtrl {
public:
    CNumSpinCtrl() = default;

    virtual void SetStep(double step);
    virtual double GetStep() const;
    // Makes the window the buddy; a CNumEdit buddy is set to 0.
    virtual void SetBuddy(plat::CWnd* buddy);
    virtual plat::CWnd* GetBuddyEdit() const { return GetBuddy(); }
    virtual void GetRange(double& min, double& max) const;
    // The spin's own range 0..1000, then the buddy's range.
    virtual void SetRange(double min, double max);
    virtual double GetValue() const;
    // The spin's own position 500, then the buddy's value.
    virtual void SetValue(double value);

protected:
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnKeyDown(plat::UINT key, plat::UINT repeat, plat::UINT flags) override;
    plat::UINT OnGetDlgCode() override;

private:
    CNumEdit* NumBuddy() const { return dynamic_cast<CNumEdit*>(GetBuddy()); }
    void NotifyParent(plat::WPARAM wParam);
};
