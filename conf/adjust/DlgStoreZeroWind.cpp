/*
 * Shows, proposes and stores six offsets held as "WF" settings in the engine. With a link, opening
 * shows the engine's values and computes a proposal per path from the lists lent by the opener.
 * Store sets the offsets that differ and sends them together; the answer shows the values anew and
 * enables Store again. kPaths ties controls, list columns and "WF" ids together in all these
 * steps.
 */
#include "conf/adjust/DlgStoreZeroWind.h"

#include <vector>

#include "conf/adjust/caldata_rules.h"
#include "conf/adjust/test_runs.h"
#include "conf/adjust/zerowind_rules.h"

using namespace plat;

namespace {

constexpr const char* kOwnerTag = "ZEROWIND";
constexpr int kRequestId = 1;
constexpr int kRegistrationId = 2;

// Path n ("WF" property "n"): its proposal edit, its static, its list and column.
struct ZeroWindPath {
    int edit;
    int stored;
    int list;  // 1, 2, 3 for 1109, 1112, 1115
    int column;
};
// The index is the "WF" id, so the order of the entries matters: entry 3 is "WF" "3", with edit
// 1027, static 1669 and column 4 of the second list.
constexpr ZeroWindPath kPaths[6] = {
    {1469, 1661, 1, 0}, {1472, 1666, 1, 4}, {1474, 1663, 2, 0},
    {1027, 1669, 2, 4}, {1032, 1664, 3, 0}, {1036, 1672, 3, 4},
};

const std::vector<HelpTopic> kHelpTopics = {
    {1803, 175, 1469}, {1469, 175, 1469}, {1805, 175, 1471}, {1472, 175, 1471}, {1806, 175, 1472},
    {1474, 175, 1472}, {1807, 175, 1027}, {1027, 175, 1027}, {1808, 175, 1032}, {1032, 175, 1032},
    {1809, 175, 1036}, {1036, 175, 1036}, {1664, 175, 1658}, {1666, 175, 1659}, {1669, 175, 1660},
    {1672, 175, 1661}, {IDOK, 157, 1843}, {IDCANCEL, 224, 2},
};

}  // namespace

CDlgStoreZeroWind::CDlgStoreZeroWind(CWnd* parent) : CKVOwnerDlg(kTemplateId, parent, kOwnerTag, kRegistrationId) {}

void CDlgStoreZeroWind::DoDataExchange(CDataExchange* dx) {
    CKVOwnerDlg::DoDataExchange(dx);
    for (int n = 0; n < 6; ++n) DDX_Text(dx, kPaths[n].stored, m_stored[n]);
}

BOOL CDlgStoreZeroWind::OnInitDialog() {
    CKVOwnerDlg::OnInitDialog();
    RegisterOwner();
    for (const ZeroWindPath& path : kPaths) SetDecimalNumberInput(GetDlgItem(path.edit));
    if (m_pKVComFile && m_pKVComFile->IsConnected()) {
        ShowStoredOffsets();
        ComputeOffsets();
    } else {
        for (const ZeroWindPath& path : kPaths) GetDlgItem(path.edit)->EnableWindow(FALSE);
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    }
    return TRUE;
}

// Writes only the statics, through DoDataExchange, so a refresh after a Store leaves the numbers
// in the edits alone.
void CDlgStoreZeroWind::ShowStoredOffsets() {
    for (int n = 0; n < 6; ++n) m_stored[n] = m_pKVComFile->GetValue("WF", std::to_string(n));
    UpdateData(FALSE);
}

void CDlgStoreZeroWind::ComputeOffsets() {
    CListCtrl* lists[3] = {m_pList1, m_pList2, m_pList3};
    const int wanted = 4 * LeadingNumber(m_pKVComFile->GetValue("WU", "A"));
    // The first list limits all three: without it no column gets a value. A shorter second or
    // third list also stops at its own end.
    const int rows = m_pList1 ? m_pList1->GetItemCount() : 0;
    // With "WU" "A" at 10, 40 rows are wanted; 25 rows in the list give a count of 25.
    // ZeroWindProposal still gets the wanted 40.
    m_rowCount = wanted > rows ? rows : wanted;
    for (const ZeroWindPath& path : kPaths) {
        std::vector<std::string> column;
        if (CListCtrl* list = lists[path.list - 1])
            for (int row = 0; row < rows && row < list->GetItemCount(); ++row)
                column.push_back(list->GetItemText(row, path.column));
        const std::optional<double> proposal = ZeroWindProposal(column, wanted);
        SetDlgItemText(path.edit, proposal ? FormatNumber("%.2lf", *proposal) : std::string());
    }
}

void CDlgStoreZeroWind::OnOK() {
    // Offsets are sent only over a link that is up; the dialog ignores link
    // loss, so a Store without one only ends it.
    if (!m_pKVComFile || !m_pKVComFile->IsConnected()) {
        EndDialog(IDOK);
        return;
    }
    for (int n = 0; n < 6; ++n) {
        const std::string id = std::to_string(n);
        const std::optional<double> proposed = ZeroWindFieldNumber(GetDlgItemText(kPaths[n].edit));
        // Compared as numbers, not texts: 12.5 over a stored "12.50" is no change.
        if (proposed && *proposed != LeadingDecimal(m_pKVComFile->GetValue("WF", id)))
            m_pKVComFile->SetValue("WF", id, ZeroWindOffsetText(n, *proposed), CHANGE_IF_DIFFERENT);
    }
    // Raised before the send, because OnCommandDone ignores a "WF" answer while this is 0.
    m_storeAwaited = 1;
    m_pKVComFile->SendSettings(kOwnerTag, GetSafeHwnd(), kRequestId, "WF");
    GetDlgItem(IDOK)->EnableWindow(FALSE);
}

void CDlgStoreZeroWind::OnCommandDone(WPARAM commandId) {
    if (!m_pKVComFile || AnsweredCode(*m_pKVComFile, commandId) != "WF" || !m_storeAwaited) return;
    m_storeAwaited = 0;
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    ShowStoredOffsets();
}

void CDlgStoreZeroWind::OnCancel() { EndDialog(IDOK); }

BOOL CDlgStoreZeroWind::OnHelpInfo(HELPINFO* info) {
    ShowPopupHelp(info, kHelpTopics);
    return TRUE;
}
