// Push buttons, check boxes, radio buttons and group boxes (CButton), and
// the dialog's button helpers of CWnd.
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <algorithm>

#include "platform/gui/bridge.h"
#include "platform/gui/controls.h"
#include "platform/gui/controls_internal.h"

namespace plat {

namespace {
// Buttons: their dialog code, and painting after the parent's colours
// (a check box, radio button or group box fills its background with the brush).
bool ButtonDefault(WidgetBridge* b, UINT msg, UINT dlgCode, int ctlColor, bool fillBackground, LRESULT* result) {
    // The answer goes out through result, and true marks the message as handled. A message other
    // than WM_GETDLGCODE and WM_PAINT returns false with result untouched.
    if (msg == WM_GETDLGCODE) {
        *result = dlgCode;
        return true;
    }
    if (msg != WM_PAINT) return false;
    QColor fill;
    // ControlColors stands first in the test so that it runs on each paint, also for the kinds
    // that pass fillBackground as false; the flag decides only the fill. The temporary QPainter
    // ends with this statement, which matters because Qt allows one active painter per widget and
    // NativePaint needs its own.
    if (b->ControlColors(ctlColor, fill) && fillBackground) QPainter(b->Widget()).fillRect(b->Widget()->rect(), fill);
    if (b->currentPaint) b->NativePaint(b->currentPaint);
    return true;
}
}  // namespace

// The dialog code follows isDefault, which MakeButtonWidget and CButton::SetButtonStyle set
// together with Qt's own default flag, so that both tell the same story.
bool PushButtonWidget::KindDefault(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    return ButtonDefault(this, msg, DLGC_BUTTON | (isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON), CTLCOLOR_BTN, false, result);
}

bool CheckBoxWidget::KindDefault(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    return ButtonDefault(this, msg, DLGC_BUTTON, CTLCOLOR_STATIC, true, result);
}

bool RadioWidget::KindDefault(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    return ButtonDefault(this, msg, DLGC_BUTTON | DLGC_RADIOBUTTON, CTLCOLOR_STATIC, true, result);
}

void CheckBoxWidget::NativePaint(QPaintEvent* e) {
    const CWnd* me = Wnd();
    // Only BS_LEFTTEXT needs the hand-made layout below; a widget without a CWnd, or without that
    // style, is painted by Qt.
    if (!me || !(me->GetStyle() & BS_LEFTTEXT)) {
        QCheckBox::paintEvent(e);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style's places for a box drawn right to left: the box at the right
    // end, the text's room beside it; the text itself reads left to right.
    QStyleOptionButton mirrored = option;
    mirrored.direction = Qt::RightToLeft;
    // The mirrored option serves only to ask for rectangles. Box and label are drawn from copies
    // of the unmirrored one, since drawing with the right-to-left direction would also turn the
    // text's alignment round.
    QStyleOptionButton box = option;
    box.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &mirrored, this);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
    QStyleOptionButton label = option;
    label.rect = style()->subElementRect(QStyle::SE_CheckBoxContents, &mirrored, this);
    painter.drawControl(QStyle::CE_CheckBoxLabel, label);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame hugs the text, not the whole label area: the text's rectangle grows by
        // one pixel on each side and is then clipped to the widget, so that a long label does not
        // push the frame outside.
        focus.rect = style()
                         ->itemTextRect(fontMetrics(), label.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                                        isEnabled(), option.text)
                         .adjusted(-1, -1, 1, 1)
                         .intersected(rect());
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// An automatic radio button that a click or SetCheck checks clears the other
// automatic radio buttons of its group (the controls from a WS_GROUP control
// to the next): it is the one checked button of the group, however the
// program checks buttons afterwards.
void RadioWidget::nextCheckState() {
    // Qt calls this on a click before it emits clicked, so the group is already settled when
    // BN_CLICKED goes out. A radio button that is not automatic keeps its state here, and the
    // program checks it in answer to the notification.
    if (!automatic) return;
    setChecked(true);
    ClearGroup();
}

// Walks back from this button to the nearest control with WS_GROUP, or to the first child, then
// forward to the next WS_GROUP. With children A (WS_GROUP), B, C, D (WS_GROUP) and this button C,
// the walk starts at A, clears A and B, skips C and stops at D.
void RadioWidget::ClearGroup() {
    CWnd* me = Wnd();
    CWnd* parent = me ? me->GetParent() : nullptr;
    if (!parent) return;
    auto siblings = parent->GetChildren();
    auto it = std::find(siblings.begin(), siblings.end(), me);
    if (it == siblings.end()) return;
    auto start = it;
    while (start != siblings.begin() && !((*start)->GetStyle() & WS_GROUP)) --start;
    for (auto i = start; i != siblings.end(); ++i) {
        // The start carries WS_GROUP itself as a rule, so it must be exempt or the loop would end
        // before its first button.
        if (i != start && ((*i)->GetStyle() & WS_GROUP)) break;
        if (*i == me) continue;
        if (auto* r = WidgetAs<RadioWidget>(*i); r && r->automatic) r->setChecked(false);
    }
}

// A group box shows only its frame and its title: a repaint that lies wholly
// inside the frame (a control in it changed its text) leaves the box
// unpainted instead of laying out its frame and title for nothing.
bool GroupBoxWidget::KindDefault(UINT msg, WPARAM, LPARAM, LRESULT* result) {
    // This test comes before ButtonDefault so that neither ControlColors nor NativePaint runs for
    // such a repaint. Without a currentPaint there is no region to judge, and the message takes
    // the usual way.
    if (msg == WM_PAINT && currentPaint && PaintsNothing(currentPaint->region())) return true;
    return ButtonDefault(this, msg, DLGC_STATIC, CTLCOLOR_STATIC, false, result);
}

// The bounding rectangle covers every piece of the region, so a scattered region may be painted
// needlessly but is not skipped by mistake. The label needs its own test because the title can
// reach into the inner rectangle.
bool GroupBoxWidget::PaintsNothing(const QRegion& region) const {
    const Band& band = CurrentBand();
    const QRect bounds = region.boundingRect();
    return band.inside.contains(bounds) && !band.label.intersects(bounds);
}

// Works out the two rectangles again only when something they depend on has changed: size, style,
// title, font, alignment, flatness or checkability. A further property that moves the frame or
// title must join both this test and Band. The reference points into m_band, which a later call
// may overwrite.
const GroupBoxWidget::Band& GroupBoxWidget::CurrentBand() const {
    if (m_band && m_band->size == size() && m_band->style == style() && m_band->title == title() &&
        m_band->font == font() && m_band->alignment == alignment() && m_band->flat == isFlat() &&
        m_band->checkable == isCheckable())
        return *m_band;
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    // The margin shrinks the inside and widens the label, so both roundings lean towards painting.
    // A frame of 100 by 60 at (0, 0) leaves an inside of 92 by 52 at (4, 4).
    constexpr int kFrameBand = 4;  // the frame's lines and their shading, with a margin
    m_band = Band{size(),
                  title(),
                  font(),
                  style(),
                  alignment(),
                  isFlat(),
                  isCheckable(),
                  frame.adjusted(kFrameBand, kFrameBand, -kFrameBand, -kFrameBand),
                  label.adjusted(-kFrameBand, -kFrameBand, kFrameBand, kFrameBand)};
    return *m_band;
}

// Chooses the widget class from the type bits of the style; a type that no earlier branch names
// becomes a push button. With a parent given, Qt's parent-child rule deletes the new widget along
// with it.
QWidget* MakeButtonWidget(DWORD style, QWidget* parent) {
    const DWORD type = style & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE) {
        auto* b = new CheckBoxWidget(parent);
        b->automatic = type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE;
        b->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        b->kind = Kind::Button;
        // Qt emits clicked for a click but not for setChecked or setCheckState, so SetCheck causes
        // no BN_CLICKED through this connection. The lambda may hold the bare pointer because the
        // connection ends with b, its sender.
        QObject::connect(b, &QAbstractButton::clicked, [b] {
            EventScope scope;
            b->Command(BN_CLICKED);
        });
        return b;
    } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        auto* b = new RadioWidget(parent);
        // Qt's own exclusion would take in the radio buttons of the whole parent, regardless of
        // WS_GROUP, and would refuse to uncheck the checked one, which ClearGroup has to do.
        b->setAutoExclusive(false);
        b->automatic = type == BS_AUTORADIOBUTTON;
        b->kind = Kind::Button;
        QObject::connect(b, &QAbstractButton::clicked, [b] {
            EventScope scope;
            b->Command(BN_CLICKED);
        });
        return b;
    } else if (type == BS_GROUPBOX) {
        auto* b = new GroupBoxWidget(parent);
        b->kind = Kind::Button;
        // The box can overlap the controls it frames, so mouse events must pass through it to the
        // widgets beneath.
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    } else {
        auto* b = new PushButtonWidget(parent);
        b->kind = Kind::Button;
        // In a dialog, Qt would otherwise let a focused push button become the default by itself;
        // here isDefault alone decides.
        b->setAutoDefault(false);
        b->isDefault = type == BS_DEFPUSHBUTTON;
        b->setDefault(b->isDefault);
        QObject::connect(b, &QAbstractButton::clicked, [b] {
            EventScope scope;
            b->Command(BN_CLICKED);
        });
        return b;
    }
}

void PushButtonWidget::SetText(const std::string& t) { setText(ToQ(t)); }
std::string PushButtonWidget::GetText() { return FromQ(text()); }
void CheckBoxWidget::SetText(const std::string& t) { setText(ToQ(t)); }
std::string CheckBoxWidget::GetText() { return FromQ(text()); }
void RadioWidget::SetText(const std::string& t) { setText(ToQ(t)); }
std::string RadioWidget::GetText() { return FromQ(text()); }
void GroupBoxWidget::SetText(const std::string& t) { setTitle(ToQ(t)); }
std::string GroupBoxWidget::GetText() { return FromQ(title()); }

// --- CButton ------------------------------------------------------------------

BOOL CButton::Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "Button", text, style | WS_CHILD, rect, parent, id);
}

int CButton::GetCheck() const {
    auto* b = qobject_cast<QAbstractButton*>(GetWidget());
    if (!b) return BST_UNCHECKED;
    // The partial state must be tested first, because isChecked() is true for a partially checked
    // box as well.
    if (auto* c = qobject_cast<QCheckBox*>(b); c && c->checkState() == Qt::PartiallyChecked) return BST_INDETERMINATE;
    return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check) {
    auto* b = qobject_cast<QAbstractButton*>(GetWidget());
    if (!b) return;
    Quiet q(BridgeOf(this));
    if (auto* c = qobject_cast<QCheckBox*>(b)) {
        // BST_INDETERMINATE gives the partial state, 0 unchecked, and any other value checked.
        c->setCheckState(check == BST_INDETERMINATE ? Qt::PartiallyChecked : check ? Qt::Checked : Qt::Unchecked);
    } else {
        // setChecked has no effect on a button that is not checkable, as a push button is at
        // first.
        b->setCheckable(true);
        b->setChecked(check != 0);
        // Only checking clears the rest of the group; unchecking this button leaves the others as
        // they are.
        if (auto* radio = WidgetAs<RadioWidget>(this); radio && radio->automatic && check == BST_CHECKED) radio->ClearGroup();
    }
}

// Joins the check state with the pushed and focus bits: a checked button that has the focus gives
// BST_CHECKED | BST_FOCUS.
UINT CButton::GetState() const {
    auto* b = qobject_cast<QAbstractButton*>(GetWidget());
    if (!b) return 0;
    UINT s = static_cast<UINT>(GetCheck());
    if (b->isDown()) s |= BST_PUSHED;
    if (b->hasFocus()) s |= BST_FOCUS;
    return s;
}

// Changes only the pressed look: setDown emits no clicked, so no BN_CLICKED follows.
void CButton::SetState(BOOL highlight) {
    if (auto* b = qobject_cast<QAbstractButton*>(GetWidget())) b->setDown(highlight != FALSE);
}

// Swaps the low 16 bits, which hold the button's own styles, and leaves the window styles above
// them alone.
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

// A missing control reads as 0, the same as an unchecked one.
UINT CWnd::IsDlgButtonChecked(int id) const {
    auto* b = static_cast<CButton*>(GetDlgItem(id));
    return b ? static_cast<UINT>(b->GetCheck()) : 0;
}

// Goes by the inclusive id range, not by WS_GROUP. With ids 10 to 12 and checkId 11, the three get
// 0, 1, 0; a checkId outside the range unchecks them all.
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
    for (CWnd* c : GetChildren()) {
        const int id = c->GetDlgCtrlID();
        if (id >= firstId && id <= lastId) static_cast<CButton*>(c)->SetCheck(id == checkId ? 1 : 0);
    }
}

// The first match in child order wins, not the lowest id. The indeterminate state counts as
// checked, since it is not 0.
int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
    for (CWnd* c : GetChildren()) {
        const int id = c->GetDlgCtrlID();
        if (id >= firstId && id <= lastId && static_cast<CButton*>(c)->GetCheck()) return id;
    }
    return 0;
}

}  // namespace plat
