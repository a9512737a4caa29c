// The windowed part of CWnd and the translation of Qt events into messages.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/gui/bridge.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/listview.h"
#include "platform/gui/gdi.h"
#include "platform/gui/help.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace plat {

// --- Conversions ------------------------------------------------------------

namespace {
// Text without a path mark is converted from code page 1252 in one go. Marked paths are in the
// file system's encoding and go through PathToQ. Where Qt reads an ampersand as a mnemonic, those
// in a path are doubled, so R&D becomes R&&D and shows as R&D, while ampersands outside the paths
// still mark mnemonics.
QString TextToQ(const std::string& text, bool doublePathAmpersands) {
    if (text.find(kPathBegin) == std::string::npos) return QString::fromUtf8(Cp1252ToUtf8(text));
    QString q;
    for (const TextPiece& piece : SplitShownPaths(text)) {
        if (!piece.isPath) q += QString::fromUtf8(Cp1252ToUtf8(piece.bytes));
        else if (doublePathAmpersands) q += PathToQ(piece.bytes).replace(QLatin1Char('&'), QLatin1String("&&"));
        else q += PathToQ(piece.bytes);
    }
    return q;
}
}  // namespace

QString ToQ(const std::string& text) { return TextToQ(text, false); }
QString ToQMnemonicText(const std::string& text) { return TextToQ(text, true); }
std::string FromQ(const QString& text) { return Utf8ToCp1252(text.toUtf8().toStdString()); }
// Paths use the file system's encoding, not code page 1252, so that PathFromQ can give back a name
// that opens the same file.
QString PathToQ(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string PathFromQ(const QString& path) { return QFile::encodeName(path).toStdString(); }
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
// A RECT's right and bottom lie just outside it, while QRect's corners lie inside: 10, 10, 30, 20
// becomes the corners (10, 10) and (29, 19), 20 wide and 10 high.
QRect ToQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }
// Built from left plus width, since QRect's right() is one less than a RECT's right.
CRect FromQRect(const QRect& r) { return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

// --- Deferred widget deletion -----------------------------------------------

namespace {
// The number of EventScope objects alive, which is how many of the bridge's event handlers are on
// the stack. Above 0, a widget may still be in use by a caller.
int g_eventDepth = 0;
// A widget waiting for its deletion. The QPointer becomes null if a Qt parent deletes the widget
// first; depth is the event depth at which the deletion was asked for.
struct PendingDelete {
    QPointer<QWidget> widget;
    int depth;
};
std::vector<PendingDelete>& Pending() {
    static std::vector<PendingDelete> pending;
    return pending;
}
Qt::KeyboardModifiers g_modifiers;
// The window that got the last WM_SETFOCUS; the next WM_SETFOCUS names it as the one that lost the
// focus.
HWND g_lastFocus;
}  // namespace

EventScope::EventScope() { ++g_eventDepth; }
EventScope::~EventScope() { --g_eventDepth; }

// Hides the widget at once, but deletes it directly only outside event handlers. Within one, the
// widget's own member function may be running further up the stack, so it is queued with the
// present depth for DeletePendingWidgets.
void ScheduleWidgetDelete(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    if (g_eventDepth == 0) {
        delete widget;
        return;
    }
    Pending().push_back({widget, g_eventDepth});
}

// Deletes the widgets whose handler has returned, which shows in a recorded depth above the
// present one. In a modal loop run by a handler at depth 1, a widget queued at depth 2 goes, while
// one queued at depth 1 before the loop began stays until that handler has ended.
void DeletePendingWidgets() {
    auto& pending = Pending();
    for (size_t i = 0; i < pending.size();) {
        if (pending[i].depth > g_eventDepth) {
            // The entry leaves the list before the delete, because a widget's destructor may queue
            // or delete others and so change the vector. The index is not advanced, as the next
            // entry has moved into this place.
            QPointer<QWidget> w = pending[i].widget;
            pending.erase(pending.begin() + static_cast<long>(i));
            delete w.data();
        } else {
            ++i;
        }
    }
}

// Finds the window a new modal dialog should stand on: the owner's, else the main window's, else
// the active one. If a modal window is already up and the choice is neither it nor something below
// it, the modal one is taken, since Qt blocks input to windows outside it.
QWidget* ModalOwnerWidget(HWND owner) {
    CWnd* wnd = WindowFromHandle(owner);
    if (!wnd || !wnd->HasWidget()) wnd = AfxGetMainWnd();
    QWidget* window = wnd && wnd->HasWidget() ? wnd->GetWidget()->window() : QApplication::activeWindow();
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return window;
    for (QWidget* w = window; w; w = w->parentWidget())
        if (w == modal) return window;
    return modal;
}

// The same choice as ModalOwnerWidget, in terms of CWnd. Where the standing modal window is Qt's
// alone and has no CWnd, the owner asked for is returned.
CWnd* ModalOwner(CWnd* parent) {
    CWnd* owner = parent ? parent->GetTopLevelParent() : AfxGetMainWnd();
    CWnd* standing = WndOfWidget(ModalOwnerWidget(owner ? owner->m_hWnd : HWND_NONE));
    return standing ? standing->GetTopLevelParent() : owner;
}

void SetInputModifiers(Qt::KeyboardModifiers m) { g_modifiers = m; }
Qt::KeyboardModifiers InputModifiers() { return g_modifiers; }

// --- Keys -------------------------------------------------------------------

namespace {
// Searched from the top in both directions, so the order matters where two Qt keys share a code:
// VK_TAB gives back Key_Tab and not Key_Backtab, and VK_RETURN gives Key_Return and not Key_Enter.
const std::pair<int, UINT> kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB}, {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU}, {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END}, {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT}, {Qt::Key_Up, VK_UP}, {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT}, {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Help, VK_HELP},
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_OEM_PLUS}, {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS}, {Qt::Key_Period, VK_OEM_PERIOD}, {Qt::Key_Slash, VK_DIVIDE},
    {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL},
};

// The characters (WM_CHAR) that a key press makes.
std::vector<unsigned char> CharsOf(const QKeyEvent* e) {
    // The editing keys are answered first with their fixed codes, whatever the modifiers and the
    // event's text say. Then Ctrl with a letter gives its control code (Ctrl+C is 3), and Ctrl
    // with another key or Alt gives nothing.
    const int key = e->key();
    const auto mods = e->modifiers();
    if (key == Qt::Key_Backspace) return {8};
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return {9};
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return {13};
    if (key == Qt::Key_Escape) return {27};
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return {static_cast<unsigned char>(key - Qt::Key_A + 1)};
        return {};
    }
    if (mods & Qt::AltModifier) return {};
    std::vector<unsigned char> chars;
    // The text counts after its conversion to code page 1252, one character a byte. Control codes
    // and 0x7F are dropped, and a key without text makes no WM_CHAR.
    const std::string bytes = FromQ(e->text());
    for (unsigned char c : bytes)
        if (c >= 0x20 && c != 0x7F) chars.push_back(c);
    return chars;
}
}  // namespace

// Letters, digits and function keys run in the same order in both numberings, so an offset is
// enough: F5 is VK_F1 + 4. The rest comes from the table, and 0 means that the key has no code.
UINT VkFromQtKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    for (const auto& [q, vk] : kKeys)
        if (q == key) return vk;
    return 0;
}

int QtKeyFromVk(UINT vk) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
    if (vk >= VK_F1 && vk <= VK_F1 + 23) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    for (const auto& [q, v] : kKeys)
        if (v == vk) return q;
    return 0;
}

// --- Input filters ------------------------------------------------------------

bool PreTranslateInput(Msg& msg) {
    // The installed filters come first, then the target window and its parents up to and including
    // the first one that is no child window. True means that the message was taken and must not be
    // sent.
    if (FilterMessage(msg)) return true;
    for (CWnd* w = WindowFromHandle(msg.hwnd); w; w = w->GetParent()) {
        // PreTranslateMessage may destroy the window, so its handle is kept and checked before w
        // is used again. The callers likewise check their handle after a false answer.
        const HWND h = w->m_hWnd;
        if (w->PreTranslateMessage(&msg)) return true;
        if (!IsWindow(h) || !(w->GetStyle() & WS_CHILD)) break;
    }
    return false;
}

// --- Bridge -------------------------------------------------------------------

WidgetBridge* BridgeOf(const CWnd* wnd) {
    return wnd ? WindowAccess::Bridge(const_cast<CWnd*>(wnd)) : nullptr;
}

// Finds the window that a Qt widget belongs to, climbing from inner parts such as a viewport. A
// starting widget that is a window itself, such as a popup, may still climb to its parent, but a
// further window without a bridge ends the search, so that a dialog's widget is not taken for its
// owner's.
CWnd* WndOfWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* b = dynamic_cast<const WidgetBridge*>(w)) return b->Wnd();
        if (w->isWindow() && w != widget) break;
    }
    return nullptr;
}

// The client area's (0, 0) in the widget's coordinates: inside the frame for scrolled areas and
// generic windows, the widget's own corner for the rest. The conversions between client, widget
// and screen coordinates build on it.
QPoint WidgetBridge::ClientOrigin() {
    QWidget* w = Widget();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return QPoint(area->frameWidth(), area->frameWidth());
    if (kind == Kind::Generic) return static_cast<QFrame*>(w)->contentsRect().topLeft();
    return {};
}

void WidgetBridge::SetText(const std::string& t) {
    windowText = t;
    if (Widget()->isWindow()) Widget()->setWindowTitle(ToQ(t));
}

std::string WidgetBridge::GetText() { return windowText; }

bool WidgetBridge::KindDefault(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

// Tells the parent of a control's event, with the id in the low word and the code in the high
// word: id 5 with code 2 is 0x00020005. While quiet is above 0 nothing is sent, so that changes by
// the program do not look like the user's.
LRESULT WidgetBridge::Command(int code) {
    CWnd* w = Wnd();
    if (!w || quiet) return 0;
    return plat::SendMessage(WindowAccess::Parent(w), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->GetDlgCtrlID()), static_cast<WORD>(code)),
                             HwndToLParam(hwnd));
}

LRESULT WidgetBridge::Notify(UINT code, NMHDR* hdr) {
    CWnd* w = Wnd();
    if (!w || quiet) return 0;
    // A caller without a header of its own gets this one on the stack. That is enough because
    // SendMessage returns after the parent has handled it; a handler must not keep the pointer.
    NMHDR plain;
    if (!hdr) hdr = &plain;
    hdr->hwndFrom = hwnd;
    hdr->idFrom = static_cast<UINT_PTR>(w->GetDlgCtrlID());
    hdr->code = code;
    return plat::SendMessage(WindowAccess::Parent(w), WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

LRESULT WidgetBridge::Scroll(bool vertical, int code, int pos) {
    CWnd* w = Wnd();
    if (!w || quiet) return 0;
    return plat::SendMessage(WindowAccess::Parent(w), vertical ? WM_VSCROLL : WM_HSCROLL,
                             MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), HwndToLParam(hwnd));
}

// Asks the parent for the control's colours by the WM_CTLCOLOR message of its kind and puts the
// answer into the palette. The drawing context has no painter and serves to collect what the
// handler sets. True means a brush of the parent's own, and only then is fill written.
bool WidgetBridge::ControlColors(int ctlColor, QColor& fill) {
    CWnd* w = Wnd();
    CWnd* parent = w ? w->GetParent() : nullptr;
    if (!parent) return false;
    CDC dc;
    dc.m_hDC = &dc;
    const HWND self = hwnd;
    auto brush = reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLORMSGBOX + ctlColor, reinterpret_cast<WPARAM>(&dc),
                                                             HwndToLParam(self)));
    // The parent's handler may have destroyed this control, after which its widget must not be
    // touched.
    if (!IsWindow(self)) return false;
    // The two system brushes are what DefaultProc answers when no handler chose a colour, so they
    // count as no wish and leave the Qt style's look.
    const bool custom = brush && brush != GetSysColorBrush(COLOR_BTNFACE) && brush != GetSysColorBrush(COLOR_WINDOW) &&
                        !brush->IsNull();
    QWidget* widget = Widget();
    if (dc.TextColorSet() || custom) {
        QPalette p = widget->palette();
        if (dc.TextColorSet()) {
            const QColor text = ToQColor(dc.GetTextColor());
            p.setColor(QPalette::WindowText, text);
            p.setColor(QPalette::Text, text);
            p.setColor(QPalette::ButtonText, text);
        }
        if (custom) p.setColor(QPalette::Base, ToQColor(brush->m_color));
        // Qt repaints a widget whose palette changes, so an equal palette is not set again.
        if (p != widget->palette()) widget->setPalette(p);
        customPalette = true;
    } else if (customPalette) {
        // The parent asked for colours before and does so no longer: an empty palette goes back to
        // the inherited one. The flag keeps this from being done for controls that were never
        // coloured.
        widget->setPalette(QPalette());
        customPalette = false;
    }
    if (custom) fill = ToQColor(brush->m_color);
    return custom;
}

// --- Window map (test equipment) ------------------------------------------------
//
// With KVR_WINDOW_MAP naming a file, the file holds our windows on the screen
// and their controls, written anew once the loop is free after a window was
// activated, shown, hidden, moved, enabled or disabled or a single-line
// edit's text changed, so that a test by the mouse finds every control and
// reads what an edit shows. A line a window, its client area on the screen:
//   window <TAB> title <TAB> x y width height
// followed by a line a control shown in it, parents before their children:
//   control <TAB> class <TAB> id <TAB> style (hex) <TAB> x y width height <TAB> focus <TAB> enabled [<TAB> text]
// (the text of a single-line edit, tabs and line ends made blanks); after a
// grid's line a line a cell shown in full (its text changed, or the rows
// shown, write the map anew):
//   cell <TAB> row <TAB> col <TAB> x y width height <TAB> text
// and after a report list's line, its rows and columns, rewritten at its frames:
//   list <TAB> top row, rows, rows per page <TAB> horizontal bar shown (0, 1)
//        <TAB> header x y width height <TAB> each column's right edge (x)
// The help window, Qt's alone, follows with its buttons and its page as
// controls of their Qt class, id 0 and style 0.

namespace {

// Tabs separate the map's fields and line ends its records, so text holding them would break the
// line apart.
std::string OneLine(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char ch) { return ch == '\t' || ch == '\r' || ch == '\n'; }, ' ');
    return text;
}

void MapCells(std::FILE* file, const CFlexGrid& grid) {
    // Starts at the scrolled top row and stops at the first row that is not visible, so rows
    // scrolled away are left out.
    for (long row = grid.GetTopRow(); grid.GetRowIsVisible(row); ++row) {
        for (long col = 0; col < grid.GetCols(); ++col) {
            CRect r = grid.GetCellRect(row, col);
            grid.ClientToScreen(&r);
            std::fprintf(file, "cell\t%ld\t%ld\t%ld %ld %ld %ld\t%s\n", row, col, r.left, r.top, r.Width(), r.Height(),
                         OneLine(grid.GetTextMatrix(row, col)).c_str());
        }
    }
}

void MapList(std::FILE* file, const ListViewWidget* list) {
    const QHeaderView* header = list->Header();
    const QPoint at = header->mapToGlobal(QPoint(0, 0));
    std::fprintf(file, "list\t%d %d %d\t%d\t%d %d %d %d\t", list->TopRow(), list->RowCount(), list->RowsPerPage(),
                 list->horizontalScrollBar()->isVisible() ? 1 : 0, at.x(), at.y(), header->width(), header->height());
    // The section's place already counts the horizontal scrolling, so the edges match the screen:
    // a header at 100 with a section at 50 that is 30 wide gives 180.
    for (int c = 0; c < list->ColumnCount(); ++c)
        std::fprintf(file, "%s%d", c ? " " : "", at.x() + header->sectionViewportPosition(c) + header->sectionSize(c));
    std::fprintf(file, "\n");
}

void MapControls(std::FILE* file, const CWnd* parent) {
    for (CWnd* c : parent->GetChildren()) {
        QWidget* w = c->GetWidget();
        // An invisible control is left out together with everything inside it, as the recursion
        // below is not reached.
        if (!w || !w->isVisible()) continue;
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        QWidget* focus = QApplication::focusWidget();
        // The focus may sit in an inner Qt widget, such as the edit of a combo box, so a control
        // also counts as focused when it contains the focus widget.
        const bool focused = focus && (focus == w || w->isAncestorOf(focus));
        const std::string text = dynamic_cast<LineEditWidget*>(w) ? "\t" + OneLine(c->GetWindowText()) : "";
        std::fprintf(file, "control\t%s\t%d\t%08lx\t%d %d %d %d\t%d\t%d%s\n", c->GetClassName().c_str(), c->GetDlgCtrlID(),
                     static_cast<unsigned long>(c->GetStyle()), at.x(), at.y(), w->width(), w->height(), focused ? 1 : 0,
                     c->IsWindowEnabled() ? 1 : 0, text.c_str());
        if (const auto* grid = dynamic_cast<const CFlexGrid*>(c)) MapCells(file, *grid);
        if (const auto* list = dynamic_cast<const ListViewWidget*>(w)) MapList(file, list);
        MapControls(file, c);
    }
}

// A window of Qt widgets only: its buttons and scrolled areas (a page).
void MapQtWindow(std::FILE* file, const QWidget* top) {
    const QPoint origin = top->mapToGlobal(QPoint(0, 0));
    std::fprintf(file, "window\t%s\t%d %d %d %d\n", OneLine(FromQ(top->windowTitle())).c_str(), origin.x(), origin.y(),
                 top->width(), top->height());
    QWidget* focus = QApplication::focusWidget();
    for (const QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisible() || !(qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractScrollArea*>(w)))
            continue;
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        const bool focused = focus && (focus == w || w->isAncestorOf(focus));
        std::fprintf(file, "control\t%s\t0\t00000000\t%d %d %d %d\t%d\t%d\n", w->metaObject()->className(), at.x(), at.y(),
                     w->width(), w->height(), focused ? 1 : 0, w->isEnabled() ? 1 : 0);
    }
}

void WriteWindowMap() {
    const char* path = std::getenv("KVR_WINDOW_MAP");
    if (!path || !*path) return;
    // Written beside and put in place at once: a reader never sees half a map.
    const std::string next = std::string(path) + ".next";
    std::FILE* file = std::fopen(next.c_str(), "w");
    if (!file) return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // WndOfWidget also finds the owner of a popup, such as a combo box's list. Only a widget
        // that is itself the window's own gets a window line, or the control would appear again as
        // a window.
        CWnd* wnd = top->isVisible() ? WndOfWidget(top) : nullptr;
        if (!wnd || wnd->GetWidget() != top) continue;
        CRect client;
        wnd->GetClientRect(&client);
        wnd->ClientToScreen(&client);
        std::fprintf(file, "window\t%s\t%ld %ld %ld %ld\n", wnd->GetWindowText().c_str(), client.left, client.top,
                     client.Width(), client.Height());
        MapControls(file, wnd);
    }
    if (const QWidget* help = GetHelpWindow(); help && help->isVisible()) MapQtWindow(file, help);
    // A failed close may mean that the data did not reach the disk; the old map then stays in
    // place.
    if (std::fclose(file) == 0) std::rename(next.c_str(), path);
}

// A map is already ordered, so further changes need no task of their own. It is used on the GUI
// thread alone.
bool g_windowMapDue = false;

}  // namespace

// Orders a new map for when the loop is free. The environment is read once, so without the
// variable each call costs little. Many changes in one go, such as a dialog creating its controls,
// share a single writing.
void WindowMapChanged() {
    static const bool mapped = [] {
        const char* path = std::getenv("KVR_WINDOW_MAP");
        return path && *path;
    }();
    if (!mapped || g_windowMapDue || !IsGuiThread()) return;
    g_windowMapDue = true;
    PostTask([] {
        // Cleared before the writing, so a change that comes during it orders a new map.
        g_windowMapDue = false;
        WriteWindowMap();
    });
}

// Takes the events that need more than a paint, mouse or focus handler. True means that the event
// is dealt with; false leaves it to the caller, as for an activation, which is only reported here.
bool WidgetBridge::OnEvent(QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        OnKey(static_cast<QKeyEvent*>(e));
        return true;
    case QEvent::DragEnter: {
        CWnd* w = Wnd();
        auto* d = static_cast<QDragEnterEvent*>(e);
        // The drag is accepted only for windows that asked for files by DragAcceptFiles and for
        // data that holds URLs; OnDrop checks the same again.
        if (w && (w->GetExStyle() & WS_EX_ACCEPTFILES) && d->mimeData()->hasUrls()) {
            d->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: return OnDrop(static_cast<QDropEvent*>(e));
    case QEvent::ActivationChange:
        if (Widget()->isWindow() && Wnd()) {
            EventScope scope;
            const bool active = Widget()->isActiveWindow();
            // The handler may destroy the window. The scope then delays the widget's deletion, and
            // the handle tells afterwards whether the window still exists.
            const HWND self = hwnd;
            plat::SendMessage(hwnd, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
            if (active && IsWindow(self)) WindowMapChanged();
        }
        return false;
    default:
        return false;
    }
}

// --- Held keys ------------------------------------------------------------------
//
// A held key repeats as release/press pairs in Qt; its messages here are
// repeated WM_KEYDOWNs with the previous-state bit and one WM_KEYUP when the
// key is let go, so a control that acts at the key's release (a slider ends
// its move) acts once. Qt flags most pairs as auto-repeat, but under X11 not
// every one: a release that Qt handles before the press of its pair has
// arrived comes unflagged. So a release is held back for a while: a press of
// the same key on the same widget within the repeat's time (by the events'
// time stamps; the pair's two share one) makes the pair a repeat, and
// anything else (another key, a mouse button, the wait's end) lets the
// release go first, as it came.

namespace {

// How long a release waits for the press of its pair: the press left the
// display server with it, but a loaded machine may hand it over later.
constexpr UINT kHeldReleaseWaitMs = 150;

// The release being held back. The event is a copy, since Qt's own ends with its handler, and the
// widget is watched because it may be deleted during the wait.
struct HeldRelease {
    QPointer<QWidget> widget;
    std::unique_ptr<QKeyEvent> event;
    UINT_PTR timer = 0;
};
HeldRelease g_held;
// Set while the held release is sent again, so that OnKey lets it through instead of holding it a
// second time.
bool g_replayingRelease = false;

// The time between two repeats of a held key.
qint64 KeyRepeatIntervalMs() {
    // The rate is in repeats a second: 30 gives 33 ms. A rate of 0 or less would allow no division
    // and is taken as 40 ms.
    const int rate = QGuiApplication::styleHints()->keyboardAutoRepeatRate();
    return rate > 0 ? 1000 / rate : 40;
}

// Modifier and lock keys skip the holding: their releases become messages at once, so that other
// code sees the change of state without the wait.
bool IsModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock: return true;
    default: return false;
    }
}

// Whether the press `e` on `widget` is the second half of the held
// release's pair: the same key, at once after it.
bool CompletesHeldPair(QWidget* widget, const QKeyEvent* e) {
    if (!g_held.event || g_held.widget != widget || g_held.event->key() != e->key()) return false;
    const quint64 released = g_held.event->timestamp(), pressed = e->timestamp();
    if (released == 0 || pressed == 0) return true;  // events without time stamps: the wait decides
    // With an interval of 33 ms, a release at 1000 and a press at 1020 are one repeat, while a
    // press at 1050 is a new stroke. The first test also keeps the unsigned difference from
    // wrapping round.
    return pressed >= released && pressed - released <= static_cast<quint64>(KeyRepeatIntervalMs());
}

// Empties g_held and stops its timer before the caller does anything with the event, so a nested
// call finds nothing and the release cannot go out twice. Whoever takes the event either sends it
// or drops it.
std::unique_ptr<QKeyEvent> TakeHeldRelease(QPointer<QWidget>& widget) {
    KillTaskTimer(g_held.timer);
    g_held.timer = 0;
    widget = g_held.widget;
    g_held.widget = nullptr;
    return std::move(g_held.event);
}

}  // namespace

// Sends the held release now, as its own event to its own widget. Without a held release, or when
// the widget is gone, it does nothing, so callers need not ask first.
void DeliverHeldKeyRelease() {
    QPointer<QWidget> widget;
    const std::unique_ptr<QKeyEvent> release = TakeHeldRelease(widget);
    if (!release || !widget) return;
    g_replayingRelease = true;
    QApplication::sendEvent(widget, release.get());
    g_replayingRelease = false;
}

namespace {
// WM_HELP for the window, which passes it up to the window whose help it is.
void AskForHelp(HWND hwnd) {
    // The structure lives on this stack frame for the length of the send. The pointer's place is
    // in screen coordinates.
    CWnd* wnd = WindowFromHandle(hwnd);
    if (!wnd) return;
    HELPINFO info;
    info.iCtrlId = wnd->GetDlgCtrlID();
    info.hItemHandle = hwnd;
    const QPoint c = QCursor::pos();
    info.MousePos.x = c.x();
    info.MousePos.y = c.y();
    plat::SendMessage(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}
}  // namespace

// Turns a Qt key event into messages in this order: settle the held release, let the filters see
// the key, send WM_KEYDOWN or WM_KEYUP, then send the characters of a press. The Qt class acts in
// the default handling, through currentKey, so a window that keeps a message to itself also keeps
// the key from Qt.
void WidgetBridge::OnKey(QKeyEvent* e) {
    EventScope scope;
    const bool down = e->type() == QEvent::KeyPress;
    bool repeat = e->isAutoRepeat();
    if (!g_replayingRelease && !IsModifierKey(e->key())) {
        if (!down && !repeat) {
            // There is room for one release, so an earlier one goes out before this one takes its
            // place.
            DeliverHeldKeyRelease();
            g_held.widget = Widget();
            g_held.event.reset(e->clone());
            g_held.timer = SetTaskTimer(kHeldReleaseWaitMs, [] { DeliverHeldKeyRelease(); });
            e->accept();
            return;
        }
        if (down && CompletesHeldPair(Widget(), e)) {
            QPointer<QWidget> widget;
            TakeHeldRelease(widget);  // the pair was a repeat: its release is no WM_KEYUP
            repeat = true;
        }
    }
    // Another key's press must find the earlier key let go, so its WM_KEYUP precedes the new
    // WM_KEYDOWN. After a completed pair nothing is held and this does nothing.
    if (!g_replayingRelease) DeliverHeldKeyRelease();
    // Checked after the held release went out, because its handler may have destroyed the window.
    if (!Wnd()) {
        NativeKey(e);
        return;
    }
    // A repeat's release makes no WM_KEYUP, as a held key is let go just once; the Qt class still
    // sees it.
    if (!down && repeat) {
        NativeKey(e);
        return;
    }
    const HWND self = hwnd;
    SetInputModifiers(e->modifiers());
    const bool alt = (e->modifiers() & Qt::AltModifier) != 0;
    // A key without a code of its own is judged by its text, as long as that is an ASCII letter or
    // digit. Others keep code 0 and can still make characters.
    UINT vk = VkFromQtKey(e->key());
    if (vk == 0 && !e->text().isEmpty()) {
        const QChar c = e->text().at(0).toUpper();
        if (c.isLetterOrNumber() && c.unicode() < 128) vk = c.unicode();
    }
    // The low word is the repeat count. Bit 30 says that the key was down before and bit 31 that
    // it is being let go: a first press is 1, a repeat 0x40000001 and a release 0xC0000001.
    LPARAM lp = 1;
    if (repeat) lp |= 1 << 30;
    if (!down) lp |= static_cast<LPARAM>(3u << 30);
    const UINT type = down ? (alt ? UINT(WM_SYSKEYDOWN) : UINT(WM_KEYDOWN)) : (alt ? UINT(WM_SYSKEYUP) : UINT(WM_KEYUP));
    Msg msg{self, type, vk, lp};
    e->accept();
    // A filter that takes the press takes its characters too, since they are made further down.
    // This is how an accelerator's letter stays out of an edit.
    if (PreTranslateInput(msg)) return;
    if (!IsWindow(self)) return;
    // Lets the default handling give Qt the real event instead of an imitation. nativeKeyDone sees
    // to it that WM_KEYDOWN and WM_CHAR together hand it over once.
    currentKey = e;
    nativeKeyDone = false;
    plat::SendMessage(self, msg.message, msg.wParam, msg.lParam);
    if (!IsWindow(self)) return;
    // F1 asks for help after the key's own message, whatever the window did
    // with that: a control that takes every key answers F1 as any other.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F1) {
        currentKey = nullptr;
        AskForHelp(self);
        return;
    }
    if (down) {
        // Each character is filtered and sent by itself, so a filter can take one and let the next
        // through. The handle is checked after each send, because a character may close the
        // window.
        for (unsigned char c : CharsOf(e)) {
            Msg chr{self, alt ? UINT(WM_SYSCHAR) : UINT(WM_CHAR), c, lp};
            if (PreTranslateInput(chr) || !IsWindow(self)) continue;
            currentKey = e;
            plat::SendMessage(self, chr.message, chr.wParam, chr.lParam);
            if (!IsWindow(self)) return;
        }
    }
    currentKey = nullptr;
}

// Chooses which message of a key moves the Qt control. A press that makes characters reaches Qt at
// its WM_CHAR, another press at its WM_KEYDOWN, and a release at once. So for the letter a,
// WM_KEYDOWN does nothing here, and a window that swallows WM_CHAR stops the typing; an arrow key
// acts at WM_KEYDOWN.
void WidgetBridge::DeliverNativeKey(UINT msg, WPARAM w, LPARAM) {
    if (currentKey && !nativeKeyDone) {
        const bool isChar = msg == WM_CHAR || msg == WM_SYSCHAR;
        const bool makesChars = !CharsOf(currentKey).empty();
        if (currentKey->type() == QEvent::KeyRelease || isChar == makesChars) {
            if (isChar) {
                const auto chars = CharsOf(currentKey);
                // The handler passed on another character than the key's, for example A for a. The
                // real event would type the old one, so a press with the new character is made
                // instead.
                if (chars.empty() || chars.front() != w) goto synthesize;
            }
            nativeKeyDone = true;
            NativeKey(currentKey);
        }
        return;
    }
synthesize:
    if (msg == WM_CHAR) {
        // A character sent by the program, or changed on its way, becomes a press of its own. It
        // carries no modifiers, since the character already shows their effect, and control codes
        // get a key but no text.
        const QString text = ToQ(std::string(1, static_cast<char>(w)));
        int key = 0;
        if (w == 8) key = Qt::Key_Backspace;
        else if (w == 9) key = Qt::Key_Tab;
        else if (w == 13) key = Qt::Key_Return;
        else if (w == 27) key = Qt::Key_Escape;
        else key = QtKeyFromVk(static_cast<UINT>(text.toUpper().isEmpty() ? 0 : text.toUpper().at(0).unicode()));
        QKeyEvent synth(QEvent::KeyPress, key, Qt::NoModifier, w >= 0x20 ? text : QString());
        NativeKey(&synth);
    } else if (msg == WM_KEYDOWN || msg == WM_KEYUP) {
        const int key = QtKeyFromVk(static_cast<UINT>(w));
        if (!key) return;
        // Keys that make characters act through their WM_CHAR.
        if (msg == WM_KEYDOWN && ((w >= 'A' && w <= 'Z') || (w >= '0' && w <= '9') || w == VK_SPACE || w == VK_BACK ||
                                  w == VK_RETURN || w == VK_TAB || w == VK_ESCAPE))
            return;
        // A key message sent by the program has no Qt event, so one is made with the modifiers of
        // the latest input.
        QKeyEvent synth(msg == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease, key, InputModifiers());
        NativeKey(&synth);
    }
}

namespace {

// Whether a window of the kind takes double-clicks (its class has the class
// library's double-click style). Qt sends the second press of a double-click
// and then the double-click: a window that takes none (the slider, the
// up-down control, the progress bar) has had that press already.
bool TakesDoubleClicks(Kind kind) { return kind != Kind::Slider && kind != Kind::UpDown && kind != Kind::Progress; }

// Whether a window of the kind acts on the wheel only while it has the
// focus: the controls whose value the wheel changes. Views that scroll
// (lists, the grid, multi-line edits) scroll under the pointer.
bool TakesWheelOnlyWithFocus(Kind kind) { return kind == Kind::Slider || kind == Kind::Combo || kind == Kind::UpDown; }

}  // namespace

// Turns a Qt mouse event into a message in client coordinates. As with keys, the Qt class acts in
// the default handling, through currentMouse, so a window that handles the message alone keeps it
// from Qt.
void WidgetBridge::OnMouse(QMouseEvent* e) {
    EventScope scope;
    if (e->type() != QEvent::MouseMove) DeliverHeldKeyRelease();  // the key was let go first
    if (!Wnd()) {
        NativeMouse(e);
        return;
    }
    if (e->type() == QEvent::MouseButtonDblClick && !TakesDoubleClicks(kind)) {
        // Accepted so that Qt does not offer the double-click to the parent widget.
        e->accept();
        return;
    }
    if (auto* slider = dynamic_cast<SliderWidget*>(this); slider && slider->MissedRelease(e)) return;
    const HWND self = hwnd;
    SetInputModifiers(e->modifiers());
    QPoint local = e->position().toPoint();
    // The event comes in the input widget's coordinates, which for a scrolled area is an inner
    // widget. They are brought to the outer widget and then to the client area; DeliverNativeMouse
    // goes the same way back.
    if (InputWidget() != Widget()) local = InputWidget()->mapTo(Widget(), local);
    local -= ClientOrigin();
    UINT msg = WM_MOUSEMOVE;
    const Qt::MouseButton b = e->button();
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        msg = b == Qt::RightButton ? UINT(WM_RBUTTONDOWN) : b == Qt::MiddleButton ? UINT(WM_MBUTTONDOWN) : UINT(WM_LBUTTONDOWN);
        break;
    case QEvent::MouseButtonRelease:
        msg = b == Qt::RightButton ? UINT(WM_RBUTTONUP) : b == Qt::MiddleButton ? UINT(WM_MBUTTONUP) : UINT(WM_LBUTTONUP);
        break;
    case QEvent::MouseButtonDblClick:
        msg = b == Qt::RightButton ? UINT(WM_RBUTTONDBLCLK) : b == Qt::MiddleButton ? UINT(WM_MBUTTONDBLCLK) : UINT(WM_LBUTTONDBLCLK);
        break;
    default: break;
    }
    // The buttons held after the event, as Qt gives them: a press includes its own button and a
    // release does not.
    WPARAM flags = 0;
    if (e->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
    // A place left of or above the client area is negative, as during a capture. It is stored in
    // 16 bits, -5 as 0xFFFB, and must be read back as a signed short.
    const LPARAM lp = MAKELPARAM(static_cast<WORD>(local.x()), static_cast<WORD>(local.y()));
    Msg m{self, msg, flags, lp};
    e->accept();
    // Plain moves skip the filters and go straight to the window.
    if (msg != WM_MOUSEMOVE && PreTranslateInput(m)) return;
    if (!IsWindow(self)) return;
    // A handler may run a modal loop in which this widget gets further mouse events, so the outer
    // event is put back afterwards, but only if the window still exists.
    QMouseEvent* outer = currentMouse;
    currentMouse = e;
    plat::SendMessage(self, msg, flags, lp);
    if (IsWindow(self)) currentMouse = outer;
}

// Gives the Qt class the real event on the first default call. Any later call, or a message that
// the program sent itself, gets an event made from the message's parameters.
void WidgetBridge::DeliverNativeMouse(UINT msg, WPARAM w, LPARAM l) {
    if (currentMouse) {
        QMouseEvent* e = currentMouse;
        currentMouse = nullptr;  // once
        NativeMouse(e);
        return;
    }
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    switch (msg) {
    case WM_LBUTTONDOWN: type = QEvent::MouseButtonPress, button = Qt::LeftButton; break;
    case WM_LBUTTONUP: type = QEvent::MouseButtonRelease, button = Qt::LeftButton; break;
    case WM_LBUTTONDBLCLK: type = QEvent::MouseButtonDblClick, button = Qt::LeftButton; break;
    case WM_RBUTTONDOWN: type = QEvent::MouseButtonPress, button = Qt::RightButton; break;
    case WM_RBUTTONUP: type = QEvent::MouseButtonRelease, button = Qt::RightButton; break;
    default: break;
    }
    // Read as signed, so that places outside the client area survive, and then moved to the input
    // widget's coordinates.
    QPoint p(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
    p += ClientOrigin();
    if (InputWidget() != Widget()) p = InputWidget()->mapFrom(Widget(), p);
    Qt::MouseButtons buttons;
    if (w & MK_LBUTTON) buttons |= Qt::LeftButton;
    if (w & MK_RBUTTON) buttons |= Qt::RightButton;
    // Qt counts the pressed button among the held ones; the sender of the message may have left it
    // out of wParam.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) buttons |= button;
    QMouseEvent synth(type, QPointF(p), QPointF(InputWidget()->mapToGlobal(p)), button, buttons, InputModifiers());
    NativeMouse(&synth);
}

// The wheel as the class library's controls take it (TakesWheelOnlyWithFocus):
// a control that would change its value without the focus ignores it, and
// Qt offers it to the parent widget. Otherwise it becomes WM_MOUSEWHEEL
// (HIWORD of wParam the distance, WHEEL_DELTA a notch; lParam the pointer
// on the screen), whose default handling is the Qt class's.
void WidgetBridge::OnWheel(QWheelEvent* e) {
    EventScope scope;
    if (!Wnd()) {
        NativeWheel(e);
        return;
    }
    if (TakesWheelOnlyWithFocus(kind) && !Widget()->hasFocus()) {
        e->ignore();
        return;
    }
    const int delta = e->angleDelta().y();
    if (delta == 0) {  // a sideways wheel: Qt's own handling
        NativeWheel(e);
        return;
    }
    const HWND self = hwnd;
    SetInputModifiers(e->modifiers());
    WORD keys = 0;
    if (e->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    const QPoint screen = e->globalPosition().toPoint();
    // The distance is a signed 16-bit value in the high word: a notch towards the user, -120, is
    // stored as 0xFF88. Larger values are clamped, since cutting them off could turn the direction
    // round.
    const WPARAM wp = MAKEWPARAM(keys, static_cast<WORD>(static_cast<short>(std::clamp(delta, -32768, 32767))));
    const LPARAM lp = MAKELPARAM(static_cast<WORD>(screen.x()), static_cast<WORD>(screen.y()));
    e->accept();  // Qt's handling may ignore it, and the parent widget gets it
    Msg m{self, WM_MOUSEWHEEL, wp, lp};
    if (PreTranslateInput(m) || !IsWindow(self)) return;
    // Kept for a nested wheel event in a loop that the handler runs, as with the mouse.
    QWheelEvent* outer = currentWheel;
    currentWheel = e;
    plat::SendMessage(self, WM_MOUSEWHEEL, wp, lp);
    if (IsWindow(self)) currentWheel = outer;
}

void WidgetBridge::DeliverNativeWheel() {
    // Unlike keys and the mouse, the wheel has no imitation: WM_MOUSEWHEEL without a Qt event
    // behind it has no default effect.
    if (!currentWheel) return;
    QWheelEvent* e = currentWheel;
    currentWheel = nullptr;  // once
    NativeWheel(e);
}

void WidgetBridge::OnPaint(QPaintEvent* e) {
    EventScope scope;
    CWnd* w = Wnd();
    if (!w) {
        NativePaint(e);
        return;
    }
    const HWND self = hwnd;
    // Saved because a handler may cause another paint of this widget before it returns; the outer
    // one then goes on with its own rectangle.
    const bool outerPaint = inPaint;
    const QRect outerRect = paintRect;
    inPaint = true;
    paintRect = e->rect();
    // A generic window draws itself: Qt's frame, then the background through WM_ERASEBKGND, then
    // WM_PAINT. For the other kinds the Qt class draws in the default handling of WM_PAINT.
    if (kind == Kind::Generic) {
        NativePaint(e);  // the frame
        {
            // The inner block ends this painter before WM_PAINT, since Qt allows one active
            // painter on a widget and the paint handler opens its own.
            QPainter painter(InputWidget());
            CDC dc;
            // The origin is moved first, so the clip and the handler's drawing are both in client
            // coordinates, and the background cannot run over the frame.
            painter.translate(ClientOrigin());
            CRect client;
            w->GetClientRect(&client);
            painter.setClipRect(ToQRect(client));
            dc.AttachPainter(&painter, Widget(), client);
            plat::SendMessage(self, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0);
        }
        if (IsWindow(self)) plat::SendMessage(self, WM_PAINT, 0, 0);
    } else {
        QPaintEvent* saved = currentPaint;
        currentPaint = e;
        plat::SendMessage(self, WM_PAINT, 0, 0);
        currentPaint = saved;
    }
    inPaint = outerPaint;
    paintRect = outerRect;
}

void WidgetBridge::OnFocus(QFocusEvent* e) {
    EventScope scope;
    // A popup such as a menu or a combo box's list borrows the focus and gives it back. The
    // program gets no focus messages for that; only the Qt class is told.
    if (!Wnd() || e->reason() == Qt::PopupFocusReason) {
        NativeFocus(e);
        return;
    }
    const HWND self = hwnd;
    QFocusEvent* saved = currentFocus;
    currentFocus = e;
    if (e->type() == QEvent::FocusIn) {
        const HWND old = g_lastFocus;
        g_lastFocus = self;
        plat::SendMessage(self, WM_SETFOCUS, old.id, 0);
    } else {
        // The window that gets the focus, or 0 when it goes to none of our windows.
        CWnd* next = WndOfWidget(QApplication::focusWidget());
        plat::SendMessage(self, WM_KILLFOCUS, next ? next->m_hWnd.id : 0, 0);
    }
    if (IsWindow(self)) currentFocus = saved;
}

void WidgetBridge::OnResize() {
    CWnd* w = Wnd();
    if (!w) return;
    WindowMapChanged();
    EventScope scope;
    CRect client;
    w->GetClientRect(&client);
    // The size reported is the client area's, without frame and scroll bars. A minimized window is
    // not told apart and counts as restored.
    const WPARAM type = Widget()->isWindow() && Widget()->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    plat::SendMessage(hwnd, WM_SIZE, type, MAKELPARAM(static_cast<WORD>(client.Width()), static_cast<WORD>(client.Height())));
}

void WidgetBridge::OnMove() {
    if (!Wnd()) return;
    WindowMapChanged();
    EventScope scope;
    // For a top-level window this is the corner inside its frame on the screen, for a child its
    // place in the parent widget.
    const QPoint p = Widget()->isWindow() ? Widget()->geometry().topLeft() : Widget()->pos();
    plat::SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())));
}

void WidgetBridge::OnClose(QCloseEvent* e) {
    // Qt must not close the widget by itself. The window decides in WM_CLOSE, whose default is
    // DestroyWindow, so a handler that does not pass the message on keeps the window open.
    e->ignore();
    if (!Wnd()) return;
    EventScope scope;
    plat::SendMessage(hwnd, WM_CLOSE, 0, 0);
}

// What a message does when no handler took it. The control's kind is asked first; then input,
// paint and focus messages hand the waiting Qt event to the Qt class, and so a control works as
// usual under the program's handlers.
LRESULT WidgetBridge::DefaultProc(UINT msg, WPARAM w, LPARAM l) {
    LRESULT result = 0;
    if (KindDefault(msg, w, l, &result)) return result;
    CWnd* wnd = Wnd();
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // The messages with Alt go on as the plain ones, because the delivery makes events for
        // WM_KEYDOWN and WM_KEYUP only.
        DeliverNativeKey(msg == WM_SYSKEYDOWN ? WM_KEYDOWN : msg == WM_SYSKEYUP ? WM_KEYUP : msg, w, l);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
        DeliverNativeMouse(msg, w, l);
        return 0;
    case WM_MOUSEWHEEL:
        DeliverNativeWheel();
        return 0;
    case WM_PAINT:
        // currentPaint is set only during a paint event of a control, so a WM_PAINT sent at
        // another time draws nothing.
        if (currentPaint) NativePaint(currentPaint);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (currentFocus) NativeFocus(currentFocus);
        return 0;
    case WM_ERASEBKGND: {
        auto* g = dynamic_cast<GenericWidget*>(this);
        auto* dc = reinterpret_cast<CDC*>(w);
        // Only generic windows with a brush or a dialog's background are filled. The answer is 1
        // in either case: the background counts as done.
        if (g && dc && wnd && (g->background || g->dialogBackground)) {
            CRect client;
            wnd->GetClientRect(&client);
            if (g->dialogBackground) dc->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
            else dc->FillRect(&client, g->background);
        }
        return 1;
    }
    case WM_CLOSE:
        if (wnd) wnd->DestroyWindow();
        return 0;
    case WM_HELP:
        if (!wnd) return 0;
        // A child passes the question to its parent, so the first window on the way up with a help
        // handler answers it.
        if (wnd->GetStyle() & WS_CHILD) {
            if (CWnd* parent = wnd->GetParent()) return parent->SendMessage(WM_HELP, w, l);
            return 0;
        }
        // A top-level window without help of its own asks the main window's
        // help command, unless Shift, Ctrl or Alt is held.
        if (!(InputModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            CWnd* main = AfxGetMainWnd();
            if (main && main != wnd) main->SendMessage(WM_COMMAND, ID_HELP, 0);
        }
        return 1;
    case WM_GETDLGCODE: return 0;
    case WM_CTLCOLOREDIT:
    // These brushes mean that nobody chose a colour; ControlColors compares with them, so a change
    // here must be made there too.
    case WM_CTLCOLORLISTBOX: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CREATE: return 0;
    default: return 0;
    }
}

// --- CWnd, windowed part ------------------------------------------------------

BOOL CWnd::CreateEx(DWORD exStyle, const std::string& className, const std::string& windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* param) {
    // An object stands for one window at a time; a second creation would lose the first one's
    // handle.
    if (m_hWnd) return FALSE;
    const bool child = (style & WS_CHILD) != 0;
    QWidget* parentWidget = nullptr;
    // A child's widget goes into the parent's widget, while a popup belongs to the parent's whole
    // top-level window. A child without a parent widget cannot be made, but a popup without a
    // parent falls back on the main window.
    if (parent && parent->m_widget) parentWidget = child ? parent->m_widget : parent->m_widget->window();
    if (child && !parentWidget) return FALSE;
    if (!child && !parent) parent = AfxGetMainWnd();
    if (!child && !parentWidget && parent && parent->m_widget) parentWidget = parent->m_widget->window();
    m_hWnd = RegisterWindow(this);
    m_className = className;
    m_style = style;
    m_exStyle = exStyle;
    m_id = child ? static_cast<int>(id) : 0;
    m_parent = parent ? parent->m_hWnd : HWND_NONE;
    // The list holds owned popups as well as children, which is why GetChildren and GetDlgItemHwnd
    // look for WS_CHILD.
    if (parent) parent->m_children.push_back(m_hWnd);
    QWidget* widget = MakeWidget(this, className, style, exStyle, parentWidget);
    m_widget = widget;
    // The widget and its bridge are two bases of one object, so the way from one to the other is a
    // dynamic_cast. What MakeWidget returns must have both, as the bridge is used at once.
    m_bridge = dynamic_cast<WidgetBridge*>(widget);
    m_bridge->hwnd = m_hWnd;
    if (!child) {
        // Top-level windows start with the standard dialog font, made once for all of them. A
        // child notes its parent's font; its widget takes the font over by Qt's own inheritance.
        static CFont guiFont;
        if (!guiFont.IsCreated()) {
            const LOGFONT lf = PointFont(8, "MS Sans Serif");
            guiFont.CreateFontIndirect(&lf);
        }
        widget->setFont(MakeQFont(guiFont.GetLogFontRef()));
    } else if (parent->m_font) {
        m_font = parent->m_font;
    }
    const CRect r(rect);
    if (!child && r.left == CW_USEDEFAULT) SizeWindow(r.Width(), r.Height());  // placed by the window manager
    else MoveWindow(r.left, r.top, r.Width(), r.Height(), FALSE);
    {
        // The first text is not a change by the user, so the parent gets no notification for it.
        ++m_bridge->quiet;
        SetWindowText(windowName);
        --m_bridge->quiet;
    }
    if (style & WS_DISABLED) widget->setEnabled(false);
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.parent = parent;
    cs.id = id;
    cs.x = r.left, cs.y = r.top, cs.cx = r.Width(), cs.cy = r.Height();
    cs.style = style;
    cs.lpszName = windowName.c_str();
    cs.lpszClass = className.c_str();
    cs.dwExStyle = exStyle;
    // The WM_CREATE handler may destroy the window and even delete this object, so the check needs
    // a handle on the stack before a member is read again.
    const HWND self = m_hWnd;
    const LRESULT created = SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (!IsWindow(self)) return FALSE;
    // The answer -1 refuses the creation, and DestroyWindow takes back what was set up above.
    if (created == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (style & WS_VISIBLE) ShowWindow(SW_SHOW);
    else widget->setVisible(false);
    return TRUE;
}

BOOL CWnd::Create(const std::string& className, const std::string& windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id) {
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    // The id is looked for among the parent's direct children, so a control inside a nested dialog
    // must be asked for there.
    const HWND h = parent->GetDlgItemHwnd(static_cast<int>(id));
    return h ? SubclassWindow(h) : FALSE;
}

// Moves an existing window from one object to another: widget, bridge, styles, font and children
// go over, and the handle then names the new object. An object that already has a window refuses.
// WM_CREATE is not sent again; PreSubclassWindow is the place to set things up.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    CWnd* old = WindowFromHandle(hwnd);
    if (!old || old == this || m_hWnd) return FALSE;
    m_widget = old->m_widget;
    m_bridge = old->m_bridge;
    m_className = old->m_className;
    m_style = old->m_style;
    m_exStyle = old->m_exStyle;
    m_id = old->m_id;
    m_font = old->m_font;
    m_parent = old->m_parent;
    m_children = std::move(old->m_children);
    m_dlgBaseUnits = old->m_dlgBaseUnits;
    // The old object must let go of everything, or two objects would act on the same widget.
    old->m_widget = nullptr;
    old->m_bridge = nullptr;
    old->m_children.clear();
    old->m_hWnd = HWND_NONE;
    // The handle stays: timers, buddies and records that hold it keep working.
    m_hWnd = hwnd;
    RebindWindow(hwnd, this);
    PreSubclassWindow();
    return TRUE;
}

// For a window without WS_CHILD this is its owner. A parent that no longer exists gives nullptr,
// because the handle is looked up anew.
CWnd* CWnd::GetParent() const { return WindowFromHandle(m_parent); }

CWnd* CWnd::GetTopLevelParent() const {
    const CWnd* w = this;
    while (w && (w->m_style & WS_CHILD) && w->GetParent()) w = w->GetParent();
    return const_cast<CWnd*>(w);
}

HWND CWnd::GetDlgItemHwnd(int id) const {
    // Looks at direct children only; with equal ids the first in the list wins.
    for (HWND h : m_children) {
        CWnd* c = WindowFromHandle(h);
        if (c && (c->m_style & WS_CHILD) && c->m_id == id) return h;
    }
    return HWND_NONE;
}

CWnd* CWnd::GetDlgItem(int id) const { return WindowFromHandle(GetDlgItemHwnd(id)); }

int CWnd::SetDlgCtrlID(int id) {
    const int old = m_id;
    m_id = id;
    return old;
}

// Returns a copy, so a loop over it is not upset when the list changes. The pointers in it are not
// renewed, though: a child destroyed during the loop leaves a stale one.
std::vector<CWnd*> CWnd::GetChildren() const {
    std::vector<CWnd*> out;
    for (HWND h : m_children)
        if (CWnd* c = WindowFromHandle(h); c && (c->m_style & WS_CHILD)) out.push_back(c);
    return out;
}

CWnd* CWnd::GetWindow(UINT cmd) const {
    if (cmd == GW_CHILD) {
        auto kids = GetChildren();
        return kids.empty() ? nullptr : kids.front();
    }
    if (cmd == GW_OWNER) return (m_style & WS_CHILD) ? nullptr : GetParent();
    CWnd* parent = GetParent();
    if (!parent) return nullptr;
    auto siblings = parent->GetChildren();
    // The siblings are the parent's child windows in the order of its list. An owned popup is not
    // among them and gets nullptr.
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end()) return nullptr;
    switch (cmd) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

namespace {
// Tells whether tabbing goes into the window: either it is marked as a control parent, or it is a
// dialog template's child window with DS_CONTROL.
bool IsControlParent(CWnd* w) {
    return (w->GetExStyle() & WS_EX_CONTROLPARENT) || ((w->GetStyle() & DS_CONTROL) && (w->GetStyle() & WS_CHILD) && w->GetClassName() == "#dialog");
}
void CollectTabItems(const CWnd* parent, std::vector<CWnd*>& out) {
    for (CWnd* c : parent->GetChildren()) {
        // A hidden or disabled container is left out with all its contents. A container that is
        // entered is no tab stop itself; its controls stand in its place.
        if (!c->IsWindowVisible() || !c->IsWindowEnabled()) continue;
        if (IsControlParent(c)) CollectTabItems(c, out);
        else if (c->GetStyle() & WS_TABSTOP) out.push_back(c);
    }
}
}  // namespace

CWnd* CWnd::GetNextDlgTabItem(CWnd* from, BOOL previous) const {
    std::vector<CWnd*> items;
    CollectTabItems(this, items);
    if (items.empty()) return nullptr;
    auto it = std::find(items.begin(), items.end(), from);
    // No starting point, or one that is no tab stop at present, begins at the near end: the first
    // item going forward, the last going back.
    if (it == items.end()) return previous ? items.back() : items.front();
    const long n = static_cast<long>(items.size());
    const long i = it - items.begin();
    // Goes round at both ends. Adding n is needed because the remainder of -1 is -1: with three
    // items, one step back from 0 gives (-1 + 3) % 3 = 2.
    return items[static_cast<size_t>(((previous ? i - 1 : i + 1) % n + n) % n)];
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* from, BOOL previous) const {
    if (!from) return nullptr;
    CWnd* parent = from->GetParent();
    if (!parent) return nullptr;
    auto siblings = parent->GetChildren();
    auto it = std::find(siblings.begin(), siblings.end(), from);
    if (it == siblings.end()) return nullptr;
    // The group: from the nearest WS_GROUP control at or before `from` to the next one.
    auto start = it;
    while (start != siblings.begin() && !((*start)->GetStyle() & WS_GROUP)) --start;
    auto end = it + 1;
    while (end != siblings.end() && !((*end)->GetStyle() & WS_GROUP)) ++end;
    std::vector<CWnd*> group(start, end);
    const long n = static_cast<long>(group.size());
    long i = std::find(group.begin(), group.end(), from) - group.begin();
    // At most n steps, so the search comes round to the starting control and ends even when all
    // others are hidden or disabled.
    for (long step = 0; step < n; ++step) {
        i = ((previous ? i - 1 : i + 1) % n + n) % n;
        if (group[static_cast<size_t>(i)]->IsWindowVisible() && group[static_cast<size_t>(i)]->IsWindowEnabled())
            return group[static_cast<size_t>(i)];
    }
    return from;
}

BOOL CWnd::IsChild(const CWnd* wnd) const {
    for (const CWnd* w = wnd ? wnd->GetParent() : nullptr; w; w = w->GetParent()) {
        if (w == this) return TRUE;
        if (!(w->m_style & WS_CHILD)) break;
    }
    return FALSE;
}

void CWnd::SetWindowText(const std::string& text) {
    if (m_bridge) m_bridge->SetText(text);
}

std::string CWnd::GetWindowText() const { return m_bridge ? m_bridge->GetText() : std::string(); }
std::string CWnd::GetWindowPath() const { return m_bridge ? m_bridge->GetPath() : std::string(); }

int CWnd::GetWindowText(char* buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    const std::string t = GetWindowText();
    // The size counts the closing 0: a buffer of 4 gets hel from hello, and 3 is returned.
    const int n = std::min<int>(size - 1, static_cast<int>(t.size()));
    std::copy(t.begin(), t.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

void CWnd::SetDlgItemText(int id, const std::string& text) {
    if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

std::string CWnd::GetDlgItemText(int id) const {
    CWnd* c = GetDlgItem(id);
    return c ? c->GetWindowText() : std::string();
}

int CWnd::GetDlgItemText(int id, std::string& text) const {
    text = GetDlgItemText(id);
    return static_cast<int>(text.size());
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    // The same bits read in two ways: 0xFFFFFFFF becomes -1 when signed and 4294967295 otherwise.
    SetDlgItemText(id, isSigned ? Format("%d", static_cast<int>(value)) : Format("%u", value));
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    const std::string t = Trim(GetDlgItemText(id));
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // The whole trimmed text must be a number: 12a fails, and so does -3 when unsigned. A failure
    // returns 0, which only translated tells apart from a real 0.
    const bool ok = !t.empty() && end && *end == 0 && (isSigned || v >= 0);
    if (translated) *translated = ok ? TRUE : FALSE;
    return ok ? static_cast<UINT>(v) : 0;
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT msg, WPARAM wParam, LPARAM lParam) const {
    return plat::SendMessage(GetDlgItemHwnd(id), msg, wParam, lParam);
}

BOOL CWnd::EnableWindow(BOOL enable) {
    // Returns whether the window was disabled before, not whether the call worked. The state is
    // the window's own: a control in a disabled dialog still counts as enabled, although Qt gives
    // it no input.
    const BOOL wasDisabled = (m_style & WS_DISABLED) ? TRUE : FALSE;
    if (enable) m_style &= ~WS_DISABLED;
    else m_style |= WS_DISABLED;
    if (m_widget) m_widget->setEnabled(enable != FALSE);
    WindowMapChanged();
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_hWnd && !(m_style & WS_DISABLED); }

BOOL CWnd::ShowWindow(int cmd) {
    if (!m_widget) return FALSE;
    WindowMapChanged();
    // Asks for the widget's own state, so a control in a dialog not yet shown counts as visible.
    const BOOL was = !m_widget->isHidden();
    if (cmd == SW_HIDE) {
        m_style &= ~WS_VISIBLE;
        ForgetShowWithOwner(m_widget);
        m_widget->hide();
        return was;
    }
    // Noted before the early return below, so the style says visible even when the widget is not
    // shown by this call.
    m_style |= WS_VISIBLE;
    if (!(m_style & WS_CHILD) && ShowsWithItsOwner(m_widget)) return was;
    if (!(m_style & WS_CHILD)) {
        const bool activate = cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && cmd != SW_SHOWMINNOACTIVE;
        // The attribute stays on the widget, so it is set anew for each showing; otherwise one
        // showing without activation would affect the later ones.
        m_widget->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
        if (cmd == SW_SHOWMAXIMIZED) m_widget->showMaximized();
        else if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) m_widget->showMinimized();
        else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) m_widget->showNormal();
        else m_widget->show();
        if (activate) {
            m_widget->raise();
            m_widget->activateWindow();
        }
    } else {
        m_widget->show();
    }
    return was;
}

// Needs every window above to be shown as well. GetStyle's WS_VISIBLE is the window's own state,
// so the two can differ for a child of a hidden dialog.
BOOL CWnd::IsWindowVisible() const { return m_widget && m_widget->isVisible(); }
BOOL CWnd::IsIconic() const { return m_widget && m_widget->isMinimized(); }
BOOL CWnd::IsZoomed() const { return m_widget && m_widget->isMaximized(); }

DWORD CWnd::GetStyle() const {
    DWORD s = m_style;
    if (m_widget) {
        if (m_widget->isHidden()) s &= ~WS_VISIBLE;
        else s |= WS_VISIBLE;
    }
    return s;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    // Only the disabled and the visible bit have an effect on the widget here; the others are
    // recorded for those who read the style. Visibility goes straight to the widget, without
    // ShowWindow's raising and activating.
    const DWORD old = m_style;
    m_style = (m_style & ~remove) | add;
    if ((old ^ m_style) & WS_DISABLED) EnableWindow(!(m_style & WS_DISABLED));
    if (((old ^ m_style) & WS_VISIBLE) && m_widget) m_widget->setVisible((m_style & WS_VISIBLE) != 0);
    return old != m_style;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    const DWORD old = m_exStyle;
    m_exStyle = (m_exStyle & ~remove) | add;
    if (m_widget && m_widget->isWindow() && ((old ^ m_exStyle) & (WS_EX_TOPMOST | WS_EX_CONTEXTHELP))) {
        // Changing a window's flags hides it in Qt: show it again.
        const bool shown = m_widget->isVisible();
        m_widget->setWindowFlag(Qt::WindowStaysOnTopHint, (m_exStyle & WS_EX_TOPMOST) != 0);
        m_widget->setWindowFlag(Qt::WindowContextHelpButtonHint, (m_exStyle & WS_EX_CONTEXTHELP) != 0);
        if (shown) m_widget->show();
    }
    return old != m_exStyle;
}

namespace {
// How far the parent's client area lies inside its widget. Qt places a child from the widget's
// corner, the program from the client area's.
QPoint ParentClientOrigin(const CWnd* w) {
    CWnd* parent = w->GetParent();
    WidgetBridge* b = BridgeOf(parent);
    return b ? b->ClientOrigin() : QPoint();
}
}  // namespace

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    if (!m_widget) return;
    WindowMapChanged();
    if (m_widget->isWindow()) {
        m_widget->move(x, y);  // a place of the program's: the window manager keeps it
        SizeWindow(width, height);
    } else {
        width = std::max(0, width);
        // As in Windows, a combo box's given height includes its dropped list, so the closed
        // control takes the height that Qt proposes.
        height = m_bridge && m_bridge->kind == Kind::Combo ? m_widget->sizeHint().height() : std::max(0, height);
        m_widget->setGeometry(QRect(QPoint(x, y) + ParentClientOrigin(this), QSize(width, height)));
    }
    if (repaint) m_widget->update();
}

// The window's outer size, where it stands: a top-level window that the
// program never placed stays where the window manager puts it.
void CWnd::SizeWindow(int width, int height) {
    // A child goes through MoveWindow with its present place, so the rules for its size, such as
    // the combo box's height, hold here too.
    if (!m_widget->isWindow()) {
        CRect r;
        GetWindowRect(&r);
        if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
        MoveWindow(r.left, r.top, width, height, FALSE);
        return;
    }
    // The size wanted includes the border, while Qt's resize counts without it. A frame of 210 x
    // 240 round 200 x 200 makes the border 10 and 40, so a width of 300 asks for 290.
    const QRect frame = m_widget->frameGeometry();
    const QRect inner = m_widget->geometry();
    // A window not shown yet may report a frame smaller than itself: no border then.
    const int fw = std::max(0, frame.width() - inner.width());
    const int fh = std::max(0, frame.height() - inner.height());
    const QSize size(std::max(0, width - fw), std::max(0, height - fh));
    // A window that the user cannot resize (a dialog's fixed size) takes the
    // size the program gives it all the same.
    if (m_widget->minimumSize() == m_widget->maximumSize()) m_widget->setFixedSize(size);
    else m_widget->resize(size);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!m_widget) return FALSE;
    // Starts from the present rectangle, so that each part excluded by SWP_NOMOVE or SWP_NOSIZE
    // keeps its value. For a child it is brought into the parent's client coordinates, which
    // MoveWindow expects.
    CRect r;
    GetWindowRect(&r);
    if (m_style & WS_CHILD)
        if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
    if (!(flags & SWP_NOMOVE)) r.MoveToXY(x, y);
    if (!(flags & SWP_NOSIZE)) r = CRect(r.left, r.top, r.left + cx, r.top + cy);
    if (!(flags & SWP_NOMOVE)) MoveWindow(r.left, r.top, r.Width(), r.Height(), !(flags & SWP_NOREDRAW));
    else if (!(flags & SWP_NOSIZE)) {
        WindowMapChanged();
        SizeWindow(r.Width(), r.Height());  // the place is left as it is
        if (!(flags & SWP_NOREDRAW)) m_widget->update();
    }
    // No window to insert after means the top of the order; with another one the order stays as it
    // is.
    if (!(flags & SWP_NOZORDER) && insertAfter == nullptr) m_widget->raise();
    if (flags & SWP_SHOWWINDOW) ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    return TRUE;
}

void CWnd::GetWindowRect(LPRECT rect) const {
    if (!rect) return;
    if (!m_widget) {
        *rect = CRect();
        return;
    }
    // A top-level window counts with its title and border. A child's corner is turned into screen
    // coordinates, so both answers are on the screen.
    if (m_widget->isWindow()) *rect = FromQRect(m_widget->frameGeometry());
    else *rect = FromQRect(QRect(m_widget->mapToGlobal(QPoint(0, 0)), m_widget->size()));
}

void CWnd::GetClientRect(LPRECT rect) const {
    if (!rect) return;
    *rect = CRect();
    if (!m_widget) return;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_widget)) {
        int h = area->viewport()->height();
        // Qt keeps the column header outside the viewport, but to the program it is part of the
        // list's client area.
        if (auto* list = dynamic_cast<ListViewWidget*>(m_bridge)) h += list->HeaderHeight();
        *rect = CRect(0, 0, area->viewport()->width(), h);
    } else if (m_bridge && m_bridge->kind == Kind::Generic) {
        const QRect c = static_cast<QFrame*>(m_widget)->contentsRect();
        *rect = CRect(0, 0, c.width(), c.height());
    } else {
        *rect = CRect(0, 0, m_widget->width(), m_widget->height());
    }
}

void CWnd::ClientToScreen(LPPOINT p) const {
    if (!p || !m_widget) return;
    // Client coordinates are moved to the widget's before Qt maps them; ScreenToClient takes the
    // same offset off again.
    const QPoint g = m_widget->mapToGlobal(QPoint(p->x, p->y) + m_bridge->ClientOrigin());
    p->x = g.x(), p->y = g.y();
}

void CWnd::ClientToScreen(LPRECT r) const {
    if (!r) return;
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *r = CRect(a.x, a.y, b.x, b.y);
}

void CWnd::ScreenToClient(LPPOINT p) const {
    if (!p || !m_widget) return;
    const QPoint l = m_widget->mapFromGlobal(QPoint(p->x, p->y)) - m_bridge->ClientOrigin();
    p->x = l.x(), p->y = l.y();
}

void CWnd::ScreenToClient(LPRECT r) const {
    if (!r) return;
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *r = CRect(a.x, a.y, b.x, b.y);
}

void CWnd::MapDialogRect(LPRECT rect) const {
    if (!rect) return;
    CSize base = m_dlgBaseUnits;
    // A window not made from a template has no units of its own and uses those of the standard
    // dialog font.
    if (base.cx == 0) base = GetDialogBaseUnits(PointFont(8, "MS Sans Serif"));
    // Four horizontal units make an average character's width and eight vertical ones its height.
    // With a base of 6 x 13, a width of 50 is 75 pixels and a height of 14 is 22.75, rounded to
    // 23.
    auto mx = [&](long v) { return static_cast<long>(std::lround(static_cast<double>(v) * base.cx / 4)); };
    auto my = [&](long v) { return static_cast<long>(std::lround(static_cast<double>(v) * base.cy / 8)); };
    *rect = CRect(mx(rect->left), my(rect->top), mx(rect->right), my(rect->bottom));
}

// The outer size a window will have once shown. Before that Qt reports no border, so the border of
// a window already framed is borrowed: 300 x 200 beside one of 400 x 300 with a frame of 410 x 330
// gives 310 x 230. A known border, or a frameless window, is left as it is.
QSize ExpectedFrameSize(const QWidget* window, const QWidget* framed) {
    const QSize frame = window->frameGeometry().size();
    if (frame != window->size() || (window->windowFlags() & Qt::FramelessWindowHint) || !framed || framed == window)
        return frame;
    return frame + framed->frameGeometry().size() - framed->size();
}

CRect CentredOnWorkArea(const CRect& window, const CRect& area, const CRect& work) {
    CRect centred(CPoint(area.CenterPoint().x - window.Width() / 2, area.CenterPoint().y - window.Height() / 2),
                  window.Size());
    // The right and bottom edges are corrected before the left and top, so a window too large for
    // the screen keeps its title in view. In a work area from 0 to 1000, a width of 1200 goes from
    // -100 to -200 and ends at 0.
    if (centred.right > work.right) centred.OffsetRect(work.right - centred.right, 0);
    if (centred.bottom > work.bottom) centred.OffsetRect(0, work.bottom - centred.bottom);
    if (centred.left < work.left) centred.OffsetRect(work.left - centred.left, 0);
    if (centred.top < work.top) centred.OffsetRect(0, work.top - centred.top);
    return centred;
}

// Centres a Qt window over its visible owner, or else on the work area of the screen concerned.
// Without a screen it stays where it is.
void PlaceCentred(QWidget* window, const QWidget* owner) {
    const QScreen* screen = owner ? owner->screen() : window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const CRect work = FromQRect(screen->availableGeometry());
    const bool overOwner = owner && owner->isVisible();
    const CRect area = overOwner ? FromQRect(owner->frameGeometry()) : work;
    const QSize frame = ExpectedFrameSize(window, overOwner ? owner : nullptr);
    const CRect place = CentredOnWorkArea(CRect(CPoint(0, 0), CSize(frame.width(), frame.height())), area, work);
    window->move(place.left, place.top);
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    if (!m_widget) return;
    CRect me;
    GetWindowRect(&me);
    CRect area;
    if (m_style & WS_CHILD) {
        CWnd* parent = GetParent();
        if (!parent) return;
        parent->GetClientRect(&area);
        parent->ClientToScreen(&area);
    } else {
        CWnd* owner = alternateOwner ? alternateOwner : GetParent();
        QScreen* screen = m_widget->screen() ? m_widget->screen() : QGuiApplication::primaryScreen();
        const CRect work = screen ? FromQRect(screen->availableGeometry()) : CRect(0, 0, 1024, 768);
        // A hidden or minimized owner has no useful place on the screen, so the work area is taken
        // instead.
        const bool overOwner = owner && owner->IsWindowVisible() && !owner->IsIconic();
        if (overOwner) owner->GetTopLevelParent()->GetWindowRect(&area);
        else area = work;
        CWnd* framed = overOwner ? owner->GetTopLevelParent() : AfxGetMainWnd();
        // The expected border serves only to find the place; the size passed on is the window's
        // own, or the window would grow with each centring.
        const QSize frame = ExpectedFrameSize(m_widget, framed && framed->HasWidget() ? framed->GetWidget()->window() : nullptr);
        const CRect centred = CentredOnWorkArea(CRect(me.TopLeft(), CSize(frame.width(), frame.height())), area, work);
        MoveWindow(centred.left, centred.top, me.Width(), me.Height(), FALSE);
        return;
    }
    // A child is centred in the parent's client area on the screen and is not held within the work
    // area. MoveWindow wants the parent's coordinates, hence the conversion after it.
    CRect centred(CPoint(area.CenterPoint().x - me.Width() / 2, area.CenterPoint().y - me.Height() / 2), me.Size());
    GetParent()->ScreenToClient(&centred);
    MoveWindow(centred.left, centred.top, centred.Width(), centred.Height(), FALSE);
}

// The point is in this window's client coordinates. The first visible child in list order wins
// where two overlap, and a point outside them all gives nullptr.
CWnd* CWnd::ChildWindowFromPoint(POINT p) const {
    for (CWnd* c : GetChildren()) {
        CRect r;
        c->GetWindowRect(&r);
        ScreenToClient(&r);
        if (c->IsWindowVisible() && r.PtInRect(p)) return c;
    }
    return nullptr;
}

void CWnd::Invalidate(BOOL erase) {
    if (!IsGuiThread()) {
        // Another thread (an animation) asks for a repaint: the GUI thread does it.
        const HWND self = m_hWnd;
        PostTask([self, erase] {
            if (CWnd* w = WindowFromHandle(self)) w->Invalidate(erase);
        });
        return;
    }
    if (m_widget) {
        m_widget->update();
        // Updating a scrolled area does not reach its viewport, where the content is drawn, so
        // that is asked for a repaint as well.
        if (m_bridge && m_bridge->InputWidget() != m_widget) m_bridge->InputWidget()->update();
    }
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
    if (!m_widget) return;
    // From another thread the whole window is repainted: Invalidate passes the request on without
    // the rectangle.
    if (!rect || !IsGuiThread()) {
        Invalidate(erase);
        return;
    }
    m_widget->update(ToQRect(*rect).translated(m_bridge->ClientOrigin()));
}

void CWnd::UpdateWindow() {
    // Paints before it returns, so a handler that draws the window runs inside this call; update()
    // would wait for the loop.
    if (m_widget && m_widget->isVisible()) m_widget->repaint();
}

BOOL CWnd::RedrawWindow(LPCRECT rect, void*, UINT flags) {
    if (!m_widget) return FALSE;
    // The areas are marked before the immediate paint, so one call can do both.
    if (flags & (RDW_INVALIDATE | RDW_ERASE)) InvalidateRect(rect, TRUE);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow();
    return TRUE;
}

void CWnd::SetRedraw(BOOL redraw) {
    if (m_widget) m_widget->setUpdatesEnabled(redraw != FALSE);
}

// The context is made on the heap and must go back through ReleaseDC, which deletes it.
CDC* CWnd::GetDC() { return new CClientDC(this); }

int CWnd::ReleaseDC(CDC* dc) {
    delete dc;
    return 1;
}

CWnd* CWnd::SetFocus() {
    CWnd* old = GetFocus();
    if (m_widget) m_widget->setFocus(Qt::OtherFocusReason);
    return old;
}

CWnd* CWnd::GetFocus() {
    QWidget* f = QApplication::focusWidget();
    // While the application is in the background Qt may report no focus widget; the active window
    // then still knows which one it keeps.
    if (!f && QApplication::activeWindow()) f = QApplication::activeWindow()->focusWidget();
    return WndOfWidget(f);
}

CWnd* CWnd::GetActiveWindow() { return WndOfWidget(QApplication::activeWindow()); }

BOOL CWnd::SetForegroundWindow() {
    if (!m_widget) return FALSE;
    m_widget->window()->raise();
    m_widget->window()->activateWindow();
    return TRUE;
}

void CWnd::BringWindowToTop() {
    if (m_widget) m_widget->raise();
}

CWnd* CWnd::SetCapture() {
    CWnd* old = GetCapture();
    if (m_widget) m_widget->grabMouse();
    return old;
}

CWnd* CWnd::GetCapture() { return WndOfWidget(QWidget::mouseGrabber()); }

BOOL ReleaseCapture() {
    QWidget* grabber = QWidget::mouseGrabber();
    if (!grabber) return FALSE;
    CWnd* w = WndOfWidget(grabber);
    // Released before the message is sent, so the handler finds the capture gone and can take it
    // anew. The window was looked up beforehand, from the grabbing widget.
    grabber->releaseMouse();
    if (w) w->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    // Only the pointer is kept, and children created later copy it, so the font object must live
    // as long as these windows use it.
    m_font = font;
    if (!m_widget || !font || !font->IsCreated()) return;
    const QFont f = MakeQFont(font->GetLogFontRef());
    m_widget->setFont(f);
    // A combo box's dropped list is a widget of its own and is given the font separately.
    if (auto* combo = qobject_cast<QComboBox*>(m_widget)) combo->view()->setFont(f);
    if (redraw) m_widget->update();
}

CFont* CWnd::GetFont() const { return m_font; }

namespace {
// Only scrolled areas have standard bars here. For other widgets the answer is nullptr, and the
// callers report 0 or FALSE.
QScrollBar* BarOf(QWidget* w, int bar) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    if (!area) return nullptr;
    return bar == SB_VERT ? area->verticalScrollBar() : area->horizontalScrollBar();
}
}  // namespace

int CWnd::GetScrollPos(int bar) const {
    if (m_bridge) m_bridge->SyncScrollBars();
    QScrollBar* b = BarOf(m_widget, bar);
    return b ? b->value() : 0;
}

int CWnd::SetScrollPos(int bar, int pos, BOOL) {
    if (m_bridge) m_bridge->SyncScrollBars();
    QScrollBar* b = BarOf(m_widget, bar);
    if (!b) return 0;
    const int old = b->value();
    // Qt holds the value within the bar's range, so a position beyond the end scrolls to the end.
    b->setValue(pos);
    return old;
}

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT) const {
    if (m_bridge) m_bridge->SyncScrollBars();
    QScrollBar* b = BarOf(m_widget, bar);
    if (!b || !info) return FALSE;
    info->nMin = b->minimum();
    // Qt's maximum is the last position; the Windows one is the last line of the content. With a
    // maximum of 80 and a page of 20, nMax is 99, and nMax - nPage + 1 gives 80 again.
    info->nMax = b->maximum() + b->pageStep() - 1;
    info->nPage = static_cast<UINT>(b->pageStep());
    info->nPos = b->value();
    info->nTrackPos = b->sliderPosition();
    return TRUE;
}

int CWnd::GetScrollLimit(int bar) const {
    if (m_bridge) m_bridge->SyncScrollBars();
    QScrollBar* b = BarOf(m_widget, bar);
    return b ? b->maximum() : 0;
}

int CWnd::MessageBox(const std::string& text, const std::string& caption, UINT type) {
    return plat::MessageBox(m_hWnd, text, caption.empty() ? GetAppTitle() : caption, type);
}

BOOL CWnd::SetMenu(CMenu* menu) {
    m_menu = menu;
    DrawMenuBar();
    return TRUE;
}

// What an HDROP points to: the dropped files' paths in the file system's encoding. It belongs to
// whoever handles WM_DROPFILES, who frees it by DragFinish.
struct DropFiles {
    std::vector<std::string> paths;
};

void CWnd::DragAcceptFiles(BOOL accept) {
    // Both the style bit and Qt's setting are needed: Qt sends drag events only to widgets that
    // accept drops, and the bridge then checks the bit.
    if (accept) m_exStyle |= WS_EX_ACCEPTFILES;
    else m_exStyle &= ~WS_EX_ACCEPTFILES;
    if (m_widget) m_widget->setAcceptDrops(accept != FALSE);
}

UINT DragQueryFile(HDROP drop, UINT index, std::string* path) {
    if (!drop) return 0;
    // This index asks for the number of files. Otherwise the answer is the path's length in bytes,
    // and 0 for an index past the end.
    if (index == 0xFFFFFFFF) return static_cast<UINT>(drop->paths.size());
    if (index >= drop->paths.size()) return 0;
    if (path) *path = drop->paths[index];
    return static_cast<UINT>(drop->paths[index].size());
}

void DragFinish(HDROP drop) { delete drop; }

bool WidgetBridge::OnDrop(QDropEvent* e) {
    CWnd* w = Wnd();
    if (!w || !(w->GetExStyle() & WS_EX_ACCEPTFILES) || !e->mimeData()->hasUrls()) return false;
    // URLs that are not local files are skipped, so the list may be empty and a handler must ask
    // for the count.
    auto* drop = new DropFiles;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) drop->paths.push_back(PathFromQ(url.toLocalFile()));
    e->acceptProposedAction();
    EventScope scope;
    const HWND self = hwnd;
    // Posted instead of sent, so the drop ends for Qt before the program starts work on the files.
    // The list goes with the message; if it cannot be posted, nobody else would free it.
    if (!plat::PostMessage(self, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) delete drop;
    return true;
}

// Registers nothing: the answer is a name that describes the class. It holds the brush as a
// pointer, so the brush must still exist when a window is made from the name.
std::string AfxRegisterWndClass(UINT, int cursor, HBRUSH background, int) {
    // The class name carries the background brush and the cursor; MakeWidget reads them.
    return Format("#class:%p:%d", static_cast<void*>(background), cursor);
}

}  // namespace plat
