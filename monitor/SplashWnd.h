// CSplashWnd: the start-up splash of KVRMonitor: picture 166 with the
// product name, the version and three lines of text, 300 x 200 pixels,
// centred, for 3000 ms. One splash exists at a time; it deletes itself when
// its window is destroyed.
#pragma once

#include "conf/PictureAll.h"
#include "platform/gui/gdi.h"
#include "platform/wnd.h"

class CSplashWnd : public plat::CWnd {
public:
    // Whether Show makes a splash (the command line's splash flag).
    static void Enable(bool allowed);
    // Shows the splash over the parent, unless it is not allowed or one exists.
    static void Show(plat::CWnd* parent);
    // A key or mouse-button press while a splash exists hides it and is
    // consumed (TRUE); anything else FALSE.
    static plat::BOOL FilterAppMessage(plat::Msg* msg);
    // The splash that exists now, or null.
    static CSplashWnd* Current() { return s_splash; }

    void Hide();

protected:
    CSplashWnd();
    ~CSplashWnd() override;
    int OnCreate(plat::LPCREATESTRUCT cs) override;
    plat::BOOL OnEraseBkgnd(plat::CDC* dc) override;
    void OnPaint() override;
    void OnTimer(plat::UINT_PTR id) override;
    void PostNcDestroy() override;

private:
    static bool s_allowed;
    static CSplashWnd* s_splash;

    CPictureAll m_picture;
    plat::CFont m_titleFont;
    plat::CFont m_textFont;
    plat::CFont m_boldFont;
};
