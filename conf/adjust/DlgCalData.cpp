/*
 * Turns the device's calibration code into a date the user can edit, and an accepted date back
 * into a code. OnInitDialog fills the fields from the engine's dictionary, or disables them
 * without a link. OnStore checks the date, writes code and info text into the dictionary and sends
 * both with one XF request; the Store button then stays disabled until OnCommandDone has counted
 * the answer. m_date holds the last date read or stored, and FillDayList puts it back into the
 * boxes whenever it rebuilds the day list.
 */
#include "conf/adjust/DlgCalData.h"

#include <algorithm>

#include "conf/adjust/test_runs.h"
#include "engine/KVMessages.h"
#include "platform/msgbox.h"

using namespace plat;

namespace {

constexpr int kYear = 1555, kSpin = 1301, kMonth = 1131, kDay = 1557, kInfo = 1559;
constexpr int kStore = 1843, kClose = 1844;
constexpr const char* kOwnerTag = "CALDATA";
constexpr int kRegistrationId = 1;

const std::vector<HelpTopic> kHelpTopics = {
    {1712, 157, kYear},  {kYear, 157, kYear}, {kSpin, 157, kYear},  {1713, 157, kMonth},   {kMonth, 157, kMonth},
    {1714, 157, kDay},   {kDay, 157, kDay},   {1715, 157, kInfo},   {kInfo, 157, kInfo},   {kStore, 157, kStore},
    {kClose, 157, kClose},
};

}  // namespace

CDlgCalData::CDlgCalData(CWnd* parent) : CKVOwnerDlg(kTemplateId, parent, kOwnerTag, kRegistrationId) {}

void CDlgCalData::DoDataExchange(CDataExchange* dx) {
    CKVOwnerDlg::DoDataExchange(dx);
    DDX_Control(dx, kInfo, m_info);
    DDX_Control(dx, kDay, m_day);
    DDX_Control(dx, kMonth, m_month);
    DDX_Control(dx, kSpin, m_spin);
    DDX_Control(dx, kYear, m_year);
}

BOOL CDlgCalData::OnInitDialog() {
    CKVOwnerDlg::OnInitDialog();
    m_info.LimitText(10);
    if (m_pKVComFile && m_pKVComFile->IsConnected()) {
        InitYearField();
        ShowDeviceCode();
    } else {
        EnableInputs(false);
    }
    RegisterOwner();
    return TRUE;
}

void CDlgCalData::InitYearField() {
    m_spin.SetBuddy(&m_year);
    m_spin.SetRange(GetFirstCodeYear(), GetLastCodeYear());
    m_spin.SetStep(1.0);
    m_year.SetKeepsInvalidText(true);  // Store refuses a year outside the code years as typed
}

// The day and month are shown both before and after the lists are filled. FillDayList takes the
// month from the box's text while the month list is still empty, so the text must be there first,
// and resetting the month list clears it again. A code that gives no valid date puts no day or
// month into the boxes.
void CDlgCalData::ShowDeviceCode() {
    m_date = DateFromCode(m_pKVComFile->GetDictionary().GetValue("XF", "c"));
    ShowCurrentDayAndMonth();
    m_year.SetValue(m_date.year);
    m_info.SetWindowText(m_pKVComFile->GetValue("XF", "i"));
    FillDayList();
    m_month.ResetContent();
    for (int m = 1; m <= 12; ++m) m_month.AddString(std::to_string(m));
    ShowCurrentDayAndMonth();
}

void CDlgCalData::ShowCurrentDayAndMonth() {
    if (!m_date.valid) return;
    m_day.SetWindowText(std::to_string(m_date.day));
    m_month.SetWindowText(std::to_string(m_date.month));
}

void CDlgCalData::FillDayList() {
    m_day.ResetContent();
    // A list choice wins over the box's text, which is read only when GetCurSel reports no entry.
    // The year counts too, so a change of year needs a new day list as well.
    const int selected = m_month.GetCurSel();
    std::string monthText;
    if (selected >= 0)
        monthText = m_month.GetLBText(selected);
    else
        m_month.GetWindowText(monthText);
    const int days = DayListLength(monthText, static_cast<int>(m_year.GetValue()));
    for (int d = 1; d <= days; ++d) m_day.AddString(std::to_string(d));
    ShowCurrentDayAndMonth();
}

void CDlgCalData::OnStore() {
    if (!m_pKVComFile || !m_pKVComFile->IsConnected()) return;
    std::string yearText;
    m_year.GetWindowText(yearText);
    // Spaces are taken out first, so "2 015" reaches LeadingNumber as "2015".
    yearText.erase(std::remove(yearText.begin(), yearText.end(), ' '), yearText.end());
    std::string monthText, dayText;
    m_month.GetWindowText(monthText);
    m_day.GetWindowText(dayText);
    const CalDate date = MakeCalDate(LeadingNumber(yearText), LeadingNumber(monthText), LeadingNumber(dayText));
    // A code made of a date that does not exist would be stored in the device
    // as a calibration date nobody gave.
    const std::string error = CalibrationDateError(date);
    if (!error.empty()) {
        AfxMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Only an accepted date gets here; from now on FillDayList shows it in place of the device's
    // earlier one.
    m_date = date;
    std::string info;
    m_info.GetWindowText(info);
    CKVComList& dictionary = m_pKVComFile->GetDictionary();
    dictionary.SetValue("XF", "c", CodeFromDate(m_date), CHANGE_IF_DIFFERENT);
    dictionary.SetValue("XF", "i", CleanCalibrationInfo(info), CHANGE_IF_DIFFERENT);
    // One press takes the count from 0 to 1 and disables the button below; the XF answer takes it
    // back to 0, and OnCommandDone enables the button again.
    ++m_pendingStores;
    m_pKVComFile->SendSettings("DEVSET", GetSafeHwnd(), 2, "XF");
    m_storeSent = 1;
    if (CWnd* store = GetDlgItem(kStore)) store->EnableWindow(FALSE);
}

void CDlgCalData::OnCommandDone(WPARAM commandId) {
    const KVComCommand* command = m_pKVComFile ? m_pKVComFile->GetDictionary().FindByID(static_cast<int>(commandId)) : nullptr;
    // XF answers that come before the first Store must not be counted, or the pending number would
    // drop below zero.
    if (!command || command->GetName() != "XF" || !m_storeSent) return;
    if (--m_pendingStores <= 0)
        if (CWnd* store = GetDlgItem(kStore)) store->EnableWindow(TRUE);
}

void CDlgCalData::EnableInputs(bool enable) {
    // Close is not in this list, so the dialog can still be ended without a link.
    for (int id : {kDay, kMonth, kStore, kInfo, kYear, kSpin})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

// Enter presses the default button, Close.
void CDlgCalData::OnOK() { OnCancel(); }

void CDlgCalData::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDlgCalData::OnHelpInfo(HELPINFO* info) {
    ShowPopupHelp(info, kHelpTopics);
    return TRUE;
}

BOOL CDlgCalData::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_KV_VALUE_ENTERED:
        FillDayList();
        *result = 1;
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kStore) {
            OnStore();
            return TRUE;
        }
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kClose) {
            OnCancel();
            return TRUE;
        }
        if (HIWORD(wParam) == CBN_EDITCHANGE && LOWORD(wParam) == kMonth) {
            // Kept until the next selection message of the month box, which uses it to tell a
            // typed match from a real choice and then clears it.
            m_monthTyped = true;
            return TRUE;
        }
        if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == kMonth) {
            const int chosen = m_month.GetCurSel();
            // A typed month that matches a list entry is taken as a choice when
            // the box loses the focus; that is no choice of the list, and
            // rebuilding would put the stored day over the day typed.
            const bool typedEcho = m_monthTyped && chosen >= 0 && m_month.GetLBText(chosen) == GetDlgItemText(kMonth);
            m_monthTyped = false;
            if (typedEcho) return TRUE;
            // The chosen month stays in the box, as the list puts it there.
            FillDayList();
            // FillDayList has just put a valid m_date's month into the box. With 3 stored and 5
            // chosen, the days are those of month 5 but the box says 3 until this line writes 5.
            if (chosen >= 0) m_month.SetWindowText(m_month.GetLBText(chosen));
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The case breaks instead of returning, so the notification still reaches the base class
        // after the list is rebuilt.
        if (header->idFrom == static_cast<UINT_PTR>(kSpin) && header->code == UDN_DELTAPOS) FillDayList();
        break;
    }
    }
    return CKVOwnerDlg::OnWndMsg(msg, wParam, lParam, result);
}
