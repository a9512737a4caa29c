/*
 * Shows a scrolling list of rows under a column header and repaints it in paced frames rather than
 * at each change. Changes to rows, selection, focus or scroll position only update the state and
 * call Invalidate, which gathers what is dirty and arms one timer. When the timer fires, Frame
 * brings the scroll bars up to date, moves the pixels already on the screen and asks Qt to paint
 * the rest, and NativePaint draws the rows through the text painter and its caches. Dirty rows and
 * the last painted position are kept as absolute indices, which stay the same when rows are
 * removed at the front.
 */
#include "platform/gui/listview.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plat {

namespace {

constexpr int kTextMargin = 4;          // between a cell's edges and its text
constexpr char16_t kEllipsis = 0x2026;  // "..." as one character

}  // namespace

// Picks the least time between two frames. User action gets its own gap; otherwise it depends on
// how many rows the last frame took in. With 20 rows a page, 20 or more rows added count as a
// flood, since a whole page has then gone by, and 19 do not. A page of 0 rows counts as 1, so that
// a frame without new rows is never a flood.
int ListFrameGapMs(bool userActs, int rowsAddedAtFrame, int rowsPerPage) {
    if (userActs) return kListFrameMs;
    return rowsAddedAtFrame >= std::max(1, rowsPerPage) ? kListFloodFrameMs : kListRowsFrameMs;
}

// --- ListTextPainter ----------------------------------------------------------

void ListTextPainter::SetFont(const QFont& font) {
    // The cached looks and pictures do not record the font they were drawn in, so a new font has
    // to empty both caches or old text would come back in the old font. A blank look cannot match
    // by mistake: its text is empty, and Draw returns early for empty text.
    m_font = font;
    for (Look& look : m_seen) look = Look();
    for (Picture& picture : m_pictures) picture = Picture();
    m_raw = QRawFont::fromFont(font);
    m_run.setRawFont(m_raw);
    const QFontMetricsF metrics(font);
    m_ascent = metrics.ascent();
    m_height = metrics.height();
    std::fill(std::begin(m_fast), std::end(m_fast), false);
    m_ellipsis = 0;
    if (!m_raw.isValid()) return;
    // Builds a table from a single byte to its glyph and advance, so that Fit can measure text
    // without making a QString. A byte stays slow if it does not convert to exactly one character
    // by itself, or if the font has no glyph for it (index 0). One such byte sends the whole text
    // down the slow path.
    for (int byte = 0x20; byte < 256; ++byte) {
        const QString character = ToQ(std::string(1, static_cast<char>(byte)));
        if (character.size() != 1 || byte == 0x7F) continue;
        quint32 glyph = 0;
        int count = 1;
        if (!m_raw.glyphIndexesForChars(character.constData(), 1, &glyph, &count) || count != 1 || glyph == 0)
            continue;
        QPointF advance;
        m_raw.advancesForGlyphIndexes(&glyph, &advance, 1);
        m_glyph[byte] = glyph;
        m_advance[byte] = advance.x();
        m_fast[byte] = true;
    }
    const QChar ellipsis(kEllipsis);
    int count = 1;
    // Without an ellipsis glyph, m_ellipsis is 0 and Fit refuses only those texts that need
    // shortening; texts that fit still take the fast path.
    if (m_raw.glyphIndexesForChars(&ellipsis, 1, &m_ellipsis, &count) && count == 1 && m_ellipsis != 0) {
        QPointF advance;
        m_raw.advancesForGlyphIndexes(&m_ellipsis, &advance, 1);
        m_ellipsisWidth = advance.x();
    } else {
        m_ellipsis = 0;
    }
}

// Lays the text out into m_glyphs and m_positions and returns its width, or returns -1 if the
// table cannot draw it and the caller must use Qt's text layout. On -1 the two arrays still hold
// an earlier text. The text must be measured in full first, because whether it is shortened
// decides how much room its characters get.
qreal ListTextPainter::Fit(const std::string& text, int width) {
    qreal total = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!m_fast[byte]) return -1;
        total += m_advance[byte];
    }
    const bool elide = total > width;
    if (elide && m_ellipsis == 0) return -1;
    size_t count = text.size();
    if (elide) {
        // The ellipsis takes its room first. Ten characters of 7 pixels need 70; in a width of 50
        // with an ellipsis of 10 the room is 40, so 5 characters (35) stay and the returned width
        // is 45. If even the ellipsis does not fit, it is drawn alone.
        const qreal room = width - m_ellipsisWidth;
        qreal x = 0;
        count = 0;
        while (count < text.size() && x + m_advance[static_cast<unsigned char>(text[count])] <= room)
            x += m_advance[static_cast<unsigned char>(text[count++])];
    }
    m_glyphs.clear();
    m_positions.clear();
    // Whole pixels: every glyph comes from the glyph cache in one form.
    qreal x = 0;
    // Only the position is rounded; x keeps its fraction, so the errors do not add up. Advances of
    // 6.4 give the positions 0, 6, 13 and 19, where rounded advances would give 0, 6, 12 and 18.
    for (size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        m_glyphs.push_back(m_glyph[byte]);
        m_positions.emplace_back(std::round(x), 0);
        x += m_advance[byte];
    }
    if (elide) {
        m_glyphs.push_back(m_ellipsis);
        m_positions.emplace_back(std::round(x), 0);
        x += m_ellipsisWidth;
    }
    return x;
}

// Caches a text in two steps. The first time a look is met it is only noted and its glyphs are
// drawn directly; the second time it is made into a picture; after that the picture is copied.
// Texts that pass by once thus never cost an image. Both caches are rings that overwrite their
// oldest entry.
void ListTextPainter::Draw(QPainter& painter, const QRect& cell, Qt::Alignment align, const std::string& text) {
    if (text.empty() || cell.width() - 2 * kTextMargin <= 0) return;
    const QRgb color = painter.pen().color().rgba();
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The look holds what changes the pixels apart from the font: the colour is part of it, so a
    // row that becomes selected gets another picture, and so is the device pixel ratio, for a
    // window moved to another screen. The cell's position is left out, as the picture is drawn at
    // any place.
    auto same = [&](const Look& look) {
        return look.text == text && look.size == cell.size() && look.align == align && look.color == color &&
               look.ratio == ratio;
    };
    for (const Picture& picture : m_pictures)
        if (!picture.image.isNull() && same(picture.look)) {
            painter.drawImage(cell.topLeft(), picture.image);
            return;
        }
    for (const Look& look : m_seen)
        if (same(look)) {
            painter.drawImage(cell.topLeft(), MakePicture(look, painter.pen()));
            return;
        }
    Look& seen = m_seen[m_nextSeen++ % kSeenTexts];
    seen.text = text;  // into the text's old buffer: no allocation once it is long enough
    seen.size = cell.size();
    seen.align = align;
    seen.color = color;
    seen.ratio = ratio;
    DrawGlyphs(painter, cell, align, text);
}

// The returned reference points into the ring and holds only until its slot is used again, so the
// caller draws it at once.
const QImage& ListTextPainter::MakePicture(const Look& look, const QPen& pen) {
    Picture& picture = m_pictures[m_nextPicture++ % kPictures];
    picture.look = look;
    // The image has device pixels and carries the ratio, so drawing into it and from it goes on in
    // logical units: a cell of 100 by 16 at ratio 2 becomes an image of 200 by 32. It is
    // transparent so that the row's background or selection colour shows through.
    picture.image = QImage(look.size * look.ratio, QImage::Format_ARGB32_Premultiplied);
    picture.image.setDevicePixelRatio(look.ratio);
    picture.image.fill(Qt::transparent);
    QPainter painter(&picture.image);
    painter.setPen(pen);
    // Needed by the slow path: drawText uses the painter's font, and a painter on an image does
    // not start with the list's.
    painter.setFont(m_font);
    DrawGlyphs(painter, QRect(QPoint(0, 0), look.size), look.align, look.text);
    return picture.image;
}

// Draws by glyph run if Fit could lay the text out, else by Qt's own layout, which also handles
// characters outside the table. Both paths give a text width, so the alignment below is shared.
void ListTextPainter::DrawGlyphs(QPainter& painter, const QRect& cell, Qt::Alignment align, const std::string& text) {
    const int width = cell.width() - 2 * kTextMargin;
    qreal textWidth = m_raw.isValid() ? Fit(text, width) : -1;
    QString slowText;
    if (textWidth < 0) {
        const QFontMetrics metrics(m_font);
        slowText = metrics.elidedText(ToQ(text), Qt::ElideRight, width);
        textWidth = metrics.horizontalAdvance(slowText);
    }
    qreal x = cell.left() + kTextMargin;
    // QRect::right() is the last pixel inside the cell, hence the + 1. A cell at 100 with width 80
    // has right() 179; text of width 30 starts at 180 - 4 - 30 = 146.
    if (align & Qt::AlignRight) x = std::round(cell.right() + 1 - kTextMargin - textWidth);
    else if (align & Qt::AlignHCenter) x = std::round(cell.left() + (cell.width() - textWidth) / 2);
    if (!slowText.isNull()) {
        painter.drawText(QRectF(x, cell.top(), textWidth + 1, cell.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, slowText);
        return;
    }
    if (m_glyphs.empty()) return;
    // setRawData does not copy: the run points at the two vectors. They are members and so outlive
    // the call, but Fit may reallocate them, so the run is given their addresses anew for each
    // text.
    m_run.setRawData(m_glyphs.data(), m_positions.data(), static_cast<int>(m_glyphs.size()));
    // Centres the font's height in the cell, then goes down by the ascent to the baseline. The
    // floor keeps it on a whole pixel: top 32, cell height 16, font height 15.4 and ascent 12.2
    // give 44.5, drawn at 44. Text drawn directly and text from a picture therefore land on the
    // same pixels.
    const qreal baseline = std::floor(cell.top() + (cell.height() - m_height) / 2 + m_ascent);
    painter.drawGlyphRun(QPointF(x, baseline), m_run);
}

// --- ListViewWidget: columns ----------------------------------------------------

ListViewWidget::ListViewWidget(QWidget* parent, DWORD s)
    : Bridged<QAbstractScrollArea>(parent), style(s), m_header(new QHeaderView(Qt::Horizontal, this)) {
    // The header's model is the one store of the columns; widths and positions are read back from
    // the header when rows are laid out.
    m_header->setModel(&m_columns);
    m_header->setStretchLastSection(false);
    m_header->setSectionsMovable(false);
    m_header->setSectionsClickable(true);
    m_header->setSortIndicatorShown(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setFocusPolicy(Qt::NoFocus);
    if (style & LVS_NOCOLUMNHEADER) m_header->hide();
    // Runs for the user's dragging as well as for resizeSection in code. A new width changes the
    // content width, and with it the horizontal range and possibly the offset.
    QObject::connect(m_header, &QHeaderView::sectionResized, [this] {
        Quicken();
        UpdateGeometry();
        RedrawAll();
    });
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(20);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        bar->installEventFilter(this);
        // Opaque: a scroll bar's repaint needs no repaint of the windows beneath it.
        bar->setAutoFillBackground(true);
    }
    // The rows paint the viewport's background themselves: one painter a frame.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_frame.setSingleShot(true);
    m_clock.start();
    QObject::connect(&m_frame, &QTimer::timeout, [this] { Frame(); });
    UpdateRowHeight();
}

int ListViewWidget::HeaderHeight() const { return m_header->isHidden() ? 0 : m_header->sizeHint().height(); }

// The column must lie between 0 and the present column count. m_align keeps one entry per column,
// in step with the model.
void ListViewWidget::InsertColumn(int column, const QString& heading, int width, Qt::Alignment align) {
    m_columns.insertColumn(column);
    m_columns.setHeaderData(column, Qt::Horizontal, heading);
    m_columns.setHeaderData(column, Qt::Horizontal, QVariant::fromValue(align), Qt::TextAlignmentRole);
    m_align.insert(m_align.begin() + column, align);
    // Rows hold texts only as far as they were set, and missing ones read as empty. A row with 2
    // texts gets an empty one inserted at column 1, but needs nothing for a column inserted at 2.
    for (Row& row : m_rows)
        if (static_cast<int>(row.texts.size()) > column) row.texts.insert(row.texts.begin() + column, std::string());
    m_header->resizeSection(column, width);
    UpdateGeometry();
    RedrawAll();
}

void ListViewWidget::DeleteColumn(int column) {
    m_columns.removeColumn(column);
    m_align.erase(m_align.begin() + column);
    for (Row& row : m_rows)
        if (static_cast<int>(row.texts.size()) > column) row.texts.erase(row.texts.begin() + column);
    UpdateGeometry();
    RedrawAll();
}

// --- Rows -------------------------------------------------------------------------

void ListViewWidget::InsertRow(int row, const std::string& text) {
    Row r;
    r.texts.reserve(static_cast<size_t>(std::max(1, ColumnCount())));  // the sub-items that follow
    r.texts.push_back(text);
    m_rows.insert(m_rows.begin() + row, std::move(r));
    if (m_focus >= row) ++m_focus;
    if (m_anchor >= row) ++m_anchor;
    m_barsStale = true;
    if (row == RowCount() - 1) {
        ++m_rowsAdded;
        Invalidate(Repaint::Rows, AbsoluteOf(row), AbsoluteOf(row));
    } else {
        Invalidate(Repaint::All);  // the rows below it move
    }
}

// The row must exist. Its selection is taken off the count before the erase, which keeps
// m_selectedCount equal to the number of selected rows.
void ListViewWidget::RemoveRow(int row) {
    if (m_rows[static_cast<size_t>(row)].selected) --m_selectedCount;
    m_rows.erase(m_rows.begin() + row);
    // A removed focus row passes the focus to the row after it (or before, at the end).
    if (m_focus > row || (m_focus == row && m_focus == RowCount())) --m_focus;
    if (m_anchor > row || (m_anchor == row && m_anchor == RowCount())) --m_anchor;
    m_barsStale = true;
    // Row m_top + RowsPerPage() may still show in part at the lower edge, so only rows beyond it
    // count as below the page.
    const bool belowPage = row > m_top + RowsPerPage();
    // With 100 rows, 20 a page and m_top at 80, removing row 0 leaves 99 rows, and ClampTop sets
    // m_top to 79. The top's absolute index is then 79 + 1 = 80 as before, so Frame moves nothing.
    // With m_top at 50 it stays 50, the absolute index becomes 51, and Frame scrolls up by a row.
    if (row == 0) ++m_removedAtFront;  // the rows keep their absolute indices: the screen shifts
    else if (!belowPage) Invalidate(Repaint::All);
    ClampTop();
    Invalidate(Repaint::Rows);
}

void ListViewWidget::RemoveAllRows() {
    m_rows.clear();
    m_selectedCount = 0;
    m_focus = m_anchor = -1;
    m_top = 0;
    m_barsStale = true;
    Invalidate(Repaint::All);
}

// Returns a reference, to a shared empty string if the row holds no text for that column, so
// callers need not know how far a row was filled. The row itself must exist.
const std::string& ListViewWidget::Text(int row, int column) const {
    static const std::string none;
    const Row& r = m_rows[static_cast<size_t>(row)];
    return column >= 0 && column < static_cast<int>(r.texts.size()) ? r.texts[static_cast<size_t>(column)] : none;
}

void ListViewWidget::SetText(int row, int column, const std::string& text) {
    Row& r = m_rows[static_cast<size_t>(row)];
    if (static_cast<int>(r.texts.size()) <= column) r.texts.resize(static_cast<size_t>(column) + 1);
    std::string& cell = r.texts[static_cast<size_t>(column)];
    // An unchanged text costs no repaint, which matters to callers that set the same values over
    // and over.
    if (cell == text) return;
    cell = text;
    Invalidate(Repaint::Rows, AbsoluteOf(row), AbsoluteOf(row));
}

// The selected flag and m_selectedCount change together here; the count lets other methods skip
// their walk over the rows when nothing is selected.
void ListViewWidget::Select(int row, bool selected) {
    Row& r = m_rows[static_cast<size_t>(row)];
    if (r.selected == selected) return;
    r.selected = selected;
    m_selectedCount += selected ? 1 : -1;
    Invalidate(Repaint::Rows, AbsoluteOf(row), AbsoluteOf(row));
}

// Both the old and the new focus row are marked, since the focus frame must vanish from one and
// appear on the other. A row of -1 takes the focus away.
void ListViewWidget::SetFocusRow(int row) {
    if (row == m_focus) return;
    if (m_focus >= 0) Invalidate(Repaint::Rows, AbsoluteOf(m_focus), AbsoluteOf(m_focus));
    m_focus = row;
    if (row >= 0) Invalidate(Repaint::Rows, AbsoluteOf(row), AbsoluteOf(row));
}

bool ListViewWidget::SingleSelection() const { return (style & LVS_SINGLESEL) != 0; }

// Makes the row the selection, the focus and the anchor from which later Shift ranges start.
void ListViewWidget::SelectOnly(int row) {
    if (m_selectedCount > 0)
        for (int i = 0; i < RowCount(); ++i) Select(i, false);
    Select(row, true);
    SetFocusRow(row);
    m_anchor = row;
}

// Leaves the anchor alone, so that ranges turn around it: with anchor 5, a range to 8 selects 5 to
// 8, and a following one to 3 selects 3 to 5. With keep set, the range is added to what is
// selected already.
void ListViewWidget::SelectRange(int from, int to, bool keep) {
    if (!keep && m_selectedCount > 0)
        for (int i = 0; i < RowCount(); ++i) Select(i, false);
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) Select(i, true);
}

// --- Geometry and scrolling ---------------------------------------------------------

void ListViewWidget::UpdateRowHeight() {
    // The floor of 8 also keeps the divisions by the row height away from zero.
    m_rowHeight = std::max(QFontMetrics(font()).height(), 8);  // as Qt's item views
    m_text.SetFont(font());
}

void ListViewWidget::UpdateGeometry() {
    const int headerHeight = HeaderHeight();
    // The margin comes first: the header lies in the strip it frees above the viewport, and the
    // viewport's geometry read next must already leave that strip out.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    ClampTop();
    // Not a no-op: it clamps the present offset again, as the columns may have become narrower or
    // the viewport wider, and hands it to the header.
    SetHorizontalOffset(m_left);
    m_barsStale = true;
    Invalidate(Repaint::Rows);
}

// Counts whole rows only. A height of 100 with rows of 16 gives 6, and a seventh row shows in
// part; code that needs that one too goes up to m_top + RowsPerPage().
int ListViewWidget::RowsPerPage() const { return m_rowHeight > 0 ? viewport()->height() / m_rowHeight : 0; }

int ListViewWidget::MaxTop() const { return std::max(0, RowCount() - RowsPerPage()); }

void ListViewWidget::ClampTop() { m_top = std::clamp(m_top, 0, MaxTop()); }

void ListViewWidget::SetTopRow(int row) {
    row = std::clamp(row, 0, MaxTop());
    if (row == m_top) return;
    m_top = row;
    m_barsStale = true;
    Invalidate(Repaint::Rows);
}

void ListViewWidget::SetHorizontalOffset(int pixels) {
    pixels = std::clamp(pixels, 0, std::max(0, ContentWidth() - viewport()->width()));
    // Checked apart from m_left, because the header can hold another offset while m_left is
    // already right.
    if (m_header->offset() != pixels) m_header->setOffset(pixels);
    if (pixels == m_left) return;
    m_left = pixels;
    m_barsStale = true;
    Invalidate(Repaint::Rows);
}

// Scrolls no further than needed. With top 10 and 6 rows a page, row 16 makes the top 11, so that
// it is the last whole row. A page counts as at least one row, or a very low viewport would put
// the top past the row.
void ListViewWidget::EnsureVisible(int row) {
    const int perPage = std::max(1, RowsPerPage());
    if (row < m_top) SetTopRow(row);
    else if (row >= m_top + perPage) SetTopRow(row - perPage + 1);
}

int ListViewWidget::ContentWidth() const { return m_header->length(); }

QRect ListViewWidget::RowRect(int row) const {
    return QRect(-m_left, (row - m_top) * m_rowHeight, std::max(ContentWidth(), 1), m_rowHeight);
}

QRect ListViewWidget::CellRect(int row, int column) const {
    return QRect(m_header->sectionPosition(column) - m_left, (row - m_top) * m_rowHeight, m_header->sectionSize(column),
                 m_rowHeight);
}

int ListViewWidget::RowAt(int y) const {
    // Without this test a y of -5 would divide to 0 and hit the top row.
    if (y < 0 || m_rowHeight <= 0) return -1;
    const int row = m_top + y / m_rowHeight;
    return row < RowCount() ? row : -1;
}

// Section positions do not include the scroll offset, so it is added to x. Space to the right of
// the last column belongs to none and gives -1.
int ListViewWidget::ColumnAt(int x) const {
    const int position = x + m_left;
    for (int c = 0; c < ColumnCount(); ++c)
        if (position >= m_header->sectionPosition(c) && position < m_header->sectionPosition(c) + m_header->sectionSize(c))
            return c;
    return -1;
}

void ListViewWidget::SyncScrollBars() {
    // Cleared before the bars change: a bar that appears or goes can resize the viewport, and that
    // resize marks the bars stale again for the new page.
    m_barsStale = false;
    m_barsSynced.start();
    // setRange and setValue may call scrollContentsBy, with a value clamped halfway through the
    // update. The flag keeps such calls from writing back into m_top and m_left.
    m_syncingBars = true;
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, MaxTop());
    vertical->setPageStep(std::max(1, RowsPerPage()));
    vertical->setValue(m_top);
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    horizontal->setRange(0, std::max(0, ContentWidth() - width));
    horizontal->setPageStep(std::max(1, width));
    horizontal->setValue(m_left);
    m_syncingBars = false;
}

namespace {
// What a vertical scroll bar shows for a range, page and value: its slider's
// rectangle as the bar's style draws it (a minimum length included) and
// whether the value is at either end (the arrows' look).
struct BarLook {
    QRect slider;
    bool atTop = false;
    bool atBottom = false;
    bool operator==(const BarLook&) const = default;
};

// Asks the style where the slider would be for the given numbers, using the bar's real size but
// leaving the bar unchanged. The caller can thus compare what is shown with what an update would
// show.
BarLook LookOf(const QScrollBar* bar, int maximum, int page, int value) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.subControls = QStyle::SC_All;
    option.minimum = 0;
    option.maximum = maximum;
    option.pageStep = page;
    option.singleStep = bar->singleStep();
    option.sliderPosition = option.sliderValue = value;
    const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    return {slider, value <= 0, value >= maximum};
}
}  // namespace

// Says whether an update would change how the bars look, not whether their numbers are exact. The
// horizontal bar is compared by its numbers, the vertical one by its slider, since its range
// changes as rows come and go.
bool ListViewWidget::BarsLookStale() const {
    const QScrollBar* vertical = verticalScrollBar();
    const QScrollBar* horizontal = horizontalScrollBar();
    const int maxTop = MaxTop();
    const int width = viewport()->width();
    if ((maxTop > 0) != (vertical->maximum() > 0)) return true;  // shown or hidden
    if (horizontal->maximum() != std::max(0, ContentWidth() - width) || horizontal->value() != m_left ||
        horizontal->pageStep() != std::max(1, width))
        return true;
    // A slider at its least length at the bottom looks the same however many
    // rows come: the bar needs no repaint then.
    return LookOf(vertical, vertical->maximum(), vertical->pageStep(), vertical->value()) !=
           LookOf(vertical, maxTop, std::max(1, RowsPerPage()), m_top);
}

void ListViewWidget::scrollContentsBy(int, int) {
    // A scroll bar moved (the user, a scroll message): the list follows it.
    if (m_syncingBars) return;
    Quicken();
    // The bar's range may date from before some rows were removed, so its value is clamped to the
    // present range. No pixels move here; the next frame does that.
    m_top = std::clamp(verticalScrollBar()->value(), 0, MaxTop());
    SetHorizontalOffset(horizontalScrollBar()->value());
    Invalidate(Repaint::Rows);
}

// While rows stream in, the bars' numbers may lag behind the list. A drag, wheel turn or key would
// then start from an old value and make the list jump. The event still goes on to the bar.
bool ListViewWidget::eventFilter(QObject* watched, QEvent* e) {
    // The scroll bars are up to date before the user acts on them.
    if ((watched == verticalScrollBar() || watched == horizontalScrollBar()) &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Wheel || e->type() == QEvent::KeyPress))
        SyncScrollBars();
    return Bridged<QAbstractScrollArea>::eventFilter(watched, e);
}

void ListViewWidget::resizeEvent(QResizeEvent* e) {
    Bridged<QAbstractScrollArea>::resizeEvent(e);
    Quicken();
    UpdateGeometry();
}

void ListViewWidget::changeEvent(QEvent* e) {
    Bridged<QAbstractScrollArea>::changeEvent(e);
    Quicken();
    switch (e->type()) {
    // The row height comes before the geometry, which depends on it. The other cases need no
    // clearing of the text caches, as the text colour is part of a cached look.
    case QEvent::FontChange:
        UpdateRowHeight();
        UpdateGeometry();
        RedrawAll();
        break;
    case QEvent::PaletteChange:
    case QEvent::ActivationChange:
    case QEvent::EnabledChange:
    case QEvent::StyleChange: RedrawAll(); break;
    default: break;
    }
}

// --- Frames ---------------------------------------------------------------------

void ListViewWidget::Invalidate(Repaint what, long long firstAbs, long long lastAbs) {
    if (what == Repaint::All) {
        m_repaintAll = true;
    } else if (!m_repaintAll && firstAbs <= lastAbs) {
        if (m_dirtyFirstAbs > m_dirtyLastAbs) {
            m_dirtyFirstAbs = firstAbs;
            m_dirtyLastAbs = lastAbs;
        } else {
            m_dirtyFirstAbs = std::min(m_dirtyFirstAbs, firstAbs);
            m_dirtyLastAbs = std::max(m_dirtyLastAbs, lastAbs);
        }
    }
    ScheduleFrame();
}

// Marks that the user is acting, so that the next frame uses the short gap. A frame that waits
// already is moved forward; otherwise the next Invalidate schedules one. Frame clears the mark.
void ListViewWidget::Quicken() {
    m_quick = true;
    if (m_frame.isActive()) ScheduleFrame();
}

void ListViewWidget::ScheduleFrame() {
    // Measured from the last frame that changed the screen. With a gap of 100 ms and 30 ms gone,
    // the timer gets 70; after 100 ms or more, or before the first frame, it gets 0, so a change
    // to an idle list shows at once.
    const int gap = ListFrameGapMs(m_quick, m_rowsAddedAtFrame, RowsPerPage());
    const qint64 since = m_lastFrame.isValid() ? m_lastFrame.elapsed() : gap;
    ScheduleFrameIn(static_cast<int>(std::max<qint64>(0, gap - since)));
}

// A frame already due as soon stays: a row added or changed costs no look
// at the timer's list, only a sooner frame restarts the timer.
void ListViewWidget::ScheduleFrameIn(int ms) {
    const qint64 due = m_clock.elapsed() + ms;
    if (m_frame.isActive() && m_frameDue <= due) return;
    m_frameDue = due;
    m_frame.start(ms);
}

// Brings the screen in line with the state: scroll bars first, then the shift since the last
// frame, then the dirty rows. At the end the painted position and the dirty range start afresh for
// the next frame.
void ListViewWidget::Frame() {
    WindowMapChanged();  // the map's rows of the list (test equipment)
    if (m_barsStale) {
        // Bars that were never synced count as due now.
        const qint64 sinceBars = m_barsSynced.isValid() ? m_barsSynced.elapsed() : kListBarsMs;
        if (sinceBars < kListBarsMs) {
            // The frame that brings them up to date, unless rows bring one sooner.
            ScheduleFrameIn(static_cast<int>(kListBarsMs - sinceBars));
        } else if (BarsLookStale()) {
            SyncScrollBars();
        } else {
            m_barsStale = false;  // exact again when they are used
            m_barsSynced.start();
        }
    }
    // Read after the scroll bars were synced, because a bar that appears or goes can resize the
    // viewport and so clamp m_top.
    const long long topAbs = AbsoluteOf(m_top);
    const QRect area = viewport()->rect();
    // How far the pixels must move: a painted top of 80 and a top of 83 with rows of 16 give -48,
    // up by three rows. It stays a long long until it is known to be smaller than the viewport's
    // height; only then is it cast to int.
    const long long dy = (m_paintedTopAbs - topAbs) * m_rowHeight;
    const int dx = m_paintedLeft - m_left;
    // Only a frame that changes the screen sets the pace of the next: one that
    // just brought the scroll bars up to date leaves the rows' frames where
    // they were, so that they stay in the wake-ups that bring the rows.
    if (m_repaintAll || dx || dy || m_dirtyFirstAbs <= m_dirtyLastAbs) {
        m_lastFrame.start();
        m_rowsAddedAtFrame = m_rowsAdded;
        m_rowsAdded = 0;
    }
    m_quick = false;
    if (!m_repaintAll && viewport()->isVisible()) {
        // A move by a whole viewport or more leaves nothing on the screen to use again.
        if (std::llabs(dy) >= area.height() || std::abs(dx) >= area.width()) {
            m_repaintAll = true;
        } else {
            // What is on the screen moves; Qt paints the rows that come into view.
            if (dx || dy) viewport()->scroll(dx, static_cast<int>(dy));
            // Back from absolute to present row indices, cut to the rows in view. The last one,
            // m_top + RowsPerPage(), is the row that may show in part.
            const long long first = std::max<long long>(m_dirtyFirstAbs - m_removedAtFront, m_top);
            const long long last = std::min<long long>(m_dirtyLastAbs - m_removedAtFront, m_top + RowsPerPage());
            if (first <= last)
                viewport()->update(QRect(0, static_cast<int>(first - m_top) * m_rowHeight, area.width(),
                                         static_cast<int>(last - first + 1) * m_rowHeight));
        }
    }
    if (m_repaintAll) viewport()->update();
    m_repaintAll = false;
    m_paintedTopAbs = topAbs;
    m_paintedLeft = m_left;
    // 0 and -1 form the empty range that Invalidate tests for.
    m_dirtyFirstAbs = 0;
    m_dirtyLastAbs = -1;
}

// --- Painting -----------------------------------------------------------------

void ListViewWidget::NativePaint(QPaintEvent* e) {
    // Painted at another place than the last frame left the screen: the next
    // frame cannot move the screen's rows, it paints them all.
    if (AbsoluteOf(m_top) != m_paintedTopAbs || m_left != m_paintedLeft) Invalidate(Repaint::All);
    // Qt does not clear an opaque viewport, so the background of the whole area is filled first;
    // the space beside and below the rows gets no other paint.
    QPainter painter(viewport());
    const QRect area = e->rect();
    painter.fillRect(area, viewport()->palette().brush(viewport()->backgroundRole()));
    // Holds the columns' left edges and the last one's right edge, in viewport pixels: widths 50
    // and 80 with an offset of 10 give -10, 40 and 120. Worked out once per paint and shared by
    // its rows. It has at least one entry even without columns, which PaintRow's front() and
    // back() rely on.
    m_columnX.clear();
    for (int c = 0; c <= ColumnCount(); ++c)
        m_columnX.push_back((c < ColumnCount() ? m_header->sectionPosition(c) : ContentWidth()) - m_left);
    const int first = m_top + std::max(0, area.top()) / m_rowHeight;
    const int last = std::min(RowCount() - 1, m_top + std::max(0, area.bottom()) / m_rowHeight);
    for (int row = first; row <= last; ++row) PaintRow(painter, row, area);
}

void ListViewWidget::PaintRow(QPainter& painter, int row, const QRect& area) {
    const std::vector<int>& columnX = m_columnX;
    const Row& r = m_rows[static_cast<size_t>(row)];
    const int y = (row - m_top) * m_rowHeight;
    const QRect bounds(columnX.front(), y, columnX.back() - columnX.front(), m_rowHeight);
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled : isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    if (r.selected) painter.fillRect(bounds, palette().brush(group, QPalette::Highlight));
    // Set before the texts, since the text painter takes its colour from the pen.
    painter.setPen(palette().color(group, r.selected ? QPalette::HighlightedText : QPalette::Text));
    // Stops at the shorter of the two: a row may hold fewer texts than there are columns.
    for (size_t c = 0; c + 1 < columnX.size() && c < r.texts.size(); ++c) {
        const QRect cell(columnX[c], y, columnX[c + 1] - columnX[c], m_rowHeight);
        if (cell.intersects(area)) m_text.Draw(painter, cell, m_align[c], r.texts[c]);
    }
    if (row == m_focus && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = bounds;
        focus.backgroundColor = palette().color(group, r.selected ? QPalette::Highlight : QPalette::Base);
        QWidget::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// --- Input --------------------------------------------------------------------

void ListViewWidget::NativeFocus(QFocusEvent* e) {
    Bridged<QAbstractScrollArea>::NativeFocus(e);
    Quicken();
    RedrawAll();  // the focus row's frame
}

// Turns presses and drags into selection. A double click's press counts like a single one.
// Dragging starts only with the left button on a row, so a move after a press on empty space
// selects nothing.
void ListViewWidget::NativeMouse(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const bool press = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    if (e->type() == QEvent::MouseButtonRelease) m_dragging = false;
    const bool drag = e->type() == QEvent::MouseMove && (e->buttons() & Qt::LeftButton) && m_dragging;
    if (!press && !drag) return;
    Quicken();
    int row = ColumnAt(at.x()) >= 0 ? RowAt(at.y()) : -1;
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (drag) {
        // Dragging selects from the anchor to the row under the mouse; above or
        // below the rows' area the list scrolls a row at a time.
        if (SingleSelection() || m_anchor < 0) return;
        // The row chosen is one outside the view, and EnsureVisible below then scrolls by that
        // one. With top 10 and 6 whole rows, the mouse below gives row 16 and a new top of 11.
        // Inside the viewport but under the last row, the last row is taken.
        if (at.y() < 0) row = std::max(0, m_top - 1);
        else if (at.y() >= viewport()->height()) row = std::min(RowCount() - 1, m_top + RowsPerPage());
        else row = RowAt(at.y()) < 0 ? RowCount() - 1 : RowAt(at.y());
        SelectRange(m_anchor, row, (mods & Qt::ControlModifier) != 0);
        SetFocusRow(row);
        EnsureVisible(row);
        return;
    }
    m_dragging = row >= 0 && e->button() == Qt::LeftButton;
    if (row < 0) {
        // A plain press beside the rows clears the selection but keeps focus and anchor. The loop
        // ends as soon as no selected row is left.
        if (e->button() == Qt::LeftButton && !SingleSelection() && !(mods & (Qt::ControlModifier | Qt::ShiftModifier)))
            for (int i = 0; i < RowCount() && m_selectedCount > 0; ++i) Select(i, false);
        return;
    }
    if (e->button() == Qt::RightButton) {
        // A right press on a selected row keeps a selection of several rows whole; on another row
        // it selects that one alone.
        if (IsSelected(row)) SetFocusRow(row);
        else SelectOnly(row);
    } else if (SingleSelection() || !(mods & (Qt::ControlModifier | Qt::ShiftModifier))) {
        SelectOnly(row);
    } else if (mods & Qt::ShiftModifier) {
        // Without an anchor the range is just the pressed row. Ctrl together with Shift adds the
        // range to the selection instead of replacing it.
        SelectRange(m_anchor >= 0 ? m_anchor : row, row, (mods & Qt::ControlModifier) != 0);
        SetFocusRow(row);
    } else {
        Select(row, !IsSelected(row));
        SetFocusRow(row);
        m_anchor = row;
    }
    // A pressed row stays where it is (no scrolling under the mouse).
}

// Applies a key's target row as a mouse press would, except that Ctrl alone leaves the selection
// and the anchor as they are. The row must exist. Unlike a press, it scrolls the row into view.
void ListViewWidget::MoveFocusByKey(int row, Qt::KeyboardModifiers mods) {
    if (SingleSelection() || !(mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
        SelectOnly(row);
    } else if (mods & Qt::ShiftModifier) {
        SelectRange(m_anchor >= 0 ? m_anchor : row, row, (mods & Qt::ControlModifier) != 0);
        SetFocusRow(row);
    } else {
        SetFocusRow(row);  // Ctrl: the focus moves alone
    }
    EnsureVisible(row);
}

// Handles keys in two steps: those that act in place return from the first switch, the others
// choose a target row in the second one, and MoveFocusByKey applies it.
void ListViewWidget::NativeKey(QKeyEvent* e) {
    if (e->type() != QEvent::KeyPress) return;
    Quicken();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const int count = RowCount();
    const int focus = m_focus;
    const int page = std::max(1, RowsPerPage());
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The bar steps from its own value, which may lag behind m_left, so it is synced first.
        // Its move comes back through scrollContentsBy.
        SyncScrollBars();
        horizontalScrollBar()->triggerAction(e->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                                       : QAbstractSlider::SliderSingleStepAdd);
        return;
    case Qt::Key_A:
        // Leaves the first switch only: without Ctrl, or in a single-selection list, the key ends
        // in the second switch's default and is passed on.
        if (!(mods & Qt::ControlModifier) || SingleSelection()) break;
        for (int i = 0; i < count; ++i) Select(i, true);
        return;
    case Qt::Key_Space:
        if (focus < 0) return;
        if (mods & Qt::ControlModifier) Select(focus, !IsSelected(focus));
        else Select(focus, true);
        return;
    default: break;
    }
    // Without rows, count - 1 would be -1, and Down or End would choose a row that does not exist.
    if (count == 0) return;
    int row = -1;
    switch (e->key()) {
    case Qt::Key_Up: row = focus < 0 ? 0 : std::max(0, focus - 1); break;
    case Qt::Key_Down: row = focus < 0 ? 0 : std::min(count - 1, focus + 1); break;
    case Qt::Key_PageUp: row = std::max(0, focus - page); break;
    // Without a focus the step counts from row 0: with 6 rows a page and 100 rows it goes to row
    // 6. With the focus on 97 it stops at 99.
    case Qt::Key_PageDown: row = std::min(count - 1, std::max(0, focus) + page); break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = count - 1; break;
    // An ignored key goes on to the parent widget.
    default: e->ignore(); return;
    }
    MoveFocusByKey(row, mods);
}

}  // namespace plat
