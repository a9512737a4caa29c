#include "controls/Splash.h"

#include <cstring>

using namespace plat;

namespace {

constexpr int kTextMargin = 10;  // between the texts' right edge and the window's

}  // namespace

bool CSplashWnd::s_enabled = false;
SplashLook CSplashWnd::s_look;
CSplashWnd* CSplashWnd::s_current = nullptr;

CSplashWnd::~CSplashWnd() {
    if (s_current == this) s_current = nullptr;
}

void CSplashWnd::Enable(bool enable, const SplashLook& look) {
    s_enabled = enable;
    s_look = look;
}

void CSplashWnd::Show(CWnd* parent) {
    if (!s_enabled || s_current) return;
    auto* splash = new CSplashWnd;
    s_current = splash;
    if (splash->Create(parent)) {
        // Shown without taking the keys: they stay with the main window (a
        // key there closes the splash) and with a box that comes up at the
        // start, which a window activated meanwhile would leave without them.
        splash->ShowWindow(SW_SHOWNA);
        splash->UpdateWindow();
        return;
    }
    // A window that was made and destroyed again has deleted its object.
    if (s_current == splash) delete splash;  // the destructor forgets it
}

BOOL CSplashWnd::Create(CWnd* parent) {
    if (!m_picture.LoadFromResource(s_look.pictureId, "JPG")) return FALSE;
    const std::string cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
    // It never takes the keys: they stay with the main window.
    return CreateEx(WS_EX_NOACTIVATE, cls, "", WS_POPUP, CRect(0, 0, s_look.width, s_look.height), parent, 0);
}

int CSplashWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    LOGFONT notice = LOGFONT();
    notice.lfHeight = 12;
    std::strcpy(notice.lfFaceName, "Times New Roman");
    m_noticeFont.CreateFontIndirect(&notice);
    CenterWindow();
    return 0;  // its time begins at its first paint (OnPaint)
}

BOOL CSplashWnd::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    return TRUE;
}

void CSplashWnd::OnPaint() {
    CPaintDC dc(this);
    if (!m_onScreen) {
        m_onScreen = true;
        SetTimer(kTimerId, s_look.showMs);  // from now
    }
    const int w = m_picture.GetWidth();
    const int h = m_picture.GetHeight();
    const int right = s_look.width - kTextMargin;
    m_picture.DrawInRect(&dc, CRect(0, 0, w, h));
    dc.SetBkMode(s_look.textBkMode);
    const UINT format = DT_RIGHT | DT_SINGLELINE;
    CRect title(w - 99, 20, right, 44);
    dc.DrawText(s_look.title, &title, format);
    CRect version(w + 1, 45, right, 65);
    dc.DrawText(s_look.version, &version, format);
    for (int i = 0; i < 3; ++i) {
        CRect line(w + 1, h - 64 + 20 * i, right, h - 44 + 20 * i);
        CFont* old = i == 2 ? dc.SelectObject(&m_noticeFont) : nullptr;
        dc.DrawText(s_look.bottomLines[i], &line, format);
        if (old) dc.SelectObject(old);
    }
}

void CSplashWnd::OnTimer(UINT_PTR) { Hide(); }

void CSplashWnd::Hide() {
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
        s_current->Hide();
        return TRUE;
    default:
        return FALSE;
    }
}
