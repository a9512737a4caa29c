/*
 * Checks how numbers become text through a printf-like format and how they are read back.
 * FormatNumber passes the value in the type its conversion expects and falls back to the plain
 * number when the format does not hold exactly one numeric conversion. The whole and decimal
 * readers answer nullopt for unusable text, while the leading readers take the number in front and
 * give 0 when there is none.
 */
#include "controls/number_text_rules.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(NumberText, FormatsWithTheArgumentTypeOfTheConversion) {
    struct Case { const char* format; double value; const char* text; };
    // An integer conversion rounds halves away from zero, 12.5 to 13 and -12.5 to -13, and holds
    // 1e30 at a limit instead of overflowing.
    const Case cases[] = {
        {"%d", 12.5, "13"},          {"%d", -12.5, "-13"},       {"%d", 1e30, "9200000000000000000"},
        {"%.2lf", 12.5, "12.50"},    {"%.lf", 100.0, "100"},     {"%.3lf", 65.535, "65.535"},
        {"%5.1f", 2.25, "  2.2"},    {"%ld", 7.0, "7"},          {"%.10lf", 0.3, "0.3000000000"},
        {"%d %%", 40, "40 %"},       {"v=%g!", 0.5, "v=0.5!"},
        {"no conversion", 1.5, "1.5"}, {"%d %d", 1.5, "1.5"},   {"%s", 1.5, "1.5"},
        {"%.2lf", NAN, "nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.format, c.value), c.text) << c.format;
}

TEST(NumberText, ReadsNumbers) {
    EXPECT_EQ(ReadWholeInteger("-42", 1000), -42);
    EXPECT_EQ(ReadWholeInteger("+7", 1000), 7);
    // Too many digits are no failure: the result is held at the given limit of 1000.
    EXPECT_EQ(ReadWholeInteger("123456789012345678901234", 1000), 1000);
    EXPECT_EQ(ReadWholeInteger("-", 1000), std::nullopt);
    EXPECT_EQ(ReadWholeInteger("", 1000), std::nullopt);
    EXPECT_EQ(ReadWholeInteger("4 2", 1000), std::nullopt);

    EXPECT_EQ(ReadLeadingInteger("  45 s", 1000), 45);
    EXPECT_EQ(ReadLeadingInteger("-3x", 1000), -3);
    EXPECT_EQ(ReadLeadingInteger("x3", 1000), 0);
    EXPECT_EQ(ReadLeadingInteger("99999999999999999999", 1000), 1000);

    EXPECT_EQ(ReadDecimalNumber(" 12.5 "), 12.5);
    EXPECT_EQ(ReadDecimalNumber("-.5e1"), -5.0);
    EXPECT_EQ(ReadDecimalNumber("1e999"), HUGE_VAL);
    EXPECT_EQ(ReadDecimalNumber("nan"), std::nullopt);
    EXPECT_EQ(ReadDecimalNumber("0x10"), std::nullopt);
    EXPECT_EQ(ReadDecimalNumber("12.5x"), std::nullopt);

    EXPECT_EQ(ReadLeadingDecimal("12.5 m"), 12.5);
    EXPECT_EQ(ReadLeadingDecimal("1e"), 1.0);
    EXPECT_EQ(ReadLeadingDecimal("abc"), 0.0);

    EXPECT_EQ(SqueezeAndLower(" 2 MIN\t"), "2min");
}

}  // namespace
