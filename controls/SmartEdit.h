// CSmartEdit and CLinkSlider: a general-purpose slider/edit pair. The edit
// accepts only the characters of chosen classes (digits, signed numbers,
// floating-point numbers, times) and shows an integer, a floating-point
// number or a time, linked to a slider that drives it. Times show seconds
// below one minute ("30 s"), whole minutes above ("5 m"), and "Off" at the
// slider's far end.
//
//   edit.SubclassEdit(IDC_EDIT, this, kSmartIntMask); edit.LinkSlider(this, IDC_SLIDER);
//   edit.SetIntRange(1, 3600, 10, true); edit.SetIntValue(60);
//
// A typed text moves the slider (the reflected EN_UPDATE); a text outside the
// range beeps and is shown again at the range's end. The classes, texts and
// slider positions are the rules of controls/smartedit_rules.h.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "controls/smartedit_rules.h"
#include "platform/gui/controls.h"

class CLinkSlider;

class CSmartEdit : public plat::CEdit {
public:
    CSmartEdit() = default;

    // Sets the accepted character classes and binds the parent's edit `id`.
    plat::BOOL SubclassEdit(plat::UINT id, plat::CWnd* parent, uint16_t mask);
    // Takes the parent's control `id` (bound to a CLinkSlider object) as the
    // linked slider and links it back; false when it is no CLinkSlider.
    bool LinkSlider(plat::CWnd* parent, int id);
    CLinkSlider* GetLinkedSlider() const { return m_slider; }
    void SetMask(uint16_t mask) { m_mask = mask; }

    // Integer mode: the range, the slider updated, format "%d", the integer mask.
    bool SetIntRange(int min, int max, int tickDivisor = 1, bool linear = true);
    // Floating-point mode: the slider runs 0..1000 over the range.
    bool SetDoubleRange(double min, double max, int tickDivisor, const std::string& format);
    // Shows a value of the mode's range in the format; false otherwise.
    bool SetIntValue(int n);
    bool SetDoubleValue(double x);
    // Links the slider to this edit and gives it the range, the tick
    // frequency span / tick divisor, the linear flag and the time mode.
    bool UpdateSlider(bool linear);
    void SetFormat(const std::string& format) { m_range.format = format; }

    // Shows the value n (time, or floating point as slider steps); false when
    // it is the current value already.
    bool ShowValue(int n);
    // Shows n minutes ("Off" beyond the range's maximum); false when n is the
    // current value already.
    bool ShowMinutes(int n);
    int GetCurrentValue() const { return m_current; }
    // Whether the edit shows minutes now (a text ending in " m", or "Off").
    bool ShowsMinutes() const;

    // A refused character: the standard beep.
    virtual void OnBadInput();

protected:
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnChar(plat::UINT ch, plat::UINT repeat, plat::UINT flags) override;

private:
    static constexpr int kNone = std::numeric_limits<int>::min();
    void OnTextChanged();
    void ShowText(const std::string& text);

    uint16_t m_mask = kSmartAllClasses;
    CLinkSlider* m_slider = nullptr;
    SmartRange m_range;
    int m_tickDivisor = 1;
    int m_current = kNone;
    bool m_inUpdate = false;
};

class CLinkSlider : public plat::CSliderCtrl {
public:
    CLinkSlider() = default;

    void LinkEdit(CSmartEdit* edit);
    void SetRange(int min, int max);
    int GetMin() const { return m_state.min; }
    int GetMax() const { return m_state.max; }
    // Moves the thumb to the position of value v.
    void SetValue(int v);
    void SetTimeIndex(int index) { m_state.timeIndex = index; }
    void SetLinear(bool linear) { m_state.linear = linear; }
    void SetTimeMode(bool timeMode) { m_state.timeMode = timeMode; }
    const LinkSliderState& GetState() const { return m_state; }

protected:
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;

private:
    void VScroll(int code, int trackPos);
    void HScroll(int code, int trackPos);

    CSmartEdit* m_edit = nullptr;
    LinkSliderState m_state;
    int m_value = std::numeric_limits<int>::max();
};
