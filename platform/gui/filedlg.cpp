/*
 * Asks for a file or folder path and takes the chosen path apart. DoModal and BrowseForFolder hand
 * their request to the registered FileDialogScript if there is one; otherwise they run a Qt dialog
 * through OwnedFileDialog, or cancel when no QApplication exists. The filter string is parsed on
 * construction, as both the dialog and the default extension draw on it. The name getters work
 * from m_path, which stays empty until a DoModal returns IDOK.
 */
#include "platform/gui/filedlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "platform/gui/bridge.h"
#include "platform/message.h"
#include "platform/text.h"
#include "platform/wnd.h"

namespace plat {

namespace {

// Not owned: a script enters itself here on construction and takes itself out on destruction. Null
// means that real dialogs are shown.
FileDialogScript* g_script = nullptr;

// Empty parts are kept, so "a||" gives "a", "" and "". ParseFileFilter needs them to recognise the
// end of the list.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool HasExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // The dot must lie in the last path component and not be its first character: "/a/c.d" has an
    // extension, while "/a.d/c" and "/a/.c" have none.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// A Qt file dialog on the heap: its owner's window may go while it stands
// (a timer's handler closes it) and take the dialog with it, so it is
// deleted here only while it is still there.
class OwnedFileDialog {
public:
    OwnedFileDialog(QWidget* parent, const QString& title) : m_dialog(new QFileDialog(parent, title)) {}
    ~OwnedFileDialog() { delete m_dialog.data(); }
    OwnedFileDialog(const OwnedFileDialog&) = delete;
    OwnedFileDialog& operator=(const OwnedFileDialog&) = delete;
    QFileDialog* operator->() const { return m_dialog; }

    // Shows it modal to its owner and waits in the platform's modal loop;
    // the first path chosen, or none.
    std::optional<std::string> Run() {
        m_dialog->setModal(true);
        // The call to open returns at once, so the loop below does the waiting. Its condition
        // tests the pointer first, because the dialog may be destroyed while the loop runs; the
        // same test is needed again before the result is read.
        m_dialog->open();
        RunModalLoop([&] { return m_dialog && m_dialog->isVisible(); });
        if (!m_dialog || m_dialog->result() != QDialog::Accepted || m_dialog->selectedFiles().isEmpty())
            return std::nullopt;
        return PathFromQ(m_dialog->selectedFiles().first());
    }

private:
    QPointer<QFileDialog> m_dialog;
};

}  // namespace

std::vector<FileFilter> ParseFileFilter(const std::string& filter) {
    std::vector<FileFilter> filters;
    const std::vector<std::string> parts = Split(filter, '|');
    // Names sit at even places and their patterns after them. "A|*.a;*.b||" splits into "A",
    // "*.a;*.b", "" and "": the first pair gives one filter with two patterns, and the empty name
    // at place 2 ends the loop. A last name without patterns is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;  // "||" ends the list
        FileFilter f{parts[i], {}};
        for (const std::string& p : Split(parts[i + 1], ';')) {
            const std::string pattern = Trim(p);
            if (!pattern.empty()) f.patterns.push_back(pattern);
        }
        filters.push_back(std::move(f));
    }
    return filters;
}

std::string EffectiveDefaultExt(const std::string& defExt, const std::vector<FileFilter>& filters) {
    // An empty extension passes this test too and is returned as it is, so nothing gets appended
    // later.
    if (defExt.find_first_of("|*(. ") == std::string::npos) return defExt;
    for (const FileFilter& f : filters)
        for (const std::string& p : f.patterns) {
            const size_t dot = p.find_last_of('.');
            if (dot == std::string::npos) continue;
            const std::string ext = p.substr(dot + 1);
            // Wildcard extensions are passed over: for the patterns "*.*" and "*.kvc" the first
            // yields "*" and is skipped, and the result is "kvc".
            if (!ext.empty() && ext.find_first_of("*?") == std::string::npos) return ext;
        }
    return {};
}

CFileDialog::CFileDialog(BOOL openFileDialog, const std::string& defExt, const std::string& fileName, DWORD flags,
                         const std::string& filter, CWnd* parent)
    : m_open(openFileDialog != FALSE),
      m_initial(fileName),
      m_flags(flags),
      m_filters(ParseFileFilter(filter)),
      m_parent(parent ? parent->m_hWnd : HWND_NONE) {
    // Set in the body because m_defExt is declared before m_filters: in the initialiser list it
    // would be computed from filters not yet constructed.
    m_defExt = EffectiveDefaultExt(defExt, m_filters);
}

int CFileDialog::DoModal() {
    std::optional<std::string> chosen;
    if (g_script) {
        chosen = g_script->Take(
            ShownFileDialog{m_open ? ShownFileDialog::Open : ShownFileDialog::Save, m_title, m_initial, m_filters, m_defExt});
    } else {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return IDCANCEL;
        OwnedFileDialog dialog(ModalOwnerWidget(m_parent), ToQ(m_title));
        dialog->setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog->setFileMode(m_open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!m_open && !(m_flags & OFN_OVERWRITEPROMPT)) dialog->setOption(QFileDialog::DontConfirmOverwrite);
        QStringList names;
        for (const FileFilter& f : m_filters) {
            // Qt reads the patterns from the brackets at the end and wants blanks between them, so
            // the name's own bracket is cut off and rebuilt: "Data (*.a;*.b)" becomes "Data (*.a
            // *.b)".
            std::string name = f.name;
            const size_t paren = name.rfind('(');
            if (paren != std::string::npos) name = Trim(name.substr(0, paren));
            std::string patterns;
            for (const std::string& p : f.patterns) patterns += (patterns.empty() ? "" : " ") + p;
            names << ToQ(name + " (" + patterns + ")");
        }
        if (!names.isEmpty()) dialog->setNameFilters(names);
        if (!m_defExt.empty()) dialog->setDefaultSuffix(ToQ(m_defExt));
        if (!m_initial.empty()) {
            const QFileInfo info(PathToQ(m_initial));
            // An existing folder only sets where the dialog starts. Anything else is taken as a
            // file name, which need not exist: its folder is opened and the name filled in.
            if (info.isDir()) dialog->setDirectory(info.absoluteFilePath());
            else {
                dialog->setDirectory(info.absolutePath());
                dialog->selectFile(info.fileName());
            }
        }
        chosen = dialog.Run();
    }
    // A cancel returns before m_path is touched, so the path of an earlier successful call
    // remains.
    if (!chosen || chosen->empty()) return IDCANCEL;
    m_path = *chosen;
    // Scripted answers have not been through Qt's default suffix, so the extension is added here
    // as well. Names chosen for opening stay as they are.
    if (!m_open && !m_defExt.empty() && !HasExtension(m_path)) m_path += "." + m_defExt;
    return IDOK;
}

std::string CFileDialog::GetFileName() const {
    const size_t slash = m_path.find_last_of('/');
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

std::string CFileDialog::GetFileExt() const {
    const std::string name = GetFileName();
    // Searching the bare name keeps dots in folder names out. For "/a.d/x.tar.gz" the extension is
    // "gz" and GetFileTitle gives "x.tar".
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileDialog::GetFileTitle() const {
    const std::string name = GetFileName();
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CFileDialog::GetFolderPath() const {
    const size_t slash = m_path.find_last_of('/');
    return slash == std::string::npos ? std::string() : m_path.substr(0, slash);
}

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title, const std::string& initialFolder) {
    if (g_script) return g_script->Take(ShownFileDialog{ShownFileDialog::Folder, title, initialFolder, {}, {}});
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;
    OwnedFileDialog dialog(ModalOwnerWidget(owner), ToQ(title));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // A folder that does not exist is ignored, and the dialog starts where Qt chooses.
    if (!initialFolder.empty() && QFileInfo(PathToQ(initialFolder)).isDir())
        dialog->setDirectory(PathToQ(initialFolder));
    return dialog.Run();
}

FileDialogScript::FileDialogScript() { g_script = this; }
FileDialogScript::~FileDialogScript() {
    // A newer script may have taken the place since, and the end of an older one must not unhook
    // it.
    if (g_script == this) g_script = nullptr;
}

std::optional<std::string> FileDialogScript::Take(ShownFileDialog shown) {
    // Let sends from other threads through, as a shown dialog would.
    HandleSentMessages();
    // The request is recorded before the answer is looked up, so Shown also lists dialogs that
    // were cancelled or had no answer left.
    m_shown.push_back(std::move(shown));
    if (m_answers.empty()) return std::nullopt;
    std::optional<std::string> answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

}  // namespace plat
