// The monitor program in a test: its application object started offscreen
// on the virtual clock, with its settings in a temporary home, its working
// folder (where the daily data files go) there too, and a LineDevice on the
// port of its settings.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "monitor/KVRMonitorApp.h"
#include "monitor/KVRMonitorView.h"
#include "monitor/MainFrm.h"
#include "tests/monitor/line_device.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/temp_home.h"

class MonitorTest : public plat::test::GuiTest {
protected:
    static constexpr int kCom = 31;  // a number that names no port of the machine

    void SetUp() override;
    void TearDown() override;

    // Stores a setting of section "KVR Online Monitor" before Start.
    void Store(const char* entry, const std::string& value);
    // Starts the program (without the splash unless asked for).
    void Start(bool splash = false);
    // Bytes from the device, then the time they take on the line and the
    // reader's spacing of its reads (with its wait for a line's rest), so
    // that they are handed over however soon after the last read they come.
    void Receive(const std::string& bytes, int64_t afterMs = kReceiveMs);
    static constexpr int64_t kReceiveMs = 300;
    // Bytes handed to the view as the port's reader hands them.
    void Deliver(const std::string& bytes);
    // Runs a menu command of the frame that opens a modal dialog, and the
    // script inside the dialog's loop.
    void RunCommandModal(plat::UINT command, const std::function<void()>& script);

    CMainFrame* Frame() const;
    CKVRMonitorView* View() const;
    CKVListCtrl& List() const { return View()->LineList(); }
    std::string Row(int row) const;  // "date|time|data"
    std::string DailyFile(const std::string& name) const;

    TempHome home;
    std::shared_ptr<LineDevice> device;
    std::unique_ptr<CKVRMonitorApp> app;
    std::filesystem::path oldFolder;
};

// The open top-level window of class T (a modal dialog), or null.
template <typename T>
T* FindTopLevel();

#include <QApplication>
#include <QWidget>

#include "platform/gui/bridge.h"

template <typename T>
T* FindTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            if (T* wnd = dynamic_cast<T*>(plat::WndOfWidget(w))) return wnd;
    return nullptr;
}
