// The static control: text, frames, rectangles and pictures (CStatic).
#include <QPainter>

#include "platform/gui/bridge.h"
#include "platform/gui/controls.h"
#include "platform/gui/controls_internal.h"

namespace plat {

namespace {

// A single '&' is dropped and a pair becomes one literal '&': "&Cut && Paste" gives "Cut & Paste".
// An '&' at the very end is dropped too.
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

}  // namespace

bool StaticWidget::KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    switch (msg) {
    case WM_PAINT: {
        QColor fill;
        // The background must be filled before the native drawing, or it would cover it. The
        // temporary painter ends with this statement, which matters because Qt allows one active
        // painter per widget.
        if (ControlColors(CTLCOLOR_STATIC, fill)) QPainter(this).fillRect(rect(), fill);
        if (currentPaint) NativePaint(currentPaint);
        return true;
    }
    case WM_GETDLGCODE: *result = DLGC_STATIC; return true;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        DeliverNativeMouse(msg, w, l);
        // The notification depends on the message: a sequence of button up, double-click, button
        // up sends STN_CLICKED, STN_DBLCLK, STN_CLICKED.
        if (style & SS_NOTIFY) Command(msg == WM_LBUTTONUP ? STN_CLICKED : STN_DBLCLK);
        return true;
    default: return false;
    }
}

// windowText keeps the text as given, prefixes included; only the label's display text is
// converted. QLabel treats '&' as a mnemonic just when it has a buddy and would otherwise show it,
// hence the stripping. After a buddy is set, the text must be set again to regain its mnemonic.
void StaticWidget::SetText(const std::string& t) {
    windowText = t;
    if (style & SS_NOPREFIX) {
        setText(ToQ(t));
        return;
    }
    const QString q = ToQMnemonicText(t);
    setText(buddy() ? q : StripMnemonics(q));
}

QWidget* MakeStaticWidget(DWORD style, QWidget* parent) {
    auto* s = new StaticWidget(parent);
    s->kind = Kind::Static;
    s->style = style;
    // The type is a number in the low bits, not a set of flags, so it is masked out and compared
    // with ==.
    const DWORD type = style & SS_TYPEMASK;
    Qt::Alignment align = Qt::AlignTop;
    if (type == SS_CENTER) align |= Qt::AlignHCenter;
    else if (type == SS_RIGHT) align |= Qt::AlignRight;
    else align |= Qt::AlignLeft;
    if (style & SS_CENTERIMAGE) align = (align & ~Qt::AlignTop) | Qt::AlignVCenter;
    // Pictures discard the text alignment worked out above. The next line must follow this one,
    // since it centres a bitmap that has SS_CENTERIMAGE.
    if (type == SS_BITMAP || type == SS_ICON) align = Qt::AlignLeft | Qt::AlignTop;
    if (type == SS_BITMAP && (style & SS_CENTERIMAGE)) align = Qt::AlignCenter;
    s->setAlignment(align);
    s->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    // Without this, QLabel would guess the format and could render text that looks like HTML as
    // markup.
    s->setTextFormat(Qt::PlainText);
    // SS_SUNKEN can accompany a type. It is applied first because setFrameStyle replaces the whole
    // style, so a frame type below wins.
    if (style & SS_SUNKEN) s->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME) s->setFrameStyle(QFrame::Box | QFrame::Plain);
    if (type == SS_ETCHEDFRAME) s->setFrameStyle(QFrame::Box | QFrame::Sunken);
    if (type == SS_ETCHEDHORZ) s->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    if (type == SS_ETCHEDVERT) s->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
        // Qt paints the palette's Window colour behind a child widget only when this is on.
        s->setAutoFillBackground(true);
        QPalette p = s->palette();
        p.setColor(QPalette::Window, type == SS_BLACKRECT ? Qt::black : type == SS_GRAYRECT ? Qt::gray : Qt::white);
        s->setPalette(p);
    }
    if (!(style & SS_NOTIFY)) s->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return s;
}

// --- CStatic ------------------------------------------------------------------

BOOL CStatic::Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "Static", text, style | WS_CHILD, rect, parent, id);
}

// Returns the previous handle and frees neither bitmap, so the old one is left to the caller. The
// label shows a pixmap made from the image now; later drawing into the bitmap appears after
// another SetBitmap. Without SS_CENTERIMAGE the control takes the picture's size: a 32x32 picture
// shrinks a 100x50 control to 32x32.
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

}  // namespace plat
