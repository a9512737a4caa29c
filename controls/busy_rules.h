// Rules of CQdBusyProgressCtrl: the animation steps of busy mode, the
// setters that change position and direction, and which blocks a paint
// highlights. All of the state that they read and change is one BusyState
// value: the control keeps it under its lock, its animation thread calls
// BusyStep under that lock, and a paint takes a copy under it.
#pragma once

#include <vector>

#include "controls/geometry_rules.h"

enum : int { kBusyMode = 1, kProgressMode = 2 };
enum : int { kBusyBounce = 1, kBusyWrap = 2, kBusyReverseWrap = 4 };
enum : int { kFillSingleBlock = 1, kFillRun = 2 };

struct BusyState {
    int blocks = 10;       // N
    int direction = 1;     // +1 or -1
    int position = 0;      // highlighted block, step within the run, or progress value
    int mode = kBusyMode;
    int lower = 0;         // progress range
    int upper = 100;
    int busyType = kBusyBounce;
    int fillType = kFillSingleBlock;
    int subSteps = 5;      // steps per block in fill type 2
    int runLength = 50;    // N x subSteps
};

// The state of a new control with N blocks at a start position.
BusyState MakeBusyState(int blocks, int position);

// CQdBusyProgressCtrl::StepIt: in busy mode the turn of the bounce, wrap or
// reverse wrap at the ends of the row (or run); then, in any mode,
// position += direction.
void BusyStep(BusyState& s);

// CQdBusyProgressCtrl::ResetPosition.
void BusyResetPosition(BusyState& s);
// CQdBusyProgressCtrl::SetMode: takes mode 1 or 2 (false for another);
// progress mode sets the direction +1. The caller stops the animation first.
bool BusySetMode(BusyState& s, int mode);
// CQdBusyProgressCtrl::SetBusyType: in busy mode, wrap sets direction +1,
// reverse wrap -1.
void BusySetBusyType(BusyState& s, int type);
// CQdBusyProgressCtrl::SetFillType: busy mode only; resets the position, and
// fill type 2 takes the run length N x sub-steps.
void BusySetFillType(BusyState& s, int type);
// CQdBusyProgressCtrl::SetFillSteps: the sub-steps, then the fill type again.
void BusySetFillSteps(BusyState& s, int subSteps);

// CQdBusyProgressCtrl::RecalcLayout: block width (client width - N x gap) / N
// and block height, as doubles.
struct BusyLayout {
    int gap = 1;
    double blockWidth = 0;
    double blockHeight = 0;
};
BusyLayout BusyRecalcLayout(int clientWidth, int clientHeight, int blocks, int gap);

// One block of a paint: its rectangle, whether it is drawn highlighted, and
// the partly filled area drawn on top of it (empty when none).
struct BusyBlockLook {
    PixelRect rect;
    bool highlighted = false;
    PixelRect partial;
};
// The blocks of a paint, left to right. Busy mode, fill type 1: the block at
// the position is highlighted. Busy mode, fill type 2, and progress mode: the
// fraction position / run length or position / (upper - lower) (0 for an
// empty range, held to 0..1) of the row is highlighted, whole blocks and one
// partial block.
std::vector<BusyBlockLook> BusyBlockLooks(const BusyState& s, const BusyLayout& layout);
