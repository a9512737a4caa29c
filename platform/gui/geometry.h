// Points, sizes and rectangles in the class library's terms (pixels; a
// rectangle's right and bottom edges lie just outside it).
#pragma once

#include <algorithm>

namespace plat {

// The plain structs hold the coordinates; the classes derived from them add only methods, so a
// class object passes wherever its struct is expected.
struct POINT {
    long x = 0;
    long y = 0;
};
struct SIZE {
    long cx = 0;
    long cy = 0;
};
struct RECT {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

class CPoint : public POINT {
public:
    CPoint() = default;
    CPoint(long px, long py) { x = px; y = py; }
    CPoint(POINT p) : POINT(p) {}
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    CPoint operator+(const CPoint& o) const { return {x + o.x, y + o.y}; }
    CPoint operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
    void Offset(long dx, long dy) { x += dx; y += dy; }
};

class CSize : public SIZE {
public:
    CSize() = default;
    CSize(long w, long h) { cx = w; cy = h; }
    CSize(SIZE s) : SIZE(s) {}
    bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};

class CRect : public RECT {
public:
    CRect() = default;
    CRect(long l, long t, long r, long b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) : RECT(r) {}
    // The far corner is origin plus size: (10, 20) with size 30 by 40 gives right 40 and bottom
    // 60.
    CRect(CPoint topLeft, CSize size) : CRect(topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy) {}
    long Width() const { return right - left; }
    long Height() const { return bottom - top; }
    CSize Size() const { return {Width(), Height()}; }
    CPoint TopLeft() const { return {left, top}; }
    CPoint BottomRight() const { return {right, bottom}; }
    // Integer division drops the fraction towards zero: edges 0 and 5 give 2, edges -5 and 0 give
    // -2.
    CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // Inverted edges count as empty too; (5, 5, 5, 9) is empty but not null.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Rectangles that share just an edge never both claim a point, and an empty one holds none.
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(long l, long t, long r, long b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(long dx, long dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    // Both sides move, so the width changes by twice dx: 10..20 inflated by 3 is 7..23, but
    // deflated by 6 it inverts to 16..14.
    void InflateRect(long dx, long dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    void DeflateRect(long dx, long dy) { InflateRect(-dx, -dy); }
    void MoveToXY(long x, long y) { OffsetRect(x - left, y - top); }
    // Each axis is swapped on its own; until then PtInRect rejects every point of an inverted
    // rectangle.
    void NormalizeRect() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    // Points at this object, not a copy: writes through it change the rectangle, and it must not
    // outlive it.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

}  // namespace plat
