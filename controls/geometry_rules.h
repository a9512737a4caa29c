// A pixel rectangle for the layout rules of the controls (left and top
// inside, right and bottom outside, as the class library's rectangles).
#pragma once

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PixelRect&) const = default;
};
