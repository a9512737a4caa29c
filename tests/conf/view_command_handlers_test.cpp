// Every command of the main menu and the tool bar against the main view: a
// command that shows enabled must have a handler on the view's command
// route (link down and up); and the precipitation adjustment and factory
// configuration commands run their dialogs as the view's plan says.
#include <algorithm>
#include <set>

#include "platform/gui/app_resources.h"
#include "platform/gui/dialog.h"
#include "platform/gui/docview.h"
#include "tests/conf/view_link_fixture.h"

namespace {

using namespace plat;

constexpr UINT kMainMenu = 127, kToolBar = 129;

// A popup adds no id of its own, only those of the items below it, at whatever depth. The set
// keeps one entry for a command found both in the menu and on the tool bar.
void CollectMenuCommands(const std::vector<MenuItemTemplate>& items, std::set<UINT>& ids) {
    for (const MenuItemTemplate& item : items) {
        if (item.kind == MenuItemTemplate::Item) ids.insert(item.id);
        if (item.kind == MenuItemTemplate::Popup) CollectMenuCommands(item.items, ids);
    }
}

class ViewCommandHandlers : public ViewLinkTest {
protected:
    // Uses EXPECT because ASSERT cannot return from a function with a result. The null checks that
    // follow let a missing template fail the test without being dereferenced.
    std::set<UINT> MenuAndToolBarCommands() {
        std::set<UINT> ids;
        const MenuTemplate* menu = FindMenuTemplate(kMainMenu);
        const ToolBarTemplate* bar = FindToolBarTemplate(kToolBar);
        EXPECT_TRUE(menu && bar);
        if (menu) CollectMenuCommands(menu->items, ids);
        if (bar)
            for (UINT id : bar->items)
                if (id != 0) ids.insert(id);
        return ids;
    }
    // The state the frame gives the command's menu item and button.
    bool Enabled(UINT id) {
        CCmdUI ui(id);
        ui.DoUpdate(Frame(), true);
        // A command whose update sets no state counts as enabled, so it needs a handler as well.
        return ui.m_enabled.value_or(true);
    }
    // Asks the frame, the same target that Enabled updates from, so both answers concern one
    // command route.
    bool Handled(UINT id) { return Frame()->OnCmdMsg(id, CN_COMMAND, nullptr, true) != FALSE; }
    // Gathers the ids instead of stopping at the first, so a failed comparison lists them
    // together.
    std::vector<UINT> EnabledWithoutHandler() {
        std::vector<UINT> unhandled;
        for (UINT id : MenuAndToolBarCommands())
            if (Enabled(id) && !Handled(id)) unhandled.push_back(id);
        return unhandled;
    }
};

TEST_F(ViewCommandHandlers, NoMenuOrToolBarCommandIsEnabledWithoutAHandler) {
    Start('P');
    // Without this, an empty set of ids would let both comparisons below pass.
    EXPECT_GT(MenuAndToolBarCommands().size(), 25u);
    EXPECT_EQ(EnabledWithoutHandler(), std::vector<UINT>{}) << "link down";
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(EnabledWithoutHandler(), std::vector<UINT>{}) << "link up";
    // The comparisons above also pass for a command that is disabled, so these dialog commands
    // must show enabled as well as handled.
    for (UINT id : {32788u, 32790u, 32832u}) {
        EXPECT_TRUE(Handled(id)) << id;
        EXPECT_TRUE(Enabled(id)) << id;
    }
}

TEST_F(ViewCommandHandlers, PrecipitationAdjustmentRunsWithThePollsStoppedAndRestoresTheProtocol) {
    Start('P');
    ASSERT_TRUE(RunUntilConnected());
    // Polls must be queued before the dialog opens, or the count of 0 while it stands would prove
    // nothing.
    ASSERT_TRUE(RunUntil([&] { return PollsQueued() > 0; }, 10000));
    std::string caption;
    // The -1 makes the check for 0 fail if the callback returns before it has counted.
    int pollsWhileOpen = -1;
    // The second function works on the dialog while the command is still inside its modal loop. An
    // ASSERT that fails there leaves only that function, and the checks after RunModal still run.
    test::RunModal([&] { Command(32788); return INT_PTR(IDOK); },
                   [&] {
                       CWnd* dialog = CWnd::GetActiveWindow();
                       ASSERT_NE(dialog, nullptr);
                       caption = dialog->GetWindowText();
                       pollsWhileOpen = PollsQueued();
                       // Cancel waits until the device is in test mode; otherwise the "P" found
                       // afterwards could be a mode that was never changed.
                       ASSERT_TRUE(RunUntil([&] { return DeviceValue("XU", "M") == "T"; }, 10000));
                       test::ClickDlgItem(dialog, IDCANCEL);
                       ASSERT_TRUE(RunUntil([&] { return !dialog->IsModalLoopRunning(); }, 15000));
                   });
    EXPECT_EQ(caption, "Precipitation Adjustments");
    EXPECT_EQ(pollsWhileOpen, 0);
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
    ASSERT_TRUE(RunUntil([&] { return PollsQueued() > 0; }, 10000));
}

TEST_F(ViewCommandHandlers, FactoryConfigurationReadsTheSettingsAgainAfterOk) {
    Start('P');
    ASSERT_TRUE(RunUntilConnected());
    ASSERT_TRUE(RunUntil([&] { return PollsQueued() > 0; }, 10000));
    // Both rounds share one connection. The check at the end of each that polls are queued again
    // also gives the next round its starting point.
    for (int close : {IDCANCEL, IDOK}) {
        std::string caption;
        int pollsWhileOpen = -1;
        test::RunModal([&] { Command(32790); return INT_PTR(IDOK); },
                       [&] {
                           CWnd* dialog = CWnd::GetActiveWindow();
                           ASSERT_NE(dialog, nullptr);
                           caption = dialog->GetWindowText();
                           pollsWhileOpen = PollsQueued();
                           // Cleared just before the click, so a "?SU" found later was not left
                           // from the first read-out or from the round before.
                           ClearReceived();
                           test::ClickDlgItem(dialog, close);
                           ASSERT_TRUE(RunUntil([&] { return !dialog->IsModalLoopRunning(); }, 10000));
                       });
        EXPECT_EQ(caption, "Factory Configurations");
        EXPECT_EQ(pollsWhileOpen, 0);
        // Gives the requests after OK time to arrive, and after Cancel is the span in which no
        // "?SU" may come.
        RunFor(3000);
        const std::vector<std::string> lines = Received();
        const bool readAgain = std::find(lines.begin(), lines.end(), "?SU") != lines.end();
        EXPECT_EQ(readAgain, close == IDOK) << close;  // "XU" and "SU" only after OK
        EXPECT_GT(PollsQueued(), 0);
    }
}

}  // namespace
