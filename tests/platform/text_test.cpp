#include <gtest/gtest.h>

#include "platform/text.h"

using namespace plat;

TEST(Text, CodePageRoundTrip) {
    const std::string cp = "25.3 \xB0" "C, m\xB2, \x80 \x9F";
    const std::string utf8 = Cp1252ToUtf8(cp);
    EXPECT_EQ(utf8, "25.3 \xC2\xB0" "C, m\xC2\xB2, \xE2\x82\xAC \xC5\xB8");
    EXPECT_EQ(Utf8ToCp1252(utf8), cp);
    EXPECT_EQ(Utf8ToCp1252("\xE2\x98\x83 \xC3"), "? ?");  // outside the code page; cut sequence
}

TEST(Text, FormatAndCase) {
    EXPECT_EQ(Format("%02d:%03d  | %s", 7, 45, "x"), "07:045  | x");
    EXPECT_EQ(Format("%s", std::string(5000, 'a').c_str()).size(), 5000u);
    EXPECT_TRUE(EqualsNoCase("Section", "SECTION"));
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
}
