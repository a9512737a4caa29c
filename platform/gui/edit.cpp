// Single- and multi-line edits (CEdit).
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QValidator>

#include "platform/gui/bridge.h"
#include "platform/gui/controls.h"
#include "platform/gui/controls_internal.h"
#include "platform/locale.h"

namespace plat {

namespace {
// Edits: filters of typed characters, focus notifications, colours.
bool EditDefault(WidgetBridge* b, DWORD style, bool readOnly, UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    // True means the message is dealt with, even if the character was dropped; false leaves it to
    // the caller. Only WM_GETDLGCODE writes to result.
    switch (msg) {
    case WM_GETDLGCODE: *result = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; return true;
    case WM_CHAR:
        // Codes below 0x20, such as backspace (0x08), pass the digit filter, or a number field
        // could not be corrected from the keyboard. A refused character never reaches
        // DeliverNativeKey.
        if ((style & ES_NUMBER) && w >= 0x20 && !(w >= '0' && w <= '9')) {
            MessageBeep(0);
            return true;
        }
        if ((style & (ES_UPPERCASE | ES_LOWERCASE)) && w >= 0x20 && b->currentKey) {
            const QString t = ToQ(std::string(1, static_cast<char>(w)));
            const QString conv = (style & ES_UPPERCASE) ? t.toUpper() : t.toLower();
            // Only a character that the conversion changes needs a key event of its own: with
            // ES_UPPERCASE, "a" is sent on as "A", while "A" or "7" falls through to the normal
            // delivery. This path goes round DeliverNativeKey, so it sets nativeKeyDone itself.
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
        // The widget handles the focus event before the notification goes out, so the order of
        // these two lines matters to a handler that looks at the widget.
        if (b->currentFocus) b->NativeFocus(b->currentFocus);
        b->Command(msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
        return true;
    case WM_PAINT: {
        QColor fill;
        // A read-only or disabled edit asks for its colours as a static control does. They are
        // asked for before the native painting.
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

// ES_MULTILINE decides the widget class, and with it whether LineOf or TextOf finds the widget
// later. In both branches the change signal is connected last, so the set-up sends no
// notifications.
QWidget* MakeEditWidget(DWORD style, DWORD exStyle, QWidget* parent) {
    if (style & ES_MULTILINE) {
        auto* e = new TextEditWidget(parent);
        e->kind = Kind::Edit;
        e->style = style;
        e->setReadOnly(style & ES_READONLY);
        e->setFrameStyle((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
        e->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        // Each bar is shown permanently or not at all, as the style says. A hidden bar still holds
        // the scroll position, which LineScroll relies on.
        e->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        QObject::connect(e, &QPlainTextEdit::textChanged, [e] {
            EventScope scope;
            // Qt emits textChanged for changes made by the program too, so SetText also leads to
            // these two notifications, EN_UPDATE first.
            e->Command(EN_UPDATE);
            e->Command(EN_CHANGE);
        });
        return e;
    } else {
        auto* e = new LineEditWidget(parent);
        e->kind = Kind::Edit;
        e->style = style;
        e->setReadOnly(style & ES_READONLY);
        e->setFrame((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE));
        // Qt cuts longer text to this length, also when it is set by the program. SetLimitText can
        // change it later.
        e->setMaxLength(30000);
        if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
        // The low two bits hold the alignment; a value that is neither ES_CENTER nor ES_RIGHT
        // means left.
        const DWORD align = style & 3;
        e->setAlignment((align == ES_CENTER ? Qt::AlignHCenter : align == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        QObject::connect(e, &QLineEdit::textChanged, [e] {
            EventScope scope;
            e->Command(EN_UPDATE);
            e->Command(EN_CHANGE);
            WindowMapChanged();
        });
        return e;
    }
}

void LineEditWidget::SetText(const std::string& t) {
    // While the flag is set, the decimal validator leaves the text alone, so a separator set by
    // the program stays as given.
    settingText = true;
    setText(ToQ(t));
    settingText = false;
    lastSet = t;
    // Read back from the widget instead of converted from t again, since the widget may hold less
    // than it was given, for example after a cut to the maximum length. GetPath compares against
    // this.
    lastShown = text();
}
std::string LineEditWidget::GetText() { return FromQ(text()); }
// As long as the widget still shows what SetText left there, the path comes from the string
// originally given, so a cut or conversion on the way to the widget does not alter it. Once the
// text differs, the path is taken from what is shown.
std::string LineEditWidget::GetPath() { return text() == lastShown ? PathOfText(lastSet) : PathFromQ(text()); }

void TextEditWidget::SetText(const std::string& t) {
    std::string lf;
    // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR or one
    // at the very end stays. GetText puts the CRs back.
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

// --- Decimal numbers -----------------------------------------------------------

namespace {
// Qt's line edit asks its validator after every change, typed or pasted,
// before it tells anyone: the text it gives back is the one the edit takes.
class DecimalSeparatorValidator : public QValidator {
public:
    // The edit is the QObject parent of the validator and deletes it, so m_edit stays valid as
    // long as validate can be called.
    DecimalSeparatorValidator(LineEditWidget* edit, std::string separator)
        : QValidator(edit), m_edit(edit), m_separator(std::move(separator)) {}

    // Never refuses a text; it only rewrites input and pos in place. Text set through SetText, or
    // without the separator, passes unchanged.
    State validate(QString& input, int& pos) const override {
        if (m_edit->settingText || FromQ(input).find(m_separator) == std::string::npos) return Acceptable;
        // The text is converted in two halves, split at the cursor, so that the new cursor
        // position is simply the length of the converted first half, even if the conversion
        // changes that length.
        const std::string head = DecimalSeparatorAsPoint(FromQ(input.left(pos)), m_separator);
        const std::string tail = DecimalSeparatorAsPoint(FromQ(input.mid(pos)), m_separator);
        input = ToQ(head + tail);
        pos = static_cast<int>(ToQ(head).size());
        return Acceptable;
    }

private:
    LineEditWidget* m_edit;
    std::string m_separator;
};
}  // namespace

void SetDecimalNumberInput(CWnd* edit) {
    auto* line = dynamic_cast<LineEditWidget*>(edit && edit->HasWidget() ? edit->GetWidget() : nullptr);
    // A null edit, one without a widget, a multi-line edit and one that already has a validator
    // are left as they are, so a second call changes nothing.
    if (!line || line->validator()) return;
    // The separator is read once here and copied into the validator; a later change of locale does
    // not reach an edit already set up. With "." there is nothing to convert.
    const std::string separator = GetDecimalSeparator();
    if (separator.empty() || separator == ".") return;
    line->setValidator(new DecimalSeparatorValidator(line, separator));
}

// --- CEdit --------------------------------------------------------------------

namespace {
// For one widget at most one of LineOf and TextOf is non-null, so the methods below try them in
// turn and use their fallback when neither fits.
QLineEdit* LineOf(const CWnd* w) { return qobject_cast<QLineEdit*>(w ? w->GetWidget() : nullptr); }
QPlainTextEdit* TextOf(const CWnd* w) { return qobject_cast<QPlainTextEdit*>(w ? w->GetWidget() : nullptr); }
}  // namespace

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "Edit", "", style | WS_CHILD, rect, parent, id);
}

void CEdit::SetLimitText(UINT max) {
    // Zero asks for the largest limit instead of an empty edit. A multi-line edit ignores the
    // call, and GetLimitText gives 0 for it.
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
    // The first argument removes style bits and the second adds them, which keeps the window's
    // style in step with the widget. The repaint is needed because the colours depend on the
    // read-only state.
    ModifyStyle(readOnly ? 0u : DWORD(ES_READONLY), readOnly ? DWORD(ES_READONLY) : 0u);
    Invalidate();
    return TRUE;
}

// A negative start removes the selection, and a negative or too large end means the end of the
// text. With five characters, SetSel(2, -1) selects three from position 2, and SetSel(9, 9) puts
// the cursor at 5.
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
        // A line break counts as one position here but as two characters in GetText: the b of
        // "a\r\nb" is at index 3 there and at position 2 here.
        const int len = static_cast<int>(t->toPlainText().size());
        if (start < 0) {
            c.clearSelection();
        } else {
            if (end < 0 || end > len) end = len;
            c.setPosition(std::min(start, len));
            // The first setPosition moves anchor and cursor together; KeepAnchor then moves only
            // the cursor, and the text between them is selected. As textCursor returned a copy,
            // nothing shows until setTextCursor.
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
            // Qt reports -1 for both ends when nothing is selected, so the cursor position stands
            // in for them.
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
    // The start goes into the low word and the end into the high word. Each keeps only 16 bits, so
    // a position of 70000 comes back as 4464; the two-argument form gives full values.
    return static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(s), static_cast<WORD>(e)));
}

void CEdit::ReplaceSel(const std::string& text, BOOL) {
    // Replaces the selection, or inserts at the cursor when there is none. Unlike SetText, this
    // leaves settingText off, so a decimal validator converts the inserted text.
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
    // Blocks are separated by line breaks, so a line wrapped over several rows counts once, and an
    // empty text counts as one line.
    if (QPlainTextEdit* t = TextOf(this)) return t->document()->blockCount();
    return 1;
}

void CEdit::LineScroll(int lines, int) {
    // The bar of a QPlainTextEdit counts in lines, not pixels, so the number is added directly.
    // Negative values scroll up, and Qt keeps the result within the bar's range.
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

}  // namespace plat
