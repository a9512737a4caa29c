/*
 * Shows a frameless top-level window whose content a subclass paints. Qt's paint event reaches
 * PopupWidget, which fills the window white and then calls OnPaint through its back pointer.
 * m_widget is a QPointer, so it turns null if Qt destroys the widget together with its owner, and
 * the methods that test it then do nothing.
 */
#include "platform/gui/frame_popup.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "platform/gui/frame.h"

namespace plat {

class PopupWidget : public QWidget {
public:
    PopupWidget(CPopupWnd* wnd, QWidget* owner, Qt::WindowFlags flags) : QWidget(owner, flags), m_wnd(wnd) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        m_wnd->OnPaint(painter);
    }

private:
    CPopupWnd* m_wnd;
};

CPopupWnd::CPopupWnd() = default;

CPopupWnd::~CPopupWnd() { DestroyWindow(); }

BOOL CPopupWnd::CreatePopup(CFrameWnd* owner, const QRect& rect, bool topMost) {
    if (m_hWnd) return FALSE;
    CreateMessageOnly();
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (topMost) flags |= Qt::WindowStaysOnTopHint;
    // A child top-level of the owner's window: Qt keeps it above its owner.
    m_widget = new PopupWidget(this, owner ? owner->Window() : nullptr, flags);
    m_widget->setGeometry(rect);
    m_widget->show();
    return TRUE;
}

void CPopupWnd::CenterWindow() {
    if (!m_widget) return;
    const QScreen* screen = m_widget->screen() ? m_widget->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect r = m_widget->frameGeometry();
    // Moves the frame's centre: a window 400 wide on an available area 1920 wide starts at 760.
    r.moveCenter(screen->availableGeometry().center());
    m_widget->move(r.topLeft());
}

void CPopupWnd::Invalidate() {
    if (m_widget) m_widget->update();
}

void CPopupWnd::UpdateWindow() {
    // Paints at once, unlike Invalidate, which leaves it to the event loop.
    if (m_widget) m_widget->repaint();
}

BOOL CPopupWnd::IsWindowVisible() const { return m_widget && m_widget->isVisible(); }

void CPopupWnd::OnPaint(QPainter&) {}

void CPopupWnd::OnDestroy() {
    delete m_widget;
    m_widget = nullptr;
}

}  // namespace plat
