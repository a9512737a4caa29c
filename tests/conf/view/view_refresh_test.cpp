/*
 * Checks what the view derives from the device's settings when it refreshes: the state of the
 * interval sliders and edits, the one-time data requests, the unit and label texts and the status
 * panes. Each function takes the values of a FakeEngine and returns a plain plan, so no window is
 * needed and whole results can be compared. The tests feed the interval controls from allStates
 * and the requests from ownStates. An absent optional means that something is left as it is, which
 * differs from an empty text or a reset.
 */
#include "conf/view/view_refresh.h"

#include <gtest/gtest.h>

#include "fake_engine.h"

namespace {

using Pair = std::pair<std::string, std::string>;

// The command and property name the setting whose value the pair shows; it can be shown while the
// pair is disabled.
PairState Shown(int slider, int edit, bool enabled, const char* command, const char* property) {
    return {slider, edit, enabled, false, Pair(command, property)};
}
// A reset pair is disabled and carries no setting, only the reset mark.
PairState Reset(int slider, int edit) { return {slider, edit, false, true, std::nullopt}; }
// Changes nothing but the enabled state, with neither a setting to show nor a reset.
PairState Enabled(int slider, int edit, bool enabled) { return {slider, edit, enabled, false, std::nullopt}; }

FakeEngine AllSelected(const char* protocol) {
    FakeEngine e;
    e.protocol = protocol;
    // State 0 means no field selected and 2 composite fields only; the rain cases below treat 1, 2
    // and 3 alike as selected.
    e.allStates = {{"R1", 3}, {"R2", 3}, {"R3", 3}, {"R4", 3}};
    return e;
}

TEST(IntervalControls, FollowTheSelectionAndTheProtocol) {
    const auto sdi = IntervalControlPlan(AllSelected("S").Values());
    // Under SDI only the WU/A pair can be used; the pairs for an interval "I" still show their
    // value but are disabled.
    EXPECT_EQ(sdi[kWindFamily].pairs, (std::vector<PairState>{Shown(1449, 1352, true, "WU", "A"),
                                                               Shown(1446, 1353, false, "WU", "I")}));
    EXPECT_EQ(sdi[kPtuFamily].pairs, std::vector<PairState>{Shown(1444, 1357, false, "TU", "I")});
    EXPECT_EQ(sdi[kRainFamily].pairs, std::vector<PairState>{Enabled(1442, 1114, false)});
    EXPECT_EQ(sdi[kAnalogFamily].pairs, std::vector<PairState>{Shown(1440, 1118, false, "IU", "I")});
    for (const FamilyControls& family : sdi) {
        EXPECT_TRUE(family.arrived);
        EXPECT_FALSE(family.clearStatus);
    }

    struct Case { const char* protocol; const char* rainMode; int rainState; bool enabled; };
    // The rain pair needs three things at once: an automatic letter (A, a or N), mode "T" and a
    // selected field. The last three cases each take away one of them.
    const Case cases[] = {{"A", "T", 1, true}, {"a", "T", 2, true}, {"N", "T", 3, true}, {"A", "R", 1, false},
                          {"P", "T", 1, false}, {"A", "T", 0, false}};
    for (const Case& c : cases) {
        FakeEngine e = AllSelected(c.protocol);
        e.values[{"RU", "M"}] = c.rainMode;
        e.allStates["R3"] = c.rainState;
        EXPECT_EQ(IntervalControlPlan(e.Values())[kRainFamily].pairs, std::vector<PairState>{Enabled(1442, 1114, c.enabled)})
            << c.protocol << c.rainMode << c.rainState;
    }
}

TEST(IntervalControls, ResetFamiliesWithoutFieldsAndKeepCompositeOnlyLinesOff) {
    FakeEngine e = AllSelected("P");
    e.allStates["R1"] = 0;
    e.allStates["R2"] = 2;
    const auto plan = IntervalControlPlan(e.Values());
    // Without any wind field both pairs are reset, arrived is off and the status line is to be
    // cleared at once.
    EXPECT_EQ(plan[kWindFamily].pairs, (std::vector<PairState>{Reset(1449, 1352), Reset(1446, 1353)}));
    EXPECT_FALSE(plan[kWindFamily].arrived);
    EXPECT_TRUE(plan[kWindFamily].clearStatus);
    // Composite-only PTU fields: the pair works, the status line is not maintained (and not cleared at once).
    EXPECT_EQ(plan[kPtuFamily].pairs, std::vector<PairState>{Shown(1444, 1357, true, "TU", "I")});
    EXPECT_FALSE(plan[kPtuFamily].arrived);
    EXPECT_FALSE(plan[kPtuFamily].clearStatus);

    // The rain pair 1442/1114 is not in this plan, and no entry carries a value.
    EXPECT_EQ(EnableIntervalPlan("S"), (std::vector<PairState>{Enabled(1449, 1352, true), Enabled(1446, 1353, false),
                                                               Enabled(1444, 1357, false), Enabled(1440, 1118, false)}));
    EXPECT_EQ(EnableIntervalPlan("P")[1], Enabled(1446, 1353, true));
}

TEST(RefreshPanels, AsksOnceForEverySelectedMessage) {
    // Kind and interval are checked for each action here, so the comparisons below need only the
    // code and notify id.
    auto codes = [](const PollPlan& plan) {
        std::vector<std::string> out;
        for (const PollAction& a : plan) {
            EXPECT_EQ(a.kind, kPollKindOnce);
            EXPECT_EQ(a.interval, 1);
            out.push_back(a.code + "/" + std::to_string(a.notifyId));
        }
        return out;
    };
    FakeEngine e;
    e.protocol = "A";
    e.ownStates = {{"R1", 1}, {"R3", 1}};
    EXPECT_EQ(codes(RefreshRequests(e.Values())), (std::vector<std::string>{"R1/5", "R3/5"}));
    e.protocol = "p";
    e.composite = true;
    // The lower-case letter gives lower-case codes, and the composite request comes last with
    // notify id 2 instead of 5.
    EXPECT_EQ(codes(RefreshRequests(e.Values())), (std::vector<std::string>{"r1/5", "r3/5", "r0/2"}));
    // The selections and the composite message are still on, so it is the letter alone that
    // empties the plan.
    for (const char* letter : {"S", "N", "Q", "T"}) {
        e.protocol = letter;
        EXPECT_TRUE(RefreshRequests(e.Values()).empty()) << letter;
    }
}

TEST(RefreshPanels, SetsUnitsLabelAndStatusPanes) {
    using T = std::vector<StaticText>;
    FakeEngine e;
    e.values = {{{"WU", "N"}, "W"}, {{"IP", "M"}, "L"}};
    // With the composite message off the four unit texts are blanked; the label follows IP/M,
    // where "L" gives leaf wetness.
    EXPECT_EQ(RefreshTexts(e.Values()), (T{{1601, ""}, {1603, ""}, {1604, ""}, {1606, ""}, {1437, "Leaf wetness:"}}));
    e.composite = true;
    e.values[{"IP", "M"}] = "T";
    // The composite message keeps the four unit texts out of the list, although the wind unit is
    // still "W".
    EXPECT_EQ(RefreshTexts(e.Values()), (T{{1437, "Aux. temperature:"}}));
    e.values[{"IP", "M"}] = "X";
    // An unknown mode yields no entry for the label, so the list is empty.
    EXPECT_EQ(RefreshTexts(e.Values()), T{});

    e.values = {{{"XU", "N"}, "KVR520"}, {{"XU", "M"}, "A"}};
    // "A" is listed twice on purpose: the first description has to win.
    e.units[{"XU", "M"}] = {{"P", "ASCII, polled"}, {"A", "ASCII, automatic"}, {"A", "other"}};
    StatusPanes panes = StatusPaneTexts(e.Values());
    EXPECT_EQ(panes.name, "KVR520");
    EXPECT_EQ(panes.mode, "ASCII, automatic");
    e.values[{"XU", "M"}] = "Z";
    EXPECT_EQ(StatusPaneTexts(e.Values()).mode, std::nullopt);  // pane 2 keeps its text
    e.connected = false;
    panes = StatusPaneTexts(e.Values());
    // Without a link both panes get an empty text, which clears them, unlike the absent mode
    // above.
    EXPECT_EQ(panes.name, "");
    EXPECT_EQ(panes.mode, "");
}

}  // namespace
