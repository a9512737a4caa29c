// CKVSEdit: the edit box paired with a CKVSlider (see controls/KVSlider.h).
// It shows the value of the slider's position, accepts typed texts such as
// "90 s", "2 min" or "12.5", moves the slider to match and keeps the value
// (seconds on the time scale, the stored integer of the number table, the
// value of the linear scale).
//
// Committing (Enter, the owner on NM_RELEASEDCAPTURE, the slider at the end
// of a keyboard move): the text is parsed in the slider's mode; accepted, the
// edit shows the rewritten text, stores the value and, with a notify id not
// 0, sends WM_KV_VALUE_ENTERED (notify id, value) to its parent, synchronously.
// A rejected text shows its message box, stays as typed and notifies nobody.
//
// An edit whose owner acts on every commit (it writes the value to the
// device at once) puts back, with SetPutsBackOnLeave, what it showed for its
// value when the focus leaves it for another control (Tab, a click) without
// a commit: a typed text that Enter did not commit is no value anybody
// holds. A focus that goes to another program's window, or to a box, keeps
// the text: the focus comes back to it.
//
// Values that the program sets (SetValue, a device's value) never open a
// message box: a value the slider's range rejects leaves the edit as it was
// and SetValue returns false. While the user holds a key on the slider, they
// change nothing: the user's move goes on, and its commit follows.
#pragma once

#include <string>

#include "controls/KVSlider.h"
#include "platform/gui/controls.h"

class CKVSEdit : public plat::CEdit {
public:
    CKVSEdit() = default;

    // Takes the parent's child `sliderId` (bound to a CKVSlider object) as the
    // slider and makes this edit its buddy; false when that child is no
    // CKVSlider. The parent may be a dialog or any window (a form view).
    bool SetSlider(plat::CWnd* parent, int sliderId);
    CKVSlider* GetSlider() const { return m_slider; }
    // Makes this edit the slider's buddy and gives the slider the edit's
    // limits (SetLimits, 0 and 0 by default); false without a slider. Owners
    // then set the real range with CKVSlider::SetRange and CKVSlider::SetPos.
    bool InitSlider();
    void SetLimits(int min, int max) { m_min = min; m_max = max; m_span = max - min; }

    // Leaving the edit without a commit puts back the text that it showed
    // for its value (at focus-in, a value set, the last commit accepted).
    void SetPutsBackOnLeave(bool on) { m_putsBackOnLeave = on; }

    // The notify id: WM_KV_VALUE_ENTERED's wParam; 0 sends nothing.
    void SetID(int id) { m_id = id; }
    int GetID() const { return m_id; }

    // Shows a value the program sets (no slider: as "%d"); with a slider the
    // slider moves to it. False, and nothing changed, when the range rejects it;
    // true, and nothing changed, while the user holds a key on the slider.
    bool SetValue(int value);
    // As SetValue, but a value the slider's range rejects is shown too, as its
    // text in the slider's scale ("0 s"), and stored, the slider staying where
    // it is: a device's value the pair cannot take reads as the device has it.
    // Returns whether the range took the value.
    bool ShowValue(int value);
    void StoreValue(int value) { m_value = value; }
    int GetValue() const { return m_value; }
    std::string GetValueText() const;

    // Parses the edit's text in the slider's mode (message box when rejected);
    // accepted, the edit shows the rewritten text and, with storeValue, keeps
    // the value. False when rejected or without a slider.
    bool Validate(bool storeValue);
    // Validate with storeValue, then, when accepted, WM_KV_VALUE_ENTERED to
    // the parent. Returns whether the value was accepted.
    bool CommitValue();

    void SetSliderNumberValue(int value);

    // Minutes to a position of the time scale and of the short scale.
    static int MinutesToTimePos(int minutes);
    static int MinutesToShortPos(int minutes);

protected:
    void PreSubclassWindow() override;  // a decimal number edit (plat::SetDecimalNumberInput)
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    // Enter commits; Tab and Shift+Tab move the focus in the parent's tab
    // order; every key then gets the edit's default handling.
    void OnKeyDown(plat::UINT key, plat::UINT repeat, plat::UINT flags) override;
    // All keys, so that Enter and Tab reach the edit inside dialogs, but
    // Escape, which stays the dialog's Cancel (OnWndMsg).
    plat::UINT OnGetDlgCode() override;
    void OnSetFocus(plat::CWnd* oldWnd) override;
    void OnKillFocus(plat::CWnd* newWnd) override;

private:
    CKVSlider* m_slider = nullptr;
    int m_min = 0;
    int m_max = 0;
    int m_span = 0;
    int m_value = 0;
    int m_id = 0;
    bool m_putsBackOnLeave = false;
    std::string m_heldText;  // what the edit shows for its value
};
