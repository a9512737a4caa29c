// What the sensor test and adjustment dialogs share of their test runs, on
// the engine that the main view lends them: the test-answer listener, the
// owner-poll timer, the stored intervals, the time-stamped result lists with
// their context menu and clipboard copy, and the help popups.
//
//   A test page: AddTestListener on start; StartOwnerPoll / on its tick
//   StopOwnerPoll, then IsOwnerFree(tag, 1) or StartOwnerPoll again;
//   AppendResultRow (one ResultTimeStampNow per answer) and TrimResultList;
//   ShowResultMenu on NM_RCLICK; CopyToClipboard on ID_RESULT_COPY (both
//   dispatched by OnResultListMessage).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "conf/adjust/test_run_rules.h"
#include "controls/KVListCtrl.h"
#include "engine/KVComFile.h"
#include "platform/wnd.h"

// The user's monetary decimal separator (the text replacing "." in copies).
std::string GetDecimalSeparator();

// Frees the first record that waits under the key ("TR", "R5", "r5"),
// whoever owns it; none is fine.
void FreeFirstPending(KVComFile& engine, const std::string& key);
// The test-answer listener of a dialog: (owner, window, 2, OMK_LISTEN, 0, "TR").
void AddTestListener(KVComFile& engine, const std::string& owner, plat::CWnd* window);
// The serial number of the unit on the link ("XF", "n"), which a dialog
// keeps at its opening; whether the link is up with that unit on it
// (IsSameUnit). A close sequence that runs on a later link puts the
// dialog's saved settings back only into that unit: another keeps its own.
std::string UnitOnLink(KVComFile& engine);
bool IsLinkToUnit(KVComFile& engine, const std::string& unitAtOpening);
// Whether no request of the owner with notify id 1 is left.
bool IsOwnerFree(KVComFile& engine, const std::string& owner);
// Sets one property (change mode 1) and queues the command's settings
// request under the owner with notify id 1.
void SendSetting(KVComFile& engine, const std::string& owner, plat::CWnd* window, const std::string& code,
                 const std::string& id, const std::string& value);
// The same only when the model's value differs from the value.
void SendSettingIfChanged(KVComFile& engine, const std::string& owner, plat::CWnd* window, const std::string& code,
                          const std::string& id, const std::string& value);
// The protocol letter ("XU", "M") and the test bits ("XU", "T") that a
// test window finds at its opening. It gives both back as it closes, in the
// one "XU" request that ends the test, so that the device is left as it was.
struct FoundTestMode {
    std::string protocol;
    std::string testBits;
};
FoundTestMode FindTestMode(KVComFile& engine);
// Sets the found values into the model (change mode 1, or the one given: 2
// marks them to be sent again); test bits that the model did not hold at
// the opening are left as they are.
void SetTestModeBack(KVComFile& engine, const FoundTestMode& found, int change = CHANGE_IF_DIFFERENT);
// Whether the model holds the found values (nothing to give back).
bool HoldsTestMode(KVComFile& engine, const FoundTestMode& found);
// The restore request that a closing window waits for, by its command code,
// until the device's answer to it comes. The engine may give a request up
// unanswered with the link still up (a silence it expects): the window then
// sends it again, a few times at most, so that a device whose answers never
// confirm the values still lets the window end.
class AwaitedRestore {
public:
    static constexpr int kMaxSends = 3;
    // A request of the code went out (again, when it is the one awaited).
    void Sent(const std::string& code);
    // The answer to a command came.
    void Answered(const std::string& code);
    // The request went without its answer and may go once more.
    bool SendAgain() const { return !m_code.empty() && m_sends < kMaxSends; }
    void Forget();

private:
    std::string m_code;
    int m_sends = 0;
};
// The found test mode set back (SetTestModeBack) and sent in one "XU"
// request under the owner with notify id 1, awaited.
void SendTestModeBack(KVComFile& engine, const std::string& owner, plat::CWnd* window, const FoundTestMode& found,
                      AwaitedRestore& awaited, int change = CHANGE_IF_DIFFERENT);
// The dictionary name of an answered command id; "" when there is none.
std::string AnsweredCode(KVComFile& engine, plat::WPARAM commandId);

// IDT_OWNER_POLL at 1000 ms; the id is kept (0 = not running).
void StartOwnerPoll(plat::CWnd* window, plat::UINT_PTR& timerId);
void StopOwnerPoll(plat::CWnd* window, plat::UINT_PTR& timerId);

// A stored interval text of the settings section ("PTUTestInterval" ...);
// "" when missing. Saving writes only when the text differs.
std::string ReadTestInterval(const char* name);
void SaveTestInterval(const char* name, const std::string& text);

struct ResultColumn {
    const char* heading;
    int width;
};
// Full-row selection, the columns (left-aligned) and a disabled header.
void SetUpResultList(CKVListCtrl& list, const std::vector<ResultColumn>& columns);
// The list window's width (its window rectangle) at initialisation.
int ResultListWidth(plat::CListCtrl& list);
// "YYYY-MM-DD hh:mm:ss" now.
std::string ResultTimeStampNow();
// Appends a row (time stamp, then the values) and follows it while the user
// has not scrolled away from the end.
void AppendResultRow(plat::CListCtrl& list, const std::string& stamp, const std::vector<std::string>& values);
// Deletes row 0 while the list holds kResultRowLimit rows or more.
void TrimResultList(plat::CListCtrl& list);
// The model's values of a command's properties, in the order given.
std::vector<std::string> AnswerValues(KVComFile& engine, const std::string& code, const std::vector<const char*>& ids);

// The selected rows in selection order.
std::vector<int> SelectedRows(plat::CListCtrl& list);
// Cells first..count-1 of a row.
std::vector<std::string> RowCells(plat::CListCtrl& list, int row, int first, int count);
// The number of columns (the header's items).
int ColumnCount(plat::CListCtrl& list);

// Menu 199's "&Copy" at the cursor, commands to the dialog.
void ShowResultMenu(plat::CWnd* dialog);
// A dialog's result-list messages: NM_RCLICK of one of `lists` shows the
// menu (answer 0), the command ID_RESULT_COPY runs `copy`. True when the
// message was one of these, false for any other.
bool OnResultListMessage(plat::CWnd* dialog, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam,
                         const std::vector<int>& lists, const std::function<void()>& copy, plat::LRESULT* result);
// Empties the clipboard and puts the text on it; when the clipboard cannot
// be opened nothing happens.
void CopyToClipboard(plat::CWnd* owner, const std::string& text);

// A popup-help table entry: control id and the (dialog, control) of its topic.
struct HelpTopic {
    int control;
    int topicDialog;
    int topicControl;
};
// "KVRconf.chm::/popups.txt" with HH_TP_HELP_WM_HELP and the table of
// {control, 0x80000000 | dialog << 16 | control} pairs ending with a zero pair.
void ShowPopupHelp(plat::HELPINFO* info, const std::vector<HelpTopic>& topics);
