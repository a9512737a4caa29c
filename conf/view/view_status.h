// The status texts of the main view: the connection time in the frame's
// first status pane and the status line under each of the four panels
// ("Last updated: ... Next update: ..."), with the SDI-12 measurement
// countdown and the moment of its data request.
//
// Every duration here is a whole-millisecond difference of the platform's
// monotonic clock (plat::NowMs), counted down in whole seconds that have
// passed. Nothing wraps at a day: an item that is overdue by any amount reads
// "Next update: Pending", and a link that has been up for more than a day
// shows its whole hours ("Connected 25:00:07").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "conf/view/view_values.h"
#include "platform/clock.h"

// The four measurement families of the view.
enum : int {
    kWindFamily = 0,
    kPtuFamily = 1,
    kRainFamily = 2,
    kAnalogFamily = 3,
};
constexpr int kFamilyCount = 4;

struct FamilyInfo {
    const char* settingsCommand;  // "WU", "TU", "RU", "IU"
    const char* dataCode;         // "R1" .. "R4"
    const char* crcDataCode;      // "r1" .. "r4"
    const char* testKey;          // "RC1" .. "RC4"
    const char* measurement;      // "MC1" .. "MC4"
    int statusStatic;             // 1646, 1648, 1643, 1645
};
extern const std::array<FamilyInfo, kFamilyCount> kFamilies;

// The family whose data message a code registers ("R1", "r1", "RC1", "MC1"
// ... exact case), or nothing.
std::optional<int> FamilyOfDataCode(const std::string& code);

// A moment of the view: the monotonic clock for differences, the local time
// for the text. A moment that was never set is the zero date (00:00:00).
struct ViewStamp {
    bool set = false;
    int64_t ms = 0;            // plat::NowMs
    plat::LocalTime local{};   // hour, minute and second are shown
};
ViewStamp StampNow();

// The status state of one family.
struct FamilyStatus {
    bool arrived = false;          // the family's status line is maintained
    ViewStamp lastUpdate;          // the last data message of the family
    ViewStamp measurementStart;    // the last SDI-12 measurement of the family
};

// The last measured family after CKVHeronView::SetLastMessage(kind): the
// kind for 1..4 (the view then stamps measurementStart of family kind - 1),
// 0 for any other kind.
int LastMeasuredFamilyOf(int kind);

// One status line (CKVHeronView::UpdateStatusText). letter is the device's
// communication mode ("XU", "M"); lastMeasuredFamily 1..4 or 0.
struct StatusLine {
    std::string text;
    // SDI-12: the measurement is more than 3 s late and the engine still
    // waits for the service request: set the engine's state to
    // SDI_WAIT_DATA and write kSdiDataRequest at once (not through the queue).
    bool requestData = false;
};
extern const char* const kSdiDataRequest;  // "?D0!"
StatusLine ComposeStatusLine(const std::string& letter, int family, const FamilyStatus& status,
                             int lastMeasuredFamily, const ViewEngineValues& engine, int64_t nowMs);

// The connection time text of the first status pane.
std::string ConnectedText(int64_t elapsedMs);
extern const char* const kDisconnectedText;  // "Disconnected"

// The first pane and the status lines on one running tick.
struct StatusBarTick {
    std::optional<std::string> paneText;  // the first pane's new text; nothing: leave it
    bool refreshLines = false;            // compose the four status lines now and restamp the last status time
};
// connectMs, lastStatusMs: plat::NowMs of the last WM_KV_CONNECTED and of
// the last refresh. Refreshes at most once a second while the link is up
// outside fast mode; "Disconnected" on every tick otherwise.
StatusBarTick PlanStatusBar(bool connected, bool fastMode, int64_t nowMs, int64_t connectMs, int64_t lastStatusMs);

// The sum of the announced waits of the measurements of the three families
// other than the settings command's; of all four for another command.
int OtherMeasureTime(const std::string& settingsCommand, const std::array<int, kFamilyCount>& waits);
