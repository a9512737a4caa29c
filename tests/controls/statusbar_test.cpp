// The status bar with its bitmap pane in a frame: KVRConf's five panes with
// the bitmap in pane 4, KVRMonitor's three with it in pane 2.
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include "controls/KVStatusBar.h"
#include "platform/gui/frame.h"
#include "platform/gui/resource.h"
#include "tests/platform/gui/frame_support.h"

using namespace plat;
using namespace plat::test;

namespace {

// Builds its status bar while the frame is being created and gives one pane to the bitmap. The
// frame keeps only a pointer to the bitmap, so the caller's bitmap must outlive it.
class StatusFrame : public CFrameWnd {
public:
    StatusFrame(std::vector<UINT> indicators, int bitmapPane, CBitmap* bitmap)
        : status(bitmapPane), m_indicators(std::move(indicators)), m_bitmap(bitmap) {}
    CKVStatusBar status;

protected:
    int OnCreate(LPCREATESTRUCT cs) override {
        // Returning -1 from OnCreate makes the creation of the frame fail, which the tests notice
        // through LoadFrame.
        if (!status.Create(this) || !status.SetIndicators(m_indicators.data(), static_cast<int>(m_indicators.size())))
            return -1;
        status.SetBitmap(m_bitmap);
        UINT id, style;
        int width;
        const int pane = status.GetBitmapPane();
        // The pane's id, style and width are read first and written back, so that only the two
        // style bits are added. SBPS_OWNERDRAW hands the painting of the pane to the bar, and
        // SBPS_NOBORDERS removes its edge.
        status.GetPaneInfo(pane, id, style, width);
        status.SetPaneInfo(pane, id, style | SBPS_OWNERDRAW | SBPS_NOBORDERS, width);
        return CFrameWnd::OnCreate(cs);
    }

private:
    std::vector<UINT> m_indicators;
    CBitmap* m_bitmap;
};

// Coordinates are relative to the window's own top left corner, as are the pane rectangles from
// GetItemRect.
QColor PixelOf(CWnd* wnd, CPoint at) { return wnd->GetWidget()->grab().toImage().pixelColor(at.x, at.y); }

class StatusBar : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The picture belongs to the configuration program's resources and the frames to the
        // test's, so the resource program is switched for the load and then set for the tests.
        SetResourceProgram("conf");
        ASSERT_TRUE(bitmap.LoadBitmap(212));  // the configuration program's pane picture
        SetResourceProgram("test");
    }
    // The pane shows the bitmap from its top left corner.
    void ExpectBitmapIn(CKVStatusBar& status, int pane) {
        // The rectangle is asked for on each call because a pane moves with the width of the
        // frame. A failed ASSERT here leaves only this helper, not the calling test.
        CRect r;
        status.GetItemRect(pane, &r);
        ASSERT_FALSE(r.IsRectEmpty());
        const QImage& picture = *bitmap.Image();
        // Three points spread over the picture are compared, each shifted by one pixel from the
        // pane's corner: picture point (3, 2) is expected at r.left + 4, r.top + 3.
        for (const CPoint at : {CPoint(3, 2), CPoint(20, 7), CPoint(40, 10)})
            EXPECT_EQ(PixelOf(&status, CPoint(r.left + 1 + at.x, r.top + 1 + at.y)), picture.pixelColor(at.x, at.y))
                << "pane " << pane << " at " << at.x << "," << at.y;
    }
    CBitmap bitmap;
};

TEST_F(StatusBar, TheConfigurationProgramsBarDrawsItsBitmapInPaneFourWhereverThePaneGoes) {
    StatusFrame frame({ID_SEPARATOR, 9301, 9302, 9303, 9304}, 4, &bitmap);
    ASSERT_TRUE(frame.LoadFrame(9300, WS_OVERLAPPEDWINDOW));
    frame.ShowWindow(SW_SHOW);
    frame.status.SetPaneText(1, "KVR300");
    frame.status.SetPaneText(3, "COM1:19200,8,N,1");
    Flush();
    ExpectBitmapIn(frame.status, 4);
    SavePicture(&frame.status, "kvstatusbar_conf");

    CRect before, after;
    frame.status.GetItemRect(4, &before);
    frame.MoveWindow(0, 0, 700, 300);
    Flush();
    frame.status.GetItemRect(4, &after);
    // Pane 0 takes up the spare width, so resizing must shift pane 4. Without this check the
    // second bitmap comparison could pass on a pane that never moved.
    EXPECT_NE(after.left, before.left);
    ExpectBitmapIn(frame.status, 4);

    // An owner-drawn pane 0 (the frame's SetOwnerDrawnText) stays empty.
    UINT id, style;
    int width;
    frame.status.GetPaneInfo(0, id, style, width);
    frame.status.SetPaneInfo(0, id, style | SBPS_OWNERDRAW, width);
    frame.status.SetPaneText(0, "");
    frame.status.SetOwnerDrawnText("Disconnected");
    Flush();
    CRect pane0;
    frame.status.GetItemRect(0, &pane0);
    // The corner pixel gives the background colour. The loop then samples every third pixel along
    // the middle line, twenty in all, where the strokes of a drawn text would show up.
    const QColor face = PixelOf(&frame.status, CPoint(pane0.left + 1, pane0.top + 1));
    for (int x = pane0.left + 1; x < pane0.left + 60; x += 3)
        EXPECT_EQ(PixelOf(&frame.status, CPoint(x, pane0.CenterPoint().y)), face);
    // The text is still stored and can be read back, although the bar paints nothing for it.
    EXPECT_EQ(frame.status.GetOwnerDrawnText(), "Disconnected");
    frame.DestroyWindow();
}

TEST_F(StatusBar, TheMonitorsBarDrawsItInPaneTwoAndNothingWithoutABitmap) {
    StatusFrame frame({ID_SEPARATOR, 9303, 9304}, 2, &bitmap);
    ASSERT_TRUE(frame.LoadFrame(9300, WS_OVERLAPPEDWINDOW));
    frame.ShowWindow(SW_SHOW);
    frame.status.SetPaneText(1, "COM3:9600,8,N,1");
    Flush();
    ExpectBitmapIn(frame.status, 2);
    SavePicture(&frame.status, "kvstatusbar_monitor");

    CRect pane;
    frame.status.GetItemRect(2, &pane);
    // This is the place of picture point (3, 2), which was just found to match the bitmap; once
    // the bitmap is taken away, the same pixel must differ.
    const QColor drawn = PixelOf(&frame.status, CPoint(pane.left + 4, pane.top + 3));
    frame.status.SetBitmap(nullptr);
    Flush();
    EXPECT_NE(PixelOf(&frame.status, CPoint(pane.left + 4, pane.top + 3)), drawn) << "an empty pane";
    frame.DestroyWindow();
}

}  // namespace
