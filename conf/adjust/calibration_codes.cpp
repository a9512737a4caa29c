/*
 * Reads the year letter of a code and checks the form of a serial number; both skip I, O and Q.
 */
#include "conf/adjust/calibration_codes.h"

#include <algorithm>
#include <initializer_list>

int YearFromLetter(char letter) {
    const int c = static_cast<unsigned char>(letter);
    int year = 2005 + (c - 'A');
    // 'S' lies above all three letters, so 2023 drops to 2020.
    for (char unused : {'I', 'O', 'Q'})
        if (c > unused) --year;
    return year;
}

bool IsYearLetter(char c) { return c >= 'A' && c <= 'Z' && c != 'I' && c != 'O' && c != 'Q'; }

bool IsSerialNumberForm(const std::string& serial) {
    // The length is tested first because the lines below index into the text.
    if (serial.size() != 8 || !IsYearLetter(serial[0])) return false;
    if (!std::all_of(serial.begin() + 1, serial.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const int week = (serial[1] - '0') * 10 + (serial[2] - '0');
    return week >= 1 && week <= 52 && serial[3] >= '1' && serial[3] <= '7';
}
