// Every dialog of both programs as the platform lays it out from its
// template: the text of each check box and radio button fits beside its mark,
// and the text of each one-line label fits its width, so that none loses its
// last letters in the font the dialogs are shown in; each of them has a
// line's height inside its frame, and no control reaches past the window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/resource.h"
#include "platform/wnd.h"
#include "tests/platform/gui/guitest.h"

namespace {

using namespace plat;

// The room for the text of a check box or radio button, as its style draws it.
int TextRoom(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    return button->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                           &option, button).width();
}

// "<program> <dialog>/<control> \"text\": ..." for each text that does not fit and each control
// past the window's edge.
std::vector<std::string> TextsCutIn(const std::string& program, int dialogId) {
    std::vector<std::string> cut;
    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, CRect(0, 0, 1200, 900), nullptr, 0);
    CWnd dialog;
    if (!dialog.CreateDlg(dialogId, &host)) {
        cut.push_back(program + " " + std::to_string(dialogId) + ": not built");
        return cut;
    }
    for (CWnd* control : dialog.GetChildren()) {
        QWidget* widget = control->GetWidget();
        const std::string name = program + " " + std::to_string(dialogId) + "/" + std::to_string(control->GetDlgCtrlID()) +
                                 " \"" + control->GetWindowText() + "\"";
        if (!dialog.GetWidget()->rect().contains(widget->geometry())) cut.push_back(name + ": reaches past the window's edge");
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (button && !qobject_cast<QCheckBox*>(widget) && !qobject_cast<QRadioButton*>(widget)) button = nullptr;
        auto* label = qobject_cast<QLabel*>(widget);
        const DWORD type = control->GetStyle() & SS_TYPEMASK;
        if (label && !(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_LEFTNOWORDWRAP)) label = nullptr;
        if (!button && !label) continue;
        int needed = 0, room = 0;
        if (button) {
            needed = button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&'));
            room = TextRoom(button);
        } else if (!label->wordWrap() && label->textFormat() != Qt::RichText) {
            needed = label->fontMetrics().horizontalAdvance(QString(label->text()).remove('&'));
            room = label->contentsRect().width();
        }
        if (needed > 0 && needed > room)
            cut.push_back(name + ": needs " + std::to_string(needed) + ", has " + std::to_string(room));
        // A line of text, also one that the program puts in later (a value
        // that a sunken label shows), stands whole inside the control's frame.
        const int line = widget->fontMetrics().height(), height = widget->contentsRect().height();
        if (height < line)
            cut.push_back(name + ": a line needs " + std::to_string(line) + " pixels high, has " + std::to_string(height));
    }
    dialog.DestroyWindow();
    host.DestroyWindow();
    return cut;
}

class DialogTexts : public test::GuiTest {};

TEST_F(DialogTexts, FitTheirControls) {
    std::vector<std::string> cut;
    for (const std::string program : {"conf", "monitor"}) {
        SetResourceProgram(program);
        const QString folder = QString(":/res/%1/DIALOG").arg(QString::fromStdString(program));
        const QStringList dialogs = QDir(folder).entryList(QDir::Files);
        ASSERT_FALSE(dialogs.empty()) << program;
        for (const QString& file : dialogs)
            for (const std::string& c : TextsCutIn(program, QFileInfo(file).completeBaseName().toInt())) cut.push_back(c);
    }
    EXPECT_EQ(cut, std::vector<std::string>{});
}

}  // namespace
