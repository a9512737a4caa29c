/*
 * Builds the Qt widgets behind the window classes of the class library and gives trackbar, up-down
 * and progress bar their behaviour, together with a few input and screen queries. MakeWidget turns
 * a class name and style bits into a widget; the C...Ctrl methods then find that widget again from
 * the CWnd and read or change it. User input runs the other way: Qt's events arrive as messages in
 * KindDefault, change the widget's state and go out as scroll messages or notifications. Handlers
 * of those may destroy the control, so code that goes on after a notification often keeps the
 * handle in a local and asks IsWindow first. A slider's press is shared state between the widget
 * and one application-wide watch, and both must be cleared together.
 */
#include "platform/gui/controls.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cstdlib>

#include "platform/gui/bridge.h"
#include "platform/gui/controls_internal.h"
#include "platform/text.h"

namespace plat {

namespace {

// A window with an owner is a dialog (or a tool window) to the window
// manager: Qt names the owner (transient-for) of those kinds only, and the
// window manager then keeps the window above its owner. The main window
// has no owner.
// An owned window that never takes the keys and has no caption (a splash)
// is, under Wayland, a surface placed over its owner (Qt's tooltip kind, an
// xdg popup): a top-level window's place there is the compositor's, which
// may put it anywhere (weston: at random).
Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle, bool owned) {
    if (owned && (exStyle & WS_EX_NOACTIVATE) && (style & WS_CAPTION) != WS_CAPTION && PlacedByTheCompositor())
        return Qt::ToolTip | Qt::FramelessWindowHint;
    // From here the flags are built up from the styles. The owner decides only between Dialog and
    // Window.
    Qt::WindowFlags f = owned ? Qt::Dialog : Qt::Window;
    // WS_CAPTION is two bits, WS_BORDER among them, so the whole mask is compared: a window with a
    // mere border has no caption and goes to the frameless branch.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        // CustomizeWindowHint turns off Qt's default title bar hints, so the bar gets just the
        // buttons whose style bits are set below.
        f |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
        if (style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
    } else {
        f |= Qt::FramelessWindowHint;
    }
    if (exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    // Tool is a window type, not a separate flag. Its bits include those of Window and of Dialog,
    // so or-ing it in gives Tool whichever of the two f started from.
    if (exStyle & WS_EX_TOOLWINDOW) f |= Qt::Tool;
    if (exStyle & WS_EX_CONTEXTHELP) f |= Qt::WindowContextHelpButtonHint;
    return f;
}

}  // namespace

// --- Kind defaults ------------------------------------------------------------

void SliderWidget::DrawTicks() {
    // Paints the marks over the slider that WM_PAINT has just drawn, using the style's own groove
    // and thumb rectangles so that a mark lines up with the thumb's centre at that value.
    if (style & TBS_NOTICKS) return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = QWidget::style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = QWidget::style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const bool vertical = orientation() == Qt::Vertical;
    const int handleLen = vertical ? handle.height() : handle.width();
    // The thumb's leading edge travels the groove less one thumb length; half a thumb added to the
    // offset gives its centre. With a groove of 200, a thumb of 10 and a range of 0 to 100, the
    // value 50 lies at 95 of 190, so its mark is drawn at 100.
    const int span = (vertical ? groove.height() : groove.width()) - handleLen;
    // Both ends have a mark whatever the settings. The other two sources add only values strictly
    // between them: a frequency of 25 over 0 to 100 adds 25, 50 and 75. Marks from SetTic that a
    // later range leaves out are skipped here but stay in tics.
    std::vector<int> marks{minimum(), maximum()};
    for (int t : tics)
        if (t > minimum() && t < maximum()) marks.push_back(t);
    if (ticFreq > 0)
        for (int v = minimum() + ticFreq; v < maximum(); v += ticFreq) marks.push_back(v);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const bool both = (style & TBS_BOTH) != 0;
    // Before means above a horizontal slider or left of a vertical one. TBS_BOTH asks for both
    // sides, and without TBS_TOP the marks go below or to the right.
    const bool before = both || (style & TBS_TOP);
    const bool after = both || !(style & TBS_TOP);
    for (int v : marks) {
        const int offset = QStyle::sliderPositionFromValue(minimum(), maximum(), v, span, opt.upsideDown) + handleLen / 2;
        if (vertical) {
            const int y = groove.top() + offset;
            if (after) p.drawLine(handle.right() + 2, y, handle.right() + 4, y);
            if (before) p.drawLine(handle.left() - 4, y, handle.left() - 2, y);
        } else {
            const int x = groove.left() + offset;
            if (after) p.drawLine(x, handle.bottom() + 2, x, handle.bottom() + 4);
            if (before) p.drawLine(x, handle.top() - 4, x, handle.top() - 2);
        }
    }
}

// --- Slider presses ------------------------------------------------------------

namespace {

// Watches the application's events while a slider's left button is down, so
// that the press ends however its release goes (SliderWidget::EndPress): a
// move with the button up, a release that another widget gets, a modal
// window that blocks the slider's, the slider hidden or disabled.
class SliderPressWatch : public QObject {
public:
    // Made on first use with the application object as its parent, so that object must exist
    // before the first press.
    static SliderPressWatch& Instance() {
        static SliderPressWatch* watch = new SliderPressWatch(QCoreApplication::instance());
        return *watch;
    }
    // One watch follows one slider. A press still open on another slider is ended first, which
    // also lets its parent hear of the end. The filter sees the events of the whole application,
    // so it is installed only while a press lasts.
    void Watch(SliderWidget* slider) {
        if (m_slider && m_slider != slider) m_slider->EndPress();
        m_slider = slider;
        QCoreApplication::instance()->installEventFilter(this);
    }
    // A call for a slider that is no longer the watched one does nothing, so a late Stop cannot
    // end the watch over a newer press.
    void Stop(const SliderWidget* slider) {
        if (m_slider != slider) return;
        m_slider = nullptr;
        QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    // Only looks on: the result is false in all cases, so the event still reaches its target.
    bool eventFilter(QObject* target, QEvent* e) override {
        // Taken into a local because EndPress leads to Stop, which clears m_slider. The widget
        // test also makes the cast to QWidget further down valid.
        SliderWidget* slider = m_slider;
        if (!slider || !target->isWidgetType()) return false;
        switch (e->type()) {
        case QEvent::MouseButtonRelease:
            // The slider's own release is left alone, since it comes as WM_LBUTTONUP by the usual
            // way; ending the press here too would get ahead of it.
            if (target != slider && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) slider->EndPress();
            break;
        case QEvent::MouseMove:
            // The button is up: its release went by unseen. Qt drops such a
            // move before a widget without mouse tracking sees it, but not
            // before the application's filters do.
            if (!(static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton)) slider->EndPress();
            break;
        case QEvent::WindowBlocked:
            // Qt sends WindowBlocked to the window that a modal one blocks, so the comparison is
            // with the slider's window and not with the slider.
            if (target == slider->window()) slider->EndPress();
            break;
        case QEvent::Hide:
        case QEvent::EnabledChange:
            // Hiding or disabling an ancestor takes the slider along. EnabledChange also comes
            // when a widget is enabled, so the slider's own state decides whether the press ends.
            if (target == slider || static_cast<QWidget*>(target)->isAncestorOf(slider)) {
                if (!slider->isVisible() || !slider->isEnabled()) slider->EndPress();
            }
            break;
        default: break;
        }
        return false;
    }

private:
    using QObject::QObject;
    QPointer<SliderWidget> m_slider;
};

}  // namespace

// Must happen here, while the watch's QPointer still names this slider. Once the QObject part is
// destroyed the pointer is null, Stop would find no match and the filter would stay installed.
SliderWidget::~SliderWidget() {
    if (pressed) SliderPressWatch::Instance().Stop(this);
}

// Tells from a later mouse event that the release of the current press never came, and ends the
// press then. True means the event is to go no further. A move with the left button up gives true;
// a second left press ends the old press but gives false, so that it can start a new one; a move
// with the button held changes nothing.
bool SliderWidget::MissedRelease(const QMouseEvent* e) {
    if (!pressed) return false;
    const bool leftUp = !(e->buttons() & Qt::LeftButton);
    const bool leftPress = (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
                           e->button() == Qt::LeftButton;
    if (e->type() == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton) return false;  // the release
    if (!leftUp && !leftPress) return false;
    EndPress();
    // A new press goes on as a press; anything else came after the release.
    return !leftPress;
}

// Ends a press by making up the release that did not come. It goes through OnMouse like a real
// one, so the WM_LBUTTONUP case can send the parent its closing messages. Without a press it does
// nothing, which makes repeated calls harmless.
void SliderWidget::EndPress() {
    if (!pressed) return;
    EventScope scope;  // the widget stays while the release's handlers run
    const QPoint screen = QCursor::pos();
    // The event names the left button as the one released, and its set of held buttons is empty,
    // as after a real release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(mapFromGlobal(screen)), QPointF(screen), Qt::LeftButton,
                        Qt::NoButton, QGuiApplication::keyboardModifiers());
    OnMouse(&release);
    // The WM_LBUTTONUP case clears pressed, so a press that is over by now needs no more work.
    if (!pressed) return;
    // The release did not reach the window procedure (an input filter took
    // it, the window went): Qt's thumb and our press end all the same.
    pressed = false;
    SliderPressWatch::Instance().Stop(this);
    // Qt keeps its own idea of a held thumb. Left down, the thumb would go on following the
    // pointer.
    if (isSliderDown()) NativeMouse(&release);
}

// True means the message is dealt with, false leaves it to the caller. Only WM_GETDLGCODE writes
// *result; the other cases leave the caller's value as it was.
bool SliderWidget::KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    const bool vertical = (style & TBS_VERT) != 0;
    switch (msg) {
    // Claims the arrow keys for the slider, which a dialog would otherwise use to move between
    // controls.
    case WM_GETDLGCODE: *result = DLGC_WANTARROWS; return true;
    case WM_PAINT: {
        QPainter p(this);
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        // Tick marks are left out of the parts Qt draws; DrawTicks adds them.
        opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        QWidget::style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
        // DrawTicks opens a painter of its own, and Qt allows one active painter on a widget at a
        // time.
        p.end();
        DrawTicks();
        return true;
    }
    case WM_KEYDOWN:
        // triggerAction moves the slider and emits actionTriggered, and the handler connected in
        // MakeWidget sends the matching TB_ code. Left and Up go toward the minimum in both
        // orientations. Keys not listed are swallowed as well.
        switch (w) {
        case VK_LEFT:
        case VK_UP: triggerAction(SliderSingleStepSub); break;
        case VK_RIGHT:
        case VK_DOWN: triggerAction(SliderSingleStepAdd); break;
        case VK_PRIOR: triggerAction(SliderPageStepSub); break;
        case VK_NEXT: triggerAction(SliderPageStepAdd); break;
        case VK_HOME: triggerAction(SliderToMinimum); break;
        case VK_END: triggerAction(SliderToMaximum); break;
        default: break;
        }
        return true;
    case WM_KEYUP:
        // Ends the move that the key began, so a held key gives a run of step codes and the end
        // code follows at its release. The keys here must stay the same as in WM_KEYDOWN.
        if (w == VK_LEFT || w == VK_UP || w == VK_RIGHT || w == VK_DOWN || w == VK_PRIOR || w == VK_NEXT || w == VK_HOME || w == VK_END)
            Scroll(vertical, TB_ENDTRACK, 0);
        return true;
    case WM_CHAR: return true;
    case WM_LBUTTONDOWN: {
        // Qt's handling of the press can already page the slider and run the parent's handlers, so
        // the handle is kept to check afterwards that the window still exists.
        const HWND self = hwnd;
        // Set again by the actionTriggered handler when the thumb is really dragged; the release
        // reads it.
        dragged = false;
        DeliverNativeMouse(msg, w, l);
        if (!IsWindow(self) || pressed) return true;
        pressed = true;
        SliderPressWatch::Instance().Watch(this);
        return true;
    }
    case WM_LBUTTONUP: {
        const HWND self = hwnd;
        DeliverNativeMouse(msg, w, l);
        if (!IsWindow(self) || !pressed) return true;  // no press of ours to end
        // Cleared before the messages go out. A handler may open a modal window, and the watch
        // would otherwise take the press as still open and send a second release.
        pressed = false;
        SliderPressWatch::Instance().Stop(this);
        // Closing order: TB_THUMBPOSITION after a drag only, then TB_ENDTRACK, then
        // NM_RELEASEDCAPTURE. A click in the groove has sent its page code already and gets just
        // the last two.
        if (dragged) Scroll(vertical, TB_THUMBPOSITION, value());
        if (IsWindow(self)) Scroll(vertical, TB_ENDTRACK, 0);
        dragged = false;
        if (IsWindow(self)) Notify(NM_RELEASEDCAPTURE);
        return true;
    }
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        // The middle button moves no slider of the class library's; Qt's
        // would jump to the pointer and end the move without a release.
        return true;
    case WM_MOUSEWHEEL: {
        // A notch is a line step as the Up and Down keys make it (a turn away
        // from the user toward the start) and the move ends with TB_ENDTRACK,
        // as the key's release ends it.
        wheelRest += static_cast<short>(HIWORD(w));
        // Fine wheels and touchpads send parts of a notch, which add up in wheelRest. Three turns
        // of 50 make 150: one notch of 120, with 30 kept for next time. Division cuts toward zero,
        // so -150 likewise gives -1 and keeps -30.
        const int notches = wheelRest / static_cast<int>(WHEEL_DELTA);
        wheelRest -= notches * static_cast<int>(WHEEL_DELTA);
        if (notches == 0) return true;
        const HWND self = hwnd;
        // Asked again before each step, because a step runs the parent's handler, which may
        // destroy the slider.
        for (int i = 0; i < std::abs(notches) && IsWindow(self); ++i)
            triggerAction(notches > 0 ? SliderSingleStepSub : SliderSingleStepAdd);
        if (IsWindow(self)) Scroll(vertical, TB_ENDTRACK, 0);
        return true;
    }
    default: return false;
    }
}

// Two tool buttons fill the control. In a horizontal one, up is the right arrow and down the left.
UpDownWidget::UpDownWidget(QWidget* parent, DWORD s) : Bridged<QWidget>(parent), style(s) {
    up = new QToolButton(this);
    down = new QToolButton(this);
    const bool horz = (style & UDS_HORZ) != 0;
    up->setArrowType(horz ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType(horz ? Qt::LeftArrow : Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        // A held arrow repeats its clicked signal, so holding it steps again and again through the
        // same Step call.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    QObject::connect(up, &QToolButton::clicked, [this] {
        EventScope scope;
        // Up moves toward upper, which may be the smaller number: with lower 100 and upper 0 the
        // up arrow subtracts 1.
        Step(upper >= lower ? 1 : -1);
    });
    QObject::connect(down, &QToolButton::clicked, [this] {
        EventScope scope;
        Step(upper >= lower ? -1 : 1);
    });
}

// Called from SetBuddy; a null buddy takes the proxy away again.
void UpDownWidget::LeaveFocusWith(QWidget* buddyWidget) {
    // Qt gives a press's focus to the first widget up from the arrow pressed
    // that takes a click's focus, the up-down: its focus proxy, the buddy,
    // takes it instead (or keeps it). The arrows themselves take none, so
    // they stay out of the dialog's focus order.
    setFocusProxy(buddyWidget);
}

void UpDownWidget::resizeEvent(QResizeEvent* e) {
    Bridged<QWidget>::resizeEvent(e);
    if (style & UDS_HORZ) {
        // The second button gets the rest rather than another half, so an odd size leaves no gap:
        // a width of 17 splits into 8 and 9.
        down->setGeometry(0, 0, width() / 2, height());
        up->setGeometry(width() / 2, 0, width() - width() / 2, height());
    } else {
        up->setGeometry(0, 0, width(), height() / 2);
        down->setGeometry(0, height() / 2, width(), height() - height() / 2);
    }
}

// One step by arrow or key. The parent is asked first through UDN_DELTAPOS and may refuse or alter
// iDelta; then the position is limited, the buddy's text written and the scroll messages sent.
void UpDownWidget::Step(int delta) {
    CWnd* me = Wnd();
    if (!me || !isEnabled()) return;
    const HWND self = hwnd;
    NMUPDOWN nm;
    nm.iPos = pos;
    nm.iDelta = delta;
    if (Notify(UDN_DELTAPOS, &nm.hdr) != 0 || !IsWindow(self)) return;  // refused
    // The change starts from the position now (a handler may have moved it).
    int next = pos + nm.iDelta;
    // The range may run backwards, so the limits are sorted before comparing.
    const int lo = std::min(lower, upper), hi = std::max(lower, upper);
    // With a range of 0 to 10 and the position at 10, a step of 1 gives 11: UDS_WRAP turns that
    // into 0, otherwise it stays 10. The messages below go out even when the position did not
    // change.
    if (next < lo) next = (style & UDS_WRAP) ? hi : lo;
    if (next > hi) next = (style & UDS_WRAP) ? lo : hi;
    pos = next;
    // Written before the scroll messages, so that a handler reading the buddy finds the new
    // number.
    if ((style & UDS_SETBUDDYINT) && IsWindow(buddy)) WindowFromHandle(buddy)->SetWindowText(Format("%d", pos));
    const bool vertical = !(style & UDS_HORZ);
    Scroll(vertical, SB_THUMBPOSITION, pos);
    if (IsWindow(self)) Scroll(vertical, SB_ENDSCROLL, pos);
}

bool UpDownWidget::KindDefault(UINT msg, WPARAM w, LPARAM, LRESULT* result) {
    switch (msg) {
    case WM_GETDLGCODE: *result = DLGC_WANTARROWS; return true;
    case WM_KEYDOWN:
        // Uses the same direction rule as the arrow buttons. Other keys are swallowed without
        // effect.
        if (w == VK_UP || w == VK_RIGHT) Step(upper >= lower ? 1 : -1);
        else if (w == VK_DOWN || w == VK_LEFT) Step(upper >= lower ? -1 : 1);
        return true;
    case WM_CREATE:
        // The buddy is the window just before this one in the order of siblings, so it has to be
        // there before the up-down is created.
        if (style & UDS_AUTOBUDDY) {
            CWnd* me = Wnd();
            if (CWnd* prev = me ? me->GetWindow(GW_HWNDPREV) : nullptr) static_cast<CSpinButtonCtrl*>(me)->SetBuddy(prev);
        }
        *result = 0;
        return true;
    default: return false;
    }
}

// --- Making widgets -----------------------------------------------------------

QWidget* MakeWidget(CWnd* wnd, const std::string& className, DWORD style, DWORD exStyle, QWidget* parent) {
    // Window class names ignore case. The names compared below must therefore be in lower case.
    const std::string cls = ToLower(className);
    const bool child = (style & WS_CHILD) != 0;
    QWidget* widget = nullptr;
    if (cls == "button") {
        widget = MakeButtonWidget(style, parent);
    } else if (cls == "static") {
        widget = MakeStaticWidget(style, parent);
    } else if (cls == "edit") {
        widget = MakeEditWidget(style, exStyle, parent);
    } else if (cls == "combobox") {
        widget = MakeComboWidget(style, parent);
    } else if (cls == "listbox") {
        widget = MakeListBoxWidget(style, exStyle, parent);
    } else if (cls == "syslistview32") {
        widget = MakeListViewWidget(style, exStyle, parent);
    } else if (cls == "msctls_trackbar32") {
        auto* s = new SliderWidget((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
        s->kind = Kind::Slider;
        s->style = style;
        s->setInvertedAppearance((style & TBS_VERT) != 0);  // minimum at the top
        // CSliderCtrl::SetRange changes neither step size, so a slider with a very different range
        // needs SetPageSize and SetLineSize as well.
        s->setRange(0, 100);
        s->setPageStep(20);
        s->setSingleStep(1);
        // The slider draws its tick marks itself (DrawTicks) and leaves Qt's
        // tick position off: Qt lays the groove out for the marks where it
        // draws them and finds the groove and the thumb that a press hits by
        // the same layout, which then would not be the ones on the screen.
        if (!(style & TBS_NOTICKS) && (style & TBS_AUTOTICKS)) s->ticFreq = 1;
        // Turns Qt's slider actions into TB_ codes. Qt emits this signal after moving the slider
        // position but before changing the value: paging from 40 by 20, sliderPosition is 60 while
        // value is still 40. Nothing is sent while quiet is set, which is how the program's own
        // changes stay silent.
        QObject::connect(s, &QAbstractSlider::actionTriggered, [s](int action) {
            EventScope scope;
            if (s->quiet || !s->Wnd()) return;
            int code = -1;
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: code = TB_LINEUP; break;
            case QAbstractSlider::SliderSingleStepAdd: code = TB_LINEDOWN; break;
            case QAbstractSlider::SliderPageStepSub: code = TB_PAGEUP; break;
            case QAbstractSlider::SliderPageStepAdd: code = TB_PAGEDOWN; break;
            case QAbstractSlider::SliderToMinimum: code = TB_TOP; break;
            case QAbstractSlider::SliderToMaximum: code = TB_BOTTOM; break;
            case QAbstractSlider::SliderMove:
                code = TB_THUMBTRACK;
                s->dragged = true;
                break;
            default: return;
            }
            s->setValue(s->sliderPosition());  // the handler reads the new position
            s->Scroll((s->style & TBS_VERT) != 0, code, s->value());
        });
        widget = s;
    } else if (cls == "msctls_updown32") {
        auto* u = new UpDownWidget(parent, style);
        u->kind = Kind::UpDown;
        widget = u;
    } else if (cls == "msctls_progress32") {
        auto* p = new ProgressWidget(parent);
        p->kind = Kind::Progress;
        p->setTextVisible(false);
        p->setRange(0, 100);
        // A fresh QProgressBar has a value below its minimum, meaning no progress yet; this starts
        // it at a real 0.
        p->setValue(0);
        if (style & PBS_VERTICAL) p->setOrientation(Qt::Vertical);
        widget = p;
    } else {
        auto* g = new GenericWidget(child ? parent : parent, child ? Qt::Widget : TopLevelFlags(style, exStyle, parent != nullptr));
        g->kind = Kind::Generic;
        if (cls == "#dialog") g->dialogBackground = true;
        // A registered class carries its brush address and cursor number in its name, as
        // "#class:address:number". If the text cannot be read, the brush stays null and the cursor
        // 0, so neither wait cursor is chosen.
        if (cls.rfind("#class:", 0) == 0) {
            void* brush = nullptr;
            int cursor = 0;
            std::sscanf(cls.c_str(), "#class:%p:%d", &brush, &cursor);
            g->background = static_cast<CBrush*>(brush);
            if (cursor == IDC_APPSTARTING) g->setCursor(Qt::BusyCursor);
            else if (cursor == IDC_WAIT) g->setCursor(Qt::WaitCursor);
        }
        if (exStyle & WS_EX_CLIENTEDGE) {
            g->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);  // 2 pixels, as the class library's edge
        } else if ((style & WS_BORDER) && (!(style & WS_CHILD) ? (style & WS_CAPTION) != WS_CAPTION : true)) {
            // A border of a child or a window without caption (a caption's frame is the desktop's).
            g->setFrameStyle(QFrame::Box | QFrame::Plain);
            g->setLineWidth(1);
        }
        // Qt then reports moves with no button held too.
        g->setMouseTracking(true);
        g->setFocusPolicy(Qt::ClickFocus);
        widget = g;
    }
    if (child && widget->parentWidget() != parent) widget->setParent(parent);
    // setParent without flags would make the widget a plain child, so a top-level window passes
    // its flags again.
    if (!child && widget->parentWidget() != parent && !widget->isWindow()) widget->setParent(parent, TopLevelFlags(style, exStyle, parent != nullptr));
    if (auto* b = dynamic_cast<WidgetBridge*>(widget); b && b->kind != Kind::Generic) {
        // Without WS_TABSTOP a control is left out of the Tab order but still takes the focus by a
        // click. An up-down relies on that to hand the focus to its buddy (LeaveFocusWith).
        widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        // A group box is recognised by its Qt class here, not by its kind.
        if (b->kind == Kind::Static || widget->inherits("QGroupBox")) widget->setFocusPolicy(Qt::NoFocus);
        if (b->kind == Kind::Progress) widget->setFocusPolicy(Qt::NoFocus);
    }
    (void)wnd;
    return widget;
}

// --- Window texts of the controls ---------------------------------------------

// --- CSliderCtrl --------------------------------------------------------------

namespace {
// The methods below test the result for null and then return 0, FALSE or do nothing.
SliderWidget* SliderOf(const CWnd* w) { return WidgetAs<SliderWidget>(w); }
}

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "msctls_trackbar32", "", style | WS_CHILD, rect, parent, id);
}

// Qt raises a max below min to min and pulls the position into the new range. Quiet keeps the
// parent from hearing of that as if the user had moved the thumb.
void CSliderCtrl::SetRange(int min, int max, BOOL redraw) {
    if (SliderWidget* s = SliderOf(this)) {
        Quiet q(s);
        s->setRange(min, max);
        if (redraw) s->update();
    }
}

void CSliderCtrl::GetRange(int& min, int& max) const {
    SliderWidget* s = SliderOf(this);
    min = s ? s->minimum() : 0;
    max = s ? s->maximum() : 0;
}

int CSliderCtrl::GetRangeMin() const {
    SliderWidget* s = SliderOf(this);
    return s ? s->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const {
    SliderWidget* s = SliderOf(this);
    return s ? s->maximum() : 0;
}

// When both ends change, set the minimum first. Going from 200..300 to 0..100, SetRangeMax(100)
// would be raised to 200 and SetRangeMin(0) would then leave 0..200; the other order gives 0..100.
void CSliderCtrl::SetRangeMin(int min, BOOL redraw) { SetRange(min, GetRangeMax(), redraw); }
void CSliderCtrl::SetRangeMax(int max, BOOL redraw) { SetRange(GetRangeMin(), max, redraw); }

int CSliderCtrl::GetPos() const {
    SliderWidget* s = SliderOf(this);
    return s ? s->value() : 0;
}

// Qt limits the position to the current range, so the range has to be set first: SetPos(150) on
// 0..100 gives 100.
void CSliderCtrl::SetPos(int pos) {
    if (SliderWidget* s = SliderOf(this)) {
        Quiet q(s);
        s->setValue(pos);
    }
}

BOOL CSliderCtrl::SetTic(int pos) {
    SliderWidget* s = SliderOf(this);
    if (!s || pos < s->minimum() || pos > s->maximum()) return FALSE;
    // A mark that is there already is not stored twice, and the call still succeeds.
    if (std::find(s->tics.begin(), s->tics.end(), pos) == s->tics.end()) s->tics.push_back(pos);
    s->update();
    return TRUE;
}

void CSliderCtrl::SetTicFreq(int freq) {
    if (SliderWidget* s = SliderOf(this)) {
        // The frequency counts only with TBS_AUTOTICKS. Zero or less leaves the two ends and the
        // marks from SetTic.
        if (s->style & TBS_AUTOTICKS) s->ticFreq = freq;
        s->update();
    }
}

void CSliderCtrl::ClearTics(BOOL redraw) {
    if (SliderWidget* s = SliderOf(this)) {
        // Only marks from SetTic go; the ends and those of the frequency remain.
        s->tics.clear();
        if (redraw) s->update();
    }
}

int CSliderCtrl::GetNumTics() const {
    SliderWidget* s = SliderOf(this);
    if (!s || (s->style & TBS_NOTICKS)) return 0;
    int n = 2 + static_cast<int>(s->tics.size());
    // Taking 1 off keeps a mark that falls on the maximum from being counted again: 0 to 100 by 25
    // gives 99 / 25 = 3. The lower limit of 0 covers an empty range, where a frequency of 1 would
    // give -1.
    if (s->ticFreq > 0) n += std::max(0, (s->maximum() - s->minimum() - 1) / s->ticFreq);
    return n;
}

int CSliderCtrl::SetPageSize(int size) {
    SliderWidget* s = SliderOf(this);
    if (!s) return 0;
    const int old = s->pageStep();
    s->setPageStep(size);
    return old;
}

int CSliderCtrl::GetPageSize() const {
    SliderWidget* s = SliderOf(this);
    return s ? s->pageStep() : 0;
}

int CSliderCtrl::SetLineSize(int size) {
    SliderWidget* s = SliderOf(this);
    if (!s) return 0;
    const int old = s->singleStep();
    s->setSingleStep(size);
    return old;
}

int CSliderCtrl::GetLineSize() const {
    SliderWidget* s = SliderOf(this);
    return s ? s->singleStep() : 0;
}

// --- CSpinButtonCtrl ----------------------------------------------------------

namespace {
UpDownWidget* UpDownOf(const CWnd* w) { return WidgetAs<UpDownWidget>(w); }
}

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "msctls_updown32", "", style | WS_CHILD, rect, parent, id);
}

// lower above upper is allowed and reverses the arrows, so both are stored as given. The position
// is pulled into the range, but the buddy's text is not rewritten.
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    if (UpDownWidget* u = UpDownOf(this)) {
        u->lower = lower;
        u->upper = upper;
        const int lo = std::min(lower, upper), hi = std::max(lower, upper);
        u->pos = std::clamp(u->pos, lo, hi);
    }
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
    UpDownWidget* u = UpDownOf(this);
    lower = u ? u->lower : 0;
    upper = u ? u->upper : 0;
}

// Limits the position and writes it to a UDS_SETBUDDYINT buddy. Unlike Step, it asks nobody with
// UDN_DELTAPOS and sends no scroll message.
int CSpinButtonCtrl::SetPos(int pos) {
    UpDownWidget* u = UpDownOf(this);
    if (!u) return 0;
    const int old = u->pos;
    const int lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
    u->pos = std::clamp(pos, lo, hi);
    if ((u->style & UDS_SETBUDDYINT) && IsWindow(u->buddy)) WindowFromHandle(u->buddy)->SetWindowText(Format("%d", u->pos));
    return old;
}

int CSpinButtonCtrl::GetPos() const {
    // The position is the control's own number; the buddy's text is not read.
    UpDownWidget* u = UpDownOf(this);
    return u ? u->pos : 0;
}

int CSpinButtonCtrl::GetPos32(BOOL* error) const {
    if (error) *error = FALSE;
    return GetPos();
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    UpDownWidget* u = UpDownOf(this);
    if (!u) return nullptr;
    CWnd* old = WindowFromHandle(u->buddy);
    if (buddy && old == buddy) return old;  // aligned already (UDS_AUTOBUDDY): not narrowed twice
    u->buddy = buddy ? buddy->m_hWnd : HWND_NONE;
    u->LeaveFocusWith(buddy ? buddy->GetWidget() : nullptr);
    // Aligning needs a common parent, because both windows are placed in that parent's client
    // coordinates.
    if (buddy && (u->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) && buddy->GetParent() == GetParent() && GetParent()) {
        CRect b, me;
        buddy->GetWindowRect(&b);
        GetWindowRect(&me);
        GetParent()->ScreenToClient(&b);
        // Only the width of this control matters, so its rectangle can stay in screen coordinates.
        const long width = me.Width();
        if (u->style & UDS_ALIGNRIGHT) {
            // The two overlap by 2 pixels. With a buddy from 10 to 110 and an up-down 16 wide, the
            // buddy shrinks to 86 and ends at 96, while the up-down covers 94 to 110. Left
            // alignment mirrors this.
            buddy->MoveWindow(b.left, b.top, b.Width() - width + 2, b.Height());
            MoveWindow(b.right - width, b.top, width, b.Height());
        } else {
            buddy->MoveWindow(b.left + width - 2, b.top, b.Width() - width + 2, b.Height());
            MoveWindow(b.left, b.top, width, b.Height());
        }
    }
    return old;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    UpDownWidget* u = UpDownOf(this);
    return u ? WindowFromHandle(u->buddy) : nullptr;
}

// --- CProgressCtrl ------------------------------------------------------------

namespace {
ProgressWidget* ProgressOf(const CWnd* w) { return WidgetAs<ProgressWidget>(w); }
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "msctls_progress32", "", style | WS_CHILD, rect, parent, id);
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    if (ProgressWidget* p = ProgressOf(this)) p->setRange(lower, std::max(lower, upper));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    ProgressWidget* p = ProgressOf(this);
    lower = p ? p->minimum() : 0;
    upper = p ? p->maximum() : 0;
}

int CProgressCtrl::SetPos(int pos) {
    ProgressWidget* p = ProgressOf(this);
    if (!p) return 0;
    // After a range change that leaves the value outside, Qt resets the bar to one below its
    // minimum; callers get the minimum instead.
    const int old = std::max(p->value(), p->minimum());
    // QProgressBar ignores a value outside its range, so without the limit the bar would stay
    // where it was instead of going to the end.
    p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const {
    ProgressWidget* p = ProgressOf(this);
    return p ? std::max(p->value(), p->minimum()) : 0;
}

// Stops at the ends of the range, where StepIt starts again.
int CProgressCtrl::OffsetPos(int delta) { return SetPos(GetPos() + delta); }

int CProgressCtrl::SetStep(int step) {
    ProgressWidget* p = ProgressOf(this);
    if (!p) return 0;
    const int old = p->step;
    p->step = step;
    return old;
}

int CProgressCtrl::StepIt() {
    ProgressWidget* p = ProgressOf(this);
    if (!p) return 0;
    // Stepping past the end starts again at the beginning, as the class library's bar does.
    int next = GetPos() + p->step;
    // On 0 to 100 at 95, a step of 10 reaches 105 and continues at 5. A negative step does not
    // wrap; SetPos stops it at the minimum.
    if (next > p->maximum()) next = p->minimum() + (next - p->maximum());
    return SetPos(next);
}

// --- Input state and screen ---------------------------------------------------

void MessageBeep(UINT) { QApplication::beep(); }

short GetKeyState(int vk) {
    // Knows Shift, Ctrl, Alt and the left and right mouse buttons; other keys read as up. The low
    // bit, which Windows uses for toggled keys, is not set.
    const Qt::KeyboardModifiers m = InputModifiers();
    bool down = false;
    if (vk == VK_SHIFT) down = m & Qt::ShiftModifier;
    else if (vk == VK_CONTROL) down = m & Qt::ControlModifier;
    else if (vk == VK_MENU) down = m & Qt::AltModifier;
    else if (vk == VK_LBUTTON) down = QApplication::mouseButtons() & Qt::LeftButton;
    else if (vk == VK_RBUTTON) down = QApplication::mouseButtons() & Qt::RightButton;
    return down ? static_cast<short>(0x8000) : 0;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    const QPoint p = QCursor::pos();
    point->x = p.x();
    point->y = p.y();
    return TRUE;
}

int GetSystemMetrics(int index) {
    // Without a screen the size is taken as 1024 by 768, and GetWorkArea falls back on the same.
    // An index not listed gives 0.
    QScreen* s = QGuiApplication::primaryScreen();
    switch (index) {
    case SM_CXSCREEN: return s ? s->geometry().width() : 1024;
    case SM_CYSCREEN: return s ? s->geometry().height() : 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CYCAPTION: return 22;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    default: return 0;
    }
}

CRect GetWorkArea() {
    QScreen* s = QGuiApplication::primaryScreen();
    // The available geometry leaves out space that the desktop keeps for panels and the like, so
    // it can be smaller than the SM_CXSCREEN and SM_CYSCREEN sizes.
    return s ? FromQRect(s->availableGeometry()) : CRect(0, 0, 1024, 768);
}

}  // namespace plat
