// Codes of serial numbers and calibration dates.
#pragma once

#include <string>

// The year that a year letter of a serial number or calibration code stands
// for: 2005 + (letter - 'A'), then one less for each of the never used
// letters I, O and Q that lie below it ("H" 2012, "J" 2013, "Z" 2027). The
// letter is not checked: any other character gives a year by the same rule.
int YearFromLetter(char letter);

// A year letter: "A" to "Z" without the never used I, O and Q.
bool IsYearLetter(char letter);

// Whether a text has the form of a serial number that the device holds: 8
// characters, a year letter, the week "01" to "52", the weekday "1" to "7"
// and a running number of four digits ("X0115678").
bool IsSerialNumberForm(const std::string& serial);
