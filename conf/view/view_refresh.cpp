/*
 * Turns a snapshot of the engine's settings into plans: texts, one-shot requests, slider/edit
 * states and status bar panes. The functions keep no state and touch neither a window nor the
 * message queue; the view applies what they return. Families come from kFamilies and pairs from
 * kIntervalPairs by position, so the order of both tables is part of the logic.
 */
#include "conf/view/view_refresh.h"

#include "conf/view/view_units.h"

const std::array<IntervalPair, 5> kIntervalPairs = {{
    {1449, 1352, "WU", "A"},
    {1446, 1353, "WU", "I"},
    {1444, 1357, "TU", "I"},
    {1442, 1114, "RU", "I"},
    {1440, 1118, "IU", "I"},
}};

namespace {

// Positions in kIntervalPairs: reordering that table alone would give a family another one's
// controls and setting.
enum : size_t { kWindAveragingPair = 0, kWindIntervalPair = 1, kPtuPair = 2, kRainPair = 3, kAnalogPair = 4 };

PairState Pair(size_t index, bool enabled) {
    const IntervalPair& pair = kIntervalPairs[index];
    return PairState{pair.slider, pair.edit, enabled, false, std::nullopt};
}

// A family with a selected field shows the pair's setting; one without
// puts the pair back to its start and disables it.
PairState FamilyPair(size_t index, bool selected, bool enabled) {
    PairState state = Pair(index, selected && enabled);
    if (selected)
        state.show = std::make_pair(std::string(kIntervalPairs[index].command), std::string(kIntervalPairs[index].property));
    else
        state.reset = true;
    return state;
}

}  // namespace

std::vector<StaticText> RefreshTexts(const ViewEngineValues& engine) {
    std::vector<StaticText> texts;
    if (engine.value("WU", "N") == "W" && !engine.composite)
        for (int id : {1601, 1603, 1604, 1606}) texts.push_back({id, ""});
    // Any other input value adds no entry, so the label keeps the text it had.
    const std::string input = engine.value("IP", "M");
    if (input == "L")
        texts.push_back({1437, "Leaf wetness:"});
    else if (input == "T")
        texts.push_back({1437, "Aux. temperature:"});
    return texts;
}

PollPlan RefreshRequests(const ViewEngineValues& engine) {
    PollPlan plan;
    const std::string& letter = engine.protocol;
    const bool crc = IsOneOf(letter, {"p", "a"});
    if (!crc && letter != "P" && letter != "A") return plan;
    // Selection is looked up under the upper-case code even for "p" and "a"; the CRC code is just
    // what gets queued. The values follow PollAction's field order: kind, notify id 5, interval 1.
    for (const FamilyInfo& family : kFamilies)
        if (engine.commandState(family.dataCode, true) != 0)
            plan.push_back({PollAction::Queue, crc ? family.crcDataCode : family.dataCode, kPollKindOnce, 5, 1});
    if (engine.composite) plan.push_back({PollAction::Queue, crc ? "r0" : "R0", kPollKindOnce, kPollNotifyData, 1});
    return plan;
}

std::array<FamilyControls, kFamilyCount> IntervalControlPlan(const ViewEngineValues& engine) {
    const bool sdi = engine.protocol == "S";
    std::array<FamilyControls, kFamilyCount> plan;
    for (int f = 0; f < kFamilyCount; ++f) {
        const int state = engine.commandState(kFamilies[f].dataCode, false);
        // State 2 sets neither flag: the line is not maintained, yet its old text is not emptied.
        plan[f].arrived = state != 0 && state != 2;
        plan[f].clearStatus = state == 0;
    }
    const bool wind = engine.commandState("R1", false) != 0;
    // In "S" a selected wind interval pair is disabled but still shows its setting, since show
    // depends on the selection alone.
    plan[kWindFamily].pairs = {FamilyPair(kWindAveragingPair, wind, true), FamilyPair(kWindIntervalPair, wind, !sdi)};
    const bool ptu = engine.commandState("R2", false) != 0;
    plan[kPtuFamily].pairs = {FamilyPair(kPtuPair, ptu, !sdi)};
    const bool rain = engine.commandState("R3", false) != 0;
    const std::string& letter = engine.protocol;
    const bool rainAutomatic = IsOneOf(letter, {"A", "a", "N"});
    // Pair leaves reset and show unset, so the value stays. In "P" the pair is disabled even with
    // a precipitation field selected.
    plan[kRainFamily].pairs = {Pair(kRainPair, rain && rainAutomatic && engine.value("RU", "M") == "T")};
    const bool analog = engine.commandState("R4", false) != 0;
    plan[kAnalogFamily].pairs = {FamilyPair(kAnalogPair, analog, !sdi)};
    return plan;
}

std::vector<PairState> EnableIntervalPlan(const std::string& protocol) {
    const bool sdi = protocol == "S";
    return {Pair(kWindAveragingPair, true), Pair(kWindIntervalPair, !sdi), Pair(kPtuPair, !sdi), Pair(kAnalogPair, !sdi)};
}

StatusPanes StatusPaneTexts(const ViewEngineValues& engine) {
    // The explicit std::string() fills the optional, so pane 2 is emptied; an unset one would
    // leave the old mode standing.
    if (!engine.connected) return {"", std::string()};
    return {engine.value("XU", "N"), FirstUnitDesc(engine.units("XU", "M"), engine.value("XU", "M"))};
}
