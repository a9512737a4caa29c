/*
 * Works out which requests to cancel and which to queue, as an ordered PollPlan that the caller
 * carries out. PlanPolling chooses the ASCII, SDI-12 or NMEA rules by the protocol letter. The
 * caller keeps lastIntervals between calls, so that ASCII and SDI-12 planning can tell whether a
 * family's interval has changed. Cancels stand before the new request for the same code, so the
 * plan must be run in order.
 */
#include "conf/view/view_polling.h"

#include <algorithm>

const char* const kViewOwner = "VIEW";

namespace {

// All the codes under which a family may be queued in any protocol. The composite "R0" and "r0"
// belong to the wind family, so cancelling wind cancels them too.
const std::array<std::vector<std::string>, kFamilyCount> kFamilyKeys = {{
    {"RC1", "R1", "r1", "MC1", "XDRW", "MWV", "R0", "r0"},
    {"RC2", "R2", "r2", "MC2", "XDRP"},
    {"RC3", "R3", "r3", "MC3", "XDRR"},
    {"RC4", "R4", "r4", "MC4", "XDRA"},
}};

PollAction Cancel(const std::string& code) { return {PollAction::Cancel, code, 0, 0, 0}; }

PollAction Queue(const std::string& code, int kind, int notifyId, int interval) {
    return {PollAction::Queue, code, kind, notifyId, interval};
}

void Append(PollPlan& plan, const PollPlan& more) { plan.insert(plan.end(), more.begin(), more.end()); }

int FamilyInterval(const ViewEngineValues& engine, int family) {
    return LeadingInt(engine.value(kFamilies[family].settingsCommand, "I"));
}

// Stores the family's interval and tells whether the family is to be planned.
bool TakeInterval(int flag, const ViewEngineValues& engine, int family, std::array<int, kFamilyCount>& last) {
    const int interval = FamilyInterval(engine, family);
    // With flag 0 an unchanged interval means nothing to do; any other flag plans the family
    // regardless.
    if (interval == last[family] && flag == 0) return false;
    last[family] = interval;
    return true;
}

bool OwnMessageSelected(const ViewEngineValues& engine, int family) {
    return engine.commandState(kFamilies[family].dataCode, true) != 0;
}

void PlanAscii(int flag, const ViewEngineValues& engine, std::array<int, kFamilyCount>& last, PollPlan& plan) {
    const std::string& letter = engine.protocol;
    const bool crc = IsOneOf(letter, {"p", "a"});
    const bool automatic = IsOneOf(letter, {"A", "a"});
    const int polling = EffectivePollingInterval(engine.pollingInterval);
    for (int f = 0; f < kFamilyCount; ++f) {
        if (!TakeInterval(flag, engine, f, last)) continue;
        Append(plan, CancelFamilyPlan(f));
        const std::string code = crc ? kFamilies[f].crcDataCode : kFamilies[f].dataCode;
        // In an automatic protocol the family is queued with its own interval, selected or not.
        // Otherwise only a selected message is queued, at the view's polling interval.
        if (automatic)
            plan.push_back(Queue(code, kPollKindAuto, kPollNotifyData, last[f]));
        else if (OwnMessageSelected(engine, f))
            plan.push_back(Queue(code, kPollKindAuto, kPollNotifyData, polling));
    }
    if (!engine.composite) return;
    const std::string composite = crc ? "r0" : "R0";
    // The wind family's cancel covers this code only if wind was planned above, so it is cancelled
    // here before it is queued again.
    plan.push_back(Cancel(composite));
    if (!automatic)
        plan.push_back(Queue(composite, kPollKindPoll, kPollNotifyData, polling));
    else
        plan.push_back(Queue(composite, kPollKindAuto, kPollNotifyData, crc ? last[kWindFamily] : polling));
}

void PlanNmea(int flag, const ViewEngineValues& engine, PollPlan& plan) {
    // With flag 0 the NMEA requests stay as they are; interval changes are not looked at.
    if (!engine.connected || flag == 0) return;
    Append(plan, CancelAllPlan());
    const int polling = EffectivePollingInterval(engine.pollingInterval);
    if (engine.composite) {
        // Protocol "N" sends by itself; otherwise an "XU" interval above 0 makes the composite
        // automatic.
        const bool automatic = engine.protocol == "N" || LeadingInt(engine.value("XU", "I")) > 0;
        plan.push_back(Queue("R0", automatic ? kPollKindAuto : kPollKindPoll, kPollNotifyData, polling));
        return;
    }
    // Indexed by family minus one, since wind is handled separately below and queued last.
    const char* const queries[] = {"XDRP", "XDRR", "XDRA"};
    for (int f = kPtuFamily; f <= kAnalogFamily; ++f)
        if (OwnMessageSelected(engine, f)) plan.push_back(Queue(queries[f - 1], kPollKindAuto, kPollNotifyData, polling));
    if (OwnMessageSelected(engine, kWindFamily))
        plan.push_back(Queue(engine.value("WU", "N") == "W" ? "MWV" : "XDRW", kPollKindAuto, kPollNotifyData, polling));
}

}  // namespace

// Anything below 1, such as 0 or a negative number, becomes the default.
int EffectivePollingInterval(int seconds) { return seconds < 1 ? kDefaultPollingInterval : seconds; }

int PollingIntervalFromSetting(const std::string& text) { return EffectivePollingInterval(LeadingInt(text)); }

PollPlan CancelFamilyPlan(int family) {
    PollPlan plan;
    for (const std::string& key : kFamilyKeys[family]) plan.push_back(Cancel(key));
    return plan;
}

PollPlan CancelAllPlan() {
    PollPlan plan;
    for (int f = 0; f < kFamilyCount; ++f) Append(plan, CancelFamilyPlan(f));
    return plan;
}

// A letter outside the three groups, such as "T", gives no new requests, only the cancels below
// when the flag is set.
PollPlan PlanPolling(int flag, const ViewEngineValues& engine, std::array<int, kFamilyCount>& lastIntervals) {
    PollPlan plan;
    // "XDRS" is in none of the family lists, so this is the only place that cancels it.
    if (flag != 0)
        for (const char* key : {"XDRW", "XDRP", "XDRA", "XDRS", "XDRR", "MWV"}) plan.push_back(Cancel(key));
    const std::string& letter = engine.protocol;
    if (IsOneOf(letter, {"P", "p", "A", "a"})) {
        PlanAscii(flag, engine, lastIntervals, plan);
    } else if (IsOneOf(letter, {"S", "R"})) {
        Append(plan, CancelAllPlan());
        Append(plan, PlanSdiPolling(flag, engine, lastIntervals));
    } else if (IsOneOf(letter, {"N", "Q"})) {
        PlanNmea(flag, engine, plan);
    }
    return plan;
}

PollPlan PlanSdiPolling(int flag, const ViewEngineValues& engine, std::array<int, kFamilyCount>& lastIntervals) {
    PollPlan plan;
    for (const FamilyInfo& family : kFamilies) plan.push_back({PollAction::DataMessage, family.dataCode, 0, 0, 0});
    const int polling = EffectivePollingInterval(engine.pollingInterval);
    // One "MC1" request serves the composite; the stored intervals are not touched.
    if (engine.composite) {
        plan.push_back(Cancel("MC1"));
        plan.push_back(Queue("MC1", kPollKindSdi, kPollNotifySdi, polling));
        return plan;
    }
    for (int f = 0; f < kFamilyCount; ++f) {
        // The selection is tested first, so an unselected family does not store its interval.
        if (!OwnMessageSelected(engine, f) || !TakeInterval(flag, engine, f, lastIntervals)) continue;
        plan.push_back(Cancel(kFamilies[f].measurement));
        plan.push_back(Queue(kFamilies[f].measurement, kPollKindSdi, kPollNotifySdi, polling));
    }
    return plan;
}

// Looks for a set bit in positions 0 to 5 and another in 8 to 13 once the "&" is removed.
// "10000000&00100000" has bits 0 and 10 set, so it gives true; "11111100&00000000" gives false.
bool HasOwnAndCompositeFields(const std::string& selection) {
    std::string bits = selection;
    bits.erase(std::remove(bits.begin(), bits.end(), '&'), bits.end());
    // An empty setting counts as nothing selected.
    if (bits.empty()) bits.assign(16, '0');
    auto anySet = [&bits](size_t from, size_t to) {
        // The size check lets a text shorter than 14 bits end the search early.
        for (size_t i = from; i <= to && i < bits.size(); ++i)
            if (bits[i] != '0') return true;
        return false;
    };
    return anySet(0, 5) && anySet(8, 13);
}

std::array<bool, kFamilyCount> DualSelectionFlags(const ViewEngineValues& engine) {
    std::array<bool, kFamilyCount> flags{};
    // The "R" property of each settings command holds the selection text.
    for (int f = 0; f < kFamilyCount; ++f) flags[f] = HasOwnAndCompositeFields(engine.value(kFamilies[f].settingsCommand, "R"));
    return flags;
}
