// The profile manager's in-place editing of the grid and its reading from
// and writing to the device.
#include "conf/files/DlgProfileManager.h"
#include "conf/files/grid_rules.h"
#include "controls/KVMessages.h"
#include "platform/msgbox.h"
#include "platform/text.h"

using namespace plat;

namespace {

constexpr const char* kOwner = "PROFMAN";
constexpr int kWriteNotify = 3;

int Px(long twips) { return CFlexGrid::TwipsToPixels(twips); }

}  // namespace

// --- Editing -------------------------------------------------------------------

void CDlgProfileManager::HideEditors() {
    m_spin.ShowWindow(SW_HIDE);
    m_numEdit.ShowWindow(SW_HIDE);
    m_textEdit.ShowWindow(SW_HIDE);
    m_combo.ShowWindow(SW_HIDE);
}

void CDlgProfileManager::PlaceWindow(CWnd& wnd, int x, int y, int w, int h) {
    wnd.MoveWindow(x, y, w, h, TRUE);
    wnd.EnableWindow(TRUE);
    wnd.BringWindowToTop();
    wnd.SetFocus();
    wnd.ShowWindow(SW_SHOW);
}

void CDlgProfileManager::OnSelChangeFlexgridProf() {
    LogTrace("OnSelChangeFlexgridProf started.");
    m_editorRow = static_cast<int>(m_grid.GetRow());
    if (!m_profileLoaded) return;
    if (!m_mouseDown && !m_comboPending && !m_numberPending && !m_textPending) return;
    // Only a profile that an edit is saved into is edited: none after the
    // folder changed (nothing selected), and none that is read-only, also
    // when "(read-only)" is its whole name.
    if (m_list.GetCurSel() < 0 || IsReadOnlyProfile(SelectedName())) return;
    m_mouseDown = 0;
    const std::string text = m_grid.GetText();
    m_comboPending = m_numberPending = m_textPending = 0;
    m_numberValid = false;
    HideEditors();
    CRect gridRect;
    m_grid.GetWindowRect(&gridRect);
    ScreenToClient(&gridRect);
    const int L0 = gridRect.left, T0 = gridRect.top;
    const long col = m_grid.GetCol(), row = m_grid.GetRow();
    if (!m_grid.GetRowIsVisible(row)) {
        m_comboPending = m_numberPending = m_textPending = 1;
        return;
    }
    const int kind = ProfileRowKind(m_analog, static_cast<int>(row));
    if (kind == ROW_NONE || col == 0) return;
    const long CL = m_grid.GetCellLeft(), CT = m_grid.GetCellTop(), CW = m_grid.GetCellWidth(),
               CH = m_grid.GetCellHeight();
    if (IsNumericRowKind(kind)) {
        auto unitOf = [&](const char* label) {
            const int r = FindRow(m_grid, label, 0, 0);
            return r >= 0 ? m_grid.GetTextMatrix(r, 1) : std::string();
        };
        const NumericRange range = NumericRangeOf(kind, unitOf("Rain unit"), unitOf("Hail unit"));
        m_spin.SetRange(range.min, range.max);
        m_spin.SetStep(range.step);
        PlaceWindow(m_spin, L0 + Px(CL + CW - 250) - 2, T0 + Px(CT) - 2, Px(190), Px(CH) + 1);
        m_numEdit.ClearDigits();
        // A cell outside the kind's range leaves the editor empty, so that no
        // earlier text is committed into this row.
        m_numberValid = m_numEdit.SetValue(LeadingDecimal(text));
        if (!m_numberValid) m_numEdit.SetWindowText("");
        PlaceWindow(m_numEdit, L0 + Px(CL) - 1, T0 + Px(CT) - 2, Px(CW - 250), Px(CH) + 1);
        return;
    }
    if (kind == ROW_TEXT) {
        m_textEdit.MoveWindow(L0 + Px(CL), T0 + Px(CT), Px(CW - 14), Px(CH - 4), TRUE);
        m_textPending = 1;
        m_textEdit.SetWindowText(text);
        PlaceWindow(m_textEdit, L0 + Px(CL), T0 + Px(CT), Px(CW - 14), Px(CH - 4));
        return;
    }
    if (kind == ROW_CHOICE) {
        PlaceWindow(m_combo, L0 + Px(CL) - 2, T0 + Px(CT) - 3, Px(CW - 14), Px(CH - 14));
        m_comboPending = m_numberPending = 1;
        LogTrace("FillComboFlex started.");
        ProfileGrid g = Rules();
        const RowChoices choices = ChoiceEntriesForRow(g, static_cast<int>(row));
        if (choices.found) {
            m_combo.ResetContent();
            for (const std::string& entry : choices.entries) m_combo.AddString(entry);
            m_comboEntries = choices.entries;
        }
        LogTrace("FillComboFlex ended.");
        // The entry of the cell's value, by text or unit id; none for an
        // empty or unknown value.
        m_comboShown = ChoiceIndexOfCell(m_comboEntries, choices.prop, text);
        m_combo.SetCurSel(m_comboShown);
        LogTrace("OnSelChangeFlexgridProf ended.");
    }
}

// An editor in use commits what it holds, as leaving it does. (The numeric
// editor stays shown after it has committed; only while it has the focus
// does it hold something new.)
void CDlgProfileManager::CommitOpenEditor() {
    if (m_numEdit.IsWindowVisible() && CWnd::GetFocus() == &m_numEdit) OnKillfocusEditFlex();
    if (m_textEdit.IsWindowVisible()) OnKillfocusEditFieldFlex();
    if (m_combo.IsWindowVisible()) OnKillfocusComboFlex();
}

// The editor that takes the key holds an edit while it is shown (the
// numeric editor stays shown after a commit, but the key then goes
// elsewhere).
bool CDlgProfileManager::DropOpenEditor(CWnd* keyTarget) {
    const auto takes = [&](CWnd& editor) {
        return editor.IsWindowVisible() && keyTarget && (keyTarget == &editor || editor.IsChild(keyTarget));
    };
    if (!takes(m_numEdit) && !takes(m_spin) && !takes(m_textEdit) && !takes(m_combo)) return false;
    LogTrace("DropOpenEditor started.");
    m_droppingEdit = true;
    HideEditors();
    m_comboPending = m_numberPending = m_textPending = 0;
    m_grid.SetFocus();
    m_droppingEdit = false;
    LogTrace("DropOpenEditor ended.");
    return true;
}

BOOL CDlgProfileManager::PreTranslateMessage(Msg* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && DropOpenEditor(WindowFromHandle(msg->hwnd)))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// The editor that the scroll hides or moves commits first: a scroll loses
// nothing typed or chosen.
void CDlgProfileManager::OnScrollFlexgridProf() {
    CommitOpenEditor();
    m_spin.ShowWindow(SW_HIDE);
    m_numEdit.ShowWindow(SW_HIDE);
    LogTrace("OnScrollFlexgridProf started.");
    if (m_comboPending || m_numberPending || m_textPending) OnSelChangeFlexgridProf();
    LogTrace("OnScrollFlexgridProf ended.");
}

void CDlgProfileManager::OnMouseDownFlexgridProf() {
    LogTrace("OnMouseDownFlexgridProf started.");
    m_mouseDown = 1;
    LogTrace("OnMouseDownFlexgridProf ended.");
}

void CDlgProfileManager::OnKillfocusComboFlex() {
    if (m_droppingEdit) return;
    LogTrace("OnKillfocusComboFlex started.");
    if (!m_combo.IsWindowVisible()) return;
    const int chosen = m_combo.GetCurSel();
    const std::string text = m_combo.GetWindowText();
    m_combo.ShowWindow(SW_HIDE);
    // Leaving the list without choosing another entry changes nothing.
    if (chosen < 0 || chosen == m_comboShown) return;
    const long row = m_grid.GetRow();
    m_grid.SetTextMatrix(row, 1, text);
    const std::string label = m_grid.GetTextMatrix(row, 0);
    const bool rain = label == "Rain unit", hail = label == "Hail unit";
    if (rain || hail) {
        const int limitRow = FindRow(m_grid, rain ? "Rain accumulation limit" : "Hail accumulation limit", 0, 0);
        const double raw = rain ? m_rawRain : m_rawHail;
        if (limitRow > 0 && raw > 0)
            m_grid.SetTextMatrix(limitRow, 1, rain ? RainLimitText(raw, text) : HailLimitText(raw, text));
    }
    SaveEdit();
    LogTrace("OnKillfocusComboFlex ended.");
}

void CDlgProfileManager::OnKillfocusEditFlex() {
    if (m_droppingEdit) return;
    LogTrace("OnKillfocusEditFlex started.");
    if (!m_numEdit.IsWindowVisible() || m_numEdit.GetWindowText().empty()) return;
    m_grid.SetTextMatrix(m_editorRow, 1, m_numEdit.GetWindowText());
    SaveEdit();
    LogTrace("OnKillfocusEditFlex ended.");
}

void CDlgProfileManager::OnKillfocusEditFieldFlex() {
    if (m_droppingEdit) return;
    LogTrace("OnKillfocusEditFieldFlex started.");
    if (!m_textEdit.IsWindowVisible()) return;
    const std::string text = m_textEdit.GetWindowText();
    m_textEdit.ShowWindow(SW_HIDE);
    m_grid.SetTextMatrix(m_grid.GetRow(), 1, text);
    SaveEdit();
    LogTrace("OnKillfocusEditFieldFlex ended.");
}

LRESULT CDlgProfileManager::OnEditChange(WPARAM which) {
    LogTrace("OnEditChange started.");
    switch (which) {
    case 1:
        OnKillfocusEditFlex();
        m_numEdit.ShowWindow(SW_HIDE);
        m_spin.ShowWindow(SW_HIDE);
        m_numberPending = 0;
        break;
    case 2:
        OnKillfocusComboFlex();
        m_combo.ShowWindow(SW_HIDE);
        m_comboPending = 0;
        break;
    case 0:
        // A spin step sends 0 as well; only the open free-text editor commits.
        if (!m_textEdit.IsWindowVisible()) break;
        OnKillfocusEditFieldFlex();
        m_textEdit.ShowWindow(SW_HIDE);
        m_textPending = 0;
        break;
    default: break;
    }
    SaveCurrent();
    LogTrace("OnEditChange ended.");
    return 0;
}

// --- Device --------------------------------------------------------------------

void CDlgProfileManager::EnableSevenButtons(bool enable) {
    for (int id : {int(IDCANCEL), int(IDC_SAVE_AS), int(IDC_DELETE), int(IDC_WRITE), int(IDC_READ), int(IDC_CLEAR),
                   int(IDC_CHANGE_FOLDER)})
        GetDlgItem(id)->EnableWindow(enable && !(id == IDC_WRITE && IsSelectionRefused()));
}

void CDlgProfileManager::OnRead() {
    LogTrace("OnRead started.");
    OnClear();
    EmptyValueColumn(m_grid);
    SetDlgItemText(IDC_CAPTION, Format("%s settings", m_pEngine->GetValue("XU", "N").c_str()));
    ProfileGrid g = Rules();
    if (!ModelToGrid(g, *m_pEngine)) return;
    GetDlgItem(IDC_SAVE_AS)->EnableWindow(TRUE);
    for (int row = 0; row + 1 < m_grid.GetRows(); ++row)
        LogTrace(Format("%03d %s %s", row, m_grid.GetTextMatrix(row, 0).c_str(), m_grid.GetTextMatrix(row, 1).c_str()));
    RescaleRainLimit(g);
    RescaleHailLimit(g);
    TakeLimits(g);
    LogTrace("OnRead ended.");
}

void CDlgProfileManager::OnWrite() {
    LogTrace("OnWrite started.");
    KVComFile& e = *m_pEngine;
    // Without a link the requests would go to whatever device connects next.
    if (!e.IsConnected()) return;
    // Write by its key leaves the editor with the focus: what it shows goes
    // into the profile first, and so to the device.
    CommitOpenEditor();
    {
        ProfileGrid g = Rules();
        const std::string path = SelectedPath();
        if (const FileValueFault fault = FindProfileWriteFault(g, e, e.GetDictionary(), path);
            fault.kind != FileValueFault::None) {
            AfxMessageBox(ProfileWriteFaultText(path, fault), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    m_deviceM = e.GetValue("XU", "M");
    m_deviceA = e.GetValue("XU", "A");
    m_deviceC = e.GetValue("XU", "C");
    m_spin.ShowWindow(SW_HIDE);
    m_numEdit.ShowWindow(SW_HIDE);
    EnableSevenButtons(false);
    m_lastCounted.clear();
    ProfileGrid g = Rules();
    if (!GridToModel(g, e, e.GetDictionary())) {
        // No composite rows: nothing is sent; leave a way to close.
        EnableSevenButtons(true);
        return;
    }
    m_outstanding = 0;
    m_profileM = e.GetValue("XU", "M");
    m_profileC = e.GetValue("XU", "C");
    m_profileA = e.GetValue("XU", "A");
    if (m_profileM == "S" && !e.GetValue("XU", "I").empty()) e.SetValue("XU", "I", "0", 2);
    // An empty Info cell is left out like every other empty cell: the
    // device keeps its Info.
    if (const std::string info = GetInfoText(g); !info.empty()) {
        e.SetValue("XF", "i", info, 2);
        e.SendSettings(kOwner, m_hWnd, kWriteNotify, "XF");
        ++m_outstanding;
    }
    CKVComList& dict = e.GetDictionary();
    for (const char* code : {"IB", "WU", "TU", "RU", "IU", "SU", "IS", "IP", "IA", "XU"}) {
        const KVComCommand* command = dict.FindByName(code);
        if (!command) continue;
        const bool xu = std::string(code) == "XU";
        for (int id = 1; id <= command->GetPropCount(); ++id) {
            const KVComProp* prop = command->GetProps().FindByID(id);
            if (!prop) continue;
            const std::string pid = prop->GetID();
            const std::string value = e.GetValue(code, pid);
            if (value.empty()) continue;
            if (xu && (pid == "A" || pid == "C" || pid == "M" || pid == "I")) continue;
            e.SetValue(code, pid, value, 2);
        }
        if (xu) {
            e.SetValue("XU", "V", e.GetValue("XU", "V"), 0);
            e.SetValue("XU", "M", m_deviceM, 0);
            e.SetValue("XU", "C", m_deviceC, 0);
            e.SetValue("XU", "A", m_deviceA, 0);
        }
        if (std::string(code) == "WU" && e.GetValue("WU", "F").empty()) e.SetValue("WU", "F", "", 0);
        e.SendSettings(kOwner, m_hWnd, kWriteNotify, code);
        LogTrace(std::string("Sent:") + code);
        ++m_outstanding;
        m_writeInProgress = 1;
    }
    m_linkSent = 0;
    m_writeTimer = SetTimer(IDT_OWNER_POLL, 1000);
    LogTrace("OnWrite ended.");
}

void CDlgProfileManager::OnTimer(UINT_PTR id) {
    if (m_writeTimer == 0 || id != m_writeTimer) {
        CDialog::OnTimer(id);
        return;
    }
    KillTimer(m_writeTimer);
    // A link lost since the last tick has dropped what was queued: the
    // profile's link settings go to no other device, the write is cut.
    if (!m_pEngine->IsConnected()) {
        m_writeTimer = 0;
        m_linkSent = 0;
        ReportWriteCut();
        return;
    }
    if (!m_pEngine->GetQueue().IsOwnerFree(kOwner, kWriteNotify)) {
        m_writeTimer = SetTimer(IDT_OWNER_POLL, 1000);
        return;
    }
    if (!m_linkSent) {
        m_pEngine->SetValue("XU", "A", m_profileA, 2);
        m_pEngine->SetValue("XU", "C", m_profileC, 2);
        m_pEngine->SetValue("XU", "M", m_profileM, 2);
        m_pEngine->SendSettings(kOwner, m_hWnd, kWriteNotify, "XU");
        m_linkSent = 1;
        m_writeTimer = SetTimer(IDT_OWNER_POLL, 1000);
        ++m_outstanding;
        return;
    }
    m_writeTimer = 0;
    m_writeInProgress = 0;
    AfxMessageBox("All values successfully updated.", MB_OK);
    EnableSevenButtons(true);
    m_linkSent = 0;
}

void CDlgProfileManager::OnCommandDone(WPARAM id) {
    const KVComCommand* command = m_pEngine->GetDictionary().FindByID(static_cast<int>(id));
    if (!command || command->GetType() != 1 || !m_writeInProgress) return;
    if (command->GetProps().AllInState(0) && command->GetName() != m_lastCounted) {
        --m_outstanding;
        m_lastCounted = command->GetName();
    }
}

void CDlgProfileManager::OnCommandFailed(WPARAM id) {
    if (!m_pEngine->GetDictionary().FindByID(static_cast<int>(id))) return;
    AfxMessageBox("Failed to write some configuration parameters. \r\n"
                  "This may happen, if parameters are for a different model. \r\n"
                  ". If this is not the case, try again by selecting the profile file and pressing "
                  "\"Write to device\".",
                  MB_OK);
    EnableSevenButtons(true);
    if (m_writeTimer) KillTimer(m_writeTimer);
    m_writeTimer = 0;
}

// The link-loss notice comes from inside the engine's tick: the box of a cut
// write is shown after it has returned, so that the tick goes on (and serves
// a device that talks again) while the box stands. Close works meanwhile.
void CDlgProfileManager::OnDisconnected() {
    LogTrace("OnDisconnected started.");
    GetDlgItem(IDC_READ)->EnableWindow(FALSE);
    GetDlgItem(IDC_WRITE)->EnableWindow(FALSE);
    LogTrace("OnDisconnected ended.");
    if (m_writeInProgress && m_outstanding > 0) {
        if (m_writeTimer) KillTimer(m_writeTimer);
        m_writeTimer = 0;
        m_linkSent = 0;
        GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
        PostMessage(WM_REPORT_WRITE_CUT);
    }
}

void CDlgProfileManager::ReportWriteCut() {
    AfxMessageBox("Failed to restore all configuration parameters.\n"
                  "Try again with selecting the profile file and pressing Write to device.",
                  MB_OK);
    EnableSevenButtons(false);
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
}

// The link is up: the window closes, so that the user starts again from the
// device as it is read now. WM_CLOSE is refused while Close is disabled
// (during a write), so the dialog takes the Close button's way.
void CDlgProfileManager::OnConnected() { PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }
