#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QScrollBar>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "monitor/AboutDlg.h"
#include "monitor/DlgConnectionSetup.h"
#include "controls/Splash.h"
#include "monitor/resource.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/logfile.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/help.h"
#include "platform/gui/menu.h"
#include "platform/gui/resource.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/serial_virtual.h"
#include "tests/monitor/monitor_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/unprivileged_files.h"

using namespace plat;
using namespace plat::test;

namespace {

class MonitorView : public MonitorTest {};

std::string Lines(int first, int count) {
    std::string bytes;
    for (int n = first; n < first + count; ++n) bytes += std::to_string(n) + "\r\n";
    return bytes;
}

// Every line from the port becomes a row with its arrival and a line of the
// day's file; the flag for unprintable characters comes from the settings.
TEST_F(MonitorView, ListsAndLogsEveryLineFromThePort) {
    Store("LogFile", "1");
    Start();
    Receive("0R1,Dn=236D,Dm=12.5D\r\n");
    RunFor(1000);
    Receive("0R2,Ta=21.3C\r\n");
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(Row(0), "2026-01-05|09:00:00|0R1,Dn=236D,Dm=12.5D");
    EXPECT_EQ(Row(1), "2026-01-05|09:00:01|0R2,Ta=21.3C");
    EXPECT_EQ(DailyFile("20260105.txt"), "2026-01-05,09:00:00,0R1,Dn=236D,Dm=12.5D\r\n2026-01-05,09:00:01,0R2,Ta=21.3C\r\n");
    EXPECT_EQ(device->Settings().back(), "115200,8,N,1");
    EXPECT_EQ(Frame()->GetWindowText(), "Norlume Online Monitor");

    // The date and the port settings are shown whole, measured in the fonts
    // that show them (the list's cells, the bar's pane less its padding).
    const QFontMetrics cells(List().GetWidget()->font());
    constexpr int kCellMargins = 2 * 4;
    EXPECT_GE(List().GetColumnWidth(0), cells.horizontalAdvance("2026-01-05") + kCellMargins);
    EXPECT_GE(List().GetColumnWidth(1), cells.horizontalAdvance("09:00:01") + kCellMargins);
    CRect pane;
    Frame()->StatusBar().GetItemRect(1, &pane);
    const QFontMetrics bar(Frame()->StatusBar().GetWidget()->font());
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(1), "COM31:115200,8,N,1");
    EXPECT_GE(pane.Width() - 4, bar.horizontalAdvance("COM31:115200,8,N,1"));
    SavePicture(Frame(), "monitor-window");
}

TEST_F(MonitorView, ShowsUnprintableCharactersWhenSet) {
    Store("ShowCrLf", "1");
    Start();
    Receive("\x02" "abc\x03\r\n");
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetItemText(0, 2), "abc,<3>,<13>,<10>");
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/20260105.txt")) << "LogFile is off";
}

// The list keeps the newest 10000 rows; it follows new rows while the last
// page is shown and stays where the user scrolled back to.
TEST_F(MonitorView, KeepsTheNewest10000RowsAndFollowsOnlyNearTheEnd) {
    Start();
    Deliver(Lines(0, 10001));
    ASSERT_EQ(List().GetItemCount(), 10000);
    EXPECT_EQ(List().GetItemText(0, 2), "1");
    EXPECT_EQ(List().GetItemText(9999, 2), "10000");
    const int perPage = List().GetCountPerPage();
    ASSERT_GT(perPage, 1);
    EXPECT_GE(List().GetTopIndex(), 10000 - perPage - 1) << "followed the new rows";
    RunFor(200);  // the list's next frame
    SavePicture(Frame(), "monitor-after-flood");  // the newest lines at the bottom

    List().EnsureVisible(0, FALSE);
    ASSERT_EQ(List().GetTopIndex(), 0);
    Deliver(Lines(10001, 5));
    EXPECT_EQ(List().GetTopIndex(), 0) << "scrolled back: the view stays";
    EXPECT_EQ(List().GetItemText(0, 2), "6");

    List().EnsureVisible(9999, FALSE);  // the last page
    ASSERT_EQ(List().GetTopIndex(), 10000 - perPage);
    Deliver(Lines(10006, 3));
    EXPECT_GE(List().GetTopIndex(), 10000 - perPage) << "the last row is visible";
    EXPECT_EQ(List().GetItemText(9999, 2), "10008");
}

// The last row lies in the rows' area, above a horizontal scroll bar.
bool LastRowInView(CListCtrl& list) {
    CRect row, client;
    list.GetClientRect(&client);
    return list.GetItemRect(list.GetItemCount() - 1, &row, LVIR_BOUNDS) && row.top >= client.top && row.bottom <= client.bottom &&
           list.GetTopIndex() + list.GetCountPerPage() >= list.GetItemCount();
}

// The Data column takes the rest of the list as it is shown, beside the room
// of a vertical scroll bar: a list longer than its page shows no horizontal
// bar.
TEST_F(MonitorView, TheDataColumnFillsTheShownList) {
    Start();
    CRect client;
    List().GetClientRect(&client);
    const int columns = List().GetColumnWidth(0) + List().GetColumnWidth(1) + List().GetColumnWidth(2);
    EXPECT_EQ(columns, client.Width() - GetSystemMetrics(SM_CXVSCROLL));
    Deliver(Lines(0, List().GetCountPerPage() + 5));
    ScrollBarOf(&List(), SB_VERT);
    Flush();  // the bars show
    EXPECT_TRUE(ScrollBarOf(&List(), SB_VERT)->isVisible());
    EXPECT_FALSE(ScrollBarOf(&List(), SB_HORZ)->isVisible());
    List().GetClientRect(&client);
    EXPECT_EQ(columns, client.Width()) << "the columns reach the vertical bar";
}

// While the list follows the newest line, the Data column widened by the
// mouse until a horizontal scroll bar takes the bottom row's room: the list
// goes on following. The user scrolling away stops it; Ctrl+End, or
// scrolling back to the end, makes it follow again.
TEST_F(MonitorView, KeepsFollowingWhenAWidenedColumnBringsAScrollBar) {
    Start();
    const int perPage = List().GetCountPerPage();
    Deliver(Lines(0, perPage + 10));
    ASSERT_TRUE(LastRowInView(List()));
    DragColumnEdge(&List(), 2, 400);
    ScrollBarOf(&List(), SB_HORZ);
    Flush();  // the bar shows
    ASSERT_TRUE(ScrollBarOf(&List(), SB_HORZ)->isVisible());
    ASSERT_LT(List().GetCountPerPage(), perPage) << "the bar took the bottom row's room";
    for (int n = 0; n < 20; ++n) {
        Receive(Lines(1000 + n, 1));
        ASSERT_TRUE(LastRowInView(List())) << "line " << n;
    }

    Wheel(&List(), 1);  // a notch up
    const int top = List().GetTopIndex();
    ASSERT_LT(top + List().GetCountPerPage(), List().GetItemCount());
    Receive(Lines(2000, 3));
    EXPECT_EQ(List().GetTopIndex(), top) << "scrolled away: the view stays";
    Key(&List(), VK_END, Qt::ControlModifier);
    Receive(Lines(2003, 3));
    EXPECT_TRUE(LastRowInView(List())) << "Ctrl+End: it follows again";

    Wheel(&List(), 1);
    Receive(Lines(2006, 1));
    Wheel(&List(), -2);  // back to the end
    Receive(Lines(2007, 3));
    EXPECT_TRUE(LastRowInView(List())) << "scrolled back to the end";
}

// Paused, lines are still logged but not listed; resumed, rows go on with
// the next complete line.
TEST_F(MonitorView, PauseAndResumeWithLoggingGoingOn) {
    Store("LogFile", "1");
    Start();
    CWnd* button = View()->GetDlgItem(IDC_STOP_START);
    EXPECT_EQ(button->GetWindowText(), "&Stop");
    Receive("one\r\n");
    Click(button);
    EXPECT_EQ(button->GetWindowText(), "&Start");
    EXPECT_TRUE(View()->IsPaused());
    Receive("two\r\nthr");
    Click(button);
    EXPECT_EQ(button->GetWindowText(), "&Stop");
    Receive("ee\r\nfour\r\n");

    ASSERT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(List().GetItemText(0, 2), "one");
    EXPECT_EQ(List().GetItemText(1, 2), "three");
    EXPECT_EQ(List().GetItemText(2, 2), "four");
    EXPECT_EQ(DailyFile("20260105.txt"),
              "2026-01-05,09:00:00,one\r\n2026-01-05,09:00:00,two\r\n2026-01-05,09:00:00,three\r\n"
              "2026-01-05,09:00:00,four\r\n");
}

// The lines of one hand-over of the port reach the daily file together, once
// the hand-over has been handled; a port closed right after a hand-over
// writes them too.
TEST_F(MonitorView, TheLinesOfOneHandOverAreWrittenTogether) {
    Store("LogFile", "1");
    Start();
    Deliver("one\r\ntwo\r\n");
    EXPECT_EQ(DailyFile("20260105.txt"), "");
    ProcessPending();
    EXPECT_EQ(DailyFile("20260105.txt"), "2026-01-05,09:00:00,one\r\n2026-01-05,09:00:00,two\r\n");
    Deliver("three\r\nfour");
    View()->RestartPort();
    EXPECT_EQ(DailyFile("20260105.txt"),
              "2026-01-05,09:00:00,one\r\n2026-01-05,09:00:00,two\r\n2026-01-05,09:00:00,three\r\n"
              "2026-01-05,09:00:00,four\r\n");
}

// The first line after midnight goes into the new day's file.
TEST_F(MonitorView, DailyFileChangesAtMidnight) {
    UseVirtualClock(LocalTime{2026, 12, 31, 4, 23, 59, 58, 0});
    Store("LogFile", "1");
    Start();
    Receive("before\r\n");
    RunFor(3000);
    Receive("after\r\n");
    EXPECT_EQ(DailyFile("20261231.txt"), "2026-12-31,23:59:58,before\r\n");
    EXPECT_EQ(DailyFile("20270101.txt"), "2027-01-01,00:00:01,after\r\n");
    EXPECT_EQ(Row(1), "2027-01-01|00:00:01|after");
}

// Builds a de_DE locale into the folder; false when the machine cannot.
bool MakeGermanLocale(const std::string& folder) {
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) return false;
    const std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The popup menu's Copy puts the selected rows on the clipboard, with the
// user's monetary decimal separator for every full stop.
TEST_F(MonitorView, CopiesTheSelectedRowsWithTheUsersDecimalSeparator) {
    Start();
    Receive("0R0,Dm=12.5D\r\n0R0,Ta=3.25C\r\n0R0,Ua=40.0P\r\n");
    ASSERT_EQ(List().GetItemCount(), 3);
    auto copyByMenu = [&] {
        PopupMenuScript menus;
        menus.Answer(ID_COPY_CLIPBOARD);
        CRect first;
        List().GetItemRect(0, &first, LVIR_BOUNDS);
        RightClick(&List(), first.CenterPoint());  // on a selected row
        ProcessPending();
        EXPECT_EQ(menus.Shown(), (std::vector<std::vector<std::string>>{{"&Copy"}}));
        return GetClipboardText();
    };

    ClickListRow(&List(), 0);
    ClickListRow(&List(), 2, Qt::ControlModifier);
    EXPECT_EQ(copyByMenu(), "2026-01-05\t09:00:00\t0R0,Dm=12.5D\t\r\n2026-01-05\t09:00:00\t0R0,Ua=40.0P\t");

    if (!MakeGermanLocale(home.Path())) GTEST_SKIP() << "no de_DE locale can be built here";
    ::setenv("LOCPATH", home.Path().c_str(), 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    const std::string text = copyByMenu();
    ::unsetenv("LC_ALL");
    ::unsetenv("LOCPATH");
    EXPECT_EQ(text, "2026-01-05\t09:00:00\t0R0,Dm=12,5D\t\r\n2026-01-05\t09:00:00\t0R0,Ua=40,0P\t");
}

// OK in the connection dialog reopens the port only after a change of a line
// setting; the daily data file follows the LogFile flag after every dialog.
TEST_F(MonitorView, ConnectionSetupReopensThePortOnlyAfterALineChange) {
    Start();
    const size_t settingsAtStart = device->Settings().size();
    auto runDialog = [&](const std::function<void(CDlgConnectionSetup&)>& script) {
        RunCommandModal(ID_CONNECTION_SETUP, [&] {
            CDlgConnectionSetup* dlg = FindTopLevel<CDlgConnectionSetup>();
            ASSERT_NE(dlg, nullptr);
            script(*dlg);
            ClickDlgItem(dlg, IDOK);
        });
    };

    runDialog([](CDlgConnectionSetup& dlg) { ClickDlgItem(&dlg, IDC_LOGFILE_CHECK); });
    EXPECT_EQ(device->Settings().size(), settingsAtStart) << "only LogFile changed: the port stays open";
    EXPECT_TRUE(app->m_dailyLog.IsOpen());

    runDialog([](CDlgConnectionSetup& dlg) {
        auto* baud = static_cast<CComboBox*>(dlg.GetDlgItem(IDC_BAUD_COMBO));
        ChooseComboItem(baud, baud->FindStringExact(-1, "9600"));
    });
    ASSERT_GT(device->Settings().size(), settingsAtStart) << "opened again";
    EXPECT_EQ(device->Settings().back(), "9600,8,N,1");
    EXPECT_EQ(View()->OpenPortNumber(), static_cast<unsigned>(kCom));
    RunFor(100);
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(1), "COM31:9600,8,N,1") << "the pane follows at the next idle";
    Receive("after\r\n", 200);
    EXPECT_EQ(List().GetItemText(List().GetItemCount() - 1, 2), "after");

    runDialog([](CDlgConnectionSetup& dlg) { ClickDlgItem(&dlg, IDC_LOGFILE_CHECK); });
    EXPECT_FALSE(app->m_dailyLog.IsOpen());
}

// The message pane shows the connection time once a second; the port pane
// follows the settings.
TEST_F(MonitorView, StatusBarShowsConnectionTimeAndPortSettings) {
    Start();
    RunFor(3050);
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), "Connected 0:00:03");
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(1), "COM31:115200,8,N,1");
}

// The connection time runs on when the local clock steps back an hour at
// the end of summer time.
TEST_F(MonitorView, ConnectionTimeCountsOnAcrossALocalClockStep) {
    Start();
    RunFor(2050);
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), "Connected 0:00:02");
    StepVirtualLocalTime(-3600 * 1000);
    RunFor(2000);
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), "Connected 0:00:04");
}

// A port that does not open at start shows one box. While it stands, with
// nobody at it, the port is tried again once a second, silently, and the
// lines of a device plugged in meanwhile (an adapter) are listed at once;
// OK then leaves the open port as it is. Without a device, OK shows
// "Disconnected" and the retries go on.
TEST_F(MonitorView, APortThatDoesNotOpenShowsOneBoxAndIsTriedAgainWhileItStands) {
    Store("Port", "COM32");
    int shown = 0;
    MessageBoxWatch boxes([&](QMessageBox* box) {
        if (++shown > 1) {
            AnswerBox(box, QMessageBox::Ok);
            return;
        }
        RunFor(3050);
        EXPECT_EQ(View()->PortRetries(), 3);
        auto later = LineDevice::Attach(32);
        RunFor(1000);
        EXPECT_EQ(View()->OpenPortNumber(), 32u);
        EXPECT_EQ(View()->PortRetries(), 4);
        later->Send("late\r\n");
        RunFor(1100);
        EXPECT_EQ(List().GetItemText(0, 2), "late");
        EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), "Connected 0:00:01");
        AnswerBox(box, QMessageBox::Ok);
    });
    Start();
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Unable to open COM32\nNo serial device has the number COM32.");
    EXPECT_EQ(View()->OpenPortNumber(), 32u);
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), "Connected 0:00:01");
    RunFor(2000);
    EXPECT_EQ(View()->PortRetries(), 4) << "no retries while open";
    EXPECT_EQ(boxes.Texts().size(), 1u);
    DetachVirtualDevice(32);
    RunFor(50);

    // A box answered while the port stays closed: "Disconnected", and the
    // retries go on, silently.
    View()->Port().SetOpenFailureReported(false);
    View()->RestartPort();
    EXPECT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), "Disconnected");
    RunFor(2050);
    EXPECT_EQ(View()->PortRetries(), 6);
    EXPECT_EQ(boxes.Texts().size(), 2u) << "one box per streak of failures";
}

// A vanished device closes the port: the pane says it is gone and stops
// counting, the bytes that came with it are listed and logged, and the port
// is opened again once a second, resolving COM31 anew, until a device is
// back; its lines are listed and logged, and "Connected" counts from the
// reopen.
TEST_F(MonitorView, AVanishedDeviceIsOpenedAgainWhenItIsBack) {
    Store("LogFile", "1");
    MessageBoxScript boxes;
    Start();
    Receive("0R1,Dn=236D\r\n0R2,Ta=2");
    RunFor(2000);
    DetachVirtualDevice(kCom);
    RunFor(50);
    EXPECT_EQ(View()->OpenPortNumber(), 0u);
    EXPECT_FALSE(View()->Port().IsOpen());
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), "COM31 is gone: trying to open it again");
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(List().GetItemText(1, 2), "0R2,Ta=2") << "the line cut off by the vanish";

    RunFor(5000);  // gone: a retry a second, and nothing else
    EXPECT_EQ(View()->PortRetries(), 5);
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), "COM31 is gone: trying to open it again");
    EXPECT_TRUE(boxes.Shown().empty()) << "the pane tells it; the retries stay silent";

    device = LineDevice::Attach(kCom);
    RunFor(1000);
    EXPECT_EQ(View()->OpenPortNumber(), static_cast<unsigned>(kCom));
    RunFor(200);
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), "Connected 0:00:00");
    Receive("0R1,Dn=100D\r\n", 1000);
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), "Connected 0:00:01");
    ASSERT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(List().GetItemText(2, 2), "0R1,Dn=100D");
    EXPECT_EQ(DailyFile("20260105.txt"),
              "2026-01-05,09:00:00,0R1,Dn=236D\r\n2026-01-05,09:00:02,0R2,Ta=2\r\n"
              "2026-01-05,09:00:08,0R1,Dn=100D\r\n");
    FlushLogFiles();
    const std::string log = ReadFileBytes(View()->Port().GetLogPath());
    EXPECT_NE(log.find("Port vanished."), std::string::npos);
}

// OK in the connection dialog opens a closed port also when no setting
// changed; Cancel leaves it closed.
TEST_F(MonitorView, OkInTheConnectionDialogReopensAClosedPort) {
    Start();
    DetachVirtualDevice(kCom);
    RunFor(50);
    ASSERT_EQ(View()->OpenPortNumber(), 0u);
    device = LineDevice::Attach(kCom);
    for (const int button : {IDCANCEL, IDOK}) {
        RunCommandModal(ID_CONNECTION_SETUP, [&] {
            CDlgConnectionSetup* dlg = FindTopLevel<CDlgConnectionSetup>();
            ASSERT_NE(dlg, nullptr);
            ClickDlgItem(dlg, button);
        });
        EXPECT_EQ(View()->OpenPortNumber(), button == IDOK ? static_cast<unsigned>(kCom) : 0u) << button;
    }
    EXPECT_EQ(View()->PortRetries(), 0) << "opened by OK, not by a retry";
    Receive("back\r\n");
    EXPECT_EQ(List().GetItemText(0, 2), "back");
}

// The device gone, the retries of its port stay silent; a port that the
// user then picks in the connection dialog and that does not open is told
// (the port the dialog shows, with the device still gone).
TEST_F(MonitorView, APortPickedAfterTheDeviceVanishedThatDoesNotOpenGetsItsBox) {
    MessageBoxScript boxes;
    const std::string unable = "Unable to open COM" + std::to_string(kCom) + "\n";
    auto unableBoxes = [&] {
        int n = 0;
        for (const ShownBox& box : boxes.Shown()) n += box.text.rfind(unable, 0) == 0;
        return n;
    };
    Start();
    DetachVirtualDevice(kCom);
    RunFor(2050);
    ASSERT_EQ(View()->OpenPortNumber(), 0u);
    EXPECT_EQ(unableBoxes(), 0) << "the retries stay silent";
    RunCommandModal(ID_CONNECTION_SETUP, [&] {
        CDlgConnectionSetup* dlg = FindTopLevel<CDlgConnectionSetup>();
        ASSERT_NE(dlg, nullptr);
        ClickDlgItem(dlg, IDOK);
    });
    EXPECT_EQ(unableBoxes(), 1);
    RunFor(2050);
    EXPECT_EQ(unableBoxes(), 1) << "its retries stay silent again";
}

// A line without its LF when the port is reopened is a line of its own, not
// the start of the next device's first line.
TEST_F(MonitorView, AReopenEndsALineThatLacksItsLineEnd) {
    Store("LogFile", "1");
    Start();
    Receive("0R1,Dn=2");
    View()->RestartPort();
    Receive("0R2,Ta=21.3C\r\n");
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(List().GetItemText(0, 2), "0R1,Dn=2");
    EXPECT_EQ(List().GetItemText(1, 2), "0R2,Ta=21.3C");
    EXPECT_EQ(DailyFile("20260105.txt"), "2026-01-05,09:00:00,0R1,Dn=2\r\n2026-01-05,09:00:00,0R2,Ta=21.3C\r\n");
}

// The daily file on a disk that fills up: the failure is shown once, in a
// box that names the file and the reason. While the box stands, with nobody
// at it, the list goes on, no line is glued to another, and the kept lines
// are in the file as soon as there is room again. The disk full again while
// that box stands brings no second box over it; once it is answered, the
// failure that goes on is told in the next one.
TEST_F(MonitorView, AFullDiskIsShownOnceAndTheKeptLinesFollowWhenThereIsRoom) {
    Store("LogFile", "1");
    const std::string path = home.Path() + "/20260105.txt";
    int standing = 0, mostStanding = 0;
    MessageBoxWatch boxes([&](QMessageBox* box) {
        mostStanding = std::max(mostStanding, ++standing);
        if (boxes.Texts().size() == 1) {
            EXPECT_EQ(DailyFile("20260105.txt"), "2026-01-05,09:00:00,one\r\n");
            Receive("four\r\n", 300);
            EXPECT_EQ(List().GetItemCount(), 4);
            EndSimulatedDiskFull();
            Receive("five\r\n");
            EXPECT_EQ(DailyFile("20260105.txt"),
                      "2026-01-05,09:00:00,one\r\n2026-01-05,09:00:00,two\r\n2026-01-05,09:00:00,three\r\n"
                      "2026-01-05,09:00:00,four\r\n2026-01-05,09:00:00,five\r\n");
            SimulateDiskFull(path, 0);  // the next episode, while this box stands
            Receive("six\r\n", 300);
            Receive("seven\r\n", 300);
        }
        --standing;
        AnswerBox(box, QMessageBox::Ok);
    });
    Start();
    Receive("one\r\n");
    SimulateDiskFull(path, 12);  // part of the next line fits
    Receive("two\r\nthree\r\n");
    ProcessPending();
    const std::string failure = "Error writing log file '" + path +
                                "': No space left on device (errno=28).\nUp to 10000 received lines are kept and "
                                "written once the file can be written.";
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{failure});
    EXPECT_EQ(List().GetItemCount(), 7);
    Receive("eight\r\n");
    ProcessPending();
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{failure, failure})) << "told again after the answer";
    EXPECT_EQ(mostStanding, 1);
    EndSimulatedDiskFull();
    Receive("nine\r\n");
    // The rows' texts in order (their times follow the reader's spacing).
    std::istringstream rows(DailyFile("20260105.txt"));
    std::vector<std::string> texts;
    for (std::string row; std::getline(rows, row);) texts.push_back(row.substr(row.rfind(',') + 1));
    EXPECT_EQ(texts, (std::vector<std::string>{"one\r", "two\r", "three\r", "four\r", "five\r", "six\r", "seven\r",
                                               "eight\r", "nine\r"}));
}

// A working folder that takes no file (a monitor started in "/" by a
// launcher): the daily file goes to the user's data folder, which is made,
// and a box and the port log say once where the lines go.
TEST_F(MonitorView, TheDailyFileGoesToTheUsersDataFolderWhenTheWorkingFolderTakesNone) {
    Store("LogFile", "1");
    // Only the working folder takes no file of the ordinary user.
    for (const std::string& folder : {home.ConfigFolder() + "/KVR", home.LogFolder(), home.DataFolder()}) {
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0777);
    }
    ::chmod(GetProfileFilePath().c_str(), 0666);
    ::chmod(home.Path().c_str(), 0555);
    MessageBoxScript boxes;
    {
        UnprivilegedFileAccess asUser(home.Path());
        Start();
        Receive("one\r\n");
        RunFor(1000);
        Receive("two\r\n");
    }
    ::chmod(home.Path().c_str(), 0755);
    const std::string file = home.DataFolder() + "/KVR/20260105.txt";
    const std::string moved = "The daily file cannot be written in the working folder '" + home.Path() +
                              "': Permission denied (errno=13). Received lines are logged to '" + file + "'.";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, moved);
    EXPECT_EQ(ReadFileBytes(file), "2026-01-05,09:00:00,one\r\n2026-01-05,09:00:01,two\r\n");
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/20260105.txt"));
    FlushLogFiles();
    const std::string log = ReadFileBytes(home.LogFolder() + "/KVRMonitor-PortLog_1.txt");
    EXPECT_NE(log.find(moved), std::string::npos) << log;
    EXPECT_EQ(log.find(moved), log.rfind(moved)) << "said once";
}

// A port whose line refuses the settings (here a parity setting that gives
// no letter) does not count as open: no reader, "Disconnected", and one box
// that says which setting to mend.
TEST_F(MonitorView, APortThatRefusesItsLineSettingsStaysClosedAndSaysWhy) {
    Store("Parity", "Mark");
    MessageBoxScript boxes;
    Start();
    EXPECT_EQ(View()->OpenPortNumber(), 0u);
    EXPECT_FALSE(View()->Port().IsOpen());
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), "Disconnected");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Unable to configure COM31: bad parity in baud=115200 parity=  data=8 stop=1.");
    RunFor(2050);
    EXPECT_EQ(boxes.Shown().size(), 1u) << "one box per streak of failures";
    View()->RestartPort();
    EXPECT_EQ(boxes.Shown().size(), 2u) << "the port the user picks is told again";
    Receive("lost\r\n");
    EXPECT_EQ(List().GetItemCount(), 0);
}

// The list takes the view's width, so the window has no horizontal scroll
// bar, also when it is narrower than the form.
TEST_F(MonitorView, NoHorizontalScrollBar) {
    Start();
    Frame()->MoveWindow(0, 0, 300, 400);
    Flush();
    CRect client, window;
    View()->GetClientRect(&client);
    View()->GetWindowRect(&window);
    EXPECT_EQ(client.Height(), window.Height());
}

// At exit the view closes the port twice (its window's end and its
// destructor), and the port itself adds nothing.
TEST_F(MonitorView, ThePortLogSaysPortClosedTwiceAtExit) {
    Start();
    const std::string log = View()->Port().GetLogPath();
    app->m_pMainWnd->DestroyWindow();
    ProcessPending();
    const std::string text = ReadFileBytes(log);
    size_t closed = 0;
    for (size_t at = text.find("Port closed."); at != std::string::npos; at = text.find("Port closed.", at + 1)) ++closed;
    EXPECT_EQ(closed, 2u) << text;
    EXPECT_EQ(text.find("Logfile closed."), std::string::npos);
}

// The frame, the splash over it and the About box carry the program's icon,
// which the task bar and the window switcher show.
TEST_F(MonitorView, EveryTopLevelWindowCarriesTheProgramsIcon) {
    Start(true);
    const QImage icon = QIcon(QString::fromStdString(ResourcePath("ICON", 128))).pixmap(32).toImage();
    ASSERT_FALSE(icon.isNull());
    std::vector<std::string> windows;
    RunCommandModal(ID_APP_ABOUT, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            windows.push_back(w->metaObject()->className());
            EXPECT_EQ(w->windowIcon().pixmap(32).toImage(), icon) << windows.back();
        }
        Msg key;  // the first key closes the splash, the About box's OK the box
        key.message = WM_KEYDOWN;
        CSplashWnd::FilterAppMessage(&key);
        ClickDlgItem(FindTopLevel<CAboutDlg>(), IDOK);
    });
    EXPECT_GE(windows.size(), 3u) << "the frame, the splash and the About box";
}

// The splash shows for 3000 ms unless the command line turns it off; the
// About box shows the product, the version and the picture.
TEST_F(MonitorView, SplashAndAboutBox) {
    Start(true);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    SavePicture(CSplashWnd::Current(), "monitor-splash");
    RunFor(2900);
    EXPECT_NE(CSplashWnd::Current(), nullptr);
    RunFor(200);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);

    RunCommandModal(ID_APP_ABOUT, [&] {
        CAboutDlg* about = FindTopLevel<CAboutDlg>();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->GetDlgItemText(IDC_ABOUT_PRODUCT), "Norlume Online Monitor");
        EXPECT_EQ(about->GetDlgItemText(IDC_ABOUT_VERSION), "Version 2.3");
        SavePicture(about, "monitor-about");
        ClickDlgItem(about, IDOK);
    });
}

// Help > Help Topics and F1 in the window (its list has the focus) open the help.
TEST_F(MonitorView, HelpTopicsAndF1OpenTheHelpFile) {
    Start();
    const struct {
        const char* way;
        std::function<void()> ask;
    } ways[] = {
        {"Help Topics", [&] { Frame()->SendMessage(WM_COMMAND, ID_HELP_FINDER); }},
        {"F1 in the list", [&] { Key(&List(), VK_F1); ProcessPending(); }},
        {"F1 in the view", [&] { Key(View(), VK_F1); ProcessPending(); }},
    };
    for (const auto& w : ways) {
        HelpRecorder help;
        w.ask();
        ASSERT_EQ(help.Calls().size(), 1u) << w.way;
        EXPECT_EQ(help.Calls()[0].file, ".\\KVRMonitor.chm") << w.way;
        EXPECT_EQ(help.Calls()[0].page, "index.html") << w.way;  // the program's page
        EXPECT_TRUE(help.Calls()[0].exists) << w.way;
    }
}

TEST_F(MonitorView, NoSplashWhenTheCommandLineSaysSo) {
    Start(false);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

}  // namespace
