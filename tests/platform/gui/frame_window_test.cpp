#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QToolBar>

#include "frame_support.h"
#include "platform/gui/app.h"
#include "platform/gui/doc.h"
#include "platform/gui/frame.h"
#include "platform/gui/frame_popup.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/toolbar.h"
#include "platform/gui/view.h"

using namespace plat;

// The font library keeps a cache for the life of the process, which the leak
// checker of the sanitizer build reports; it is not ours.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

constexpr UINT kSetup = 32772, kWind = 32787, kComposite = 40003, kAnalog = 32786, kFactory = 32790;
constexpr UINT kPortPane = 59143, kBitmapPane = 59144;

const char* kResources = R"(
STRINGTABLE
  57344 "Frame Test"
  127 " \n\n\n\n\n\n"
  59142 "              "
  59143 "                              "
  59144 "                    "
  32772 "Connection Setup\nConnection Setup"
  32787 "Wind Sensor Adjustments\nWind Sensor"
  40003 "Display Composite Message"
  32790 "Factory Configurations"
END
MENU 127
  POPUP "&File"
    ITEM 32772 "&Connection Setup...\tAlt+Enter"
    SEPARATOR
    ITEM 57665 "E&xit"
  END
  POPUP "&Settings"
    ITEM 32787 "&Wind Sensor...\tCtrl+W"
    ITEM 40003 "&Composite Message"
    ITEM 32786 "&Analog Inputs...\tCtrl+A"
    ITEM 32790 "&Factory Configurations..."
  END
END
ACCELERATORS 127
  Alt+Enter 32772
  Ctrl+W 32787
  Ctrl+A 32786
END
TOOLBAR 129 16 16
  BUTTON 32772
  SEPARATOR
  BUTTON 40003
  BUTTON 32787
  BUTTON 32790
END
)";

// A strip of four 16 by 16 buttons in the tool bar's button face colour,
// each with a coloured square.
std::string ToolBarBitmap() {
    QImage strip(64, 16, QImage::Format_RGB32);
    strip.fill(QColor(192, 192, 192));
    QPainter p(&strip);
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::magenta};
    for (int i = 0; i < 4; ++i) p.fillRect(i * 16 + 3, 3, 10, 10, colours[i]);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    strip.save(&buffer, "BMP");
    return bytes.toStdString();
}

class TestStatusBar : public CStatusBar {
public:
    void DrawItem(const StatusDrawItem& item) override {
        if (item.itemID == 3) item.painter->fillRect(item.rcItem, QColor(200, 0, 0));
    }
};

class TestView : public CView {
public:
    TestView() {
        MapCommand(kWind, [this] { ++wind; });
        MapCommand(kAnalog, [this] { ++analog; });
        MapUpdateCommandUI(kAnalog, [](CCmdUI* ui) { ui->Enable(FALSE); });
        MapUpdateCommandUI(kComposite, [this](CCmdUI* ui) { ui->SetCheck(composite ? 1 : 0); });
        MapCommand(kComposite, [this] { composite = !composite; });
    }
    int wind = 0, analog = 0;
    bool composite = true;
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
    BOOL PreCreateWindow(FrameCreateStruct& cs) override {
        cs.style &= ~FWS_ADDTOTITLE;
        return CFrameWnd::PreCreateWindow(cs);
    }
    int OnCreate(FrameCreateStruct& cs) override {
        static const UINT indicators[] = {ID_SEPARATOR, 59142, kPortPane, kBitmapPane};
        if (!status.Create(this) || !status.SetIndicators(indicators, 4)) return -1;
        UINT id, style;
        int width;
        status.GetPaneInfo(3, id, style, width);
        status.SetPaneInfo(3, id, style | SBPS_OWNERDRAW | SBPS_NOBORDERS, width);
        if (CFrameWnd::OnCreate(cs) == -1) return -1;
        if (!tools.CreateEx(this, TBSTYLE_FLAT, WS_CHILD_BAR | WS_VISIBLE_BAR | CBRS_TOP | CBRS_TOOLTIPS) ||
            !tools.LoadToolBar(129))
            return -1;
        return 0;
    }
};

class TestApp : public CWinApp {
public:
    BOOL InitInstance() override {
        AddDocTemplate(new CSingleDocTemplate(127, RuntimeClass<CDocument>(), RuntimeClass<TestFrame>(),
                                              RuntimeClass<TestView>()));
        CCommandLineInfo info;
        ParseCommandLine(info);
        if (!ProcessShellCommand(info)) return FALSE;
        m_pMainWnd->SendMessage(WM_NULL);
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
        std::string error;
        ASSERT_TRUE(AddResourceText(kResources, &error)) << error;
        AddResourceData("BITMAP", 129, ToolBarBitmap());
        app.InitApplication();
        ASSERT_TRUE(app.InitInstance());
        ProcessPending();
    }
    void PressKey(int key, Qt::KeyboardModifiers modifiers) {
        QWidget* target = app.frame()->GetActiveView()->Widget();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(target, &press);
        ProcessPending();
    }
    TestApp app;
};

TEST_F(Frame, MenuToolBarAndStatusBarComeFromTheTemplate) {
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
    for (const Case& c : cases) {
        const UINT state = menu->GetMenuState(c.id, MF_BYCOMMAND);
        EXPECT_EQ((state & MF_GRAYED) == 0, c.enabled) << c.id;
        EXPECT_EQ((state & MF_CHECKED) != 0, c.checked) << c.id;
        if (QAction* button = frame->tools.ButtonAction(c.id)) {
            EXPECT_EQ(button->isEnabled(), c.enabled) << c.id;
            EXPECT_EQ(button->isChecked(), c.checked) << c.id;
        }
    }
    // A change of state shows at the next idle time.
    app.view()->composite = false;
    ProcessPending();
    EXPECT_FALSE(menu->GetMenuState(kComposite, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(frame->tools.ButtonAction(kComposite)->isChecked());
}

TEST_F(Frame, CommandsGoFromViewToFrameToApplication) {
    TestFrame* frame = app.frame();
    TestView* view = app.view();
    frame->GetMenu()->FindAction(kSetup)->trigger();   // menu item
    frame->tools.ButtonAction(kWind)->trigger();         // tool bar button
    ProcessPending();
    EXPECT_EQ(frame->setup, 1);
    EXPECT_EQ(view->wind, 1);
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

TEST_F(Frame, AcceleratorsReachTheirCommandsUnlessDisabled) {
    PressKey(Qt::Key_W, Qt::ControlModifier);
    PressKey(Qt::Key_Return, Qt::AltModifier);
    PressKey(Qt::Key_A, Qt::ControlModifier);   // disabled: not run
    PressKey(Qt::Key_W, Qt::NoModifier);        // no accelerator
    EXPECT_EQ(app.view()->wind, 1);
    EXPECT_EQ(app.frame()->setup, 1);
    EXPECT_EQ(app.view()->analog, 0);
}

TEST_F(Frame, StatusPanesShowTextsAndTheOwnerDrawnPane) {
    TestFrame* frame = app.frame();
    frame->Window()->resize(700, 300);
    frame->ShowWindow(SW_SHOW);
    ProcessPending();
    EXPECT_EQ(frame->status.GetPaneText(2), "COM1:19200,8,N,1");  // from the update handler
    frame->SetMessageText("Disconnected");
    EXPECT_EQ(frame->status.GetPaneText(0), "Disconnected");
    frame->status.SetPaneText(1, "KVR300");

    QWidget* bar = frame->status.Widget();
    const QImage image = bar->grab().toImage();
    const QRect pane = frame->status.GetItemRect(3);
    ASSERT_TRUE(pane.isValid());
    EXPECT_EQ(pane.right(), bar->width() - 3);  // the last pane sits at the right
    EXPECT_EQ(image.pixelColor(pane.center()), QColor(200, 0, 0));
    EXPECT_NE(image.pixelColor(frame->status.GetItemRect(2).center() - QPoint(pane.width(), 0)), QColor(200, 0, 0));

    const std::string dir = OutputDir();
    QDir().mkpath(QString::fromStdString(dir));
    const std::string path = dir + "/frame_main.png";
    ASSERT_TRUE(frame->Window()->grab().save(QString::fromStdString(path), "PNG")) << path;
}

class Splash : public CPopupWnd {
public:
    void OnTimer(UINT_PTR) override { DestroyWindow(); }
};

TEST_F(Frame, SplashPopupStaysOnTopOfItsOwnerForItsTime) {
    Splash splash;
    ASSERT_TRUE(splash.CreatePopup(app.frame(), QRect(0, 0, 320, 200)));
    splash.CenterWindow();
    splash.SetTimer(1, 4500);
    QWidget* w = splash.Widget();
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->parentWidget(), app.frame()->Window());  // owned by the frame
    EXPECT_EQ(w->size(), QSize(320, 200));
    RunFor(4499);
    EXPECT_TRUE(splash.IsWindowVisible());
    RunFor(2);
    EXPECT_FALSE(IsWindow(splash.GetSafeHwnd()));
    EXPECT_EQ(splash.Widget(), nullptr);
}

}  // namespace
