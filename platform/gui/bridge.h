// Internal to the platform: the Qt widgets behind our windows and the
// translation of Qt events into the class library's messages.
//
// Every widget of ours is a Bridged<QtClass>: its event handlers build the
// matching message (WM_KEYDOWN and WM_CHAR, mouse messages, WM_PAINT,
// WM_SETFOCUS, WM_SIZE, WM_CLOSE ...), run the input filters (the message
// core's filter, then PreTranslateMessage of the window and its parents) and
// send the message to the window's CWnd. The CWnd's default handling of the
// message (DefWindowProc) runs the Qt class's own handler: a control that
// does not call its base handler keeps Qt from seeing the event.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/text.h"
#include "platform/wnd.h"

namespace plat {

// Text into Qt (8-bit Windows-1252 to UTF-16) and back. A path that the text
// shows (ShownPath, text.h) goes in through Qt's file-name conversion.
QString ToQ(const std::string& text);
std::string FromQ(const QString& text);
// The same for a control that reads '&' as a mnemonic: a path's '&' shows as
// itself.
QString ToQMnemonicText(const std::string& text);
// A name of a file or folder (the system's bytes) into Qt and back, through
// Qt's file-name conversion. Bytes that are not UTF-8 show as U+FFFD in Qt.
QString PathToQ(const std::string& path);
std::string PathFromQ(const QString& path);
QColor ToQColor(COLORREF c);
COLORREF FromQColor(const QColor& c);
QRect ToQRect(const RECT& r);
CRect FromQRect(const QRect& r);
// A top-level window's rectangle (its frame) centred over `area` and moved
// onto the screen's work area, so that its caption lies on the screen.
CRect CentredOnWorkArea(const CRect& window, const CRect& area, const CRect& work);
// The size of a top-level window's frame. Until the window manager has
// framed it (before it is first shown) a window with a caption is taken to
// get the frame of `framed`, a window shown (its owner, the main window).
QSize ExpectedFrameSize(const QWidget* window, const QWidget* framed);
// Places a top-level window of Qt's (the help window, a message box) as
// CenterWindow places ours: centred over `owner` when it is shown, else on
// the screen (a window before the main window shows), its frame on the
// screen's work area.
void PlaceCentred(QWidget* window, const QWidget* owner);

enum class Kind { Generic, Static, Button, Edit, Combo, ListBox, ListView, Slider, UpDown, Progress };

// Reaches the private parts of CWnd for the platform's own code.
struct WindowAccess {
    static QWidget*& Widget(CWnd* w) { return w->m_widget; }
    static WidgetBridge*& Bridge(CWnd* w) { return w->m_bridge; }
    static std::string& ClassName(CWnd* w) { return w->m_className; }
    static DWORD& Style(CWnd* w) { return w->m_style; }
    static DWORD& ExStyle(CWnd* w) { return w->m_exStyle; }
    static int& Id(CWnd* w) { return w->m_id; }
    static CFont*& Font(CWnd* w) { return w->m_font; }
    static HWND& Parent(CWnd* w) { return w->m_parent; }
    static std::vector<HWND>& Children(CWnd* w) { return w->m_children; }
    static std::vector<std::unique_ptr<CWnd>>& Owned(CWnd* w) { return w->m_owned; }
    static CSize& BaseUnits(CWnd* w) { return w->m_dlgBaseUnits; }
};

struct WidgetBridge {
    virtual ~WidgetBridge() = default;
    HWND hwnd;  // the window this widget shows; empty once the window is gone
    Kind kind = Kind::Generic;
    int quiet = 0;             // > 0 while the platform changes the control: no notifications
    bool inPaint = false;      // inside a paint event (CPaintDC may paint)
    QRect paintRect;
    QKeyEvent* currentKey = nullptr;      // the Qt event behind the key message being handled
    QMouseEvent* currentMouse = nullptr;  // the Qt event behind the mouse message being handled
    QPaintEvent* currentPaint = nullptr;
    QFocusEvent* currentFocus = nullptr;
    QWheelEvent* currentWheel = nullptr;
    bool nativeScrollApplied = false;     // a WM_HSCROLL/WM_VSCROLL whose action Qt has done already

    // The Qt event whose Qt handler (NativeKey, NativeMouse, ...) runs now,
    // by kind of input. A handler of Qt's may call another handler of the
    // same widget: QWidget's double-click is a press of the same event, an
    // item view presses with an event of its own. Such a call goes to the
    // Qt class's handler, never to the window procedure again, so that each
    // input event reaches the window procedure exactly once. A spontaneous
    // event (input that a loop run meanwhile delivers) is new input.
    enum class Input { Key, Mouse, Wheel, Focus, Count };
    const QEvent* inQtHandler[static_cast<int>(Input::Count)] = {};
    bool InQtHandler(Input input, const QEvent* e) const {
        const QEvent* running = inQtHandler[static_cast<int>(input)];
        return running && (e == running || !e->spontaneous());
    }
    // Marks the Qt handler of `e` as running while the scope lasts.
    class QtHandlerScope {
    public:
        QtHandlerScope(WidgetBridge& bridge, Input input, const QEvent* e)
            : m_slot(bridge.inQtHandler[static_cast<int>(input)]), m_outer(m_slot) {
            m_slot = e;
        }
        ~QtHandlerScope() { m_slot = m_outer; }
        QtHandlerScope(const QtHandlerScope&) = delete;
        QtHandlerScope& operator=(const QtHandlerScope&) = delete;

    private:
        const QEvent*& m_slot;
        const QEvent* m_outer;
    };

    virtual QWidget* Widget() = 0;
    virtual void NativeKey(QKeyEvent* e) = 0;
    virtual void NativeMouse(QMouseEvent* e) = 0;
    virtual void NativePaint(QPaintEvent* e) = 0;
    virtual void NativeFocus(QFocusEvent* e) = 0;
    virtual void NativeWheel(QWheelEvent* e) = 0;
    // The default handling of a message that depends on the kind of control;
    // false when the kind has none.
    virtual bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result);

    // The window text as the class library sees it (8-bit).
    virtual void SetText(const std::string& text);
    virtual std::string GetText();
    // The text as the name of a file or folder (CWnd::GetWindowPath).
    virtual std::string GetPath() { return PathOfText(GetText()); }
    std::string windowText;  // the text of windows that show none (or as a caption)
    // Sends WM_CTLCOLOR* to the parent and applies the brush and colours it
    // gives; true when the caller should fill the background with `fill`.
    bool ControlColors(int ctlColor, QColor& fill);
    bool customPalette = false;
    // Runs Qt's handling of the key or mouse message (the event behind it,
    // or one made from the message).
    void DeliverNativeKey(UINT msg, WPARAM w, LPARAM l);
    void DeliverNativeMouse(UINT msg, WPARAM w, LPARAM l);
    // Runs Qt's handling of the wheel message being handled (none without one).
    void DeliverNativeWheel();
    bool nativeKeyDone = false;

    CWnd* Wnd() const { return WindowFromHandle(hwnd); }
    // The widget that receives mouse input and paints (a scroll area's viewport).
    virtual QWidget* InputWidget() { return Widget(); }
    // Brings the scroll bars up to date (a list updates them with its frames);
    // called before anybody reads or moves them.
    virtual void SyncScrollBars() {}
    // Client (0, 0) in the widget's coordinates.
    QPoint ClientOrigin();

    // The default handling of every message (CWnd::DefWindowProc).
    LRESULT DefaultProc(UINT msg, WPARAM w, LPARAM l);

    // Event entry points of the Bridged handlers.
    bool OnEvent(QEvent* e);  // true when the event was handled here
    void OnKey(QKeyEvent* e);
    void OnMouse(QMouseEvent* e);
    void OnPaint(QPaintEvent* e);
    void OnFocus(QFocusEvent* e);
    void OnWheel(QWheelEvent* e);
    void OnResize();
    void OnMove();
    void OnClose(QCloseEvent* e);
    bool OnDrop(QDropEvent* e);

    // Notifications to the parent window.
    LRESULT Command(int code);
    LRESULT Notify(UINT code, NMHDR* hdr = nullptr);
    LRESULT Scroll(bool vertical, int code, int pos);
};

// Counts the event handlers of ours that run, so that a widget destroyed
// inside its own handler is deleted only once the handlers have returned.
struct EventScope {
    EventScope();
    ~EventScope();
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;
};
void ScheduleWidgetDelete(QWidget* widget);
void DeletePendingWidgets();  // called by the event-loop hook

// The Qt window that a modal window of `owner` (a message box, a file
// chooser) lies over and disables while it stands: the owner's window, or
// without one the main window's; when a modal window that is not above
// that one stands, that modal window (the user is in it, and it must not
// take input while the box stands).
QWidget* ModalOwnerWidget(HWND owner);
// The owner of a modal window of ours (a dialog, a property sheet) opened
// with `parent` (none: the main window): the parent's top-level window, or
// the modal window that stands above it, as ModalOwnerWidget chooses. The
// class library gives a dialog the last active pop-up of its owner, so a
// dialog opened from inside another one is that one's own.
CWnd* ModalOwner(CWnd* parent);

// On X11: every window of ours takes the screen's default colormap where it
// has the screen's visual (xscreen.cpp). Qt gives each window a colormap of
// its own; the screen shows the window the same, but readers of the screen
// that take each window through its colormap (xwd) then meet a screen of
// several colormaps and lose a window that lies wholly inside another one
// (a dialog over its owner, a drop-down list over its dialog), which reads
// black there. Elsewhere it does nothing.
void UseScreenColormaps();

// Owned windows kept over their owners and the keys given back to the owner
// when an owned window closes, with or without a window manager (owners.cpp).
void KeepOwnedWindowsWithTheirOwners();
// Whether a top-level window being shown waits for its owner: a modeless
// window whose owner is not on the screen yet goes there with its owner,
// without taking the keys. ForgetShowWithOwner: it is hidden meanwhile.
bool ShowsWithItsOwner(QWidget* window);
// Whether the compositor places the top-level windows (Wayland), which
// leaves a program no place of its own for them on the screen.
bool PlacedByTheCompositor();
void ForgetShowWithOwner(QWidget* window);

// The input filters: the message core's filter, then PreTranslateMessage of
// the target window and its parents up to the top-level window.
bool PreTranslateInput(Msg& msg);

// Keys.
UINT VkFromQtKey(int key);
// Delivers at once a key release that is held back to see whether its key
// repeats (window.cpp); the wait's end, the next key or mouse button does so
// anyway. Tests call it where a key is let go.
void DeliverHeldKeyRelease();
int QtKeyFromVk(UINT vk);
// The keyboard modifiers of the input being handled (GetKeyState).
void SetInputModifiers(Qt::KeyboardModifiers m);
Qt::KeyboardModifiers InputModifiers();

template <class Base>
class Bridged : public Base, public WidgetBridge {
public:
    template <class... A>
    explicit Bridged(A&&... args) : Base(std::forward<A>(args)...) {}
    QWidget* Widget() override { return this; }
    void NativeKey(QKeyEvent* e) override {
        QtHandlerScope scope(*this, Input::Key, e);
        if (e->type() == QEvent::KeyPress) Base::keyPressEvent(e);
        else Base::keyReleaseEvent(e);
    }
    void NativeMouse(QMouseEvent* e) override {
        QtHandlerScope scope(*this, Input::Mouse, e);
        switch (e->type()) {
        case QEvent::MouseButtonPress: Base::mousePressEvent(e); break;
        case QEvent::MouseButtonRelease: Base::mouseReleaseEvent(e); break;
        case QEvent::MouseButtonDblClick: Base::mouseDoubleClickEvent(e); break;
        default: Base::mouseMoveEvent(e); break;
        }
    }
    void NativePaint(QPaintEvent* e) override { Base::paintEvent(e); }
    void NativeFocus(QFocusEvent* e) override {
        QtHandlerScope scope(*this, Input::Focus, e);
        if (e->type() == QEvent::FocusIn) Base::focusInEvent(e);
        else Base::focusOutEvent(e);
    }
    void NativeWheel(QWheelEvent* e) override {
        QtHandlerScope scope(*this, Input::Wheel, e);
        Base::wheelEvent(e);
    }

protected:
    bool event(QEvent* e) override {
        const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
        if (!(key && InQtHandler(Input::Key, e)) && OnEvent(e)) {
            e->accept();  // a key handled here never goes on to the parent widget
            return true;
        }
        return Base::event(e);
    }
    // Each handler: a call from inside Qt's own handling of an event (see
    // WidgetBridge::InQtHandler) goes to the Qt class; any other event is
    // translated into the window's message.
    void keyPressEvent(QKeyEvent* e) override {
        if (InQtHandler(Input::Key, e)) Base::keyPressEvent(e);
        else OnKey(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (InQtHandler(Input::Key, e)) Base::keyReleaseEvent(e);
        else OnKey(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (InQtHandler(Input::Mouse, e)) return Base::mousePressEvent(e);
        OnMouse(e);
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (InQtHandler(Input::Mouse, e)) return Base::mouseReleaseEvent(e);
        OnMouse(e);
        e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (InQtHandler(Input::Mouse, e)) return Base::mouseDoubleClickEvent(e);
        OnMouse(e);
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (InQtHandler(Input::Mouse, e)) return Base::mouseMoveEvent(e);
        OnMouse(e);
        e->accept();
    }
    void wheelEvent(QWheelEvent* e) override {
        if (InQtHandler(Input::Wheel, e)) return Base::wheelEvent(e);
        OnWheel(e);
    }
    void paintEvent(QPaintEvent* e) override { OnPaint(e); }
    void focusInEvent(QFocusEvent* e) override {
        if (InQtHandler(Input::Focus, e)) Base::focusInEvent(e);
        else OnFocus(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        if (InQtHandler(Input::Focus, e)) Base::focusOutEvent(e);
        else OnFocus(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        Base::resizeEvent(e);
        OnResize();
    }
    void moveEvent(QMoveEvent* e) override {
        Base::moveEvent(e);
        OnMove();
    }
    void closeEvent(QCloseEvent* e) override { OnClose(e); }
    bool focusNextPrevChild(bool) override { return false; }  // Tab is the dialog's business
};

// --- The widgets --------------------------------------------------------------

// Plain windows, dialogs, property pages and views: paint through WM_PAINT
// after WM_ERASEBKGND. A WS_EX_CLIENTEDGE window has a sunken 2-pixel border
// outside its client area.
class GenericWidget : public Bridged<QFrame> {
public:
    explicit GenericWidget(QWidget* parent, Qt::WindowFlags flags) : Bridged<QFrame>(parent, flags) {}
    CBrush* background = nullptr;  // class background; null: not erased
    bool dialogBackground = false;  // erase with the dialog colour
};

class StaticWidget : public Bridged<QLabel> {
public:
    using Bridged<QLabel>::Bridged;
    bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    void SetText(const std::string& text) override;
    std::string GetText() override { return windowText; }
    DWORD style = 0;
    CBitmap* bitmap = nullptr;   // SS_BITMAP picture (not owned)
    std::unique_ptr<CBitmap> ownBitmap;  // a template's bitmap resource
};

class PushButtonWidget : public Bridged<QPushButton> {
public:
    using Bridged<QPushButton>::Bridged;
    bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    void SetText(const std::string& text) override;
    std::string GetText() override;
    bool isDefault = false;
};

class CheckBoxWidget : public Bridged<QCheckBox> {
public:
    using Bridged<QCheckBox>::Bridged;
    bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    void SetText(const std::string& text) override;
    std::string GetText() override;
    bool automatic = true;
    // BS_LEFTTEXT: the text at the window's left, the box at its right end.
    void NativePaint(QPaintEvent* e) override;

protected:
    void nextCheckState() override {
        if (automatic) QCheckBox::nextCheckState();
    }
    // The whole window takes the click, not only the box and its text.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class RadioWidget : public Bridged<QRadioButton> {
public:
    using Bridged<QRadioButton>::Bridged;
    bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    void SetText(const std::string& text) override;
    std::string GetText() override;
    bool automatic = true;
    // Unchecks the other automatic radio buttons of the group.
    void ClearGroup();

protected:
    void nextCheckState() override;
    // The whole window takes the click, not only the mark and its text.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class GroupBoxWidget : public Bridged<QGroupBox> {
public:
    using Bridged<QGroupBox>::Bridged;
    bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    // True when a repaint of the region would draw nothing of the box.
    bool PaintsNothing(const QRegion& region) const;
    void SetText(const std::string& text) override;
    std::string GetText() override;

private:
    // The inside of the frame and the title's place, with what they were laid
    // out for: the style lays out the title's text to place it, and a control
    // in the box that shows a new text each second repaints over the box.
    struct Band {
        QSize size;
        QString title;
        QFont font;
        const QStyle* style = nullptr;
        Qt::Alignment alignment;
        bool flat = false;
        bool checkable = false;
        QRect inside;
        QRect label;
    };
    const Band& CurrentBand() const;
    mutable std::optional<Band> m_band;
};

class LineEditWidget : public Bridged<QLineEdit> {
public:
    using Bridged<QLineEdit>::Bridged;
    bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    void SetText(const std::string& text) override;
    std::string GetText() override;
    // What the user typed, in the system's bytes; the path given to SetText
    // byte for byte while the text is still the one it set.
    std::string GetPath() override;
    DWORD style = 0;
    std::string lastSet;  // the last SetText's text
    QString lastShown;    // and what it showed
    bool settingText = false;  // inside SetText: the program's text, taken as it is
};

class TextEditWidget : public Bridged<QPlainTextEdit> {
public:
    using Bridged<QPlainTextEdit>::Bridged;
    bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    void SetText(const std::string& text) override;
    std::string GetText() override;
    QWidget* InputWidget() override { return viewport(); }
    DWORD style = 0;
};

class ComboWidget : public Bridged<QComboBox> {
public:
    using Bridged<QComboBox>::Bridged;
    bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    void SetText(const std::string& text) override;
    std::string GetText() override;
    void showPopup() override;
    void hidePopup() override;
    // The keys and the wheel step from the item that the edit's text names.
    void NativeKey(QKeyEvent* e) override;
    void NativeWheel(QWheelEvent* e) override;
    // Scrolls the drop-down list so that the item comes first.
    void ScrollListTo(int index);
    // An editable combo's list follows its edit's text: the item it names
    // (the same text, else the first that begins with it, in any case)
    // becomes the list's current item, from which the keys, the wheel and
    // the dropped list go, as the platform's combo box does. The edit keeps
    // its text, caret and selection.
    void FollowText();
    DWORD style = 0;
    int pendingTopIndex = -1;  // SetTopIndex while the list was closed
};

class ListBoxWidget : public Bridged<QListWidget> {
public:
    using Bridged<QListWidget>::Bridged;
    bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    QWidget* InputWidget() override { return viewport(); }
    DWORD style = 0;
};

// The report list view (LVS_REPORT): ListViewWidget in listview.h.
class ListViewWidget;

class SliderWidget : public Bridged<QSlider> {
public:
    using Bridged<QSlider>::Bridged;
    bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    void DrawTicks();
    DWORD style = 0;
    std::vector<int> tics;  // positions of tick marks between the ends (SetTic)
    int ticFreq = 0;        // a mark every n positions (SetTicFreq), 0: none
    bool dragged = false;
    // From the left button's press on the slider to the end of its release.
    bool pressed = false;
    int wheelRest = 0;      // a part of a notch that the wheel turned (fine wheels)
    // Whether the mouse event shows that the left button's release did not
    // come while pressed (a move or a press with the button up, another
    // press): the move then ends there, as the release would have ended it,
    // and the event is dropped, so nothing moves the thumb afterwards.
    bool MissedRelease(const QMouseEvent* e);
    // Ends a press as the left button's release ends it, wherever the
    // pointer is: the value of the thumb is committed once. A release that
    // Qt hands to another widget (a popup's, a grab's), a modal window that
    // blocks the slider's window (Qt then drops the release) and the slider
    // hidden or disabled end it this way.
    void EndPress();
    ~SliderWidget() override;
};

class UpDownWidget : public Bridged<QWidget> {
public:
    explicit UpDownWidget(QWidget* parent, DWORD style);
    bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    void Step(int delta);  // one click of an arrow: UDN_DELTAPOS, then the scroll message
    // A click on an arrow leaves the focus with the buddy's widget (none: the
    // up-down takes it), so that the buddy's value is not left, and taken,
    // while the user steps it.
    void LeaveFocusWith(QWidget* buddyWidget);
    DWORD style = 0;
    int lower = 0;
    int upper = 100;
    int pos = 0;
    HWND buddy;
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

class ProgressWidget : public Bridged<QProgressBar> {
public:
    using Bridged<QProgressBar>::Bridged;
    int step = 10;
};

// Test equipment: with KVR_WINDOW_MAP set, the windows and their controls
// go into that file once the loop is free (window.cpp).
void WindowMapChanged();

// Makes the widget of a window class for `wnd` (see CWnd::CreateEx).
QWidget* MakeWidget(CWnd* wnd, const std::string& className, DWORD style, DWORD exStyle, QWidget* parentWidget);
// The widget of a window as its bridge (nullptr for message-only windows).
WidgetBridge* BridgeOf(const CWnd* wnd);
template <class W>
W* WidgetAs(const CWnd* wnd) {
    return wnd ? dynamic_cast<W*>(BridgeOf(wnd)) : nullptr;
}
// The CWnd shown by a widget (nullptr when none).
CWnd* WndOfWidget(const QWidget* widget);

}  // namespace plat
