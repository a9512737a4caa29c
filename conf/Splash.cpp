/*
 * Shows a start-up picture with title, version and notices until a timer, a key or a mouse button
 * ends it. Show allows one splash at a time and only after Enable; s_current holds it. The window
 * owns itself: it lives on the heap and deletes itself when destroyed, and its destructor resets
 * s_current. Hide is the common way out for the timer and FilterAppMessage.
 */
#include "conf/Splash.h"

#include <cstring>

using namespace plat;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kTextRight = 310;

}  // namespace

BOOL CSplashWnd::s_enabled = FALSE;
CSplashWnd* CSplashWnd::s_current = nullptr;

CSplashWnd::~CSplashWnd() {
    // The check keeps the end of one splash from clearing the pointer to another.
    if (s_current == this) s_current = nullptr;
}

void CSplashWnd::Enable(BOOL enable) { s_enabled = enable; }

void CSplashWnd::Show(CWnd* parent) {
    if (!s_enabled || s_current) return;
    auto* splash = new CSplashWnd;
    // Set before Create, so that after a failure a cleared pointer tells that the object has
    // already deleted itself and must not be deleted twice.
    s_current = splash;
    if (splash->Create(parent)) {
        splash->UpdateWindow();
        return;
    }
    // A window that was made and destroyed again has deleted its object.
    if (s_current == splash) delete splash;  // the destructor forgets it
}

BOOL CSplashWnd::Create(CWnd* parent) {
    // Loaded before the window is made: without a picture no window appears, and Show deletes the
    // object.
    if (!m_picture.LoadFromResource(kPictureId, "JPG")) return FALSE;
    const std::string cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
    return CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), parent, 0);
}

int CSplashWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    m_noticeLogFont = LOGFONT();
    m_noticeLogFont.lfHeight = 12;
    std::strcpy(m_noticeLogFont.lfFaceName, "Times New Roman");
    m_noticeFont.CreateFontIndirect(&m_noticeLogFont);
    CenterWindow();
    SetTimer(kTimerId, kShowMs);
    return 0;
}

BOOL CSplashWnd::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    // TRUE tells the system that the background is done. The fill is needed because the picture is
    // drawn at its own size and may not cover the client area.
    return TRUE;
}

void CSplashWnd::OnPaint() {
    CPaintDC dc(this);
    const int w = m_picture.GetWidth();
    const int h = m_picture.GetHeight();
    m_picture.DrawInRect(&dc, CRect(0, 0, w, h));
    const UINT format = DT_RIGHT | DT_SINGLELINE;
    // The texts end at x = 310, and all but the title start right of the picture. With a picture
    // 200 wide, the title would span 101 to 310 and the version 201 to 310.
    CRect title(w - 99, 20, kTextRight, 44);
    dc.DrawText("Norlume Configuration Tool", &title, format);
    CRect version(w + 1, 45, kTextRight, 65);
    dc.DrawText("Version 2.62 r.3", &version, format);
    CRect notice1(w + 1, h - 64, kTextRight, h - 44);
    dc.DrawText("Copyright (C)", &notice1, format);
    CRect notice2(w + 1, h - 44, kTextRight, h - 24);
    dc.DrawText("Norlume 2012", &notice2, format);
    CFont* old = dc.SelectObject(&m_noticeFont);
    CRect notice3(w + 1, h - 24, kTextRight, h - 4);
    dc.DrawText("All rights reserved.", &notice3, format);
    // The old font goes back in so that the member font is not still selected when the paint DC
    // ends.
    dc.SelectObject(old);
}

void CSplashWnd::OnTimer(UINT_PTR) { Hide(); }

void CSplashWnd::Hide() {
    // From here on no member may be touched, so the next line relies only on the global main
    // window.
    DestroyWindow();  // deletes this object (PostNcDestroy)
    if (CWnd* main = AfxGetMainWnd()) main->UpdateWindow();
}

void CSplashWnd::PostNcDestroy() { delete this; }

BOOL CSplashWnd::FilterAppMessage(const Msg* msg) {
    if (!s_current || !msg) return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        // Hiding also clears s_current, so only the first press is swallowed and the next one
        // reaches the program.
        s_current->Hide();
        return TRUE;
    default:
        return FALSE;
    }
}
