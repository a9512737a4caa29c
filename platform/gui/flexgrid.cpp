/*
 * Keeps a table of text cells and paints it, scrolled by whole rows, in a window taken over from a
 * dialog. Stored properties in the window's text give the first size; later the setters change the
 * shared state (cells, column widths, current cell, top row) and call Repaint. Keys and left
 * clicks end in MoveCurrent, which scrolls through ScrollTo and then reports the selection; the
 * scroll bar and the wheel filter reach ScrollTo too. Sizes are held in twips and become pixels
 * for drawing, hit tests and row counts. The scroll bar pointer is null before PreSubclassWindow
 * and after OnDestroy.
 */
#include "platform/gui/flexgrid.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/gui/bridge.h"
#include "platform/text.h"

namespace plat {

namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kScreenPixelsPerInch = 96;  // the drawing contexts' LOGPIXELSX/Y
constexpr long kDefaultColWidth = 1000;   // twips

// Wheel turns over the grid scroll it by three rows a notch.
class WheelFilter : public QObject {
public:
    explicit WheelFilter(QScrollBar* bar, QObject* parent) : QObject(parent), m_bar(bar) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Wheel) return false;
        // Qt gives 120 units for one notch, positive when the wheel turns away from the user, so
        // one notch up lowers the bar's value by 3. setValue keeps the value in range, and its
        // valueChanged signal does the actual scrolling.
        const int notches = static_cast<QWheelEvent*>(e)->angleDelta().y() / 120;
        m_bar->setValue(m_bar->value() - 3 * notches);
        // Returning true consumes the event, so the grid's widget does not handle the wheel as
        // well.
        return true;
    }

private:
    QScrollBar* m_bar;
};

}  // namespace

int CFlexGrid::TwipsToPixels(long twips) {
    // Adding half an inch's worth of twips (720) before the division rounds to the nearest pixel:
    // 1000 twips give 96720 / 1440 = 67, and a row of 255 twips gives exactly 17.
    return static_cast<int>((twips * kScreenPixelsPerInch + kTwipsPerInch / 2) / kTwipsPerInch);
}

// One pixel is exactly 15 twips, so this direction loses nothing: 17 pixels give 255.
long CFlexGrid::PixelsToTwips(int pixels) { return static_cast<long>(pixels) * kTwipsPerInch / kScreenPixelsPerInch; }

CFlexGrid::CFlexGrid() {
    // The cell table and the column vectors start empty. SetRows builds rows of m_cols cells, and
    // SetCols then gives the width and alignment vectors their entries, which the range checks
    // against m_cols rely on.
    SetRows(2);
    SetCols(2);
}

CFlexGrid::~CFlexGrid() = default;

// Splits the text at white space and takes "name=number" items in their order; items without '='
// and unknown names are passed over. For "Rows=139", eq is 4 and strtol reads from the '1'. A
// value that is no number reads as 0, which SetRows accepts as an empty grid and SetCols raises to
// 1.
void CFlexGrid::ReadStoredProperties(const std::string& text) {
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        const auto eq = item.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = item.substr(0, eq);
        const long value = std::strtol(item.c_str() + eq + 1, nullptr, 10);
        if (name == "Rows") SetRows(value);
        if (name == "Cols") SetCols(value);
    }
}

void CFlexGrid::PreSubclassWindow() {
    ReadStoredProperties(GetWindowText());
    // The text carried the properties and is no caption, so it is cleared once they have been
    // read.
    SetWindowText("");
    const LOGFONT lf = PointFont(8, "MS Sans Serif");
    m_font.CreateFontIndirect(&lf);
    const LOGFONT bold = PointFont(8, "MS Sans Serif", FW_BOLD);
    m_boldFont.CreateFontIndirect(&bold);
    EnsureScrollBar();
    // SetRows ran above while there was still no bar, and its UpdateScrollBar returned early; this
    // call brings the new bar up to date.
    UpdateScrollBar();
}

void CFlexGrid::OnDestroy() {
    // Cleared before the base class runs, so a later UpdateScrollBar or OnPaint finds null instead
    // of a deleted widget.
    m_vBar = nullptr;  // the window's widget takes it along
    m_wheel = nullptr;
    CWnd::OnDestroy();
}

void CFlexGrid::EnsureScrollBar() {
    if (m_vBar || !GetWidget()) return;
    m_vBar = new QScrollBar(Qt::Vertical, GetWidget());
    m_vBar->hide();
    // The bar is also the context object of the connection, so the connection ends with the bar.
    // Passing true marks the scroll as the user's and lets ScrollTo raise onScroll.
    QObject::connect(m_vBar, &QScrollBar::valueChanged, m_vBar, [this](int value) { ScrollTo(value, true); });
    m_wheel = new WheelFilter(m_vBar, GetWidget());
    GetWidget()->installEventFilter(m_wheel);
}

int CFlexGrid::ClientHeight() const {
    CRect client;
    GetClientRect(&client);
    return client.Height();
}

int CFlexGrid::VisibleRows() const {
    // A row cut off at the bottom is not counted: 240 pixels with rows of 17 give 14. The result
    // is at least 1, so page keys still move and the scroll range stays sensible in a tiny window.
    return std::max(1, ClientHeight() / std::max(1, TwipsToPixels(m_rowHeight)));
}

void CFlexGrid::UpdateScrollBar() {
    if (!m_vBar) return;
    // The last top row that still fills the window: 139 rows with 14 visible give 125.
    const long maxTop = std::max(0L, GetRows() - VisibleRows());
    {
        // Setting the range or the value can emit valueChanged, which would call ScrollTo again
        // and raise onScroll for a scroll the program made. The blocker covers just these three
        // calls.
        const QSignalBlocker block(m_vBar);
        m_vBar->setRange(0, static_cast<int>(maxTop));
        m_vBar->setPageStep(VisibleRows());
        m_vBar->setValue(static_cast<int>(m_topRow));
    }
    CRect client;
    GetClientRect(&client);
    const QPoint origin = BridgeOf(this) ? BridgeOf(this)->ClientOrigin() : QPoint(0, 0);
    const int w = m_vBar->sizeHint().width();
    // The bar is a child of the widget, so the client position is shifted by the client origin. It
    // lies over the right edge of the client area, which does not shrink for it; OnPaint allows
    // for its width.
    m_vBar->setGeometry(origin.x() + client.Width() - w, origin.y(), w, client.Height());
    m_vBar->setVisible(maxTop > 0);
    m_vBar->raise();
}

void CFlexGrid::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A taller window lowers the largest top row. With 139 rows and top row 125, growing from 14
    // to 20 visible rows pulls the top back to 119. No onScroll is raised here.
    if (m_topRow > std::max(0L, GetRows() - VisibleRows())) m_topRow = std::max(0L, GetRows() - VisibleRows());
    UpdateScrollBar();
}

void CFlexGrid::SetRows(long rows) {
    rows = std::max(0L, rows);
    // Remaining rows keep their contents, and added rows start with m_cols blank cells, so each
    // row stays as long as the column count.
    m_cells.resize(static_cast<size_t>(rows), std::vector<Cell>(static_cast<size_t>(m_cols)));
    // With no rows left, m_row becomes 0, which is then not a valid index. Code that indexes
    // m_cells by the current row has to check against GetRows() first.
    m_row = std::clamp(m_row, 0L, std::max(0L, rows - 1));
    m_topRow = std::clamp(m_topRow, 0L, std::max(0L, rows - 1));
    UpdateScrollBar();
    Repaint();
}

void CFlexGrid::SetCols(long cols) {
    // At least one column stays, so m_col is always a valid column, unlike m_row in an empty grid.
    m_cols = std::max(1L, cols);
    for (auto& row : m_cells) row.resize(static_cast<size_t>(m_cols));
    m_colWidth.resize(static_cast<size_t>(m_cols), kDefaultColWidth);
    m_colAlignment.resize(static_cast<size_t>(m_cols), 0);
    m_col = std::clamp(m_col, 0L, m_cols - 1);
    Repaint();
}

long CFlexGrid::GetColWidth(long col) const {
    return col >= 0 && col < m_cols ? m_colWidth[static_cast<size_t>(col)] : 0;
}

void CFlexGrid::SetColWidth(long col, long twips) {
    if (col < 0 || col >= m_cols) return;
    m_colWidth[static_cast<size_t>(col)] = std::max(0L, twips);
    Repaint();
}

long CFlexGrid::GetColAlignment(long col) const {
    return col >= 0 && col < m_cols ? m_colAlignment[static_cast<size_t>(col)] : 0;
}

void CFlexGrid::SetColAlignment(long col, long alignment) {
    if (col < 0 || col >= m_cols) return;
    m_colAlignment[static_cast<size_t>(col)] = alignment;
    Repaint();
}

void CFlexGrid::SetRow(long row) {
    // An index out of range leaves the current cell as it was. A valid one neither scrolls the row
    // into view nor raises onSelChange; that is MoveCurrent's work for the user.
    if (row < 0 || row >= GetRows()) return;
    m_row = row;
    Repaint();
}

void CFlexGrid::SetCol(long col) {
    if (col < 0 || col >= m_cols) return;
    m_col = col;
    Repaint();
}

BOOL CFlexGrid::GetCellFontBold() const {
    if (m_row >= GetRows()) return FALSE;
    return m_cells[static_cast<size_t>(m_row)][static_cast<size_t>(m_col)].bold ? TRUE : FALSE;
}

void CFlexGrid::SetCellFontBold(BOOL bold) {
    if (m_row >= GetRows()) return;
    m_cells[static_cast<size_t>(m_row)][static_cast<size_t>(m_col)].bold = bold != FALSE;
    Repaint();
}

// Adds up the widths of the columns before this one; a col past the end gives the width of the
// whole grid. There is no horizontal scrolling to subtract.
long CFlexGrid::ColLeftTwips(long col) const {
    long left = 0;
    for (long c = 0; c < col && c < m_cols; ++c) left += m_colWidth[static_cast<size_t>(c)];
    return left;
}

long CFlexGrid::GetCellLeft() const { return ColLeftTwips(m_col); }
// Negative while the current row lies above the first row shown: row 3 with top row 5 gives -510
// twips.
long CFlexGrid::GetCellTop() const { return (m_row - m_topRow) * m_rowHeight; }
long CFlexGrid::GetCellWidth() const { return GetColWidth(m_col); }
long CFlexGrid::GetCellHeight() const { return m_rowHeight; }

std::string CFlexGrid::GetTextMatrix(long row, long col) const {
    if (row < 0 || row >= GetRows() || col < 0 || col >= m_cols) return "";
    return m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)].text;
}

void CFlexGrid::SetTextMatrix(long row, long col, const std::string& text) {
    if (row < 0 || row >= GetRows() || col < 0 || col >= m_cols) return;
    m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)].text = text;
    Repaint();
}

void CFlexGrid::SetTopRow(long row) { ScrollTo(row, false); }

// The single way to move the rows on request, for the user and the program. The early return when
// nothing changes also ends the round trip with the scroll bar. The state is updated before
// onScroll runs, so a handler reads the new top row.
void CFlexGrid::ScrollTo(long topRow, bool raise) {
    topRow = std::clamp(topRow, 0L, std::max(0L, GetRows() - VisibleRows()));
    if (topRow == m_topRow) return;
    m_topRow = topRow;
    UpdateScrollBar();
    Repaint();
    if (raise && onScroll) onScroll();
}

BOOL CFlexGrid::GetRowIsVisible(long row) const {
    return row >= m_topRow && row < m_topRow + VisibleRows() && row < GetRows() ? TRUE : FALSE;
}

void CFlexGrid::SetRedraw(BOOL redraw) {
    // The flag is set before Repaint, so switching Redraw on shows in one paint what changed while
    // it was off.
    m_redraw = redraw;
    Repaint();
}

void CFlexGrid::Clear() {
    for (auto& row : m_cells)
        for (auto& cell : row) cell = Cell();
    Repaint();
}

void CFlexGrid::Refresh() { Repaint(); }

void CFlexGrid::Repaint() {
    // Needs Redraw on and a live window with a widget, as the constructor already gets here
    // through SetRows. FALSE skips erasing, since OnPaint fills the whole client area.
    // WindowMapChanged is called even with Redraw off.
    if (m_redraw && m_hWnd && HasWidget()) Invalidate(FALSE);
    WindowMapChanged();
}

CRect CFlexGrid::GetCellRect(long row, long col) const {
    // The left edge is converted from the sum of the twips, so rounding does not build up across
    // columns: after three columns of 1000 twips it is 200 pixels, not 3 * 67 = 201.
    const int left = TwipsToPixels(ColLeftTwips(col));
    const int top = TwipsToPixels((row - m_topRow) * m_rowHeight);
    return CRect(left, top, left + TwipsToPixels(GetColWidth(col)), top + TwipsToPixels(m_rowHeight));
}

BOOL CFlexGrid::OnEraseBkgnd(CDC*) { return TRUE; }

void CFlexGrid::OnPaint() {
    CPaintDC dc(this);
    if (!m_redraw) return;
    CRect client;
    GetClientRect(&client);
    const int barWidth = m_vBar && m_vBar->isVisible() ? m_vBar->width() : 0;
    dc.FillSolidRect(0, 0, client.Width(), client.Height(), GetSysColor(COLOR_APPWORKSPACE));
    CPen gridPen(PS_SOLID, 1, RGB(192, 192, 192));
    CPen* oldPen = dc.SelectObject(&gridPen);
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    // Starts at the top row and stops at the first row wholly below the client area, so a partly
    // visible last row is drawn too.
    for (long row = m_topRow; row < GetRows(); ++row) {
        const CRect first = GetCellRect(row, 0);
        if (first.top >= client.Height()) break;
        for (long col = 0; col < m_cols; ++col) {
            CRect r = GetCellRect(row, col);
            if (r.left >= client.Width() - barWidth) break;
            const Cell& cell = m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
            const bool current = row == m_row && col == m_col;
            const bool fixedLook = col == 0;
            dc.FillSolidRect(&r, current && m_focused ? GetSysColor(COLOR_HIGHLIGHT)
                                 : fixedLook           ? GetSysColor(COLOR_BTNFACE)
                                                       : GetSysColor(COLOR_WINDOW));
            // Draws just the bottom and right edges; the neighbours above and to the left supply
            // the others. LineTo leaves out its end point, so the last call aims one pixel above
            // the cell to include its top pixel.
            dc.MoveTo(r.left, r.bottom - 1);
            dc.LineTo(r.right - 1, r.bottom - 1);
            dc.LineTo(r.right - 1, r.top - 1);
            // Without the focus the current cell keeps a black frame instead of the highlight, so
            // it can still be found.
            if (current && !m_focused) {
                CBrush frame(RGB(0, 0, 0));
                dc.FrameRect(&r, &frame);
            }
            dc.SelectObject(cell.bold ? &m_boldFont : &m_font);
            dc.SetTextColor(current && m_focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
            const long a = m_colAlignment[static_cast<size_t>(col)];
            const UINT h = a >= 6 ? DT_RIGHT : a >= 3 ? DT_CENTER : DT_LEFT;
            CRect text(r.left + 2, r.top, r.right - 3, r.bottom - 1);
            dc.DrawText(cell.text, &text, h | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
    // The old objects go back in before gridPen is destroyed at the end of the method, while dc
    // still exists.
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
}

// Finds the cell under a client point in pixels: with 17-pixel rows, y = 40 is the second row
// below the top row. On false, row and col may already have been written and must not be used.
bool CFlexGrid::HitCell(CPoint point, long& row, long& col) const {
    const int rowPx = std::max(1, TwipsToPixels(m_rowHeight));
    if (point.y < 0 || point.x < 0) return false;
    row = m_topRow + point.y / rowPx;
    if (row >= GetRows()) return false;
    for (col = 0; col < m_cols; ++col) {
        const CRect r = GetCellRect(row, col);
        if (point.x >= r.left && point.x < r.right) return true;
    }
    return false;
}

void CFlexGrid::MouseDown(short button, UINT flags, CPoint point) {
    SetFocus();
    const short shift = static_cast<short>(((flags & MK_SHIFT) ? 1 : 0) | ((flags & MK_CONTROL) ? 2 : 0));
    const HWND self = m_hWnd;
    if (onMouseDown) onMouseDown(button, shift, PixelsToTwips(point.x), PixelsToTwips(point.y));
    // The handler may have destroyed the window, so the handle is kept in a local and tested
    // before any member is touched again. The hit test comes after the handler and so sees any
    // scrolling it did.
    if (!IsWindow(self)) return;
    long row = 0, col = 0;
    if (button == 1 && HitCell(point, row, col)) MoveCurrent(row, col);
}

void CFlexGrid::OnLButtonDown(UINT flags, CPoint point) { MouseDown(1, flags, point); }
void CFlexGrid::OnRButtonDown(UINT flags, CPoint point) { MouseDown(2, flags, point); }

// Clamps its arguments, so the key handlers may pass positions outside the grid. It scrolls no
// further than needed: going to row 20 with top row 0 and 14 visible rows makes 7 the top row.
// onSelChange comes after any onScroll, and also when the clamped cell is the one that was
// current.
void CFlexGrid::MoveCurrent(long row, long col) {
    if (GetRows() == 0) return;
    m_row = std::clamp(row, 0L, GetRows() - 1);
    m_col = std::clamp(col, 0L, m_cols - 1);
    if (m_row < m_topRow) ScrollTo(m_row, true);
    else if (m_row >= m_topRow + VisibleRows()) ScrollTo(m_row - VisibleRows() + 1, true);
    Repaint();
    if (onSelChange) onSelChange();
}

void CFlexGrid::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    switch (ch) {
    case VK_UP: MoveCurrent(m_row - 1, m_col); return;
    case VK_DOWN: MoveCurrent(m_row + 1, m_col); return;
    case VK_LEFT: MoveCurrent(m_row, m_col - 1); return;
    case VK_RIGHT: MoveCurrent(m_row, m_col + 1); return;
    case VK_PRIOR: MoveCurrent(m_row - VisibleRows(), m_col); return;
    case VK_NEXT: MoveCurrent(m_row + VisibleRows(), m_col); return;
    case VK_HOME: MoveCurrent(0, m_col); return;
    case VK_END: MoveCurrent(GetRows() - 1, m_col); return;
    default: CWnd::OnKeyDown(ch, repeat, flags);
    }
}

// Asks the dialog to leave the arrow keys to the grid instead of using them to move between
// controls.
UINT CFlexGrid::OnGetDlgCode() { return DLGC_WANTARROWS; }

void CFlexGrid::OnSetFocus(CWnd* oldWnd) {
    m_focused = true;
    Repaint();
    CWnd::OnSetFocus(oldWnd);
}

void CFlexGrid::OnKillFocus(CWnd* newWnd) {
    m_focused = false;
    Repaint();
    CWnd::OnKillFocus(newWnd);
}

}  // namespace plat
