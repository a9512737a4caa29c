/*
 * Holds the control lists of the panels and computes where things go when a panel is shown or
 * hidden. PanelMoves gives the change for one toggle, while GroupBoxSpan computes a box from the
 * flags alone, and both use kPanelHeights, so the boxes and the controls shift by the same
 * amounts.
 */
#include "conf/view/view_layout.h"

const std::array<PanelControls, kFamilyCount> kPanels = {{
    {1019, 1134,
     {1627, 1626, 1628, 1629, 1630, 1631, 1601, 1602, 1603, 1604, 1605, 1606, 1345, 1342, 1348, 1349, 1350, 1351, 1646},
     {1447, 1448, 1446, 1449, 1353, 1352}},
    {1025, 1135, {1632, 1633, 1634, 1635, 1636, 1354, 1607, 1355, 1608, 1356, 1609, 1648, 1135}, {1445, 1444, 1357}},
    {1054, 1136,
     {1637, 1638, 1639, 1640, 1641, 1642, 1643, 1651, 1358, 1610, 1360, 1611, 1361,
      1612, 1364, 1620, 1362, 1341, 1365, 1613, 1366, 1614, 1367, 1622, 1136},
     {1443, 1442, 1114, 1094, 1842}},
    {1078, 1138, {1436, 1437, 1438, 1439, 1369, 1371, 1373, 1375, 1615, 1616, 1617, 1618, 1644, 1645, 1138},
     {1441, 1440, 1118}},
}};

// The frame's height change is a separate number from the control move in kPanelHeights: 110
// against 113 for wind.
const std::array<PanelToggle, kFamilyCount> kPanelToggles = {{
    {32780, "Wind", 110, 1, 2},
    {32781, "PTU", 80, 3, 4},
    {32782, "Rain", 125, 5, 6},
    {32783, "Analogs", 80, 0, 0},
}};
const char* const kTimingSetting = "Timing";

namespace {

// The heights by which the controls below a shown or hidden wind, PTU and
// precipitation panel move.
const int kPanelHeights[] = {113, 76, 139};

}  // namespace

// The size must match the list, as missing entries would silently become id 0.
const std::array<int, 46> kClearValueStatics = {
    1601, 1602, 1603, 1604, 1605, 1606, 1608, 1607, 1609, 1610, 1612, 1611, 1341, 1614, 1613, 1615,
    1616, 1617, 1618, 1646, 1648, 1643, 1645, 1345, 1342, 1348, 1349, 1350, 1351, 1355, 1354, 1356,
    1358, 1361, 1360, 1362, 1366, 1365, 1369, 1371, 1373, 1375, 1364, 1367, 1620, 1622,
};
const std::array<int, 10> kIntervalControls = {1352, 1353, 1114, 1357, 1118, 1449, 1446, 1444, 1442, 1440};

std::array<int, kFamilyCount> PanelMoves(int changeCode) {
    std::array<int, kFamilyCount> moves{};
    if (changeCode < 1 || changeCode > 6) return moves;
    // Codes pair up per panel, odd for shown and even for hidden. Code 3 gives panel 1 and +76, so
    // the moves are 0, 0, 76, 76.
    const int panel = (changeCode - 1) / 2;
    const int move = changeCode % 2 == 1 ? kPanelHeights[panel] : -kPanelHeights[panel];
    for (int below = panel + 1; below < kFamilyCount; ++below) moves[below] = move;
    return moves;
}

BoxSpan GroupBoxSpan(int panel, const PanelFlags& flags) {
    static const BoxSpan kBase[] = {{7, 137}, {30, 126}, {56, 211}, {78, 178}};  // tops and shown bottoms
    static const int kHiddenBottom[] = {25, 48, 74, 97};
    int offset = 0;
    // The base tops assume that every panel above is hidden. With wind and PTU shown, the
    // precipitation box shifts by 113 + 76 = 189, to 245 and 400. The loop stops before the panel
    // itself, so the three heights suffice.
    for (int above = 0; above < panel; ++above)
        if (flags.panel[above]) offset += kPanelHeights[above];
    const int bottom = flags.panel[panel] ? kBase[panel].bottom : kHiddenBottom[panel];
    return {kBase[panel].top + offset, bottom + offset};
}

int PanelAtPoint(const std::array<BoxRect, kFamilyCount>& boxes, int x, int y) {
    for (int panel = 0; panel < kFamilyCount; ++panel) {
        const BoxRect& box = boxes[panel];
        if (box.left <= x && x <= box.right && box.top <= y && y <= box.bottom) return panel;
    }
    return -1;
}
