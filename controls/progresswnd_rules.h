// Rules of CProgressWnd: the percentage and caption, the layout of its text,
// bar and button, and whether a remembered position is still on the screen.
#pragma once

#include <string>

#include "controls/geometry_rules.h"

// CProgressWnd::SetBarPos: position x 100 / (upper - lower) in whole numbers;
// 0 when upper is not above lower.
int ProgressPercent(int position, int lower, int upper);

// The caption "%s [%d%%]" with the title and the percentage.
std::string ProgressCaption(const std::string& title, int percent);

// The text that CProgressWnd::LayoutBox measures for a text area of lines
// lines: "M" lines times, joined by "\nM".
std::string ProgressMeasureText(int lines);

// CProgressWnd::LayoutBox with margin 10. Inputs: the layout width, the
// measured height of the text area, the extent of the cancel text followed by
// two blanks, and the system's edge size (ex, ey).
struct ProgressLayout {
    PixelRect text;
    PixelRect button;
    PixelRect bar;
    int clientWidth = 0;
    int clientHeight = 0;
};
ProgressLayout ProgressLayoutBox(int width, int textHeight, int buttonTextWidth, int buttonTextHeight, int edgeX,
                                 int edgeY);

// CProgressWnd::RestoreBoxPos: a saved left/top is used only when both lie on
// the screen (0 <= x < width, 0 <= y < height); otherwise the box is centred.
bool ProgressPosOnScreen(int x, int y, int screenWidth, int screenHeight);
