// Codes of serial numbers and calibration dates.
#pragma once

// The year that a year letter of a serial number or calibration code stands
// for: 2005 + (letter - 'A'), then one less for each of the never used
// letters I, O and Q that lie below it ("H" 2012, "J" 2013, "Z" 2027). The
// letter is not checked: any other character gives a year by the same rule.
int YearFromLetter(char letter);
