// Dialogs from the templates of res/ (see res/README.md), modal and
// modeless, with the class library's dialog keys and dialog data exchange.
//
// Dialog keys (IsDialogMessage, run for every key that reaches a control of
// the dialog unless the control asks for it through WM_GETDLGCODE):
// - Tab and Shift+Tab move the focus through the WS_TABSTOP controls in
//   template order (an edit reached so gets its text selected);
// - Enter clicks the focused push button, else the default button (the
//   template's DEFPUSHBUTTON or SetDefID's), which need not be OK, else OK;
//   a button that is enabled is pressed also when it is hidden (a hidden
//   default button takes Enter for the dialog), a disabled one makes Enter
//   do nothing; a dialog without such a button gets the command all the same;
// - Escape sends IDCANCEL unless the Cancel button (IDCANCEL) is disabled;
// - arrows move through a group of buttons (radio buttons get checked).
// A control whose WM_GETDLGCODE answers DLGC_WANTALLKEYS gets every key. The
// focus of a combo box with an edit field is in that field, so the field's
// code counts there (the dialog's keys apply), whatever the combo box's
// class answers.
// Closing the window (WM_CLOSE) cancels only while Cancel is enabled or absent.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/dlgtemplate.h"
#include "platform/wnd.h"

namespace plat {

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_templateId(templateId), m_pParentWnd(parent) {}

    // Runs the dialog in the message core's modal loop (timers, posts and
    // sends from other threads go on) and returns the EndDialog result, or
    // -1 when the template cannot be loaded.
    virtual INT_PTR DoModal();
    // A modeless dialog; EndDialog then only hides it.
    using CWnd::Create;
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();  // runs the data exchange (UpdateData(FALSE)); TRUE: focus to the first control
    virtual void OnOK();          // UpdateData(TRUE), then EndDialog(IDOK)
    virtual void OnCancel();      // EndDialog(IDCANCEL)

    BOOL PreTranslateMessage(Msg* msg) override;
    BOOL IsDialogMessage(Msg* msg);
    void SetDefID(UINT id);
    DWORD GetDefID() const;  // MAKELONG(id, DC_HASDEFID), 0 without one
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    UINT GetTemplateId() const { return m_templateId; }
    bool IsModal() const { return m_modal; }

    UINT m_nIDHelp = 0;

protected:
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;

    UINT m_templateId = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    friend class CPropertySheet;
    bool m_modal = false;
    bool m_ended = false;
    int m_result = 0;
    int m_defId = 0;
    bool m_haveDefId = false;
};
enum : WORD { DC_HASDEFID = 0x534B };

// The dialog keys of `dialog` (a dialog or a property sheet) for a key
// message; true when they handled it. `defId` is the default button, 0 none.
bool HandleDialogKeys(CWnd* dialog, Msg* msg, int defId);

// Builds a window from a template: its font, size, caption and controls
// (each a CStatic, CButton, CEdit, CComboBox, CListBox, CListCtrl,
// CSliderCtrl, CSpinButtonCtrl, CProgressCtrl or plain CWnd made by the
// platform; bind your own objects with DDX_Control / SubclassDlgItem). Sends
// no WM_INITDIALOG. `child`: a child window of `parent` (form views,
// property pages), else a top-level window owned by it.
bool BuildFromTemplate(CWnd* wnd, const DlgTemplate& tpl, CWnd* parent, bool child, std::string& error);
// Dialog units of a template's font to pixels.
CRect DialogUnitsToPixels(const CRect& dlu, CSize baseUnits);

// --- Dialog data exchange -----------------------------------------------------
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    // Gives the focus back to the last control and stops the exchange.
    [[noreturn]] void Fail();
};
struct DataExchangeFailure : std::runtime_error {
    DataExchangeFailure() : std::runtime_error("dialog data exchange failed") {}
};

// Binds the template control `id` to `control` (once; later calls do nothing).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
// A number with a decimal point; the edit is a decimal number edit
// (SetDecimalNumberInput): the user's separator goes in as the point.
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked radio button of the group that starts at firstId (-1: none).
void DDX_Radio(CDataExchange* dx, int firstId, int& value);
void DDX_CBString(CDataExchange* dx, int id, std::string& value);
void DDX_CBStringExact(CDataExchange* dx, int id, std::string& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, std::string& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_Slider(CDataExchange* dx, int id, int& value);
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);

}  // namespace plat
