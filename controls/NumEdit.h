// CNumEdit: an edit box that holds a floating-point number within a range,
// refuses edits that would make its text something other than a number,
// shows the number with as many decimals as it has needed so far, and steps
// it (CNumSpinCtrl drives it so).
//
// Every change of the text by the user is checked: a typed character (WM_CHAR)
// and also a paste, a cut or a deletion (seen as the reflected EN_UPDATE while
// the edit has the focus). A text that is no number ("12abc", "nan", "0x10")
// is undone: the previous number is shown again with the whole text selected
// (an empty or lone-sign text comes back as it was). A number outside the
// range and a lone sign stay as typed; they read as the minimum. Texts that
// the program writes (SetValue, SetWindowText on this class) are not checked;
// a write through a plain CWnd (SetDlgItemText) into the focused edit is.
//
// Enter and Tab write the value back with the fewest decimals and send
// WM_KV_VALUE_ENTERED (1, 0) to the parent; losing the focus writes it back
// too. The edit asks its dialog for every key but Escape, which stays the
// dialog's (its Cancel). An edit whose text the dialog checks itself (SetKeepsInvalidText)
// writes back only a number within the range: a text out of range or no
// number stays as typed, so that the dialog refuses what the user typed
// instead of storing the minimum in its place. With verbose set, a failed
// check shows a message box. The rules are those of controls/numedit_rules.h;
// numbers are written and read with a dot, and the user's decimal separator
// typed or pasted goes in as the dot (plat::SetDecimalNumberInput).
#pragma once

#include <cstdint>
#include <string>

#include "controls/numedit_rules.h"
#include "platform/gui/controls.h"

class CNumEdit : public plat::CEdit {
public:
    CNumEdit() = default;

    // value + steps x step, clamped to the range, then SetValue.
    virtual void ChangeValue(int steps);
    virtual double GetStep() const { return m_step; }
    virtual void SetStep(double step) { m_step = step; }
    virtual void GetRange(double& min, double& max) const;
    // The shown text is left unchanged.
    virtual void SetRange(double min, double max);
    virtual bool GetVerbose() const { return m_verbose; }
    virtual void SetVerbose(bool verbose) { m_verbose = verbose; }
    // kNumValid, kNumOutOfRange, kNumNotANumber or kNumLoneSign for a text,
    // or for the edit's own text; a message box when verbose (results 1 and 2).
    virtual int Validate(const std::string& text);
    virtual int Validate();
    // Shows a value within the range (false, and the text unchanged, outside).
    virtual bool SetValue(double value);
    // The text's number when it is a number within the range, otherwise the
    // minimum. Reading shows no message box.
    virtual double GetValue() const;
    virtual void ClearDigits() { m_digits = 0; }
    // Enter, Tab and the focus loss leave a text that is no number within
    // the range as it is (see the top of the file); off by default.
    void SetKeepsInvalidText(bool keeps) { m_keepsInvalidText = keeps; }
    // The printf format to show v with ("%.<digits>lf"); digits only grow.
    virtual std::string FormatValue(double value);
    // The program's own text (not checked as the user's edits are).
    void SetWindowText(const std::string& text) { ShowText(text); }

protected:
    void PreSubclassWindow() override;  // a decimal number edit (plat::SetDecimalNumberInput)
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnChar(plat::UINT ch, plat::UINT repeat, plat::UINT flags) override;
    void OnKeyDown(plat::UINT key, plat::UINT repeat, plat::UINT flags) override;
    void OnKillFocus(plat::CWnd* newWnd) override;
    plat::UINT OnGetDlgCode() override;

private:
    // After the user changed the text from `before`: undoes a text that is
    // no number, else brings the digits up to date.
    void CheckEditedText(const std::string& before);
    void WriteBack();  // digits cleared, the value shown again
    void ShowText(const std::string& text);  // the edit's own change (not checked)

    uint8_t m_digits = 0;
    bool m_verbose = false;
    bool m_keepsInvalidText = false;
    double m_step = 1;
    double m_min = kNumEditLowest;
    double m_max = kNumEditHighest;
    std::string m_lastText;  // the text after the last change that was checked or made here
    int m_ownChange = 0;     // > 0 while the edit changes its own text
};
