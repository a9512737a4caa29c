/*
 * Plays the user for the GUI tests: a CWnd and a client point become the Qt widget and position
 * that take the input, and mouse, key and wheel events are sent there. Input to a CWnd starts with
 * Activate, which brings its window up, and ends with Flush, so a test can check the outcome at
 * once. Code that must act inside a modal loop is posted before the loop starts: RunModal does so
 * for dialogs, and MessageBoxWatch for each box its application-wide event filter sees shown. The
 * fixture gives each test a reset message core on the virtual clock.
 */
#include "guitest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <QScrollBar>

#include "platform/clock.h"
#include "platform/gui/bridge.h"
#include "platform/gui/guiinit.h"
#include "platform/gui/listview.h"
#include "platform/gui/resource.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "sim/build_paths.h"

namespace plat::test {

void GuiTest::SetUp() {
    UseVirtualClock();
    SetGuiThread();
    ResetMessageCore();
    InitGui();
    SetResourceProgram("test");
}

// InitGui follows the reset, as in SetUp, because the fresh core has to be joined to Qt again.
// Only top-level widgets that belong to a CWnd are hidden. The real clock comes back last, so the
// Flush still runs on virtual time.
void GuiTest::TearDown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (WndOfWidget(w)) w->hide();
    ResetMessageCore();
    InitGui();
    Flush();
    UseRealClock();
}

// Events go first, so widgets that their handlers give up for deletion are gone when this returns.
void Flush() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    DeletePendingWidgets();
}

namespace {

// The widget that takes input can be an inner one of the control, which only the bridge knows.
// Without a bridge it is the window's own widget, and null stands for no window.
QWidget* Input(CWnd* wnd) {
    WidgetBridge* b = BridgeOf(wnd);
    return b ? b->InputWidget() : (wnd ? wnd->GetWidget() : nullptr);
}

// Turns a client point into coordinates of the input widget. If both coordinates are negative, the
// centre is meant; one negative coordinate alone is used as given. With a client origin of (2, 2),
// the point (10, 5) is (12, 7) in the outer widget, and (10, 5) again in an input widget that sits
// at (2, 2) inside it.
QPoint ClientPoint(CWnd* wnd, CPoint at) {
    QWidget* input = Input(wnd);
    if (at.x < 0 && at.y < 0) return input->rect().center();
    WidgetBridge* b = BridgeOf(wnd);
    QPoint p(at.x, at.y);
    if (b) p += b->ClientOrigin();
    return b && input != b->Widget() ? input->mapFrom(b->Widget(), p) : p;
}

void Activate(CWnd* wnd) {
    QWidget* top = wnd->GetWidget()->window();
    if (!top->isVisible()) top->show();
    top->activateWindow();
    // activateWindow only asks the window system; this sets Qt's own active window at once, so
    // keyboard focus does not wait for an answer.
    QApplication::setActiveWindow(top);
    Flush();
}

}  // namespace

// The script is posted first because doModal returns only when its loop has ended; the loop itself
// then runs the script. The Flush lets the window finish opening before the script touches it.
INT_PTR RunModal(const std::function<INT_PTR()>& doModal, const std::function<void()>& script) {
    PostTask([script] {
        Flush();
        script();
    });
    return doModal();
}

INT_PTR RunModal(CDialog& dialog, const std::function<void()>& script, bool leaveOpen) {
    return RunModal([&] { return dialog.DoModal(); },
                    [&, script, leaveOpen] {
                        // Without a handle there is no window to bring up, and the script runs all
                        // the same.
                        if (CWnd* top = dialog.GetSafeHwnd() ? &dialog : nullptr) Activate(top);
                        script();
                        // The script may have ended or destroyed the dialog itself. If not, it is
                        // cancelled here so that DoModal returns; with leaveOpen something else
                        // has to end it.
                        if (!leaveOpen && IsWindow(dialog.GetSafeHwnd()) && dialog.IsModalLoopRunning()) dialog.EndDialog(IDCANCEL);
                    });
}

// The point is worked out after Activate, since showing the window can still change its layout.
void Click(CWnd* wnd, CPoint at, Qt::KeyboardModifiers mods) {
    Activate(wnd);
    QTest::mouseClick(Input(wnd), Qt::LeftButton, mods, ClientPoint(wnd, at));
    Flush();
}

void RightClick(CWnd* wnd, CPoint at) {
    Activate(wnd);
    QTest::mouseClick(Input(wnd), Qt::RightButton, Qt::NoModifier, ClientPoint(wnd, at));
    Flush();
}

void MiddleClick(CWnd* wnd, CPoint at) {
    Activate(wnd);
    QTest::mouseClick(Input(wnd), Qt::MiddleButton, Qt::NoModifier, ClientPoint(wnd, at));
    Flush();
}

void DoubleClick(CWnd* wnd, CPoint at) {
    Activate(wnd);
    const QPoint p = ClientPoint(wnd, at);
    // As Qt delivers a double-click: a click, then the second press, the
    // double-click and the release.
    QTest::mouseClick(Input(wnd), Qt::LeftButton, Qt::NoModifier, p);
    // A handler may destroy the window, so the handle is tested before each further event. The
    // CWnd object itself must outlive the call, because the handle is read from it.
    if (!IsWindow(wnd->m_hWnd)) return Flush();
    QTest::mousePress(Input(wnd), Qt::LeftButton, Qt::NoModifier, p);
    if (!IsWindow(wnd->m_hWnd)) return Flush();
    QTest::mouseDClick(Input(wnd), Qt::LeftButton, Qt::NoModifier, p);
    if (!IsWindow(wnd->m_hWnd)) return Flush();
    QTest::mouseRelease(Input(wnd), Qt::LeftButton, Qt::NoModifier, p);
    Flush();
}

void ClickDlgItem(CWnd* dialog, int id) {
    CWnd* item = dialog->GetDlgItem(id);
    // ASSERT_NE leaves only this helper: the failure is recorded, but the calling test goes on.
    ASSERT_NE(item, nullptr) << "no control " << id;
    Click(item);
}

void ClickListRow(CListCtrl* list, int row, Qt::KeyboardModifiers mods) {
    auto* view = WidgetAs<ListViewWidget>(list);
    ASSERT_NE(view, nullptr);
    Activate(list);
    const QRect r = view->RowRect(row);
    // Clicks 4 pixels into the visible part of the row. In a list scrolled sideways the row can
    // start at -30, and the click still lands at x = 4.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, QPoint(std::max(r.left(), 0) + 4, r.center().y()));
    Flush();
}

// Gives null when the widget is no scroll area; any bar but SB_VERT means the horizontal one.
QScrollBar* ScrollBarOf(CWnd* wnd, int bar) {
    auto* area = qobject_cast<QAbstractScrollArea*>(wnd->GetWidget());
    if (!area) return nullptr;
    if (WidgetBridge* b = BridgeOf(wnd)) b->SyncScrollBars();
    return bar == SB_VERT ? area->verticalScrollBar() : area->horizontalScrollBar();
}

void DragColumnEdge(CListCtrl* list, int column, int dx) {
    auto* view = WidgetAs<ListViewWidget>(list);
    ASSERT_NE(view, nullptr);
    Activate(list);
    QWidget* header = view->Header()->viewport();
    // The last pixel of the column, where the header lets its edge be dragged: a column at 100
    // that is 60 wide gives 159.
    const int edge = view->Header()->sectionViewportPosition(column) + view->Header()->sectionSize(column) - 1;
    const QPoint from(edge, header->height() / 2);
    QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, from);
    // Multiplying before dividing makes the last step exactly dx: 50 gives 12, 25, 37 and 50.
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(header, from + QPoint(dx * step / 4, 0));
    QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
    Flush();
}

namespace {
// Rebuilds the style option by hand, because QSlider keeps its own initStyleOption protected. The
// style needs it to say where handle and groove lie.
QStyleOptionSlider SliderOption(const QSlider* s) {
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    // A plain vertical slider counts as upside down, since its minimum is at the bottom; inverting
    // the appearance flips either orientation.
    opt.upsideDown = s->invertedAppearance() != (s->orientation() == Qt::Vertical);
    opt.tickPosition = s->tickPosition();
    return opt;
}
}  // namespace

QPoint SliderThumb(CSliderCtrl* slider) {
    auto* s = qobject_cast<QSlider*>(slider->GetWidget());
    const QStyleOptionSlider opt = SliderOption(s);
    return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s).center();
}

void DragSlider(CSliderCtrl* slider, int toPos) {
    auto* s = qobject_cast<QSlider*>(slider->GetWidget());
    ASSERT_NE(s, nullptr);
    Activate(slider);
    const QStyleOptionSlider opt = SliderOption(s);
    const QRect handle = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
    const QRect groove = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, s);
    const int len = s->orientation() == Qt::Horizontal ? handle.width() : handle.height();
    // The handle's leading edge travels the groove less its own length, and half a length is added
    // because the handle is grabbed at its middle. With a range of 0 to 100, a groove of 120 and a
    // handle of 20, the span is 100 and position 25 lies at 25 + 10 = 35; upside down it lies at
    // 75 + 10 = 85.
    const int span = (s->orientation() == Qt::Horizontal ? groove.width() : groove.height()) - len;
    const int offset = QStyle::sliderPositionFromValue(s->minimum(), s->maximum(), toPos, span, opt.upsideDown) + len / 2;
    const QPoint target = s->orientation() == Qt::Horizontal ? QPoint(groove.left() + offset, handle.center().y())
                                                             : QPoint(handle.center().x(), groove.top() + offset);
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, handle.center());
    const QPoint start = handle.center();
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = start + (target - start) * i / 4;
        // A move changes no button itself but reports the left one as held, as in a real drag. The
        // fourth move reaches the target, before the release.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(s->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s, &move);
    }
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, target);
    Flush();
}

void ClickUpDown(CSpinButtonCtrl* spin, bool up) {
    auto* u = dynamic_cast<UpDownWidget*>(BridgeOf(spin));
    ASSERT_NE(u, nullptr);
    Activate(spin);
    QToolButton* b = up ? u->up : u->down;
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    Flush();
}

void ChooseComboItem(CComboBox* combo, int index) {
    auto* c = qobject_cast<QComboBox*>(combo->GetWidget());
    ASSERT_NE(c, nullptr);
    Activate(combo);
    // The popup has to be open and flushed before the item's rectangle is asked for, as its list
    // is laid out on showing.
    c->showPopup();
    Flush();
    QAbstractItemView* view = c->view();
    const QRect r = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    Flush();
}

void Wheel(CWnd* wnd, int notches) {
    Activate(wnd);
    QWidget* w = Input(wnd);
    const QPoint p = w->rect().center();
    // Qt counts the wheel in eighths of a degree, 120 to a usual notch, so 2 notches send 240; a
    // positive count turns the wheel away from the user.
    QWheelEvent wheel(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    Flush();
}

// Walks the windows depth first, each control ahead of its own children. A hidden or disabled one
// drops out with all it contains, while one that merely takes no focus is still searched.
std::vector<CWnd*> FocusableControls(CWnd* window) {
    std::vector<CWnd*> controls;
    for (CWnd* c : window->GetChildren()) {
        QWidget* w = c->GetWidget();
        if (!w || !w->isVisible() || !c->IsWindowEnabled()) continue;
        if (w->focusPolicy() != Qt::NoFocus) controls.push_back(c);
        for (CWnd* inner : FocusableControls(c)) controls.push_back(inner);
    }
    return controls;
}

void Type(CWnd* wnd, const std::string& text) {
    Activate(wnd);
    wnd->SetFocus();
    Flush();
    QTest::keyClicks(wnd->GetWidget(), ToQ(text));
    // Hands over a key release that is still held back, so the test sees the last key as up.
    DeliverHeldKeyRelease();
    Flush();
}

void TypeUtf8(CWnd* wnd, const std::string& utf8) {
    Activate(wnd);
    wnd->SetFocus();
    Flush();
    // Each character goes out as its own key click, with the upper-case code as the key and the
    // character itself as the text: é is sent as key 0xC9 with the text "é".
    for (const QChar c : QString::fromStdString(utf8))
        QTest::sendKeyEvent(QTest::Click, wnd->GetWidget(), static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
    Flush();
}

void Key(CWnd* wnd, UINT vk, Qt::KeyboardModifiers mods) {
    Activate(wnd);
    wnd->SetFocus();
    Flush();
    QTest::keyClick(wnd->GetWidget(), static_cast<Qt::Key>(QtKeyFromVk(vk)), mods);
    DeliverHeldKeyRelease();
    Flush();
}

// Takes the Qt key and its text separately, for strokes whose text does not follow from the key.
void KeyWithText(CWnd* wnd, Qt::Key key, const std::string& text, Qt::KeyboardModifiers mods) {
    Activate(wnd);
    wnd->SetFocus();
    Flush();
    QTest::sendKeyEvent(QTest::Click, wnd->GetWidget(), key, ToQ(text), mods);
    DeliverHeldKeyRelease();
    Flush();
}

// Sends one plain press, then a release and press for each repeat, then a plain release. Two
// repeats make three presses and three releases; flagged marks only the inner pairs as
// auto-repeat. With repeatMs at 30 the clock moves 90 ms in that case, as one more wait precedes
// the last release. The widget is fetched once, so the window must live until the end.
void HoldKey(CWnd* wnd, UINT vk, int repeats, bool flagged, int64_t repeatMs, const std::function<void()>& whileHeld) {
    Activate(wnd);
    wnd->SetFocus();
    Flush();
    const int key = QtKeyFromVk(vk);
    QWidget* widget = wnd->GetWidget();
    auto send = [&](QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(widget, &event);
        Flush();
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < repeats; ++i) {
        if (repeatMs > 0) RunFor(repeatMs);
        send(QEvent::KeyRelease, flagged);
        send(QEvent::KeyPress, flagged);
        // Runs after the repeated press, while the key is down.
        if (whileHeld) whileHeld();
    }
    if (repeatMs > 0) RunFor(repeatMs);
    send(QEvent::KeyRelease, false);
    DeliverHeldKeyRelease();
    Flush();
}

// Closes the whole top-level window even when given a child, through Qt's close event, which the
// window may refuse.
void CloseWindow(CWnd* wnd) {
    wnd->GetWidget()->window()->close();
    Flush();
}

struct MessageBoxWatch::Filter : QObject {
    std::function<void(QMessageBox*)> whileShown;
    std::vector<std::string> texts;
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(object);
        if (!box || event->type() != QEvent::Show) return false;
        texts.push_back(BoxText(box));
        // Posted: it runs inside the box's modal loop, which follows the show.
        auto started = std::make_shared<bool>(false);
        // The box may be gone before the task runs, and the callback may close it, hence the
        // QPointer and the second test. A box still open is ended with 0 so that its loop returns.
        // The watch must outlive the task, which uses its callback.
        PostTask([this, started, shown = QPointer<QMessageBox>(box)] {
            *started = true;
            if (!shown) return;
            Flush();
            whileShown(shown);
            if (shown && shown->isVisible()) shown->done(0);
        });
        // A box whose loop runs nothing of ours stops the program: Qt's own
        // timer ends it, so that the test fails instead of hanging.
        QTimer::singleShot(10000, box, [started, box] {
            // The flag is shared with the posted task. The box is the timer's context object, so
            // the timer dies with it and the plain pointer is not used afterwards.
            if (*started) return;
            ADD_FAILURE() << "the box \"" << BoxText(box) << "\" stopped the program";
            box->done(0);
        });
        // The event is only observed: the box goes on to show as usual.
        return false;
    }
};

MessageBoxWatch::MessageBoxWatch(std::function<void(QMessageBox*)> whileShown) : m_filter(std::make_unique<Filter>()) {
    m_filter->whileShown = std::move(whileShown);
    QCoreApplication::instance()->installEventFilter(m_filter.get());
}

MessageBoxWatch::~MessageBoxWatch() { QCoreApplication::instance()->removeEventFilter(m_filter.get()); }

const std::vector<std::string>& MessageBoxWatch::Texts() const { return m_filter->texts; }

std::string BoxText(QMessageBox* box) { return FromQ(box->text()); }

// Clicks the real button, so the box ends with that button's result, as it would for a user.
void AnswerBox(QMessageBox* box, int standardButton) {
    QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(standardButton));
    ASSERT_NE(button, nullptr) << "the box has no such button: " << BoxText(box);
    QTest::mouseClick(button, Qt::LeftButton);
    Flush();
}

// Gives the top-level widget whose native window is this window's transient parent. Null means
// another window type, a native window not yet created, no transient parent, or a parent that
// belongs to no top-level widget.
QWidget* OwnerNamedToTheWindowManager(const QWidget* window) {
    switch (window->windowType()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
    case Qt::Popup:
    case Qt::SplashScreen: break;
    default: return nullptr;
    }
    const QWindow* handle = window->windowHandle();
    if (!handle || !handle->transientParent()) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == handle->transientParent()) return w;
    return nullptr;
}

std::string SavePicture(CWnd* wnd, const std::string& name) { return SavePicture(wnd->GetWidget(), name); }

// Pictures go to the folder in KVR_TEST_OUTPUT, or else to test-output in the build folder, which
// is created if needed. The Flush lets pending layout and painting finish first.
std::string SavePicture(QWidget* widget, const std::string& name) {
    QString dir = qEnvironmentVariable("KVR_TEST_OUTPUT");
    if (dir.isEmpty()) dir = QString::fromStdString(build_paths::BinaryDir() + "/test-output");
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QString::fromStdString(name) + ".png");
    Flush();
    widget->grab().save(path, "PNG");
    return path.toStdString();
}

}  // namespace plat::test
