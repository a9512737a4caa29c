// Internal to the platform: the widget behind CListCtrl, a report list that
// draws its rows itself.
//
// The rows live in a deque of 8-bit texts (a model of our own, no item per
// row in Qt); every row has the same height, so the rows per page, a row's
// place and the row under a point are arithmetic, and adding or removing a
// row at either end costs the same at 10 rows and at 10,000.
//
// Screen updates are coalesced: a change records what it needs (the rows
// that changed, a shift of the visible rows, or everything) and the list
// applies it in frames, at most every kListFrameMs. Following the newest row then moves
// what is on the screen by pixels (QWidget::scroll) and paints only the rows
// that came into view. The scroll bars are brought up to date at the same
// frames when their thumb moves (at most every kListBarsMs), and exactly
// whenever anybody reads or moves them. The texts are drawn as glyph runs
// from a table of the font's glyphs and advances for the 256 byte values:
// neither a new row nor a repainted one is laid out, shaped or measured by
// Qt's text engine, and eliding is a sum of advances. A text with a control
// character or a character that the font lacks goes the slow way (Qt's text
// layout, with font fallback).
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QHeaderView>
#include <QImage>
#include <QRawFont>
#include <QStandardItemModel>
#include <QTimer>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/bridge.h"

namespace plat {

// The least time between two frames of a list: 33 ms (30 a second) for
// what the user does (scrolling, selecting, resizing), 250 ms for rows that
// the program adds, changes or removes and for following them: a stream of
// lines moves in steps of a few rows four times a second. When the rows
// added since the last frame filled the page (a flood: each frame shows a
// page of rows that nobody saw before), the next frame waits 500 ms: the list
// still shows the newest page twice a second, at half the painting. A change
// after a quiet moment shows at once (once the GUI thread has handled what it
// is doing), a change soon after a frame with the next frame.
constexpr int kListFrameMs = 33;
constexpr int kListRowsFrameMs = 250;
constexpr int kListFloodFrameMs = 500;

// The least time from a frame to the next: the input's pace while the user
// acts, else the flood's when the rows added at that frame filled the page,
// else the rows' pace.
int ListFrameGapMs(bool userActs, int rowsAddedAtFrame, int rowsPerPage);
// The scroll bars follow more slowly, once a second (a scroll bar's painting
// costs more than a frame's new rows); they are exact whenever they are used.
constexpr int kListBarsMs = 1000;

// Draws short Windows-1252 texts in one font, elided at the right end with
// "..." to the width given.
//
// A text that repeats in its column (a date, a time of day) is drawn once
// into a picture of its cell and copied from there: one copy for the cell
// instead of a blend for each glyph. A text gets its picture the second time
// it is drawn, so the texts drawn once (most of a stream's lines) make none.
class ListTextPainter {
public:
    void SetFont(const QFont& font);
    // Draws the text in the cell (its margins included) with the alignment.
    void Draw(QPainter& painter, const QRect& cell, Qt::Alignment align, const std::string& text);

private:
    // What a cell's picture depends on.
    struct Look {
        std::string text;
        QSize size;
        Qt::Alignment align;
        QRgb color = 0;
        qreal ratio = 1;
    };
    struct Picture {
        Look look;
        QImage image;
    };
    static constexpr size_t kSeenTexts = 4;
    static constexpr size_t kPictures = 8;

    void DrawGlyphs(QPainter& painter, const QRect& cell, Qt::Alignment align, const std::string& text);
    // The look's picture, in place of the oldest.
    const QImage& MakePicture(const Look& look, const QPen& pen);
    // Fills the scratch run with the text fitted into the width; its width, or
    // -1 when the text goes the slow way.
    qreal Fit(const std::string& text, int width);

    QFont m_font;
    qreal m_ascent = 0;
    qreal m_height = 0;
    QRawFont m_raw;
    quint32 m_glyph[256] = {};
    qreal m_advance[256] = {};
    bool m_fast[256] = {};    // the byte has a glyph of its own and is no control character
    quint32 m_ellipsis = 0;   // the glyph of "..." (one character); 0 when the font lacks it
    qreal m_ellipsisWidth = 0;
    std::vector<quint32> m_glyphs;     // the scratch run, reused for every text
    std::vector<QPointF> m_positions;
    QGlyphRun m_run;                   // drawn from the scratch run's data
    Look m_seen[kSeenTexts];           // texts drawn once, the oldest replaced first
    size_t m_nextSeen = 0;
    Picture m_pictures[kPictures];     // the oldest replaced first
    size_t m_nextPicture = 0;
};

class ListViewWidget : public Bridged<QAbstractScrollArea> {
public:
    explicit ListViewWidget(QWidget* parent, DWORD style);
    bool KindDefault(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    QWidget* InputWidget() override { return viewport(); }
    void SyncScrollBars() override;  // exactly, at once
    void NativeKey(QKeyEvent* e) override;
    void NativeMouse(QMouseEvent* e) override;
    void NativePaint(QPaintEvent* e) override;
    void NativeFocus(QFocusEvent* e) override;

    DWORD style = 0;
    DWORD exStyle = 0;  // LVS_EX_ styles

    // --- Columns ---------------------------------------------------------------
    int ColumnCount() const { return m_header->count(); }
    void InsertColumn(int column, const QString& heading, int width, Qt::Alignment align);
    void DeleteColumn(int column);
    int ColumnWidth(int column) const { return m_header->sectionSize(column); }
    void SetColumnWidth(int column, int width) { m_header->resizeSection(column, width); }
    QHeaderView* Header() const { return m_header; }
    // The header's height above the rows; 0 when it is hidden.
    int HeaderHeight() const;

    // --- Rows ------------------------------------------------------------------
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    void InsertRow(int row, const std::string& text);
    void RemoveRow(int row);
    void RemoveAllRows();
    const std::string& Text(int row, int column) const;
    using WidgetBridge::SetText;  // the widget's own text, beside a cell's
    void SetText(int row, int column, const std::string& text);
    DWORD_PTR Data(int row) const { return m_rows[static_cast<size_t>(row)].data; }
    void SetData(int row, DWORD_PTR data) { m_rows[static_cast<size_t>(row)].data = data; }
    bool IsSelected(int row) const { return m_rows[static_cast<size_t>(row)].selected; }
    void Select(int row, bool selected);
    int SelectedCount() const { return m_selectedCount; }
    int FocusRow() const { return m_focus; }
    void SetFocusRow(int row);
    // Where the user's Shift selections start.
    void SetAnchor(int row) { m_anchor = row; }

    // --- Geometry and scrolling ------------------------------------------------
    int RowHeight() const { return m_rowHeight; }
    // Whole rows that fit into the rows' area (the client height below the header).
    int RowsPerPage() const;
    int TopRow() const { return m_top; }
    void SetTopRow(int row);
    int HorizontalOffset() const { return m_left; }
    void SetHorizontalOffset(int pixels);
    // Scrolls as little as makes the row fully visible.
    void EnsureVisible(int row);
    // Rectangles in the rows' area (viewport) coordinates.
    QRect RowRect(int row) const;
    QRect CellRect(int row, int column) const;
    int RowAt(int y) const;          // -1 below the last row
    int ColumnAt(int x) const;       // -1 right of the last column
    int ContentWidth() const;        // of all columns
    void RedrawAll() { Invalidate(Repaint::All); }
    // The next frame comes at the pace of the user's input (kListFrameMs).
    void Quicken();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* e) override;

private:
    struct Row {
        std::vector<std::string> texts;  // by sub-item; a missing one is empty
        DWORD_PTR data = 0;
        bool selected = false;
    };
    enum class Repaint { Rows, All };

    void UpdateGeometry();
    void UpdateRowHeight();
    int MaxTop() const;
    void ClampTop();
    // Records what the next frame shows anew and makes sure a frame comes.
    void Invalidate(Repaint what, long long firstAbs = 0, long long lastAbs = -1);
    void ScheduleFrame();
    void ScheduleFrameIn(int ms);  // unless a frame comes sooner
    // True when a frame's scroll bars would show something else than they do.
    bool BarsLookStale() const;
    void Frame();
    long long AbsoluteOf(int row) const { return m_removedAtFront + row; }
    void PaintRow(QPainter& painter, int row, const QRect& area);
    // Selection by the user: a row alone, a range from the anchor, or one toggled.
    void SelectOnly(int row);
    void SelectRange(int from, int to, bool keep);
    void MoveFocusByKey(int row, Qt::KeyboardModifiers mods);
    bool SingleSelection() const;

    QHeaderView* m_header;
    QStandardItemModel m_columns;  // the header's sections (no rows)
    std::vector<Qt::Alignment> m_align;
    std::deque<Row> m_rows;
    long long m_removedAtFront = 0;  // rows removed at the front: absolute index = this + row
    int m_selectedCount = 0;
    int m_focus = -1;
    int m_anchor = -1;  // where a Shift selection starts
    bool m_dragging = false;  // the left button went down on a row: moving it selects
    int m_top = 0;      // the first visible row
    int m_left = 0;     // horizontal offset in pixels
    int m_rowHeight = 16;
    ListTextPainter m_text;
    std::vector<int> m_columnX;  // the painted columns' left edges and the right edge, reused

    // What the screen shows, as of the last frame, and what changed since.
    QTimer m_frame;
    QElapsedTimer m_clock;  // runs from the list's making: the frame's due time
    qint64 m_frameDue = 0;  // when the started frame timer fires, on m_clock
    QElapsedTimer m_lastFrame;
    bool m_quick = false;  // the next frame at the input pace
    int m_rowsAdded = 0;           // rows added at the end since the last frame
    int m_rowsAddedAtFrame = 0;    // those of the last frame (ListFrameGapMs)
    bool m_repaintAll = true;
    long long m_paintedTopAbs = 0;  // absolute index of the top row on the screen
    int m_paintedLeft = 0;
    long long m_dirtyFirstAbs = 0, m_dirtyLastAbs = -1;  // rows whose content changed
    bool m_barsStale = true;
    QElapsedTimer m_barsSynced;
    bool m_syncingBars = false;
};

}  // namespace plat
