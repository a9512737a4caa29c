#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolBar>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "frame_support.h"
#include "platform/gui/app.h"
#include "platform/gui/bridge.h"
#include "platform/gui/doc.h"
#include "platform/gui/frame.h"
#include "platform/gui/gdi.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/toolbar.h"
#include "platform/gui/view.h"

using namespace plat;
using namespace plat::test;

namespace {

// Commands and panes of res/test/frame.rc.txt; the view is form 104.
constexpr UINT kSetup = 32772, kWind = 32787, kComposite = 40003, kAnalog = 32786, kFactory = 32790;
constexpr UINT kPortPane = 59143, kBitmapPane = 59144;
constexpr int kEdit = 1002, kEdit2 = 1003, kCloseButton = 1004, kValue = 1005;
const COLORREF kPaintColour = RGB(0, 200, 0), kValueBack = RGB(255, 255, 0);

// Pane 3 shows the bitmap resource 1 from its top-left corner, as the
// programs' status bars draw their pane bitmaps.
class TestStatusBar : public CStatusBar {
public:
    CBitmap bitmap;
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        if (item->itemID != 3) return;
        CDC* dc = CDC::FromHandle(item->hDC);
        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap* old = memory.SelectObject(&bitmap);
        const CRect r(item->rcItem);
        dc->BitBlt(r.left, r.top, r.Width(), r.Height(), &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    }
};

class TestView : public CFormView {
public:
    TestView() : CFormView(104), m_valueBrush(kValueBack) {
        MapCommand(kWind, [this] { ++wind; });
        MapCommand(kAnalog, [this] { ++analog; });
        MapUpdateCommandUI(kAnalog, [](CCmdUI* ui) { ui->Enable(FALSE); });
        MapUpdateCommandUI(kComposite, [this](CCmdUI* ui) {
            ++compositeAsked;
            ui->SetCheck(composite ? 1 : 0);
        });
        MapCommand(kComposite, [this] { composite = !composite; });
        MapCommand(kCloseButton, [this] { ++closed; });
    }
    int wind = 0, analog = 0, closed = 0, initialUpdates = 0, compositeAsked = 0;
    bool composite = true;

    void OnInitialUpdate() override {
        CFormView::OnInitialUpdate();
        ++initialUpdates;
    }
    void OnDraw(CDC* dc) override { dc->FillSolidRect(250, 100, 20, 20, kPaintColour); }
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type) override {
        HBRUSH brush = CFormView::OnCtlColor(dc, wnd, type);
        if (wnd->GetDlgCtrlID() != kValue) return brush;
        dc->SetTextColor(RGB(0, 0, 255));
        return m_valueBrush;
    }

private:
    CBrush m_valueBrush;
};

class TestFrame : public CFrameWnd {
public:
    TestFrame() {
        MapCommand(kSetup, [this] { ++setup; });
        MapUpdateCommandUI(kPortPane, [](CCmdUI* ui) {
            ui->Enable();
            ui->SetText("COM1:19200,8,N,1");
        });
    }
    int setup = 0;
    TestStatusBar status;
    CToolBar tools;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.style &= ~FWS_ADDTOTITLE;
        return CFrameWnd::PreCreateWindow(cs);
    }
    int OnCreate(LPCREATESTRUCT cs) override {
        static const UINT indicators[] = {ID_SEPARATOR, 59142, kPortPane, kBitmapPane};
        if (!status.Create(this) || !status.SetIndicators(indicators, 4)) return -1;
        status.bitmap.LoadBitmap(1);
        UINT id, style;
        int width;
        status.GetPaneInfo(3, id, style, width);
        status.SetPaneInfo(3, id, style | SBPS_OWNERDRAW | SBPS_NOBORDERS, width);
        if (CFrameWnd::OnCreate(cs) == -1) return -1;
        if (!tools.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS) ||
            !tools.LoadToolBar(129))
            return -1;
        return 0;
    }
};

class TestApp : public CWinApp {
public:
    // As a splash does: the first key or mouse button anywhere is taken.
    bool swallowNext = false;
    int swallowed = 0;
    BOOL PreTranslateMessage(Msg* msg) override {
        const bool press = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN ||
                           msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN;
        if (!swallowNext || !press) return FALSE;
        swallowNext = false;
        ++swallowed;
        return TRUE;
    }
    BOOL InitInstance() override {
        AddDocTemplate(new CSingleDocTemplate(127, RuntimeClass<CDocument>(), RuntimeClass<TestFrame>(),
                                              RuntimeClass<TestView>()));
        CCommandLineInfo info;
        ParseCommandLine(info);
        if (!ProcessShellCommand(info)) return FALSE;
        frame()->SetWindowText("Frame Test - No profile");
        return TRUE;
    }
    TestFrame* frame() const { return dynamic_cast<TestFrame*>(m_pMainWnd); }
    TestView* view() const { return dynamic_cast<TestView*>(frame()->GetActiveView()); }
};

class Frame : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        app.InitApplication();
        ASSERT_TRUE(app.InitInstance());
        app.frame()->MoveWindow(0, 0, 700, 400);
        app.frame()->ShowWindow(SW_SHOW);
        ProcessPending();
        Flush();
    }
    // The frame ends with its test, as File > Exit ends it: no window of one
    // test is left to the next one in the same program.
    void TearDown() override {
        if (CWnd* frame = app.m_pMainWnd) frame->DestroyWindow();
        FrameTest::TearDown();
    }
    // A key as the keyboard sends it to the focused window.
    void PressKey(CWnd* target, int key, Qt::KeyboardModifiers modifiers) {
        const QString text = (modifiers & (Qt::ControlModifier | Qt::AltModifier)) || key > 0xFF
                                 ? QString()
                                 : QString(QChar(key)).toLower();
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(target->GetWidget(), &press);
        QCoreApplication::sendEvent(target->GetWidget(), &release);
        ProcessPending();
    }
    static CRect ScreenRect(CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        return r;
    }
    static QColor PixelOf(CWnd* wnd, CPoint clientPoint) {
        const QImage image = wnd->GetWidget()->grab().toImage();
        return image.pixelColor(QPoint(clientPoint.x, clientPoint.y) + BridgeOf(wnd)->ClientOrigin());
    }
    TestApp app;
};

TEST_F(Frame, MenuToolBarStatusBarAndViewComeFromTheTemplateAndShareTheWindow) {
    TestFrame* frame = app.frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWindowText(), "Frame Test - No profile");
    CMenu* menu = frame->GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuItemCount(), 2);
    EXPECT_EQ(menu->GetSubMenu(1)->GetMenuString(0, MF_BYPOSITION), "&Wind Sensor...\tCtrl+W");
    EXPECT_EQ(frame->tools.GetCount(), 5);
    EXPECT_EQ(frame->tools.GetItemID(1), 0u);  // the separator
    EXPECT_EQ(frame->tools.ButtonAction(kWind)->toolTip().toStdString(), "Wind Sensor");
    EXPECT_EQ(frame->tools.ButtonAction(kSetup)->toolTip().toStdString(), "Connection Setup");
    EXPECT_EQ(frame->tools.ButtonAction(kComposite)->toolTip().toStdString(), "Display Composite Message");
    EXPECT_EQ(frame->status.GetCount(), 4);
    EXPECT_EQ(frame->status.CommandToIndex(kBitmapPane), 3);
    EXPECT_EQ(app.view()->initialUpdates, 1);

    // The bars and the view are children of the frame: menu bar, tool bar,
    // client area with the view, status bar, from the top down.
    EXPECT_EQ(frame->GetDlgItem(AFX_IDW_STATUS_BAR), &frame->status);
    EXPECT_EQ(frame->GetDlgItem(AFX_IDW_TOOLBAR), &frame->tools);
    EXPECT_EQ(frame->GetDlgItem(AFX_IDW_PANE_FIRST), app.view());
    CRect client;
    frame->GetClientRect(&client);
    frame->ClientToScreen(&client);
    const CRect frameRect = FromQRect(frame->GetWidget()->geometry());  // inside the window's border
    const int menuHeight = frame->MenuBarWidget()->height();
    EXPECT_GT(menuHeight, 0);
    EXPECT_EQ(ScreenRect(&frame->tools).top, frameRect.top + menuHeight);
    EXPECT_EQ(ScreenRect(&frame->tools).bottom, client.top);
    EXPECT_EQ(ScreenRect(app.view()), client);
    EXPECT_EQ(ScreenRect(&frame->status).top, client.bottom);
    EXPECT_EQ(ScreenRect(&frame->status).bottom, frameRect.bottom);

    // A new size lays everything out again.
    frame->MoveWindow(0, 0, 800, 500);
    Flush();
    frame->GetClientRect(&client);
    frame->ClientToScreen(&client);
    EXPECT_EQ(ScreenRect(app.view()), client);
    EXPECT_EQ(ScreenRect(&frame->status).Width(), frame->GetWidget()->width());
    SavePicture(frame, "frame_main");
}

TEST_F(Frame, IdleUpdatesShowDisabledAndCheckedCommandsOnMenuAndToolBar) {
    TestFrame* frame = app.frame();
    CMenu* menu = frame->GetMenu();
    struct Case {
        UINT id;
        bool enabled;
        bool checked;
    };
    const Case cases[] = {
        {kSetup, true, false},       // handled by the frame
        {kWind, true, false},        // handled by the view
        {kComposite, true, true},    // the view checks it
        {kAnalog, false, false},     // the view disables it
        {kFactory, false, false},    // nobody handles it
        {ID_APP_EXIT, true, false},  // the application's
    };
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu->GetSubMenu(i)));
    for (const Case& c : cases) {
        const UINT state = menu->GetMenuState(c.id, MF_BYCOMMAND);
        EXPECT_EQ((state & MF_GRAYED) == 0, c.enabled) << c.id;
        EXPECT_EQ((state & MF_CHECKED) != 0, c.checked) << c.id;
        if (QAction* button = frame->tools.ButtonAction(c.id)) {
            EXPECT_EQ(button->isEnabled(), c.enabled) << c.id;
            EXPECT_EQ(button->isChecked(), c.checked) << c.id;
        }
    }
    // A change of state shows on the tool bar at the next idle time; the
    // menu bar's item keeps its state until its menu is about to show.
    app.view()->composite = false;
    ProcessPending();
    EXPECT_FALSE(frame->tools.ButtonAction(kComposite)->isChecked());
    EXPECT_TRUE(menu->GetMenuState(kComposite, MF_BYCOMMAND) & MF_CHECKED);
    CMenu* holder = nullptr;
    for (int i = 0; i < menu->GetMenuItemCount() && !holder; ++i)
        if (menu->GetSubMenu(i)->GetMenuState(kComposite, MF_BYCOMMAND) != MENU_ITEM_NOT_FOUND) holder = menu->GetSubMenu(i);
    ASSERT_NE(holder, nullptr);
    emit qobject_cast<QMenu*>(holder->Widget())->aboutToShow();
    EXPECT_FALSE(menu->GetMenuState(kComposite, MF_BYCOMMAND) & MF_CHECKED);
    // One idle pass asks a command's handler once (for the tool bar; it leaves the menu bar alone).
    app.view()->compositeAsked = 0;
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(app.view()->compositeAsked, 1);
}

TEST_F(Frame, CommandsGoFromViewToFrameToApplication) {
    TestFrame* frame = app.frame();
    TestView* view = app.view();
    frame->GetMenu()->FindAction(kSetup)->trigger();  // menu item
    frame->tools.ButtonAction(kWind)->trigger();        // tool bar button
    ClickDlgItem(view, kCloseButton);                   // a button of the form
    ProcessPending();
    EXPECT_EQ(frame->setup, 1);
    EXPECT_EQ(view->wind, 1);
    EXPECT_EQ(view->closed, 1);
    // A control's other notifications are no commands.
    view->SendMessage(WM_COMMAND, MAKEWPARAM(kCloseButton, BN_SETFOCUS), HwndToLParam(view->GetDlgItemHwnd(kCloseButton)));
    EXPECT_EQ(view->closed, 1);
    // A disabled command does nothing, even when a handler exists.
    frame->SendMessage(WM_COMMAND, kAnalog);
    EXPECT_EQ(view->analog, 0);
    // The application's exit closes the main window and ends the loop.
    const HWND handle = frame->GetSafeHwnd();
    frame->SendMessage(WM_COMMAND, ID_APP_EXIT);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_TRUE(IsQuitPending());
}

TEST_F(Frame, AcceleratorsReachTheirCommandsFromTheFormsControlsUnlessDisabled) {
    CWnd* edit = app.view()->GetDlgItem(kEdit);
    Type(edit, "12");
    PressKey(edit, Qt::Key_W, Qt::ControlModifier);
    PressKey(edit, Qt::Key_Return, Qt::AltModifier);
    PressKey(edit, Qt::Key_A, Qt::ControlModifier);  // disabled: not run
    PressKey(edit, Qt::Key_W, Qt::NoModifier);       // no accelerator: the edit's
    EXPECT_EQ(app.view()->wind, 1);
    EXPECT_EQ(app.frame()->setup, 1);
    EXPECT_EQ(app.view()->analog, 0);
    EXPECT_EQ(edit->GetWindowText(), "12w");
    // Tab moves between the form's controls, as in a dialog.
    Key(edit, VK_TAB);
    EXPECT_EQ(CWnd::GetFocus(), app.view()->GetDlgItem(kEdit2));
}

TEST_F(Frame, TheApplicationSeesThePressesOfViewAndBarsFirst) {
    QWidget* button = app.frame()->tools.Bar()->widgetForAction(app.frame()->tools.ButtonAction(kWind));
    ASSERT_NE(button, nullptr);
    auto clickButton = [&] {
        const QPointF at(button->width() / 2.0, button->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
        QCoreApplication::sendEvent(button, &release);
        ProcessPending();
    };
    app.swallowNext = true;
    clickButton();  // taken by the application
    EXPECT_EQ(app.view()->wind, 0);
    clickButton();
    EXPECT_EQ(app.view()->wind, 1);
    app.swallowNext = true;
    PressKey(app.view()->GetDlgItem(kEdit), Qt::Key_W, Qt::ControlModifier);  // taken
    EXPECT_EQ(app.view()->wind, 1);
    EXPECT_EQ(app.swallowed, 2);
}

TEST_F(Frame, TheFormPaintsThroughOnDrawAndColoursItsControls) {
    TestView* view = app.view();
    EXPECT_EQ(PixelOf(view, CPoint(260, 110)), QColor(0, 200, 0));  // OnDraw's square
    EXPECT_EQ(PixelOf(view, CPoint(240, 110)), QColor(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                                                       GetBValue(GetSysColor(COLOR_BTNFACE))));
    CWnd* value = view->GetDlgItem(kValue);
    const QImage image = value->GetWidget()->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2), QColor(255, 255, 0));  // WM_CTLCOLOR's brush
}

TEST_F(Frame, StatusPanesShowTextsAndTheOwnerDrawnPaneDrawsItsBitmap) {
    TestFrame* frame = app.frame();
    ProcessPending();
    EXPECT_EQ(frame->status.GetPaneText(2), "COM1:19200,8,N,1");  // from the update handler
    frame->SetMessageText("Disconnected");
    EXPECT_EQ(frame->status.GetPaneText(0), "Disconnected");
    frame->status.SetPaneText(1, "KVR300");
    Flush();

    CRect pane;
    frame->status.GetItemRect(3, &pane);
    ASSERT_FALSE(pane.IsRectEmpty());
    CRect bar;
    frame->status.GetClientRect(&bar);
    EXPECT_EQ(pane.right, bar.right - 2);  // the last pane sits at the right
    const QImage& bitmap = *frame->status.bitmap.Image();
    EXPECT_EQ(PixelOf(&frame->status, CPoint(pane.left + 1 + 3, pane.top + 1 + 2)), bitmap.pixelColor(3, 2));
    // The other panes are not drawn by DrawItem.
    CRect port;
    frame->status.GetItemRect(2, &port);
    EXPECT_NE(PixelOf(&frame->status, CPoint(port.left + 2, port.top + 2)), bitmap.pixelColor(1, 1));
    SavePicture(&frame->status, "frame_status");
}

TEST_F(Frame, ASplashPopupStaysOnTopOfItsOwnerForItsTime) {
    class Splash : public CWnd {
    public:
        void OnTimer(UINT_PTR) override { DestroyWindow(); }
    } splash;
    ASSERT_TRUE(splash.CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE,
                                CRect(0, 0, 320, 200), app.frame(), 0));
    splash.CenterWindow();
    splash.SetTimer(1, 4500);
    QWidget* w = splash.GetWidget();
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->parentWidget(), app.frame()->GetWidget());  // owned by the frame
    CRect client;
    splash.GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(320, 200));
    RunFor(4499);
    EXPECT_TRUE(splash.IsWindowVisible());
    RunFor(2);
    EXPECT_FALSE(IsWindow(splash.GetSafeHwnd()));
}

TEST_F(Frame, APopupMenuTakesItsStatesFromTheFrameAndSendsTheChoice) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(127));
    CMenu* settings = menu.GetSubMenu(1);
    ASSERT_NE(settings, nullptr);
    PopupMenuScript script;
    script.Answer(kWind);
    script.Answer(kSetup);
    EXPECT_TRUE(settings->TrackPopupMenu(TPM_RIGHTBUTTON, 10, 10, app.frame()));
    EXPECT_NE(settings->GetMenuState(kFactory, MF_BYCOMMAND) & MF_GRAYED, 0u);  // WM_INITMENUPOPUP
    ProcessPending();
    EXPECT_EQ(app.view()->wind, 1);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].front(), "&Wind Sensor...\tCtrl+W");
    // With TPM_RETURNCMD the choice comes back and is not sent.
    EXPECT_EQ(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 10, 10, app.frame()), static_cast<BOOL>(kSetup));
    ProcessPending();
    EXPECT_EQ(app.frame()->setup, 0);
}

TEST_F(Frame, AFormSmallerThanItsTemplateScrollsItsControlsAndTheFrameResizesToFit) {
    TestFrame* frame = app.frame();
    TestView* view = app.view();
    const CSize total = view->GetTotalSize();
    EXPECT_GT(total.cx, 0);
    frame->MoveWindow(0, 0, 200, 200);
    Flush();
    CRect client;
    view->GetClientRect(&client);
    EXPECT_LT(client.Width(), 200);  // a vertical scroll bar took its room
    CWnd* edit = view->GetDlgItem(kEdit);
    CRect before = ScreenRect(edit);
    view->ScrollToPosition(CPoint(0, 30));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 30));
    EXPECT_EQ(ScreenRect(edit).top, before.top - 30);
    view->ScrollToPosition(CPoint(0, 100000));  // held at the end
    EXPECT_EQ(view->GetScrollPosition().y, total.cy - client.Height());

    view->ResizeParentToFit(FALSE);
    Flush();
    view->GetClientRect(&client);
    EXPECT_EQ(client.Size(), total);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
}

// A bar hidden by the program stays hidden when the view is sized again,
// and the view then does not scroll that way.
TEST_F(Frame, AHiddenHorizontalScrollBarStaysHidden) {
    TestFrame* frame = app.frame();
    TestView* view = app.view();
    frame->MoveWindow(0, 0, 200, 200);
    Flush();
    CRect withBar;
    view->GetClientRect(&withBar);
    CRect window;
    view->GetWindowRect(&window);
    ASSERT_LT(withBar.Height(), window.Height()) << "the form is wider than the view: a horizontal bar";
    view->ShowScrollBar(SB_HORZ, FALSE);
    frame->MoveWindow(0, 0, 190, 200);
    Flush();
    CRect client;
    view->GetClientRect(&client);
    view->GetWindowRect(&window);
    EXPECT_EQ(client.Height(), window.Height());
    view->ScrollToPosition(CPoint(50, 0));
    EXPECT_EQ(view->GetScrollPosition().x, 0);
    view->ShowScrollBar(SB_HORZ, TRUE);
    view->GetClientRect(&client);
    EXPECT_EQ(client.Height(), withBar.Height());
}

// The window manager places the frame: neither its creation nor a resize
// that keeps its place (SetWindowPos with SWP_NOMOVE, as a form view fits its
// frame to itself) gives it a position of the program's, which the window
// manager would have to keep (at 0, 0: the title bar off the screen); a
// MoveWindow does.
TEST_F(FrameTest, TheWindowManagerPlacesTheFrameUntilTheProgramMovesIt) {
    TestApp app;
    app.InitApplication();
    ASSERT_TRUE(app.InitInstance());
    CWnd* frame = app.frame();
    QWidget* widget = frame->GetWidget();
    EXPECT_FALSE(widget->testAttribute(Qt::WA_Moved)) << "created with a place";
    frame->SetWindowPos(nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
    frame->ShowWindow(SW_SHOW);
    Flush();
    EXPECT_FALSE(widget->testAttribute(Qt::WA_Moved)) << "placed by a resize";
    CRect r;
    frame->GetWindowRect(&r);
    EXPECT_EQ(r.Size(), CSize(500, 300));
    frame->MoveWindow(40, 30, 500, 300);
    Flush();
    EXPECT_TRUE(widget->testAttribute(Qt::WA_Moved));
    frame->GetWindowRect(&r);
    EXPECT_EQ(r, CRect(40, 30, 540, 330));
}

TEST_F(FrameTest, TheApplicationKeepsNumbersInTheCLocaleButNotTheRest) {
    // Qt sets the user's locale when its application object starts; the
    // application object puts the numbers back.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    CWinApp app("Locale Test");
    app.InitApplication();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STRNE(std::setlocale(LC_MONETARY, nullptr), "C");
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 19.25);
    EXPECT_STREQ(text, "19.25");
    EXPECT_DOUBLE_EQ(std::strtod("2.5", nullptr), 2.5);
    std::setlocale(LC_ALL, "C");
}

}  // namespace
