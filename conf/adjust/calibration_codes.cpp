#include "conf/adjust/calibration_codes.h"

#include <initializer_list>

int YearFromLetter(char letter) {
    const int c = static_cast<unsigned char>(letter);
    int year = 2005 + (c - 'A');
    for (char unused : {'I', 'O', 'Q'})
        if (c > unused) --year;
    return year;
}
