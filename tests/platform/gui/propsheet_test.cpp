// Property sheets: pages made when first shown, page changes that a page
// may refuse, buttons hidden, moved and renamed.
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "guitest.h"
#include "platform/gui/propsheet.h"
#include "platform/message.h"

using namespace plat;
using namespace plat::test;

namespace {

// A page that counts the calls the sheet makes on it, so a test can tell creation (inits) from
// showing (activations) and cancelling. The counts are plain public fields, read while the sheet
// is still open and again after it has closed.
class Page : public CPropertyPage {
public:
    explicit Page(UINT id) : CPropertyPage(id) {}
    int inits = 0;
    int activations = 0;
    int cancels = 0;
    // Read afresh at each attempt to leave, so a test can switch it while the sheet is up.
    bool allowLeave = true;
    BOOL OnInitDialog() override {
        ++inits;
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override {
        ++activations;
        return CPropertyPage::OnSetActive();
    }
    // A refusal returns FALSE without reaching the base class; otherwise the base class decides.
    BOOL OnKillActive() override { return allowLeave ? CPropertyPage::OnKillActive() : FALSE; }
    void OnCancel() override { ++cancels; }
};

// Holds its two pages as members. They are constructed before the constructor body runs, so
// AddPage gets finished objects, and they live as long as the sheet. The order of the AddPage
// calls gives first index 0 and second index 1.
class Sheet : public CPropertySheet {
public:
    Sheet() : CPropertySheet("Sheet") {
        AddPage(&first);
        AddPage(&second);
    }
    Page first{101};
    Page second{102};
    BOOL OnInitDialog() override {
        // The base class goes first: the buttons fetched below are used without a null check, so
        // they must exist by then.
        const BOOL result = CPropertySheet::OnInitDialog();
        // The casts give the list one element type, which a braced list in a range-for needs.
        for (int id : {static_cast<int>(IDOK), static_cast<int>(ID_APPLY_NOW), static_cast<int>(IDHELP)}) {
            GetDlgItem(id)->ShowWindow(SW_HIDE);
            GetDlgItem(id)->EnableWindow(FALSE);
        }
        CWnd* cancel = GetDlgItem(IDCANCEL);
        cancel->SetWindowText("Close");
        cancel->MoveWindow(20, 150, 64, 24);
        SetTitle("Test Monitor");
        return result;
    }
};

// Searches all descendants of the sheet's widget and gives null if there is no tab widget.
QTabWidget* TabsOf(CWnd* sheet) { return sheet->GetWidget()->findChild<QTabWidget*>(); }

class PropertySheets : public GuiTest {};

TEST_F(PropertySheets, PagesAreMadeWhenFirstShownAndMayRefuseToBeLeft) {
    Sheet sheet;
    const INT_PTR result = RunModal([&] { return sheet.DoModal(); }, [&] {
        EXPECT_EQ(sheet.first.inits, 1);
        EXPECT_EQ(sheet.second.inits, 0) << "the second page is made when first shown";
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        QTabWidget* tabs = TabsOf(&sheet);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->tabText(1), "&Second");

        sheet.first.allowLeave = false;
        Click(&sheet, CPoint(-1, -1));  // no effect: just activation
        // Both the sheet's index and the tab bar's are checked after this, since the bar has
        // already moved by itself and must be put back to 0.
        tabs->tabBar()->setCurrentIndex(1);  // what a click on the tab does
        Flush();
        EXPECT_EQ(sheet.GetActiveIndex(), 0) << "the page refused";
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(sheet.second.inits, 0);

        sheet.first.allowLeave = true;
        EXPECT_TRUE(sheet.SetActivePage(1));
        EXPECT_EQ(sheet.second.inits, 1);
        EXPECT_EQ(sheet.second.activations, 1);
        EXPECT_TRUE(sheet.second.IsWindowVisible());
        EXPECT_FALSE(sheet.first.IsWindowVisible());
        EXPECT_TRUE(sheet.SetActivePage(0));
        EXPECT_EQ(sheet.first.inits, 1) << "a page is made once";
        // One activation at opening and one on this return make 2; the refused change in between
        // added none.
        EXPECT_EQ(sheet.first.activations, 2);

        // The buttons as the sheet left them.
        EXPECT_FALSE(sheet.GetDlgItem(IDOK)->IsWindowVisible());
        EXPECT_FALSE(sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowVisible());
        CWnd* close = sheet.GetDlgItem(IDCANCEL);
        EXPECT_EQ(close->GetWindowText(), "Close");
        CRect r;
        close->GetWindowRect(&r);
        // GetWindowRect gives screen coordinates, while MoveWindow was given client ones.
        sheet.ScreenToClient(&r);
        // Left, top, right, bottom: 20 + 64 = 84 and 150 + 24 = 174.
        EXPECT_EQ(r, CRect(20, 150, 84, 174));
        EXPECT_EQ(sheet.GetWindowText(), "Test Monitor");
        SavePicture(&sheet, "property_sheet");

        // Enter does nothing with OK hidden and disabled; Escape is the renamed Cancel.
        Key(sheet.first.GetDlgItem(1101), VK_RETURN);
        EXPECT_TRUE(sheet.IsModalLoopRunning());
        Key(sheet.first.GetDlgItem(1101), VK_ESCAPE);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(sheet.first.cancels, 1) << "every page that was made hears of the cancel";
    // The second page is not the active one here, but it was shown earlier and so counts as made.
    EXPECT_EQ(sheet.second.cancels, 1);
}

// Ctrl+Tab and Ctrl+Shift+Tab step through the pages, round the ends, from
// any control; the focus goes to the first control of the page shown, and a
// page that refuses to be left keeps the sheet where it is.
TEST_F(PropertySheets, CtrlTabAndCtrlShiftTabSwitchPages) {
    Sheet sheet;
    // Uses the same id as the first page but is a separate object, at index 2.
    Page third{101};
    sheet.AddPage(&third);
    RunModal([&] { return sheet.DoModal(); }, [&] {
        const Qt::KeyboardModifiers next = Qt::ControlModifier, previous = Qt::ControlModifier | Qt::ShiftModifier;
        const struct {
            Qt::KeyboardModifiers mods;
            int page;
        } steps[] = {{next, 1}, {next, 2}, {next, 0}, {previous, 2}, {previous, 1}, {previous, 0}};
        // From page 0 the steps go 1, 2, 0, then 2, 1, 0, crossing each end once. They finish on
        // page 0, whose refusal is tried next.
        for (const auto& step : steps) {
            // Fetched anew each time, because the last step moved the focus to another page.
            CWnd* focus = CWnd::GetFocus();
            ASSERT_NE(focus, nullptr);
            Key(focus, VK_TAB, step.mods);
            EXPECT_EQ(sheet.GetActiveIndex(), step.page);
            CWnd* first = sheet.GetActivePage()->GetNextDlgTabItem(nullptr);
            EXPECT_EQ(CWnd::GetFocus(), first) << "page " << step.page;
        }
        sheet.first.allowLeave = false;
        Key(sheet.first.GetDlgItem(1101), VK_TAB, next);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        sheet.first.allowLeave = true;
        sheet.PressButton(IDCANCEL);
    });
}

TEST_F(PropertySheets, OkAsksTheActivePageAndEndsWithIdok) {
    Sheet sheet;
    const INT_PTR result = RunModal([&] { return sheet.DoModal(); }, [&] {
        sheet.first.allowLeave = false;
        // OnInitDialog has hidden and disabled OK, so PressButton must work regardless of that.
        sheet.PressButton(IDOK);
        EXPECT_TRUE(sheet.IsModalLoopRunning()) << "the page keeps the sheet open";
        sheet.first.allowLeave = true;
        sheet.PressButton(IDOK);
    });
    EXPECT_EQ(result, IDOK);
}

}  // namespace
