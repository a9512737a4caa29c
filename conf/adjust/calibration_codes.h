// The year letters of serial numbers and calibration codes: "A" is 2005,
// and the letters I, O and Q are never used.
#pragma once

// The year that a year letter stands for: 2005 + (letter - 'A'), less one for
// each of 'I', 'O' and 'Q' that lies below the letter. The letter is not
// checked: any character gives a year by the same rule ('I' reads as 2013).
int YearFromLetter(signed char letter);
