// Reading the device's setting values in the settings dialogs.
#pragma once

#include <string>

// Whether a store (the engine or a profile) holds a value: not empty and not
// the "#" of a property missing from its dictionary. A profile that lacks a
// value leaves the field as the device has it.
bool HasStoredValue(const std::string& value);

// A value as a decimal integer: optional blanks and sign, then digits (the
// rest ignored); text that is no number, or too large for an int, gives 0.
int DecimalValue(const std::string& text);

// The text an interval edit of the time scale is filled with before it is
// validated: whole minutes ("%d m") above 60 s when the interval is whole
// minutes, else the seconds ("%d s"). Validating it gives back the same
// number of seconds, so a value the user leaves alone is written unchanged
// (90 s stays 90 s, not one minute).
std::string IntervalFillText(int seconds);
