/*
 * Decides how each value field looks from the link, the protocol, the factory options and the
 * message selection. The table ties a static to its place in those selections, and DecideFieldLook
 * runs its tests in a fixed order where the first match gives the reason.
 */
#include "conf/view/view_fields.h"

// Position follows the device's selection text, not the screen: the analog statics 1369, 1371,
// 1373 and 1375 sit at 3, 0, 2 and 1.
const std::array<ValueField, 21> kValueFields = {{
    {1345, "WU", 0, 1}, {1342, "WU", 1, 1}, {1348, "WU", 2, 1},
    {1349, "WU", 3, 0}, {1350, "WU", 4, 0}, {1351, "WU", 5, 0},
    {1354, "TU", 1, 3}, {1355, "TU", 3, 4}, {1356, "TU", 0, 2},
    {1358, "RU", 0, 5}, {1360, "RU", 1, 5}, {1361, "RU", 2, 5}, {1364, "RU", 6, 5},
    {1362, "RU", 3, 6}, {1365, "RU", 4, 6}, {1366, "RU", 5, 6}, {1367, "RU", 7, 6},
    {1369, "IU", 3, 7}, {1371, "IU", 0, 7}, {1373, "IU", 2, 7}, {1375, "IU", 1, 7},
}};

const ValueField* FindValueField(int id) {
    for (const ValueField& field : kValueFields)
        if (field.id == id) return &field;
    return nullptr;
}

namespace {

bool IsWindMinOrMax(int id) { return id == 1345 || id == 1348 || id == 1349 || id == 1351; }

FieldState Blank(FieldReason reason) { return {FieldLook::Blank, reason}; }

}  // namespace

FieldState DecideFieldLook(const ValueField& field, const ViewEngineValues& engine) {
    if (!engine.connected) return {FieldLook::Idle, FieldReason::LinkDown};
    if (IsWindMinOrMax(field.id) && !engine.composite) {
        const std::string mode = engine.value("XU", "M");
        // With the "W" formatter the wind answer fills only the two middle statics (see Mwv), so
        // the outer four are blanked.
        if ((mode == "N" || mode == "Q" || mode == "T") && engine.value("WU", "N") == "W")
            return Blank(FieldReason::NmeaWithoutMinMax);
    }
    if (engine.parameterSelected("XF", field.factoryOption, true) == 0) return Blank(FieldReason::SensorAbsent);
    if (!engine.composite) {
        if (engine.parameterSelected(field.command, field.position, true) != 0)
            return {FieldLook::Live, FieldReason::Selected};
        return Blank(FieldReason::NotSelected);
    }
    if (engine.autoIntervalZero) return Blank(FieldReason::AutoIntervalZero);
    // A result of 1 is not enough here; the composite message needs 2 or more.
    if (engine.parameterSelected(field.command, field.position, false) >= 2)
        return {FieldLook::Live, FieldReason::InComposite};
    return Blank(FieldReason::NotInComposite);
}
