// The drawing context over QPainter, on a memory context and bitmap.
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <cstring>
#include <gtest/gtest.h>

#include "guitest.h"
#include "platform/gui/gdi.h"

using namespace plat;

namespace {

class Drawing : public test::GuiTest {};

// Reads the bitmap's own image, not the context. The point must lie inside it, as QImage gives an
// invalid colour elsewhere.
QColor At(CBitmap& bmp, int x, int y) { return bmp.Image()->pixelColor(x, y); }

TEST_F(Drawing, RectanglesFillsAndBlitsOnAMemoryContext) {
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&mem, 40, 20));
    CBitmap* old = mem.SelectObject(&bmp);
    mem.FillSolidRect(0, 0, 40, 20, RGB(255, 255, 255));
    CPen pen(PS_SOLID, 0, RGB(50, 90, 135));
    CBrush brush(RGB(160, 189, 220));
    mem.SelectObject(&pen);
    mem.SelectObject(&brush);
    mem.Rectangle(2, 2, 12, 10);  // [2, 12) x [2, 10): outline inside
    // Takes the bitmap out of this context before src selects it below; in GDI a bitmap belongs to
    // one memory context at a time.
    mem.SelectObject(old);
    EXPECT_EQ(At(bmp, 2, 2), QColor(50, 90, 135));
    EXPECT_EQ(At(bmp, 11, 9), QColor(50, 90, 135));
    EXPECT_EQ(At(bmp, 5, 5), QColor(160, 189, 220));
    EXPECT_EQ(At(bmp, 12, 5), QColor(255, 255, 255)) << "right edge lies outside";
    BITMAP info;
    ASSERT_TRUE(bmp.GetBitmap(&info));
    EXPECT_EQ(info.bmWidth, 40);
    EXPECT_EQ(info.bmHeight, 20);

    // Copy part of it into a second bitmap.
    CDC src, dst;
    src.CreateCompatibleDC(nullptr);
    dst.CreateCompatibleDC(nullptr);
    CBitmap target;
    target.CreateCompatibleBitmap(&dst, 10, 10);
    src.SelectObject(&bmp);
    dst.SelectObject(&target);
    dst.FillSolidRect(0, 0, 10, 10, RGB(0, 0, 0));
    // Copies source pixels 4 to 8 in both directions onto 1 to 5 of the target. Target (2, 2)
    // therefore comes from source (5, 5), which has the brush colour, while (0, 0) stays black.
    dst.BitBlt(1, 1, 5, 5, &src, 4, 4, SRCCOPY);
    // The cast picks the bitmap overload; a bare nullptr would fit several.
    dst.SelectObject(static_cast<CBitmap*>(nullptr));
    EXPECT_EQ(At(target, 2, 2), QColor(160, 189, 220));
    EXPECT_EQ(At(target, 0, 0), QColor(0, 0, 0));
}

TEST_F(Drawing, TextIsMeasuredAndAlignedWithTheSelectedFont) {
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&mem, 200, 40);
    mem.SelectObject(&bmp);
    CFont font;
    LOGFONT lf{};
    lf.lfHeight = 20;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    font.CreateFontIndirect(&lf);
    // Measured before the bold font is selected, so this is the context's initial font.
    const CSize normal = mem.GetTextExtent("\xB0" "C");
    mem.SelectObject(&font);
    const CSize big = mem.GetTextExtent("\xB0" "C");
    EXPECT_GT(big.cx, normal.cx);
    EXPECT_LE(big.cy, 20) << "a positive height is the cell height";
    CRect calc(0, 0, 10, 10);
    // DT_CALCRECT draws nothing and resizes the rectangle to the text, so the starting width of 10
    // must not survive.
    mem.DrawText("Norlume", &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.Width(), mem.GetTextExtent("Norlume").cx);

    mem.FillSolidRect(0, 0, 200, 40, RGB(255, 255, 255));
    mem.SetTextColor(RGB(0, 0, 0));
    mem.SetBkMode(TRANSPARENT);
    CRect box(0, 0, 200, 40);
    mem.DrawText("I", &box, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    // Starts at the bitmap's width and drops to the smallest column holding a dark pixel. Pale
    // antialiased edges, with a lightness of 128 or more, do not count.
    int leftmost = 200;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 40; ++y)
            if (bmp.Image()->pixelColor(x, y).lightness() < 128) leftmost = std::min(leftmost, x);
    EXPECT_GT(leftmost, 180) << "right-aligned text ends at the right edge";
}

TEST_F(Drawing, FontsOfTheDescriptionsMapToMachineFontsOfTheSameSize) {
    const LOGFONT caption = [] {
        LOGFONT lf{};
        lf.lfHeight = 10;
        lf.lfWeight = 700;
        std::strcpy(lf.lfFaceName, "MS Sans Serif");
        return lf;
    }();
    const QFont f = MakeQFont(caption);
    EXPECT_TRUE(f.bold());
    // The replacement font may come out up to 2 pixels smaller than the requested cell height of
    // 10, but not taller.
    EXPECT_LE(QFontMetrics(f).height(), 10);
    EXPECT_GE(QFontMetrics(f).height(), 8);
    const QFont eight = MakeQFont(PointFont(8, "MS Sans Serif"));
    // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67, rounded to 11 pixels.
    EXPECT_EQ(eight.pixelSize(), 11);
    // QFontInfo reports the family Qt really resolved, where QFont would only repeat the requested
    // name, so DejaVu Serif has to be available when this runs.
    EXPECT_EQ(QFontInfo(MakeQFont(PointFont(8, "Times New Roman"))).family(), "DejaVu Serif");
}

}  // namespace
