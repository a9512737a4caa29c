/*
 * Checks the text format for strings, menus, accelerators and toolbars, together with the lookups
 * that read the parsed result. AddResourceText takes a text as a whole or refuses it with a line
 * number, and what it adds overrides the program's embedded entries until ClearTextResources drops
 * it. This state lives outside the fixture, which therefore sets it up before each test and clears
 * it afterwards. The last test stands apart: it checks how a command target's handlers decide,
 * through CCmdUI, whether a command is shown as enabled.
 */
#include <gtest/gtest.h>

#include "platform/gui/accel.h"
#include "platform/gui/app_resources.h"
#include "platform/gui/docview.h"
#include "platform/gui/resource.h"

using namespace plat;

namespace {

// The parser on its own: the test program's embedded texts are read first
// and use none of the ids checked here.
class TextResources : public ::testing::Test {
protected:
    void SetUp() override {
        // The program must be chosen anew for each test, because one of them switches to "conf"
        // and does not switch back.
        SetResourceProgram("test");
        ClearTextResources();
    }
    void TearDown() override { ClearTextResources(); }
};

// In a raw string the backslashes reach the parser unchanged, so it is the parser that must decode
// \n, \t, \xB0 and \". The lower-case "accelerators" also checks that keywords match in either
// case.
const char* kText = R"(# A small program's resources
STRINGTABLE
  57344 "Test Program"
  59142 "              "
  32772 "Connection Setup\nSetup tip"
  1 "Temp: 20 \xB0C\tTab \"quoted\" back\\slash"
END
MENU 127
  POPUP "&File"
    ITEM 32772 "&Connection Setup...\tAlt+Enter"
    SEPARATOR
    ITEM 57665 "E&xit"
  END
  POPUP "&View"
    ITEM 32780 "&Wind" CHECKED
    ITEM 32781 "&PTU" GRAYED
    POPUP "More"
      ITEM 1 "Deep"
    END
  END
END
accelerators 127
  Ctrl+A 32786
  Alt+Enter 32772
  Shift+F1 57669
  Ctrl+Insert 57634
  F6 57680
END
TOOLBAR 129 16 15
  BUTTON 32772
  SEPARATOR
  BUTTON 32812
END
)";

TEST_F(TextResources, ParsesEveryKindOfResource) {
    std::string error;
    ASSERT_TRUE(AddResourceText(kText, &error)) << error;

    EXPECT_EQ(LoadStringResource(57344), "Test Program");
    EXPECT_EQ(LoadStringResource(59142), std::string(14, ' '));
    // The literal is split after \xB0 because C is a hex digit and the compiler would take it into
    // the escape. The parser, in contrast, reads exactly two digits, so its \xB0C is the byte B0
    // and the letter C.
    EXPECT_EQ(LoadStringResource(1), "Temp: 20 \xB0" "C\tTab \"quoted\" back\\slash");
    EXPECT_FALSE(FindStringResource(2).has_value());

    const MenuTemplate* menu = FindMenuTemplate(127);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 2u);
    const MenuItemTemplate& file = menu->items[0];
    EXPECT_EQ(file.text, "&File");
    ASSERT_EQ(file.items.size(), 3u);
    EXPECT_EQ(file.items[0].id, 32772u);
    EXPECT_EQ(file.items[0].text, "&Connection Setup...\tAlt+Enter");
    EXPECT_EQ(file.items[1].kind, MenuItemTemplate::Separator);
    const MenuItemTemplate& view = menu->items[1];
    EXPECT_TRUE(view.items[0].checked);
    EXPECT_TRUE(view.items[1].grayed);
    EXPECT_EQ(view.items[2].items.at(0).text, "Deep");

    const AccelTable* accel = FindAccelTable(127);
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(FindAccelerator(*accel, 'A', FCONTROL), 32786u);
    EXPECT_EQ(FindAccelerator(*accel, VK_RETURN, FALT), 32772u);
    EXPECT_EQ(FindAccelerator(*accel, VK_F1, FSHIFT), 57669u);
    EXPECT_EQ(FindAccelerator(*accel, VK_INSERT, FCONTROL), 57634u);
    // The function key codes follow one another, so F1 plus 5 is F6.
    EXPECT_EQ(FindAccelerator(*accel, VK_F1 + 5, 0), 57680u);
    EXPECT_EQ(FindAccelerator(*accel, 'A', 0), 0u);            // modifiers must match exactly
    EXPECT_EQ(FindAccelerator(*accel, 'A', FCONTROL | FSHIFT), 0u);

    const ToolBarTemplate* bar = FindToolBarTemplate(129);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width, 16);
    EXPECT_EQ(bar->height, 15);
    // A separator is kept in the button list as id 0, so positions in the list match the lines of
    // the text.
    EXPECT_EQ(bar->items, (std::vector<UINT>{32772, 0, 32812}));
}

TEST_F(TextResources, TheProgramsEmbeddedTextsComeFirstAndAddedTextsReplaceThem) {
    EXPECT_EQ(LoadStringResource(57344), "Frame Test");  // res/test/frame.rc.txt
    ASSERT_NE(FindMenuTemplate(127), nullptr);
    ASSERT_TRUE(AddResourceText("STRINGTABLE\n 57344 \"Replaced\"\nEND\n"));
    EXPECT_EQ(LoadStringResource(57344), "Replaced");
    // Replacement goes entry by entry: the added text has no menu, so menu 127 still comes from
    // the embedded text.
    EXPECT_NE(FindMenuTemplate(127), nullptr);  // the rest stays
    ClearTextResources();
    EXPECT_EQ(LoadStringResource(57344), "Frame Test");
    // Another resource program: its own texts only.
    SetResourceProgram("conf");
    EXPECT_NE(LoadStringResource(57344), "Frame Test");
}

TEST_F(TextResources, MalformedTextIsRefusedWithItsLineAndAddsNothing) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"STRINGTABLE\n 5 \"ok\"\n 6 \"open\nEND\n", "line 3"},
        {"STRINGTABLE\n 5 \"a\"\n", "line 2"},                    // no END
        {"MENU 1\n ITEM x \"a\"\nEND\n", "line 2"},                 // bad id
        {"ACCELERATORS 1\n Ctrl+Foo 5\nEND\n", "line 2"},           // unknown key
        {"TOOLBAR 1 0 16\nEND\n", "line 1"},                        // bad size
        {"\n\nDIALOG 5\n", "line 3"},                               // not ours
        {"MENU 1\n ITEM 5 \"a\" BOLD\nEND\n", "line 2"},            // unknown flag
        {"STRINGTABLE\n 5 \"bad \\q escape\"\nEND\n", "line 2"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AddResourceText(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.line), std::string::npos) << c.text << " -> " << error;
        EXPECT_FALSE(FindStringResource(5).has_value()) << c.text;
        EXPECT_EQ(FindMenuTemplate(1), nullptr) << c.text;
    }
}

TEST(CommandRouting, UpdateDisablesCommandsThatNobodyHandles) {
    class Target : public CCmdTarget {
    public:
        // Command 10 has both kinds of handler, 20 to 29 have a command handler alone and 30 has
        // an update handler alone, so each way through DoUpdate is met.
        Target() {
            MapCommand(10, [this] { ++ran; });
            MapCommandRange(20, 29, [this](UINT id) { last = id; });
            MapUpdateCommandUI(30, [](CCmdUI* ui) { ui->SetCheck(1); });
            MapUpdateCommandUI(10, [](CCmdUI* ui) { ui->SetText("ten"); });
        }
        int ran = 0;
        UINT last = 0;
    } target;

    struct Case {
        UINT id;
        bool disableIfNoHandler;
        std::optional<bool> enabled;
        std::optional<int> checked;
    };
    // An empty optional means that the state was left unset, which is not the same as false. An
    // update handler has the last word even if it leaves the enabled state alone, as for 10 and
    // 30; the search for a command handler decides just for ids without one, giving true for 25
    // and false for 40.
    const Case cases[] = {
        {10, true, std::nullopt, std::nullopt},  // its update handler sets only the text
        {25, true, true, std::nullopt},    // handled by a range
        {30, true, std::nullopt, 1},       // the update handler decides, enable untouched
        {40, true, false, std::nullopt},   // nobody handles it
        {40, false, std::nullopt, std::nullopt},  // status panes stay as they are
    };
    for (const Case& c : cases) {
        CCmdUI ui(c.id);
        ui.DoUpdate(&target, c.disableIfNoHandler);
        EXPECT_EQ(ui.m_enabled, c.enabled) << c.id;
        EXPECT_EQ(ui.m_checked, c.checked) << c.id;
    }
    EXPECT_EQ(target.ran, 0);  // probing runs no handler
    EXPECT_TRUE(target.OnCmdMsg(10, CN_COMMAND, nullptr));
    // 29 is the last id of the range, which includes both its ends.
    EXPECT_TRUE(target.OnCmdMsg(29, CN_COMMAND, nullptr));
    // An update handler does not count as handling the command itself.
    EXPECT_FALSE(target.OnCmdMsg(30, CN_COMMAND, nullptr));
    EXPECT_EQ(target.ran, 1);
    EXPECT_EQ(target.last, 29u);
}

}  // namespace
