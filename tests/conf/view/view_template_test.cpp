// The main view's form, dialog template 193: every control that the view's
// panel lists name exists, and the pixel layout holds the view's formulas:
// with every panel shown each panel's controls lie inside its group box, the
// values, units and status lines within the box's left 430 pixels (what is
// left when the interval column is hidden) and the interval column's
// controls within its right 310 pixels.
#include <gtest/gtest.h>

#include "conf/view/view_fields.h"
#include "conf/view/view_layout.h"
#include "platform/gui/resource.h"
#include "tests/platform/gui/guitest.h"

using namespace plat;

namespace {

class ViewTemplateTest : public test::GuiTest {
protected:
    CWnd parent;
    CWnd form;

    void SetUp() override {
        GuiTest::SetUp();
        SetResourceProgram("conf");
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 560),
                                    nullptr, 0));
        ASSERT_TRUE(form.CreateDlg(193, &parent));
        form.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        form.DestroyWindow();
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    CRect Rect(int id) {
        CWnd* control = form.GetDlgItem(id);
        CRect rect;
        if (!control) return rect;
        control->GetWindowRect(&rect);
        form.ScreenToClient(&rect);
        return rect;
    }
    bool Inside(const CRect& inner, const CRect& outer) {
        return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
               inner.bottom <= outer.bottom;
    }
};

TEST_F(ViewTemplateTest, GroupBoxesStandWhereTheLayoutPutsThem) {
    const PanelFlags allShown;
    for (int panel = 0; panel < kFamilyCount; ++panel) {
        SCOPED_TRACE(panel);
        const CRect box = Rect(kPanels[panel].groupBox);
        const BoxSpan span = GroupBoxSpan(panel, allShown);
        EXPECT_EQ(box.left, kPanelBoxLeft);
        EXPECT_EQ(box.top, span.top);
        EXPECT_NEAR(box.bottom, span.bottom, 1);
        EXPECT_EQ(box.Width(), 740);  // 430 without the interval column
    }
}

TEST_F(ViewTemplateTest, PanelControlsLieInTheirBoxAndColumn) {
    for (int panel = 0; panel < kFamilyCount; ++panel) {
        const PanelControls& controls = kPanels[panel];
        const CRect box = Rect(controls.groupBox);
        CRect left = box;
        left.right = box.right - kTimingColumnWidth;
        CRect column = box;
        column.left = left.right;
        for (int id : controls.controls) {
            SCOPED_TRACE(id);
            ASSERT_NE(form.GetDlgItem(id), nullptr);
            if (id == controls.closeButton) continue;
            EXPECT_TRUE(Inside(Rect(id), left));
        }
        for (int id : controls.intervalControls) {
            SCOPED_TRACE(id);
            ASSERT_NE(form.GetDlgItem(id), nullptr);
            EXPECT_TRUE(Inside(Rect(id), column));
        }
        // The close button stays inside the narrowed box when it moves left.
        CRect close = Rect(controls.closeButton);
        close.OffsetRect(-kTimingColumnWidth, 0);
        EXPECT_TRUE(Inside(close, left)) << controls.closeButton;
    }
}

TEST_F(ViewTemplateTest, EveryValueAndClearedStaticExists) {
    for (const ValueField& field : kValueFields) EXPECT_NE(form.GetDlgItem(field.id), nullptr) << field.id;
    for (int id : kClearValueStatics) EXPECT_NE(form.GetDlgItem(id), nullptr) << id;
    for (int id : kIntervalControls) EXPECT_NE(form.GetDlgItem(id), nullptr) << id;
}

TEST_F(ViewTemplateTest, MeasureAndDialogButtonsAreHidden) {
    for (int id : {1014, 1050, 1072, int(IDOK), int(IDCANCEL), 1137, 1057}) {
        ASSERT_NE(form.GetDlgItem(id), nullptr) << id;
        EXPECT_FALSE(form.GetDlgItem(id)->IsWindowVisible()) << id;
    }
    EXPECT_TRUE(form.GetDlgItem(1094)->IsWindowVisible());
    EXPECT_EQ(form.GetDlgItemText(1842), "Reset Intensity");
}

}  // namespace
