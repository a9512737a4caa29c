/*
 * Emulates GDI drawing on top of QPainter, so that code written for device contexts, pens,
 * brushes, fonts and bitmaps draws through Qt. Pens, brushes and fonts are plain records; a
 * context keeps pointers to the selected ones, and its Apply methods turn them into painter state
 * when the selection or the painter changes. The painter is attached from outside or owned, and an
 * owned one runs on a widget, a selected bitmap or a scratch image. A memory context and its
 * bitmap point at each other, so that painting can end before the pixels are freed.
 */
#include "platform/gui/gdi.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cstring>

#include "platform/gui/bridge.h"
#include "platform/gui/resource.h"
#include "platform/text.h"
#include "platform/wnd.h"

namespace plat {

// --- System colours ---------------------------------------------------------

COLORREF GetSysColor(int index) {
    const QPalette p = QApplication::palette();
    switch (index) {
    case COLOR_WINDOW: return FromQColor(p.color(QPalette::Base));
    case COLOR_WINDOWTEXT:
    case COLOR_CAPTIONTEXT: return FromQColor(p.color(QPalette::WindowText));
    // The text of the button face's pair (COLOR_MENU and COLOR_BTNFACE are
    // the palette's button colour), so that the two read together.
    case COLOR_MENUTEXT:
    case COLOR_BTNTEXT: return FromQColor(p.color(QPalette::ButtonText));
    case COLOR_HIGHLIGHT: return FromQColor(p.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT: return FromQColor(p.color(QPalette::HighlightedText));
    case COLOR_GRAYTEXT: return FromQColor(p.color(QPalette::Disabled, QPalette::WindowText));
    case COLOR_BTNSHADOW: return FromQColor(p.color(QPalette::Mid));
    case COLOR_3DDKSHADOW: return FromQColor(p.color(QPalette::Shadow));
    case COLOR_BTNHIGHLIGHT: return FromQColor(p.color(QPalette::Light));
    case COLOR_3DLIGHT: return FromQColor(p.color(QPalette::Midlight));
    case COLOR_INFOBK: return FromQColor(p.color(QPalette::ToolTipBase));
    case COLOR_INFOTEXT: return FromQColor(p.color(QPalette::ToolTipText));
    case COLOR_APPWORKSPACE: return FromQColor(p.color(QPalette::Dark));
    case COLOR_WINDOWFRAME:
    case COLOR_ACTIVEBORDER:
    case COLOR_INACTIVEBORDER: return FromQColor(p.color(QPalette::Shadow));
    case COLOR_ACTIVECAPTION: return FromQColor(p.color(QPalette::Highlight));
    case COLOR_MENU:
    case COLOR_BTNFACE:
    default: return FromQColor(p.color(QPalette::Button));
    }
}

HBRUSH GetSysColorBrush(int index) {
    // One brush per index lives for the whole program and is recoloured in place on each call, so
    // the pointer for an index stays the same and its callers share it. An index outside 0 to
    // COLOR_COUNT - 1 becomes COLOR_BTNFACE before it reaches the array.
    static CBrush brushes[COLOR_COUNT];
    if (index < 0 || index >= COLOR_COUNT) index = COLOR_BTNFACE;
    brushes[index].CreateSolidBrush(GetSysColor(index));  // follows palette changes
    return &brushes[index];
}

// --- Pens, brushes, fonts ---------------------------------------------------

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    m_style = style;
    m_width = width;
    m_color = color;
    m_created = true;
    return TRUE;
}

BOOL CPen::DeleteObject() {
    const bool was = m_created;
    m_created = false;
    return was;
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    m_color = color;
    m_null = false;
    m_created = true;
    return TRUE;
}

BOOL CBrush::CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }

BOOL CBrush::CreateNullBrush() {
    m_null = true;
    m_created = true;
    return TRUE;
}

BOOL CBrush::DeleteObject() {
    const bool was = m_created;
    m_created = false;
    return was;
}

namespace {

// Picks one of three families by substrings of the lower-cased face name, fixed-width names first.
// "MS Sans Serif" contains both "serif" and "sans", so it does not count as serif and falls
// through to the condensed sans; "MS Serif" gets DejaVu Serif.
QString MachineFamily(const std::string& face) {
    const std::string f = ToLower(face);
    if (f.find("courier") != std::string::npos || f.find("mono") != std::string::npos ||
        f.find("fixedsys") != std::string::npos || f.find("terminal") != std::string::npos)
        return "DejaVu Sans Mono";
    const bool serif = f.find("serif") != std::string::npos && f.find("sans") == std::string::npos;
    if (f.find("times") != std::string::npos || serif || f.find("georgia") != std::string::npos)
        return "DejaVu Serif";
    return "DejaVu Sans Condensed";
}

// The pixel size whose cell height (ascent + descent) is closest to and at most `cell`.
int PixelSizeForCellHeight(QFont font, int cell) {
    // The search stops at the first size that is too tall, which relies on the height not
    // shrinking as the size grows. The result is at least 1, even if no size fits.
    int best = 1;
    for (int px = 1; px <= cell; ++px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).height() <= cell) best = px;
        else break;
    }
    return best;
}

}  // namespace

QFont MakeQFont(const LOGFONT& lf) {
    QFont font(MachineFamily(lf.lfFaceName));
    font.setStyleStrategy(QFont::PreferDefault);
    font.setWeight(QFont::Weight(lf.lfWeight > 0 ? std::clamp<int>(lf.lfWeight, 100, 900) : 400));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // The style has to be set before this point, because the search for a positive height measures
    // the font with its weight and slant. A height of -11 gives 11 pixels directly, while 13 gives
    // the largest size whose ascent plus descent fits in 13.
    if (lf.lfHeight < 0) font.setPixelSize(static_cast<int>(-lf.lfHeight));
    else if (lf.lfHeight > 0) font.setPixelSize(PixelSizeForCellHeight(font, static_cast<int>(lf.lfHeight)));
    else font.setPixelSize(11);  // 8 points at 96 pixels per inch
    return font;
}

CSize GetDialogBaseUnits(const LOGFONT& lf) {
    const QFontMetrics fm(MakeQFont(lf));
    const int width = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average width of the 52 letters, rounded to the nearest pixel: a total of 312 gives 312
    // / 26 = 12, then (12 + 1) / 2 = 6.
    return CSize((width / 26 + 1) / 2, fm.height());
}

LOGFONT PointFont(int points, const std::string& face, int weight, bool italic) {
    LOGFONT lf;
    // Negative, so it means the character height; adding half the divisor rounds to the nearest
    // pixel. For 8 points, (768 + 36) / 72 = 11, so lfHeight is -11.
    lf.lfHeight = -((points * 96 + 36) / 72);
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    // At most 31 bytes are copied; the zeroed array of a fresh LOGFONT supplies the terminator for
    // longer names.
    std::strncpy(lf.lfFaceName, face.c_str(), sizeof(lf.lfFaceName) - 1);
    return lf;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return FALSE;
    m_lf = *lf;
    m_created = true;
    return TRUE;
}

BOOL CFont::CreatePointFont(int pointSizeTenths, const std::string& face, CDC*) {
    // PointFont supplies the face and the normal weight; its height is replaced, since tenths of a
    // point need their own divisor. 80 gives (7680 + 360) / 720 = 11, the same as 8 points there.
    LOGFONT lf = PointFont(0, face);
    lf.lfHeight = -((pointSizeTenths * 96 + 360) / 720);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const std::string& face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    std::strncpy(lf.lfFaceName, face.c_str(), sizeof(lf.lfFaceName) - 1);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* lf) const {
    if (!m_created || !lf) return 0;
    *lf = m_lf;
    return static_cast<int>(sizeof(LOGFONT));
}

BOOL CFont::DeleteObject() {
    const bool was = m_created;
    m_created = false;
    return was;
}

// --- Bitmaps ----------------------------------------------------------------

CBitmap::CBitmap() = default;
CBitmap::~CBitmap() {
    // The context has to end its painter while the image still exists; the image is freed only
    // after this body has run.
    if (m_selectedInto) m_selectedInto->BitmapGone();
}

bool CBitmap::IsCreated() const { return m_image && !m_image->isNull(); }

// Loading and both ways of creating a bitmap end here, so the pixels have a single format,
// premultiplied 32-bit. A null image is refused and leaves the current pixels in place.
BOOL CBitmap::FromImage(const QImage& image) {
    if (image.isNull()) return FALSE;
    m_image = std::make_unique<QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT id) {
    std::string bytes;
    if (!LoadResourceBytes("BITMAP", static_cast<int>(id), bytes)) return FALSE;
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) return FALSE;
    return FromImage(image);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
    if (width <= 0 || height <= 0) return FALSE;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return FromImage(image);
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
    if (width <= 0 || height <= 0) return FALSE;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::black);
    if (bits && bitsPerPixel == 32) {
        // Source rows are taken as packed, width * 4 bytes each, and the cast of y keeps the
        // offset in size_t. At width 100, row 2 starts at byte 800.
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), static_cast<const uchar*>(bits) + static_cast<size_t>(y) * width * 4,
                        static_cast<size_t>(width) * 4);
    }
    // The conversion multiplies the colours by alpha: a pixel with red 255 and alpha 128 is stored
    // with red 128, and one with alpha 0 becomes fully transparent.
    return FromImage(image);
}

int CBitmap::GetBitmap(BITMAP* bm) const {
    if (!IsCreated() || !bm) return 0;
    bm->bmWidth = m_image->width();
    bm->bmHeight = m_image->height();
    bm->bmWidthBytes = static_cast<LONG>(m_image->bytesPerLine());
    bm->bmBitsPixel = 32;
    bm->bmPlanes = 1;
    // Points into the bitmap's own premultiplied pixels, not at a copy, so it is valid only until
    // the image is replaced or deleted.
    bm->bmBits = const_cast<uchar*>(m_image->constBits());
    return static_cast<int>(sizeof(BITMAP));
}

CSize CBitmap::GetSize() const { return IsCreated() ? CSize(m_image->width(), m_image->height()) : CSize(); }

BOOL CBitmap::DeleteObject() {
    const bool was = IsCreated();
    if (m_selectedInto) m_selectedInto->BitmapGone();
    m_image.reset();
    return was;
}

// --- Drawing context --------------------------------------------------------

namespace {
// Shared stock objects. A context with no pen or brush selected holds null pointers and draws with
// the black pen and the white brush; SelectObject then returns these addresses, so that callers
// can select the old object back.
CPen g_blackPen(PS_SOLID, 0, RGB(0, 0, 0));
CPen g_whitePen(PS_SOLID, 0, RGB(255, 255, 255));
CPen g_nullPen(PS_NULL, 0, 0);
CBrush g_whiteBrush(RGB(255, 255, 255));
CBrush g_blackBrush(RGB(0, 0, 0));
CBrush g_ltGrayBrush(RGB(192, 192, 192));
CBrush g_grayBrush(RGB(128, 128, 128));
CBrush g_dkGrayBrush(RGB(64, 64, 64));
CBrush& NullBrush() {
    static CBrush b;
    b.CreateNullBrush();
    return b;
}
CFont& GuiFont() {
    static CFont f;
    // Built on first use, and again if a caller has deleted it through the pointer that
    // SelectObject hands out.
    if (!f.IsCreated()) {
        const LOGFONT lf = PointFont(8, "MS Sans Serif");
        f.CreateFontIndirect(&lf);
    }
    return f;
}
}  // namespace

CDC::CDC() : m_hDC(nullptr) {}

CDC::~CDC() {
    // The painter must end before the members are destroyed: m_scratch is declared after
    // m_ownPainter, so it would go first and leave the painter without its device.
    EndOwnPainter();
    if (m_bitmap && m_bitmap->m_selectedInto == this) m_bitmap->m_selectedInto = nullptr;
}

void CDC::BitmapGone() {
    // Nothing is drawn until another bitmap is selected (the selected pen,
    // brush and font may be gone by now too).
    EndOwnPainter();
    if (m_bitmap) m_bitmap->m_selectedInto = nullptr;
    m_bitmap = nullptr;
}

void CDC::EndOwnPainter() {
    if (m_ownPainter) {
        if (m_ownPainter->isActive()) m_ownPainter->end();
        m_ownPainter.reset();
    }
    // An attached painter is only forgotten here, not ended, since it belongs to someone else. By
    // now m_ownPainter is null, so either kind of painter pointer is cleared.
    if (m_painter && !m_ownPainter) m_painter = nullptr;
}

void CDC::AttachPainter(QPainter* painter, const QWidget* widget, CRect clip) {
    m_painter = painter;
    m_clip = clip;
    m_hDC = this;
    if (widget) m_baseFont = std::make_unique<QFont>(widget->font());
    ApplyPen();
    ApplyBrush();
    ApplyFont();
}

void CDC::BeginOnImage(QImage* image) {
    EndOwnPainter();
    m_ownPainter = std::make_unique<QPainter>(image);
    m_painter = m_ownPainter.get();
    m_clip = CRect(0, 0, image->width(), image->height());
    // A new QPainter starts with Qt's defaults, so what was selected earlier has to be applied
    // again.
    ApplyPen();
    ApplyBrush();
    ApplyFont();
}

BOOL CDC::CreateCompatibleDC(CDC*) {
    m_memory = true;
    m_hDC = this;
    // A one-pixel device gives the context a working painter, so text can be measured before a
    // bitmap is selected.
    m_scratch = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied);
    BeginOnImage(m_scratch.get());
    return TRUE;
}

BOOL CDC::DeleteDC() {
    EndOwnPainter();
    if (m_bitmap && m_bitmap->m_selectedInto == this) m_bitmap->m_selectedInto = nullptr;
    m_bitmap = nullptr;
    m_hDC = nullptr;
    return TRUE;
}

void CDC::ApplyPen() {
    if (!m_painter) return;
    const CPen* pen = m_pen ? m_pen : &g_blackPen;
    if (pen->m_style == PS_NULL) {
        m_painter->setPen(Qt::NoPen);
        return;
    }
    QPen p(ToQColor(pen->m_color));
    // Widths 0 and 1 both give a one-pixel line; styles not listed below, such as PS_INSIDEFRAME,
    // draw solid.
    p.setWidth(pen->m_width <= 1 ? 1 : pen->m_width);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    if (pen->m_style == PS_DASH) p.setStyle(Qt::DashLine);
    else if (pen->m_style == PS_DOT) p.setStyle(Qt::DotLine);
    else if (pen->m_style == PS_DASHDOT) p.setStyle(Qt::DashDotLine);
    m_painter->setPen(p);
}

void CDC::ApplyBrush() {
    if (!m_painter) return;
    const CBrush* brush = m_brush ? m_brush : &g_whiteBrush;
    if (brush->IsNull()) m_painter->setBrush(Qt::NoBrush);
    else m_painter->setBrush(ToQColor(brush->m_color));
}

void CDC::ApplyFont() {
    if (!m_painter) return;
    // The selected font comes first, then the window's, then the stock font. DrawText without a
    // painter, GetTextExtent and GetTextMetrics repeat this order and must stay in step with it,
    // or text would be measured in another font than it is drawn in.
    if (m_font) m_painter->setFont(MakeQFont(m_font->GetLogFontRef()));
    else if (m_baseFont) m_painter->setFont(*m_baseFont);
    else m_painter->setFont(MakeQFont(GuiFont().GetLogFontRef()));
}

// Stores the pointer, not a copy, so the pen must live until another one is selected. Selecting
// null goes back to the black default.
CPen* CDC::SelectObject(CPen* pen) {
    CPen* old = m_pen ? m_pen : &g_blackPen;
    m_pen = pen;
    ApplyPen();
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    CBrush* old = m_brush ? m_brush : &g_whiteBrush;
    m_brush = brush;
    ApplyBrush();
    return old;
}

CFont* CDC::SelectObject(CFont* font) {
    CFont* old = m_font ? m_font : &GuiFont();
    m_font = font;
    ApplyFont();
    return old;
}

// In a memory context this moves painting to the new bitmap, or to the scratch image when the
// bitmap is null or has no pixels. The first selection returns null, and selecting that null back
// releases the bitmap. In other contexts only the pointer changes, and the painter stays where it
// is.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    CBitmap* old = m_bitmap;
    if (old && old->m_selectedInto == this) old->m_selectedInto = nullptr;
    m_bitmap = bitmap;
    if (bitmap && m_memory) bitmap->m_selectedInto = this;
    if (m_memory) {
        if (bitmap && bitmap->Image()) BeginOnImage(bitmap->Image());
        else if (m_scratch) BeginOnImage(m_scratch.get());
    }
    return old;
}

CGdiObject* CDC::SelectStockObject(int index) {
    switch (index) {
    case WHITE_BRUSH: return SelectObject(&g_whiteBrush);
    case BLACK_BRUSH: return SelectObject(&g_blackBrush);
    case LTGRAY_BRUSH: return SelectObject(&g_ltGrayBrush);
    case GRAY_BRUSH: return SelectObject(&g_grayBrush);
    case DKGRAY_BRUSH: return SelectObject(&g_dkGrayBrush);
    case NULL_BRUSH: return SelectObject(&NullBrush());
    case WHITE_PEN: return SelectObject(&g_whitePen);
    case BLACK_PEN: return SelectObject(&g_blackPen);
    case NULL_PEN: return SelectObject(&g_nullPen);
    default: return SelectObject(&GuiFont());
    }
}

COLORREF CDC::SetTextColor(COLORREF c) {
    const COLORREF old = m_textColor;
    m_textColor = c;
    // Tells a colour that was set from the default black. The painter's pen is not touched;
    // DrawText and TextOut put the colour in place only while they draw.
    m_textColorSet = true;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF c) {
    const COLORREF old = m_bkColor;
    m_bkColor = c;
    m_bkColorSet = true;
    return old;
}

int CDC::SetBkMode(int mode) {
    const int old = m_bkMode;
    m_bkMode = mode;
    return old;
}

void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
    if (m_painter && r) m_painter->fillRect(ToQRect(*r), ToQColor(c));
    m_bkColor = c;  // as the class library does: it fills through the background colour
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
    const CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, c);
}

void CDC::FillRect(LPCRECT r, CBrush* brush) {
    if (!m_painter || !r || !brush || brush->IsNull()) return;
    m_painter->fillRect(ToQRect(*r), ToQColor(brush->m_color));
}

void CDC::FrameRect(LPCRECT r, CBrush* brush) {
    if (!m_painter || !r || !brush || brush->IsNull()) return;
    const QColor c = ToQColor(brush->m_color);
    const QRect q = ToQRect(*r);
    // Four one-pixel strips inside the rectangle. QRect::right() is left + width - 1, so a frame
    // 10 wide at 0 has its right edge in column 9.
    m_painter->fillRect(QRect(q.left(), q.top(), q.width(), 1), c);
    m_painter->fillRect(QRect(q.left(), q.bottom(), q.width(), 1), c);
    m_painter->fillRect(QRect(q.left(), q.top(), 1, q.height()), c);
    m_painter->fillRect(QRect(q.right(), q.top(), 1, q.height()), c);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight) {
    if (!m_painter || !r) return;
    const QRect q = ToQRect(*r);
    // The top and left strips stop one pixel short, leaving the top right and bottom left corners
    // to the bottomRight colour.
    m_painter->fillRect(QRect(q.left(), q.top(), q.width() - 1, 1), ToQColor(topLeft));
    m_painter->fillRect(QRect(q.left(), q.top(), 1, q.height() - 1), ToQColor(topLeft));
    m_painter->fillRect(QRect(q.left(), q.bottom(), q.width(), 1), ToQColor(bottomRight));
    m_painter->fillRect(QRect(q.right(), q.top(), 1, q.height()), ToQColor(bottomRight));
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
    if (!m_painter) return FALSE;
    const CPen* pen = m_pen ? m_pen : &g_blackPen;
    const CBrush* brush = m_brush ? m_brush : &g_whiteBrush;
    if (r - l <= 1 || b - t <= 1) return TRUE;
    // The figure covers [l, r) x [t, b): the outline lies inside it.
    if (!brush->IsNull()) m_painter->fillRect(QRect(l, t, r - l, b - t), ToQColor(brush->m_color));
    if (pen->m_style != PS_NULL) {
        m_painter->save();
        m_painter->setBrush(Qt::NoBrush);
        // With a one-pixel pen drawRect covers one pixel more than the size it is given, hence the
        // - 1: Rectangle(0, 0, 10, 5) passes 9 by 4 and touches columns 0 to 9 and rows 0 to 4.
        // The brush is off because the fill is already done.
        m_painter->drawRect(QRect(l, t, r - l - 1, b - t - 1));
        m_painter->restore();
    }
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    if (!m_painter) return FALSE;
    m_painter->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
    return TRUE;
}

CPoint CDC::MoveTo(int x, int y) {
    const CPoint old = m_pos;
    m_pos = CPoint(x, y);
    return old;
}

BOOL CDC::LineTo(int x, int y) {
    if (m_painter) m_painter->drawLine(QPoint(m_pos.x, m_pos.y), QPoint(x, y));
    m_pos = CPoint(x, y);
    return TRUE;
}

BOOL CDC::SetPixel(int x, int y, COLORREF c) {
    if (!m_painter) return FALSE;
    // A 1 by 1 fill does not depend on the style or width of the selected pen.
    m_painter->fillRect(QRect(x, y, 1, 1), ToQColor(c));
    return TRUE;
}

namespace {
// Vertical placement counts only for a single line, so DT_VCENTER without DT_SINGLELINE still
// aligns to the top. Prefix handling is inverted: & marks a mnemonic unless DT_NOPREFIX is given.
int QtTextFlags(UINT format) {
    int flags = 0;
    if (format & DT_CENTER) flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT) flags |= Qt::AlignRight;
    else flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM) flags |= Qt::AlignBottom;
        else flags |= Qt::AlignTop;
        flags |= Qt::TextSingleLine;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    flags |= (format & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
    return flags;
}
}  // namespace

int CDC::DrawText(const std::string& text, LPRECT rect, UINT format) {
    if (!rect) return 0;
    QImage measure(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter tmp;
    QPainter* p = m_painter;
    if (!p) {
        tmp.begin(&measure);
        p = &tmp;
        if (m_font) p->setFont(MakeQFont(m_font->GetLogFontRef()));
        else if (m_baseFont) p->setFont(*m_baseFont);
        else p->setFont(MakeQFont(GuiFont().GetLogFontRef()));
    }
    const QString s = ToQ(text);
    const int flags = QtTextFlags(format);
    QRect r = ToQRect(*rect);
    if ((format & DT_CALCRECT) && (format & DT_SINGLELINE)) {
        QString shown = s;
        // Measures the text as it looks with mnemonics shown: a double & is parked as character 1,
        // single ones are removed, then the parked ones come back. "Save && &Exit" is measured as
        // "Save & Exit".
        if (!(format & DT_NOPREFIX)) shown.replace("&&", QString(QChar(1))).remove('&').replace(QChar(1), "&");
        rect->right = rect->left + p->fontMetrics().horizontalAdvance(shown);
        rect->bottom = rect->top + p->fontMetrics().height();
        return p->fontMetrics().height();
    }
    if (format & DT_CALCRECT) {
        // Only multi-line text gets here. It is laid out at the rectangle's width with ample
        // height, and aligned to the top left because only its size is wanted.
        const QRect bounds = p->fontMetrics().boundingRect(format & DT_SINGLELINE ? QRect(r.left(), r.top(), 100000, 100000) : QRect(r.left(), r.top(), r.width(), 100000), flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), s);
        rect->right = rect->left + bounds.width();
        rect->bottom = rect->top + bounds.height();
        return bounds.height();
    }
    QString shown = s;
    if (format & DT_END_ELLIPSIS) shown = p->fontMetrics().elidedText(s, Qt::ElideRight, r.width());
    // The text's bounds are laid out only where they are needed: a line
    // drawn over its background (a status pane, each second) is laid out once.
    QRect bounds;
    if (m_bkMode == OPAQUE || !(format & DT_SINGLELINE)) {
        bounds = p->fontMetrics().boundingRect(r, flags, shown);
        if (m_bkMode == OPAQUE) p->fillRect(bounds.intersected(r), ToQColor(m_bkColor));
    }
    p->save();
    p->setPen(ToQColor(m_textColor));
    // Bounds are still null for a single line in TRANSPARENT mode; drawText then reports them
    // while it draws, so that the height can be returned.
    if (bounds.isNull()) {
        p->drawText(r, flags, shown, &bounds);
    } else {
        p->drawText(r, flags, shown);
    }
    p->restore();
    return bounds.height();
}

BOOL CDC::TextOut(int x, int y, const std::string& text) {
    if (!m_painter) return FALSE;
    const QString s = ToQ(text);
    const QFontMetrics fm = m_painter->fontMetrics();
    const QRect r(x, y, fm.horizontalAdvance(s), fm.height());
    if (m_bkMode == OPAQUE) m_painter->fillRect(r, ToQColor(m_bkColor));
    m_painter->save();
    m_painter->setPen(ToQColor(m_textColor));
    // QPainter places this text by its baseline while y is the top of the cell, so the ascent is
    // added: y 20 and ascent 11 give 31.
    m_painter->drawText(QPoint(x, y + fm.ascent()), s);
    m_painter->restore();
    return TRUE;
}

CSize CDC::GetTextExtent(const std::string& text) const {
    QFont font = m_font ? MakeQFont(m_font->GetLogFontRef())
                        : (m_baseFont ? *m_baseFont : MakeQFont(GuiFont().GetLogFontRef()));
    const QFontMetrics fm(font);
    return CSize(fm.horizontalAdvance(ToQ(text)), fm.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
    if (!tm) return FALSE;
    QFont font = m_font ? MakeQFont(m_font->GetLogFontRef())
                        : (m_baseFont ? *m_baseFont : MakeQFont(GuiFont().GetLogFontRef()));
    const QFontMetrics fm(font);
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmInternalLeading = fm.height() - font.pixelSize();
    tm->tmExternalLeading = fm.leading();
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = font.weight();
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop) {
    if (!m_painter) return FALSE;
    if (rop == BLACKNESS || rop == WHITENESS) {
        m_painter->fillRect(QRect(x, y, width, height), rop == BLACKNESS ? Qt::black : Qt::white);
        return TRUE;
    }
    // The source needs a selected bitmap; a context that only has a scratch image fails here. The
    // drawing blends by alpha, so fully transparent source pixels leave the target as it was.
    if (!src || !src->m_bitmap || !src->m_bitmap->Image()) return FALSE;
    m_painter->drawImage(QRect(x, y, width, height), *src->m_bitmap->Image(), QRect(srcX, srcY, width, height));
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth,
                     int srcHeight, DWORD) {
    if (!m_painter || !src || !src->m_bitmap || !src->m_bitmap->Image()) return FALSE;
    m_painter->save();
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->drawImage(QRect(x, y, width, height), *src->m_bitmap->Image(), QRect(srcX, srcY, srcWidth, srcHeight));
    m_painter->restore();
    return TRUE;
}

int CDC::GetClipBox(LPRECT rect) const {
    if (rect) *rect = m_clip;
    return m_clip.IsRectEmpty() ? 1 : 2;  // NULLREGION, SIMPLEREGION
}

int CDC::GetDeviceCaps(int index) const {
    switch (index) {
    case LOGPIXELSX:
    // The same 96 that PointFont and CreatePointFont build in; changing one alone would put font
    // sizes out of step.
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 32;
    case HORZRES: return m_clip.Width();
    case VERTRES: return m_clip.Height();
    default: return 0;
    }
}

// Pushes the painter's state. RestoreDC pops one level whatever number it is given, so the calls
// must be nested in pairs.
int CDC::SaveDC() {
    if (m_painter) m_painter->save();
    return 1;
}

BOOL CDC::RestoreDC(int) {
    if (m_painter) m_painter->restore();
    return TRUE;
}

// --- Window contexts --------------------------------------------------------

CPaintDC::CPaintDC(CWnd* wnd) : m_wnd(wnd) {
    m_hDC = this;
    WidgetBridge* b = wnd ? BridgeOf(wnd) : nullptr;
    if (b && b->inPaint) {
        QWidget* target = b->InputWidget();
        m_ownPainter = std::make_unique<QPainter>(target);
        m_painter = m_ownPainter.get();
        m_rcPaint = FromQRect(b->paintRect);
        CRect client(0, 0, target->width(), target->height());
        m_baseFont = std::make_unique<QFont>(b->Widget()->font());
        m_clip = client;
        const QPoint origin = b->ClientOrigin();
        // Puts (0, 0) at the client area's corner when painting goes to the window's own widget; a
        // separate input widget needs no shift.
        if (target == b->Widget() && !origin.isNull()) m_painter->translate(origin);
        ApplyPen();
        ApplyBrush();
        ApplyFont();
    } else {
        // Outside painting nothing is shown; draw into a scratch image.
        const CSize size = wnd && wnd->HasWidget() ? CSize(wnd->GetWidget()->width(), wnd->GetWidget()->height()) : CSize(1, 1);
        // At least one pixel each way, since a QImage of zero size is null and cannot be painted
        // on.
        m_scratch = std::make_unique<QImage>(std::max<long>(1, size.cx), std::max<long>(1, size.cy),
                                             QImage::Format_ARGB32_Premultiplied);
        if (wnd && wnd->HasWidget()) m_baseFont = std::make_unique<QFont>(wnd->GetWidget()->font());
        BeginOnImage(m_scratch.get());
    }
}

// A painter on a widget must end before the paint event returns, so the context should not outlive
// the paint handler.
CPaintDC::~CPaintDC() { EndOwnPainter(); }

CClientDC::CClientDC(CWnd* wnd) {
    m_hDC = this;
    const CSize size = wnd && wnd->HasWidget() ? CSize(wnd->GetWidget()->width(), wnd->GetWidget()->height()) : CSize(1, 1);
    // The image takes the widget's size, which GetClipBox and HORZRES then report. The font is
    // copied before BeginOnImage, which applies it.
    m_scratch = std::make_unique<QImage>(std::max<long>(1, size.cx), std::max<long>(1, size.cy),
                                         QImage::Format_ARGB32_Premultiplied);
    if (wnd && wnd->HasWidget()) m_baseFont = std::make_unique<QFont>(wnd->GetWidget()->font());
    BeginOnImage(m_scratch.get());
}

}  // namespace plat
