#include "platform/gui/controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/gui/bridge.h"
#include "platform/text.h"

namespace plat {

namespace {

// Runs a change of the platform's own without user notifications.
struct Quiet {
    explicit Quiet(WidgetBridge* b) : m_b(b) {
        if (m_b) ++m_b->quiet;
    }
    ~Quiet() {
        if (m_b) --m_b->quiet;
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    WidgetBridge* m_b;
};

QString StripMnemonics(const QString& s) {
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle) {
    Qt::WindowFlags f = Qt::Window;
    if ((style & WS_CAPTION) == WS_CAPTION) {
        f |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
        if (style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
    } else {
        f |= Qt::FramelessWindowHint;
    }
    if (exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    if (exStyle & WS_EX_TOOLWINDOW) f |= Qt::Tool;
    if (exStyle & WS_EX_CONTEXTHELP) f |= Qt::WindowContextHelpButtonHint;
    return f;
}

int CompareItems(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }

// Index of the search of the list controls (prefix or exact, case-insensitive),
// starting after `start` and wrapping.
template <class Text>
int FindIn(int count, int start, const QString& what, bool exact, Text textOf) {
    if (count <= 0) return -1;
    const int first = start < 0 || start >= count ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        const QString t = textOf(i);
        if (exact ? t.compare(what, Qt::CaseInsensitive) == 0 : t.startsWith(what, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

}  // namespace

// --- Kind defaults ------------------------------------------------------------

bool StaticWidget::KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    switch (msg) {
    case WM_PAINT: {
        QColor fill;
        if (ControlColors(CTLCOLOR_STATIC, fill)) QPainter(this).fillRect(rect(), fill);
        if (currentPaint) NativePaint(currentPaint);
        return true;
    }
    case WM_GETDLGCODE: *result = DLGC_STATIC; return true;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        DeliverNativeMouse(msg, w, l);
        if (style & SS_NOTIFY) Command(msg == WM_LBUTTONUP ? STN_CLICKED : STN_DBLCLK);
        return true;
    default: return false;
    }
}

void StaticWidget::SetText(const std::string& t) {
    windowText = t;
    const QString q = ToQ(t);
    if (style & SS_NOPREFIX) setText(q);
    else setText(buddy() ? q : StripMnemonics(q));
}

namespace {
// Buttons: their dialog code, and painting after the parent's colours
// (a check box, radio button or group box fills its background with the brush).
bool ButtonDefault(WidgetBridge* b, UINT msg, UINT dlgCode, int ctlColor, bool fillBackground, LRESULT* result) {
    if (msg == WM_GETDLGCODE) {
        *result = dlgCode;
        return true;
    }
    if (msg != WM_PAINT) return false;
    QColor fill;
    if (b->ControlColors(ctlColor, fill) && fillBackground) QPainter(b->Widget()).fillRect(b->Widget()->rect(), fill);
    if (b->currentPaint) b->NativePaint(b->currentPaint);
    return true;
}
}  // namespace

bool PushButtonWidget::KindDefault(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    return ButtonDefault(this, msg, DLGC_BUTTON | (isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON), CTLCOLOR_BTN, false, result);
}

bool CheckBoxWidget::KindDefault(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    return ButtonDefault(this, msg, DLGC_BUTTON, CTLCOLOR_STATIC, true, result);
}

bool RadioWidget::KindDefault(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    return ButtonDefault(this, msg, DLGC_BUTTON | DLGC_RADIOBUTTON, CTLCOLOR_STATIC, true, result);
}

// An automatic radio button checks itself and clears the other automatic
// radio buttons of its group (the controls from a WS_GROUP control to the next).
void RadioWidget::nextCheckState() {
    if (!automatic) return;
    setChecked(true);
    CWnd* me = Wnd();
    CWnd* parent = me ? me->GetParent() : nullptr;
    if (!parent) return;
    auto siblings = parent->GetChildren();
    auto it = std::find(siblings.begin(), siblings.end(), me);
    if (it == siblings.end()) return;
    auto start = it;
    while (start != siblings.begin() && !((*start)->GetStyle() & WS_GROUP)) --start;
    for (auto i = start; i != siblings.end(); ++i) {
        if (i != start && ((*i)->GetStyle() & WS_GROUP)) break;
        if (*i == me) continue;
        if (auto* r = WidgetAs<RadioWidget>(*i); r && r->automatic) r->setChecked(false);
    }
}

bool GroupBoxWidget::KindDefault(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    return ButtonDefault(this, msg, DLGC_STATIC, CTLCOLOR_STATIC, false, result);
}

namespace {
// Edits: filters of typed characters, focus notifications, colours.
bool EditDefault(WidgetBridge* b, DWORD style, bool readOnly, UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    switch (msg) {
    case WM_GETDLGCODE: *result = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; return true;
    case WM_CHAR:
        if ((style & ES_NUMBER) && w >= 0x20 && !(w >= '0' && w <= '9')) {
            MessageBeep(0);
            return true;
        }
        if ((style & (ES_UPPERCASE | ES_LOWERCASE)) && w >= 0x20 && b->currentKey) {
            const QString t = ToQ(std::string(1, static_cast<char>(w)));
            const QString conv = (style & ES_UPPERCASE) ? t.toUpper() : t.toLower();
            if (conv != t) {
                QKeyEvent synth(QEvent::KeyPress, b->currentKey->key(), Qt::NoModifier, conv);
                b->NativeKey(&synth);
                b->nativeKeyDone = true;
                return true;
            }
        }
        b->DeliverNativeKey(msg, w, l);
        return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (b->currentFocus) b->NativeFocus(b->currentFocus);
        b->Command(msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
        return true;
    case WM_PAINT: {
        QColor fill;
        b->ControlColors(readOnly || !b->Widget()->isEnabled() ? CTLCOLOR_STATIC : CTLCOLOR_EDIT, fill);
        if (b->currentPaint) b->NativePaint(b->currentPaint);
        return true;
    }
    default: return false;
    }
}
}  // namespace

bool LineEditWidget::KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    return EditDefault(this, style, isReadOnly(), msg, w, l, result);
}

bool TextEditWidget::KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    return EditDefault(this, style, isReadOnly(), msg, w, l, result);
}

bool ComboWidget::KindDefault(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    switch (msg) {
    case WM_GETDLGCODE: *result = DLGC_WANTCHARS | DLGC_WANTARROWS; return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (currentFocus) NativeFocus(currentFocus);
        Command(msg == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
        return true;
    default: return false;
    }
}

void ComboWidget::showPopup() {
    Command(CBN_DROPDOWN);
    QComboBox::showPopup();
    if (pendingTopIndex >= 0) ScrollListTo(pendingTopIndex);
    pendingTopIndex = -1;
}

void ComboWidget::ScrollListTo(int index) {
    view()->scrollTo(model()->index(index, modelColumn()), QAbstractItemView::PositionAtTop);
}

void ComboWidget::hidePopup() {
    QComboBox::hidePopup();
    Command(CBN_CLOSEUP);
}

bool ListBoxWidget::KindDefault(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    switch (msg) {
    case WM_GETDLGCODE: *result = DLGC_WANTCHARS | DLGC_WANTARROWS; return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (currentFocus) NativeFocus(currentFocus);
        if (style & LBS_NOTIFY) Command(msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return true;
    default: return false;
    }
}

namespace {
void ApplyScroll(QScrollBar* bar, int code, int pos) {
    switch (code) {
    case SB_LINEUP: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: bar->setValue(pos); break;
    case SB_TOP: bar->setValue(bar->minimum()); break;
    case SB_BOTTOM: bar->setValue(bar->maximum()); break;
    default: break;
    }
}
}  // namespace

bool ListViewWidget::KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    switch (msg) {
    case WM_GETDLGCODE: *result = DLGC_WANTCHARS | DLGC_WANTARROWS; return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (currentFocus) NativeFocus(currentFocus);
        Notify(msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return true;
    case WM_KEYDOWN: {
        NMLVKEYDOWN kd;
        kd.wVKey = static_cast<WORD>(w);
        const HWND self = hwnd;
        Notify(LVN_KEYDOWN, &kd.hdr);
        if (IsWindow(self)) DeliverNativeKey(msg, w, l);
        return true;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK: {
        const HWND self = hwnd;
        DeliverNativeMouse(msg, w, l);
        if (!IsWindow(self)) return true;
        NMITEMACTIVATE act;
        QPoint p(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
        p = viewport()->mapFrom(this, p + ClientOrigin());
        const QModelIndex index = indexAt(p);
        act.iItem = index.isValid() ? index.row() : -1;
        act.iSubItem = index.isValid() ? index.column() : 0;
        act.ptAction.x = static_cast<short>(LOWORD(l));
        act.ptAction.y = static_cast<short>(HIWORD(l));
        Notify(msg == WM_LBUTTONUP ? NM_CLICK : msg == WM_RBUTTONUP ? NM_RCLICK : NM_DBLCLK, &act.hdr);
        return true;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (nativeScrollApplied) return true;  // Qt has scrolled already
        ApplyScroll(msg == WM_VSCROLL ? verticalScrollBar() : horizontalScrollBar(), LOWORD(w), static_cast<short>(HIWORD(w)));
        return true;
    default: return false;
    }
}

void SliderWidget::DrawTicks() {
    if (style & TBS_NOTICKS) return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = QWidget::style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = QWidget::style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const bool vertical = orientation() == Qt::Vertical;
    const int handleLen = vertical ? handle.height() : handle.width();
    const int span = (vertical ? groove.height() : groove.width()) - handleLen;
    std::vector<int> marks{minimum(), maximum()};
    for (int t : tics)
        if (t > minimum() && t < maximum()) marks.push_back(t);
    if (ticFreq > 0)
        for (int v = minimum() + ticFreq; v < maximum(); v += ticFreq) marks.push_back(v);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const bool both = (style & TBS_BOTH) != 0;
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

bool SliderWidget::KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    const bool vertical = (style & TBS_VERT) != 0;
    switch (msg) {
    case WM_GETDLGCODE: *result = DLGC_WANTARROWS; return true;
    case WM_PAINT: {
        QPainter p(this);
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        opt.tickPosition = QSlider::NoTicks;
        QWidget::style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
        p.end();
        DrawTicks();
        return true;
    }
    case WM_KEYDOWN:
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
        if (w == VK_LEFT || w == VK_UP || w == VK_RIGHT || w == VK_DOWN || w == VK_PRIOR || w == VK_NEXT || w == VK_HOME || w == VK_END)
            Scroll(vertical, TB_ENDTRACK, 0);
        return true;
    case WM_CHAR: return true;
    case WM_LBUTTONDOWN:
        dragged = false;
        DeliverNativeMouse(msg, w, l);
        return true;
    case WM_LBUTTONUP: {
        const HWND self = hwnd;
        DeliverNativeMouse(msg, w, l);
        if (!IsWindow(self)) return true;
        if (dragged) Scroll(vertical, TB_THUMBPOSITION, value());
        if (IsWindow(self)) Scroll(vertical, TB_ENDTRACK, 0);
        dragged = false;
        if (IsWindow(self)) Notify(NM_RELEASEDCAPTURE);
        return true;
    }
    default: return false;
    }
}

UpDownWidget::UpDownWidget(QWidget* parent, DWORD s) : Bridged<QWidget>(parent), style(s) {
    up = new QToolButton(this);
    down = new QToolButton(this);
    const bool horz = (style & UDS_HORZ) != 0;
    up->setArrowType(horz ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType(horz ? Qt::LeftArrow : Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    QObject::connect(up, &QToolButton::clicked, [this] {
        EventScope scope;
        Step(upper >= lower ? 1 : -1);
    });
    QObject::connect(down, &QToolButton::clicked, [this] {
        EventScope scope;
        Step(upper >= lower ? -1 : 1);
    });
}

void UpDownWidget::resizeEvent(QResizeEvent* e) {
    Bridged<QWidget>::resizeEvent(e);
    if (style & UDS_HORZ) {
        down->setGeometry(0, 0, width() / 2, height());
        up->setGeometry(width() / 2, 0, width() - width() / 2, height());
    } else {
        up->setGeometry(0, 0, width(), height() / 2);
        down->setGeometry(0, height() / 2, width(), height() - height() / 2);
    }
}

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
    const int lo = std::min(lower, upper), hi = std::max(lower, upper);
    if (next < lo) next = (style & UDS_WRAP) ? hi : lo;
    if (next > hi) next = (style & UDS_WRAP) ? lo : hi;
    pos = next;
    if ((style & UDS_SETBUDDYINT) && IsWindow(buddy)) WindowFromHandle(buddy)->SetWindowText(Format("%d", pos));
    const bool vertical = !(style & UDS_HORZ);
    Scroll(vertical, SB_THUMBPOSITION, pos);
    if (IsWindow(self)) Scroll(vertical, SB_ENDSCROLL, pos);
}

bool UpDownWidget::KindDefault(UINT msg, WPARAM w, LPARAM, LRESULT* result) {
    switch (msg) {
    case WM_GETDLGCODE: *result = DLGC_WANTARROWS; return true;
    case WM_KEYDOWN:
        if (w == VK_UP || w == VK_RIGHT) Step(upper >= lower ? 1 : -1);
        else if (w == VK_DOWN || w == VK_LEFT) Step(upper >= lower ? -1 : 1);
        return true;
    case WM_CREATE:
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
    const std::string cls = ToLower(className);
    const bool child = (style & WS_CHILD) != 0;
    QWidget* widget = nullptr;
    if (cls == "button") {
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE) {
            auto* b = new CheckBoxWidget(parent);
            b->automatic = type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE;
            b->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
            b->kind = Kind::Button;
            QObject::connect(b, &QAbstractButton::clicked, [b] {
                EventScope scope;
                b->Command(BN_CLICKED);
            });
            widget = b;
        } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
            auto* b = new RadioWidget(parent);
            b->setAutoExclusive(false);
            b->automatic = type == BS_AUTORADIOBUTTON;
            b->kind = Kind::Button;
            QObject::connect(b, &QAbstractButton::clicked, [b] {
                EventScope scope;
                b->Command(BN_CLICKED);
            });
            widget = b;
        } else if (type == BS_GROUPBOX) {
            auto* b = new GroupBoxWidget(parent);
            b->kind = Kind::Button;
            b->setAttribute(Qt::WA_TransparentForMouseEvents);
            b->setFocusPolicy(Qt::NoFocus);
            widget = b;
        } else {
            auto* b = new PushButtonWidget(parent);
            b->kind = Kind::Button;
            b->setAutoDefault(false);
            b->isDefault = type == BS_DEFPUSHBUTTON;
            b->setDefault(b->isDefault);
            QObject::connect(b, &QAbstractButton::clicked, [b] {
                EventScope scope;
                b->Command(BN_CLICKED);
            });
            widget = b;
        }
    } else if (cls == "static") {
        auto* s = new StaticWidget(parent);
        s->kind = Kind::Static;
        s->style = style;
        const DWORD type = style & SS_TYPEMASK;
        Qt::Alignment align = Qt::AlignTop;
        if (type == SS_CENTER) align |= Qt::AlignHCenter;
        else if (type == SS_RIGHT) align |= Qt::AlignRight;
        else align |= Qt::AlignLeft;
        if (style & SS_CENTERIMAGE) align = (align & ~Qt::AlignTop) | Qt::AlignVCenter;
        if (type == SS_BITMAP || type == SS_ICON) align = Qt::AlignLeft | Qt::AlignTop;
        if (type == SS_BITMAP && (style & SS_CENTERIMAGE)) align = Qt::AlignCenter;
        s->setAlignment(align);
        s->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
        s->setTextFormat(Qt::PlainText);
        if (style & SS_SUNKEN) s->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME) s->setFrameStyle(QFrame::Box | QFrame::Plain);
        if (type == SS_ETCHEDFRAME) s->setFrameStyle(QFrame::Box | QFrame::Sunken);
        if (type == SS_ETCHEDHORZ) s->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        if (type == SS_ETCHEDVERT) s->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
            s->setAutoFillBackground(true);
            QPalette p = s->palette();
            p.setColor(QPalette::Window, type == SS_BLACKRECT ? Qt::black : type == SS_GRAYRECT ? Qt::gray : Qt::white);
            s->setPalette(p);
        }
        if (!(style & SS_NOTIFY)) s->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        widget = s;
    } else if (cls == "edit") {
        if (style & ES_MULTILINE) {
            auto* e = new TextEditWidget(parent);
            e->kind = Kind::Edit;
            e->style = style;
            e->setReadOnly(style & ES_READONLY);
            e->setFrameStyle((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
            e->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
            e->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            e->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            QObject::connect(e, &QPlainTextEdit::textChanged, [e] {
                EventScope scope;
                e->Command(EN_UPDATE);
                e->Command(EN_CHANGE);
            });
            widget = e;
        } else {
            auto* e = new LineEditWidget(parent);
            e->kind = Kind::Edit;
            e->style = style;
            e->setReadOnly(style & ES_READONLY);
            e->setFrame((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE));
            e->setMaxLength(30000);
            if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
            const DWORD align = style & 3;
            e->setAlignment((align == ES_CENTER ? Qt::AlignHCenter : align == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            QObject::connect(e, &QLineEdit::textChanged, [e] {
                EventScope scope;
                e->Command(EN_UPDATE);
                e->Command(EN_CHANGE);
            });
            widget = e;
        }
    } else if (cls == "combobox") {
        auto* c = new ComboWidget(parent);
        c->kind = Kind::Combo;
        c->style = style;
        const DWORD type = style & 3;
        if (type != CBS_DROPDOWNLIST) {
            c->setEditable(true);
            c->setCompleter(nullptr);
            c->setInsertPolicy(QComboBox::NoInsert);
            QObject::connect(c->lineEdit(), &QLineEdit::textEdited, [c] {
                EventScope scope;
                // Typed text is no choice of the list.
                c->setProperty("kvrSel", -1);
                c->Command(CBN_EDITUPDATE);
                c->Command(CBN_EDITCHANGE);
            });
        }
        c->setProperty("kvrSel", -1);
        QObject::connect(c, qOverload<int>(&QComboBox::activated), [c](int index) {
            EventScope scope;
            c->setProperty("kvrSel", index);
            c->Command(CBN_SELCHANGE);
            c->Command(CBN_SELENDOK);
        });
        widget = c;
    } else if (cls == "listbox") {
        auto* l = new ListBoxWidget(parent);
        l->kind = Kind::ListBox;
        l->style = style;
        if (style & LBS_NOSEL) l->setSelectionMode(QAbstractItemView::NoSelection);
        else if (style & LBS_EXTENDEDSEL) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        else if (style & LBS_MULTIPLESEL) l->setSelectionMode(QAbstractItemView::MultiSelection);
        else l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setFrameStyle((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
        l->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        l->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        l->setUniformItemSizes(true);
        QObject::connect(l, &QListWidget::itemSelectionChanged, [l] {
            EventScope scope;
            if (l->style & LBS_NOTIFY) l->Command(LBN_SELCHANGE);
        });
        QObject::connect(l, &QListWidget::itemDoubleClicked, [l] {
            EventScope scope;
            if (l->style & LBS_NOTIFY) l->Command(LBN_DBLCLK);
        });
        widget = l;
    } else if (cls == "syslistview32") {
        auto* v = new ListViewWidget(parent);
        v->kind = Kind::ListView;
        v->style = style;
        v->setRootIsDecorated(false);
        v->setUniformRowHeights(true);
        v->setItemsExpandable(false);
        v->setAllColumnsShowFocus(true);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
        v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        v->setColumnCount(0);
        v->header()->setStretchLastSection(false);
        v->header()->setSectionsMovable(false);
        v->header()->setSortIndicatorShown(false);
        v->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (style & LVS_NOCOLUMNHEADER) v->header()->hide();
        if (style & LVS_NOSCROLL) {
            v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        v->setFrameStyle((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
        // The list's own scroll bars send WM_VSCROLL / WM_HSCROLL to the list.
        for (bool vertical : {true, false}) {
            QScrollBar* bar = vertical ? v->verticalScrollBar() : v->horizontalScrollBar();
            QObject::connect(bar, &QAbstractSlider::actionTriggered, [v, bar, vertical](int action) {
                EventScope scope;
                if (v->quiet || !v->Wnd()) return;
                int code = -1;
                switch (action) {
                case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
                case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
                case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
                case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
                case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
                case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
                case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
                default: return;
                }
                bar->setValue(bar->sliderPosition());  // apply the action now
                const HWND self = v->hwnd;
                v->nativeScrollApplied = true;
                plat::SendMessage(self, vertical ? WM_VSCROLL : WM_HSCROLL,
                                  MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(bar->sliderPosition())), 0);
                v->nativeScrollApplied = false;
                if (code != SB_THUMBTRACK && IsWindow(self))
                    plat::SendMessage(self, vertical ? WM_VSCROLL : WM_HSCROLL, SB_ENDSCROLL, 0);
            });
            QObject::connect(bar, &QAbstractSlider::sliderReleased, [v, bar, vertical] {
                EventScope scope;
                if (v->quiet || !v->Wnd()) return;
                const HWND self = v->hwnd;
                v->nativeScrollApplied = true;
                plat::SendMessage(self, vertical ? WM_VSCROLL : WM_HSCROLL,
                                  MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(bar->value())), 0);
                v->nativeScrollApplied = false;
                if (IsWindow(self)) plat::SendMessage(self, vertical ? WM_VSCROLL : WM_HSCROLL, SB_ENDSCROLL, 0);
            });
        }
        widget = v;
    } else if (cls == "msctls_trackbar32") {
        auto* s = new SliderWidget((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
        s->kind = Kind::Slider;
        s->style = style;
        s->setInvertedAppearance((style & TBS_VERT) != 0);  // minimum at the top
        s->setRange(0, 100);
        s->setPageStep(20);
        s->setSingleStep(1);
        if (!(style & TBS_NOTICKS)) {
            s->setTickPosition((style & TBS_BOTH) ? QSlider::TicksBothSides : (style & TBS_TOP) ? QSlider::TicksAbove : QSlider::TicksBelow);
            if (style & TBS_AUTOTICKS) s->ticFreq = 1;
        }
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
        p->setValue(0);
        if (style & PBS_VERTICAL) p->setOrientation(Qt::Vertical);
        widget = p;
    } else {
        auto* g = new GenericWidget(child ? parent : parent, child ? Qt::Widget : TopLevelFlags(style, exStyle));
        g->kind = Kind::Generic;
        if (cls == "#dialog") g->dialogBackground = true;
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
        g->setMouseTracking(true);
        g->setFocusPolicy(Qt::ClickFocus);
        widget = g;
    }
    if (child && widget->parentWidget() != parent) widget->setParent(parent);
    if (!child && widget->parentWidget() != parent && !widget->isWindow()) widget->setParent(parent, TopLevelFlags(style, exStyle));
    if (auto* b = dynamic_cast<WidgetBridge*>(widget); b && b->kind != Kind::Generic) {
        widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        if (b->kind == Kind::Static || widget->inherits("QGroupBox")) widget->setFocusPolicy(Qt::NoFocus);
        if (b->kind == Kind::Progress) widget->setFocusPolicy(Qt::NoFocus);
    }
    (void)wnd;
    return widget;
}

// --- Window texts of the controls ---------------------------------------------

void PushButtonWidget::SetText(const std::string& t) { setText(ToQ(t)); }
std::string PushButtonWidget::GetText() { return FromQ(text()); }
void CheckBoxWidget::SetText(const std::string& t) { setText(ToQ(t)); }
std::string CheckBoxWidget::GetText() { return FromQ(text()); }
void RadioWidget::SetText(const std::string& t) { setText(ToQ(t)); }
std::string RadioWidget::GetText() { return FromQ(text()); }
void GroupBoxWidget::SetText(const std::string& t) { setTitle(ToQ(t)); }
std::string GroupBoxWidget::GetText() { return FromQ(title()); }
void LineEditWidget::SetText(const std::string& t) { setText(ToQ(t)); }
std::string LineEditWidget::GetText() { return FromQ(text()); }

void TextEditWidget::SetText(const std::string& t) {
    std::string lf;
    for (size_t i = 0; i < t.size(); ++i)
        if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) lf += t[i];
    setPlainText(ToQ(lf));
}

std::string TextEditWidget::GetText() {
    // Lines end in CR LF, as the class library's multi-line edit gives them.
    const std::string lf = FromQ(toPlainText());
    std::string crlf;
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

void ComboWidget::SetText(const std::string& t) {
    if (isEditable()) {
        setEditText(ToQ(t));
        return;
    }
    // A drop-down list shows only its items: the text selects the item it names.
    const int i = findText(ToQ(t), Qt::MatchFixedString);
    if (i >= 0) setCurrentIndex(i);
}

std::string ComboWidget::GetText() {
    if (isEditable()) return FromQ(currentText());
    return currentIndex() >= 0 ? FromQ(itemText(currentIndex())) : std::string();
}

// --- CStatic ------------------------------------------------------------------

BOOL CStatic::Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "Static", text, style | WS_CHILD, rect, parent, id);
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    auto* s = WidgetAs<StaticWidget>(this);
    if (!s) return nullptr;
    HBITMAP old = s->bitmap;
    s->bitmap = bitmap;
    if (bitmap && bitmap->Image()) {
        const QPixmap pm = QPixmap::fromImage(*bitmap->Image());
        s->setPixmap(pm);
        if (!(s->style & SS_CENTERIMAGE)) s->resize(pm.size());
    } else {
        s->setPixmap(QPixmap());
    }
    return old;
}

HBITMAP CStatic::GetBitmap() const {
    auto* s = WidgetAs<StaticWidget>(this);
    return s ? s->bitmap : nullptr;
}

// --- CButton ------------------------------------------------------------------

BOOL CButton::Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "Button", text, style | WS_CHILD, rect, parent, id);
}

int CButton::GetCheck() const {
    auto* b = qobject_cast<QAbstractButton*>(GetWidget());
    if (!b) return BST_UNCHECKED;
    if (auto* c = qobject_cast<QCheckBox*>(b); c && c->checkState() == Qt::PartiallyChecked) return BST_INDETERMINATE;
    return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check) {
    auto* b = qobject_cast<QAbstractButton*>(GetWidget());
    if (!b) return;
    Quiet q(BridgeOf(this));
    if (auto* c = qobject_cast<QCheckBox*>(b)) {
        c->setCheckState(check == BST_INDETERMINATE ? Qt::PartiallyChecked : check ? Qt::Checked : Qt::Unchecked);
    } else {
        b->setCheckable(true);
        b->setChecked(check != 0);
    }
}

UINT CButton::GetState() const {
    auto* b = qobject_cast<QAbstractButton*>(GetWidget());
    if (!b) return 0;
    UINT s = static_cast<UINT>(GetCheck());
    if (b->isDown()) s |= BST_PUSHED;
    if (b->hasFocus()) s |= BST_FOCUS;
    return s;
}

void CButton::SetState(BOOL highlight) {
    if (auto* b = qobject_cast<QAbstractButton*>(GetWidget())) b->setDown(highlight != FALSE);
}

void CButton::SetButtonStyle(UINT style, BOOL redraw) {
    ModifyStyle(0xFFFF, style & 0xFFFF);
    if (auto* p = WidgetAs<PushButtonWidget>(this)) {
        p->isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        p->setDefault(p->isDefault);
    }
    if (redraw) Invalidate();
}

void CWnd::CheckDlgButton(int id, UINT check) {
    if (auto* b = static_cast<CButton*>(GetDlgItem(id))) b->SetCheck(static_cast<int>(check));
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    auto* b = static_cast<CButton*>(GetDlgItem(id));
    return b ? static_cast<UINT>(b->GetCheck()) : 0;
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
    for (CWnd* c : GetChildren()) {
        const int id = c->GetDlgCtrlID();
        if (id >= firstId && id <= lastId) static_cast<CButton*>(c)->SetCheck(id == checkId ? 1 : 0);
    }
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
    for (CWnd* c : GetChildren()) {
        const int id = c->GetDlgCtrlID();
        if (id >= firstId && id <= lastId && static_cast<CButton*>(c)->GetCheck()) return id;
    }
    return 0;
}

// --- CEdit --------------------------------------------------------------------

namespace {
QLineEdit* LineOf(const CWnd* w) { return qobject_cast<QLineEdit*>(w ? w->GetWidget() : nullptr); }
QPlainTextEdit* TextOf(const CWnd* w) { return qobject_cast<QPlainTextEdit*>(w ? w->GetWidget() : nullptr); }
}  // namespace

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "Edit", "", style | WS_CHILD, rect, parent, id);
}

void CEdit::SetLimitText(UINT max) {
    if (QLineEdit* e = LineOf(this)) e->setMaxLength(max == 0 ? 0x7FFFFFFE : static_cast<int>(max));
}

UINT CEdit::GetLimitText() const {
    QLineEdit* e = LineOf(this);
    return e ? static_cast<UINT>(e->maxLength()) : 0;
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    if (QLineEdit* e = LineOf(this)) e->setReadOnly(readOnly);
    else if (QPlainTextEdit* t = TextOf(this)) t->setReadOnly(readOnly);
    else return FALSE;
    ModifyStyle(readOnly ? 0u : DWORD(ES_READONLY), readOnly ? DWORD(ES_READONLY) : 0u);
    Invalidate();
    return TRUE;
}

void CEdit::SetSel(int start, int end, BOOL) {
    if (QLineEdit* e = LineOf(this)) {
        const int len = static_cast<int>(e->text().size());
        if (start < 0) {
            e->deselect();
            return;
        }
        if (end < 0 || end > len) end = len;
        start = std::min(start, len);
        e->setSelection(start, end - start);
        if (start == end) e->setCursorPosition(start);
    } else if (QPlainTextEdit* t = TextOf(this)) {
        QTextCursor c = t->textCursor();
        const int len = static_cast<int>(t->toPlainText().size());
        if (start < 0) {
            c.clearSelection();
        } else {
            if (end < 0 || end > len) end = len;
            c.setPosition(std::min(start, len));
            c.setPosition(end, QTextCursor::KeepAnchor);
        }
        t->setTextCursor(c);
    }
}

void CEdit::GetSel(int& start, int& end) const {
    start = end = 0;
    if (QLineEdit* e = LineOf(this)) {
        if (e->hasSelectedText()) {
            start = e->selectionStart();
            end = e->selectionEnd();
        } else {
            start = end = e->cursorPosition();
        }
    } else if (QPlainTextEdit* t = TextOf(this)) {
        start = t->textCursor().selectionStart();
        end = t->textCursor().selectionEnd();
    }
}

DWORD CEdit::GetSel() const {
    int s, e;
    GetSel(s, e);
    return static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(s), static_cast<WORD>(e)));
}

void CEdit::ReplaceSel(const std::string& text, BOOL) {
    if (QLineEdit* e = LineOf(this)) e->insert(ToQ(text));
    else if (QPlainTextEdit* t = TextOf(this)) t->insertPlainText(ToQ(text));
}

void CEdit::Clear() {
    if (QLineEdit* e = LineOf(this)) e->del();
    else if (QPlainTextEdit* t = TextOf(this)) t->textCursor().removeSelectedText();
}
void CEdit::Copy() {
    if (QLineEdit* e = LineOf(this)) e->copy();
    else if (QPlainTextEdit* t = TextOf(this)) t->copy();
}
void CEdit::Cut() {
    if (QLineEdit* e = LineOf(this)) e->cut();
    else if (QPlainTextEdit* t = TextOf(this)) t->cut();
}
void CEdit::Paste() {
    if (QLineEdit* e = LineOf(this)) e->paste();
    else if (QPlainTextEdit* t = TextOf(this)) t->paste();
}
BOOL CEdit::Undo() {
    if (QLineEdit* e = LineOf(this)) e->undo();
    else if (QPlainTextEdit* t = TextOf(this)) t->undo();
    return TRUE;
}

int CEdit::GetLineCount() const {
    if (QPlainTextEdit* t = TextOf(this)) return t->document()->blockCount();
    return 1;
}

void CEdit::LineScroll(int lines, int) {
    if (QPlainTextEdit* t = TextOf(this)) t->verticalScrollBar()->setValue(t->verticalScrollBar()->value() + lines);
}

BOOL CEdit::GetModify() const {
    if (QLineEdit* e = LineOf(this)) return e->isModified();
    if (QPlainTextEdit* t = TextOf(this)) return t->document()->isModified();
    return FALSE;
}

void CEdit::SetModify(BOOL modified) {
    if (QLineEdit* e = LineOf(this)) e->setModified(modified);
    else if (QPlainTextEdit* t = TextOf(this)) t->document()->setModified(modified);
}

// --- CComboBox ----------------------------------------------------------------

namespace {
ComboWidget* ComboOf(const CWnd* w) { return WidgetAs<ComboWidget>(w); }
int ComboSel(ComboWidget* c) {
    if (!c->isEditable()) return c->currentIndex();
    return c->property("kvrSel").toInt();
}
}  // namespace

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "ComboBox", "", style | WS_CHILD, rect, parent, id);
}

int CComboBox::AddString(const std::string& text) {
    ComboWidget* c = ComboOf(this);
    if (!c) return CB_ERR;
    Quiet q(c);
    const QString t = ToQ(text);
    int index = c->count();
    if (c->style & CBS_SORT) {
        index = 0;
        while (index < c->count() && CompareItems(c->itemText(index), t) <= 0) ++index;
    }
    return InsertString(index, text);
}

int CComboBox::InsertString(int index, const std::string& text) {
    ComboWidget* c = ComboOf(this);
    if (!c) return CB_ERR;
    Quiet q(c);
    if (index < 0 || index > c->count()) index = c->count();
    const QString edit = c->isEditable() ? c->currentText() : QString();
    const int sel = ComboSel(c);
    c->insertItem(index, ToQ(text));
    if (c->isEditable()) {
        c->setProperty("kvrSel", sel >= index ? sel + 1 : sel);
        if (sel < 0) c->setCurrentIndex(-1);
        c->setEditText(edit);
    } else if (sel < 0) {
        c->setCurrentIndex(-1);
    }
    return index;
}

int CComboBox::DeleteString(UINT index) {
    ComboWidget* c = ComboOf(this);
    if (!c || static_cast<int>(index) >= c->count()) return CB_ERR;
    Quiet q(c);
    const int sel = ComboSel(c);
    const QString edit = c->isEditable() ? c->currentText() : QString();
    c->removeItem(static_cast<int>(index));
    if (c->isEditable()) {
        c->setProperty("kvrSel", sel == static_cast<int>(index) ? -1 : sel > static_cast<int>(index) ? sel - 1 : sel);
        c->setEditText(edit);
    }
    return c->count();
}

void CComboBox::ResetContent() {
    ComboWidget* c = ComboOf(this);
    if (!c) return;
    Quiet q(c);
    c->clear();
    c->setProperty("kvrSel", -1);
    if (c->isEditable()) c->setEditText(QString());
}

int CComboBox::GetCount() const {
    ComboWidget* c = ComboOf(this);
    return c ? c->count() : 0;
}

int CComboBox::GetCurSel() const {
    ComboWidget* c = ComboOf(this);
    return c ? ComboSel(c) : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    ComboWidget* c = ComboOf(this);
    if (!c) return CB_ERR;
    Quiet q(c);
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        c->setProperty("kvrSel", -1);
        if (c->isEditable()) c->setEditText(QString());
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    c->setProperty("kvrSel", index);
    if (c->isEditable()) c->setEditText(c->itemText(index));
    return index;
}

int CComboBox::GetLBText(int index, std::string& text) const {
    ComboWidget* c = ComboOf(this);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    text = FromQ(c->itemText(index));
    return static_cast<int>(text.size());
}

std::string CComboBox::GetLBText(int index) const {
    std::string t;
    GetLBText(index, t);
    return t;
}

int CComboBox::GetLBTextLen(int index) const {
    std::string t;
    return GetLBText(index, t);
}

int CComboBox::FindString(int start, const std::string& prefix) const {
    ComboWidget* c = ComboOf(this);
    if (!c) return CB_ERR;
    return FindIn(c->count(), start, ToQ(prefix), false, [c](int i) { return c->itemText(i); });
}

int CComboBox::FindStringExact(int start, const std::string& text) const {
    ComboWidget* c = ComboOf(this);
    if (!c) return CB_ERR;
    return FindIn(c->count(), start, ToQ(text), true, [c](int i) { return c->itemText(i); });
}

int CComboBox::SelectString(int start, const std::string& prefix) {
    const int i = FindString(start, prefix);
    if (i >= 0) SetCurSel(i);
    return i;
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    ComboWidget* c = ComboOf(this);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    c->setItemData(index, QVariant::fromValue<qulonglong>(data), Qt::UserRole);
    return CB_OKAY;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    ComboWidget* c = ComboOf(this);
    if (!c || index < 0 || index >= c->count()) return static_cast<DWORD_PTR>(CB_ERR);
    return static_cast<DWORD_PTR>(c->itemData(index, Qt::UserRole).toULongLong());
}

BOOL CComboBox::LimitText(int max) {
    ComboWidget* c = ComboOf(this);
    if (!c || !c->lineEdit()) return FALSE;
    c->lineEdit()->setMaxLength(max <= 0 ? 0x7FFFFFFE : max);
    return TRUE;
}

BOOL CComboBox::SetEditSel(int start, int end) {
    ComboWidget* c = ComboOf(this);
    if (!c || !c->lineEdit()) return FALSE;
    QLineEdit* e = c->lineEdit();
    if (start < 0) e->deselect();
    else e->setSelection(start, (end < 0 ? static_cast<int>(e->text().size()) : end) - start);
    return TRUE;
}

DWORD CComboBox::GetEditSel() const {
    ComboWidget* c = ComboOf(this);
    if (!c || !c->lineEdit()) return 0;
    QLineEdit* e = c->lineEdit();
    const int s = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    const int en = e->hasSelectedText() ? e->selectionEnd() : s;
    return static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(s), static_cast<WORD>(en)));
}

void CComboBox::ShowDropDown(BOOL show) {
    if (ComboWidget* c = ComboOf(this)) {
        if (show) c->showPopup();
        else c->hidePopup();
    }
}

BOOL CComboBox::GetDroppedState() const {
    ComboWidget* c = ComboOf(this);
    return c && c->view()->isVisible();
}

int CComboBox::GetTopIndex() const {
    ComboWidget* c = ComboOf(this);
    if (!c || c->count() == 0) return CB_ERR;
    if (!c->view()->isVisible() && c->pendingTopIndex >= 0) return c->pendingTopIndex;
    const QModelIndex top = c->view()->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int CComboBox::SetTopIndex(int index) {
    ComboWidget* c = ComboOf(this);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    if (c->view()->isVisible()) c->ScrollListTo(index);
    else c->pendingTopIndex = index;
    return 0;
}

// --- CListBox -----------------------------------------------------------------

namespace {
ListBoxWidget* ListOf(const CWnd* w) { return WidgetAs<ListBoxWidget>(w); }
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "ListBox", "", style | WS_CHILD, rect, parent, id);
}

int CListBox::AddString(const std::string& text) {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    int index = l->count();
    if (l->style & LBS_SORT) {
        const QString t = ToQ(text);
        index = 0;
        while (index < l->count() && CompareItems(l->item(index)->text(), t) <= 0) ++index;
    }
    return InsertString(index, text);
}

int CListBox::InsertString(int index, const std::string& text) {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    Quiet q(l);
    if (index < 0 || index > l->count()) index = l->count();
    l->insertItem(index, ToQ(text));
    return index;
}

int CListBox::DeleteString(UINT index) {
    ListBoxWidget* l = ListOf(this);
    if (!l || static_cast<int>(index) >= l->count()) return LB_ERR;
    Quiet q(l);
    delete l->takeItem(static_cast<int>(index));
    return l->count();
}

void CListBox::ResetContent() {
    if (ListBoxWidget* l = ListOf(this)) {
        Quiet q(l);
        l->clear();
    }
}

int CListBox::GetCount() const {
    ListBoxWidget* l = ListOf(this);
    return l ? l->count() : 0;
}

int CListBox::GetCurSel() const {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    if (l->selectionMode() == QAbstractItemView::SingleSelection) {
        const auto sel = l->selectedItems();
        return sel.isEmpty() ? LB_ERR : l->row(sel.front());
    }
    return l->currentRow();
}

int CListBox::SetCurSel(int index) {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    Quiet q(l);
    if (index < 0 || index >= l->count()) {
        l->clearSelection();
        l->setCurrentRow(-1, QItemSelectionModel::Clear);
        return LB_ERR;
    }
    l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    l->scrollToItem(l->item(index));
    return index;
}

int CListBox::GetText(int index, std::string& text) const {
    ListBoxWidget* l = ListOf(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    text = FromQ(l->item(index)->text());
    return static_cast<int>(text.size());
}

std::string CListBox::GetText(int index) const {
    std::string t;
    GetText(index, t);
    return t;
}

int CListBox::GetTextLen(int index) const {
    std::string t;
    return GetText(index, t);
}

int CListBox::FindString(int start, const std::string& prefix) const {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    return FindIn(l->count(), start, ToQ(prefix), false, [l](int i) { return l->item(i)->text(); });
}

int CListBox::FindStringExact(int start, const std::string& text) const {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    return FindIn(l->count(), start, ToQ(text), true, [l](int i) { return l->item(i)->text(); });
}

int CListBox::SelectString(int start, const std::string& prefix) {
    const int i = FindString(start, prefix);
    if (i >= 0) SetCurSel(i);
    return i;
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    ListBoxWidget* l = ListOf(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return LB_OKAY;
}

DWORD_PTR CListBox::GetItemData(int index) const {
    ListBoxWidget* l = ListOf(this);
    if (!l || index < 0 || index >= l->count()) return static_cast<DWORD_PTR>(LB_ERR);
    return static_cast<DWORD_PTR>(l->item(index)->data(Qt::UserRole).toULongLong());
}

int CListBox::GetTopIndex() const {
    ListBoxWidget* l = ListOf(this);
    if (!l || l->count() == 0) return 0;
    QListWidgetItem* item = l->itemAt(QPoint(1, 1));
    return item ? l->row(item) : 0;
}

int CListBox::SetTopIndex(int index) {
    ListBoxWidget* l = ListOf(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
    return LB_OKAY;
}

int CListBox::GetSel(int index) const {
    ListBoxWidget* l = ListOf(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    return l->item(index)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select) {
    ListBoxWidget* l = ListOf(this);
    if (!l) return LB_ERR;
    Quiet q(l);
    if (index < 0) {
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(select);
        return LB_OKAY;
    }
    if (index >= l->count()) return LB_ERR;
    l->item(index)->setSelected(select);
    return LB_OKAY;
}

int CListBox::GetSelCount() const {
    ListBoxWidget* l = ListOf(this);
    return l ? static_cast<int>(l->selectedItems().size()) : LB_ERR;
}

int CListBox::GetSelItems(int max, int* items) const {
    ListBoxWidget* l = ListOf(this);
    if (!l || !items) return LB_ERR;
    int n = 0;
    for (int i = 0; i < l->count() && n < max; ++i)
        if (l->item(i)->isSelected()) items[n++] = i;
    return n;
}

// --- CListCtrl ----------------------------------------------------------------

namespace {
ListViewWidget* ViewOf(const CWnd* w) { return WidgetAs<ListViewWidget>(w); }
}

int CHeaderCtrl::GetItemCount() const { return m_header ? m_header->count() : 0; }

BOOL CHeaderCtrl::EnableWindow(BOOL enable) {
    if (!m_header) return FALSE;
    const BOOL was = !m_header->isEnabled();
    m_header->setEnabled(enable != FALSE);
    m_header->setSectionResizeMode(enable ? QHeaderView::Interactive : QHeaderView::Fixed);
    m_header->setSectionsClickable(enable != FALSE);
    return was;
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "SysListView32", "", style | WS_CHILD, rect, parent, id);
}

int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width, int) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return -1;
    Quiet q(v);
    const int count = v->columnCount();
    if (column < 0 || column > count) column = count;
    QStringList labels;
    for (int i = 0; i < count; ++i) labels << v->headerItem()->text(i);
    std::vector<int> widths, aligns;
    for (int i = 0; i < count; ++i) {
        widths.push_back(v->columnWidth(i));
        aligns.push_back(v->headerItem()->textAlignment(i));
    }
    labels.insert(column, ToQ(heading));
    widths.insert(widths.begin() + column, width < 0 ? 100 : width);
    const int align = (format & 3) == LVCFMT_RIGHT && column > 0 ? Qt::AlignRight : (format & 3) == LVCFMT_CENTER && column > 0 ? Qt::AlignHCenter : Qt::AlignLeft;
    aligns.insert(aligns.begin() + column, align | Qt::AlignVCenter);
    v->setColumnCount(count + 1);
    // Existing items shift their sub-items right of the new column.
    for (int r = 0; r < v->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = v->topLevelItem(r);
        for (int c = count; c > column; --c) item->setText(c, item->text(c - 1));
        item->setText(column, QString());
        for (int c = 0; c <= count; ++c) item->setTextAlignment(c, Qt::Alignment(aligns[static_cast<size_t>(c)]));
    }
    v->setHeaderLabels(labels);
    for (int i = 0; i <= count; ++i) {
        v->setColumnWidth(i, widths[static_cast<size_t>(i)]);
        v->headerItem()->setTextAlignment(i, Qt::Alignment(aligns[static_cast<size_t>(i)]));
    }
    return column;
}

BOOL CListCtrl::DeleteColumn(int column) {
    ListViewWidget* v = ViewOf(this);
    if (!v || column < 0 || column >= v->columnCount()) return FALSE;
    Quiet q(v);
    const int count = v->columnCount();
    QStringList labels;
    std::vector<int> widths;
    for (int i = 0; i < count; ++i)
        if (i != column) {
            labels << v->headerItem()->text(i);
            widths.push_back(v->columnWidth(i));
        }
    for (int r = 0; r < v->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = v->topLevelItem(r);
        for (int c = column; c + 1 < count; ++c) item->setText(c, item->text(c + 1));
    }
    v->setColumnCount(count - 1);
    v->setHeaderLabels(labels);
    for (int i = 0; i < count - 1; ++i) v->setColumnWidth(i, widths[static_cast<size_t>(i)]);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
    ListViewWidget* v = ViewOf(this);
    return v && column >= 0 && column < v->columnCount() ? v->columnWidth(column) : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
    ListViewWidget* v = ViewOf(this);
    if (!v || column < 0 || column >= v->columnCount()) return FALSE;
    v->setColumnWidth(column, width);
    return TRUE;
}

int CListCtrl::InsertItem(int item, const std::string& text) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return -1;
    const int count = v->topLevelItemCount();
    if (item < 0 || item > count) item = count;
    auto* row = new QTreeWidgetItem;
    row->setText(0, ToQ(text));
    for (int c = 0; c < v->columnCount(); ++c) row->setTextAlignment(c, Qt::Alignment(v->headerItem()->textAlignment(c)));
    {
        Quiet q(v);
        v->insertTopLevelItem(item, row);
    }
    NMLISTVIEW nm;
    nm.iItem = item;
    v->Notify(LVN_INSERTITEM, &nm.hdr);
    return item;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const std::string& text) {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount() || subItem < 0 || subItem >= std::max(1, v->columnCount())) return FALSE;
    v->topLevelItem(item)->setText(subItem, ToQ(text));
    return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return {};
    return FromQ(v->topLevelItem(item)->text(subItem));
}

int CListCtrl::GetItemText(int item, int subItem, char* buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    const std::string t = GetItemText(item, subItem);
    const int n = std::min<int>(size - 1, static_cast<int>(t.size()));
    std::copy(t.begin(), t.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

BOOL CListCtrl::DeleteItem(int item) {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return FALSE;
    Quiet q(v);
    delete v->takeTopLevelItem(item);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    ListViewWidget* v = ViewOf(this);
    if (!v) return FALSE;
    Quiet q(v);
    v->clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    ListViewWidget* v = ViewOf(this);
    return v ? v->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return FALSE;
    v->topLevelItem(item)->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return 0;
    return static_cast<DWORD_PTR>(v->topLevelItem(item)->data(0, Qt::UserRole).toULongLong());
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return FALSE;
    Quiet q(v);
    const int first = item < 0 ? 0 : item;
    const int last = item < 0 ? v->topLevelItemCount() - 1 : item;
    if (item >= v->topLevelItemCount()) return FALSE;
    for (int i = first; i <= last; ++i) {
        QTreeWidgetItem* row = v->topLevelItem(i);
        if (mask & LVIS_SELECTED) row->setSelected((state & LVIS_SELECTED) != 0);
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            v->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    }
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return 0;
    UINT s = 0;
    QTreeWidgetItem* row = v->topLevelItem(item);
    if (row->isSelected()) s |= LVIS_SELECTED;
    if (v->currentItem() == row) s |= LVIS_FOCUSED;
    return s & mask;
}

int CListCtrl::GetNextItem(int start, int flags) const {
    ListViewWidget* v = ViewOf(this);
    if (!v) return -1;
    for (int i = start + 1; i < v->topLevelItemCount(); ++i) {
        const UINT s = GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED);
        if (flags == LVNI_ALL || ((flags & LVNI_SELECTED) && (s & LVIS_SELECTED)) || ((flags & LVNI_FOCUSED) && (s & LVIS_FOCUSED)))
            return i;
    }
    return -1;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int i = GetNextItem(-1, LVNI_SELECTED);
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(i) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int i = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    const int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(next) + 1);
    return i;
}

UINT CListCtrl::GetSelectedCount() const {
    ListViewWidget* v = ViewOf(this);
    return v ? static_cast<UINT>(v->selectedItems().size()) : 0;
}

int CListCtrl::GetSelectionMark() const {
    ListViewWidget* v = ViewOf(this);
    return v && v->currentItem() ? v->indexOfTopLevelItem(v->currentItem()) : -1;
}

int CListCtrl::GetTopIndex() const {
    ListViewWidget* v = ViewOf(this);
    if (!v || v->topLevelItemCount() == 0) return 0;
    return v->verticalScrollBar()->value();
}

int CListCtrl::GetCountPerPage() const {
    ListViewWidget* v = ViewOf(this);
    if (!v) return 0;
    int rowHeight = 0;
    if (v->topLevelItemCount() > 0) rowHeight = v->visualItemRect(v->topLevelItem(0)).height();
    if (rowHeight <= 0) rowHeight = v->fontMetrics().height() + 4;
    return std::max(0, v->viewport()->height() / rowHeight);
}

BOOL CListCtrl::EnsureVisible(int item, BOOL partialOK) {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return FALSE;
    QTreeWidgetItem* row = v->topLevelItem(item);
    if (partialOK && v->viewport()->rect().intersects(v->visualItemRect(row))) return TRUE;
    Quiet q(v);
    v->scrollToItem(row, QAbstractItemView::EnsureVisible);
    return TRUE;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT) const {
    ListViewWidget* v = ViewOf(this);
    if (!v || !rect || item < 0 || item >= v->topLevelItemCount()) return FALSE;
    QRect r = v->visualItemRect(v->topLevelItem(item));
    int width = 0;
    for (int c = 0; c < v->columnCount(); ++c) width += v->columnWidth(c);
    r.setLeft(-v->horizontalScrollBar()->value());
    r.setWidth(std::max(width, 1));
    const int headerHeight = v->header()->isHidden() ? 0 : v->header()->height();
    *rect = FromQRect(r.translated(0, headerHeight));
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int, CRect& rect) const {
    ListViewWidget* v = ViewOf(this);
    if (!v || item < 0 || item >= v->topLevelItemCount() || subItem < 0 || subItem >= std::max(1, v->columnCount())) return FALSE;
    QRect r = v->visualRect(v->model()->index(item, subItem));
    const int headerHeight = v->header()->isHidden() ? 0 : v->header()->height();
    rect = FromQRect(r.translated(0, headerHeight));
    return TRUE;
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const {
    ListViewWidget* v = ViewOf(this);
    if (!v) return -1;
    const int headerHeight = v->header()->isHidden() ? 0 : v->header()->height();
    const QModelIndex index = v->indexAt(QPoint(point.x, point.y - headerHeight));
    if (flags) *flags = index.isValid() ? 0x0E : 0x01;  // LVHT_ONITEM, LVHT_NOWHERE
    return index.isValid() ? index.row() : -1;
}

BOOL CListCtrl::Scroll(CSize size) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return FALSE;
    Quiet q(v);
    if (size.cy) {
        int rowHeight = v->topLevelItemCount() > 0 ? v->visualItemRect(v->topLevelItem(0)).height() : 0;
        if (rowHeight <= 0) rowHeight = 1;
        v->verticalScrollBar()->setValue(v->verticalScrollBar()->value() + static_cast<int>(size.cy / rowHeight));
    }
    if (size.cx) v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->value() + static_cast<int>(size.cx));
    return TRUE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    ListViewWidget* v = ViewOf(this);
    if (!v) return 0;
    const DWORD old = v->exStyle;
    v->exStyle = exStyle;
    return old;
}

DWORD CListCtrl::GetExtendedStyle() const {
    ListViewWidget* v = ViewOf(this);
    return v ? v->exStyle : 0;
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() {
    ListViewWidget* v = ViewOf(this);
    if (!v) return nullptr;
    m_headerCtrl.m_header = v->header();
    return &m_headerCtrl;
}

BOOL CListCtrl::RedrawItems(int, int) {
    if (ListViewWidget* v = ViewOf(this)) v->viewport()->update();
    return TRUE;
}

// --- CSliderCtrl --------------------------------------------------------------

namespace {
SliderWidget* SliderOf(const CWnd* w) { return WidgetAs<SliderWidget>(w); }
}

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "msctls_trackbar32", "", style | WS_CHILD, rect, parent, id);
}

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

void CSliderCtrl::SetRangeMin(int min, BOOL redraw) { SetRange(min, GetRangeMax(), redraw); }
void CSliderCtrl::SetRangeMax(int max, BOOL redraw) { SetRange(GetRangeMin(), max, redraw); }

int CSliderCtrl::GetPos() const {
    SliderWidget* s = SliderOf(this);
    return s ? s->value() : 0;
}

void CSliderCtrl::SetPos(int pos) {
    if (SliderWidget* s = SliderOf(this)) {
        Quiet q(s);
        s->setValue(pos);
    }
}

BOOL CSliderCtrl::SetTic(int pos) {
    SliderWidget* s = SliderOf(this);
    if (!s || pos < s->minimum() || pos > s->maximum()) return FALSE;
    if (std::find(s->tics.begin(), s->tics.end(), pos) == s->tics.end()) s->tics.push_back(pos);
    s->update();
    return TRUE;
}

void CSliderCtrl::SetTicFreq(int freq) {
    if (SliderWidget* s = SliderOf(this)) {
        if (s->style & TBS_AUTOTICKS) s->ticFreq = freq;
        s->update();
    }
}

void CSliderCtrl::ClearTics(BOOL redraw) {
    if (SliderWidget* s = SliderOf(this)) {
        s->tics.clear();
        if (redraw) s->update();
    }
}

int CSliderCtrl::GetNumTics() const {
    SliderWidget* s = SliderOf(this);
    if (!s || (s->style & TBS_NOTICKS)) return 0;
    int n = 2 + static_cast<int>(s->tics.size());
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
    if (buddy && (u->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) && buddy->GetParent() == GetParent() && GetParent()) {
        CRect b, me;
        buddy->GetWindowRect(&b);
        GetWindowRect(&me);
        GetParent()->ScreenToClient(&b);
        const long width = me.Width();
        if (u->style & UDS_ALIGNRIGHT) {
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
    const int old = std::max(p->value(), p->minimum());
    p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const {
    ProgressWidget* p = ProgressOf(this);
    return p ? std::max(p->value(), p->minimum()) : 0;
}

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
    if (next > p->maximum()) next = p->minimum() + (next - p->maximum());
    return SetPos(next);
}

// --- Input state and screen ---------------------------------------------------

void MessageBeep(UINT) { QApplication::beep(); }

short GetKeyState(int vk) {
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
    return s ? FromQRect(s->availableGeometry()) : CRect(0, 0, 1024, 768);
}

}  // namespace plat
