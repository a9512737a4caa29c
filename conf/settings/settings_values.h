// Reading the device's setting values in the settings dialogs.
#pragma once

#include <string>

// A value as a decimal integer: optional blanks and sign, then digits (the
// rest ignored); text that is no number, or too large for an int, gives 0.
int DecimalValue(const std::string& text);
