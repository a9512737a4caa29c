// The calibration code ("XF", "c") of the calibration notes: a year letter,
// the ISO 8601 week number in two digits and the weekday (Monday 1 to Sunday
// 7) of the calibration date, and the rules of the notes' fields.
#pragma once

#include <string>

#include "conf/adjust/calibration_codes.h"

constexpr int GetFirstCodeYear() { return 2005; }
// Bounds the year field of the calibration notes (2028, the character after 'Z').
constexpr int GetLastCodeYear() { return GetFirstCodeYear() + 23; }

// The year letter of a year: 'A' + (year - 2005), raised past 'I', 'O' and
// 'Q'; the inverse of YearFromLetter for the years 1940 to 2064.
char LetterFromYear(int year);

// A calendar date of the proleptic Gregorian calendar; `valid` is false when
// the three numbers form no date (or none was set).
struct CalDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool valid = false;
};
CalDate MakeCalDate(int year, int month, int day);

bool IsLeapYear(int year);
// The day of the year; a month outside 1..12 counts the months that exist.
int GetDayOfYear(int year, int month, int day);
// Monday 1 to Sunday 7.
int GetWeekday(int year, int month, int day);
// The ISO 8601 week-numbering year x 100 + the week number.
int GetIsoWeek(int year, int month, int day);
// The number of days of the month in the year (27 for a month outside 1..12,
// which has no valid day 28).
int GetDaysInMonth(int year, int month);

// The calibration code of a date: LetterFromYear of its ISO week year, the
// week as two digits, the weekday (7 for an invalid date).
std::string CodeFromDate(const CalDate& date);
// The date a calibration code stands for ("#", a missing code, reads as
// 22 December 1974).
CalDate DateFromCode(const std::string& code);

// The number of days that the day list offers for a month text ("1" to "12";
// February has 29 days in a year divisible by 4); 0 for any other text.
int DayListLength(const std::string& monthText, int year);

// The leading decimal number of a text (after blanks, with a sign), 0 when
// there is none.
int LeadingNumber(const std::string& text);

// The info text as sent: "+", "-" and "!" removed, at most 10 characters.
std::string CleanCalibrationInfo(const std::string& text);

// The refusal of a date to be stored, empty when it can be stored: a valid
// calendar date in the code years 2005 to 2028.
std::string CalibrationDateError(const CalDate& date);
