// The main of kvr_gui_test programs: a QApplication on Qt's offscreen
// platform (unless QT_QPA_PLATFORM says otherwise), the message core joined
// to it, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/gui/guiinit.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setStyle("Fusion");
    QApplication app(argc, argv);
    plat::InitGui();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
