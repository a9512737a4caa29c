// Owned windows and their owners as the platform keeps them, with or without
// a window manager: an owned window stands above its owner, names its owner
// from the moment it is on the screen, and when it closes the keys go back
// to its owner. A window manager does some of this for the windows it
// frames; without one nobody does. A modeless window shown before its owner
// is on the screen (a splash shown while the main window is made) waits for
// it: it would name no owner (on X11 the program's leader; under Wayland a
// surface names its parent only as it is made, so the compositor would
// frame it as a window of its own) and lie under the owner that came after.
#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "platform/gui/bridge.h"

namespace plat {

namespace {

// Our top-level windows: menus, drop-down lists and tool tips are Qt's,
// which places them and gives their keys back itself.
bool IsOwnWindow(const QObject* object) {
    if (!object->isWidgetType()) return false;
    const auto* w = static_cast<const QWidget*>(object);
    if (!w->isWindow()) return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop: return false;
    default: return true;
    }
}

QWidget* OwnerOf(const QWidget* window) {
    QWidget* parent = window->parentWidget();
    return parent ? parent->window() : nullptr;
}

// The windows on the screen that `owner` owns, in the order they were made.
std::vector<QWidget*> ShownOwnedBy(const QWidget* owner) {
    std::vector<QWidget*> owned;
    for (QWidget* w : owner->findChildren<QWidget*>())
        if (IsOwnWindow(w) && OwnerOf(w) == owner && w->isVisible() && !w->isMinimized()) owned.push_back(w);
    return owned;
}

bool OwnedBy(const QWidget* window, const QWidget* owner) {
    for (const QWidget* w = window; w; w = OwnerOf(w))
        if (w == owner) return true;
    return false;
}

void RaiseWithOwned(QWidget* window) {
    window->raise();
    for (QWidget* owned : ShownOwnedBy(window)) RaiseWithOwned(owned);
}

// Every owned window above its owner, the family of `front` above its
// siblings: from the top owner down to `front`, each window of the line is
// raised over the other windows its owner owns (which are raised over that
// owner first), and `front`'s own windows end above it. The top owner
// keeps its place among the desktop's windows.
void RaiseFamily(QWidget* front) {
    std::vector<QWidget*> line;
    for (QWidget* w = front; w; w = OwnerOf(w)) line.insert(line.begin(), w);
    for (size_t i = 0; i < line.size(); ++i) {
        if (i > 0) line[i]->raise();
        QWidget* next = i + 1 < line.size() ? line[i + 1] : nullptr;
        for (QWidget* owned : ShownOwnedBy(line[i]))
            if (owned != next) RaiseWithOwned(owned);
    }
}

class OwnedWindows : public QObject {
public:
    OwnedWindows() : QObject(QCoreApplication::instance()) {}

    void ShowWithOwner(QWidget* window) {
        Forget(window);
        m_withOwner.emplace_back(window);
    }
    void Forget(QWidget* window) { std::erase(m_withOwner, window); }

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        if (!IsOwnWindow(target)) return false;
        auto* window = static_cast<QWidget*>(target);
        switch (e->type()) {
        case QEvent::Show:
            ++m_shown;
            Later(window, &OwnedWindows::Shown);
            break;
        case QEvent::WindowActivate: Later(window, &OwnedWindows::Activated); break;
        case QEvent::Resize:
            if (PlacedByTheCompositor()) Later(window, &OwnedWindows::Resized);
            break;
        case QEvent::Hide:
            if (!e->spontaneous()) KeysBackToOwner(window);
            break;
        default: break;
        }
        return false;
    }

private:
    // Once the event is handled: a window's show puts it on the screen after
    // its Show event, and the handler that showed it may raise it still.
    void Later(QWidget* window, void (OwnedWindows::*step)(QWidget*)) {
        QMetaObject::invokeMethod(
            this,
            [this, step, w = QPointer<QWidget>(window)] {
                if (w && w->isVisible()) (this->*step)(w);
            },
            Qt::QueuedConnection);
    }

    // A window is on the screen: the windows that waited for it as their
    // owner go there too, naming it, the keys left where they are; then its
    // family is raised over it.
    void Shown(QWidget* window) {
        std::vector<QPointer<QWidget>> waiting;
        for (QPointer<QWidget>& w : m_withOwner) {
            if (!w || !WndOfWidget(w)) continue;
            if (OwnerOf(w) != window) {
                waiting.push_back(w);
                continue;
            }
            // A surface placed over its owner (below) stands in its middle.
            if (w->windowType() == Qt::ToolTip) PlaceCentred(w, window);
            const bool quiet = w->testAttribute(Qt::WA_ShowWithoutActivating);
            w->setAttribute(Qt::WA_ShowWithoutActivating, true);
            w->show();
            w->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
        }
        m_withOwner = std::move(waiting);
        RaiseFamily(window);
    }

    void Activated(QWidget* window) { RaiseFamily(window); }

    // A popup over its owner (Wayland) keeps the place it got as it went on
    // the screen: when the compositor gives the owner another size (a tiling
    // one fills its output with it), the popup goes on the screen again in
    // the owner's middle.
    void Resized(QWidget* owner) {
        for (QWidget* w : owner->findChildren<QWidget*>()) {
            if (w->windowType() != Qt::ToolTip || OwnerOf(w) != owner || !w->isVisible()) continue;
            const QPoint was = w->pos();
            PlaceCentred(w, owner);
            if (w->pos() == was) continue;
            w->hide();
            w->show();
        }
    }

    // A window closes: its owner gets the keys, or the modal window that
    // stands over the owner, unless another window of ours has them (one
    // shown since takes them itself). The owner may seem to have them
    // still: a click in the closing window has asked the display for them
    // and its answer is on its way, so the owner asks again.
    void KeysBackToOwner(QWidget* closing) {
        QWidget* owner = OwnerOf(closing);
        if (!owner || HasKeysElsewhere(closing, owner)) return;
        QMetaObject::invokeMethod(
            this,
            [this, shown = m_shown, to = QPointer<QWidget>(owner), gone = QPointer<QWidget>(closing)] {
                if (!to || !to->isVisible() || shown != m_shown || HasKeysElsewhere(gone, to)) return;
                QWidget* modal = QApplication::activeModalWidget();
                QWidget* keys = modal && modal->isVisible() && !OwnedBy(to, modal) ? modal : to.data();
                keys->activateWindow();
            },
            Qt::QueuedConnection);
    }

    static bool HasKeysElsewhere(const QWidget* closing, const QWidget* owner) {
        const QWidget* active = QApplication::activeWindow();
        return active && active != closing && active != owner && active->isVisible();
    }

    int m_shown = 0;                              // windows shown so far
    std::vector<QPointer<QWidget>> m_withOwner;  // shown before their owner, not on the screen yet
};

QPointer<OwnedWindows> g_owned;

}  // namespace

bool PlacedByTheCompositor() { return QGuiApplication::platformName().startsWith("wayland"); }

void KeepOwnedWindowsWithTheirOwners() {
    if (g_owned || !QCoreApplication::instance()) return;
    g_owned = new OwnedWindows;
    QCoreApplication::instance()->installEventFilter(g_owned);
}

bool ShowsWithItsOwner(QWidget* window) {
    const QWidget* owner = OwnerOf(window);
    if (!g_owned || !owner || owner->isVisible() || window->windowModality() != Qt::NonModal) return false;
    g_owned->ShowWithOwner(window);
    return true;
}

void ForgetShowWithOwner(QWidget* window) {
    if (g_owned) g_owned->Forget(window);
}

}  // namespace plat
