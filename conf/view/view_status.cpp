/*
 * Composes the view's status texts from stamps, settings and a time that the caller passes in, so
 * apart from StampNow nothing here reads a clock. PlanStatusBar decides when the lines are due;
 * ComposeStatusLine then sets a period against the seconds elapsed since the family's stamp and
 * words what remains. Families are indexes into kFamilies, while a measured family is stored as
 * index + 1 to keep 0 for none.
 */
#include "conf/view/view_status.h"

#include <algorithm>
#include <limits>

#include "conf/view/view_polling.h"
#include "platform/text.h"

// The order must match kWindFamily to kAnalogFamily, which index this table.
const std::array<FamilyInfo, kFamilyCount> kFamilies = {{
    {"WU", "R1", "r1", "RC1", "MC1", 1646},
    {"TU", "R2", "r2", "RC2", "MC2", 1648},
    {"RU", "R3", "r3", "RC3", "MC3", 1643},
    {"IU", "R4", "r4", "RC4", "MC4", 1645},
}};

const char* const kSdiDataRequest = "?D0!";
const char* const kDisconnectedText = "Disconnected";

namespace {

constexpr int kSdiWaitService = 4;  // the engine's SDI_WAIT_SERVICE
// The int maximum held in 64 bits leaves room for period - elapsed, which a 64-bit maximum could
// overflow.
constexpr int64_t kNeverSeconds = std::numeric_limits<int>::max();

// Whole seconds that have passed since a moment; a moment never set lies
// infinitely far back.
int64_t SecondsSince(const ViewStamp& stamp, int64_t nowMs) {
    if (!stamp.set) return kNeverSeconds;
    // A stamp later than nowMs counts as 0 s; part seconds are dropped, so 1999 ms give 1.
    return std::max<int64_t>(0, nowMs - stamp.ms) / 1000;
}

std::string ClockText(int64_t seconds) {
    return plat::Format("%2.2d:%2.2d:%2.2d", static_cast<int>(seconds / 3600), static_cast<int>(seconds % 3600 / 60),
                        static_cast<int>(seconds % 60));
}

}  // namespace

std::optional<int> FamilyOfDataCode(const std::string& code) {
    for (int f = 0; f < kFamilyCount; ++f) {
        const FamilyInfo& info = kFamilies[f];
        if (code == info.dataCode || code == info.crcDataCode || code == info.testKey || code == info.measurement)
            return f;
    }
    return std::nullopt;
}

ViewStamp StampNow() { return ViewStamp{true, plat::NowMs(), plat::GetLocalTime()}; }

int LastMeasuredFamilyOf(int kind) { return kind >= 1 && kind <= kFamilyCount ? kind : 0; }

StatusLine ComposeStatusLine(const std::string& letter, int family, const FamilyStatus& status,
                             int lastMeasuredFamily, const ViewEngineValues& engine, int64_t nowMs) {
    StatusLine line;
    const std::string command = kFamilies[family].settingsCommand;
    if (!engine.supported(command)) return line;

    // In "S" the last measured family counts down its measurement; the other three keep showing
    // their next poll.
    const bool measuring = letter == "S" && lastMeasuredFamily == family + 1;
    int64_t period = 0;
    int64_t elapsed = 0;
    if (measuring) {
        period = engine.measureWait;
        elapsed = SecondsSince(status.measurementStart, nowMs);
        // With a wait of 10 s this turns true at 14 s, not at 13. It stays true on later calls
        // until the engine's state changes, so the caller must move the state on when it sends the
        // request.
        line.requestData = elapsed > period + 3 && engine.sdiState == kSdiWaitService;
    } else {
        // These letters share one polling interval; in the others each family has its own "I"
        // setting.
        period = IsOneOf(letter, {"P", "p", "Q", "S", "R"}) ? EffectivePollingInterval(engine.pollingInterval)
                                        : LeadingInt(engine.value(command, "I"));
        elapsed = SecondsSince(status.lastUpdate, nowMs);
    }
    const int64_t remaining = period - elapsed;

    const plat::LocalTime& last = status.lastUpdate.local;
    const std::string updated = plat::Format("Last updated: %2.2d:%2.2d:%2.2d", last.hour, last.minute, last.second);
    const std::string gap(19, ' ');
    // The two countdowns end differently: at 0 a measurement reads "Done", while an update still
    // reads 00:00:00 and turns "Pending" at -1. Precipitation in "A", "a" or "N" gets no next
    // update unless its mode is "T".
    if (measuring)
        line.text = updated + gap + "Measuring: " + (remaining <= 0 ? std::string("Done") : ClockText(remaining));
    else if (IsOneOf(letter, {"A", "a", "N"}) && engine.value("RU", "M") != "T" && command == "RU")
        line.text = updated;
    else
        line.text = updated + gap + "Next update: " + (remaining < 0 ? std::string("Pending") : ClockText(remaining));
    return line;
}

std::string ConnectedText(int64_t elapsedMs) {
    const int64_t seconds = std::max<int64_t>(0, elapsedMs) / 1000;
    return plat::Format("Connected %lld:%2.2d:%2.2d", static_cast<long long>(seconds / 3600),
                        static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
}

StatusBarTick PlanStatusBar(bool connected, bool fastMode, int64_t nowMs, int64_t connectMs, int64_t lastStatusMs) {
    StatusBarTick tick;
    if (!connected || fastMode) {
        tick.paneText = kDisconnectedText;
    } else if (nowMs - lastStatusMs >= 1000) {
        // With the last refresh at 5000 ms, a tick at 5999 changes nothing and one at 6000
        // refreshes. The caller must then store the new time, or every later tick would refresh
        // too.
        tick.paneText = ConnectedText(nowMs - connectMs);
        tick.refreshLines = true;
    }
    return tick;
}

int OtherMeasureTime(const std::string& settingsCommand, const std::array<int, kFamilyCount>& waits) {
    int sum = 0;
    for (int f = 0; f < kFamilyCount; ++f)
        if (settingsCommand != kFamilies[f].settingsCommand) sum += waits[f];
    return sum;
}
