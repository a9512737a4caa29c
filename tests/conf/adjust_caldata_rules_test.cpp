// The date codes of the calibration notes, without a window.
#include <gtest/gtest.h>

#include "conf/adjust/caldata_rules.h"

namespace {

TEST(CalDataRules, YearLettersSkipIOAndQ) {
    const char* const letters = "@ABCDEFGHJKLMNPRSTUVWXYZ[";  // 2004 to 2028
    for (int year = 2004; year <= 2028; ++year) {
        SCOPED_TRACE(year);
        EXPECT_EQ(LetterFromYear(year), letters[year - 2004]);
        EXPECT_EQ(YearFromLetter(letters[year - 2004]), year);
    }
    // Letters never produced read as the year of the letter after them.
    EXPECT_EQ(YearFromLetter('I'), 2013);
    EXPECT_EQ(YearFromLetter('O'), 2018);
    EXPECT_EQ(YearFromLetter('Q'), 2019);
    for (int year = 1940; year <= 2064; ++year) EXPECT_EQ(YearFromLetter(LetterFromYear(year)), year) << year;
}

// The ISO 8601 week year and week, counted from the Monday of week 1.
int ReferenceIsoWeek(int y, int m, int d) {
    auto daysFromCivil = [](int y, int m, int d) {  // days since 1970-01-01
        y -= m <= 2;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    };
    auto mondayOfWeek1 = [&](int year) {
        const int jan4 = daysFromCivil(year, 1, 4);
        const int weekday = ((jan4 + 3) % 7 + 7) % 7;  // 0 Monday
        return jan4 - weekday;
    };
    const int day = daysFromCivil(y, m, d);
    int year = y + 1;
    while (day < mondayOfWeek1(year)) --year;
    return year * 100 + (day - mondayOfWeek1(year)) / 7 + 1;
}

TEST(CalDataRules, WeeksAndWeekdaysAreThoseOfIso8601) {
    int weekday = 3;  // 1 January 1975 was a Wednesday
    for (int y = 1975; y <= 2060; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= GetDaysInMonth(y, m); ++d) {
                ASSERT_EQ(GetIsoWeek(y, m, d), ReferenceIsoWeek(y, m, d)) << y << "-" << m << "-" << d;
                ASSERT_EQ(GetWeekday(y, m, d), weekday) << y << "-" << m << "-" << d;
                weekday = weekday % 7 + 1;
            }
}

struct CodeCase {
    int y, m, d;
    const char* code;
};

TEST(CalDataRules, DatesAndTheirCodes) {
    const CodeCase cases[] = {
        {2024, 12, 30, "X011"},  // a Monday of week 1 of 2025
        {2021, 1, 3, "S537"},    {2020, 12, 31, "S534"}, {2005, 1, 1, "@536"}, {2005, 1, 2, "@537"},
        {2028, 6, 15, "[244"},   {2028, 1, 1, "Z526"},   {2022, 8, 26, "U345"}, {2012, 2, 29, "H093"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CodeFromDate(MakeCalDate(c.y, c.m, c.d)), c.code);
        const CalDate date = DateFromCode(c.code);
        EXPECT_TRUE(date.valid);
        EXPECT_EQ(date.year * 10000 + date.month * 100 + date.day, c.y * 10000 + c.m * 100 + c.d);
    }
}

TEST(CalDataRules, EveryDateOfTheCodeYearsReadsBack) {
    for (int y = GetFirstCodeYear(); y <= GetLastCodeYear(); ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= GetDaysInMonth(y, m); ++d) {
                const CalDate back = DateFromCode(CodeFromDate(MakeCalDate(y, m, d)));
                ASSERT_EQ(back.year * 10000 + back.month * 100 + back.day, y * 10000 + m * 100 + d);
            }
}

TEST(CalDataRules, OddCodesStillGiveADate) {
    struct {
        const char* code;
        int y, m, d;
    } const cases[] = {{"#", 1974, 12, 22}, {"", 1939, 12, 24}, {"U", 2022, 1, 2}, {"U99", 2023, 1, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const CalDate date = DateFromCode(c.code);
        EXPECT_TRUE(date.valid);
        EXPECT_EQ(date.year * 10000 + date.month * 100 + date.day, c.y * 10000 + c.m * 100 + c.d);
    }
}

TEST(CalDataRules, MonthLengthsAndDayLists) {
    EXPECT_EQ(GetDaysInMonth(2024, 2), 29);
    EXPECT_EQ(GetDaysInMonth(2100, 2), 28);
    EXPECT_EQ(GetDaysInMonth(2023, 4), 30);
    EXPECT_EQ(GetDaysInMonth(2023, 13), 27);
    EXPECT_EQ(GetDaysInMonth(2023, 0), 27);
    EXPECT_EQ(GetDayOfYear(2023, 13, 1), 366);  // no month beyond December is counted
    const struct {
        const char* month;
        int year, days;
    } lists[] = {{"1", 2023, 31}, {"2", 2024, 29}, {"2", 2023, 28}, {"4", 2023, 30}, {"12", 2023, 31},
                 {"13", 2023, 0}, {"0", 2023, 0},  {"02", 2023, 0}, {"", 2023, 0},    {"x", 2023, 0}};
    for (const auto& c : lists) EXPECT_EQ(DayListLength(c.month, c.year), c.days) << c.month;
}

TEST(CalDataRules, InfoAndDateChecks) {
    EXPECT_EQ(CleanCalibrationInfo("+12-34!5678901"), "1234567890");
    EXPECT_EQ(CleanCalibrationInfo("ok"), "ok");
    EXPECT_EQ(CalibrationDateError(MakeCalDate(2024, 2, 29)), "");
    EXPECT_EQ(CalibrationDateError(MakeCalDate(2005, 1, 1)), "");
    EXPECT_EQ(CalibrationDateError(MakeCalDate(2028, 12, 31)), "");
    EXPECT_EQ(CalibrationDateError(MakeCalDate(2023, 2, 29)), "The calibration date is not a valid date.");
    EXPECT_EQ(CalibrationDateError(MakeCalDate(2023, 13, 1)), "The calibration date is not a valid date.");
    EXPECT_EQ(CalibrationDateError(MakeCalDate(2004, 6, 1)), "The calibration year must lie between 2005 and 2028.");
    EXPECT_EQ(CalibrationDateError(MakeCalDate(2029, 6, 1)), "The calibration year must lie between 2005 and 2028.");
    EXPECT_EQ(LeadingNumber(" 12x"), 12);
    EXPECT_EQ(LeadingNumber("x"), 0);
}

}  // namespace
