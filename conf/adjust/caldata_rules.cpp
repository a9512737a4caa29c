/*
 * Converts between calendar dates and the calibration code, and checks the fields typed for them.
 * CodeFromDate takes the week and its year from GetIsoWeek, which builds on GetDayOfYear and
 * GetWeekday. DateFromCode goes back by counting days from 1 January of the coded year and then
 * stepping through the months. The year in a code is the ISO week year, which near New Year can
 * differ from the year of the date.
 */
#include "conf/adjust/caldata_rules.h"

#include <cctype>
#include <initializer_list>

namespace {

constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int MonthLength(int year, int month) {
    // The length 0 makes MakeCalDate reject every day of a month that does not exist.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kMonthLengths[month - 1];
}

}  // namespace

char LetterFromYear(int year) {
    auto c = static_cast<unsigned char>('A' + (year - GetFirstCodeYear()));
    // The letters must be tested in rising order, since one step can land on the next unused
    // letter: 2018 gives 'N', which becomes 'O' and then 'P'.
    for (const char unused : {'I', 'O', 'Q'})
        if (c >= static_cast<unsigned char>(unused)) ++c;
    return static_cast<char>(c);
}

CalDate MakeCalDate(int year, int month, int day) {
    CalDate date{year, month, day, false};
    // The years of the class library's date type.
    date.valid = year >= 100 && year <= 9999 && day >= 1 && day <= MonthLength(year, month);
    return date;
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int GetDayOfYear(int year, int month, int day) {
    int n = day;
    for (int m = 1; m < month && m <= 12; ++m) n += MonthLength(year, m);
    return n;
}

int GetWeekday(int year, int month, int day) {
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year. For 1 January 2024 the sum is 2549, and 2549 % 7 is 1, a
    // Monday.
    if (month < 3) {
        month += 12;
        --year;
    }
    const int v = day + 2 * month + 1 + (3 * (month + 1)) / 5 + year + year / 4 - year / 100 + year / 400;
    const int w = v % 7;
    return w == 0 ? 7 : w;
}

int GetIsoWeek(int year, int month, int day) {
    const int n = GetDayOfYear(year, month, day);
    const int j = GetWeekday(year, 1, 1);
    int w = (n + j - 2) / 7 + 1;
    // When 1 January falls on Friday to Sunday, its days up to Sunday belong to the old year, so
    // the count drops by one and those days get week 0.
    if (j > 4) --w;
    int weekYear = year;
    if (w == 53) {
        // A week 53 that contains 1 January on Tuesday to Thursday is week 1 of the next year: 31
        // December 2024 gives 202501.
        const int next = GetWeekday(year + 1, 1, 1);
        if (next >= 2 && next <= 4) {
            weekYear = year + 1;
            w = 1;
        }
    }
    if (w == 0) {
        weekYear = year - 1;
        // Week 0 becomes the last week of the year before: 1 January 2021 is a Friday and 2020
        // began on a Wednesday, so the result is 202053.
        w = GetWeekday(year - 1, 1, 1) < 5 && j > 4 ? 53 : 52;
    }
    return weekYear * 100 + w;
}

int GetDaysInMonth(int year, int month) {
    for (int day = 28; day <= 32; ++day)
        if (!MakeCalDate(year, month, day).valid) return day - 1;
    return 31;
}

std::string CodeFromDate(const CalDate& date) {
    const int v = GetIsoWeek(date.year, date.month, date.day);
    const std::string digits = std::to_string(v);
    const std::string week = digits.size() >= 2 ? digits.substr(digits.size() - 2) : digits;
    const int weekday = date.valid ? GetWeekday(date.year, date.month, date.day) : 7;
    return std::string(1, LetterFromYear(v / 100)) + week + std::to_string(weekday);
}

CalDate DateFromCode(const std::string& code) {
    int year = YearFromLetter(code.empty() ? '\0' : static_cast<signed char>(code[0]));
    const std::string first3 = code.substr(0, 3);
    int week = LeadingNumber(first3.size() >= 2 ? first3.substr(first3.size() - 2) : first3);
    const int day = code.empty() ? 0 : LeadingNumber(code.substr(code.size() - 1));
    const int j = GetWeekday(year, 1, 1);
    if (j >= 5) ++week;  // 1 January lies in the previous year's last week
    int n = (week - 1) * 7 + day - j + 1;
    // Week 1 can begin in December. For week 1, day 1 of 2025, n is 1 - 3 + 1 = -1; adding the 366
    // days of 2024 gives day 365, 30 December.
    if (n < 1 && 7 - j >= day && j <= 4) {
        --year;
        n += GetDayOfYear(year, 12, 31);
    } else if (n < 1) {
        n += 7;
    }
    int month = 1, dayOfMonth = 1;
    while (n >= 1) {
        const int length = GetDaysInMonth(year, month);
        if (n <= length) {
            dayOfMonth = n;
            break;
        }
        n -= length;
        ++month;
    }
    // Week 53 can run into January. For "S535" n is 367, one day past the end of 2020; it is found
    // in month 13 and becomes 1 January 2021.
    if (month > 12) {
        month = 1;
        ++year;
    }
    return MakeCalDate(year, month, dayOfMonth);
}

int DayListLength(const std::string& monthText, int year) {
    static const char* const kMonths[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    for (int m = 1; m <= 12; ++m)
        if (monthText == kMonths[m - 1]) return m == 2 ? (year % 4 == 0 ? 29 : 28) : kMonthLengths[m - 1];
    return 0;
}

int LeadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 1000000000; ++i)
        value = value * 10 + (text[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

std::string CleanCalibrationInfo(const std::string& text) {
    std::string info;
    // Characters are removed before the cut, so they do not use up any of the ten places.
    for (const char c : text)
        if (c != '+' && c != '-' && c != '!') info += c;
    return info.substr(0, 10);
}

std::string CalibrationDateError(const CalDate& date) {
    if (!date.valid) return "The calibration date is not a valid date.";
    if (date.year < GetFirstCodeYear() || date.year > GetLastCodeYear())
        return "The calibration year must lie between " + std::to_string(GetFirstCodeYear()) + " and " +
               std::to_string(GetLastCodeYear()) + ".";
    return "";
}
