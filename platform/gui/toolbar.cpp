#include "platform/gui/toolbar.h"

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QToolBar>

#include "platform/gui/app_resources.h"
#include "platform/gui/docview.h"
#include "platform/gui/frame.h"
#include "platform/text.h"

namespace plat {

namespace {

constexpr const char* kCommandProperty = "platCommand";

// Tool bar bitmaps use light gray (192, 192, 192) as the button face:
// it becomes transparent so that the button shows through.
QPixmap ButtonImage(const QImage& strip, int index, int width, int height) {
    QImage face = strip.copy(index * width, 0, width, height).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if ((face.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0) face.setPixel(x, y, 0);
    return QPixmap::fromImage(face);
}

}  // namespace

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

CToolBar::~CToolBar() { delete m_bar; }

BOOL CToolBar::CreateEx(CFrameWnd* parent, DWORD, DWORD style, UINT) {
    if (!parent || !parent->Window() || m_hWnd) return FALSE;
    CreateMessageOnly();
    m_barStyle = style;
    m_frame = parent->GetSafeHwnd();
    m_bar = new QToolBar;
    m_bar->setMovable((style & CBRS_GRIPPER) != 0);
    m_bar->setFloatable(false);
    QObject::connect(m_bar, &QObject::destroyed, m_bar, [this] {
        m_bar = nullptr;
        m_items.clear();
    });
    parent->AddToolBar(this);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT resourceId) {
    const ToolBarTemplate* bar = FindToolBarTemplate(resourceId);
    const std::optional<std::string> bitmap = FindResourceData("BITMAP", resourceId);
    if (!m_bar || !bar || !bitmap) return FALSE;
    QImage strip;
    if (!strip.loadFromData(reinterpret_cast<const uchar*>(bitmap->data()), static_cast<int>(bitmap->size()), "BMP"))
        return FALSE;
    m_bar->clear();
    m_items.clear();
    m_bar->setIconSize(QSize(bar->width, bar->height));
    int image = 0;
    for (UINT id : bar->items) {
        if (id == 0) {
            m_bar->addSeparator();
            m_items.push_back(nullptr);
            continue;
        }
        auto* action = new QAction(m_bar);
        action->setIcon(QIcon(ButtonImage(strip, image++, bar->width, bar->height)));
        action->setProperty(kCommandProperty, id);
        const std::string tip = CommandToolTip(id);
        if (m_barStyle & CBRS_TOOLTIPS) action->setToolTip(QString::fromStdString(Cp1252ToUtf8(tip)));
        action->setText(QString::fromStdString(Cp1252ToUtf8(tip.empty() ? std::to_string(id) : tip)));
        const HWND frame = m_frame;
        QObject::connect(action, &QAction::triggered, action, [frame, id] {
            plat::PostMessage(frame, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
        });
        m_bar->addAction(action);
        m_items.push_back(action);
    }
    return TRUE;
}

int CToolBar::GetCount() const { return static_cast<int>(m_items.size()); }

UINT CToolBar::GetItemID(int index) const {
    if (index < 0 || index >= GetCount() || !m_items[static_cast<size_t>(index)]) return 0;
    return m_items[static_cast<size_t>(index)]->property(kCommandProperty).toUInt();
}

int CToolBar::CommandToIndex(UINT id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_items[static_cast<size_t>(i)] && GetItemID(i) == id) return i;
    return -1;
}

QAction* CToolBar::ButtonAction(UINT id) const {
    const int index = CommandToIndex(id);
    return index < 0 ? nullptr : m_items[static_cast<size_t>(index)];
}

void CToolBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
    for (int i = 0; i < GetCount(); ++i) {
        QAction* a = m_items[static_cast<size_t>(i)];
        if (!a) continue;
        CCmdUI ui(GetItemID(i));
        ui.DoUpdate(target, disableIfNoHandler);
        if (ui.m_enabled && a->isEnabled() != *ui.m_enabled) a->setEnabled(*ui.m_enabled);
        if (ui.m_checked) {
            const bool on = *ui.m_checked != 0;
            if (on && !a->isCheckable()) a->setCheckable(true);
            if (a->isChecked() != on) a->setChecked(on);
        }
    }
}

}  // namespace plat
