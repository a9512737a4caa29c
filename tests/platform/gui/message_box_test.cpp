// Message boxes as the display shows them: their text as it stands, and
// their place before and after the main window shows.
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <gtest/gtest.h>

#include <string>

#include "guitest.h"
#include "platform/msgbox.h"

using namespace plat;
using namespace plat::test;

namespace {

class MessageBoxes : public GuiTest {
protected:
    CWnd main;
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480), nullptr, 0));
        AfxSetMainWnd(&main);
    }
    void TearDown() override {
        AfxSetMainWnd(nullptr);
        main.DestroyWindow();
        GuiTest::TearDown();
    }
    // The box's frame while it stands.
    QRect BoxPlace(const std::string& text) {
        QRect place;
        MessageBoxWatch watch([&](QMessageBox* box) {
            Flush();
            place = box->frameGeometry();
            AnswerBox(box, QMessageBox::Ok);
        });
        MessageBox(HWND_NONE, text, "Caption", MB_OK);
        return place;
    }
};

// A name from outside (a file's) that reads as markup shows as it is typed,
// and the text's line breaks stay.
TEST_F(MessageBoxes, ShowTheirTextAsItStands) {
    const std::string text = "The profile file /home/u/<u>x.kvc cannot be loaded.\nNothing of it <b>x</b> is written.";
    std::string shown;
    Qt::TextFormat format = Qt::AutoText;
    MessageBoxWatch watch([&](QMessageBox* box) {
        const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        shown = label->text().toStdString();
        format = label->textFormat();
        AnswerBox(box, QMessageBox::Ok);
    });
    MessageBox(HWND_NONE, text, "Caption", MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(format, Qt::PlainText);
}

// Before the main window shows (a box at the start: before the main window
// is made, or made but not shown yet) a box stands in the middle of the
// screen; afterwards over the main window.
TEST_F(MessageBoxes, StandInTheMiddleOfTheScreenBeforeTheMainWindowShows) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    AfxSetMainWnd(nullptr);
    const QRect noMain = BoxPlace("The settings file is ignored.");
    EXPECT_LE((noMain.center() - work.center()).manhattanLength(), 2) << "no main window yet: centred on the screen";
    AfxSetMainWnd(&main);
    const QRect before = BoxPlace("Unable to open COM9");
    EXPECT_LE((before.center() - work.center()).manhattanLength(), 2) << "the main window not shown: centred on the screen";

    main.MoveWindow(work.right() - 500, work.bottom() - 400, 480, 380, FALSE);
    main.ShowWindow(SW_SHOW);
    Flush();
    const QRect over = BoxPlace("Unable to open COM9");
    EXPECT_TRUE(main.GetWidget()->frameGeometry().contains(over.center())) << "over the main window";
}

}  // namespace
