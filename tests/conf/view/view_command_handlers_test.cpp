// Every command of the main menu and the tool bar against the main view: a
// command that shows enabled must have a handler on the view's command
// route (link down and up); the precipitation adjustment and factory
// configuration commands run their dialogs as the view's plan says; and a
// link lost inside a test window leaves nothing of the window on the device
// once the same device is back.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "platform/gui/app_resources.h"
#include "platform/gui/dialog.h"
#include "platform/gui/controls.h"
#include "platform/gui/docview.h"
#include "platform/logfile.h"
#include "tests/conf/view/view_link_fixture.h"

namespace {

using namespace plat;

constexpr UINT kMainMenu = 127, kToolBar = 129;

void CollectMenuCommands(const std::vector<MenuItemTemplate>& items, std::set<UINT>& ids) {
    for (const MenuItemTemplate& item : items) {
        if (item.kind == MenuItemTemplate::Item) ids.insert(item.id);
        if (item.kind == MenuItemTemplate::Popup) CollectMenuCommands(item.items, ids);
    }
}

class ViewCommandHandlers : public ViewLinkTest {
protected:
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
        return ui.m_enabled.value_or(true);
    }
    bool Handled(UINT id) { return Frame()->OnCmdMsg(id, CN_COMMAND, nullptr, true) != FALSE; }
    std::vector<UINT> EnabledWithoutHandler() {
        std::vector<UINT> unhandled;
        for (UINT id : MenuAndToolBarCommands())
            if (Enabled(id) && !Handled(id)) unhandled.push_back(id);
        return unhandled;
    }
};

TEST_F(ViewCommandHandlers, NoMenuOrToolBarCommandIsEnabledWithoutAHandler) {
    Start('P');
    EXPECT_GT(MenuAndToolBarCommands().size(), 25u);
    EXPECT_EQ(EnabledWithoutHandler(), std::vector<UINT>{}) << "link down";
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(EnabledWithoutHandler(), std::vector<UINT>{}) << "link up";
    for (UINT id : {32788u, 32790u, 32832u}) {
        EXPECT_TRUE(Handled(id)) << id;
        EXPECT_TRUE(Enabled(id)) << id;
    }
}

TEST_F(ViewCommandHandlers, PrecipitationAdjustmentRunsWithThePollsStoppedAndRestoresTheProtocol) {
    Start('P');
    ASSERT_TRUE(RunUntilConnected());
    ASSERT_TRUE(RunUntil([&] { return PollsQueued() > 0; }, 10000));
    std::string caption;
    int pollsWhileOpen = -1;
    test::RunModal([&] { Command(32788); return INT_PTR(IDOK); },
                   [&] {
                       CWnd* dialog = CWnd::GetActiveWindow();
                       ASSERT_NE(dialog, nullptr);
                       caption = dialog->GetWindowText();
                       pollsWhileOpen = PollsQueued();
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
    for (int close : {IDCANCEL, IDOK}) {
        std::string caption;
        int pollsWhileOpen = -1;
        test::RunModal([&] { Command(32790); return INT_PTR(IDOK); },
                       [&] {
                           CWnd* dialog = CWnd::GetActiveWindow();
                           ASSERT_NE(dialog, nullptr);
                           caption = dialog->GetWindowText();
                           pollsWhileOpen = PollsQueued();
                           ClearReceived();
                           test::ClickDlgItem(dialog, close);
                           ASSERT_TRUE(RunUntil([&] { return !dialog->IsModalLoopRunning(); }, 10000));
                       });
        EXPECT_EQ(caption, "Factory Configurations");
        EXPECT_EQ(pollsWhileOpen, 0);
        RunFor(3000);
        const std::vector<std::string> lines = Received();
        const bool readAgain = std::find(lines.begin(), lines.end(), "?SU") != lines.end();
        EXPECT_EQ(readAgain, close == IDOK) << close;  // "XU" and "SU" only after OK
        EXPECT_GT(PollsQueued(), 0);
    }
}

// A test window, what it changes on the device and what puts that back.
struct LinkLostCase {
    const char* name;
    UINT command;
    int close;                                       // the window's Close button
    std::vector<std::pair<std::string, std::string>> settings;  // what the window changes
    std::function<void(CWnd* window)> use;           // what the user does in it (may be nothing)
    std::vector<std::tuple<std::string, std::string, std::string>> testing;  // the device runs the window's test
    std::vector<std::string> restore;                // the writes that put the device back
};

void PrintTo(const LinkLostCase& c, std::ostream* os) { *os << c.name; }

class TestWindowLinks : public ViewCommandHandlers {
protected:
    using Settings = std::map<std::pair<std::string, std::string>, std::string>;

    bool ForceAsciiAsked() {
        for (const ShownBox& box : boxes->Shown())
            if (box.text.find("Force ASCII") != std::string::npos) return true;
        return false;
    }
    Settings DeviceSettings(const LinkLostCase& c) {
        Settings values;
        for (const auto& [command, property] : c.settings) values[{command, property}] = DeviceValue(command, property);
        return values;
    }
    void Unplug(bool unplugged) {
        sim->Script([unplugged](SimDevice& d, int64_t) { d.SetUnplugged(unplugged); });
    }
    // The program on a device with the heat control (and a unit to change),
    // connected and polling; the device's settings of the case then.
    Settings Connect(const LinkLostCase& c) {
        Start('P', [](SimDevice& d, int64_t now) {
            d.SetValue("XU", "N", "KVR520", now);
            d.SetValue("TU", "T", "F", now);
        });
        EXPECT_TRUE(RunUntilConnected());
        EXPECT_TRUE(RunUntil([&] { return PollsQueued() > 0; }, 10000));
        return DeviceSettings(c);
    }
    // Opens the case's window, uses it until the device runs its test, pulls
    // the cable and waits for the link loss; then `whileDown` runs in the window.
    void LoseTheLinkInside(const LinkLostCase& c, const std::function<void(CWnd* window)>& whileDown) {
        test::RunModal([&] { Command(c.command); return INT_PTR(IDOK); },
                       [&] {
                           CWnd* window = CWnd::GetActiveWindow();
                           ASSERT_NE(window, nullptr);
                           if (c.use) c.use(window);
                           EXPECT_TRUE(RunUntil([&] {
                               for (const auto& [command, property, value] : c.testing)
                                   if (DeviceValue(command, property) != value) return false;
                               return true;
                           }, 20000));
                           Unplug(true);
                           EXPECT_TRUE(RunUntil([&] { return !Engine().IsConnected(); }, 60000));
                           boxes->Clear();
                           ClearReceived();
                           whileDown(window);
                           EXPECT_TRUE(RunUntil([&] { return !window->IsModalLoopRunning(); }, 60000));
                       });
    }
    // The port log's lines that follow `prefix`, without it.
    std::vector<std::string> PortLogLines(const std::string& prefix) {
        plat::FlushLogFiles();
        std::ifstream log(Engine().GetPort().GetLogPath(), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t at = line.find("  | " + prefix);
            if (at != std::string::npos) lines.push_back(line.substr(at + 4 + prefix.size()));
        }
        return lines;
    }
    // The writes that reached the device since the last clear; `beforePolls`
    // tells whether they all came before the first data poll.
    std::vector<std::string> Writes(bool* beforePolls = nullptr) {
        const std::vector<std::string> lines = Received();
        std::vector<std::string> writes;
        size_t lastWrite = 0, firstPoll = lines.size();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find('=') != std::string::npos) {
                writes.push_back(lines[i]);
                lastWrite = i;
            }
            const bool poll = lines[i].size() == 3 && lines[i].compare(0, 2, "?R") == 0 && std::isdigit(lines[i][2]);
            if (poll) firstPoll = std::min(firstPoll, i);
        }
        if (beforePolls) *beforePolls = lastWrite < firstPoll;
        return writes;
    }
};

// A link lost inside a test window: the user closes the window, which ends
// at once, and the device keeps what the window set (test mode "T" among
// it), as a device with a pulled cable does. When the same device is back,
// the view puts back what differs, the protocol letter last, before its
// polls start, and asks nothing about forcing ASCII.
class TestWindowLinkLost : public TestWindowLinks, public testing::WithParamInterface<LinkLostCase> {};

TEST_P(TestWindowLinkLost, TheSameDeviceBackGetsTheWindowsSettingsBack) {
    const LinkLostCase& c = GetParam();
    const Settings before = Connect(c);
    LoseTheLinkInside(c, [&](CWnd* window) { test::ClickDlgItem(window, c.close); });
    EXPECT_NE(DeviceSettings(c), before) << "the device keeps what the window set";
    Unplug(false);
    EXPECT_TRUE(RunUntil([&] { return Engine().IsConnected() && DeviceSettings(c) == before; }, 60000));
    ASSERT_TRUE(RunUntil([&] { return PollsQueued() > 0; }, 10000));
    RunFor(5000);
    EXPECT_FALSE(ForceAsciiAsked());
    bool beforePolls = false;
    EXPECT_EQ(Writes(&beforePolls), c.restore);
    EXPECT_TRUE(beforePolls) << "the settings go back before the polls start";
    EXPECT_EQ(DeviceSettings(c), before);
}

const LinkLostCase kLinkLostCases[] = {
    {"TestMonitor", 32794, IDCANCEL, {{"XU", "M"}, {"XU", "T"}, {"TU", "I"}}, {},
     {{"XU", "T", "4"}, {"TU", "I", "1"}},
     {"?TU,I=60", "?XU,M=P,T=0"}},
    {"Wind", 32787, 1647, {{"XU", "M"}, {"XU", "T"}, {"WU", "A"}, {"WU", "I"}, {"WF", "l"}},
     [](CWnd* window) { test::Click(window->GetDlgItem(1517), CPoint(6, 6)); },  // "Fixed 15 us"
     {{"XU", "T", "1"}, {"WU", "A", "1"}, {"WF", "l", "S"}},
     {"?WF,w=1234,l=N", "?WU,A=3,I=5", "?XU,M=P,T=0"}},
    {"Precipitation", 32788, IDCANCEL, {{"XU", "M"}, {"XU", "T"}, {"RF", "f"}},
     [](CWnd* window) { test::ChooseComboItem(static_cast<CComboBox*>(window->GetDlgItem(1824)), 2); },
     {{"XU", "T", "8"}, {"RF", "f", "2"}},
     {"?RF,w=1234,f=0", "?XU,M=P,T=0"}},
    {"Heating", 32789, 4, {{"XU", "M"}, {"TU", "T"}, {"TU", "I"}, {"TU", "R"}, {"SU", "I"}}, {},
     {{"TU", "T", "C"}, {"SU", "I", "5"}},
     {"?TU,I=60,T=F", "?TU,R=1101000011010000", "?SU,I=15"}},
    {"VoltageReferences", 32810, IDCANCEL, {{"XU", "M"}, {"XU", "T"}}, {},
     {{"XU", "T", "32"}}, {"?XU,M=P,T=0"}},
};
INSTANTIATE_TEST_SUITE_P(Windows, TestWindowLinkLost, testing::ValuesIn(kLinkLostCases),
                         [](const testing::TestParamInfo<LinkLostCase>& info) { return info.param.name; });


const LinkLostCase& WindCase() { return kLinkLostCases[1]; }

// Another device (another serial number) in test mode is asked about as
// any device the program cannot identify; nothing of the window is put on it.
TEST_F(TestWindowLinks, AnotherDeviceBackInTestModeGetsNothingOfTheWindow) {
    Connect(WindCase());
    LoseTheLinkInside(WindCase(), [&](CWnd* window) { test::ClickDlgItem(window, WindCase().close); });
    sim->Script([](SimDevice& d, int64_t now) { d.SetValue("XF", "n", "K4410042", now); });
    Unplug(false);
    EXPECT_TRUE(RunUntil([&] { return ForceAsciiAsked(); }, 60000));
    EXPECT_TRUE(RunUntilConnected(60000));
    RunFor(5000);
    EXPECT_EQ(Writes(), std::vector<std::string>{"?XXU,M=P"});  // the answer Yes, nothing of the window
    EXPECT_EQ(DeviceValue("WF", "l"), "S");
    EXPECT_EQ(DeviceValue("WU", "A"), "1");
}

// The same device back in test mode, whose test line comes just before its
// answer to the identification: it is still taken in test mode without the
// question, and the window's settings go back.
TEST_F(TestWindowLinks, ADeviceBackInTestModeWhoseTestLineComesFirstIsRecognised) {
    const LinkLostCase& c = kLinkLostCases[2];  // the precipitation adjustment
    const Settings before = Connect(c);
    LoseTheLinkInside(c, [&](CWnd* window) { test::ClickDlgItem(window, c.close); });
    sim->Script([](SimDevice& d, int64_t) { d.TestLineBeforeNextAnswer(); });
    Unplug(false);
    EXPECT_TRUE(RunUntil([&] { return Engine().IsConnected() && DeviceSettings(c) == before; }, 60000));
    RunFor(3000);
    EXPECT_FALSE(ForceAsciiAsked());
    EXPECT_EQ(Writes(), c.restore);
    // The line before the identification answer was the device's test line.
    const std::vector<std::string> in = PortLogLines("IN : ");
    const auto answer = std::find(in.begin(), in.end(), "0XXU,M=T");
    ASSERT_NE(answer, in.end());
    ASSERT_NE(answer, in.begin());
    EXPECT_EQ(std::prev(answer)->rfind("0,", 0), 0u) << *std::prev(answer);
}

// The link back while the window is still open: the device in test mode is
// taken without a question, and the window puts its settings back itself as
// it closes on the new link; the view adds nothing.
TEST_F(TestWindowLinks, ALinkBackWhileTheWindowIsOpenLetsTheWindowPutItBack) {
    const Settings before = Connect(WindCase());
    LoseTheLinkInside(WindCase(), [&](CWnd*) { Unplug(false); });
    EXPECT_TRUE(RunUntil([&] { return Engine().IsConnected() && DeviceSettings(WindCase()) == before; }, 60000));
    RunFor(5000);
    EXPECT_FALSE(ForceAsciiAsked());
    EXPECT_EQ(Writes(), (std::vector<std::string>{"?WF,w=1234,l=N", "?XU,M=P,T=0", "?WU,A=3,I=5"}));
    EXPECT_EQ(DeviceSettings(WindCase()), before);
}

// A test window closed (Escape) about a link loss: as the device falls
// silent, before the engine has noticed (the window's restore stops at the
// loss, the view reads the device in its test settings when it is back, and
// the window then puts them back and ends); after the loss (the window ends
// at once and the view puts them back); or once the link is back (the view
// has read the test settings, the window puts them back). Whichever way,
// the view shows the device's values after the window.
enum class EscapeWhen { BeforeTheLossIsNoticed, AfterTheLoss, AfterTheLinkIsBack };
struct EscapeAtALinkLoss {
    const LinkLostCase* window;
    EscapeWhen when;
    std::vector<std::pair<int, std::string>> shown;  // the view's interval edits after it
};
void PrintTo(const EscapeAtALinkLoss& c, std::ostream* os) { *os << c.window->name; }

class EscapingAtALinkLoss : public TestWindowLinks, public testing::WithParamInterface<EscapeAtALinkLoss> {};

TEST_P(EscapingAtALinkLoss, AfterTheRestoreTheViewShowsTheDevicesValues) {
    const EscapeAtALinkLoss& c = GetParam();
    const LinkLostCase& w = *c.window;
    const Settings before = Connect(w);
    test::RunModal([&] { Command(w.command); return INT_PTR(IDOK); },
                   [&] {
                       CWnd* window = CWnd::GetActiveWindow();
                       ASSERT_NE(window, nullptr);
                       if (w.use) w.use(window);
                       ASSERT_TRUE(RunUntil([&] {
                           for (const auto& [command, property, value] : w.testing)
                               if (DeviceValue(command, property) != value) return false;
                           return true;
                       }, 20000));
                       Unplug(true);
                       if (c.when == EscapeWhen::BeforeTheLossIsNoticed) test::Key(window, VK_ESCAPE);
                       EXPECT_TRUE(RunUntil([&] { return !Engine().IsConnected(); }, 60000));
                       if (c.when == EscapeWhen::AfterTheLoss) test::Key(window, VK_ESCAPE);
                       EXPECT_EQ(window->IsModalLoopRunning(), c.when != EscapeWhen::AfterTheLoss);
                       Unplug(false);
                       if (c.when == EscapeWhen::AfterTheLinkIsBack) {
                           EXPECT_TRUE(RunUntilConnected(60000));
                           test::Key(window, VK_ESCAPE);
                       }
                       EXPECT_TRUE(RunUntil([&] { return !window->IsModalLoopRunning(); }, 60000));
                   });
    EXPECT_TRUE(RunUntil([&] { return Engine().IsConnected() && DeviceSettings(w) == before; }, 60000));
    RunFor(3000);
    for (const auto& [edit, text] : c.shown) EXPECT_EQ(Text(edit), text) << edit;
}
const EscapeAtALinkLoss kEscapeAtALinkLossCases[] = {
    {&kLinkLostCases[1], EscapeWhen::BeforeTheLossIsNoticed, {{1352, "3 s"}, {1353, "5 s"}}},
    {&kLinkLostCases[1], EscapeWhen::AfterTheLoss, {{1352, "3 s"}, {1353, "5 s"}}},
    {&kLinkLostCases[0], EscapeWhen::BeforeTheLossIsNoticed, {{1357, "1 min"}}},
    {&kLinkLostCases[3], EscapeWhen::AfterTheLinkIsBack, {{1357, "1 min"}}},
};
std::string EscapeCaseName(const testing::TestParamInfo<EscapeAtALinkLoss>& info) {
    const char* when[] = {"BeforeTheLossIsNoticed", "AfterTheLoss", "AfterTheLinkIsBack"};
    return std::string(info.param.window->name) + when[static_cast<int>(info.param.when)];
}
INSTANTIATE_TEST_SUITE_P(Windows, EscapingAtALinkLoss, testing::ValuesIn(kEscapeAtALinkLossCases), EscapeCaseName);

// The test monitor run while the link is down remembers no protocol letter:
// its close restores none, and no "?XU,M=" without a letter reaches the
// device when it is back.
TEST_F(TestWindowLinks, TheTestMonitorRunWithTheLinkDownRestoresNoProtocol) {
    Start('P');
    ASSERT_TRUE(RunUntilConnected());
    Unplug(true);
    ASSERT_TRUE(RunUntil([&] { return !Engine().IsConnected(); }, 60000));
    test::RunModal([&] { Command(32793); return INT_PTR(IDOK); },
                   [&] {
                       CWnd* sheet = CWnd::GetActiveWindow();
                       ASSERT_NE(sheet, nullptr);
                       test::ClickDlgItem(sheet, IDCANCEL);
                       EXPECT_TRUE(RunUntil([&] { return !sheet->IsModalLoopRunning(); }, 5000));
                   });
    ClearReceived();
    Unplug(false);
    ASSERT_TRUE(RunUntilConnected(60000));
    RunFor(5000);
    EXPECT_EQ(Writes(), std::vector<std::string>{});
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
}

}  // namespace
