// CKVSlider: a horizontal slider whose positions stand for values on one of
// three scales (mode 0 the time scale 0 s .. 60 min, mode 1 the linear scale
// 15 x position - 195, mode 2 a table of integers shown divided by a scale),
// paired with a CKVSEdit buddy that shows the value of its position.
//
// Binding (by the owner, after the controls are bound):
//   edit.SetSlider(owner, sliderId); edit.InitSlider(); edit.SetID(n);
//   slider.SetMode(0);                       // (mode 2: SetNumberFormat, SetScale)
//   slider.SetRange(1, 15); slider.SetPos(start);
//
// Scrolling writes the position's text into the buddy (not its value). A
// move with the mouse ends with NM_RELEASEDCAPTURE to the owner, which
// commits the edit (CKVSEdit::CommitValue); a move with the keyboard or a
// wheel notch (the focused slider's) ends with the end of scrolling (when
// the key is let go, after the notch), on which the slider commits the edit
// itself: a key held down commits once, however long it
// repeats (its auto-repeat brings no key release, see platform/gui), and
// the device's values do not move the slider under the held key.
// The scales, texts and parses are the rules of controls/slider_rules.h.
#pragma once

#include <string>

#include "controls/slider_rules.h"
#include "platform/gui/controls.h"

class CKVSEdit;

class CKVSlider : public plat::CSliderCtrl {
public:
    CKVSlider() = default;

    // The scale (kSliderTimeScale, kSliderLinearScale, kSliderNumberTable);
    // set before SetRange, which takes the values of the range's ends in it.
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }

    // The range and its tick marks; page size 1; the values of both ends.
    void SetRange(int min, int max);
    int GetMin() const { return m_range.minPos; }
    int GetMax() const { return m_range.maxPos; }
    // Clamps the position to the range, moves the thumb and writes the
    // position's text into the buddy.
    void SetPos(int pos);
    // The same without touching the buddy.
    void MovePos(int pos);
    int GetPos() const { return CSliderCtrl::GetPos(); }

    void SetBuddy(CKVSEdit* edit) { m_buddy = edit; }
    CKVSEdit* GetBuddy() const { return m_buddy; }

    // The value and the text of a position in the slider's mode.
    std::string GetTimeText(int pos) const;
    int PosToSeconds(int pos) const;

    // Parses of a typed text. Accepted: the slider moves to the text's
    // position, the number value becomes the text's value, `text` becomes the
    // text the edit shows, and the result is the position. Rejected: the
    // message box of the fault when `report` (OK button only), number value
    // kNoNumberValue, result -1; the slider stays.
    int ParseTime(std::string& text, bool report = true);    // mode 0
    int ParseNumber(std::string& text, bool report = true);  // mode 2
    int ParseText(std::string& text, bool report = true);    // the parse of the slider's mode
    // The same for a value that the program sets (CKVSEdit::SetValue): its
    // text in the mode, parsed without a message box.
    int ParseValue(int value, std::string& text);
    // Mode 1: the position of a value's tick.
    int ValueToTickPos(const std::string& text) const;

    int GetNumberValue() const { return m_numberValue; }
    void SetNumberValue(int v) { m_numberValue = v; }
    double GetScale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }
    const std::string& GetNumberFormat() const { return m_numberFormat; }
    void SetNumberFormat(const std::string& format) { m_numberFormat = format; }
    int GetUserValue() const { return m_userValue; }
    void SetUserValue(int v) { m_userValue = v; }
    const SliderRange& GetValueRange() const { return m_range; }
    // Sets the value of the range's start after SetRange (an owner that
    // accepts a value below the first position's, such as 0 s).
    void SetMinValue(int value) { m_range.minValue = value; }

    // The reflected horizontal scroll (after the control has moved).
    void HScroll(int code);

    // Whether the user holds a key that moves the slider (from its first
    // press to its release or the focus's loss): the move is the user's, and
    // values the program sets (CKVSEdit::SetValue) do not move it meanwhile.
    bool IsKeyHeld() const { return m_keyHeld; }

protected:
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnLButtonDown(plat::UINT flags, plat::CPoint point) override;
    void OnLButtonUp(plat::UINT flags, plat::CPoint point) override;
    void OnKeyDown(plat::UINT key, plat::UINT repeat, plat::UINT flags) override;
    void OnKeyUp(plat::UINT key, plat::UINT repeat, plat::UINT flags) override;
    void OnKillFocus(plat::CWnd* next) override;

private:
    int Apply(const SliderParse& parse, std::string& text, bool report);

    SliderRange m_range;
    CKVSEdit* m_buddy = nullptr;
    int m_mode = kSliderTimeScale;
    int m_numberValue = kNoNumberValue;
    int m_userValue = kNoNumberValue;
    double m_scale = 1.0;
    std::string m_numberFormat = "%d";
    bool m_mouseDown = false;  // between the button's press and the end of its release
    bool m_keyHeld = false;    // see IsKeyHeld
};
