// The smart edit and its linked slider in a dialog: refused characters, the
// slider following typed text, the edit following the slider.
#include <gtest/gtest.h>

#include "controls/SmartEdit.h"
#include "tests/platform/gui/guitest.h"

using namespace plat;
using namespace plat::test;

namespace {

// The slider is subclassed before the edit links to it, so control 9012 already has its
// CLinkSlider object when LinkSlider looks for it.
class SmartDialog : public CDialog {
public:
    explicit SmartDialog(bool floatMode = false) : CDialog(900), m_float(floatMode) {}
    CSmartEdit edit;
    CLinkSlider slider;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        slider.SubclassDlgItem(9012, this);
        EXPECT_TRUE(edit.SubclassEdit(9011, this, kSmartIntMask));
        EXPECT_TRUE(edit.LinkSlider(this, 9012));
        // The floating point range of 10 is spread over 1000 slider positions, so one step is
        // 0.01; the integer range maps each value to the same position.
        if (m_float) edit.SetDoubleRange(-5, 5, 10, "%.2lf");
        else edit.SetIntRange(1, 50, 10, true);
        return TRUE;
    }

private:
    bool m_float;
};

class SmartEditTest : public GuiTest {};

TEST_F(SmartEditTest, TypedTextMovesTheSliderWithinTheRange) {
    SmartDialog dlg;
    RunModal(dlg, [&] {
        Type(&dlg.edit, "4x-2");
        EXPECT_EQ(dlg.edit.GetWindowText(), "42") << "letters and signs are refused by the integer mask";
        EXPECT_EQ(dlg.slider.GetPos(), 42);
        // The digit is appended, making 420, which is above the maximum of 50.
        Type(&dlg.edit, "0");
        EXPECT_EQ(dlg.slider.GetPos(), 50) << "held at the maximum";
        EXPECT_EQ(dlg.edit.GetWindowText(), "50 s") << "and shown again from it";

        DragSlider(&dlg.slider, 30);
        EXPECT_EQ(dlg.edit.GetWindowText(), "30 s");
        EXPECT_EQ(dlg.edit.GetCurrentValue(), 30);

        EXPECT_TRUE(dlg.edit.SetIntValue(7));
        EXPECT_EQ(dlg.slider.GetPos(), 7);
        // A value set by the program is refused when it is out of range, unlike typed text, which
        // is held at the limit.
        EXPECT_FALSE(dlg.edit.SetIntValue(51));
    });
}

TEST_F(SmartEditTest, ATimeEditTurnsOffOnARefusedCharacter) {
    SmartDialog dlg;
    RunModal(dlg, [&] {
        // The mask can be changed after the edit is attached. The text is cleared next so that "5"
        // is the whole content.
        dlg.edit.SetMask(kSmartTimeMask);
        dlg.edit.SetWindowText("");
        Type(&dlg.edit, "5");
        EXPECT_EQ(dlg.edit.GetWindowText(), "5") << "digits belong to times";
        // The integer mask simply drops an 'x', but under the time mask it switches the edit off:
        // the slider goes to its maximum and takes the focus.
        Type(&dlg.edit, "x");
        EXPECT_EQ(dlg.edit.GetWindowText(), "Off");
        EXPECT_EQ(dlg.slider.GetPos(), 50);
        EXPECT_EQ(CWnd::GetFocus(), &dlg.slider);
    });
}

TEST_F(SmartEditTest, AFloatingPointEditSpreadsItsRangeOverTheSlider) {
    SmartDialog dlg(true);
    RunModal(dlg, [&] {
        EXPECT_EQ(dlg.slider.GetMax(), 1000);
        // (2.5 - -5) / 10 * 1000 = 750, and the key's single step to 751 reads back as 2.51.
        EXPECT_TRUE(dlg.edit.SetDoubleValue(2.5));
        EXPECT_EQ(dlg.slider.GetPos(), 750);
        Key(&dlg.slider, VK_RIGHT);
        EXPECT_EQ(dlg.edit.GetWindowText(), "2.51");
        Key(&dlg.slider, VK_HOME);
        EXPECT_EQ(dlg.slider.GetPos(), 0);
        EXPECT_FALSE(dlg.edit.SetIntValue(1)) << "not in integer mode";
    });
}

}  // namespace
