// The forms of the device's setting values: which settings are numbers (and
// their ranges), and whether a value that the device reported reads as its
// property's form. The settings answers take only values in their form (a
// value garbled on the line is not taken, and the read is repeated); the
// file checks (conf/files/device_value_rules.h) judge what goes out by the
// same number settings.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "engine/KVComList.h"

// Whether a property address (command code, PropertyID) is one of the
// pairs: the lists by which these rules name settings.
using PropertyPair = std::pair<const char*, const char*>;
bool IsPairOf(const std::string& command, const std::string& propertyId, std::initializer_list<PropertyPair> pairs);

struct DeviceNumberRange {
    double min, max;
};
// The range of a number setting as the device holds it (the time settings in
// seconds up to 60 min, as the settings dialogs write them; the factory
// values with the adjustment dialogs' ranges or none); nullopt for a
// property that is no number setting.
std::optional<DeviceNumberRange> DeviceNumberRangeOf(const std::string& command, const std::string& propertyId);
// A decimal number: a sign, digits with a point among or before them, nothing else.
bool IsDecimalNumber(const std::string& text);

// Whether a value that the device reported for a setting reads as the
// property's form (the empty value always does):
// - printable characters only (blank to "~");
// - a selection string ("R" of "WU" ... "SU") or the option string ("XF" f):
//   "0" and "1", with at most one "&" between its halves;
// - a property with choices in the dictionary: one of them, or, when every
//   choice is a whole number, a whole number;
// - a number setting (DeviceNumberRangeOf): a decimal number, whatever its
//   range (a device may hold more than the dialogs write).
// So "I=6 " (a blank for the 0 of 60), a mode letter no mode has, a "2" in
// a selection string do not; a digit garbled into another digit still does.
bool ReadsAsItsForm(const std::string& command, const KVComProp& prop, const std::string& value);
