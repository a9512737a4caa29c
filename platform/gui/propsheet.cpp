/*
 * Runs a modal dialog whose tabs hold child dialogs, the pages. DoModal has Build measure the
 * templates and make the frame, the tabs and the buttons; WM_INITDIALOG then opens the start page,
 * and ActivateNew creates a page's window when it is first shown. A tab change by the user, by
 * SetActivePage or by Ctrl+Tab reaches OnTabChanged, where the current page can refuse;
 * m_switching mutes that handler while the sheet moves the tabs itself. OnCommand handles the
 * buttons, and EndDialog stores the result that DoModal returns.
 */
#include "platform/gui/propsheet.h"

#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "platform/gui/bridge.h"
#include "platform/gui/gdi.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace plat {

CPropertyPage::CPropertyPage(UINT templateId, UINT) : CDialog(templateId, nullptr) {
    DlgTemplate tpl;
    std::string error;
    // The caption is read now because the tab needs its label before the page has a window. A
    // failure is passed over here; Build loads the template again and reports it.
    if (LoadDialogTemplate(static_cast<int>(templateId), tpl, error)) m_caption = tpl.caption;
}

// Runs for pages with a window on OK and Apply. A FALSE result makes OnCommand stop there and keep
// the sheet open.
BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

CPropertySheet::CPropertySheet(const std::string& caption, CWnd* parent, UINT selectPage)
    : m_caption(caption), m_pParentWnd(parent), m_startPage(selectPage) {}

CPropertySheet::CPropertySheet(UINT, CWnd* parent, UINT selectPage)
    : m_caption(GetAppTitle()), m_pParentWnd(parent), m_startPage(selectPage) {}

CPropertySheet::~CPropertySheet() {
    if (m_hWnd) DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    if (!page) return;
    // The sheet keeps bare pointers and doesn't delete its pages, so a page must outlive its use
    // here.
    page->m_sheet = this;
    m_pages.push_back(page);
    // Before Build there is no tab widget, and Build then makes the tabs for the pages added so
    // far. Later pages get theirs here, at the same index as in m_pages.
    if (m_tabs) {
        auto* holder = new QWidget;
        m_tabs->addTab(holder, ToQ(page->m_caption));
    }
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) return;
    CPropertyPage* page = m_pages[static_cast<size_t>(index)];
    // The page's widget sits inside the tab's holder, so its window must go first; deleting the
    // holder would take the widget away from under the page.
    if (page->m_hWnd) page->DestroyWindow();
    m_pages.erase(m_pages.begin() + index);
    if (m_tabs) {
        // Deleting a tab can make Qt select another and emit currentChanged, which must not start
        // a page switch while the indices are changing.
        m_switching = true;
        delete m_tabs->widget(index);
        m_switching = false;
    }
    // Removing page 1 while page 2 is active makes m_active 1. Removing the active page leaves
    // none active until another is chosen.
    if (m_active == index) m_active = -1;
    else if (m_active > index) --m_active;
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_active); }

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

void CPropertySheet::SetTitle(const std::string& title, UINT) {
    m_caption = title;
    if (m_hWnd) SetWindowText(title);
}

namespace {
constexpr int kMargin = 7;
constexpr int kGap = 6;
}  // namespace

bool CPropertySheet::Build(CWnd* owner) {
    // The page size: the largest page template.
    CSize pageSize(0, 0);
    LOGFONT lf = PointFont(8, "MS Sans Serif");
    bool haveFont = false;
    for (CPropertyPage* page : m_pages) {
        DlgTemplate tpl;
        std::string error;
        if (!LoadDialogTemplate(static_cast<int>(page->m_templateId), tpl, error)) {
            std::fprintf(stderr, "property sheet: %s\n", error.c_str());
            return false;
        }
        // The first page's font serves for measuring every page and for the sheet itself.
        if (!haveFont) {
            lf = PointFont(tpl.pointSize, tpl.face, tpl.weight, tpl.italic);
            haveFont = true;
        }
        const CRect r = DialogUnitsToPixels(CRect(0, 0, tpl.cx, tpl.cy), GetDialogBaseUnits(lf));
        pageSize.cx = std::max(pageSize.cx, r.Width());
        pageSize.cy = std::max(pageSize.cy, r.Height());
    }
    const CSize base = GetDialogBaseUnits(lf);
    const CRect button = DialogUnitsToPixels(CRect(0, 0, 50, 14), base);
    // The size given here is provisional; setFixedSize sets the real one once the tabs and buttons
    // have been measured.
    if (!CreateEx(0, "#dialog", m_caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, CRect(0, 0, 100, 100), owner, 0))
        return false;
    auto* font = new CFont;
    font->CreateFontIndirect(&lf);
    m_sheetFont.reset(font);
    SetFont(font, FALSE);
    WindowAccess::BaseUnits(this) = base;

    m_tabs = new QTabWidget(GetWidget());
    m_tabs->setFont(MakeQFont(lf));
    m_tabs->setFocusPolicy(Qt::NoFocus);  // the keys stay with the pages' controls and the sheet
    m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    // Empty holders, one for each page in the order of m_pages, so a tab index is also a page
    // index. ActivateNew puts the page windows in later.
    for (CPropertyPage* page : m_pages) m_tabs->addTab(new QWidget, ToQ(page->m_caption));
    const int tabBar = m_tabs->tabBar()->sizeHint().height();
    const int frame = 4;
    const int tabWidth = static_cast<int>(pageSize.cx) + 2 * frame;
    const int tabHeight = static_cast<int>(pageSize.cy) + tabBar + 2 * frame;
    m_tabs->setGeometry(kMargin, kMargin, tabWidth, tabHeight);

    const int buttonsTop = kMargin + tabHeight + kGap;
    // The wider of the tabs and the button row decides. Pages 300 wide give 308 + 14 = 322;
    // buttons 75 wide need 300 + 18 + 14 = 332, so the sheet is 332 wide and the first button
    // starts at x = 7.
    const int width = std::max(tabWidth + 2 * kMargin, static_cast<int>(4 * button.Width() + 3 * kGap + 2 * kMargin));
    const int height = buttonsTop + static_cast<int>(button.Height()) + kMargin;
    GetWidget()->setFixedSize(width, height);
    struct Spec {
        int id;
        const char* text;
        DWORD style;
    };
    const Spec specs[] = {{IDOK, "OK", BS_DEFPUSHBUTTON}, {IDCANCEL, "Cancel", BS_PUSHBUTTON},
                          {ID_APPLY_NOW, "&Apply", BS_PUSHBUTTON}, {IDHELP, "Help", BS_PUSHBUTTON}};
    int x = width - kMargin - 4 * static_cast<int>(button.Width()) - 3 * kGap;
    for (const Spec& s : specs) {
        auto b = std::make_unique<CButton>();
        b->CreateEx(0, "Button", s.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | s.style,
                    CRect(x, buttonsTop, x + button.Width(), buttonsTop + button.Height()), this, static_cast<UINT>(s.id));
        b->SetFont(font, FALSE);
        if (s.id == ID_APPLY_NOW) b->EnableWindow(FALSE);
        WindowAccess::Owned(this).push_back(std::move(b));
        x += static_cast<int>(button.Width()) + kGap;
    }
    // Connected only after the tabs are in, because adding the first one already emits
    // currentChanged and would open a page before WM_INITDIALOG.
    QObject::connect(m_tabs, &QTabWidget::currentChanged, [this](int index) {
        EventScope scope;
        OnTabChanged(index);
    });
    return true;
}

bool CPropertySheet::ActivateNew(int index) {
    CPropertyPage* page = GetPage(index);
    if (!page || !m_tabs) return false;
    if (!page->m_hWnd) {
        DlgTemplate tpl;
        std::string error;
        if (!LoadDialogTemplate(static_cast<int>(page->m_templateId), tpl, error)) return false;
        // Whatever its template says, a page becomes a child window at the top left corner of its
        // tab.
        tpl.style |= WS_CHILD;
        tpl.x = tpl.y = 0;
        if (!BuildFromTemplate(page, tpl, this, true, error)) {
            std::fprintf(stderr, "property page %u: %s\n", page->m_templateId, error.c_str());
            return false;
        }
        QWidget* holder = m_tabs->widget(index);
        // Built with the sheet as parent, then moved into the holder so that it appears and
        // disappears with its tab. Qt hides a widget when its parent changes; ShowWindow below
        // shows it again.
        page->GetWidget()->setParent(holder);
        page->GetWidget()->move(0, 0);
        const HWND p = page->m_hWnd;
        page->SendMessage(WM_INITDIALOG, 0, 0);
        // The page may have destroyed itself while handling WM_INITDIALOG. m_active is unchanged
        // then, as after the other failures.
        if (!IsWindow(p)) return false;
    }
    page->ShowWindow(SW_SHOW);
    // Set before OnSetActive, so that GetActivePage already gives the new page inside that
    // handler.
    m_active = index;
    page->OnSetActive();
    return true;
}

void CPropertySheet::OnTabChanged(int index) {
    if (m_switching) return;
    if (CPropertyPage* current = GetActivePage(); current && m_active != index) {
        // Qt has already changed the tab by now, so a refusal means changing it back. Without
        // m_switching that step would call this method again.
        if (!current->OnKillActive()) {
            // The page keeps the focus: back to its tab.
            m_switching = true;
            m_tabs->setCurrentIndex(m_active);
            m_switching = false;
            return;
        }
        current->ShowWindow(SW_HIDE);
    }
    ActivateNew(index);
}

BOOL CPropertySheet::SetActivePage(int index) {
    if (!GetPage(index)) return FALSE;
    if (!m_tabs) {
        // Before the sheet is built, this only chooses the page to start with.
        m_startPage = static_cast<UINT>(index);
        return TRUE;
    }
    if (index == m_active) return TRUE;
    // Qt emits nothing when the index stays the same, as can happen after the active page was
    // removed; the switch is then run directly.
    if (m_tabs->currentIndex() != index) m_tabs->setCurrentIndex(index);  // runs OnTabChanged
    else OnTabChanged(index);
    // FALSE when the current page refused to leave or the new one could not be made.
    return m_active == index;
}

BOOL CPropertySheet::OnInitDialog() {
    if (m_pages.empty()) return TRUE;
    // A start page past the end becomes the last one: 5 with three pages gives index 2.
    const int start = std::min<int>(static_cast<int>(m_startPage), GetPageCount() - 1);
    m_switching = true;
    m_tabs->setCurrentIndex(start);
    m_switching = false;
    ActivateNew(start);
    return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
    CWnd* owner = ModalOwner(m_pParentWnd);
    if (!Build(owner)) {
        if (m_hWnd) DestroyWindow();
        return -1;
    }
    // Set before WM_INITDIALOG, because an EndDialog during initialisation clears it and so keeps
    // the loop from starting. IDCANCEL is the result if the window goes away without EndDialog.
    m_modal = true;
    m_result = IDCANCEL;
    const HWND self = m_hWnd;
    CenterWindow();
    SendMessage(WM_INITDIALOG, 0, 0);
    if (IsWindow(self) && m_modal) {
        GetWidget()->setWindowModality(Qt::ApplicationModal);
        ShowWindow(SW_SHOW);
        RunModalLoop();
    }
    if (IsWindow(self)) DestroyWindow();
    // The tab widget went with the sheet's window, so the pointer is cleared; AddPage, RemovePage
    // and SetActivePage use it to tell whether the sheet is built. The page objects stay in
    // m_pages for another DoModal, which makes their windows anew.
    m_tabs = nullptr;
    m_active = -1;
    for (CPropertyPage* page : m_pages)
        if (page->m_hWnd) page->DestroyWindow();
    const bool wasModal = m_modal;
    m_modal = false;
    (void)wasModal;
    return m_result;
}

void CPropertySheet::EndDialog(int result) {
    m_result = result;
    if (IsModalLoopRunning()) EndModalLoop(result);
    else m_modal = false;  // ended during initialisation
}

void CPropertySheet::PressButton(int buttonId) {
    // Takes the same path as a click. The message is sent, so OnCommand has finished on return;
    // without such a button nothing happens.
    if (CWnd* b = GetDlgItem(buttonId))
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(buttonId), BN_CLICKED), HwndToLParam(b->m_hWnd));
}

BOOL CPropertySheet::PreTranslateMessage(Msg* msg) {
    // Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous page, round
    // the ends, whichever control has the focus; the focus goes to the first
    // control of the page shown.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && (InputModifiers() & Qt::ControlModifier)) {
        const int count = GetPageCount();
        if (count > 1 && m_active >= 0) {
            // Going back is adding count - 1, which avoids a negative index: with 4 pages, from
            // page 0, (0 + 3) % 4 = 3.
            const int step = (InputModifiers() & Qt::ShiftModifier) ? count - 1 : 1;
            if (SetActivePage((m_active + step) % count))
                if (CWnd* first = GetActivePage()->GetNextDlgTabItem(nullptr)) first->SetFocus();
        }
        return TRUE;
    }
    return HandleDialogKeys(this, msg, IDOK) ? TRUE : FALSE;
}

BOOL CPropertySheet::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(msg, wParam, lParam, result);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDOK:
        case ID_APPLY_NOW: {
            CPropertyPage* active = GetActivePage();
            // The active page is asked first, and its refusal stops everything. Pages never opened
            // have no window and are skipped. If a later page refuses, the pages before it have
            // already been applied.
            if (active && !active->OnKillActive()) return TRUE;
            for (CPropertyPage* page : m_pages)
                if (page->m_hWnd && !page->OnApply()) return TRUE;
            if (LOWORD(wParam) == IDOK) EndDialog(IDOK);
            return TRUE;
        }
        case IDCANCEL: {
            CPropertyPage* active = GetActivePage();
            // The active page can veto the cancel; otherwise each opened page is reset before the
            // sheet ends.
            if (active && !active->OnQueryCancel()) return TRUE;
            for (CPropertyPage* page : m_pages)
                if (page->m_hWnd) page->OnReset();
            EndDialog(IDCANCEL);
            return TRUE;
        }
        default: break;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CPropertySheet::OnClose() {
    CWnd* cancel = GetDlgItem(IDCANCEL);
    // Closing the window counts as pressing Cancel, so it is ignored while that button is
    // disabled.
    if (cancel && !cancel->IsWindowEnabled()) return;
    PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), HwndToLParam(cancel ? cancel->m_hWnd : HWND_NONE));
}

}  // namespace plat
