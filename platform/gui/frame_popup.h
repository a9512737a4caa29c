// Pop-up windows: top-level windows without a frame (a splash), owned by
// another window (they stay above it and go with it), painted by OnPaint.
// A pop-up lives until DestroyWindow, by itself (a timer) or by its owner.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "platform/wnd.h"

class QPainter;

namespace plat {

class CFrameWnd;

class CPopupWnd : public CWnd {
public:
    CPopupWnd();
    ~CPopupWnd() override;

    // Creates and shows the window at `rect` (screen coordinates), owned by
    // the frame's window when `owner` is given. topMost keeps it above
    // every other window.
    BOOL CreatePopup(CFrameWnd* owner, const QRect& rect, bool topMost = true);
    // Centres the window on the screen's available area.
    void CenterWindow();
    void Invalidate();
    void UpdateWindow();
    BOOL IsWindowVisible() const;
    QWidget* Widget() const { return m_widget; }

protected:
    // Paints the window; the background is white before it is called.
    virtual void OnPaint(QPainter& painter);
    void OnDestroy() override;

private:
    friend class PopupWidget;
    QPointer<QWidget> m_widget;
};

}  // namespace plat
