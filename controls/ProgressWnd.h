// CProgressWnd: a small free-standing pop-up window for lengthy operations:
// a text area of some lines, a progress bar and a Cancel button, with the
// percentage done in its caption ("Progress [25%]"). A lengthy loop creates
// it, advances it and calls PumpMessages now and then, so that the window
// stays responsive and the user can cancel (the loop reads m_cancelled);
// RunModal makes it modal by disabling the main window. Its position is kept
// in the application's settings (section "Settings", "X" and "Y").
//
//   CProgressWnd progress(nullptr, "Reading");
//   progress.SetBarRange(0, count);
//   for (...) { progress.SetMessage("Line %d", i); progress.Advance();
//               progress.PumpMessages(true); if (progress.m_cancelled) break; }
//
// The window uses the dialog font (our stand-in for the system's message-box
// font). The percentage, caption and layout are the rules of
// controls/progresswnd_rules.h.
#pragma once

#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/gdi.h"

class CProgressWnd : public plat::CWnd {
public:
    enum : int { IDC_CANCEL = 10, IDC_TEXT = 11, IDC_PROGRESS = 12 };

    CProgressWnd() = default;
    CProgressWnd(plat::CWnd* parent, const std::string& title, bool smooth = false);
    ~CProgressWnd() override;

    // Creates, lays out, places (the saved position, else centred) and shows
    // the window; a missing parent means the main window. False as soon as a
    // window cannot be created.
    bool CreateBox(plat::CWnd* parent, const std::string& title, bool smooth = false);
    // Creates the window when needed (owned by the main window), disables the
    // main window and enables this one.
    bool RunModal(const std::string& title, bool smooth = false);

    void SetBarRange(int lower, int upper, int step = 1);
    void SetIncrement(int step);
    // Shows the window, moves the bar and updates the caption's percentage;
    // returns the bar's previous position (without a window: the stored one).
    int SetBarPos(int position);
    int AdvanceBy(int n) { return SetBarPos(m_position + n); }
    int Advance() { return SetBarPos(m_position + m_step); }
    void SetMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Empty text, position 0, not cancelled; repainted at once.
    void Reset();
    void ShowBox();
    void HideBox();
    // Handles what is waiting (input, messages, timers) once; Escape (with
    // cancelOnEscape) and, when modal, a release of the mouse button on the
    // Cancel button cancel. A quit stays pending for the program's loop.
    void PumpMessages(bool cancelOnEscape = true);

    // Saves the position and gives the main window back, then destroys.
    plat::BOOL DestroyWindow() override;

    bool m_cancelled = false;  // set when the user cancels

protected:
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    plat::BOOL OnEraseBkgnd(plat::CDC* dc) override;
    plat::BOOL PreTranslateMessage(plat::Msg* msg) override;

private:
    void OnCancel();
    void LayoutBox(int lines, int width);
    void SaveBoxPos();
    void RestoreBoxPos();

    bool m_modal = false;
    bool m_rememberPosition = true;
    int m_position = 0;
    int m_percent = 0;
    int m_step = 1;
    int m_upper = 100;
    int m_lower = 0;
    int m_textLines = 4;
    plat::CStatic m_text;
    plat::CProgressCtrl m_bar;
    plat::CButton m_cancelButton;
    std::string m_title = "Progress";
    std::string m_cancelText = " Cancel ";
    plat::CFont m_font;
    bool m_pumping = false;
    bool m_escapeCancels = false;
};
