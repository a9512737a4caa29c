// CFlexGrid: a grid control of text cells in rows and columns, with a current
// cell, bold cells and a vertical scroll bar; the programs' settings and
// factory grids. It takes over a plain window of a dialog template (a CONTROL
// of a class of its own name, e.g. "FlexGrid"):
//
//     CONTROL "Rows=139 Cols=2", 1380, "FlexGrid", WS_TABSTOP | WS_BORDER, 7, 20, 230, 240
//
// The template's text holds the stored properties "Rows=n" and "Cols=n"
// (default 2 rows, 2 columns); there are no fixed rows or columns, so row 0
// is the first row of data.
//
// Properties follow the grid's published names: Rows, Row, Col, Text,
// TextMatrix, CellLeft, CellTop, CellWidth, CellHeight (twips, in the grid's
// client area, after scrolling), CellFontBold, ColWidth (twips), ColAlignment,
// RowIsVisible, TopRow, Redraw; methods Clear and Refresh. Setting Row or Col
// from the program raises no event.
//
// Events (set the handlers; each runs on the GUI thread):
//   MouseDown (button, shift, x, y)  a mouse button went down on the grid,
//                                    before the click moves the current cell;
//   SelChange ()                     the user made a cell current (a click on
//                                    a cell, an arrow, page or Home/End key);
//   Scroll ()                        the rows shown moved (scroll bar, wheel,
//                                    or a key that brought the cell into view).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/wnd.h"

class QScrollBar;
class QObject;

namespace plat {

class CFlexGrid : public CWnd {
public:
    CFlexGrid();
    ~CFlexGrid() override;

    // Layout.
    long GetRows() const { return static_cast<long>(m_cells.size()); }
    void SetRows(long rows);
    long GetCols() const { return m_cols; }
    void SetCols(long cols);
    long GetColWidth(long col) const;
    void SetColWidth(long col, long twips);
    long GetColAlignment(long col) const;
    void SetColAlignment(long col, long alignment);  // 0..2 left, 3..5 centre, 6..8 right
    long GetRowHeight() const { return m_rowHeight; }  // twips, every row

    // The current cell.
    long GetRow() const { return m_row; }
    void SetRow(long row);
    long GetCol() const { return m_col; }
    void SetCol(long col);
    std::string GetText() const { return GetTextMatrix(m_row, m_col); }
    void SetText(const std::string& text) { SetTextMatrix(m_row, m_col, text); }
    BOOL GetCellFontBold() const;
    void SetCellFontBold(BOOL bold);
    long GetCellLeft() const;
    long GetCellTop() const;
    long GetCellWidth() const;
    long GetCellHeight() const;

    // Any cell; out of range reads "" and writes nothing.
    std::string GetTextMatrix(long row, long col) const;
    void SetTextMatrix(long row, long col, const std::string& text);

    // Scrolling: the first row shown, and whether a row is shown in full.
    long GetTopRow() const { return m_topRow; }
    void SetTopRow(long row);
    BOOL GetRowIsVisible(long row) const;

    // While Redraw is off the grid does not repaint.
    BOOL GetRedraw() const { return m_redraw; }
    void SetRedraw(BOOL redraw);
    // Empties every cell's text and formatting; rows, columns and widths stay.
    void Clear();
    void Refresh();

    // A cell's rectangle in client pixels (as shown now, scrolled).
    CRect GetCellRect(long row, long col) const;

    std::function<void(short button, short shift, long x, long y)> onMouseDown;
    std::function<void()> onSelChange;
    std::function<void()> onScroll;

    // Twips and pixels of the screen (1440 twips an inch).
    static int TwipsToPixels(long twips);
    static long PixelsToTwips(int pixels);

protected:
    void PreSubclassWindow() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    UINT OnGetDlgCode() override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnDestroy() override;

private:
    struct Cell {
        std::string text;
        bool bold = false;
    };
    void ReadStoredProperties(const std::string& text);
    void EnsureScrollBar();
    void UpdateScrollBar();
    int VisibleRows() const;  // rows shown in full
    int ClientHeight() const;
    long ColLeftTwips(long col) const;
    void Repaint();
    void MouseDown(short button, UINT flags, CPoint point);
    bool HitCell(CPoint point, long& row, long& col) const;
    void MoveCurrent(long row, long col);  // by the user: scrolls into view, raises SelChange
    void ScrollTo(long topRow, bool raise);

    std::vector<std::vector<Cell>> m_cells;  // [row][col]
    long m_cols = 2;
    std::vector<long> m_colWidth;      // twips
    std::vector<long> m_colAlignment;
    long m_rowHeight = 255;            // twips
    long m_row = 0;
    long m_col = 0;
    long m_topRow = 0;
    BOOL m_redraw = TRUE;
    bool m_focused = false;
    QScrollBar* m_vBar = nullptr;      // a plain widget inside the grid's widget
    QObject* m_wheel = nullptr;        // turns wheel events into scrolling
    CFont m_font;
    CFont m_boldFont;
};

}  // namespace plat
