// CSplashWnd: the start-up splash of both programs, a borderless window with
// a picture at its top left and, right-aligned beside it, the product name,
// the version and three bottom lines. Each program gives its own look
// (SplashLook: picture, size, time, texts) with Enable. At most one splash
// exists; it goes when its time is up or when FilterAppMessage sees a key or
// mouse-button press, and deletes itself when its window is gone. Where
// FilterAppMessage is called is the program's rule: KVRConf calls it for
// every message of its loop, KVRMonitor only in its About box. Its time
// counts from its first paint, when it is on the screen: it waits there for
// its owner, the main window, which a busy machine may take a while to show.
// It never takes the keys (WS_EX_NOACTIVATE): they stay with the main window,
// and under Wayland, where the compositor places top-level windows, the
// platform makes it a popup centred over the main window.
//
// The class uses the platform and the picture loader only: KVRMonitor
// compiles this file in as it is, as it does controls/PictureAll.cpp.
//
//     CSplashWnd::Enable(cmdInfo.m_bShowSplash, kLook);   // application start
//     CSplashWnd::Show(frame);                            // frame creation
#pragma once

#include "controls/PictureAll.h"
#include "platform/gui/gdi.h"
#include "platform/message.h"
#include "platform/wnd.h"

struct SplashLook {
    plat::UINT pictureId = 0;  // the JPG resource, drawn at (0, 0) in its own size
    int width = 0;             // the window's size in pixels; the texts end
    int height = 0;            // 10 pixels before its right edge
    plat::UINT showMs = 0;     // how long the splash stays without a key or click
    const char* title = "";    // (picture width - 99, 20) to (.., 44)
    const char* version = "";  // (picture width + 1, 45) to (.., 65)
    // From picture height - 64 down in 20-pixel rows; the last one in the
    // 12-pixel "Times New Roman" notice font, the others in the default font.
    const char* bottomLines[3] = {"", "", ""};
    // OPAQUE: each text on its white box; TRANSPARENT: the picture shows
    // through where a text reaches over it.
    int textBkMode = plat::OPAQUE;
};

class CSplashWnd : public plat::CWnd {
public:
    ~CSplashWnd() override;

    // Whether the command line allows the splash, and how it looks.
    static void Enable(bool enable, const SplashLook& look);
    // Shows the splash owned by `parent` unless it is disabled or shown already.
    static void Show(plat::CWnd* parent);
    // TRUE when the message was a key or mouse-button press that closed the
    // splash; it must not be dispatched then.
    static plat::BOOL FilterAppMessage(const plat::Msg* msg);
    // The splash window while it is up, else null.
    static CSplashWnd* Current() { return s_current; }

    enum : plat::UINT { kTimerId = 1 };

protected:
    CSplashWnd() = default;
    plat::BOOL Create(plat::CWnd* parent);
    void Hide();
    int OnCreate(plat::LPCREATESTRUCT cs) override;
    void OnPaint() override;
    plat::BOOL OnEraseBkgnd(plat::CDC* dc) override;
    void OnTimer(plat::UINT_PTR id) override;
    void PostNcDestroy() override;

private:
    CPictureAll m_picture;
    plat::CFont m_noticeFont;
    bool m_onScreen = false;  // painted once: its time counts from then

    static bool s_enabled;
    static SplashLook s_look;
    static CSplashWnd* s_current;
};
