/*
 * Shows a single start-up picture window and takes it down on a timer, a key or a mouse button.
 * Show allocates the object, loads the picture and creates the window, whose OnCreate starts the
 * timer. OnTimer and FilterAppMessage both end in Hide, which destroys the window; PostNcDestroy
 * then deletes the object, and the destructor clears s_splash so that a later Show can make
 * another.
 */
#include "monitor/SplashWnd.h"

#include <cstring>

#include "monitor/resource.h"
#include "monitor/settings_rules.h"
#include "platform/gui/app.h"

using namespace plat;

namespace {

constexpr UINT kSplashTimer = 1;
constexpr UINT kSplashMs = 3000;
constexpr int kWidth = 300;
constexpr int kHeight = 200;
const char* const kVersionText = "Version 2.3";
const char* const kBottomLines[] = {"Every line", "of the transmitter,", "listed and logged."};

void CreateFont(CFont& font, int height, int weight) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    // The structure starts zeroed and one byte is held back, so the name stays terminated whatever
    // its length.
    std::strncpy(lf.lfFaceName, "Times New Roman", sizeof lf.lfFaceName - 1);
    font.CreateFontIndirect(&lf);
}

}  // namespace

bool CSplashWnd::s_allowed = true;
CSplashWnd* CSplashWnd::s_splash = nullptr;

CSplashWnd::CSplashWnd() = default;

CSplashWnd::~CSplashWnd() {
    if (s_splash == this) s_splash = nullptr;
}

void CSplashWnd::Enable(bool allowed) { s_allowed = allowed; }

void CSplashWnd::Show(CWnd* parent) {
    if (!s_allowed || s_splash) return;
    s_splash = new CSplashWnd;
    // The picture is loaded before the window exists because the window is created visible and
    // painting needs the picture's size.
    if (s_splash->m_picture.LoadFromResource(IDJ_MONITOR_PICTURE, "JPG")) {
        const std::string cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, IDC_ARROW);
        if (s_splash->CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), parent, 0)) {
            // Paints at once, without waiting for the message loop to deliver the paint message.
            s_splash->UpdateWindow();
            return;
        }
    }
    // Reads s_splash again: if a failed creation has already deleted the object, the destructor
    // has set it to null and this does nothing.
    delete s_splash;
}

BOOL CSplashWnd::FilterAppMessage(Msg* msg) {
    if (!s_splash) return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        s_splash->Hide();
        return TRUE;
    default:
        return FALSE;
    }
}

void CSplashWnd::Hide() {
    // The object is deleted during this call through PostNcDestroy, so nothing after it may touch
    // a member.
    DestroyWindow();
    if (CWnd* main = AfxGetMainWnd()) main->UpdateWindow();
}

int CSplashWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    CreateFont(m_titleFont, 24, FW_BOLD);
    CreateFont(m_textFont, 12, FW_NORMAL);
    CreateFont(m_boldFont, 14, FW_BOLD);
    CenterWindow();
    SetTimer(kSplashTimer, kSplashMs);
    return 0;
}

BOOL CSplashWnd::OnEraseBkgnd(CDC* dc) {
    CRect rect;
    GetClientRect(&rect);
    dc->FillSolidRect(&rect, RGB(255, 255, 255));
    return TRUE;
}

void CSplashWnd::OnPaint() {
    CPaintDC dc(this);
    const int w = m_picture.GetWidth();
    const int h = m_picture.GetHeight();
    m_picture.DrawInRect(&dc, CRect(0, 0, w, h));
    dc.SetBkMode(TRANSPARENT);
    CRect title(w - 99, 20, 290, 44);
    dc.DrawText(kMonitorWindowTitle, &title, DT_RIGHT | DT_SINGLELINE);
    CRect version(w + 1, 45, 290, 65);
    dc.DrawText(kVersionText, &version, DT_RIGHT | DT_SINGLELINE);
    for (int i = 0; i < 3; ++i) {
        // Rows are 20 pixels apart, counted from the picture's bottom: a height of 200 gives tops
        // at 136, 156 and 176.
        CRect line(w + 1, h - 64 + 20 * i, 290, h - 44 + 20 * i);
        CFont* old = i == 2 ? dc.SelectObject(&m_textFont) : nullptr;
        dc.DrawText(kBottomLines[i], &line, DT_RIGHT | DT_SINGLELINE);
        if (old) dc.SelectObject(old);
    }
}

void CSplashWnd::OnTimer(UINT_PTR) { Hide(); }

// Requires that the object was made with new, as Show does.
void CSplashWnd::PostNcDestroy() { delete this; }
