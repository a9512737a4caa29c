/*
 * Turns dialog templates into live windows, runs them as modal or modeless dialogs, handles their
 * keyboard and moves values between controls and variables. Both DoModal and CreateDlg load a
 * template, let BuildFromTemplate create the window and its controls while hidden, send
 * WM_INITDIALOG and show the window afterwards. Enter, Escape, clicks and the close box end up as
 * WM_COMMAND messages, which CDialog::OnCommand routes to OnOK or OnCancel and from there to
 * EndDialog. UpdateData runs one DoDataExchange in either direction; a failed check throws through
 * it, so OnOK leaves the dialog open. Handlers may destroy the window at any message, so the code
 * keeps the handle and asks IsWindow before it goes on.
 */
#include "platform/gui/dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <cmath>
#include <map>

#include "platform/gui/bridge.h"
#include "platform/gui/gdi.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace plat {

// A horizontal unit is a quarter of base.cx, a vertical one an eighth of base.cy, rounded to the
// nearest pixel. The width is rounded apart from the left edge, so controls of equal template size
// get equal pixel size wherever they stand. With base.cx 6, left 1 and width 1 each give 1.5,
// rounded to 2: the right edge is 4, while converting the right edge 2 directly would give 3.
CRect DialogUnitsToPixels(const CRect& d, CSize base) {
    auto mx = [&](long v) { return static_cast<long>(std::lround(static_cast<double>(v) * base.cx / 4.0)); };
    auto my = [&](long v) { return static_cast<long>(std::lround(static_cast<double>(v) * base.cy / 8.0)); };
    // Position and size convert each on their own, as the class library does.
    const long x = mx(d.left), y = my(d.top);
    return CRect(x, y, x + mx(d.Width()), y + my(d.Height()));
}

namespace {

// The C++ type has to match the window class, because BuildFromTemplate and the exchange functions
// cast to it without a check. The name is compared without regard to case; an unlisted class gets
// a plain CWnd.
std::unique_ptr<CWnd> MakeControlObject(const std::string& className) {
    const std::string c = ToLower(className);
    if (c == "button") return std::make_unique<CButton>();
    if (c == "static") return std::make_unique<CStatic>();
    if (c == "edit") return std::make_unique<CEdit>();
    if (c == "combobox") return std::make_unique<CComboBox>();
    if (c == "listbox") return std::make_unique<CListBox>();
    if (c == "syslistview32") return std::make_unique<CListCtrl>();
    if (c == "msctls_trackbar32") return std::make_unique<CSliderCtrl>();
    if (c == "msctls_updown32") return std::make_unique<CSpinButtonCtrl>();
    if (c == "msctls_progress32") return std::make_unique<CProgressCtrl>();
    return std::make_unique<CWnd>();
}

// The dialog font objects, one per window built from a template.
std::map<uint32_t, std::unique_ptr<CFont>>& TemplateFonts() {
    static std::map<uint32_t, std::unique_ptr<CFont>> fonts;
    return fonts;
}

// Tells which children a label passes over while it looks for the control its mnemonic leads to:
// other statics and group boxes, which are frames and no place for the focus.
bool IsLabel(CWnd* w) {
    const std::string c = ToLower(w->GetClassName());
    if (c == "static") return true;
    return c == "button" && (w->GetStyle() & BS_TYPEMASK) == BS_GROUPBOX;
}

}  // namespace

// Creates the window and then its controls in template order, which is also the order the label
// search below relies on. It neither shows the window nor sends WM_INITDIALOG; both are left to
// the caller. On false, `error` is set and the window may already exist with some of its controls,
// so the caller has to destroy it.
bool BuildFromTemplate(CWnd* wnd, const DlgTemplate& tpl, CWnd* parent, bool child, std::string& error) {
    const LOGFONT lf = PointFont(tpl.pointSize, tpl.face, tpl.weight, tpl.italic);
    const CSize base = GetDialogBaseUnits(lf);
    const CRect client = DialogUnitsToPixels(CRect(tpl.x, tpl.y, tpl.x + tpl.cx, tpl.y + tpl.cy), base);
    // Visibility is held back so that WM_INITDIALOG can fill the controls before anything appears;
    // CreateDlg looks at the template's own flag again later.
    DWORD style = tpl.style & ~WS_VISIBLE;
    // A child dialog loses the popup, caption and sizing bits, since it lives inside its parent,
    // and gains DS_CONTROL.
    if (child) style = (style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) | WS_CHILD | DS_CONTROL;
    else style &= ~WS_CHILD;
    // Only a child keeps the template's position. A top-level window starts at 0,0, and DoModal
    // centres it afterwards.
    CRect rect(child ? client.left : 0, child ? client.top : 0, 0, 0);
    rect.right = rect.left + client.Width();
    rect.bottom = rect.top + client.Height();
    if (!wnd->CreateEx(tpl.exStyle, "#dialog", tpl.caption, style, rect, parent, 0)) {
        error = "the window cannot be created";
        return false;
    }
    QWidget* widget = wnd->GetWidget();
    auto font = std::make_unique<CFont>();
    font->CreateFontIndirect(&lf);
    wnd->SetFont(font.get(), FALSE);
    WindowAccess::BaseUnits(wnd) = base;
    // The template gives the client area; a border lies outside it.
    const int border = 2 * static_cast<QFrame*>(widget)->frameWidth();
    // The frame counts on both sides: a client width of 200 with a frame of 1 gives a widget 202
    // wide. Children and windows with a sizing border stay resizable; others are fixed at this
    // size.
    if (child || (tpl.style & WS_THICKFRAME)) widget->resize(client.Width() + border, client.Height() + border);
    else widget->setFixedSize(client.Width() + border, client.Height() + border);
    for (const DlgItemTemplate& item : tpl.items) {
        auto control = MakeControlObject(item.className);
        const CRect r = DialogUnitsToPixels(CRect(item.x, item.y, item.x + item.cx, item.y + item.cy), base);
        // The base units computed once from the template font serve for the window and for its
        // controls, so the layout scales as a whole.
        if (!control->CreateEx(item.exStyle, item.className, item.text, item.style | WS_CHILD, r, wnd,
                               static_cast<UINT>(item.id))) {
            error = Format("control %d cannot be created", item.id);
            return false;
        }
        control->SetFont(font.get(), FALSE);
        CWnd* c = control.get();
        // The window now owns the control object. Moving the unique_ptr doesn't move the object
        // itself, so `c` stays valid for the steps below.
        WindowAccess::Owned(wnd).push_back(std::move(control));
        const std::string cls = ToLower(item.className);
        if (cls == "combobox" || cls == "listbox") {
            for (const std::string& s : item.items) {
                if (cls == "combobox") static_cast<CComboBox*>(c)->AddString(s);
                else static_cast<CListBox*>(c)->AddString(s);
            }
        }
        // The template height of a combo box covers the closed box and its dropped list, so the
        // rest of it tells how many rows to show. With a height of 120, a closed box of 24 and
        // rows of 14 + 2, that is 96 / 16 = 6 rows; at least one is kept.
        if (auto* combo = qobject_cast<QComboBox*>(c->GetWidget())) {
            const int row = std::max(1, combo->fontMetrics().height() + 2);
            combo->setMaxVisibleItems(std::max(1, static_cast<int>((r.Height() - combo->height()) / row)));
        }
        if (cls == "static" && (item.style & SS_TYPEMASK) == SS_BITMAP && item.imageId) {
            if (auto* s = WidgetAs<StaticWidget>(c)) {
                // The static's widget holds the bitmap, so the image has an owner that lasts as
                // long as the control that paints it.
                s->ownBitmap = std::make_unique<CBitmap>();
                if (s->ownBitmap->LoadBitmap(static_cast<UINT>(item.imageId))) static_cast<CStatic*>(c)->SetBitmap(*s->ownBitmap);
            }
        }
        // A group box encloses other controls; it goes to the bottom of the stacking order so that
        // it can't cover those created before it or take their mouse input.
        if (cls == "button" && (item.style & BS_TYPEMASK) == BS_GROUPBOX) c->GetWidget()->lower();
    }
    // A label's mnemonic ("&Address:") moves the focus to the control after it.
    auto children = wnd->GetChildren();
    // This needs a pass of its own after creation, as the control a label points to comes later in
    // the template.
    for (size_t i = 0; i < children.size(); ++i) {
        auto* label = WidgetAs<StaticWidget>(children[i]);
        if (!label || (label->style & SS_NOPREFIX) || label->windowText.find('&') == std::string::npos) continue;
        for (size_t j = i + 1; j < children.size(); ++j) {
            if (IsLabel(children[j])) continue;
            label->setBuddy(children[j]->GetWidget());
            // QLabel treats '&' as a shortcut mark only while it has a buddy, so the text is set
            // once more after the buddy is known.
            label->SetText(label->windowText);
            break;
        }
    }
    auto& fonts = TemplateFonts();
    // The window and its controls were given a raw pointer to the font, so it must outlive them.
    // Fonts are therefore dropped here, at the next build, once their window is gone, and not at
    // the moment a window is destroyed.
    std::erase_if(fonts, [](const auto& entry) { return !IsWindow(HWND{entry.first}); });
    fonts[wnd->m_hWnd.id] = std::move(font);
    return true;
}

// The template's WS_CHILD bit decides between a child and a top-level window. A window left half
// built by a failure is destroyed before FALSE is returned.
BOOL CWnd::CreateDlg(int templateId, CWnd* parent) {
    DlgTemplate tpl;
    std::string error;
    if (!LoadDialogTemplate(templateId, tpl, error) ||
        !BuildFromTemplate(this, tpl, parent, (tpl.style & WS_CHILD) != 0, error)) {
        std::fprintf(stderr, "CreateDlg: %s\n", error.c_str());
        if (m_hWnd) DestroyWindow();
        return FALSE;
    }
    // The WM_INITDIALOG handler may destroy the window, so its handle is copied first and tested
    // afterwards; FALSE then tells the caller that there is no dialog.
    const HWND self = m_hWnd;
    SendMessage(WM_INITDIALOG, 0, 0);
    if (!IsWindow(self)) return FALSE;
    if (tpl.style & WS_VISIBLE) ShowWindow(SW_SHOW);
    return TRUE;
}

// --- Dialog keys --------------------------------------------------------------

namespace {

// Check boxes, radio buttons and group boxes share the "button" class but don't count: Enter on
// one of them goes to the default button.
bool IsPushButton(CWnd* w) {
    if (ToLower(w->GetClassName()) != "button") return false;
    const DWORD type = w->GetStyle() & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Sends the dialog the same WM_COMMAND a click gives, with the id in the low word and BN_CLICKED
// in the high word. It is sent, not posted, so the dialog may be gone when this returns.
void Click(CWnd* dialog, CWnd* button) {
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button->GetDlgCtrlID()), BN_CLICKED),
                        HwndToLParam(button->m_hWnd));
}

// The dialog code of the control that has the focus. A combo box with an
// edit field holds the focus in that field, so the field's code counts: a
// combo box class that asks for every key gets them only as a drop-down
// list, which takes the focus itself.
UINT DialogCodeOf(CWnd* control, Msg* msg) {
    if (ToLower(control->GetClassName()) == "combobox" && (control->GetStyle() & 3) != CBS_DROPDOWNLIST)
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    return static_cast<UINT>(control->SendMessage(WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
}

// Enter presses a button that is enabled, shown or hidden.
void PressIfEnabled(CWnd* dialog, CWnd* button) {
    if (button->IsWindowEnabled()) Click(dialog, button);
}

// Selects the whole text of an edit field (0 to -1), so that typing replaces the old value after
// Tab.
void FocusControl(CWnd* c) {
    c->SetFocus();
    if (auto* e = dynamic_cast<CEdit*>(c)) e->SetSel(0, -1);
    else if (ToLower(c->GetClassName()) == "edit") static_cast<CEdit*>(c)->SetSel(0, -1);
}

}  // namespace

// Returns true when the key is used up and must not reach the control. `defId` is the id of the
// default button, 0 for none. Keys for windows outside this dialog are left alone.
bool HandleDialogKeys(CWnd* dialog, Msg* msg, int defId) {
    if (msg->message != WM_KEYDOWN) return false;
    CWnd* control = WindowFromHandle(msg->hwnd);
    if (!control || (control != dialog && !dialog->IsChild(control))) return false;
    const UINT code = control == dialog ? 0 : DialogCodeOf(control, msg);
    // A control that wants every key gets Enter and Escape too, so this test comes before the
    // switch.
    if (code & DLGC_WANTALLKEYS) return false;
    switch (msg->wParam) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB) return false;
        const bool back = (InputModifiers() & Qt::ShiftModifier) != 0;
        if (CWnd* next = dialog->GetNextDlgTabItem(control, back)) FocusControl(next);
        return true;
    }
    case VK_RETURN: {
        // Both styles are needed for Enter to make a new line; a multiline edit without
        // ES_WANTRETURN lets it press the default button.
        if (ToLower(control->GetClassName()) == "edit" && (control->GetStyle() & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN))
            return false;
        // A focused push button takes precedence over the default one.
        if (control != dialog && IsPushButton(control) && control->IsWindowEnabled()) {
            Click(dialog, control);
            return true;
        }
        // The default button, else OK; a disabled one is not pressed, a
        // hidden one is (a dialog may keep a hidden default for Enter).
        const int id = defId ? defId : IDOK;
        // If no control has the id, the command is sent all the same, so a dialog without an OK
        // button still reaches OnOK by Enter.
        if (CWnd* button = dialog->GetDlgItem(id)) PressIfEnabled(dialog, button);
        else dialog->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
        return true;
    }
    case VK_ESCAPE: {
        // Escape is the Cancel button: nothing while that button is disabled.
        if (CWnd* cancel = dialog->GetDlgItem(IDCANCEL)) PressIfEnabled(dialog, cancel);
        else dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (code & DLGC_WANTARROWS) return false;
        if (control == dialog) return false;
        // Left and Up go backwards within the group, Right and Down forwards.
        CWnd* next = dialog->GetNextDlgGroupItem(control, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
        if (next && next != control) {
            next->SetFocus();
            // Moving onto a radio button also chooses it. An automatic one is clicked through its
            // widget; for the other kind the dialog is notified and has to set the check marks
            // itself.
            if (next->SendMessage(WM_GETDLGCODE) & DLGC_RADIOBUTTON) {
                if ((next->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
                    if (auto* radio = qobject_cast<QAbstractButton*>(next->GetWidget())) radio->click();
                } else {
                    Click(dialog, next);
                }
            }
        }
        return true;
    }
    default: return false;
    }
}

// --- CDialog ------------------------------------------------------------------

INT_PTR CDialog::DoModal() {
    // Returns the value given to EndDialog, or -1 if the template can't be loaded or the window
    // can't be built.
    DlgTemplate tpl;
    std::string error;
    if (!LoadDialogTemplate(static_cast<int>(m_templateId), tpl, error)) {
        std::fprintf(stderr, "DoModal: %s\n", error.c_str());
        return -1;
    }
    CWnd* owner = ModalOwner(m_pParentWnd);
    m_modal = true;
    m_ended = false;
    // The result stands at IDCANCEL until EndDialog changes it, so a dialog destroyed in any other
    // way counts as cancelled.
    m_result = IDCANCEL;
    if (!BuildFromTemplate(this, tpl, owner, false, error)) {
        std::fprintf(stderr, "DoModal: dialog %u: %s\n", m_templateId, error.c_str());
        if (m_hWnd) DestroyWindow();
        m_modal = false;
        return -1;
    }
    const HWND self = m_hWnd;
    CenterWindow();
    SendMessage(WM_INITDIALOG, 0, 0);
    // OnInitDialog may already have called EndDialog or destroyed the window. The dialog is then
    // never shown, no loop is entered, and the result set so far is returned.
    if (IsWindow(self) && !m_ended) {
        GetWidget()->setWindowModality(Qt::ApplicationModal);
        ShowWindow(SW_SHOW);
        RunModalLoop();
    }
    // A handler may have destroyed the window while the loop ran, so the handle is tested again.
    if (IsWindow(self)) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    m_modal = false;
    return m_result;
}

// Clearing m_modal makes a later EndDialog hide the window instead of ending a modal loop.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_templateId = templateId;
    m_pParentWnd = parent;
    m_modal = false;
    m_ended = false;
    return CreateDlg(static_cast<int>(templateId), parent);
}

// Doesn't destroy the window: a modal one is destroyed by DoModal after its loop, a modeless one
// is just hidden and remains to be destroyed by its user. Called during WM_INITDIALOG, it works
// through m_ended, which DoModal checks before it starts the loop.
void CDialog::EndDialog(int result) {
    m_result = result;
    m_ended = true;
    if (m_modal) {
        if (IsModalLoopRunning()) EndModalLoop(result);
    } else {
        ShowWindow(SW_HIDE);
    }
}

// TRUE asks for the focus to go to the first tab stop; an override that sets the focus itself
// returns FALSE to keep it there.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // When a check fails, the message has been shown and the focus set by then, so the dialog
    // simply stays open.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(Msg* msg) {
    if (GetStyle() & WS_CHILD) return FALSE;  // a child dialog's keys are its parent's
    return IsDialogMessage(msg);
}

BOOL CDialog::IsDialogMessage(Msg* msg) {
    const DWORD def = GetDefID();
    // GetDefID packs a marker into the high word, which tells a real id from "no default"; without
    // it HandleDialogKeys gets 0 and falls back to IDOK.
    return HandleDialogKeys(this, msg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0) ? TRUE : FALSE;
}

// Goes through every push button, not just the new default, so that the old one loses its mark.
// The id is stored even if no button has it.
void CDialog::SetDefID(UINT id) {
    for (CWnd* c : GetChildren()) {
        auto* b = WidgetAs<PushButtonWidget>(c);
        if (!b) continue;
        const bool isDef = c->GetDlgCtrlID() == static_cast<int>(id);
        if (b->isDefault != isDef) {
            b->isDefault = isDef;
            b->setDefault(isDef);
            const DWORD style = c->GetStyle() & ~BS_TYPEMASK;
            // The first argument removes every bit that isn't in `style`, the second adds the
            // button type, so the net change is in the type bits alone.
            c->ModifyStyle(0xFFFFFFFF & ~style, style | (isDef ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
        }
    }
    m_defId = static_cast<int>(id);
    m_haveDefId = true;
}

// An id set through SetDefID wins, and a stored 0 means no default at all. Before the first such
// call, the first child button marked as default counts.
DWORD CDialog::GetDefID() const {
    if (m_haveDefId) return m_defId ? MAKELPARAM(static_cast<WORD>(m_defId), DC_HASDEFID) : 0;
    for (CWnd* c : GetChildren())
        if (auto* b = WidgetAs<PushButtonWidget>(c); b && b->isDefault)
            return static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(c->GetDlgCtrlID()), DC_HASDEFID));
    return 0;
}

void CDialog::NextDlgCtrl() const {
    if (CWnd* next = GetNextDlgTabItem(GetFocus(), FALSE)) FocusControl(next);
}

void CDialog::PrevDlgCtrl() const {
    if (CWnd* next = GetNextDlgTabItem(GetFocus(), TRUE)) FocusControl(next);
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control) FocusControl(control);
}

BOOL CDialog::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_INITDIALOG: {
        // OnInitDialog may end in the destruction of this window; the focus is moved only if it
        // still exists.
        const HWND self = m_hWnd;
        const BOOL focusFirst = OnInitDialog();
        if (IsWindow(self) && focusFirst)
            if (CWnd* first = GetNextDlgTabItem(nullptr)) first->SetFocus();
        *result = focusFirst;
        return TRUE;
    }
    case DM_GETDEFID: *result = static_cast<LRESULT>(GetDefID()); return TRUE;
    case DM_SETDEFID:
        SetDefID(static_cast<UINT>(wParam));
        *result = TRUE;
        return TRUE;
    default: return CWnd::OnWndMsg(msg, wParam, lParam, result);
    }
}

// Takes commands from real buttons and those sent by HandleDialogKeys for missing buttons alike,
// since just the id and the notification code are looked at.
BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CDialog::OnClose() {
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (cancel && !cancel->IsWindowEnabled()) return;  // a disabled Cancel refuses the close
    // Takes the same path as Escape, through OnCancel. The message is posted, so the close handler
    // has returned before the dialog is ended.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), HwndToLParam(cancel ? cancel->m_hWnd : HWND_NONE));
}

// --- Data exchange --------------------------------------------------------------

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    // An exchange that fails halfway isn't rolled back: variables saved before the failing control
    // keep their new values.
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

// The id is remembered for Fail and DDV_MaxChars, so a DDV check has to follow the DDX call of its
// own control directly.
HWND CDataExchange::PrepareCtrl(int id) {
    m_idLastControl = id;
    return m_pDlgWnd->GetDlgItemHwnd(id);
}

// Never returns: the exception leaves DoDataExchange and makes UpdateData return FALSE. Code after
// a call to it therefore runs for valid input alone.
void CDataExchange::Fail() {
    if (CWnd* c = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
        c->SetFocus();
        if (ToLower(c->GetClassName()) == "edit") static_cast<CEdit*>(c)->SetSel(0, -1);
    }
    throw DataExchangeFailure();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // UpdateData calls this again on each exchange; a control that is already bound is left as it
    // is.
    if (control.m_hWnd) return;
    const HWND h = dx->PrepareCtrl(id);
    if (!h || !control.SubclassWindow(h))
        std::fprintf(stderr, "DDX_Control: no control %d to bind\n", id);
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
    dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) value = dx->m_pDlgWnd->GetDlgItemText(id);
    else dx->m_pDlgWnd->SetDlgItemText(id, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        dx->m_pDlgWnd->SetDlgItemText(id, Format("%d", value));
        return;
    }
    BOOL ok = FALSE;
    const int v = static_cast<int>(dx->m_pDlgWnd->GetDlgItemInt(id, &ok, TRUE));
    if (!ok) {
        AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
        dx->Fail();
    }
    // Reached after a successful parse only, so bad input leaves the variable as it was.
    value = v;
}

// Works on a copy through the int version, so `value` is untouched if the text is no integer or
// the number is negative.
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    int v = static_cast<int>(value);
    DDX_Text(dx, id, v);
    if (dx->m_bSaveAndValidate) {
        if (v < 0) {
            AfxMessageBox("Please enter a positive integer.", MB_ICONEXCLAMATION);
            dx->Fail();
        }
        value = static_cast<UINT>(v);
    }
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
    dx->PrepareEditCtrl(id);
    SetDecimalNumberInput(dx->m_pDlgWnd->GetDlgItem(id));
    if (!dx->m_bSaveAndValidate) {
        dx->m_pDlgWnd->SetDlgItemText(id, Format("%.15g", value));
        return;
    }
    const std::string t = Trim(dx->m_pDlgWnd->GetDlgItemText(id));
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The whole text must be a number: "12.5" leaves `end` at the terminator and passes, while
    // "12.5 mm" stops at the space and is refused. Trim keeps blanks around the number from
    // counting as such a rest.
    if (t.empty() || !end || *end) {
        AfxMessageBox("Enter a number.", MB_ICONEXCLAMATION);
        dx->Fail();
    }
    value = v;
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) value = static_cast<int>(dx->m_pDlgWnd->IsDlgButtonChecked(id));
    else dx->m_pDlgWnd->CheckDlgButton(id, static_cast<UINT>(value));
}

// `value` is the zero-based place among the radio buttons of the group, -1 for none checked. The
// group runs from `firstId` to the next child with WS_GROUP; other controls in between are skipped
// and not counted. For radio, static, radio and then a radio with WS_GROUP, the group has two
// members, and 1 means the third child.
void DDX_Radio(CDataExchange* dx, int firstId, int& value) {
    CWnd* first = dx->m_pDlgWnd->GetDlgItem(firstId);
    dx->PrepareCtrl(firstId);
    if (!first) return;
    std::vector<CWnd*> group;
    auto siblings = dx->m_pDlgWnd->GetChildren();
    auto it = std::find(siblings.begin(), siblings.end(), first);
    for (; it != siblings.end(); ++it) {
        // The first button normally carries WS_GROUP itself, so it is exempt from the test that
        // ends the group.
        if (it != std::find(siblings.begin(), siblings.end(), first) && ((*it)->GetStyle() & WS_GROUP)) break;
        if ((*it)->SendMessage(WM_GETDLGCODE) & DLGC_RADIOBUTTON) group.push_back(*it);
    }
    if (dx->m_bSaveAndValidate) {
        value = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (static_cast<CButton*>(group[i])->GetCheck()) value = static_cast<int>(i);
    } else {
        for (size_t i = 0; i < group.size(); ++i) static_cast<CButton*>(group[i])->SetCheck(static_cast<int>(i) == value);
    }
}

namespace {
// Null if the dialog has no such control, which the callers take as nothing to exchange. The cast
// isn't checked, so the id must belong to a combo box.
CComboBox* ComboItem(CDataExchange* dx, int id) {
    dx->PrepareCtrl(id);
    return static_cast<CComboBox*>(dx->m_pDlgWnd->GetDlgItem(id));
}
CListBox* ListItem(CDataExchange* dx, int id) {
    dx->PrepareCtrl(id);
    return static_cast<CListBox*>(dx->m_pDlgWnd->GetDlgItem(id));
}
}  // namespace

void DDX_CBString(CDataExchange* dx, int id, std::string& value) {
    CComboBox* c = ComboItem(dx, id);
    if (!c) return;
    if (dx->m_bSaveAndValidate) {
        value = c->GetWindowText();
    } else if ((c->GetStyle() & 3) == CBS_DROPDOWNLIST) {
        c->SelectString(-1, value);
    } else if (c->SelectString(-1, value) < 0 || c->GetWindowText() != value) {
        c->SetWindowText(value);
    }
}

void DDX_CBStringExact(CDataExchange* dx, int id, std::string& value) {
    CComboBox* c = ComboItem(dx, id);
    if (!c) return;
    if (dx->m_bSaveAndValidate) {
        value = c->GetWindowText();
        return;
    }
    // Unlike DDX_CBString, an item that merely begins with the value doesn't match. Without a
    // match a drop-down list keeps its selection, as it has no field to hold the text.
    const int i = c->FindStringExact(-1, value);
    if (i >= 0) c->SetCurSel(i);
    else if ((c->GetStyle() & 3) != CBS_DROPDOWNLIST) c->SetWindowText(value);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    CComboBox* c = ComboItem(dx, id);
    if (!c) return;
    if (dx->m_bSaveAndValidate) index = c->GetCurSel();
    else c->SetCurSel(index);
}

void DDX_LBString(CDataExchange* dx, int id, std::string& value) {
    CListBox* l = ListItem(dx, id);
    if (!l) return;
    if (dx->m_bSaveAndValidate) {
        const int i = l->GetCurSel();
        // No selection is saved as an empty string.
        value = i >= 0 ? l->GetText(i) : std::string();
    } else {
        l->SelectString(-1, value);
    }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    CListBox* l = ListItem(dx, id);
    if (!l) return;
    if (dx->m_bSaveAndValidate) index = l->GetCurSel();
    else l->SetCurSel(index);
}

void DDX_Slider(CDataExchange* dx, int id, int& value) {
    dx->PrepareCtrl(id);
    auto* s = static_cast<CSliderCtrl*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!s) return;
    if (dx->m_bSaveAndValidate) value = s->GetPos();
    else s->SetPos(value);
}

// On loading, the limit goes to the edit field itself, found through the id that the preceding DDX
// call left; on saving, the length is checked again.
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars) {
    if (dx->m_bSaveAndValidate && static_cast<int>(value.size()) > maxChars) {
        AfxMessageBox(Format("Enter no more than %d characters.", maxChars), MB_ICONEXCLAMATION);
        dx->Fail();
    }
    if (!dx->m_bSaveAndValidate)
        if (auto* e = static_cast<CEdit*>(dx->m_pDlgWnd->GetDlgItem(dx->m_idLastControl))) e->SetLimitText(static_cast<UINT>(maxChars));
}

// Both bounds are allowed values. The check applies on saving, so a value out of range is still
// displayed when the dialog loads.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
    if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue)) {
        AfxMessageBox(Format("Please enter an integer between %d and %d.", minValue, maxValue), MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue) {
    if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue)) {
        AfxMessageBox(Format("Please enter a number between %g and %g.", minValue, maxValue), MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

}  // namespace plat
