// Property sheets: a window with a tab per page and the buttons OK (IDOK),
// Cancel (IDCANCEL), Apply Now (ID_APPLY_NOW) and Help (IDHELP), reachable
// with GetDlgItem to be hidden, moved or renamed. A page is a child dialog
// from its template (its CAPTION names the tab), created when first shown.
//
// Changing the tab asks the current page's OnKillActive (FALSE keeps the
// page), then the new page's OnSetActive. OK: the active page's
// OnKillActive, then every created page's OnOK, then the sheet ends with
// IDOK. Cancel (also Escape and closing the window while Cancel is enabled):
// the active page's OnQueryCancel, then every created page's OnReset (which
// calls OnCancel), then the sheet ends with IDCANCEL. A sheet class may
// handle IDOK, IDCANCEL and WM_CLOSE itself in its OnWndMsg.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"

class QTabWidget;

namespace plat {

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    virtual BOOL OnSetActive() { return TRUE; }
    virtual BOOL OnKillActive() { return UpdateData(TRUE); }
    virtual BOOL OnApply();  // OnOK, TRUE
    virtual void OnReset();  // OnCancel
    virtual BOOL OnQueryCancel() { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}
    void SetModified(BOOL changed = TRUE) { m_modified = changed != FALSE; }
    CPropertySheet* GetSheet() const { return m_sheet; }
    const std::string& GetCaption() const { return m_caption; }
    BOOL PreTranslateMessage(Msg*) override { return FALSE; }  // the sheet runs the dialog keys

private:
    friend class CPropertySheet;
    CPropertySheet* m_sheet = nullptr;
    std::string m_caption;
    bool m_modified = false;
};

class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(const std::string& caption = "", CWnd* parent = nullptr, UINT selectPage = 0);
    // A caption by string id (the application title for 57344 and 0).
    CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    int GetPageIndex(CPropertyPage* page) const;
    // Switches pages as a click on the tab would (the current page may refuse).
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
    void SetTitle(const std::string& title, UINT style = 0);
    // Clicks a sheet button (PSBTN_OK 1, PSBTN_CANCEL 2 ... as their ids).
    void PressButton(int buttonId);

    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();  // shows the start page; TRUE
    void EndDialog(int result);

    BOOL PreTranslateMessage(Msg* msg) override;

protected:
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;

private:
    bool Build(CWnd* owner);
    void OnTabChanged(int index);
    bool ActivateNew(int index);

    std::string m_caption;
    CWnd* m_pParentWnd = nullptr;
    std::vector<CPropertyPage*> m_pages;
    UINT m_startPage = 0;
    int m_active = -1;
    QTabWidget* m_tabs = nullptr;
    std::unique_ptr<CFont> m_sheetFont;
    bool m_switching = false;
    bool m_modal = false;
    int m_result = IDCANCEL;
};

}  // namespace plat
