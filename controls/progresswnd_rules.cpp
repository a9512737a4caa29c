/*
 * Computes what a progress box shows and where its parts go, as plain numbers and strings without
 * touching a window. The layout takes sizes that the caller has measured beforehand, the text
 * height among them.
 */
#include "controls/progresswnd_rules.h"

#include "platform/text.h"

namespace {
constexpr int kMargin = 10;
}

int ProgressPercent(int position, int lower, int upper) {
    if (upper <= lower) return 0;
    // Subtraction and product are done in 64 bits so that wide ranges cannot overflow. The
    // division truncates: 1 of 3 gives 33.
    long long span = static_cast<long long>(upper) - lower;
    return static_cast<int>(static_cast<long long>(position) * 100 / span);
}

std::string ProgressCaption(const std::string& title, int percent) {
    return plat::Format("%s [%d%%]", title.c_str(), percent);
}

// A count of 1 or less still gives one "M", so the measured height is never that of an empty text.
std::string ProgressMeasureText(int lines) {
    std::string text = "M";
    for (int i = 1; i < lines; ++i) text += "\nM";
    return text;
}

// The button hangs from the text's right and bottom edges, and the bar fills what is left of its
// row, so the order of the steps matters. Width 300, text height 40, button text 50 x 16 and edges
// of 2 give a button from (252, 60) to (310, 82), a bar from (10, 62) to (242, 80) and a client
// area of 320 x 92.
ProgressLayout ProgressLayoutBox(int width, int textHeight, int buttonTextWidth, int buttonTextHeight, int edgeX,
                                 int edgeY) {
    ProgressLayout l;
    l.text = {kMargin, kMargin, kMargin + width, kMargin + textHeight};
    int buttonWidth = buttonTextWidth + 4 * edgeX;
    int buttonHeight = buttonTextHeight + 3 * edgeY;
    l.button.right = l.text.right;
    l.button.left = l.button.right - buttonWidth;
    l.button.top = l.text.bottom + kMargin;
    l.button.bottom = l.button.top + buttonHeight;
    l.bar = {l.text.left, l.button.top + edgeY, l.button.left - kMargin, l.button.bottom - edgeY};
    l.clientWidth = l.text.Width() + 2 * kMargin;
    l.clientHeight = l.text.Height() + buttonHeight + 3 * kMargin;
    return l;
}

bool ProgressPosOnScreen(int x, int y, int screenWidth, int screenHeight) {
    return x >= 0 && x < screenWidth && y >= 0 && y < screenHeight;
}
