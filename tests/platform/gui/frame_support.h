// Shared set-up of the frame tests: the GUI test fixture (virtual clock,
// fresh message core joined to Qt, the "test" program's resources) with the
// text resources forgotten before and after each test.
#pragma once

#include "platform/gui/app_resources.h"
#include "tests/platform/gui/guitest.h"

class FrameTest : public plat::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        plat::ClearTextResources();
    }
    void TearDown() override {
        plat::ClearTextResources();
        GuiTest::TearDown();
    }
};
