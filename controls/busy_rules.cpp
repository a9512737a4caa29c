/*
 * Holds the arithmetic of a block-row progress control, with no drawing or timing of its own. The
 * setters and BusyStep change one BusyState, and BusyBlockLooks turns that state and a layout into
 * rectangles and highlights. Position has three meanings: a block index, a step within the run, or
 * a progress value, depending on mode and fill type. BusyLimit picks the matching end for the two
 * busy cases.
 */
#include "controls/busy_rules.h"

#include <cmath>

BusyState MakeBusyState(int blocks, int position) {
    BusyState s;
    s.blocks = blocks;
    s.position = position;
    s.runLength = blocks * s.subSteps;
    return s;
}

namespace {
int BusyLimit(const BusyState& s) { return s.fillType == kFillRun ? s.runLength : s.blocks; }
}  // namespace

void BusyStep(BusyState& s) {
    if (s.mode == kBusyMode) {
        int limit = BusyLimit(s);
        switch (s.busyType) {
        case kBusyBounce:
            // With 10 blocks, position 9 turns the direction to -1 and the step below gives 8.
            // When the limit is 1 both tests hold at position 0, and the second one decides.
            if (s.position >= limit - 1) s.direction = -1;
            if (s.position <= 0) s.direction = 1;
            break;
        // At or past the end (after SetPos or fewer blocks) the run starts
        // again, instead of walking off the row for good.
        case kBusyWrap:
            // Set to -1 because the common step below still adds the direction, +1 for this type,
            // and so lands on 0.
            if (s.position + 1 >= limit) s.position = -1;
            break;
        case kBusyReverseWrap:
            // Starts one past the end, so the step of -1 lands on the last index, limit - 1.
            if (s.position <= 0) s.position = limit;
            break;
        default: break;
        }
    }
    s.position += s.direction;
}

void BusyResetPosition(BusyState& s) {
    s.position = 0;
    s.direction = 1;
    if (s.mode == kBusyMode && s.busyType == kBusyReverseWrap) {
        // One past the last index, as in the wrap of BusyStep: the first step then reaches the
        // last block or run step.
        s.position = BusyLimit(s);
        s.direction = -1;
    }
}

bool BusySetMode(BusyState& s, int mode) {
    if (mode != kBusyMode && mode != kProgressMode) return false;
    s.mode = mode;
    if (mode == kProgressMode) s.direction = 1;
    return true;
}

void BusySetBusyType(BusyState& s, int type) {
    s.busyType = type;
    if (s.mode != kBusyMode) return;
    if (type == kBusyWrap) s.direction = 1;
    if (type == kBusyReverseWrap) s.direction = -1;
}

void BusySetFillType(BusyState& s, int type) {
    if (s.mode != kBusyMode) return;
    s.fillType = type;
    BusyResetPosition(s);
    if (type == kFillRun) s.runLength = s.blocks * s.subSteps;
}

void BusySetFillSteps(BusyState& s, int subSteps) {
    s.subSteps = subSteps;
    BusySetFillType(s, s.fillType);
}

BusyLayout BusyRecalcLayout(int clientWidth, int clientHeight, int blocks, int gap) {
    BusyLayout layout;
    layout.gap = gap;
    // Each block carries one gap. A width of 205 with 10 blocks and a gap of 1 gives 19.5; the
    // fraction is kept so that rounding does not add up along the row.
    layout.blockWidth = blocks > 0 ? static_cast<double>(clientWidth - blocks * gap) / blocks : 0.0;
    layout.blockHeight = clientHeight;
    return layout;
}

std::vector<BusyBlockLook> BusyBlockLooks(const BusyState& s, const BusyLayout& layout) {
    std::vector<BusyBlockLook> looks;
    if (s.blocks <= 0) return looks;
    looks.resize(static_cast<size_t>(s.blocks));
    double x = 0;
    for (BusyBlockLook& look : looks) {
        // Edges are truncated from the running x, so widths may differ by a pixel: at 19.5 and gap
        // 1 the first block spans 0 to 19 and the second 20 to 40.
        look.rect = {static_cast<int>(x), 0, static_cast<int>(x + layout.blockWidth), static_cast<int>(layout.blockHeight)};
        x += layout.gap + layout.blockWidth;
    }

    if (s.mode == kBusyMode && s.fillType == kFillSingleBlock) {
        // The position can lie outside the row, for example just after a reverse-wrap reset; no
        // block is highlighted then.
        if (s.position >= 0 && s.position < s.blocks) looks[static_cast<size_t>(s.position)].highlighted = true;
        return looks;
    }
    if (s.mode != kBusyMode && s.mode != kProgressMode) return looks;

    int range = s.mode == kBusyMode ? s.runLength : s.upper - s.lower;
    double f = range > 0 ? static_cast<double>(s.position) / range : 0.0;
    if (!(f > 0)) f = 0;
    if (f > 1) f = 1;
    double filled = s.blocks * f;
    // Progress 35 of 100 over 10 blocks fills 3.5 blocks: k is 2, so blocks 0 to 2 are whole, and
    // rest is 0.5 for block 3. A full row leaves no next block, which the test below checks.
    int k = static_cast<int>(filled) - 1;  // the last whole highlighted block
    double rest = filled - 1 - k;
    for (int i = 0; i <= k; ++i) looks[static_cast<size_t>(i)].highlighted = true;
    int width = static_cast<int>(layout.blockWidth * rest);
    if (k + 1 < s.blocks && width != 0) {
        const PixelRect& r = looks[static_cast<size_t>(k + 1)].rect;
        PixelRect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        int right = inner.left + width;
        // The partial area sits one pixel inside its block and is cut at the inner right edge.
        looks[static_cast<size_t>(k + 1)].partial = {inner.left, inner.top, right < inner.right ? right : inner.right, inner.bottom};
    }
    return looks;
}
