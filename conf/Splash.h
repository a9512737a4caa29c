// CSplashWnd: the splash window of KVRConf, a borderless 320 by 200 window
// with the splash picture, the program's title and version and the rights
// notice. At most one exists; it goes after 4500 ms or at the first key or
// mouse-button press anywhere in the program (FilterAppMessage, from the
// application's message pre-translation), and deletes itself when its
// window is gone.
#pragma once

#include "conf/PictureAll.h"
#include "platform/gui/gdi.h"
#include "platform/message.h"
#include "platform/wnd.h"

class CSplashWnd : public plat::CWnd {
public:
    ~CSplashWnd() override;

    // Whether the command line allows the splash.
    static void Enable(plat::BOOL enable);
    // Shows the splash owned by `parent` unless it is disabled or shown already.
    static void Show(plat::CWnd* parent);
    // TRUE when the message was a key or mouse-button press that closed the
    // splash; it must not be dispatched then.
    static plat::BOOL FilterAppMessage(const plat::Msg* msg);
    // The splash window while it is up, else null.
    static CSplashWnd* Current() { return s_current; }

    enum : plat::UINT { kPictureId = 259, kShowMs = 4500, kTimerId = 1 };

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
    plat::LOGFONT m_noticeLogFont;
    plat::CFont m_noticeFont;

    static plat::BOOL s_enabled;
    static CSplashWnd* s_current;
};
