// Names of files and folders between our windows and Qt: a title, a label, a
// list and a field show a path as the system spells it, and a field, a list
// and the file and folder choosers give it back byte for byte.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "guitest.h"
#include "platform/gui/filedlg.h"
#include "platform/text.h"
#include "tests/support/file_names.h"

using namespace plat;
using namespace plat::test;

namespace {

class PathsInWindows : public GuiTest {};

// What Qt shows of a path: its UTF-8, bytes that are not UTF-8 as U+FFFD.
QString Shown(const std::string& path) { return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())); }

TEST_F(PathsInWindows, TitlesLabelsListsAndFieldsShowThePathAndGiveItBack) {
    CDialog dlg(100);
    RunModal(dlg, [&] {
        auto* list = static_cast<CListBox*>(dlg.GetDlgItem(1019));
        CWnd* edit = dlg.GetDlgItem(1002);
        CWnd* label = dlg.GetDlgItem(1018);
        for (const FileName& n : FileNames()) {
            SCOPED_TRACE(n.what);
            const std::string path = "/home/u/" + n.bytes;
            dlg.SetWindowText("Profile Manager - " + ShownPath(path));
            EXPECT_EQ(dlg.GetWidget()->windowTitle(), "Profile Manager - " + Shown(path));
            EXPECT_EQ(dlg.GetWindowText(), "Profile Manager - " + ShownPath(path));

            // A label reads '&' as a mnemonic, but not in a name.
            label->SetWindowText("Profile " + ShownPath(n.bytes + " R&D") + " &settings:");
            EXPECT_EQ(qobject_cast<QLabel*>(label->GetWidget())->text(), "Profile " + Shown(n.bytes) + " R&D settings:");

            list->ResetContent();
            list->AddString(ShownPath(n.bytes));
            EXPECT_EQ(qobject_cast<QListWidget*>(list->GetWidget())->item(0)->text(), Shown(n.bytes));
            EXPECT_EQ(list->GetText(0), ShownPath(n.bytes));
            EXPECT_EQ(list->FindStringExact(-1, ShownPath(n.bytes)), 0);

            edit->SetWindowText(ShownPath(path));
            EXPECT_EQ(qobject_cast<QLineEdit*>(edit->GetWidget())->text(), Shown(path));
            EXPECT_EQ(edit->GetWindowPath(), path);
            if (!n.utf8) continue;  // no keyboard types bytes that are not UTF-8
            edit->SetWindowText("");
            TypeUtf8(edit, path);
            EXPECT_EQ(edit->GetWindowPath(), path);
        }
    });
}

// The Qt file and folder dialogs start in a folder of that name and give the
// chosen or typed name back in the system's bytes. (Qt shows a name that is
// not UTF-8 with U+FFFD and cannot open it; it is not offered here.)
TEST_F(PathsInWindows, FileAndFolderChoosersKeepTheBytesOfTheName) {
    char root[] = "/tmp/kvr-choosers-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    // Chooses in the Qt dialog that stands once it shows the folder; otherwise
    // (a fault) cancels it, so that the test goes on.
    const auto chooseIn = [](const std::string& folder, const std::function<void(QFileDialog&)>& choose) {
        Flush();
        auto* qt = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(qt, nullptr);
        const bool there = qt->directory().absolutePath() == Shown(folder);
        EXPECT_TRUE(there) << qt->directory().absolutePath().toStdString();
        if (there) choose(*qt);
        QMetaObject::invokeMethod(qt, there ? "accept" : "reject");  // the dialog's button
    };
    for (const FileName& n : FileNames()) {
        if (!n.utf8) continue;
        SCOPED_TRACE(n.what);
        const std::string folder = std::string(root) + "/" + n.bytes;
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/" + n.bytes + ".kvc";
        std::ofstream(file) << "[File source]\n";

        std::optional<std::string> chosenFolder;
        RunModal([&] { chosenFolder = BrowseForFolder(HWND_NONE, "Change profile folder", folder); return 0; },
                 [&] { chooseIn(folder, [](QFileDialog&) {}); });
        EXPECT_EQ(chosenFolder, folder);

        CFileDialog open(TRUE, {}, file, 0, "KV Profile files (*.kvc)|*.kvc||");
        RunModal([&] { return open.DoModal(); }, [&] {
            chooseIn(folder, [&](QFileDialog& qt) { EXPECT_EQ(qt.selectedFiles(), QStringList{Shown(file)}); });
        });
        EXPECT_EQ(open.GetPathName(), file);

        // Save As with a new name typed: the default extension is added.
        CFileDialog save(FALSE, "kvc", file, 0, "KV Profile files (*.kvc)|*.kvc||");
        RunModal([&] { return save.DoModal(); }, [&] {
            chooseIn(folder, [&](QFileDialog& qt) {
                auto* name = qt.findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(name, nullptr);
                name->setText(Shown(n.bytes + " 2"));
            });
        });
        EXPECT_EQ(save.GetPathName(), folder + "/" + n.bytes + " 2.kvc");
    }
    std::filesystem::remove_all(root);
}

}  // namespace
