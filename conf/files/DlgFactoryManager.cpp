#include "conf/files/DlgFactoryManager.h"

#include <filesystem>
#include <optional>

#include "conf/KVHeronAppSettings.h"
#include "conf/adjust/test_runs.h"
#include "conf/files/file_rules.h"
#include "conf/files/grid_rules.h"
#include "controls/KVMessages.h"
#include "engine/OutMessage.h"
#include "platform/folders.h"
#include "platform/gui/filedlg.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "platform/text.h"

using namespace plat;

namespace {

constexpr const char* kOwner = "FACTMAN";
constexpr const char* kFolderValue = "DefaultFileFolder";
constexpr const char* kTitle = "Factory Manager - ";
constexpr const char* kExtension = ".kvf";
constexpr int kOwnerNotify = 2;
constexpr int kWriteNotify = 1;
// Posted to itself: report a write that a lost link cut.
constexpr UINT WM_REPORT_WRITE_CUT = WM_APP + 1;

std::string Last4(const std::string& text) { return text.size() > 4 ? text.substr(text.size() - 4) : text; }

}  // namespace

CDlgFactoryManager::CDlgFactoryManager(CWnd* parent) : CDialog(IDD, parent) {}

CDlgFactoryManager::~CDlgFactoryManager() = default;

void CDlgFactoryManager::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_FILES, m_list);
    DDX_Control(dx, IDC_GRID, m_grid);
}

BOOL CDlgFactoryManager::OnInitDialog() {
    CDialog::OnInitDialog();
    // Without a folder setting the files go where the profile manager's do.
    m_folder = GetProfileString(kSettingsSection, kFolderValue, "");
    if (m_folder.empty()) m_folder = GetDocumentsFolder();
    SetWindowText(kTitle + ShownPath(m_folder));

    m_unanswered.clear();
    m_writing = false;
    m_linkLosses = 0;
    m_grid.SetColWidth(0, 2000);
    m_grid.SetColWidth(1, 2050);
    m_grid.SetColAlignment(0, 0);
    m_grid.SetColAlignment(1, 0);
    BuildGrid();
    ListFactoryFiles();

    GetDlgItem(IDC_WRITE)->EnableWindow(FALSE);
    if (!m_pEngine->IsConnected()) {
        GetDlgItem(IDC_READ)->EnableWindow(FALSE);
        GetDlgItem(IDC_SAVE)->EnableWindow(FALSE);
    }
    m_grid.SetFocus();
    m_pEngine->GetQueue().AddMessage(kOwner, m_hWnd, kOwnerNotify, OMK_OWNER, 0, "DO");
    return FALSE;  // the focus is on the grid
}

// --- Grid and files ------------------------------------------------------------

void CDlgFactoryManager::BuildGrid() { BuildFactoryGrid(Rules()); }

bool CDlgFactoryManager::SaveFactoryFile(const std::string& path) {
    FactorySource source;
    if (m_pEngine->IsConnected()) source = {true, m_pEngine->GetValue("XU", "N"), m_pEngine->GetValue("XU", "V")};
    return ::SaveFactoryFile(Rules(), path, source);
}

void CDlgFactoryManager::LoadFactoryFile() {
    const std::string path = SelectedPath();
    if (!path.empty()) ::LoadFactoryFile(Rules(), path);
}

std::string CDlgFactoryManager::SelectedPath() const {
    const std::string fileName = SelectedFileName();
    return fileName.empty() ? std::string() : PathInFolder(m_folder, fileName);
}

void CDlgFactoryManager::ListFactoryFiles() {
    m_list.ResetContent();
    m_files.clear();
    for (const ListedFile& file : ListFilesByExtension(m_folder, kExtension)) {
        m_list.SetItemData(m_list.AddString(ShownPath(file.name)), m_files.size());
        m_files.push_back(file.fileName);
    }
}

std::string CDlgFactoryManager::SelectedFileName() const {
    const int sel = m_list.GetCurSel();
    if (sel < 0) return "";
    const DWORD_PTR i = m_list.GetItemData(sel);
    return i < m_files.size() ? m_files[i] : std::string();
}

void CDlgFactoryManager::SelectFile(const std::string& fileName) {
    for (int i = 0; i < m_list.GetCount(); ++i) {
        const DWORD_PTR file = m_list.GetItemData(i);
        if (file < m_files.size() && m_files[file] == fileName) m_list.SetCurSel(i);
    }
}

// --- Handlers ------------------------------------------------------------------

void CDlgFactoryManager::OnSelChange() {
    const int sel = m_list.GetCurSel();
    if (sel < 0) return;
    SetDlgItemText(IDC_FILE_NAME, m_list.GetText(sel));
    EmptyValueColumn(m_grid);
    const std::string path = SelectedPath();
    const std::optional<FileValueFault> refused = FindRefusedFile(path);
    m_refusedPath = refused ? path : std::string();
    if (!refused) LoadFactoryFile();
    // During a write the button waits for its end: one write at a time.
    if (m_pEngine->IsConnected() && !m_writing) GetDlgItem(IDC_WRITE)->EnableWindow(!refused);
    if (refused) AfxMessageBox(FactoryLoadFaultText(path, *refused), MB_OK | MB_ICONEXCLAMATION);
}

bool CDlgFactoryManager::IsSelectionRefused() const {
    return !m_refusedPath.empty() && SelectedPath() == m_refusedPath;
}

void CDlgFactoryManager::OnSave() {
    const std::string serial = m_pEngine->GetValue("XF", "n");
    const std::string refused = FactoryFileNameError(serial);
    if (!refused.empty()) {
        AfxMessageBox(refused, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The file of this serial number gets this device's values, never those
    // of a file the grid shows (another device's, perhaps): read them first.
    OnReadFromDevice();
    // A file of this serial number keeps the name it has on disk (".KVF" too).
    const std::string path = OnDiskPath(PathInFolder(m_folder, serial + kExtension));
    const bool saved = SaveFactoryFile(path);
    ListFactoryFiles();
    if (!saved) {
        ReportFailedSave(path);
        return;
    }
    SelectFile(std::filesystem::path(path).filename().string());
    SetDlgItemText(IDC_FILE_NAME, serial);
}

void CDlgFactoryManager::OnReadFromDevice() {
    EmptyValueColumn(m_grid);
    ModelToFactoryGrid(Rules(), *m_pEngine);
}

void CDlgFactoryManager::WriteFactoryData() {
    // Without a link the requests would wait for whatever device connects
    // next and go out during its read-out; the window closes when the link
    // comes up, and the write is started again from there.
    if (!m_pEngine->IsConnected()) return;
    KVComFile& e = *m_pEngine;
    const std::string path = SelectedPath();
    if (const FileValueFault fault = FindFactoryWriteFault(Rules(), e, path); fault.kind != FileValueFault::None) {
        AfxMessageBox(FactoryWriteFaultText(path, fault), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Each answer is acted on as the link is when it is given: one lost
    // meanwhile (and perhaps up again, with another unit on it) gets nothing.
    int link = m_linkLosses;
    if (AfxMessageBox("This will overwrite all factory and calibration data.", MB_OKCANCEL) != IDOK) return;
    if (!IsLinkKept(link)) {
        ReportWriteCut();
        return;
    }
    m_unanswered.clear();
    EnableFiveButtons(false);
    const std::string deviceSerial = e.GetValue("XF", "n");
    if (!SerialNumbersMatch(Rules(), deviceSerial, GetDlgItemText(IDC_FILE_NAME))) {
        link = m_linkLosses;
        if (AfxMessageBox("Serial numbers do not match. Do you want to proceed?", MB_YESNO) != IDYES) {
            ShowLinkState();
            return;
        }
        // Yes was said of the unit that reported deviceSerial.
        if (!IsLinkKept(link) || e.GetValue("XF", "n") != deviceSerial) {
            ReportWriteCut();
            return;
        }
    }
    // Every group is counted before it is queued, so an answer can never
    // find the count at zero while groups are still to come.
    m_writing = true;
    const std::vector<std::string> queued = FactoryGridToModel(Rules(), e);
    m_unanswered.insert(queued.begin(), queued.end());
    for (const std::string& code : queued) {
        // "XF" went out under the old serial number; the others carry the one written.
        if (code == "WF") e.SetDeviceId(Last4(e.GetValue("XF", "n")));
        e.SendSettings(kOwner, m_hWnd, kWriteNotify, code);
    }
    if (m_unanswered.empty()) {  // nothing to write
        m_writing = false;
        EnableFiveButtons(true);
    }
}

bool CDlgFactoryManager::IsLinkKept(int linkLosses) const {
    return m_pEngine->IsConnected() && m_linkLosses == linkLosses;
}

void CDlgFactoryManager::OnCommandDone(WPARAM id) {
    if (!m_writing) return;
    const KVComCommand* command = m_pEngine->GetDictionary().FindByID(static_cast<int>(id));
    if (!command || command->GetType() != 1) return;
    if (m_unanswered.count(command->GetName()) && command->GetProps().AllInState(0))
        m_unanswered.erase(command->GetName());
    if (!m_unanswered.empty()) return;
    m_writing = false;
    AfxMessageBox("All values successfully updated.", MB_OK);
    EnableFiveButtons(true);
}

// The link-loss notice comes from inside the engine's tick: the box that
// reports a cut write is shown after it has returned, so that the tick goes
// on (and serves a device that talks again) while the box stands.
void CDlgFactoryManager::OnDisconnected() {
    ++m_linkLosses;
    for (int id : {IDC_WRITE, IDC_READ, IDC_SAVE, IDC_CHANGE_FOLDER}) GetDlgItem(id)->EnableWindow(FALSE);
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
    if (!m_writing || m_unanswered.empty()) return;
    m_writing = false;
    m_unanswered.clear();
    PostMessage(WM_REPORT_WRITE_CUT);
}

void CDlgFactoryManager::ReportWriteCut() {
    AfxMessageBox("Failed to restore all calibration parameters.\n"
                  "Try again with selecting the calibration file and pressing Write to device.",
                  MB_OK);
    ShowLinkState();
}

// The buttons as the link is now: all five with the link up, Close alone without it.
void CDlgFactoryManager::ShowLinkState() {
    const bool connected = m_pEngine->IsConnected() != 0;
    EnableFiveButtons(connected);
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
}

void CDlgFactoryManager::OnChangeFolder() {
    const std::optional<std::string> chosen = BrowseForFolder(m_hWnd, "Change factory folder", m_folder);
    if (!chosen) return;
    m_folder = *chosen;
    SetWindowText(kTitle + ShownPath(m_folder));
    WriteProfileString(kSettingsSection, kFolderValue, m_folder);
    ListFactoryFiles();
}

void CDlgFactoryManager::EnableFiveButtons(bool enable) {
    for (int id : {int(IDCANCEL), int(IDC_SAVE), int(IDC_WRITE), int(IDC_READ), int(IDC_CHANGE_FOLDER)})
        GetDlgItem(id)->EnableWindow(enable && !(id == IDC_WRITE && IsSelectionRefused()));
}

void CDlgFactoryManager::OnDestroy() {
    m_pEngine->CancelMessages("DO", kOwner);
    for (const char* code : kFactoryGroups) m_pEngine->CancelMessages(code, kOwner);
    CDialog::OnDestroy();
}

BOOL CDlgFactoryManager::OnHelpInfo(HELPINFO* info) {
    ShowPopupHelp(info, {{IDC_FILES_LABEL, IDD, IDC_GRID},
                         {IDC_FILES, IDD, IDC_GRID},
                         {IDC_SAVE, IDD, 1811},
                         {IDC_READ, IDD, 1813},
                         {IDC_WRITE, IDD, 1814},
                         {IDC_CHANGE_FOLDER, IDD, 1815},
                         {IDC_GRID, IDD, 1816},
                         {IDOK, 155, 1},
                         {IDCANCEL, 157, 1844}});
    return TRUE;
}

BOOL CDlgFactoryManager::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    switch (msg) {
    case WM_KV_COMMAND_DONE: OnCommandDone(w); *result = 0; return TRUE;
    case WM_KV_DISCONNECTED: OnDisconnected(); *result = 0; return TRUE;
    case WM_KV_CONNECTED: PostMessage(WM_CLOSE); *result = 0; return TRUE;
    case WM_REPORT_WRITE_CUT: ReportWriteCut(); *result = 0; return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        if (code == BN_CLICKED) {
            switch (id) {
            case IDC_SAVE: OnSave(); return TRUE;
            case IDC_READ: OnReadFromDevice(); return TRUE;
            case IDC_WRITE: WriteFactoryData(); return TRUE;
            case IDC_CHANGE_FOLDER: OnChangeFolder(); return TRUE;
            default: break;
            }
        }
        if (id == IDC_FILES && code == LBN_SELCHANGE) {
            OnSelChange();
            return TRUE;
        }
        break;
    }
    default: break;
    }
    return CDialog::OnWndMsg(msg, w, l, result);
}
