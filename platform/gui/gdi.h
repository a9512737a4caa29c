// The drawing context and its objects (pens, brushes, fonts, bitmaps) over
// QPainter, with the class library's names. Colours are COLORREF (RGB()).
//
// Fonts: a LOGFONT names a face and a height in pixels (negative: the
// character height, positive: the cell height, 0: the dialog font's size);
// the face is mapped to a font of this machine (the sans-serif faces of the
// Parts, "MS Sans Serif" and "MS Shell Dlg", to "DejaVu Sans Condensed",
// whose 8-point metrics give the same dialog base units, 6 by 13 pixels).
//
// A CPaintDC draws on its window during WM_PAINT. A CClientDC outside
// painting measures text with the window's font; what it draws is not shown
// (Qt paints only in paint events; call Invalidate instead). A memory DC
// (CreateCompatibleDC) draws into the bitmap selected into it.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/geometry.h"
#include "platform/gui/winuser.h"

class QPainter;
class QImage;
class QFont;
class QWidget;

namespace plat {

class CDC;
class CGdiObject;
class CPen;
class CBrush;
class CFont;
class CBitmap;
class CWnd;
using HDC = CDC*;
using HGDIOBJ = CGdiObject*;
using HPEN = CPen*;
using HBRUSH = CBrush*;
using HFONT = CFont*;
using HBITMAP = CBitmap*;

enum : int {
    // System colours (GetSysColor).
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_3DFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_3DSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DHILIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_COUNT = 25,
    // Stock objects.
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    HOLLOW_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    SYSTEM_FONT = 13,
    DEFAULT_GUI_FONT = 17,
    // Pens, background modes, WM_CTLCOLOR kinds, device capabilities.
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
    TRANSPARENT = 1,
    OPAQUE = 2,
    CTLCOLOR_MSGBOX = 0,
    CTLCOLOR_EDIT = 1,
    CTLCOLOR_LISTBOX = 2,
    CTLCOLOR_BTN = 3,
    CTLCOLOR_DLG = 4,
    CTLCOLOR_SCROLLBAR = 5,
    CTLCOLOR_STATIC = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    FW_DONTCARE = 0,
    FW_NORMAL = 400,
    FW_BOLD = 700,
};
// DrawText formats.
enum : UINT {
    DT_TOP = 0x0000,
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_EXPANDTABS = 0x0040,
    DT_NOCLIP = 0x0100,
    DT_CALCRECT = 0x0400,
    DT_NOPREFIX = 0x0800,
    DT_END_ELLIPSIS = 0x8000,
};
// Raster operations of BitBlt (only copies are drawn; the others copy too).
enum : DWORD {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    PATCOPY = 0x00F00021,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
};

COLORREF GetSysColor(int index);
// A brush of the system colour, owned by the platform (never delete it).
HBRUSH GetSysColorBrush(int index);

struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};
using LPLOGFONT = LOGFONT*;

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    void* bmBits = nullptr;
};

class CGdiObject {
public:
    virtual ~CGdiObject() = default;
    HGDIOBJ GetSafeHandle() { return IsCreated() ? this : nullptr; }
    operator HGDIOBJ() { return GetSafeHandle(); }
    virtual BOOL DeleteObject() = 0;
    virtual bool IsCreated() const = 0;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL DeleteObject() override;
    bool IsCreated() const override { return m_created; }
    operator HPEN() { return m_created ? this : nullptr; }
    int m_style = PS_SOLID;
    int m_width = 0;
    COLORREF m_color = 0;

private:
    bool m_created = false;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateSysColorBrush(int index);
    BOOL CreateNullBrush();
    BOOL DeleteObject() override;
    bool IsCreated() const override { return m_created; }
    operator HBRUSH() { return m_created ? this : nullptr; }
    static CBrush* FromHandle(HBRUSH h) { return h; }
    bool IsNull() const { return m_null; }
    COLORREF m_color = 0;

private:
    bool m_created = false;
    bool m_null = false;
};

class CFont : public CGdiObject {
public:
    CFont() = default;
    BOOL CreateFontIndirect(const LOGFONT* lf);
    // Height in tenths of a point, e.g. 80 for 8 points.
    BOOL CreatePointFont(int pointSizeTenths, const std::string& face, CDC* dc = nullptr);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, const std::string& face);
    int GetLogFont(LOGFONT* lf) const;
    BOOL DeleteObject() override;
    bool IsCreated() const override { return m_created; }
    operator HFONT() { return m_created ? this : nullptr; }
    static CFont* FromHandle(HFONT h) { return h; }
    const LOGFONT& GetLogFontRef() const { return m_lf; }

private:
    LOGFONT m_lf;
    bool m_created = false;
};

class CBitmap : public CGdiObject {
public:
    CBitmap();
    ~CBitmap() override;
    // A bitmap resource of the program (BITMAP/<id>.bmp in res/).
    BOOL LoadBitmap(UINT id);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // bits: rows of 32-bit pixels top-down, bytes blue, green, red, alpha.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    int GetBitmap(BITMAP* bm) const;
    CSize GetSize() const;
    BOOL DeleteObject() override;
    bool IsCreated() const override;
    operator HBITMAP() { return IsCreated() ? this : nullptr; }
    static CBitmap* FromHandle(HBITMAP h) { return h; }

    // For the platform: the pixels.
    QImage* Image() { return m_image.get(); }
    const QImage* Image() const { return m_image.get(); }
    BOOL FromImage(const QImage& image);

private:
    friend class CDC;
    std::unique_ptr<QImage> m_image;
    CDC* m_selectedInto = nullptr;  // the memory context that paints on it
};

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC;  // this, once the context is usable
    static CDC* FromHandle(HDC h) { return h; }
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectStockObject(int index);
    CFont* GetCurrentFont() const { return m_font; }

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    // Whether a colour was set since the context was made (control colouring).
    bool TextColorSet() const { return m_textColorSet; }
    bool BkColorSet() const { return m_bkColorSet; }

    void FillSolidRect(LPCRECT rect, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void FillRect(LPCRECT rect, CBrush* brush);
    void FrameRect(LPCRECT rect, CBrush* brush);
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int l, int t, int r, int b);
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL SetPixel(int x, int y, COLORREF c);

    // 8-bit text; returns the height of the text drawn (or measured with
    // DT_CALCRECT, which also widens or narrows the rectangle and draws nothing).
    int DrawText(const std::string& text, LPRECT rect, UINT format);
    BOOL TextOut(int x, int y, const std::string& text);
    CSize GetTextExtent(const std::string& text) const;
    BOOL GetTextMetrics(TEXTMETRIC* tm) const;

    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth,
                    int srcHeight, DWORD rop);

    int GetClipBox(LPRECT rect) const;
    int GetDeviceCaps(int index) const;
    BOOL IsPrinting() const { return FALSE; }
    int SaveDC();
    BOOL RestoreDC(int saved);

    // For the platform: attach to a painter (not owned) or paint on a device.
    void AttachPainter(QPainter* painter, const QWidget* widget, CRect clip);
    QPainter* Painter() const { return m_painter; }

protected:
    void ApplyPen();
    void ApplyBrush();
    void ApplyFont();
    void BeginOnImage(QImage* image);
    void EndOwnPainter();
    friend class CBitmap;
    void BitmapGone();  // the selected bitmap is being deleted

    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_ownPainter;
    std::unique_ptr<QImage> m_scratch;  // the device of a context that shows nothing
    std::unique_ptr<QFont> m_baseFont;  // the window's font, when no font is selected
    CRect m_clip;
    CPen* m_pen = nullptr;
    CBrush* m_brush = nullptr;
    CFont* m_font = nullptr;
    CBitmap* m_bitmap = nullptr;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    bool m_textColorSet = false;
    bool m_bkColorSet = false;
    CPoint m_pos;
    bool m_memory = false;
};

// Paints a window during its WM_PAINT (begin and end painting).
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    CRect m_rcPaint;  // PAINTSTRUCT's rcPaint: the area to paint

private:
    CWnd* m_wnd;
};

// A context of the window's client area for measuring (see above).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
};

// Font mapping: the QFont for a LOGFONT, and the dialog base units (the
// average character width and the character height) of a font.
QFont MakeQFont(const LOGFONT& lf);
CSize GetDialogBaseUnits(const LOGFONT& lf);
// The LOGFONT of "face" at the given point size (e.g. 8) at 96 pixels per inch.
LOGFONT PointFont(int points, const std::string& face, int weight = FW_NORMAL, bool italic = false);

}  // namespace plat
