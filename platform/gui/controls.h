// The standard controls of the class library over Qt widgets: static text
// and pictures, buttons, edits, combo boxes, list boxes, report list views,
// sliders, up-down controls and progress bars. Each class is a CWnd; a
// control comes from a dialog template (bind it with DDX_Control or
// SubclassDlgItem) or from its Create.
//
// Notifications reach the parent as the class library sends them:
// WM_COMMAND with BN_CLICKED, EN_CHANGE (also for SetWindowText), EN_SETFOCUS,
// EN_KILLFOCUS, CBN_SELCHANGE (the user's choice only), CBN_EDITCHANGE,
// CBN_DROPDOWN, CBN_CLOSEUP, LBN_SELCHANGE (LBS_NOTIFY, the user's change
// only), STN_CLICKED (SS_NOTIFY); WM_NOTIFY with NM_CLICK, NM_RCLICK,
// NM_DBLCLK and LVN_INSERTITEM (list views), NM_RELEASEDCAPTURE (sliders, on
// mouse release), UDN_DELTAPOS (up-downs, before the change: a non-zero
// result refuses it); WM_HSCROLL / WM_VSCROLL with the scroll codes from
// sliders (TB_* after the position changed), up-downs (SB_THUMBPOSITION,
// SB_ENDSCROLL) and a list view's own scroll bars (to the list itself).
#pragma once

#include <string>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/wnd.h"

class QHeaderView;

namespace plat {

// A single-line edit that holds a decimal number takes the user's decimal
// separator (GetDecimalSeparator, platform/locale.h) as the point: what the
// user types, pastes or drops there goes in with a "." for each separator,
// so the program reads, and the device gets, the number the user meant.
// The program's own texts (SetWindowText) go in as they are.
void SetDecimalNumberInput(CWnd* edit);

class CStatic : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    // The bitmap of an SS_BITMAP static (not owned; it must outlive the control).
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};

class CButton : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetState() const;
    void SetState(BOOL highlight);
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
};

class CEdit : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetLimitText(UINT max);
    void LimitText(int max = 0) { SetLimitText(static_cast<UINT>(max)); }
    UINT GetLimitText() const;
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    // Selection in characters; (0, -1) selects all, (-1, ...) removes the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void SetSel(DWORD selection, BOOL noScroll = FALSE) { SetSel(LOWORD(selection), HIWORD(selection), noScroll); }
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void ReplaceSel(const std::string& text, BOOL canUndo = FALSE);
    void Clear();
    void Copy();
    void Cut();
    void Paste();
    BOOL Undo();
    int GetLineCount() const;
    void LineScroll(int lines, int chars = 0);
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
    // The edit holds a decimal number (SetDecimalNumberInput).
    void SetDecimalNumberInput() { plat::SetDecimalNumberInput(this); }
};

class CComboBox : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(const std::string& text);  // sorted with CBS_SORT
    int InsertString(int index, const std::string& text);  // -1: at the end
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);  // -1 clears the selection and the text
    int GetLBText(int index, std::string& text) const;
    std::string GetLBText(int index) const;
    int GetLBTextLen(int index) const;
    // Searches (case-insensitive) after `start` (-1: from the top), wrapping.
    int FindString(int start, const std::string& prefix) const;
    int FindStringExact(int start, const std::string& text) const;
    int SelectString(int start, const std::string& prefix);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    BOOL LimitText(int max);
    BOOL SetEditSel(int start, int end);
    DWORD GetEditSel() const;
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    // The first item that the drop-down list shows. SetTopIndex scrolls the
    // list so that the item comes first, or as far as the list scrolls; while
    // the list is closed it takes effect when the list next drops down, after
    // the list has scrolled to the selection (so CBN_DROPDOWN's handler may
    // call it). CB_ERR for an index outside the list.
    int GetTopIndex() const;
    int SetTopIndex(int index);
};

class CListBox : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(const std::string& text);  // sorted with LBS_SORT
    int InsertString(int index, const std::string& text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, std::string& text) const;
    std::string GetText(int index) const;
    int GetTextLen(int index) const;
    int FindString(int start, const std::string& prefix) const;
    int FindStringExact(int start, const std::string& text) const;
    int SelectString(int start, const std::string& prefix);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int GetTopIndex() const;
    int SetTopIndex(int index);
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);  // multiple-selection lists; -1: all
    int GetSelCount() const;
    int GetSelItems(int max, int* items) const;
};

// The header of a report list view.
class CHeaderCtrl : public CWnd {
public:
    int GetItemCount() const;
    // Enabled: columns can be clicked and resized; disabled: neither.
    BOOL EnableWindow(BOOL enable = TRUE);

private:
    friend class CListCtrl;
    QHeaderView* m_header = nullptr;
};

// A report-style list view (LVS_REPORT): columns, items with sub-items,
// single or multiple selection, header on or off (LVS_NOCOLUMNHEADER).
class CListCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column);
    int GetColumnWidth(int column) const;
    BOOL SetColumnWidth(int column, int width);
    int InsertItem(int item, const std::string& text);
    BOOL SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    int GetItemText(int item, int subItem, char* buffer, int size) const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemState(int item, UINT state, UINT mask);  // item -1: every item
    UINT GetItemState(int item, UINT mask) const;
    int GetNextItem(int start, int flags) const;
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    UINT GetSelectedCount() const;
    int GetSelectionMark() const;
    int GetTopIndex() const;
    int GetCountPerPage() const;
    BOOL EnsureVisible(int item, BOOL partialOK);
    // Rectangles in the list's client coordinates (the header is at the top).
    BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
    BOOL GetSubItemRect(int item, int subItem, int area, CRect& rect) const;
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    // Scrolls by pixels (vertically rounded to whole rows).
    BOOL Scroll(CSize size);
    DWORD SetExtendedStyle(DWORD exStyle);
    DWORD GetExtendedStyle() const;
    CHeaderCtrl* GetHeaderCtrl();
    BOOL RedrawItems(int first, int last);

private:
    CHeaderCtrl m_headerCtrl;
};

class CSliderCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(int min, int max, BOOL redraw = FALSE);
    void GetRange(int& min, int& max) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetRangeMin(int min, BOOL redraw = FALSE);
    void SetRangeMax(int max, BOOL redraw = FALSE);
    int GetPos() const;
    void SetPos(int pos);
    BOOL SetTic(int pos);
    void SetTicFreq(int freq);
    void ClearTics(BOOL redraw = FALSE);
    int GetNumTics() const;
    int SetPageSize(int size);
    int GetPageSize() const;
    int SetLineSize(int size);
    int GetLineSize() const;
};

class CSpinButtonCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
    int SetPos(int pos);
    int GetPos() const;
    int SetPos32(int pos) { return SetPos(pos); }
    int GetPos32(BOOL* error = nullptr) const;
    // With UDS_ALIGNRIGHT (UDS_ALIGNLEFT) the control moves to the buddy's
    // right (left) edge and the buddy gives up that width.
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
};

class CProgressCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);  // returns the previous position
    int GetPos() const;
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();
};

class CScrollBar : public CWnd {};

void MessageBeep(UINT type = 0);
// The state of a key during the input being handled: negative (high bit) when down.
short GetKeyState(int vk);
BOOL GetCursorPos(POINT* point);
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
             SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXEDGE = 45, SM_CYEDGE = 46 };
int GetSystemMetrics(int index);
// The screen's work area (SystemParametersInfo(SPI_GETWORKAREA)).
CRect GetWorkArea();

}  // namespace plat
