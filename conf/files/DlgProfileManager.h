// The profile manager (dialog 160): lists the profile files (*.kvc) of one
// folder, shows the selected profile in the settings grid, edits it in place
// (every edit saved at once), saves it under a new name, deletes or clears
// it, and reads a profile from the device or writes it to the device.
//
// The main view builds it on its stack with itself as parent, sets m_pEngine,
// m_pProfile (the view's CKVProfile) and m_pTrace (the view's open profile
// trace, or nullptr), and runs DoModal with the engine's manager-open flag set.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "conf/files/file_rules.h"
#include "conf/files/profile_rules.h"
#include "controls/KVEditProfile.h"
#include "controls/NumEdit.h"
#include "controls/NumSpinCtrl.h"
#include "engine/KVComFile.h"
#include "engine/KVProfile.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/flexgrid.h"

class CDlgProfileManager : public plat::CDialog {
public:
    enum { IDD = 160 };
    // Controls of the template.
    enum : int {
        IDC_LST_PROFILE = 1359,
        IDC_SAVE_AS = 1368,
        IDC_DELETE = 1378,
        IDC_CLEAR = 1379,
        IDC_READ = 1374,
        IDC_WRITE = 1376,
        IDC_CHANGE_FOLDER = 1363,
        IDC_CAPTION = 1381,
        IDC_GRID = 1380,
        IDC_NUM_EDIT = 1002,
        IDC_SPIN = 1256,
        IDC_COMBO = 1122,
        IDC_TEXT_EDIT = 1849,
        IDT_OWNER_POLL = 12,
    };
    // Posted to itself: report a write that a lost link cut.
    static constexpr plat::UINT WM_REPORT_WRITE_CUT = plat::WM_APP + 1;
    // Posted to itself: report the refused profile that it opened on.
    static constexpr plat::UINT WM_REPORT_REFUSED = plat::WM_APP + 2;
    explicit CDlgProfileManager(plat::CWnd* parent);
    ~CDlgProfileManager() override;

    KVComFile* m_pEngine = nullptr;
    CKVProfile* m_pProfile = nullptr;
    std::ostream* m_pTrace = nullptr;

    // For tests: the grid and the state the handlers keep.
    plat::CFlexGrid& Grid() { return m_grid; }
    const std::string& CurrentFolder() const { return m_folder; }
    double RawRainLimit() const { return m_rawRain; }
    double RawHailLimit() const { return m_rawHail; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM w, plat::LPARAM l, plat::LRESULT* result) override;
    void OnTimer(plat::UINT_PTR id) override;
    void OnDestroy() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;
    // Escape in an open cell editor drops the edit (DropOpenEditor) instead
    // of closing the manager.
    plat::BOOL PreTranslateMessage(plat::Msg* msg) override;

private:
    // Window.
    void LogTrace(const std::string& text);
    void InitDirectory();
    void OnSelchangeLstProfile();
    void OnChangeFolder();
    void OnSaveAs();
    void OnDelete();
    void OnClear();
    void UpdateDefaultProfile();
    std::string SelectedName() const;
    void EnableDeviceButtons(bool writeSaveDelete);
    // The selected profile is the file that the reader refused when it was
    // selected: it is not loaded, edited or written to the device.
    bool IsSelectionRefused() const;
    void ReportRefusedFile();
    // Files.
    void ReadSettings();
    bool SaveCurrent();
    void SaveEdit();
    bool SaveFile(const std::string& path, bool deviceSource);
    // The selected profile's file under its name on disk; "" when none is selected.
    std::string SelectedPath() const;
    std::string PathOfEntry(int index) const;
    const ListedFile* FileOfEntry(int index) const;  // nullptr for no entry
    // Grid editing.
    void OnSelChangeFlexgridProf();
    void OnScrollFlexgridProf();
    void OnMouseDownFlexgridProf();
    void OnKillfocusComboFlex();
    void OnKillfocusEditFlex();
    void OnKillfocusEditFieldFlex();
    plat::LRESULT OnEditChange(plat::WPARAM which);
    void HideEditors();
    void CommitOpenEditor();  // the open editor's text into its cell and the file
    // The editor that a key went to goes without committing: its cell and
    // the file keep their value. False when the key went to no open editor.
    bool DropOpenEditor(plat::CWnd* keyTarget);
    void PlaceWindow(plat::CWnd& wnd, int x, int y, int w, int h);
    // Device.
    void OnRead();
    void OnWrite();
    void OnCommandDone(plat::WPARAM id);
    void OnCommandFailed(plat::WPARAM id);
    void OnDisconnected();
    void ReportWriteCut();
    void OnConnected();
    void EnableSevenButtons(bool enable);

    ProfileGrid Rules();
    void TakeLimits(const ProfileGrid& g);

    plat::CWnd* m_parentView;
    plat::CListBox m_list;
    plat::CFlexGrid m_grid;
    CNumEdit m_numEdit;
    CNumSpinCtrl m_spin;
    CKVProfileCombo m_combo;
    CKVEditProfile m_textEdit;

    std::string m_folder;
    std::vector<ListedFile> m_files;  // the listed files; the list's item data indexes it
    bool m_analog = false;
    int m_profileLoaded = 0;
    std::string m_refusedPath;  // the profile last selected, when the reader refused it
    std::string m_refusalBox;   // the box that says why, while it waits for the window to show
    double m_rawRain = 0;
    double m_rawHail = 0;
    // Editing.
    int m_mouseDown = 0;
    int m_comboPending = 0;
    int m_numberPending = 0;
    int m_textPending = 0;
    int m_editorRow = 0;
    bool m_droppingEdit = false;  // the editors' leaving commits nothing meanwhile
    bool m_numberValid = false;  // the numeric editor holds the editor row's value
    std::vector<std::string> m_comboEntries;  // the choice list's entries
    int m_comboShown = -1;  // the entry that showed the cell's value when the list was placed
    bool m_reportingFailedSave = false;  // a failed save's box is up
    // Writing.
    int m_writeInProgress = 0;
    int m_outstanding = 0;
    int m_linkSent = 0;
    std::string m_lastCounted;
    plat::UINT_PTR m_writeTimer = 0;
    std::string m_deviceM, m_deviceC, m_deviceA;
    std::string m_profileM, m_profileC, m_profileA;
};
