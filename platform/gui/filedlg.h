// File open and save dialogs with the class library's filter strings, and a
// folder chooser. Shown as Qt dialogs inside the platform's modal loop (so
// timers and sends from other threads go on), or answered by a
// FileDialogScript in tests.
//
// Filter strings: pairs of "name|patterns" separated by '|' and ended by
// "||" ("Profile Files (*.kvc)|*.kvc||"); patterns separated by ';'. What
// follows the "||" is ignored.
//
// Default extension: appended (with '.') to a chosen name that has no
// extension. When the given default extension is not a plain extension
// (it holds '|', '*', '(', '.' or a blank, as when a filter string is passed
// there), the extension of the first pattern of the filter is used instead.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

class CWnd;

struct FileFilter {
    std::string name;                   // "Profile Files (*.kvc)"
    std::vector<std::string> patterns;  // {"*.kvc"}
};
std::vector<FileFilter> ParseFileFilter(const std::string& filter);
// The extension to append to a name without one; "" for none.
std::string EffectiveDefaultExt(const std::string& defExt, const std::vector<FileFilter>& filters);

enum : DWORD {
    OFN_READONLY = 0x00000001,
    OFN_OVERWRITEPROMPT = 0x00000002,
    OFN_HIDEREADONLY = 0x00000004,
    OFN_PATHMUSTEXIST = 0x00000800,
    OFN_FILEMUSTEXIST = 0x00001000,
};

class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, const std::string& defExt = {}, const std::string& fileName = {},
                DWORD flags = 0, const std::string& filter = {}, CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;

    // IDOK with a chosen path, or IDCANCEL.
    virtual int DoModal();

    std::string GetPathName() const { return m_path; }   // full path
    std::string GetFileName() const;                     // name with extension
    std::string GetFileExt() const;                      // extension without '.'
    std::string GetFileTitle() const;                    // name without extension
    std::string GetFolderPath() const;

    // Caption of the dialog (the class library's m_ofn.lpstrTitle).
    std::string m_title;

private:
    bool m_open;
    std::string m_defExt;
    std::string m_initial;
    DWORD m_flags;
    std::vector<FileFilter> m_filters;
    std::string m_path;
    HWND m_parent;
};

// Folder chooser: the chosen folder, or nullopt after Cancel. The initial
// folder is selected when it exists.
std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title, const std::string& initialFolder);

// Test answers for the file and folder dialogs, in order. A dialog without a
// scripted answer is cancelled.
struct ShownFileDialog {
    enum Kind { Open, Save, Folder } kind = Open;
    std::string title;
    std::string initial;   // the initial file name or folder
    std::vector<FileFilter> filters;
    std::string defExt;    // effective default extension
};

class FileDialogScript {
public:
    FileDialogScript();
    ~FileDialogScript();
    FileDialogScript(const FileDialogScript&) = delete;
    FileDialogScript& operator=(const FileDialogScript&) = delete;

    void Answer(const std::string& path) { m_answers.push_back(path); }
    void Cancel() { m_answers.push_back(std::nullopt); }
    const std::vector<ShownFileDialog>& Shown() const { return m_shown; }

    std::optional<std::string> Take(ShownFileDialog shown);

private:
    std::deque<std::optional<std::string>> m_answers;
    std::vector<ShownFileDialog> m_shown;
};

}  // namespace plat
