// The appearance of the 21 value fields of the main view: live (the info
// background) when the device delivers the value with the current link,
// factory options, mode and message selection; otherwise on the menu colour,
// and emptied where the field cannot carry a value.
//
// The state is decided outside painting: the view calls DecideFieldLook for
// every field whenever what it depends on may have changed (after each
// display update, on connect and disconnect, after the composite toggle and
// after every settings refresh), empties the text of a Blank field when it
// is not empty already, keeps the look, and redraws a field whose look
// changed. Its colour handler only returns the brush of the stored look and
// never sets a text, so painting never causes another paint.
#pragma once

#include <array>
#include <string>

#include "conf/view/view_values.h"

struct ValueField {
    int id;                // the value static
    const char* command;   // the settings command whose selection holds it
    int position;          // 0-based position in that selection
    int factoryOption;     // index in the factory option string ("XF", "f")
};
extern const std::array<ValueField, 21> kValueFields;
// The field of a value static, or null for any other control.
const ValueField* FindValueField(int id);

enum class FieldLook {
    Idle,   // menu colour, text kept
    Live,   // info colour
    Blank,  // menu colour, text emptied
};

enum class FieldReason {
    LinkDown,            // kept as last shown
    NmeaWithoutMinMax,   // wind minimum/maximum: NMEA or test mode with the "W" formatter, no composite
    SensorAbsent,        // the device was built without the sensor
    Selected,            // in the command's own message (composite off)
    NotSelected,         // not in the command's own message (composite off)
    AutoIntervalZero,    // composite on in an automatic protocol that sends nothing
    InComposite,         // in the composite message (composite on)
    NotInComposite,      // not in the composite message (composite on)
};

struct FieldState {
    FieldLook look = FieldLook::Idle;
    FieldReason reason = FieldReason::LinkDown;
    bool operator==(const FieldState&) const = default;
};

FieldState DecideFieldLook(const ValueField& field, const ViewEngineValues& engine);
