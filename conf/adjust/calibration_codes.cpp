#include "conf/adjust/calibration_codes.h"

#include <initializer_list>

int YearFromLetter(signed char letter) {
    int year = letter - 'A' + 2005;
    for (const char unused : {'I', 'O', 'Q'})
        if (letter > unused) --year;
    return year;
}
