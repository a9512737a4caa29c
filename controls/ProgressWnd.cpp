/*
 * Shows how far a long operation has come and lets the user stop it, while the operation keeps
 * running in the caller's own loop. CreateBox builds the window and its three children, LayoutBox
 * sizes them from measured text, and SetBarPos moves bar and caption. Input is handled when the
 * caller runs PumpMessages, during which PreTranslateMessage can catch a cancel before normal
 * dispatch. The ways of cancelling meet in OnCancel, which sets m_cancelled for the loop to read.
 * DestroyWindow undoes the modal state.
 */
#include "controls/ProgressWnd.h"

#include <cstdarg>
#include <cstdio>

#include "controls/progresswnd_rules.h"
#include "platform/message.h"
#include "platform/settings.h"

using namespace plat;

namespace {
constexpr int kBoxWidth = 390;
constexpr int kBoxHeight = 130;
constexpr const char* kSection = "Settings";
}  // namespace

CProgressWnd::CProgressWnd(CWnd* parent, const std::string& title, bool smooth) { CreateBox(parent, title, smooth); }

// Must happen here: once the base destructor runs, this class's DestroyWindow is out of reach, and
// the position would not be saved nor the main window enabled again.
CProgressWnd::~CProgressWnd() { DestroyWindow(); }

bool CProgressWnd::CreateBox(CWnd* parent, const std::string& title, bool smooth) {
    m_title = title;
    if (!parent) parent = AfxGetMainWnd();
    const std::string cls = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, IDC_APPSTARTING,
                                                GetSysColorBrush(COLOR_BTNFACE));
    if (!m_font.IsCreated()) {
        const LOGFONT lf = PointFont(8, "MS Shell Dlg");
        m_font.CreateFontIndirect(&lf);
    }
    if (!CreateEx(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, cls, m_title, WS_POPUP | WS_CAPTION,
                  CRect(0, 0, kBoxWidth, kBoxHeight), parent, 0))
        return false;
    // The children start empty and get their places from LayoutBox, which needs the font to
    // measure the text.
    const CRect none(0, 0, 0, 0);
    if (!m_text.Create("", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFTNOWORDWRAP, none, this, IDC_TEXT)) return false;
    if (!m_bar.Create(WS_CHILD | WS_VISIBLE | (smooth ? DWORD(PBS_SMOOTH) : 0u), none, this, IDC_PROGRESS)) return false;
    if (!m_cancelButton.Create(m_cancelText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, none, this, IDC_CANCEL))
        return false;
    SetFont(&m_font);
    m_text.SetFont(&m_font);
    m_cancelButton.SetFont(&m_font);
    LayoutBox(m_textLines, kBoxWidth);
    // Placed after the layout, because centring depends on the final window size.
    if (m_rememberPosition) RestoreBoxPos();
    else CenterWindow();
    ShowWindow(SW_SHOW);
    return true;
}

bool CProgressWnd::RunModal(const std::string& title, bool smooth) {
    // An existing window is reused as it is, and title and smooth are then ignored. No message
    // loop runs here: the call returns at once and the caller has to pump.
    if (!m_hWnd && !CreateBox(nullptr, title, smooth)) return false;
    CWnd* main = AfxGetMainWnd();
    if (main && main != this) main->EnableWindow(FALSE);
    EnableWindow(TRUE);
    m_modal = true;
    return true;
}

void CProgressWnd::LayoutBox(int lines, int width) {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    CRect text(10, 10, width - 20, 120);
    dc.DrawText(ProgressMeasureText(lines), &text, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP);
    const CSize button = dc.GetTextExtent(m_cancelText + "  ");
    dc.SelectObject(old);
    const ProgressLayout l = ProgressLayoutBox(width, text.Height(), button.cx, button.cy, GetSystemMetrics(SM_CXEDGE),
                                               GetSystemMetrics(SM_CYEDGE));
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // The layout gives a client size, so the frame, window minus client, is added: a client width
    // of 300 with a frame taking 6 pixels makes a window 306 wide.
    SetWindowPos(nullptr, 0, 0, l.clientWidth + window.Width() - client.Width(),
                 l.clientHeight + window.Height() - client.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const auto place = [](CWnd& w, const PixelRect& r) { w.MoveWindow(r.left, r.top, r.Width(), r.Height()); };
    place(m_text, l.text);
    place(m_cancelButton, l.button);
    place(m_bar, l.bar);
}

void CProgressWnd::SetBarRange(int lower, int upper, int step) {
    if (!m_hWnd) return;
    m_bar.SetRange32(lower, upper);
    m_upper = upper;
    m_lower = lower;
    m_step = step;
    m_bar.SetStep(step);
}

void CProgressWnd::SetIncrement(int step) {
    m_step = step;
    if (m_hWnd) m_bar.SetStep(step);
}

int CProgressWnd::SetBarPos(int position) {
    if (!m_hWnd) return m_position;
    // This brings a hidden window back, even one hidden by a cancel, so a loop should test
    // m_cancelled before it advances again.
    ShowBox();
    m_position = position;
    const int percent = ProgressPercent(position, m_lower, m_upper);
    if (percent != m_percent) {
        m_percent = percent;
        SetWindowText(ProgressCaption(m_title, percent));
    }
    return m_bar.SetPos(position);
}

void CProgressWnd::SetMessage(const char* format, ...) {
    if (!m_hWnd) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters and the terminating zero.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    m_text.SetWindowText(buffer);
}

void CProgressWnd::Reset() {
    m_cancelled = false;
    m_position = 0;
    if (!m_hWnd) return;
    m_text.SetWindowText("");
    m_bar.SetPos(0);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}

void CProgressWnd::ShowBox() {
    if (!m_hWnd || IsWindowVisible()) return;
    // Shown without activation, so the window the user is working in keeps the focus.
    ShowWindow(SW_SHOWNA);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
}

void CProgressWnd::HideBox() {
    if (m_hWnd && IsWindowVisible()) ShowWindow(SW_HIDE);
}

void CProgressWnd::PumpMessages(bool cancelOnEscape) {
    if (!m_hWnd) return;
    if (m_modal && GetFocus() != this) SetFocus();
    m_pumping = true;
    m_escapeCancels = cancelOnEscape;
    // A handled message may destroy the window, so the handle is kept in a local and m_pumping is
    // touched afterwards only if that window still exists.
    const HWND self = m_hWnd;
    ProcessPending();  // a quit stays pending: the program's loop takes it
    if (IsWindow(self)) m_pumping = false;
}

BOOL CProgressWnd::PreTranslateMessage(Msg* msg) {
    if (!m_pumping || m_cancelled) return FALSE;
    if (m_escapeCancels && (msg->message == WM_CHAR || msg->message == WM_KEYDOWN) && msg->wParam == VK_ESCAPE) {
        OnCancel();
        return TRUE;
    }
    if (m_modal && msg->message == WM_LBUTTONUP && msg->hwnd == m_cancelButton.m_hWnd) {
        CRect button;
        m_cancelButton.GetClientRect(&button);
        // The halves are signed: a release one pixel left of the button arrives as 0xFFFF and must
        // read as -1, not 65535, to count as outside.
        const CPoint at(static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam)));
        if (button.PtInRect(at)) {
            OnCancel();
            return TRUE;
        }
    }
    return FALSE;
}

void CProgressWnd::OnCancel() {
    // Set first, since closing may destroy the window. When WM_CLOSE leads to DestroyWindow, the
    // main window is enabled there, before it is brought to the foreground below.
    m_cancelled = true;
    HideBox();
    if (m_modal) SendMessage(WM_CLOSE);
    if (CWnd* main = AfxGetMainWnd(); main && main != this) main->SetForegroundWindow();
}

BOOL CProgressWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_CANCEL && HIWORD(wParam) == BN_CLICKED) {
        OnCancel();
        *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(msg, wParam, lParam, result);
}

BOOL CProgressWnd::OnEraseBkgnd(CDC* dc) {
    CRect clip;
    dc->GetClipBox(&clip);
    dc->FillSolidRect(&clip, GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

BOOL CProgressWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    // Position and main window are dealt with while this window still exists: its rectangle can
    // still be read, and an enabled main window is ready to become active when this one goes.
    if (m_rememberPosition) SaveBoxPos();
    if (m_modal) {
        if (CWnd* main = AfxGetMainWnd(); main && main != this) main->EnableWindow(TRUE);
        m_modal = false;
    }
    m_pumping = false;
    return CWnd::DestroyWindow();
}

void CProgressWnd::SaveBoxPos() {
    CRect window;
    GetWindowRect(&window);
    WriteProfileInt(kSection, "X", static_cast<int>(window.left));
    WriteProfileInt(kSection, "Y", static_cast<int>(window.top));
}

void CProgressWnd::RestoreBoxPos() {
    // -1 stands for an entry not yet saved. A position the screen check refuses, perhaps saved on
    // a larger screen, ends in centring.
    const int x = GetProfileInt(kSection, "X", -1);
    const int y = GetProfileInt(kSection, "Y", -1);
    if (!ProgressPosOnScreen(x, y, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN))) {
        CenterWindow();
        return;
    }
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
