/*
 * Builds and drives one monitor program per test. SetUp prepares settings, working folder and
 * virtual device, so a test can override settings through Store before Start creates the
 * application, which reads them. Receive sends bytes through the virtual device and lets time run,
 * while Deliver skips the port and messages the view directly. Frame, View and the row helpers
 * need a started application.
 */
#include "tests/monitor/monitor_support.h"

#include "engine/KVMessages.h"
#include "monitor/resource.h"
#include "monitor/settings_rules.h"
#include "platform/gui/resource.h"
#include "platform/message.h"
#include "platform/settings.h"
#include "platform/serial_virtual.h"
#include "tests/support/file_bytes.h"

using namespace plat;

void MonitorTest::SetUp() {
    GuiTest::SetUp();
    SetResourceProgram("monitor");
    oldFolder = std::filesystem::current_path();
    std::filesystem::current_path(home.Path());
    SetProfileName(kMonitorProfileName);
    Store("Port", "COM" + std::to_string(kCom));
    Store("BPS", "115200");
    device = LineDevice::Attach(kCom);
}

void MonitorTest::TearDown() {
    // A test that never called Start has no application, hence the null checks. The window goes
    // first, while the application object still exists.
    if (app && app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    ProcessPending();
    app.reset();
    DetachVirtualDevice(kCom);
    std::filesystem::current_path(oldFolder);
    GuiTest::TearDown();
}

void MonitorTest::Store(const char* entry, const std::string& value) {
    WriteProfileString(kMonitorSection, entry, value);
}

void MonitorTest::Start(bool splash) {
    app = std::make_unique<CKVRMonitorApp>();
    if (!splash) app->SetCommandLine({"/nologo"});
    app->InitApplication();
    ASSERT_TRUE(app->InitInstance());
    app->m_pMainWnd->MoveWindow(0, 0, 640, 400);
    ProcessPending();
    test::Flush();
}

void MonitorTest::Receive(const std::string& bytes, int64_t afterMs) {
    device->Send(bytes);
    // Ten bits a byte at 115200 baud, rounded down: 22 bytes give 1 ms, plus afterMs.
    RunFor(static_cast<int64_t>(bytes.size() * 10 * 1000 / 115200) + afterMs);
}

void MonitorTest::Deliver(const std::string& bytes) {
    // Without the cast, a byte above 127 could arrive as a negative number.
    for (char c : bytes) View()->SendMessage(WM_KV_RXCHAR, static_cast<unsigned char>(c), kCom);
}

void MonitorTest::RunCommandModal(UINT command, const std::function<void()>& script) {
    test::RunModal(
        [&] {
            Frame()->SendMessage(WM_COMMAND, command);
            return INT_PTR{0};
        },
        script);
}

CMainFrame* MonitorTest::Frame() const { return dynamic_cast<CMainFrame*>(app->m_pMainWnd); }

CKVRMonitorView* MonitorTest::View() const { return dynamic_cast<CKVRMonitorView*>(Frame()->GetActiveView()); }

std::string MonitorTest::Row(int row) const {
    return List().GetItemText(row, 0) + "|" + List().GetItemText(row, 1) + "|" + List().GetItemText(row, 2);
}

std::string MonitorTest::DailyFile(const std::string& name) const { return ReadFileBytes(home.Path() + "/" + name); }
