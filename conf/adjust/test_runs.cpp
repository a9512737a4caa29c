/*
 * Connects the test dialogs to the engine's model and request queue, to their result lists and to
 * the clipboard and help. A setting is first written into the model, then a request naming only
 * its command code is queued under the dialog's owner tag. Requests with the waited notify id are
 * the ones that IsOwnerFree looks at, which is how a closing dialog learns that its work is
 * through. The found test mode is read at the opening and goes back through SendTestModeBack, with
 * AwaitedRestore counting the attempts. Answers are read from the model as texts and become list
 * rows.
 */
#include "conf/adjust/test_runs.h"

#include <algorithm>

#include "conf/KVHeronAppSettings.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/controls.h"
#include "platform/gui/help.h"
#include "platform/gui/menu.h"
#include "platform/locale.h"
#include "platform/settings.h"

using namespace plat;

std::string GetDecimalSeparator() { return GetMonetaryDecimalSeparator(); }

void FreeFirstPending(KVComFile& engine, const std::string& key) {
    engine.GetQueue().FreeMessage(engine.GetQueue().FindPending(key));
}

void AddTestListener(KVComFile& engine, const std::string& owner, CWnd* window) {
    // Queued with the unwaited notify id, so that a standing listener does not keep IsOwnerFree
    // from reporting the owner free.
    engine.GetQueue().AddMessage(owner, window->GetSafeHwnd(), kNotifyUnwaited, OMK_LISTEN, 0, "TR");
}

std::string UnitOnLink(KVComFile& engine) { return engine.GetValue("XF", "n"); }

bool IsLinkToUnit(KVComFile& engine, const std::string& unitAtOpening) {
    return engine.IsConnected() && IsSameUnit(unitAtOpening, UnitOnLink(engine));
}

bool IsOwnerFree(KVComFile& engine, const std::string& owner) {
    return engine.GetQueue().IsOwnerFree(owner, kNotifyWaited) != 0;
}

void SendSetting(KVComFile& engine, const std::string& owner, CWnd* window, const std::string& code,
                 const std::string& id, const std::string& value) {
    // The model must hold the value before the request is queued, because SendSettings is given
    // the code but no value.
    engine.SetValue(code, id, value, CHANGE_IF_DIFFERENT);
    engine.SendSettings(owner, window->GetSafeHwnd(), kNotifyWaited, code);
}

void SendSettingIfChanged(KVComFile& engine, const std::string& owner, CWnd* window, const std::string& code,
                          const std::string& id, const std::string& value) {
    // Compares with the model's text, not its number: "1.0" and "1.00" differ and cause a request.
    if (engine.GetValue(code, id) != value) SendSetting(engine, owner, window, code, id, value);
}

FoundTestMode FindTestMode(KVComFile& engine) { return {engine.GetValue("XU", "M"), engine.GetValue("XU", "T")}; }

void SetTestModeBack(KVComFile& engine, const FoundTestMode& found, int change) {
    engine.SetValue("XU", "M", found.protocol, change);
    if (!found.testBits.empty()) engine.SetValue("XU", "T", found.testBits, change);
}

bool HoldsTestMode(KVComFile& engine, const FoundTestMode& found) {
    // Makes the same exception for empty test bits as SetTestModeBack. Without it, bits that are
    // never written back would keep this false although the letter is restored.
    return engine.GetValue("XU", "M") == found.protocol &&
           (found.testBits.empty() || engine.GetValue("XU", "T") == found.testBits);
}

void AwaitedRestore::Sent(const std::string& code) {
    // Counts sends of one code in a row: "XU" twice gives 2, another code starts again at 1. With
    // kMaxSends at 3, SendAgain allows two repeats after the first send.
    m_sends = code == m_code ? m_sends + 1 : 1;
    m_code = code;
}

void AwaitedRestore::Answered(const std::string& code) {
    // An answer to another command leaves the wait as it is. The "" that AnsweredCode gives for an
    // unknown id matches only when nothing is awaited, where forgetting changes nothing.
    if (code == m_code) Forget();
}

void AwaitedRestore::Forget() {
    m_code.clear();
    m_sends = 0;
}

void SendTestModeBack(KVComFile& engine, const std::string& owner, CWnd* window, const FoundTestMode& found,
                      AwaitedRestore& awaited, int change) {
    SetTestModeBack(engine, found, change);
    // Records the send under the same code as the request below, so that Answered("XU") ends the
    // wait.
    awaited.Sent("XU");
    engine.SendSettings(owner, window->GetSafeHwnd(), kNotifyWaited, "XU");
}

std::string AnsweredCode(KVComFile& engine, WPARAM commandId) {
    const KVComCommand* command = engine.GetDictionary().FindByID(static_cast<int>(commandId));
    return command ? command->GetName() : std::string();
}

void StartOwnerPoll(CWnd* window, UINT_PTR& timerId) { timerId = window->SetTimer(IDT_OWNER_POLL, kOwnerPollMs); }

void StopOwnerPoll(CWnd* window, UINT_PTR& timerId) {
    if (timerId != 0) window->KillTimer(timerId);
    // Zero marks the timer as stopped, so a second stop does not kill it again.
    timerId = 0;
}

std::string ReadTestInterval(const char* name) { return GetProfileString(kSettingsSection, name); }

void SaveTestInterval(const char* name, const std::string& text) {
    if (GetProfileString(kSettingsSection, name) != text) WriteProfileString(kSettingsSection, name, text);
}

void SetUpResultList(CKVListCtrl& list, const std::vector<ResultColumn>& columns) {
    list.SetFullRowSelect();
    for (size_t c = 0; c < columns.size(); ++c)
        list.InsertColumn(static_cast<int>(c), columns[c].heading, LVCFMT_LEFT, columns[c].width);
    // A disabled header takes no mouse input, so the user cannot drag the column widths.
    if (CHeaderCtrl* header = list.GetHeaderCtrl()) header->EnableWindow(FALSE);
}

int ResultListWidth(CListCtrl& list) {
    CRect r;
    list.GetWindowRect(&r);
    return r.Width();
}

std::string ResultTimeStampNow() { return ResultTimeStamp(GetLocalTime()); }

void AppendResultRow(CListCtrl& list, const std::string& stamp, const std::vector<std::string>& values) {
    const int row = list.InsertItem(list.GetItemCount(), stamp);
    // A negative index means that the insert failed, and there is no row to fill.
    if (row < 0) return;
    // Column 0 holds the stamp, so value c goes to column c + 1.
    for (size_t c = 0; c < values.size(); ++c) list.SetItemText(row, static_cast<int>(c) + 1, values[c]);
    // Must come after the insert, since FollowsNewestRow expects the count with the new row in it.
    if (FollowsNewestRow(list.GetTopIndex(), list.GetItemCount(), list.GetCountPerPage()))
        list.EnsureVisible(list.GetItemCount() - 1, FALSE);
}

// Called after an append that brings the list to 1024 rows, it deletes the oldest and leaves 1023.
void TrimResultList(CListCtrl& list) {
    while (list.GetItemCount() >= kResultRowLimit) list.DeleteItem(0);
}

std::vector<std::string> AnswerValues(KVComFile& engine, const std::string& code,
                                      const std::vector<const char*>& ids) {
    std::vector<std::string> values;
    for (const char* id : ids) values.push_back(engine.GetValue(code, id));
    return values;
}

std::vector<int> SelectedRows(CListCtrl& list) {
    std::vector<int> rows;
    POSITION pos = list.GetFirstSelectedItemPosition();
    while (pos) rows.push_back(list.GetNextSelectedItem(pos));
    return rows;
}

std::vector<std::string> RowCells(CListCtrl& list, int row, int first, int count) {
    std::vector<std::string> cells;
    // The count is the end column, not the number of cells: first 1 and count 4 read columns 1 to
    // 3.
    for (int c = first; c < count; ++c) cells.push_back(list.GetItemText(row, c));
    return cells;
}

int ColumnCount(CListCtrl& list) {
    CHeaderCtrl* header = list.GetHeaderCtrl();
    return header ? header->GetItemCount() : 0;
}

void ShowResultMenu(CWnd* dialog) {
    CMenu menu;
    if (!menu.LoadMenu(kResultMenuId)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    // Gives screen coordinates, which TrackPopupMenu expects, so no conversion is needed.
    POINT at{};
    GetCursorPos(&at);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, dialog);
}

bool OnResultListMessage(CWnd* dialog, UINT msg, WPARAM wParam, LPARAM lParam, const std::vector<int>& lists,
                         const std::function<void()>& copy, LRESULT* result) {
    // Handled without setting *result; only the right-click path below writes an answer.
    if (msg == WM_COMMAND && LOWORD(wParam) == ID_RESULT_COPY) {
        copy();
        return true;
    }
    if (msg != WM_NOTIFY) return false;
    // lParam points to an NMHDR only for WM_NOTIFY, so the message test above has to come before
    // this cast.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code != NM_RCLICK ||
        std::find(lists.begin(), lists.end(), static_cast<int>(header->idFrom)) == lists.end())
        return false;
    ShowResultMenu(dialog);
    *result = 0;
    return true;
}

void CopyToClipboard(CWnd* owner, const std::string& text) {
    // Returning here leaves nothing to close. Once opened, the clipboard must be closed again, or
    // other programs cannot use it.
    if (!OpenClipboard(owner->GetSafeHwnd())) return;
    EmptyClipboard();
    SetClipboardText(text);
    CloseClipboard();
}

void ShowPopupHelp(HELPINFO* info, const std::vector<HelpTopic>& topics) {
    // One table serves all callers, and each call overwrites the previous popup's entries.
    static std::vector<DWORD> table;  // HtmlHelp may keep the table while its popup shows
    table.clear();
    for (const HelpTopic& t : topics) {
        table.push_back(static_cast<DWORD>(t.control));
        // Dialog 155 with control 1 gives 0x809B0001.
        table.push_back(HelpTopicId(t.topicDialog, t.topicControl));
    }
    table.push_back(0);
    table.push_back(0);
    // The pointer is taken after the last push_back, because growing the vector may move its data.
    HtmlHelp(info->hItemHandle, kPopupHelpFile, HH_TP_HELP_WM_HELP, reinterpret_cast<uintptr_t>(table.data()));
}
