#include "platform/gui/statusbar.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <algorithm>

#include "platform/gui/app_resources.h"
#include "platform/gui/docview.h"
#include "platform/gui/frame.h"
#include "platform/text.h"

namespace plat {

namespace {

constexpr int kMargin = 2;      // left of the first pane and right of the last
constexpr int kGap = 2;         // between panes
constexpr int kTextPad = 3;     // inside a pane, on each side of the text

// The status bar's widget: paints the panes of its CStatusBar.
class StatusWidget : public QStatusBar {
public:
    StatusWidget(CStatusBar* bar, QWidget* parent) : QStatusBar(parent), m_bar(bar) {
        setSizeGripEnabled(false);
        setMinimumHeight(fontMetrics().height() + 8);
    }
    void Detach() { m_bar = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        if (m_bar) m_bar->Paint(painter);
    }

private:
    CStatusBar* m_bar;
};

}  // namespace

CStatusBar::CStatusBar() = default;

CStatusBar::~CStatusBar() {
    if (auto* w = static_cast<StatusWidget*>(Widget())) {
        w->Detach();
        delete w;
    }
    m_widget = nullptr;
}

QWidget* CStatusBar::Widget() const {
    // The frame's window owns the widget and may have deleted it already.
    return m_widget;
}

BOOL CStatusBar::Create(CFrameWnd* parent, DWORD, UINT) {
    if (!parent || !parent->Window() || m_hWnd) return FALSE;
    CreateMessageOnly();
    auto* widget = new StatusWidget(this, nullptr);
    m_widget = widget;
    QObject::connect(widget, &QObject::destroyed, widget, [this] { m_widget = nullptr; });
    parent->AddStatusBar(this);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    if (!m_widget || count < 0 || (count > 0 && !ids)) return FALSE;
    m_panes.clear();
    const QFontMetrics metrics(m_widget->font());
    for (int i = 0; i < count; ++i) {
        Pane pane;
        pane.id = ids[i];
        if (pane.id != ID_SEPARATOR) {
            const std::optional<std::string> text = FindStringResource(pane.id);
            if (!text) return FALSE;  // an indicator needs its string
            pane.width = metrics.horizontalAdvance(QString::fromStdString(Cp1252ToUtf8(*text)));
        } else {
            // No indicator: a quarter of the screen; the first one stretches.
            const QScreen* screen = QGuiApplication::primaryScreen();
            pane.width = (screen ? screen->geometry().width() : 800) / 4;
            if (i == 0) pane.style |= SBPS_STRETCH | SBPS_NOBORDERS;
        }
        m_panes.push_back(pane);
    }
    Relayout();
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const {
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id) return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].id : 0;
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
    if (index < 0 || index >= GetCount()) return;
    const Pane& p = m_panes[static_cast<size_t>(index)];
    id = p.id;
    style = p.style;
    width = p.width;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    if (index < 0 || index >= GetCount()) return;
    Pane& p = m_panes[static_cast<size_t>(index)];
    p.id = id;
    p.style = style;
    p.width = std::max(0, width);
    Relayout();
}

UINT CStatusBar::GetPaneStyle(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style) {
    if (index < 0 || index >= GetCount()) return;
    m_panes[static_cast<size_t>(index)].style = style;
    Relayout();
}

std::string CStatusBar::GetPaneText(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].text : std::string();
}

BOOL CStatusBar::SetPaneText(int index, const std::string& text, BOOL update) {
    if (index < 0 || index >= GetCount()) return FALSE;
    Pane& p = m_panes[static_cast<size_t>(index)];
    if (p.text == text) return TRUE;
    p.text = text;
    if (update && m_widget) m_widget->update(GetItemRect(index));
    return TRUE;
}

QRect CStatusBar::GetItemRect(int index) const {
    if (!m_widget || index < 0 || index >= GetCount()) return {};
    // Fixed panes keep their width plus padding; the stretching pane takes
    // what is left, but never less than its own width.
    int fixed = 2 * kMargin;
    for (const Pane& p : m_panes) fixed += ((p.style & SBPS_STRETCH) ? 0 : p.width + 2 * kTextPad) + kGap;
    fixed -= kGap;
    int stretchWidth = 0;
    for (const Pane& p : m_panes)
        if (p.style & SBPS_STRETCH) stretchWidth = std::max(p.width + 2 * kTextPad, m_widget->width() - fixed);
    int x = kMargin;
    const int top = 2;
    const int height = m_widget->height() - 3;
    for (int i = 0; i < GetCount(); ++i) {
        const Pane& p = m_panes[static_cast<size_t>(i)];
        const int w = (p.style & SBPS_STRETCH) ? stretchWidth : p.width + 2 * kTextPad;
        if (i == index) return QRect(x, top, w, height);
        x += w + kGap;
    }
    return {};
}

void CStatusBar::DrawItem(const StatusDrawItem&) {}

void CStatusBar::Paint(QPainter& painter) {
    const QPalette& pal = m_widget->palette();
    for (int i = 0; i < GetCount(); ++i) {
        const Pane& p = m_panes[static_cast<size_t>(i)];
        const QRect r = GetItemRect(i);
        if (!(p.style & SBPS_NOBORDERS)) {
            // Sunken (or raised for SBPS_POPOUT) pane border.
            const bool raised = (p.style & SBPS_POPOUT) != 0;
            painter.setPen(raised ? pal.light().color() : pal.mid().color());
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(raised ? pal.mid().color() : pal.light().color());
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
        }
        const QRect inner = r.adjusted(1, 1, -1, -1);
        if (p.style & SBPS_OWNERDRAW) {
            painter.save();
            painter.setClipRect(inner);
            DrawItem(StatusDrawItem{static_cast<UINT>(i), inner, &painter});
            painter.restore();
        } else if (!(p.style & SBPS_DISABLED) && !p.text.empty()) {
            painter.setPen(pal.windowText().color());
            painter.drawText(inner.adjusted(kTextPad - 1, 0, -(kTextPad - 1), 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             QString::fromStdString(Cp1252ToUtf8(p.text)));
        }
    }
}

void CStatusBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
    for (int i = 0; i < GetCount(); ++i) {
        Pane& p = m_panes[static_cast<size_t>(i)];
        if (p.id == ID_SEPARATOR) continue;
        CCmdUI ui(p.id);
        ui.DoUpdate(target, disableIfNoHandler);
        if (ui.m_enabled) {
            const UINT style = *ui.m_enabled ? (p.style & ~SBPS_DISABLED) : (p.style | SBPS_DISABLED);
            if (style != p.style) {
                p.style = style;
                if (m_widget) m_widget->update(GetItemRect(i));
            }
        }
        if (ui.m_text) SetPaneText(i, *ui.m_text);
    }
}

void CStatusBar::Relayout() {
    if (m_widget) m_widget->update();
}

}  // namespace plat
