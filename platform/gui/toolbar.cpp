/*
 * Wraps a QToolBar in a child window and turns a tool bar resource into actions that post
 * WM_COMMAND to the parent. CreateEx has to succeed before LoadToolBar, which fills both the
 * QToolBar and m_items. The index-based methods work on m_items, where separators hold a place as
 * null entries. OnUpdateCmdUI later copies the command states onto the actions, and OnDestroy
 * drops the pointers before the window goes.
 */
#include "platform/gui/toolbar.h"

#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QToolBar>

#include "platform/gui/app_resources.h"
#include "platform/gui/bridge.h"
#include "platform/gui/docview.h"
#include "platform/gui/frame.h"
#include "platform/gui/gdi.h"

namespace plat {

namespace {

// Tool bar bitmaps use light gray (192, 192, 192) as the button face:
// it becomes transparent so that the button shows through.
QPixmap ButtonImage(const QImage& strip, int index, int width, int height) {
    // Button 2 of a strip with 16-pixel buttons is cut from x = 32. The conversion adds the alpha
    // channel that lets the 0 written below mean transparent rather than black; the mask there
    // ignores alpha when comparing colours.
    QImage face = strip.copy(index * width, 0, width, height).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if ((face.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0) face.setPixel(x, y, 0);
    return QPixmap::fromImage(face);
}

}  // namespace

// Without a '\n', find gives npos and the whole string is returned. "Open a file\nOpen" gives the
// prompt "Open a file" and the tool tip "Open".
std::string CommandPrompt(UINT id) {
    const std::string text = LoadStringResource(id);
    return text.substr(0, text.find('\n'));
}

std::string CommandToolTip(UINT id) {
    const std::string text = LoadStringResource(id);
    const size_t nl = text.find('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

CToolBar::CToolBar() = default;

CToolBar::~CToolBar() { DestroyWindow(); }

BOOL CToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, UINT id) {
    if (!parent || m_hWnd) return FALSE;
    m_barStyle = style & CBRS_ALL;
    const std::string cls = AfxRegisterWndClass(0, IDC_ARROW, GetSysColorBrush(COLOR_BTNFACE));
    if (!CWnd::CreateEx(0, cls, "", (style & ~CBRS_ALL) | WS_CHILD, CRect(), parent, id)) return FALSE;
    m_bar = new QToolBar(GetWidget());
    m_bar->setMovable((style & CBRS_GRIPPER) != 0);
    m_bar->setFloatable(false);
    m_bar->show();
    // Registration comes after the QToolBar is made, because BarHeight returns 0 until then.
    if (auto* frame = dynamic_cast<CFrameWnd*>(parent)) frame->AddControlBar(this);
    return TRUE;
}

int CToolBar::BarHeight() const { return m_bar ? m_bar->sizeHint().height() : 0; }

BOOL CToolBar::LoadToolBar(UINT resourceId) {
    const ToolBarTemplate* bar = FindToolBarTemplate(resourceId);
    CBitmap bitmap;
    // These checks come before anything is cleared, so a failed load leaves the existing buttons
    // in place.
    if (!m_bar || !bar || !bitmap.LoadBitmap(resourceId) || !bitmap.Image()) return FALSE;
    const QImage& strip = *bitmap.Image();
    m_bar->clear();
    m_items.clear();
    m_bar->setIconSize(QSize(bar->width, bar->height));
    int image = 0;
    // The parent's handle is captured by value for the button handlers, so they keep posting to
    // the window that was the parent at load time.
    const HWND owner = GetParent() ? GetParent()->m_hWnd : HWND_NONE;
    for (UINT id : bar->items) {
        if (id == 0) {
            m_bar->addSeparator();
            m_items.push_back(nullptr);
            continue;
        }
        auto* action = new QAction(m_bar);
        // The image index advances for buttons but not for separators. Items A, 0, B use images 0
        // and 1, while B sits at index 2 in m_items.
        action->setIcon(QIcon(ButtonImage(strip, image++, bar->width, bar->height)));
        SetActionCommand(action, id);
        const std::string tip = CommandToolTip(id);
        // The flag is read during loading, so SetBarStyle must be called before LoadToolBar to
        // affect these buttons.
        if (m_barStyle & CBRS_TOOLTIPS) action->setToolTip(ToQ(tip));
        action->setText(ToQ(tip.empty() ? std::to_string(id) : tip));
        // Posting lets the click finish before the command runs. The action is also the
        // connection's context, so the connection ends with it.
        QObject::connect(action, &QAction::triggered, action, [owner, id] {
            plat::PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
        });
        m_bar->addAction(action);
        m_items.push_back(action);
    }
    if (auto* frame = dynamic_cast<CFrameWnd*>(GetParent())) frame->RecalcLayout();
    return TRUE;
}

int CToolBar::GetCount() const { return static_cast<int>(m_items.size()); }

UINT CToolBar::GetItemID(int index) const {
    if (index < 0 || index >= GetCount() || !m_items[static_cast<size_t>(index)]) return 0;
    return ActionCommand(m_items[static_cast<size_t>(index)]);
}

// Null entries are skipped before comparing, since GetItemID gives 0 for them; looking up 0
// therefore yields -1 and not the first separator.
int CToolBar::CommandToIndex(UINT id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_items[static_cast<size_t>(i)] && GetItemID(i) == id) return i;
    return -1;
}

QAction* CToolBar::ButtonAction(UINT id) const {
    const int index = CommandToIndex(id);
    return index < 0 ? nullptr : m_items[static_cast<size_t>(index)];
}

void CToolBar::OnUpdateCmdUI(CCmdUIPass& pass) {
    for (QAction* a : m_items) {
        if (!a) continue;
        const CCmdUI& ui = pass.State(ActionCommand(a), true);
        if (ui.m_enabled && a->isEnabled() != *ui.m_enabled) a->setEnabled(*ui.m_enabled);
        if (ui.m_checked) {
            const bool on = *ui.m_checked != 0;
            // Qt ignores setChecked on an action that is not checkable, so this comes first.
            // setChecked emits toggled, not triggered, so an update posts no command. Any nonzero
            // check state, such as 2, shows as checked.
            if (on && !a->isCheckable()) a->setCheckable(true);
            if (a->isChecked() != on) a->setChecked(on);
        }
    }
}

void CToolBar::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A resize can arrive before CreateEx has made the QToolBar or after OnDestroy has let go of
    // it.
    if (m_bar) m_bar->setGeometry(0, 0, cx, cy);
}

void CToolBar::OnDestroy() {
    if (auto* frame = dynamic_cast<CFrameWnd*>(GetParent())) frame->RemoveControlBar(this);
    m_bar = nullptr;  // the window's widget takes it along
    // The actions are children of the QToolBar and die with it, so the list must not outlive it.
    m_items.clear();
    CWnd::OnDestroy();
}

}  // namespace plat
