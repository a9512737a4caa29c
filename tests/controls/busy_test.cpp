// The busy indicator animating on its own thread on the virtual clock, and
// stopping; its progress blocks; what it paints.
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include "controls/QdBusyProgressCtrl.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "tests/platform/gui/guitest.h"

using namespace plat;
using namespace plat::test;

namespace {

constexpr COLORREF kBlock = RGB(160, 189, 220);
constexpr COLORREF kHighlight = RGB(190, 220, 255);

COLORREF PixelAt(CWnd& wnd, int x, int y) {
    const QImage image = wnd.GetWidget()->grab().toImage();
    const QColor c = image.pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
}

// The blocks painted highlighted, read from the picture in each block's right
// half (150 x 20 pixels, 10 blocks with a gap of 1: 14 pixels each, every 15;
// a partly filled block is filled from its left).
std::vector<int> Highlighted(CWnd& wnd) {
    std::vector<int> blocks;
    for (int i = 0; i < 10; ++i) {
        const COLORREF c = PixelAt(wnd, i * 15 + 11, 10);
        EXPECT_TRUE(c == kBlock || c == kHighlight) << "block " << i;
        if (c == kHighlight) blocks.push_back(i);
    }
    return blocks;
}

class BusyIndicator : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "Update", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 60), nullptr, 0));
        ASSERT_TRUE(busy.Create(WS_VISIBLE, CRect(10, 10, 160, 30), &parent, 1));
    }
    void TearDown() override {
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    CWnd parent;
    CQdBusyProgressCtrl busy{10, 0};
};

TEST_F(BusyIndicator, AnimatesOnItsThreadAndStops) {
    busy.SetMode(kBusyMode);
    busy.SetInterval(250);
    busy.SetBusyType(kBusyWrap);
    EXPECT_EQ(Highlighted(busy), std::vector<int>{0});
    busy.Start();
    EXPECT_TRUE(busy.IsRunning());
    RunFor(1100);  // steps at 0, 250, 500, 750 and 1000 ms
    EXPECT_EQ(Highlighted(busy), std::vector<int>{5});
    RunFor(1250);  // five more: 6 7 8 9, then the wrap to 0
    EXPECT_EQ(Highlighted(busy), std::vector<int>{0});

    busy.Stop();
    EXPECT_FALSE(busy.IsRunning());
    RunFor(2000);
    EXPECT_EQ(Highlighted(busy), std::vector<int>{0}) << "no step after Stop";

    busy.Start();
    busy.Stop();  // right away: the thread ends all the same
    EXPECT_FALSE(busy.IsRunning());

    busy.SetBusyType(kBusyReverseWrap);
    busy.ResetPosition();
    busy.Start();
    RunFor(1100);  // from the reset position 10: 9 8 7 6 5
    busy.Stop();
    EXPECT_EQ(Highlighted(busy), std::vector<int>{5});
    busy.SetPos(-1);
    EXPECT_TRUE(Highlighted(busy).empty());
}

TEST_F(BusyIndicator, GoesWithItsWindowWhileItRuns) {
    busy.SetInterval(100);
    busy.Start();
    RunFor(350);
    parent.DestroyWindow();  // the control's window goes, and the thread with it
    EXPECT_FALSE(busy.IsRunning());
    RunFor(500);

    auto other = std::make_unique<CQdBusyProgressCtrl>(10, 0);
    other->Start();  // a control without a window animates all the same
    RunFor(250);
    other.reset();  // and with the object
}

TEST_F(BusyIndicator, ProgressModeFillsBlocksByItsMessages) {
    busy.SendMessage(WM_USER + 6, kProgressMode);
    busy.SendMessage(WM_USER + 5, 0, 100);
    busy.SendMessage(WM_USER + 2, 45);
    EXPECT_EQ(Highlighted(busy), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(PixelAt(busy, 4 * 15 + 3, 10), kHighlight) << "block 4 is half filled";
    EXPECT_EQ(PixelAt(busy, 4 * 15 + 11, 10), kBlock);
    busy.SendMessage(WM_USER + 7);  // Start: not in progress mode
    EXPECT_FALSE(busy.IsRunning());

    busy.SendMessage(WM_USER + 14, RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(busy, 9 * 15 + 11, 10), RGB(255, 0, 0));
    SavePicture(&parent, "busy_progress");
}

// A control bound to a static of a dialog lays itself out from that static.
class BusyDialog : public CDialog {
public:
    BusyDialog() : CDialog(901) {}
    CQdBusyProgressCtrl busy{10, 3};
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        busy.SubclassDlgItem(9201, this);
        return TRUE;
    }
};

TEST_F(BusyIndicator, BoundToADialogsStatic) {
    BusyDialog dlg;
    RunModal(dlg, [&] {
        CRect client;
        dlg.busy.GetClientRect(&client);
        ASSERT_EQ(client.Width(), 150);
        EXPECT_EQ(Highlighted(dlg.busy), std::vector<int>{3});
    });
}

}  // namespace
