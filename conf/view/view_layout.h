// The layout of the main view's four panels (wind, PTU, precipitation,
// analog inputs) and its interval column: where each group box stands, how
// far the controls below a shown or hidden panel move, what each toggle
// changes, which box a double-click hits, and the control lists of the form.
#pragma once

#include <array>
#include <vector>

#include "conf/view/view_status.h"

enum : int {
    kPanelBoxLeft = 11,          // left of every group box, in the view's client coordinates
    kTimingColumnWidth = 310,    // the group boxes widen by it and the close buttons move by it
    kFrameWidthWithTiming = 785,
    kFrameWidthWithoutTiming = 475,
    kFrameHeight = 625,
    kControlBorder = 2,          // pixels of the view's border taken off a control's client position
};

// The controls of one panel of dialog 193.
struct PanelControls {
    int groupBox;
    int closeButton;
    std::vector<int> controls;          // shown with the panel
    std::vector<int> intervalControls;  // shown with the panel while the interval column is shown
};
extern const std::array<PanelControls, kFamilyCount> kPanels;

// Which panels are shown (the view's panel flags).
struct PanelFlags {
    std::array<bool, kFamilyCount> panel{true, true, true, true};
    bool timing = true;
};

// The move in pixels of the controls of each panel for a change code of
// CKVHeronView::LayoutPanels (1 wind shown, 2 wind hidden, 3 PTU shown,
// 4 PTU hidden, 5 precipitation shown, 6 precipitation hidden, 0 none).
std::array<int, kFamilyCount> PanelMoves(int changeCode);

// The top and bottom of a panel's group box; a hidden panel keeps a
// collapsed box with its caption.
struct BoxSpan {
    int top;
    int bottom;
    bool operator==(const BoxSpan&) const = default;
};
BoxSpan GroupBoxSpan(int panel, const PanelFlags& flags);

// A panel toggle: command, the menu item, the setting written ("Enabled" or
// "Disabled"), the frame's height change and the layout code for shown and
// hidden (the analog panel moves nothing, code 0 after the resize).
struct PanelToggle {
    int command;
    const char* setting;
    int heightChange;
    int shownCode;
    int hiddenCode;
};
extern const std::array<PanelToggle, kFamilyCount> kPanelToggles;
constexpr int kTimingToggleCommand = 32812;
extern const char* const kTimingSetting;  // "Timing"

struct BoxRect {
    int left, top, right, bottom;
};
// The panel whose group box holds the point, edges included, testing wind,
// PTU, precipitation, analog inputs in this order; -1 for none.
int PanelAtPoint(const std::array<BoxRect, kFamilyCount>& boxes, int x, int y);

// The 46 value, unit and status statics that CKVHeronView::ClearValues
// empties, in its order.
extern const std::array<int, 46> kClearValueStatics;
// The ten interval controls as the disconnect disables them.
extern const std::array<int, 10> kIntervalControls;
