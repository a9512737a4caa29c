/*
 * Connects the list of profile files, the settings grid and the engine to one another.
 * InitDirectory fills the list and m_files together, each entry's item data indexes m_files, and
 * loading, saving and deleting find their file through that index. The file functions work on a
 * ProfileGrid that Rules() builds for the call, and TakeLimits brings its rain and hail limits
 * back into the dialog. OnWndMsg routes engine messages, clicks and the editors' focus losses to
 * the handlers. OnDestroy stores the selection in m_pProfile, from which the next OnInitDialog
 * restores it.
 */
#include "conf/files/DlgProfileManager.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "conf/KVHeronAppSettings.h"
#include "conf/view/KVHeronView.h"
#include "conf/files/file_rules.h"
#include "conf/files/grid_rules.h"
#include "controls/KVMessages.h"
#include "engine/OutMessage.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/gui/filedlg.h"
#include "platform/gui/help.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "platform/text.h"

using namespace plat;

namespace {

// The tag of this window's requests: OnDestroy cancels under the same tag that OnInitDialog queued
// with, so the two must stay equal.
constexpr const char* kOwner = "PROFMAN";
constexpr const char* kFolderValue = "DefaultFileFolder";
constexpr const char* kMainTitle = "Norlume Configuration Tool - ";
constexpr const char* kProfileExtension = ".kvc";

// With the error code a path that cannot be examined counts as absent instead of throwing; a
// folder of that name also gives false.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

CDlgProfileManager::CDlgProfileManager(CWnd* parent) : CDialog(IDD, parent), m_parentView(parent) {
    // With a parent of another kind, or none, the cast gives nullptr, m_analog stays false and the
    // grid gets the plain row count.
    if (auto* view = dynamic_cast<CKVHeronView*>(parent)) m_analog = view->IsAnalogSupported();
}

CDlgProfileManager::~CDlgProfileManager() = default;

void CDlgProfileManager::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LST_PROFILE, m_list);
    DDX_Control(dx, IDC_GRID, m_grid);
    DDX_Control(dx, IDC_NUM_EDIT, m_numEdit);
    DDX_Control(dx, IDC_SPIN, m_spin);
    DDX_Control(dx, IDC_COMBO, m_combo);
    DDX_Control(dx, IDC_TEXT_EDIT, m_textEdit);
}

void CDlgProfileManager::LogTrace(const std::string& text) {
    if (!m_pTrace) return;
    // The fields are padded to a fixed width, so 9:05:03 and 7 ms is written as "09:05:03:007  |
    // ".
    const LocalTime t = GetLocalTime();
    *m_pTrace << Format("%02d:%02d:%02d:%03d  | ", t.hour, t.minute, t.second, t.millisecond) << text << "\n";
    // The newline alone does not flush; flushing here hands each line on before the traced step
    // goes further.
    m_pTrace->flush();
}

// The limits go in with their present values. A caller that lets a file function change them must
// call TakeLimits afterwards, as ReadSettings and SaveFile do, or the next Rules() starts from the
// old ones.
ProfileGrid CDlgProfileManager::Rules() {
    ProfileGrid g{m_grid, m_pEngine->GetDictionary(), m_analog, m_rawRain, m_rawHail,
                  [this](const std::string& text) { LogTrace(text); }};
    return g;
}

void CDlgProfileManager::TakeLimits(const ProfileGrid& g) {
    m_rawRain = g.rawRainLimit;
    m_rawHail = g.rawHailLimit;
}

BOOL CDlgProfileManager::OnInitDialog() {
    LogTrace("OnInitDialog started.");
    m_profileLoaded = 0;
    CDialog::OnInitDialog();
    // m_analog was settled in the constructor, so the row count is right before ReadXML and any
    // profile use the grid.
    m_grid.SetRows(m_analog ? kProfileRowsAnalog : kProfileRowsPlain);

    // The stored folder is only the first choice: an empty setting gives way to the documents
    // folder, and a folder held by m_pProfile replaces either one further down.
    m_folder = GetProfileString(kSettingsSection, kFolderValue, "");
    if (m_folder.empty()) m_folder = GetDocumentsFolder();
    const std::string title = "Profile Manager - " + ShownPath(m_folder);
    InitDirectory();
    SetWindowText(title);

    m_spin.SetBuddy(&m_numEdit);
    m_spin.SetRange(1.0, 3600.0);
    m_spin.SetStep(1.0);

    m_grid.onSelChange = [this] { OnSelChangeFlexgridProf(); };
    m_grid.onScroll = [this] { OnScrollFlexgridProf(); };
    m_grid.onMouseDown = [this](short, short, long, long) { OnMouseDownFlexgridProf(); };
    m_grid.SetColWidth(0, 2000);
    m_grid.SetColWidth(1, 2050);
    m_grid.SetColAlignment(0, 0);
    m_grid.SetColAlignment(1, 0);
    m_grid.Refresh();
    m_grid.SetRedraw(TRUE);
    ProfileGrid g = Rules();
    ReadXML(g);

    const bool connected = m_pEngine->IsConnected() != 0;
    // Nothing is selected yet, so Write is off with or without a link. With a link, Save As and
    // Delete wait as well, until OnSelchangeLstProfile enables them; without one, Read is off
    // instead.
    GetDlgItem(IDC_WRITE)->EnableWindow(FALSE);
    if (connected) {
        GetDlgItem(IDC_SAVE_AS)->EnableWindow(FALSE);
        GetDlgItem(IDC_DELETE)->EnableWindow(FALSE);
    } else {
        GetDlgItem(IDC_READ)->EnableWindow(FALSE);
    }
    m_pEngine->GetQueue().AddMessage(kOwner, m_hWnd, 1, OMK_OWNER, 0, "DO");

    if (m_pProfile && !m_pProfile->GetProfileFolder().empty()) {
        m_folder = m_pProfile->GetProfileFolder();
        // The entries and m_files belong to the former folder, so both are built again before the
        // profile is looked up by name.
        InitDirectory();
    }
    if (m_pProfile && !m_pProfile->GetProfileName().empty()) {
        // Selecting from code sends no LBN_SELCHANGE, so the handler that loads the profile is
        // called directly.
        if (m_list.SelectString(-1, ShownPath(m_pProfile->GetProfileName())) >= 0) OnSelchangeLstProfile();
    }
    LogTrace("OnInitDialog ended.");
    return TRUE;
}

// Emptying the list also drops its selection; a caller that wants to keep it must note the path
// before and select it again after, as OnSaveAs does.
void CDlgProfileManager::InitDirectory() {
    LogTrace("InitDirectory started.");
    m_list.ResetContent();
    m_files.clear();
    for (const ListedFile& file : ListFilesByExtension(m_folder, kProfileExtension)) {
        // The size is taken before the push, so the first file gets 0, the second 1. The index
        // travels with the entry, so it stays right wherever the list places the entry or when
        // another one is deleted.
        m_list.SetItemData(m_list.AddString(ShownPath(file.name)), m_files.size());
        m_files.push_back(file);
    }
    LogTrace("InitDirectory ended.");
}

// An index of -1, which the list gives for no selection, yields nullptr here, and the callers turn
// that into an empty string. The pointer goes into m_files and holds only until the next
// InitDirectory.
const ListedFile* CDlgProfileManager::FileOfEntry(int index) const {
    if (index < 0 || index >= m_list.GetCount()) return nullptr;
    const size_t file = m_list.GetItemData(index);
    return file < m_files.size() ? &m_files[file] : nullptr;
}

std::string CDlgProfileManager::SelectedName() const {
    const ListedFile* file = FileOfEntry(m_list.GetCurSel());
    return file ? file->name : std::string();
}

std::string CDlgProfileManager::PathOfEntry(int index) const {
    const ListedFile* file = FileOfEntry(index);
    return file ? PathInFolder(m_folder, file->fileName) : std::string();
}

std::string CDlgProfileManager::SelectedPath() const { return PathOfEntry(m_list.GetCurSel()); }

// A file that the reader refuses (too large, unreadable, no INI text) would
// show as an empty grid, and Write to Device would send the device its own
// values: it is not loaded, its box says why, and it stays selected for
// Delete. Selected as the window opens, its box comes once the window shows.
void CDlgProfileManager::OnSelchangeLstProfile() {
    LogTrace("OnSelchangeLstProfile started.");
    const std::string name = SelectedName();
    std::optional<FileValueFault> refused;
    if (m_list.GetCurSel() >= 0) {
        SetDlgItemText(IDC_CAPTION, Format("Profile %s &settings:", ShownPath(name).c_str()));
        LogTrace("EmptyFlexgridRight started.");
        // The old values go before the file is examined, so a refused file leaves an empty column
        // and not the values of the profile shown before.
        EmptyValueColumn(m_grid);
        LogTrace("EmptyFlexgridRight ended.");
        const std::string path = SelectedPath();
        refused = FindRefusedFile(path);
        // Set before the buttons are enabled, because EnableDeviceButtons asks IsSelectionRefused
        // whether Write may be on. A file that is accepted clears the mark of an earlier one.
        m_refusedPath = refused ? path : std::string();
        if (refused) m_rawRain = m_rawHail = 0;  // as a file without limits
        else ReadSettings();
        if (m_pEngine->IsConnected()) EnableDeviceButtons(true);
        m_profileLoaded = refused ? 0 : 1;
    }
    LogTrace("OnSelchangeLstProfile ended.");
    if (!refused) return;
    // The text is kept in a member because the posted message carries none; ReportRefusedFile
    // picks it up in either case.
    m_refusalBox = ProfileLoadFaultText(SelectedPath(), *refused);
    if (IsWindowVisible()) ReportRefusedFile();
    else PostMessage(WM_REPORT_REFUSED);
}

void CDlgProfileManager::ReportRefusedFile() {
    // The text is taken out before the box opens. Messages still run while the box is up, and a
    // second call then finds an empty string and shows nothing.
    const std::string text = std::exchange(m_refusalBox, {});
    if (!text.empty()) AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// The mark is a path, not a flag, so it lapses by itself when another entry or none is selected:
// an empty SelectedPath never equals a non-empty mark.
bool CDlgProfileManager::IsSelectionRefused() const {
    return !m_refusedPath.empty() && SelectedPath() == m_refusedPath;
}

// A refused file keeps only Write off: with enable true, Save As and Delete come on and Write does
// not.
void CDlgProfileManager::EnableDeviceButtons(bool enable) {
    for (int id : {IDC_WRITE, IDC_SAVE_AS, IDC_DELETE})
        GetDlgItem(id)->EnableWindow(enable && !(id == IDC_WRITE && IsSelectionRefused()));
}

void CDlgProfileManager::ReadSettings() {
    ProfileGrid g = Rules();
    ReadProfileFile(g, SelectedPath());
    TakeLimits(g);
}

// Save As passes deviceSource as true, a saved edit passes false. Without a link the flag has no
// effect and the source stays as default-constructed.
bool CDlgProfileManager::SaveFile(const std::string& path, bool deviceSource) {
    DeviceSource source;
    if (deviceSource && m_pEngine->IsConnected()) {
        KVComFile& e = *m_pEngine;
        source = {true,          e.GetValue("XU", "N"), e.GetValue("XU", "V"), e.GetValue("XF", "c"),
                  e.GetValue("XF", "i"), e.GetValue("XF", "o"), e.GetValue("XF", "n"), e.GetValue("TF", "n")};
    }
    ProfileGrid g = Rules();
    const bool ok = SaveProfileFile(g, path, source);
    TakeLimits(g);
    return ok;
}

// False means that the file was not saved, whether nothing is selected, the profile is read-only
// or refused, or the write failed; SaveEdit turns it into a box.
bool CDlgProfileManager::SaveCurrent() {
    LogTrace("SaveCurrent started.");
    if (m_list.GetCurSel() < 0) return false;
    const std::string name = SelectedName();
    const std::string path = SelectedPath();
    if (IsReadOnlyProfile(name) || IsSelectionRefused()) return false;
    LogTrace("SaveCurrent ended.");
    return SaveFile(path, false);
}

// An edit of the grid is saved at once; a save that fails says so (also one
// that is refused), so that the grid never seems to hold what the file does
// not. The box takes the focus from an open editor, whose commit then comes
// again: it is not reported twice.
void CDlgProfileManager::SaveEdit() {
    if (m_reportingFailedSave || SaveCurrent()) return;
    const std::string path = SelectedPath();
    if (path.empty()) return;  // no profile to save into: editing is not offered then
    m_reportingFailedSave = true;
    ReportFailedSave(path);
    m_reportingFailedSave = false;
}

void CDlgProfileManager::OnChangeFolder() {
    const std::optional<std::string> chosen = BrowseForFolder(m_hWnd, "Change profile folder", m_folder);
    if (!chosen) return;
    m_folder = *chosen;
    SetWindowText("Profile Manager - " + ShownPath(m_folder));
    // Stored at once, so a later opening starts in this folder unless m_pProfile names another.
    WriteProfileString(kSettingsSection, kFolderValue, m_folder);
    InitDirectory();
}

void CDlgProfileManager::OnSaveAs() {
    LogTrace("OnSaveAs started.");
    m_spin.ShowWindow(SW_HIDE);
    m_numEdit.ShowWindow(SW_HIDE);
    // Taken before InitDirectory below empties the list, since the old selection could not be
    // found afterwards.
    const std::string selected = SelectedPath();
    const std::string initial = selected.empty() ? m_folder + "/.kvc" : selected;
    CFileDialog dlg(FALSE, "KV Profile files (*.kvc)|*.kvc||*.KVC|", initial, 0,
                    "KV Profile files (*.kvc)|*.kvc||*.KVC|", this);
    std::string saved;  // the file written, "" when nothing was
    if (dlg.DoModal() == IDOK) {
        // A file whose name differs only in case is the one the user means.
        const std::string path = OnDiskPath(dlg.GetPathName());
        // For "/p/Roof.kvc" this gives "Roof.kvc", and cutting four characters leaves the name
        // "Roof". In a path without a slash, npos + 1 wraps to 0 and the whole path is the file
        // name.
        const std::string fileName = path.substr(path.find_last_of('/') + 1);
        const std::string name = fileName.size() >= 4 ? fileName.substr(0, fileName.size() - 4) : fileName;
        const bool exists = FileExists(path);
        bool save = false;
        if (IsReadOnlyProfile(name)) {
            if (exists) AfxMessageBox(ShownPath(fileName) + " is a read-only file.");
        } else {
            // A new file is saved without a question; only an existing one needs a Yes.
            save = !exists || AfxMessageBox("Overwrite file " + ShownPath(path) + "?", MB_YESNO) == IDYES;
        }
        if (save && SaveFile(path, true)) saved = path;
        else if (save) ReportFailedSave(path);
    }
    // The saved profile is selected and loaded. After Cancel, a refusal or a
    // failure the grid keeps what it shows (it may be the device's values,
    // just read) and the list its selection.
    InitDirectory();
    // Entries are compared by full path, because names can differ in case alone. A profile saved
    // outside m_folder matches no entry, so nothing is selected and the grid is not reloaded.
    const std::string keep = saved.empty() ? selected : saved;
    m_list.SetCurSel(-1);
    for (int i = 0; i < m_list.GetCount() && !keep.empty(); ++i)
        if (PathOfEntry(i) == keep) m_list.SetCurSel(i);
    if (!saved.empty() && m_list.GetCurSel() >= 0) OnSelchangeLstProfile();
    LogTrace("OnSaveAs ended.");
}

void CDlgProfileManager::OnDelete() {
    LogTrace("OnDelete started.");
    if (m_list.GetCurSel() < 0) return;
    m_spin.ShowWindow(SW_HIDE);
    m_numEdit.ShowWindow(SW_HIDE);
    const std::string name = SelectedName();
    if (IsReadOnlyProfile(name)) {
        AfxMessageBox("Read-only profile file.");
        return;
    }
    const std::string path = SelectedPath();
    // No is the default button, so pressing Enter at once deletes nothing.
    if (AfxMessageBox("Do you want to delete profile file " + ShownPath(path) + "?", MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    std::error_code ec;
    std::filesystem::remove(path, ec);  // a failure leaves the file; the entry still goes
    // The entry of this file; another file of the same name in other case stays listed.
    for (int i = m_list.GetCount() - 1; i >= 0; --i)
        if (PathOfEntry(i) == path) m_list.DeleteString(static_cast<UINT>(i));
    // The grid still shows the deleted profile; clearing it also empties the name and folder in
    // m_pProfile, so the next opening does not look for the file.
    OnClear();
    LogTrace("OnDelete ended.");
}

void CDlgProfileManager::OnClear() {
    LogTrace("OnClear started.");
    m_list.SetCurSel(-1);
    SetDlgItemText(IDC_CAPTION, "");
    // Clear empties the grid, so ReadXML runs again as it does at the opening.
    m_grid.Clear();
    ProfileGrid g = Rules();
    ReadXML(g);
    if (m_pProfile) {
        m_pProfile->SetProfileName("");
        m_pProfile->SetProfileFolder("");
    }
    EnableDeviceButtons(false);
    m_profileLoaded = 0;
    m_rawRain = m_rawHail = 0;  // the limits of what the grid showed go with it
    m_combo.ShowWindow(SW_HIDE);
    m_spin.ShowWindow(SW_HIDE);
    m_numEdit.ShowWindow(SW_HIDE);
    LogTrace("OnClear ended.");
}

void CDlgProfileManager::OnDestroy() {
    LogTrace("OnDestroy started.");
    // The timer and the queued request both lead back to this window, so they are ended before it
    // goes.
    if (m_writeTimer) KillTimer(m_writeTimer);
    m_writeTimer = 0;
    m_pEngine->CancelMessages("DO", kOwner);
    // The view is reached through the engine's owner window, not through m_parentView; the cast
    // gives nullptr for any other window, hence the tests below.
    auto* view = dynamic_cast<CKVHeronView*>(CWnd::FromHandle(m_pEngine->GetOwnerWnd()));
    if (view) view->UpdatePolling(1);
    if (m_pEngine->IsConnected()) {
        UpdateDefaultProfile();
        if (view) view->UpdatePolling(1);
    }
    CWnd* main = AfxGetMainWnd();
    // The selection is read while the list still exists, before the base class handles the
    // destruction.
    if (m_list.GetCurSel() < 0) {
        if (main) main->SetWindowText(std::string(kMainTitle) + "No profile");
    } else {
        const std::string name = SelectedName();
        if (m_pProfile) {
            m_pProfile->SetProfileName(name);
            m_pProfile->SetProfileFolder(m_folder);
        }
        if (main) main->SetWindowText(kMainTitle + ShownPath(name));
    }
    LogTrace("OnDestroy ended.");
    CDialog::OnDestroy();
}

// The global function of the same name does the work; without the leading :: the call would find
// this member instead.
void CDlgProfileManager::UpdateDefaultProfile() {
    if (!m_pProfile) return;
    ProfileGrid g = Rules();
    ::UpdateDefaultProfile(g, *m_pProfile);
}

BOOL CDlgProfileManager::OnHelpInfo(HELPINFO* info) {
    // Pairs of control id and help topic, ended by 0, 0. A topic is the high bit, the dialog
    // number in the upper word and the control id in the lower: 160 is 0xA0 and IDC_WRITE, 1376,
    // is 0x560, which gives 0x80A00560. The table is static, so it outlives the call that hands
    // out its address.
    static const DWORD kTopics[] = {
        static_cast<DWORD>(-1), 0x80000000u | (IDD << 16) | 0xFFFFu,
        IDC_LST_PROFILE, 0x80000000u | (IDD << 16) | IDC_LST_PROFILE,
        IDC_SAVE_AS, 0x80000000u | (IDD << 16) | IDC_SAVE_AS,
        IDC_DELETE, 0x80000000u | (IDD << 16) | IDC_DELETE,
        IDC_CLEAR, 0x80000000u | (IDD << 16) | IDC_CLEAR,
        IDC_NUM_EDIT, 0x80000000u | (IDD << 16) | IDC_NUM_EDIT,
        IDC_SPIN, 0x80000000u | (IDD << 16) | IDC_SPIN,
        IDC_COMBO, 0x80000000u | (IDD << 16) | IDC_COMBO,
        IDC_READ, 0x80000000u | (IDD << 16) | IDC_READ,
        IDC_WRITE, 0x80000000u | (IDD << 16) | IDC_WRITE,
        IDC_CHANGE_FOLDER, 0x80000000u | (IDD << 16) | IDC_CHANGE_FOLDER,
        IDC_GRID, 0x80000000u | (IDD << 16) | IDC_GRID,
        0, 0};
    HtmlHelp(info->hItemHandle, "KVRconf.chm::/popups.txt", HH_TP_HELP_WM_HELP, reinterpret_cast<uintptr_t>(kTopics));
    return TRUE;
}

// TRUE ends the handling of a message here; the messages with a case of their own also set
// *result, which the sender gets back.
BOOL CDlgProfileManager::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    switch (msg) {
    case WM_KV_VALUE_ENTERED: *result = OnEditChange(w); return TRUE;
    case WM_KV_COMMAND_DONE: OnCommandDone(w); *result = 0; return TRUE;
    case WM_KV_COMMAND_FAILED: OnCommandFailed(w); *result = 0; return TRUE;
    case WM_KV_DISCONNECTED: OnDisconnected(); *result = 0; return TRUE;
    case WM_KV_CONNECTED: OnConnected(); *result = 0; return TRUE;
    case WM_REPORT_WRITE_CUT: ReportWriteCut(); *result = 0; return TRUE;
    case WM_REPORT_REFUSED: ReportRefusedFile(); *result = 0; return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        if (code == BN_CLICKED) {
            switch (id) {
            case IDC_SAVE_AS: OnSaveAs(); return TRUE;
            case IDC_DELETE: OnDelete(); return TRUE;
            case IDC_CLEAR: OnClear(); return TRUE;
            case IDC_READ: OnRead(); return TRUE;
            case IDC_WRITE: OnWrite(); return TRUE;
            case IDC_CHANGE_FOLDER: OnChangeFolder(); return TRUE;
            default: break;
            }
        }
        // The id is tested along with the code, because notification codes are numbered per kind
        // of control: LBN_SELCHANGE and CBN_SELCHANGE are both 1.
        if (id == IDC_LST_PROFILE && code == LBN_SELCHANGE) { OnSelchangeLstProfile(); return TRUE; }
        if (id == IDC_COMBO && code == CBN_KILLFOCUS) {
            // Opening the drop-down list moves the focus to it; the choice is not made yet.
            if (!m_combo.GetDroppedState()) OnKillfocusComboFlex();
            return TRUE;
        }
        // Leaving an editor is what triggers its commit, so any code that moves the focus, even a
        // message box, can run these handlers.
        if (id == IDC_NUM_EDIT && code == EN_KILLFOCUS) { OnKillfocusEditFlex(); return TRUE; }
        if (id == IDC_TEXT_EDIT && code == EN_KILLFOCUS) { OnKillfocusEditFieldFlex(); return TRUE; }
        break;
    }
    default: break;
    }
    (void)l;
    // Commands not taken above, such as IDCANCEL, get their standard handling here.
    return CDialog::OnWndMsg(msg, w, l, result);
}
