// The main view's panels in the frame: where the group boxes stand at the
// start, what the panel settings hide, what a toggle moves and resizes, and
// the double-click on a collapsed panel.
#include "platform/settings.h"
#include "tests/conf/view/view_link_fixture.h"

namespace {

using namespace plat;

// Rect measures in screen coordinates and serves the frame's size; ClientRect converts to the
// view's client area, the system in which the tests give the positions of boxes and controls.
class ViewPanels : public ViewLinkTest {
protected:
    // The callback passed to Start stores "Disabled" under the named setting, so that the view
    // finds it when it builds its panels. A null name writes nothing and leaves the settings of a
    // first start.
    void StartWith(const char* setting) {
        Start('P', {}, [&] {
            if (setting) WriteProfileString(kSettingsSection, setting, "Disabled");
        });
    }
    CRect Rect(CWnd* wnd) {
        CRect rect;
        wnd->GetWindowRect(&rect);
        return rect;
    }
    CRect ClientRect(int id) {
        CRect rect = Rect(View().GetDlgItem(id));
        View().ScreenToClient(&rect);
        return rect;
    }
    // As the user sees it: the menu updates its items when it is about to show.
    bool Checked(UINT id) {
        CMenu* menu = Frame()->GetMenu();
        // A top-level item without a popup yields a null submenu and is passed over; each popup
        // gets the message before the check mark is read.
        for (int i = 0; i < menu->GetMenuItemCount(); ++i)
            if (CMenu* popup = menu->GetSubMenu(i)) Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup));
        return (menu->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    int FrameWidth() { return Rect(Frame()).Width(); }
    int FrameHeight() { return Rect(Frame()).Height(); }
    // The frame is sized before it is first shown, when the platform knows
    // no border yet: its window rectangle is then up to 4 pixels larger.
    static constexpr int kBorders = 4;
};

TEST_F(ViewPanels, FirstStartShowsEveryPanelAndTheIntervalColumnInAFullSizeFrame) {
    StartWith(nullptr);
    EXPECT_NEAR(FrameWidth(), kFrameWidthWithTiming, kBorders);
    EXPECT_NEAR(FrameHeight(), kFrameHeight, kBorders);
    // Default flags mean that no panel is collapsed, so GroupBoxSpan gives the full layout to
    // compare with.
    const PanelFlags shown;
    for (int panel = 0; panel < kFamilyCount; ++panel) {
        const CRect box = ClientRect(kPanels[panel].groupBox);
        EXPECT_EQ(box.top, GroupBoxSpan(panel, shown).top) << panel;
        EXPECT_NEAR(box.bottom, GroupBoxSpan(panel, shown).bottom, 1) << panel;  // the template's rounding
        for (int id : kPanels[panel].intervalControls) EXPECT_TRUE(View().GetDlgItem(id)->IsWindowVisible()) << id;
    }
    for (UINT item : {32780u, 32781u, 32782u, 32783u, 32812u}) EXPECT_TRUE(Checked(item)) << item;
    EXPECT_EQ(GetProfileString(kSettingsSection, "Polling interval"), "3");
}

TEST_F(ViewPanels, AWindPanelDisabledInTheSettingsStartsCollapsedAndADoubleClickShowsIt) {
    StartWith("Wind");
    const int height = FrameHeight();
    // Collapsing takes three slightly different amounts: the box loses 112 pixels (bottom 137 to
    // 25), what stands below it moves up by 113 (the next box from 143 to 30), and the frame loses
    // 110.
    EXPECT_NEAR(height, kFrameHeight - 110, kBorders);
    const CRect wind = ClientRect(1019);
    EXPECT_EQ(wind.top, 7);
    EXPECT_EQ(wind.bottom, 25);
    EXPECT_EQ(ClientRect(1025).top, 30);
    EXPECT_EQ(ClientRect(1354).top, 177 - 113);  // the PTU values moved up with their box
    EXPECT_FALSE(View().GetDlgItem(1342)->IsWindowVisible());
    EXPECT_FALSE(View().GetDlgItem(1449)->IsWindowVisible());
    EXPECT_FALSE(Checked(32780));

    // On the box's bottom right corner, edges included.
    test::DoubleClick(&View(), CPoint(wind.right, wind.bottom));
    // Opening by double-click must exactly undo the collapse: the frame regains the same 110
    // pixels, and the setting is written back as "Enabled".
    EXPECT_TRUE(View().GetPanelFlags().panel[kWindFamily]);
    EXPECT_EQ(FrameHeight(), height + 110);
    EXPECT_EQ(ClientRect(1019).bottom, 137);
    EXPECT_EQ(ClientRect(1025).top, 143);
    EXPECT_TRUE(View().GetDlgItem(1342)->IsWindowVisible());
    EXPECT_TRUE(Checked(32780));
    EXPECT_EQ(GetProfileString(kSettingsSection, "Wind"), "Enabled");
}

TEST_F(ViewPanels, TimingDisabledInTheSettingsNarrowsTheFrameAndHidesEverySliderAndEdit) {
    StartWith("Timing");
    EXPECT_NEAR(FrameWidth(), kFrameWidthWithoutTiming, kBorders);
    for (const PanelControls& panel : kPanels) {
        const CRect box = ClientRect(panel.groupBox);
        // The interval column takes 310 pixels, so the box shrinks from 740 to 430. The close
        // button has to move left with the box's edge, or it would end up outside it.
        EXPECT_EQ(box.Width(), 430);
        EXPECT_LE(ClientRect(panel.closeButton).right, box.right);
        EXPECT_TRUE(View().GetDlgItem(panel.closeButton)->IsWindowVisible());
    }
    for (int id : kIntervalControls) EXPECT_FALSE(View().GetDlgItem(id)->IsWindowVisible()) << id;

    // The command toggles: with the column off it brings back the wide frame, the wide boxes and
    // the interval controls in the running view.
    View().OnViewTimingControls();
    EXPECT_NEAR(FrameWidth(), kFrameWidthWithTiming, kBorders);
    EXPECT_EQ(ClientRect(1019).Width(), 740);
    for (int id : kIntervalControls) EXPECT_TRUE(View().GetDlgItem(id)->IsWindowVisible()) << id;
}

TEST_F(ViewPanels, HidingWindMovesThePanelsBelowAndHidingAnalogInputsMovesNothing) {
    StartWith(nullptr);
    // Positions are taken before the first toggle, since the checks below are about the distance
    // moved.
    const int ptu = ClientRect(1354).top, rain = ClientRect(1358).top, analog = ClientRect(1369).top;
    const int height = FrameHeight();
    View().OnViewAnalogInputs();
    EXPECT_EQ(ClientRect(1354).top, ptu);
    EXPECT_EQ(ClientRect(1078).bottom, 406 + 19);  // collapsed
    // This panel gives the frame 80 pixels where the wind panel gives 110, and the two amounts add
    // up when both are collapsed.
    EXPECT_EQ(FrameHeight(), height - 80);
    EXPECT_EQ(GetProfileString(kSettingsSection, "Analogs"), "Disabled");

    View().OnViewWind();
    EXPECT_EQ(ClientRect(1354).top, ptu - 113);
    EXPECT_EQ(ClientRect(1358).top, rain - 113);
    // The analog control moves along although its panel is already collapsed, so it keeps its
    // place relative to its box.
    EXPECT_EQ(ClientRect(1369).top, analog - 113);
    EXPECT_EQ(FrameHeight(), height - 80 - 110);
}

TEST_F(ViewPanels, AMaximisedFrameKeepsItsSizeWhenAPanelIsToggled) {
    StartWith(nullptr);
    Frame()->ShowWindow(SW_MAXIMIZE);
    ProcessPending();
    ASSERT_TRUE(Frame()->IsZoomed());
    // The reference size is read only after the pending messages have run and the frame is known
    // to be zoomed.
    const int width = FrameWidth(), height = FrameHeight();
    View().OnViewPtu();
    EXPECT_FALSE(View().GetPanelFlags().panel[kPtuFamily]);
    EXPECT_FALSE(Checked(32781));
    // The panels still move inside the fixed frame: the PTU box starts at 143 and the next one
    // follows 26 pixels lower when PTU is collapsed, at 169. That is 56, its place with wind
    // collapsed too, plus 113.
    EXPECT_EQ(ClientRect(1054).top, 56 + 113);
    EXPECT_EQ(FrameWidth(), width);
    EXPECT_EQ(FrameHeight(), height);
}

}  // namespace
