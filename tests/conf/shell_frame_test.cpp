// KVRConf's application object, frame and splash, started as the program
// starts them, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <fstream>

#include "conf/KVHeronApp.h"
#include "conf/KVHeronDoc.h"
#include "conf/MainFrm.h"
#include "controls/Splash.h"
#include "platform/gui/app_resources.h"
#include "platform/gui/bridge.h"
#include "platform/gui/help.h"
#include "platform/gui/resource.h"
#include "platform/gui/view.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "sim/build_paths.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/temp_home.h"

using namespace plat;

namespace {

// Each test runs the real application object through its normal start and then works on the frame.
// Changes made directly to the application's fields reach the status bar only at idle time, so
// tests call Idle() before they look.
class ShellStart : public test::GuiTest {
protected:
    // Settings a test wants to find at start must be written before this call, because
    // InitInstance() reads them. The command line is also handed over before it. A failed ASSERT
    // leaves only this method, and frame may then still be null.
    void Start(std::vector<std::string> args = {}) {
        SetResourceProgram("conf");
        ClearTextResources();
        app.SetCommandLine(std::move(args));
        ASSERT_TRUE(app.InitApplication());
        ASSERT_TRUE(app.InitInstance());
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        // A fixed position and size keep the layout the same from test to test.
        frame->MoveWindow(0, 0, 760, 420);
        Idle();
    }
    // The splash is closed first, because it is owned by the frame that is destroyed next. Both
    // steps are guarded, since a test may have closed the splash itself or Start() may have failed
    // before there was a main window.
    void TearDown() override {
        if (CSplashWnd::Current()) CloseSplash();
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
        ClearTextResources();
        GuiTest::TearDown();
    }
    // The loop's idle time: command states and status panes are updated.
    void Idle() {
        ProcessPending();
        test::Flush();
    }
    // Closes the splash by the path a real key takes through the message filter. Only the message
    // number is filled in, which is enough for the filter.
    static void CloseSplash() {
        Msg key;
        key.message = WM_KEYDOWN;
        CSplashWnd::FilterAppMessage(&key);
    }
    // A key as the keyboard sends it to the focused window.
    void PressKey(CWnd* target, int key, Qt::KeyboardModifiers modifiers) {
        // sendEvent() delivers at once, so the events can live on the stack. It also goes straight
        // to the given widget, whichever one has the keyboard focus.
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(target->GetWidget(), &press);
        QCoreApplication::sendEvent(target->GetWidget(), &release);
        Idle();
    }
    CStatusBar& Status() { return *frame->GetStatusBar(); }

    // Declared before app, so the temporary home exists when the application is constructed and is
    // removed only after the application is gone.
    TempHome home;
    // The view's ticks find no port COM1 (the tests see no serial device):
    // its box is answered here.
    MessageBoxScript portBoxes;
    CKVHeronApp app;
    CMainFrame* frame = nullptr;
};

TEST_F(ShellStart, FirstStartWritesTheDefaultsAndReadsThemBackIntoTheApplication) {
    Start();
    EXPECT_EQ(GetProfileFilePath(), home.ConfigFolder() + "/KVR/KVRConf.ini");
    EXPECT_EQ(GetProfileString(kSettingsSection, "HeatTestInterval"), "5 s");
    // Every value the application keeps is the one stored.
    EXPECT_EQ(app.CurrentSettings(), ReadSettings());
    EXPECT_EQ(app.m_Port, "COM1");
    EXPECT_EQ(app.m_BPS, 19200);
    EXPECT_EQ(app.m_Polling, 1);
    // The engine's polling switch writes the setting.
    app.SetPolling(0);
    EXPECT_EQ(app.GetPolling(), 0);
    // The default of -1 tells a stored 0 from a missing entry.
    EXPECT_EQ(GetProfileInt(kSettingsSection, "Polling", -1), 0);

    const LOGFONT& caption = app.GetCaptionFont()->GetLogFontRef();
    const LOGFONT& value = app.GetValueFont()->GetLogFontRef();
    EXPECT_EQ(caption.lfHeight, 10);
    EXPECT_EQ(value.lfHeight, 20);
    EXPECT_EQ(caption.lfWeight, FW_BOLD);
    EXPECT_EQ(value.lfWeight, FW_BOLD);
    EXPECT_STREQ(value.lfFaceName, "MS Sans Serif");
}

TEST_F(ShellStart, StoredSettingsAreReadBackAndAStoredZeroBaudRateCountsAsMissing) {
    // The name must be set before the writes so that they land in the file the application reads,
    // KVRConf.ini. Start() comes after them all.
    SetProfileName("KVRConf");
    WriteProfileString(kSettingsSection, "Port", "COM12");
    // A rate of 0 cannot be used, so the default 19200 is expected back. The polling value 0
    // below, by contrast, is a real setting and must survive.
    WriteProfileInt(kSettingsSection, "BPS", 0);
    WriteProfileString(kSettingsSection, "Parity", "Even");
    WriteProfileInt(kSettingsSection, "Polling", 0);
    WriteProfileInt(kSettingsSection, "ShowMsgs", 1);
    // With the composite message off the main view applies the polling setting 1 at start.
    WriteProfileInt(kSettingsSection, "Composite", 1);
    Start();
    EXPECT_EQ(app.m_Port, "COM12");
    EXPECT_EQ(app.m_BPS, 19200);
    EXPECT_EQ(app.m_Parity, "Even");
    EXPECT_EQ(app.m_Polling, 0);
    EXPECT_EQ(app.m_ShowMsgs, 1);
}

// The time does not fall steadily with the rate. It is 600 ms at 1200, 500 at 2400 and 400 at 4800
// and 9600, while 300 and 0 get the same 100 ms as the rates from 19200 up.
TEST_F(ShellStart, TheReplyTimeUnitFollowsTheBaudRate) {
    Start();
    const struct {
        int bps, ms;
    } cases[] = {{300, 100},   {1200, 600},  {2400, 500},  {4800, 400},   {9600, 400},
                 {19200, 100}, {38400, 100}, {57600, 100}, {115200, 100}, {0, 100}};
    for (const auto& c : cases) {
        app.m_BPS = c.bps;
        EXPECT_EQ(app.GetReplyTimeout(), c.ms) << c.bps;
    }
}

TEST_F(ShellStart, TheFrameHasMenuToolBarAndFivePanesAndATitleWithoutTheDocument) {
    Start();
    EXPECT_EQ(frame->GetWindowText(), "Norlume Configuration Tool - No profile");
    CMenu* menu = frame->GetMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetMenuItemCount(), 5);
    EXPECT_EQ(menu->GetMenuString(4, MF_BYPOSITION), "&Help");
    // Looked up by command id, so the test does not depend on which menu holds the entry.
    EXPECT_EQ(menu->GetMenuString(40019, MF_BYCOMMAND), "Reset Modbus-protocol...");

    CToolBar* tools = frame->GetToolBar();
    ASSERT_EQ(tools->GetCount(), 20);  // 17 buttons, 3 separators
    // The separators at 4, 8 and 14 split the bar into groups of 4, 3, 5 and 5 buttons, which
    // makes the 17. Indexes count separators too, so the last button is at 19.
    for (int separator : {4, 8, 14}) EXPECT_EQ(tools->GetItemID(separator), 0u) << separator;
    EXPECT_EQ(tools->GetItemID(0), 32772u);
    EXPECT_EQ(tools->GetItemID(19), 32790u);
    EXPECT_EQ(CommandToolTip(32787), "Wind Sensor Adjustments");
    EXPECT_EQ(CommandPrompt(32782), "View Rain");

    ASSERT_EQ(Status().GetCount(), 5);
    // The pane order is not the numeric order of the ids. Code that addresses panes by index
    // relies on this sequence, in which index 3 is the port pane and index 4 the owner-drawn one.
    const UINT ids[] = {ID_SEPARATOR, 59142, 59145, 59143, 59144};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Status().GetItemID(i), ids[i]) << i;
    EXPECT_TRUE(Status().GetPaneStyle(4) & SBPS_OWNERDRAW);
    EXPECT_TRUE(Status().GetPaneStyle(4) & SBPS_NOBORDERS);

    // The document is empty and its name never reaches the title, also
    // after a file was opened through the shell.
    CDocument* doc = frame->GetActiveDocument();
    ASSERT_NE(dynamic_cast<CKVHeronDoc*>(doc), nullptr);
    EXPECT_EQ(doc->GetTitle(), "");
    const std::string file = home.Path() + "/dropped.kvc";
    std::ofstream(file) << "[Profile]\n";
    EXPECT_NE(app.OpenDocumentFile(file), nullptr);
    Idle();
    EXPECT_EQ(frame->GetWindowText(), "Norlume Configuration Tool - No profile");
}

// The text joins port, rate, data bits, the first letter of the parity and stop bits: COM12, 9600,
// 7, "Even" and 2 become "COM12:9600,7,E,2".
TEST_F(ShellStart, ThePortPaneFollowsTheApplicationsSettingsAtIdleTime) {
    Start();
    EXPECT_EQ(Status().GetPaneText(3), "COM1:19200,8,N,1");
    const struct {
        const char* port;
        int bps, dataBits;
        const char* parity;
        int stopBits;
        const char* text;
    } cases[] = {{"COM12", 9600, 7, "Even", 2, "COM12:9600,7,E,2"}, {"COM3", 2400, 8, "Odd", 1, "COM3:2400,8,O,1"}};
    for (const auto& c : cases) {
        // The fields are set without any notification, so it is the idle update that must notice
        // the change.
        app.m_Port = c.port;
        app.m_BPS = c.bps;
        app.m_DataBits = c.dataBits;
        app.m_Parity = c.parity;
        app.m_StopBits = c.stopBits;
        Idle();
        EXPECT_EQ(Status().GetPaneText(3), c.text);
    }
}

TEST_F(ShellStart, TheEngineWritesItsPanesThroughTheApplicationAndPaneFourShowsBitmap212) {
    Start();
    CloseSplash();
    // The engine reaches the application through this base class, so the calls go through the same
    // interface here.
    KVAppSettings& engineSide = app;
    engineSide.SetStatusPaneText(0, "Disconnected.");
    engineSide.SetStatusPaneText(1, "KVR300");
    EXPECT_EQ(Status().GetPaneText(0), "Disconnected.");
    EXPECT_EQ(Status().GetPaneText(1), "KVR300");

    frame->ShowWindow(SW_SHOW);
    Idle();
    CRect pane;
    Status().GetItemRect(4, &pane);
    ASSERT_FALSE(pane.IsRectEmpty());
    pane.DeflateRect(1, 1);  // the inside, where the bitmap starts
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(212));
    // The grab covers the whole widget while pane rectangles are in client coordinates. The client
    // origin is therefore added to the pane's corner before a pixel is compared with the same
    // point of the bitmap.
    const QImage bar = Status().GetWidget()->grab().toImage();
    const QPoint origin = BridgeOf(&Status())->ClientOrigin();
    for (const QPoint at : {QPoint(2, 2), QPoint(20, 7), QPoint(50, 10)})
        EXPECT_EQ(bar.pixelColor(origin + QPoint(pane.left, pane.top) + at), bitmap.Image()->pixelColor(at)) << at.x();

    // The mode pane holds the longest mode description whole, and a short
    // one after it leaves the pane as wide.
    auto inside = [&](int index) {  // the width the pane gives its text
        UINT id = 0, style = 0;
        int width = 0;
        Status().GetPaneInfo(index, id, style, width);
        return width;
    };
    CClientDC dc(&Status());
    const std::string longest = "NMEA 0183 v3.0, automatic";
    engineSide.SetStatusPaneText(2, longest);
    EXPECT_EQ(Status().GetPaneText(2), longest);
    const int wide = inside(2);
    EXPECT_GE(wide, dc.GetTextExtent(longest).cx);
    // Had the pane shrunk to the shorter text, its width would now differ from the one measured
    // for the longest.
    engineSide.SetStatusPaneText(2, "ASCII, polled");
    EXPECT_EQ(inside(2), wide);

    // Owner-drawn text replaces the plain text of pane 0: the pane changes its style and its
    // ordinary text reads back empty.
    frame->SetOwnerDrawnText("Connected 0:00:05");
    EXPECT_EQ(frame->GetStatusBar()->GetOwnerDrawnText(), "Connected 0:00:05");
    EXPECT_EQ(Status().GetPaneText(0), "");
    EXPECT_TRUE(Status().GetPaneStyle(0) & SBPS_OWNERDRAW);
}

TEST_F(ShellStart, TheSplashShowsOverTheFrameAndGoesAfter4500Ms) {
    Start();
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->IsWindowVisible());
    EXPECT_TRUE(splash->GetWidget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash->GetWidget()->parentWidget(), frame->GetWidget());  // owned by the frame
    CRect client;
    splash->GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(320, 200));
    CSplashWnd::Show(frame);  // a second one is not made
    EXPECT_EQ(CSplashWnd::Current(), splash);

    // The two waits lie on either side of the limit. After 4499 ms the splash must still be there,
    // and 2 ms more bring the total to 4501.
    RunFor(4499);
    EXPECT_NE(CSplashWnd::Current(), nullptr);
    RunFor(2);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
}

// A splash whose owner is not on the screen yet waits for it, and its
// 4500 ms count from when it goes there with its owner.
TEST_F(ShellStart, TheSplashsTimeCountsFromWhenItGoesOnTheScreenWithItsOwner) {
    Start();
    // Only one splash exists at a time, so the one from the start must go before Show() can make
    // another for the new owner.
    CloseSplash();
    CWnd owner;
    // WS_OVERLAPPEDWINDOW does not include WS_VISIBLE, so the owner starts hidden.
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    CSplashWnd::Show(&owner);
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    // 6000 ms is well past the 4500 ms limit. A timer counting from creation would have closed the
    // splash by now.
    RunFor(6000);
    ASSERT_EQ(CSplashWnd::Current(), splash) << "gone before it was ever seen";
    EXPECT_FALSE(splash->IsWindowVisible());
    owner.ShowWindow(SW_SHOW);
    Idle();
    EXPECT_TRUE(splash->IsWindowVisible());
    RunFor(4499);
    EXPECT_EQ(CSplashWnd::Current(), splash);
    RunFor(2);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    owner.DestroyWindow();
}

TEST_F(ShellStart, TheFirstKeyOrButtonOnlyClosesTheSplash) {
    Start();
    HelpRecorder help;
    // The same key is pressed twice. The first press is used up by closing the splash, and only
    // the second reaches the view and asks for help.
    PressKey(frame->GetActiveView(), Qt::Key_F1, Qt::ShiftModifier);  // context help
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_TRUE(help.Calls().empty()) << "the key that closed the splash goes nowhere";
    PressKey(frame->GetActiveView(), Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_EQ(help.Calls().size(), 1u);
    EXPECT_EQ(help.Calls()[0].command, static_cast<UINT>(HELP_FINDER));
    EXPECT_EQ(help.Calls()[0].page, "index.html");
    EXPECT_TRUE(help.Calls()[0].exists);

    // Which messages close it.
    const struct {
        UINT message;
        bool closes;
    } cases[] = {{WM_KEYDOWN, true},       {WM_SYSKEYDOWN, true},    {WM_LBUTTONDOWN, true},
                 {WM_RBUTTONDOWN, true},   {WM_MBUTTONDOWN, true},   {WM_NCLBUTTONDOWN, true},
                 {WM_NCRBUTTONDOWN, true}, {WM_NCMBUTTONDOWN, true}, {WM_KEYUP, false},
                 {WM_MOUSEMOVE, false},    {WM_LBUTTONUP, false},    {WM_CHAR, false}};
    // Each message gets a splash of its own. The return value and the closing must agree: a
    // message that closes the splash is also swallowed, and one that leaves it open is passed on.
    for (const auto& c : cases) {
        CSplashWnd::Show(frame);
        ASSERT_NE(CSplashWnd::Current(), nullptr);
        Msg msg;
        msg.message = c.message;
        EXPECT_EQ(app.PreTranslateMessage(&msg) != FALSE, c.closes) << c.message;
        EXPECT_EQ(CSplashWnd::Current() == nullptr, c.closes) << c.message;
        // A splash left open by a message that does not close it would be reused by the next
        // Show(), so it is removed here.
        if (CSplashWnd::Current()) CloseSplash();
    }
    Msg key;
    key.message = WM_KEYDOWN;
    EXPECT_FALSE(CSplashWnd::FilterAppMessage(&key)) << "no splash, nothing taken";
}

TEST_F(ShellStart, WithoutTheSplashFlagNoSplashAppears) {
    Start({"/nologo"});
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
}

TEST_F(ShellStart, ASplashPictureThatFailsToLoadShowsItsBoxAndTheProgramGoesOn) {
    Start();
    CloseSplash();
    MessageBoxScript boxes;
    // The other program's resources are selected only for the call to Show(). They are switched
    // back before the frame is used again, as it needs its own.
    SetResourceProgram("test");  // a program without picture 259
    CSplashWnd::Show(frame);
    SetResourceProgram("conf");
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The trailing tab is part of the expected text.
    EXPECT_EQ(boxes.Shown()[0].text, "FindResource() Failed\t");
    EXPECT_EQ(boxes.Shown()[0].caption, "CPictureAll Error");
    frame->SendMessage(WM_COMMAND, ID_HELP);  // the frame still answers
    EXPECT_TRUE(frame->IsWindowVisible());
}

TEST_F(ShellStart, HelpAboutRunsTheAboutBox) {
    Start();
    CloseSplash();
    std::string caption;
    // The first function opens the box and does not return until it is closed. The second runs
    // meanwhile and must close it, or the first would wait on.
    test::RunModal(
        [&]() -> INT_PTR {
            frame->SendMessage(WM_COMMAND, ID_APP_ABOUT);
            return 0;
        },
        [&] {
            auto* about = dynamic_cast<CDialog*>(CWnd::GetActiveWindow());
            ASSERT_NE(about, nullptr);
            caption = about->GetWindowText();
            test::ClickDlgItem(about, IDOK);
        });
    EXPECT_EQ(caption, "About Norlume Configuration Tool");
}

// The frame, the splash over it and a dialog carry the program's icon, which
// the task bar and the window switcher show.
TEST_F(ShellStart, EveryTopLevelWindowCarriesTheProgramsIcon) {
    Start();
    // The icons are compared as 32 pixel images, because QIcon itself has no equality operator.
    const QImage icon = QIcon(QString::fromStdString(ResourcePath("ICON", 127))).pixmap(32).toImage();
    ASSERT_FALSE(icon.isNull());
    std::vector<std::string> windows;
    test::RunModal(
        [&]() -> INT_PTR {
            frame->SendMessage(WM_COMMAND, ID_APP_ABOUT);
            return 0;
        },
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // Qt also lists hidden top-level widgets, which the user does not see and which
                // are not counted here.
                if (!w->isVisible()) continue;
                windows.push_back(w->metaObject()->className());
                EXPECT_EQ(w->windowIcon().pixmap(32).toImage(), icon) << windows.back();
            }
            // The splash is closed only after the loop, since it is one of the three windows that
            // must be counted.
            CloseSplash();
            test::ClickDlgItem(dynamic_cast<CDialog*>(CWnd::GetActiveWindow()), IDOK);
        });
    EXPECT_GE(windows.size(), 3u) << "the frame, the splash and the About box";
}

// The picture of the frame with its splash over it, as the user sees it at start.
TEST_F(ShellStart, PictureOfTheFrameWithSplashToolBarAndStatusBar) {
    Start();
    frame->ShowWindow(SW_SHOW);
    frame->CenterWindow();
    app.SetStatusPaneText(0, "Disconnected");
    Idle();
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    // The frame was moved by its own centring, so the splash is placed over it again before the
    // picture is taken.
    splash->CenterWindow(frame);
    Idle();
    // The splash is a window of its own and does not appear in a grab of the frame. It is painted
    // in below, at its screen position less that of the frame.
    QImage picture = frame->GetWidget()->grab().toImage();
    CRect frameRect, splashRect;
    frame->GetWindowRect(&frameRect);
    splash->GetWindowRect(&splashRect);
    {
        // The block ends the painter's life, and with it the painting, before the picture is
        // saved.
        QPainter painter(&picture);
        painter.drawImage(QPoint(splashRect.left - frameRect.left, splashRect.top - frameRect.top),
                          splash->GetWidget()->grab().toImage());
    }
    // The splash's picture, its title at the right, the white behind it.
    const QImage splashImage = splash->GetWidget()->grab().toImage();
    // Two points at half the height of the 320 by 200 splash: x = 80 lies in the picture at the
    // left, x = 300 in the white at the right.
    EXPECT_NE(splashImage.pixelColor(80, 100), QColor(255, 255, 255));
    EXPECT_EQ(splashImage.pixelColor(300, 100), QColor(255, 255, 255));
    QString folder = qEnvironmentVariable("KVR_TEST_OUTPUT");
    if (folder.isEmpty()) folder = QString::fromStdString(build_paths::BinaryDir() + "/test-output");
    // The folder is created first because QImage::save() does not create missing folders.
    QDir().mkpath(folder);
    const QString path = folder + "/shell_frame_with_splash.png";
    EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    test::SavePicture(frame, "shell_frame");
}

}  // namespace
