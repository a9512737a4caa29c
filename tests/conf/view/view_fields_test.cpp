/*
 * Checks how a value field's look and the reason for it follow from the link, the fitted sensors,
 * the mode and the message selection. Each case starts from the same fully equipped device,
 * changes what it is about and asks for the decision on one control id.
 */
#include "conf/view/view_fields.h"

#include <gtest/gtest.h>

#include "fake_engine.h"

namespace {

// A connected device with every sensor; wind fields 0-5 in the wind
// message, and only the averages (1, 4) in the composite message.
FakeEngine Device() {
    FakeEngine e;
    e.selections["XF"] = "11111111";
    // Positions 0 to 7 select the fields of the message itself and positions 8 to 15 those of the
    // composite message. The ones at 9 and 12 are therefore wind fields 1 and 4, the two averages.
    e.selections["WU"] = "1111110001001000";
    e.selections["TU"] = "1101000011010000";
    e.selections["RU"] = "1111111100000000";
    e.values[{"XU", "M"}] = "P";
    return e;
}

// The id must belong to a value field, because the lookup returns null for others and the result
// is dereferenced here.
FieldState Look(const FakeEngine& e, int id) { return DecideFieldLook(*FindValueField(id), e.Values()); }

TEST(FieldLook, FollowsLinkSensorsModeAndSelection) {
    using L = FieldLook;
    using R = FieldReason;
    struct Case { const char* what; void (*setup)(FakeEngine&); int id; FieldLook look; FieldReason reason; };
    // The XF string has one position for each sensor: a 0 at position 6 takes the hail sensor
    // away, and a string of seven characters, or none at all, counts as absent for what lies past
    // its end.
    const Case cases[] = {
        {"link down keeps the text", [](FakeEngine& e) { e.connected = false; }, 1350, L::Idle, R::LinkDown},
        {"selected", [](FakeEngine&) {}, 1350, L::Live, R::Selected},
        {"temperature at position 1", [](FakeEngine&) {}, 1354, L::Live, R::Selected},
        {"humidity at position 3", [](FakeEngine&) {}, 1355, L::Live, R::Selected},
        {"not selected", [](FakeEngine& e) { e.selections["TU"] = "0101000000000000"; }, 1356, L::Blank, R::NotSelected},
        {"hail sensor absent", [](FakeEngine& e) { e.selections["XF"] = "11111101"; }, 1367, L::Blank, R::SensorAbsent},
        {"rain unaffected by hail", [](FakeEngine& e) { e.selections["XF"] = "11111101"; }, 1364, L::Live, R::Selected},
        {"NMEA without min/max",
         [](FakeEngine& e) { e.values[{"XU", "M"}] = "N"; e.values[{"WU", "N"}] = "W"; }, 1349, L::Blank, R::NmeaWithoutMinMax},
        {"NMEA average stays",
         [](FakeEngine& e) { e.values[{"XU", "M"}] = "Q"; e.values[{"WU", "N"}] = "W"; }, 1350, L::Live, R::Selected},
        {"test mode without min/max",
         [](FakeEngine& e) { e.values[{"XU", "M"}] = "T"; e.values[{"WU", "N"}] = "W"; }, 1348, L::Blank, R::NmeaWithoutMinMax},
        {"NMEA other formatter",
         [](FakeEngine& e) { e.values[{"XU", "M"}] = "N"; e.values[{"WU", "N"}] = "T"; }, 1345, L::Live, R::Selected},
        {"composite: min/max not in it", [](FakeEngine& e) { e.composite = true; }, 1351, L::Blank, R::NotInComposite},
        {"composite: average in it", [](FakeEngine& e) { e.composite = true; }, 1350, L::Live, R::InComposite},
        {"composite in NMEA keeps min/max rule off",
         [](FakeEngine& e) {
             e.composite = true;
             e.values[{"XU", "M"}] = "N";
             e.values[{"WU", "N"}] = "W";
             // Position 11 is field 3 in the composite half, so 1349 is live there although N with
             // formatter W would blank it in the wind message.
             e.selections["WU"] = "1111110011111100";
         },
         1349, L::Live, R::InComposite},
        {"composite with automatic interval 0",
         [](FakeEngine& e) { e.composite = true; e.autoIntervalZero = true; }, 1350, L::Blank, R::AutoIntervalZero},
        {"analog inputs absent", [](FakeEngine& e) { e.selections["IU"] = "1111000000000000"; e.selections["XF"] = "1111111"; },
         1369, L::Blank, R::SensorAbsent},
        {"factory options not read yet", [](FakeEngine& e) { e.selections.erase("XF"); }, 1350, L::Blank, R::SensorAbsent},
    };
    for (const Case& c : cases) {
        // A fresh device for each case keeps one setup from leaking into the next.
        FakeEngine e = Device();
        c.setup(e);
        EXPECT_EQ(Look(e, c.id), (FieldState{c.look, c.reason})) << c.what;
    }
}

TEST(FieldLook, KnowsItsTwentyOneFields) {
    EXPECT_EQ(FindValueField(1601), nullptr);  // a unit static keeps the class library's colours
    // Comparing addresses also proves the ids unique, since a second field with the same id would
    // be answered with the first one's address.
    for (const ValueField& field : kValueFields) EXPECT_EQ(FindValueField(field.id), &field);
}

}  // namespace
