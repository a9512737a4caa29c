// Combo boxes: drop-down lists and editable combos (CComboBox).
#include "platform/gui/bridge.h"
#include "platform/gui/controls.h"
#include "platform/gui/controls_internal.h"

namespace plat {

bool ComboWidget::KindDefault(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    switch (msg) {
    case WM_GETDLGCODE: *result = DLGC_WANTCHARS | DLGC_WANTARROWS; return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Qt's own focus handling runs before the notification, so a handler finds the combo with
        // its focus state already settled.
        if (currentFocus) NativeFocus(currentFocus);
        Command(msg == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
        return true;
    default: return false;
    }
}

// The order matters: CBN_DROPDOWN goes out first so that the program can still fill the list,
// FollowText then looks the text up among those items, and the waiting top index is applied after
// Qt's popup code, which scrolls to the current item.
void ComboWidget::showPopup() {
    Command(CBN_DROPDOWN);
    FollowText();
    QComboBox::showPopup();
    if (pendingTopIndex >= 0) ScrollListTo(pendingTopIndex);
    pendingTopIndex = -1;
}

void ComboWidget::NativeKey(QKeyEvent* e) {
    // Before Qt handles the key, its current item is brought in line with the text, so that an
    // arrow key steps from the item the text names.
    if (e->type() == QEvent::KeyPress) FollowText();
    Bridged<QComboBox>::NativeKey(e);
}

void ComboWidget::NativeWheel(QWheelEvent* e) {
    FollowText();
    Bridged<QComboBox>::NativeWheel(e);
}

// Moves Qt's current index to the item that an editable combo's text names, leaving text and
// "kvrSel" as they were. A whole match wins over a prefix, both ignoring case: with "Arial" and
// "Arial Black", "arial" finds 0 and "arial b" finds 1. Empty or unknown text gives -1.
void ComboWidget::FollowText() {
    if (!isEditable()) return;
    const QString text = currentText();
    int named = text.isEmpty() ? -1 : findText(text, Qt::MatchFixedString);
    if (named < 0 && !text.isEmpty()) named = findText(text, Qt::MatchStartsWith);
    if (named == currentIndex()) return;
    QLineEdit* edit = lineEdit();
    // Cursor and selection are read now because setCurrentIndex replaces the edit's text and loses
    // both.
    const int cursor = edit->cursorPosition();
    const int selStart = edit->selectionStart();
    const int selLength = static_cast<int>(edit->selectedText().size());
    Quiet q(this);
    setCurrentIndex(named);
    if (edit->text() != text) edit->setText(text);
    // selectionStart() is -1 when nothing is selected; then only the cursor goes back.
    if (selStart >= 0) edit->setSelection(selStart, selLength);
    else edit->setCursorPosition(cursor);
}

void ComboWidget::ScrollListTo(int index) {
    view()->scrollTo(model()->index(index, modelColumn()), QAbstractItemView::PositionAtTop);
}

void ComboWidget::hidePopup() {
    QComboBox::hidePopup();
    // Sent after the list is hidden, so that GetDroppedState is already false for a handler.
    Command(CBN_CLOSEUP);
}

QWidget* MakeComboWidget(DWORD style, QWidget* parent) {
    auto* c = new ComboWidget(parent);
    c->kind = Kind::Combo;
    c->style = style;
    const DWORD type = style & 3;
    if (type != CBS_DROPDOWNLIST) {
        // The edit must exist before lineEdit() is used below. Without the next two calls Qt would
        // complete typed text by itself and add it to the list on Return.
        c->setEditable(true);
        c->setCompleter(nullptr);
        c->setInsertPolicy(QComboBox::NoInsert);
        // Qt chooses the item that the edit's text names when the edit
        // loses the focus or takes Return, as if the user had chosen it; a
        // combo's selection changes only by a choice from its list or keys.
        QObject::disconnect(c->lineEdit(), &QLineEdit::editingFinished, c, nullptr);
        // textEdited reports the user's typing only, so setting the text from the program sends no
        // edit notifications.
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, [c] {
            EventScope scope;
            // Typed text is no choice of the list.
            c->setProperty("kvrSel", -1);
            c->Command(CBN_EDITUPDATE);
            c->Command(CBN_EDITCHANGE);
        });
    }
    c->setProperty("kvrSel", -1);
    // activated comes from a user's choice, not from setCurrentIndex. The selection is stored
    // before the notifications so that GetCurSel is right inside their handlers.
    QObject::connect(c, qOverload<int>(&QComboBox::activated), [c](int index) {
        EventScope scope;
        c->setProperty("kvrSel", index);
        c->Command(CBN_SELCHANGE);
        c->Command(CBN_SELENDOK);
    });
    return c;
}

void ComboWidget::SetText(const std::string& t) {
    if (isEditable()) {
        Quiet q(this);
        // A text that is not the selected item's leaves nothing selected.
        const int sel = property("kvrSel").toInt();
        // With items "Red" and "Green" and "Red" selected, setting "Green" makes "kvrSel" -1;
        // FollowText then moves Qt's index to 1, but GetCurSel still reports -1.
        if (sel >= 0 && itemText(sel) != ToQ(t)) setProperty("kvrSel", -1);
        setEditText(ToQ(t));
        FollowText();
        return;
    }
    // A drop-down list shows only its items: the text selects the item it names.
    const int i = findText(ToQ(t), Qt::MatchFixedString);
    // A text that names no item leaves the selection unchanged.
    if (i >= 0) setCurrentIndex(i);
}

std::string ComboWidget::GetText() {
    if (isEditable()) return FromQ(currentText());
    return currentIndex() >= 0 ? FromQ(itemText(currentIndex())) : std::string();
}

// --- CComboBox ----------------------------------------------------------------

namespace {
ComboWidget* ComboOf(const CWnd* w) { return WidgetAs<ComboWidget>(w); }
// An editable combo keeps its selection in "kvrSel", since FollowText moves Qt's current index
// without the user having chosen anything. A drop-down list has no such split and uses Qt's index.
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
    // The new item goes after its equals, so duplicates stay in the order they were added. The
    // scan relies on the list being sorted already; InsertString itself places items wherever it
    // is told.
    if (c->style & CBS_SORT) {
        index = 0;
        while (index < c->count() && CompareItems(c->itemText(index), t) <= 0) ++index;
    }
    return InsertString(index, text);
}

// An index outside the list, such as -1, appends. Edit text and selection are saved first, because
// Qt may make an item inserted into an empty combo current and show its text.
int CComboBox::InsertString(int index, const std::string& text) {
    ComboWidget* c = ComboOf(this);
    if (!c) return CB_ERR;
    Quiet q(c);
    if (index < 0 || index > c->count()) index = c->count();
    const QString edit = c->isEditable() ? c->currentText() : QString();
    const int sel = ComboSel(c);
    c->insertItem(index, ToQ(text));
    if (c->isEditable()) {
        // An item inserted at or before the selected one pushes it down: selection 2 becomes 3 for
        // an insert at 1 or 2, and stays 2 for one at 3.
        c->setProperty("kvrSel", sel >= index ? sel + 1 : sel);
        if (sel < 0) c->setCurrentIndex(-1);
        // Comes last, since setCurrentIndex(-1) empties the edit.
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
        // Selection 3 becomes 2 when item 1 goes, -1 when item 3 itself goes, and stays 3 when
        // item 4 goes.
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
    // An index outside the list clears selection and edit, so SetCurSel(-1) does its work although
    // it returns CB_ERR.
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

// Returns the length of the converted 8-bit text; on failure the caller's string stays untouched.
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

// Without a match the current selection stays, and the negative result of the search is returned.
int CComboBox::SelectString(int start, const std::string& prefix) {
    const int i = FindString(start, prefix);
    if (i >= 0) SetCurSel(i);
    return i;
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    ComboWidget* c = ComboOf(this);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    // The value is stored with the item itself, so it moves along when other items are inserted or
    // deleted.
    c->setItemData(index, QVariant::fromValue<qulonglong>(data), Qt::UserRole);
    return CB_OKAY;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    ComboWidget* c = ComboOf(this);
    if (!c || index < 0 || index >= c->count()) return static_cast<DWORD_PTR>(CB_ERR);
    // An item that was given no data reads as 0.
    return static_cast<DWORD_PTR>(c->itemData(index, Qt::UserRole).toULongLong());
}

BOOL CComboBox::LimitText(int max) {
    ComboWidget* c = ComboOf(this);
    if (!c || !c->lineEdit()) return FALSE;
    // Zero or less lifts the limit in practice. Qt cuts text that is already longer than a new
    // limit.
    c->lineEdit()->setMaxLength(max <= 0 ? 0x7FFFFFFE : max);
    return TRUE;
}

// A negative start removes the selection, and a negative end means the end of the text: with five
// characters, (1, -1) selects four from position 1.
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
    // Start goes in the low word and end in the high word: a selection from 1 to 4 gives
    // 0x00040001. Without a selection both hold the cursor's position.
    return static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(s), static_cast<WORD>(en)));
}

void CComboBox::ShowDropDown(BOOL show) {
    if (ComboWidget* c = ComboOf(this)) {
        // These are ComboWidget's own overrides, so a call from the program sends CBN_DROPDOWN or
        // CBN_CLOSEUP too.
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
    // While the list is closed, a position waiting from SetTopIndex is the answer; otherwise it is
    // the row found at the view's top left corner.
    if (!c->view()->isVisible() && c->pendingTopIndex >= 0) return c->pendingTopIndex;
    const QModelIndex top = c->view()->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int CComboBox::SetTopIndex(int index) {
    ComboWidget* c = ComboOf(this);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    // A closed list cannot keep the scroll position, so the index waits in pendingTopIndex for the
    // next showPopup, which uses it once.
    if (c->view()->isVisible()) c->ScrollListTo(index);
    else c->pendingTopIndex = index;
    return 0;
}

}  // namespace plat
