// Help: the page that opens for each kind of help call, and the help window
// itself, on a small help folder of the test's own in its working folder.
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "guitest.h"
#include "platform/gui/help.h"
#include "platform/gui/propsheet.h"
#include "tests/support/temp_home.h"

using namespace plat;
using namespace plat::test;

namespace {

void WritePage(const std::string& path, const std::string& title) {
    std::ofstream(path) << "<html><head><meta charset=\"utf-8\"><title>" << title
                        << "</title></head><body><h1>" << title << "</h1><a name=\"b\"></a><p>B</p></body></html>";
}

// help/Prog in a temporary working folder: the first page, a page for
// dialog 100 and one for page 102 (with an anchor); 101 has none.
class Help : public GuiTest {
protected:
    TempHome home;
    std::filesystem::path previous = std::filesystem::current_path();
    void SetUp() override {
        GuiTest::SetUp();
        const std::string folder = home.Path() + "/help/Prog";
        std::filesystem::create_directories(folder);
        WritePage(folder + "/index.html", "Contents");
        WritePage(folder + "/dialog.html", "Test Dialog");
        WritePage(folder + "/pages.html", "Pages");
        std::ofstream(folder + "/pages.txt") << "# window page\n100 dialog.html\n\n102 pages.html#b\n7 missing.html\n";
        std::filesystem::current_path(home.Path());
    }
    void TearDown() override {
        CloseHelpWindow();
        std::filesystem::current_path(previous);
        GuiTest::TearDown();
    }
};

// Counts the raises of a window (Qt tells each window of its own).
struct RaiseCount : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == QEvent::ZOrderChange;
        return false;
    }
};

class TwoPageSheet : public CPropertySheet {
public:
    TwoPageSheet() : CPropertySheet("Sheet") {
        AddPage(&first);
        AddPage(&second);
    }
    CPropertyPage first{101};
    CPropertyPage second{102};
};

TEST_F(Help, EachCallOpensThePageOfTheWindowThatAsks) {
    HelpRecorder recorder;
    CDialog dlg(100);
    RunModal(dlg, [&] {
        // A control's popup help (the dialog's table is not read): its dialog's page.
        HtmlHelp(dlg.GetDlgItemHwnd(1002), "Prog.chm::/popups.txt", HH_TP_HELP_WM_HELP, 0);
        // No owner and no topic (the main window's help command): the modal dialog in front.
        HtmlHelp(HWND_NONE, ".\\Prog.chm", HH_DISPLAY_TOPIC, 0);
    });
    CWnd frame;  // a top-level window that is no dialog
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    HtmlHelp(frame.GetSafeHwnd(), ".\\Prog.chm", HELP_CONTEXT, 0x20000 + 100);  // a resource's help context
    HtmlHelp(HWND_NONE, ".\\Prog.chm", HELP_CONTEXTPOPUP, 0x80000000u | 102u << 16 | 1001u);  // a control's topic
    HtmlHelp(frame.GetSafeHwnd(), ".\\Prog.chm", HELP_FINDER, 0);  // no window: the first page
    HtmlHelp(HWND_NONE, ".\\Prog.chm", HELP_CONTEXT, 0x20000 + 101);  // a window without a page
    HtmlHelp(HWND_NONE, ".\\Prog.chm", HELP_CONTEXT, 0x20000 + 7);    // a page that is not there
    HtmlHelp(HWND_NONE, ".\\Other.chm", HH_DISPLAY_TOPIC, 0);          // no such help folder
    frame.DestroyWindow();

    struct Expected {
        UINT window;
        std::string page;
        bool exists;
    };
    const std::vector<Expected> expected = {
        {100, "dialog.html", true}, {100, "dialog.html", true},  {100, "dialog.html", true},
        {102, "pages.html#b", true}, {0, "index.html", true},    {101, "index.html", true},
        {7, "missing.html", false},  {0, "", false},
    };
    ASSERT_EQ(recorder.Calls().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const HelpCall& call = recorder.Calls()[i];
        EXPECT_EQ(call.window, expected[i].window) << i;
        EXPECT_EQ(call.page, expected[i].page) << i;
        EXPECT_EQ(call.exists, expected[i].exists) << i;
    }
    EXPECT_EQ(recorder.Calls()[0].path, "Prog.chm");

    // A modeless dialog in front (no modal one): its page.
    CDialog modeless;
    ASSERT_TRUE(modeless.Create(100));
    modeless.ShowWindow(SW_SHOW);
    modeless.GetWidget()->activateWindow();
    Flush();
    HtmlHelp(HWND_NONE, ".\\Prog.chm", HH_DISPLAY_TOPIC, 0);
    modeless.DestroyWindow();
    EXPECT_EQ(recorder.Calls().back().page, "dialog.html");
    EXPECT_EQ(recorder.Calls()[1].path, "./Prog.chm");
    EXPECT_EQ(GetHelpWindow(), nullptr) << "the recorder opens nothing";
}

TEST_F(Help, APropertySheetAsksWithThePageInFront) {
    HelpRecorder recorder;
    TwoPageSheet sheet;
    RunModal([&] { return sheet.DoModal(); },
             [&] {
                 HtmlHelp(sheet.GetSafeHwnd(), ".\\Prog.chm", HELP_CONTEXTPOPUP, 0x80000000u | 157u << 16 | 1844u);
                 sheet.SetActivePage(1);
                 HtmlHelp(HWND_NONE, ".\\Prog.chm", HH_DISPLAY_TOPIC, 0);
                 sheet.EndDialog(IDCANCEL);
             });
    ASSERT_EQ(recorder.Calls().size(), 2u);
    EXPECT_EQ(recorder.Calls()[0].window, 101u) << "the sheet's own button asks for the page in front";
    EXPECT_EQ(recorder.Calls()[1].page, "pages.html#b");
}

TEST_F(Help, TheHelpWindowShowsThePageInFrontOfTheModalDialogAndClosesWithIt) {
    EXPECT_FALSE(HtmlHelp(HWND_NONE, ".\\Other.chm", HH_DISPLAY_TOPIC, 0));
    EXPECT_EQ(GetHelpWindow(), nullptr);

    EXPECT_TRUE(HtmlHelp(HWND_NONE, ".\\Prog.chm", HH_DISPLAY_TOPIC, 0));
    QWidget* window = GetHelpWindow();
    ASSERT_NE(window, nullptr);
    Flush();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Contents");
    EXPECT_EQ(window->parentWidget(), nullptr);

    CDialog dlg(100);
    RunModal(dlg, [&] {
        EXPECT_TRUE(HtmlHelp(dlg.GetDlgItemHwnd(1002), "Prog.chm::/popups.txt", HH_TP_HELP_WM_HELP, 0));
        EXPECT_EQ(GetHelpWindow(), window) << "one help window";
        EXPECT_EQ(window->parentWidget(), dlg.GetWidget()) << "in front of the dialog, so that it takes input";
        EXPECT_EQ(OwnerNamedToTheWindowManager(window), dlg.GetWidget()) << "the window manager keeps it above the dialog";
        Flush();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), "Test Dialog");
        auto* browser = window->findChild<QTextBrowser*>();
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->source().toLocalFile().endsWith("/help/Prog/dialog.html"));
        // The user goes back to the dialog: the help window comes up over it
        // again (a window manager that raises a modal window with its group
        // would leave it under the dialog).
        RaiseCount raises;
        window->installEventFilter(&raises);
        dlg.GetWidget()->activateWindow();
        Flush();
        EXPECT_TRUE(dlg.GetWidget()->isActiveWindow());
        EXPECT_GE(raises.count, 1) << "raised over the dialog that was activated";
        window->removeEventFilter(&raises);
    });
    EXPECT_EQ(GetHelpWindow(), nullptr) << "it went with its dialog";

    EXPECT_TRUE(HtmlHelp(HWND_NONE, ".\\Prog.chm", HELP_CONTEXT, 0x20000 + 102));
    ASSERT_NE(GetHelpWindow(), nullptr);
    EXPECT_EQ(GetHelpWindow()->findChild<QTextBrowser*>()->source().fragment(), "b");
}

// Escape and Ctrl+W close the help window from its page or its tool bar,
// opened from the main window or from a modal dialog, and the keys go back
// to the window that owns it.
TEST_F(Help, EscapeAndCtrlWCloseTheHelpWindowAndGiveTheKeysBack) {
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              CRect(100, 100, 500, 400), nullptr, 0));
    AfxSetMainWnd(&main);
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool onTheToolBar;
    };
    const Case cases[] = {{"Escape", Qt::Key_Escape, Qt::NoModifier, false},
                          {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, false},
                          {"Escape on the tool bar", Qt::Key_Escape, Qt::NoModifier, true}};
    auto closeByKey = [&](const Case& c, HWND asking, QWidget* owner) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(HtmlHelp(asking, ".\\Prog.chm", HH_TP_HELP_WM_HELP, 0));
        QWidget* window = GetHelpWindow();
        Flush();
        ASSERT_TRUE(window->isVisible());
        ASSERT_TRUE(window->isActiveWindow());
        QWidget* part = c.onTheToolBar ? static_cast<QWidget*>(window->findChild<QToolBar*>())
                                       : window->findChild<QTextBrowser*>();
        part->setFocus();
        QTest::keyClick(part, c.key, c.mods);
        Flush();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(owner->isActiveWindow()) << "the keys back with its owner";
    };
    for (const Case& c : cases) {
        closeByKey(c, HWND_NONE, main.GetWidget());
        CDialog dlg(100);
        RunModal(dlg, [&] {
            closeByKey(c, dlg.GetDlgItemHwnd(1002), dlg.GetWidget());
            EXPECT_TRUE(dlg.GetWidget()->isVisible()) << "the dialog stays";
        });
    }
    AfxSetMainWnd(nullptr);
    main.DestroyWindow();
}

// The help window's owner is the main window while no modal window stands;
// it opens centred over its owner and on the screen's work area however the
// owner lies, and keeps its place when a dialog takes it over.
// The pages' colours read in any palette the desktop gives: light, dark,
// and dark with the light palette's link and selection colours left in.
TEST(HelpColours, ReadInEveryPalette) {
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::black, Qt::white), 21);
    EXPECT_DOUBLE_EQ(ContrastRatio(QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x80)), 1);
    auto palette = [](QColor text, QColor base, QColor link, QColor highlight) {
        QPalette p;
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::Link, link);
        p.setColor(QPalette::Highlight, highlight);
        return p;
    };
    struct Case {
        const char* what;
        QPalette palette;
    };
    const Case cases[] = {
        {"light", palette(Qt::black, Qt::white, QColor(0x00, 0x00, 0xff), QColor(0x30, 0x8c, 0xc6))},
        {"dark", palette(QColor(0xef, 0xf0, 0xf1), QColor(0x1b, 0x1e, 0x20), QColor(0x29, 0x80, 0xb9), QColor(0x3d, 0xae, 0xe9))},
        {"dark, light links", palette(QColor(0xdc, 0xdc, 0xdc), QColor(0x2a, 0x2a, 0x2a), QColor(0x00, 0x00, 0xff), QColor(0x30, 0x8c, 0xc6))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HelpColours colours = HelpColoursOf(c.palette);
        EXPECT_EQ(colours.text, c.palette.color(QPalette::Text));
        EXPECT_EQ(colours.base, c.palette.color(QPalette::Base));
        EXPECT_GE(ContrastRatio(colours.heading, colours.base), 3.0);
        EXPECT_GE(ContrastRatio(colours.link, colours.base), 4.5);
        EXPECT_GE(ContrastRatio(colours.text, colours.tableHeading), 4.5);
        EXPECT_GE(ContrastRatio(colours.text, colours.note), 4.5);
        EXPECT_NE(colours.tableHeading, colours.base) << "table headings stand out";
        EXPECT_NE(colours.note, colours.base) << "notes stand out";
    }
    EXPECT_EQ(HelpColoursOf(cases[0].palette).heading, QColor(0x00, 0x00, 0xff)) << "the link colour where it reads";
}

TEST_F(Help, TheHelpWindowIsOwnedAndPlacedOnTheScreen) {
    CWnd main;
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              CRect(work.right() - 150, work.bottom() - 100, work.right() + 150, work.bottom() + 100),
                              nullptr, 0));
    AfxSetMainWnd(&main);
    Flush();
    EXPECT_TRUE(HtmlHelp(HWND_NONE, ".\\Prog.chm", HH_DISPLAY_TOPIC, 0));
    QWidget* window = GetHelpWindow();
    ASSERT_NE(window, nullptr);
    Flush();
    EXPECT_EQ(OwnerNamedToTheWindowManager(window), main.GetWidget());
    // The main window's centre is the screen's corner: as near to it as the
    // screen lets the help window go.
    EXPECT_EQ(window->frameGeometry().bottomRight(), work.bottomRight()) << "on the screen, caption and all";
    const QPoint place = window->pos();

    CDialog dlg(100);
    RunModal(dlg, [&] {
        EXPECT_TRUE(HtmlHelp(dlg.GetDlgItemHwnd(1002), "Prog.chm::/popups.txt", HH_TP_HELP_WM_HELP, 0));
        Flush();
        EXPECT_EQ(OwnerNamedToTheWindowManager(window), dlg.GetWidget());
        EXPECT_EQ(window->pos(), place) << "where it was";
    });
    AfxSetMainWnd(nullptr);
    main.DestroyWindow();
}

// A help folder whose page list or first page cannot be read as a regular
// file (a named pipe, which a reader would wait on) is passed over to the
// next data folder that has a whole help.
TEST_F(Help, AHelpFolderWhoseFilesCannotBeReadIsPassedOver) {
    const std::string mine = home.Path() + "/help/Prog", user = home.DataFolder() + "/KVR/help/Prog";
    std::filesystem::create_directories(user);
    WritePage(user + "/index.html", "The user's contents");
    WritePage(user + "/user.html", "The user's dialog");
    std::ofstream(user + "/pages.txt") << "100 user.html\n";
    HelpRecorder recorder;
    for (const char* name : {"pages.txt", "index.html"}) {
        SCOPED_TRACE(name);
        const std::string path = mine + "/" + name, kept = path + ".kept";
        std::filesystem::rename(path, kept);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        HtmlHelp(HWND_NONE, ".\\Prog.chm", HELP_CONTEXT, 0x20000 + 100);
        std::filesystem::remove(path);
        std::filesystem::rename(kept, path);
        HtmlHelp(HWND_NONE, ".\\Prog.chm", HELP_CONTEXT, 0x20000 + 100);
    }
    ASSERT_EQ(recorder.Calls().size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(recorder.Calls()[i].page, i % 2 == 0 ? "user.html" : "dialog.html") << i;
}

// A page that the help window cannot show at once (larger than a help page
// ever is, nested deeper, a named pipe) is refused before the browser gets
// it: the window shows a line that says why.
TEST_F(Help, APageTooLargeTooDeepOrNoFileIsRefusedWithALine) {
    const std::string folder = home.Path() + "/help/Prog", page = folder + "/dialog.html";
    std::string nested;
    for (int i = 0; i < 50000; ++i) nested += "<div>";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;
    };
    const Case cases[] = {
        {"30 MB", [&] { std::filesystem::resize_file(page, 30 * 1024 * 1024); }, "it is larger than 256 KB"},
        {"50,000 nested divs", [&] { std::ofstream(page) << "<html><body>" << nested << "x</body></html>"; },
         "its elements nest more than 256 deep"},
        {"tables nested 40 deep",
         [&] {
             std::ofstream out(page);
             for (int i = 0; i < 40; ++i) out << "<table><tr><td>";
             out << "x";
             for (int i = 0; i < 40; ++i) out << "</td></tr></table>";
         },
         "its tables nest more than 8 deep"},
        {"a table of a cell spanning 30000 columns in each of 3000 rows",
         [&] {
             std::ofstream out(page);
             out << "<table>";
             for (int i = 0; i < 3000; ++i) out << "<tr><td colspan=30000>x";
             out << "</table>";
         },
         "its tables take more than 10000 cells to lay out"},
        {"a named pipe",
         [&] {
             std::filesystem::remove(page);
             ASSERT_EQ(::mkfifo(page.c_str(), 0600), 0);
         },
         "it is a named pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_TRUE(HtmlHelp(HWND_NONE, ".\\Prog.chm", HELP_CONTEXT, 0x20000 + 100));
        ASSERT_NE(GetHelpWindow(), nullptr);
        Flush();
        EXPECT_EQ(GetHelpWindow()->findChild<QTextBrowser*>()->toPlainText().toStdString(),
                  "The help page " + page + " is not shown: " + c.reason + ".");
        CloseHelpWindow();
        std::filesystem::remove(page);
        WritePage(page, "Test Dialog");
    }
}

// How deep a page's elements nest, as the refusal counts it: elements that
// hold nothing or may be left open do not nest, comments and style sheets
// hold no elements.
TEST(HelpPage, NestingCountsOnlyElementsThatNest) {
    const std::pair<std::string, size_t> cases[] = {
        {"<html><head><title>t</title></head><body><h1>x</h1></body></html>", 1},
        {"<div><div><span>x</span></div><div></div></div>", 3},
        {"<ul><li>a<li>b<li>c</ul><p>one<p>two<table><tr><td>1<td>2</table>", 1},
        {"a<br>b<br/>c<img src=\"x.png\"><hr><meta charset=\"utf-8\">", 0},
        {"<!-- <div><div><div> --><b>x</b>", 1},
        {"<style>div > p { color: red }</style><script>if (a < b) {}</script><i>x</i>", 1},
        {"<div><STYLE>p {}</Style><div>x</div></div>", 2},
        {"<!DOCTYPE html><DIV><Div>x</div></DIV>", 2},
        {"", 0},
        {"1 < 2 and <", 0},
    };
    for (const auto& [html, depth] : cases) EXPECT_EQ(HtmlNesting(html), depth) << html;
    std::string deep;
    for (size_t i = 0; i < kMaxHelpNesting; ++i) deep += "<div>";
    EXPECT_EQ(HelpPageRefusal(deep), "");
    EXPECT_EQ(HelpPageRefusal(deep + "<b>"), "its elements nest more than 256 deep");
}

// How deep tables nest and the cells they take to lay out: a cell as the
// cells it spans, twice for each table around its table.
TEST(HelpPage, TablesCountTheirDepthAndTheirCells) {
    struct Case {
        std::string html;
        size_t nesting, cells;
    };
    auto nested = [](int depth) {
        std::string html;
        for (int i = 0; i < depth; ++i) html += "<table><tr><td>";
        for (int i = 0; i < depth; ++i) html += "</td></tr></table>";
        return html;
    };
    const Case cases[] = {
        {"<p>no table</p><td>a cell astray", 0, 1},
        {"<table><tr><th>a<th>b<tr><td>1<td>2</table><table><tr><td>3</td></tr></table>", 1, 5},
        {"<table><tr><td COLSPAN=\"3\">a</td><td rowspan='2' colspan = 2>b<td colspan=x>c</table>", 1, 8},
        {nested(3), 3, 1 + 2 + 4},
        {"<table><tr><td><table><tr><td>a<td>b</table><td><table><tr><td>c</table></table>", 2, 2 + 6},
        {"<table><tr><td>" + nested(2) + "</table>" + "<table><tr><td>", 3, 1 + 2 + 4 + 1},
        {"<!-- <table><table> --><style>table { }</style><table><tr><td>x</table>", 1, 1},
        {"<table><tr><td colspan=99999999999999999999 rowspan=99999999999999999999>", 1, size_t{1} << 40},
    };
    for (const Case& c : cases) {
        const HtmlTableLoad load = HtmlTables(c.html);
        EXPECT_EQ(load.nesting, c.nesting) << c.html;
        EXPECT_EQ(load.cells, c.cells) << c.html;
    }
    EXPECT_EQ(HelpPageRefusal(nested(8)), "");
    EXPECT_EQ(HelpPageRefusal(nested(9)), "its tables nest more than 8 deep");
    std::string cells = "<table><tr>";
    for (size_t i = 0; i < kMaxHelpTableCells; ++i) cells += "<td>";
    EXPECT_EQ(HelpPageRefusal(cells), "");
    EXPECT_EQ(HelpPageRefusal(cells + "<td>"), "its tables take more than 10000 cells to lay out");
}

}  // namespace
