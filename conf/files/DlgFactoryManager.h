// The factory manager (dialog 225): keeps a device's factory and calibration
// values in factory files named by its serial number. It reads the values
// that the engine holds since the connection into its grid, saves the grid
// as a file of the factory folder, loads a file into the grid and writes the
// grid back to the device, for example after a repair.
//
// The main view builds it on its stack without a parent, sets m_pEngine and
// runs DoModal with its polling paused and the engine's manager-open flag set.
// Its requests go under the owner tag "FACTMAN".
//
// Save reads the device's values into the grid before it writes them, so a
// file named by the device's serial number holds that device's values only.
//
// A write queues one request per factory group that has values, and keeps
// the groups not yet answered: the success box comes when the last of them
// has been answered in full, never earlier.
//
// A file that the reader refuses (too large, unreadable, no INI text) is
// not loaded: its box says why when it is selected, and Write to Device
// stays disabled for it. Write to Device checks the file and the grid's
// values first (FindFactoryWriteFault): a file with a value the device
// cannot take gets its box and sends nothing. Its questions are acted on as the link is when they are
// answered: a link lost meanwhile, or the unit on it changed, writes
// nothing, now or later, and the box of a cut write says so.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "conf/files/factory_rules.h"
#include "engine/KVComFile.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/flexgrid.h"

class CDlgFactoryManager : public plat::CDialog {
public:
    enum { IDD = 225 };
    enum : int {
        IDC_FILES_LABEL = 1813,
        IDC_FILES = 1818,
        IDC_SAVE = 1812,
        IDC_READ = 1814,
        IDC_WRITE = 1815,
        IDC_CHANGE_FOLDER = 1816,
        IDC_FILE_NAME = 1819,
        IDC_GRID = 1817,
    };
    explicit CDlgFactoryManager(plat::CWnd* parent);
    ~CDlgFactoryManager() override;

    KVComFile* m_pEngine = nullptr;

    // For tests.
    plat::CFlexGrid& Grid() { return m_grid; }
    const std::string& FactoryFolder() const { return m_folder; }
    bool IsWriting() const { return m_writing; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM w, plat::LPARAM l, plat::LRESULT* result) override;
    void OnDestroy() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;

private:
    // Grid and files.
    void BuildGrid();
    bool SaveFactoryFile(const std::string& path);
    void LoadFactoryFile();
    void ListFactoryFiles();
    std::string SelectedFileName() const;  // as on disk; "" when none is selected
    std::string SelectedPath() const;      // its path; "" when none is selected
    void SelectFile(const std::string& fileName);
    // Handlers.
    void OnSelChange();
    void OnSave();
    void OnReadFromDevice();
    void WriteFactoryData();
    void OnChangeFolder();
    void OnCommandDone(plat::WPARAM id);
    void OnDisconnected();
    void EnableFiveButtons(bool enable);
    // The selected file is the one that the reader refused when it was selected.
    bool IsSelectionRefused() const;
    // The link is up and has not been lost since linkLosses was taken.
    bool IsLinkKept(int linkLosses) const;
    void ReportWriteCut();
    void ShowLinkState();

    FactoryGrid Rules() { return {m_grid, m_pEngine->GetDictionary()}; }

    plat::CListBox m_list;
    plat::CFlexGrid m_grid;
    std::string m_folder;
    std::vector<std::string> m_files;   // the list's files as on disk, by item data
    std::set<std::string> m_unanswered;  // factory groups written and not yet answered
    std::string m_refusedPath;  // the file last selected, when the reader refused it
    bool m_writing = false;
    int m_linkLosses = 0;  // link losses seen since the opening
};
