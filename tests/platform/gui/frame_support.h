// Shared set-up of the frame tests: one Qt application for the process,
// the virtual clock, an empty message core and resource registry.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/gui/app_resources.h"
#include "platform/message.h"
#include "platform/thread.h"

inline QApplication& TestQtApp() {
    static int argc = 1;
    static char name[] = "frame_tests";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestQtApp();
        plat::UseVirtualClock();
        plat::SetGuiThread();
        plat::ResetMessageCore();
        plat::SetEventLoopHooks({[] { QCoreApplication::processEvents(); }, {}, {}});
        plat::ClearTextResources();
    }
    void TearDown() override {
        plat::ResetMessageCore();
        plat::ClearTextResources();
        plat::UseRealClock();
    }
    static std::string OutputDir() {
        const char* dir = std::getenv("KVR_TEST_OUTPUT");
        return dir && dir[0] ? dir : KVR_TEST_OUTPUT_DEFAULT;
    }
};

