/*
 * Gives the program's X11 windows their screen's default colormap. An event filter on the
 * application waits for a window's native surface to be created, asks the X server for the
 * window's visual, colormap and root, and changes the colormap where the visual is the screen's
 * own. The filter has to be installed once the QGuiApplication exists and before the windows are
 * created, since it sees only later surfaces.
 */
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "platform/gui/bridge.h"

namespace plat {

namespace {

const xcb_screen_t* ScreenOfRoot(xcb_connection_t* connection, xcb_window_t root) {
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        if (it.data->root == root) return it.data;
    return nullptr;
}

// The window takes its screen's default colormap when it has the screen's
// visual (a window of another visual, a translucent one, keeps Qt's).
void UseScreenColormap(xcb_connection_t* connection, xcb_window_t window) {
    // xcb hands out replies allocated with malloc, hence std::free as the deleter; a failed
    // request gives null.
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr), &std::free);
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    if (!attributes || !geometry) return;
    const xcb_screen_t* screen = ScreenOfRoot(connection, geometry->root);
    // The X server refuses a colormap made for another visual, so the visuals must match; the last
    // test saves a needless request.
    if (!screen || attributes->visual != screen->root_visual || attributes->colormap == screen->default_colormap) return;
    const uint32_t colormap = screen->default_colormap;
    xcb_change_window_attributes(connection, window, XCB_CW_COLORMAP, &colormap);
}

class ScreenColormaps : public QObject {
public:
    // The application owns the filter and deletes it at its own end.
    explicit ScreenColormaps(xcb_connection_t* connection) : QObject(QCoreApplication::instance()), m_connection(connection) {}

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        if (e->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
            // The native window exists by the time of this event, so winId only reads its number.
            if (auto* window = qobject_cast<QWindow*>(target)) UseScreenColormap(m_connection, static_cast<xcb_window_t>(window->winId()));
        }
        // The event goes on to its target.
        return false;
    }

private:
    xcb_connection_t* m_connection;
};

}  // namespace

void UseScreenColormaps() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    // QPointer turns null when the application deletes the filter, so a repeated call adds no
    // second one.
    static QPointer<ScreenColormaps> filter;
    if (filter) return;
    filter = new ScreenColormaps(x11->connection());
    QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace plat
