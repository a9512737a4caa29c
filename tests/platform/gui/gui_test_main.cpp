// The main of kvr_gui_test programs: a QApplication on Qt's offscreen
// platform (unless QT_QPA_PLATFORM says otherwise), the message core joined
// to it, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/gui/guiinit.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without XDG_RUNTIME_DIR (a CI container, the build's listing of the
    // tests) Qt takes /tmp/runtime-<user> and warns at every start: name
    // that folder, so the build and the tests print only their own output.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const passwd* user = ::getpwuid(::geteuid());
        const std::string folder = "/tmp/runtime-" + std::string(user ? user->pw_name : "kvr");
        ::mkdir(folder.c_str(), 0700);
        qputenv("XDG_RUNTIME_DIR", folder.c_str());
    }
    QApplication::setStyle("Fusion");
    QApplication app(argc, argv);
    plat::InitGui();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
