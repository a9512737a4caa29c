/*
 * Checks the functions that give the text shown for a unit: from a message code, a property and
 * the unit character received with them, from the precipitation settings, and from a list of unit
 * choices. They are called directly, with no view or device. The texts are compared byte for byte
 * in a single-byte code page, where the degree sign and the superscript two take one byte each.
 */
#include "conf/view/view_units.h"

#include <gtest/gtest.h>

namespace {

// Joined to the letter with + because in "\xB0C" or "\xB0F" the letter would be read as one more
// hex digit of the escape.
const std::string kDeg = "\xB0";  // the code page's degree sign
const std::string kSq = "\xB2";   // ... and superscript two

TEST(UnitText, ChoosesTheTextOfTheReceivedUnitCharacter) {
    struct Case { const char* code; const char* property; const char* unit; const char* fixed; std::string text; };
    // The unit character alone does not decide: "I" gives "inHg" for P0 but "in/h" for Ri. Its
    // case counts too, as "s" gives "hh:mm:ss" for Rd and "S" gives nothing, while the code may be
    // "R1" or "r1". A fixed text replaces the "###" of "#".
    const Case cases[] = {
        {"R1", "Sm", "K", "", "km/h"},      {"r1", "Dn", "D", "", "deg"},        {"XDRW", "S1", "N", "", "knots"},
        {"R1", "Sm", "#", "", "###"},       {"R2", "Pa", "x", "", ""},           {"R2", "P0", "I", "", "inHg"},
        {"R2", "Ta", "C", "", kDeg + "C"},  {"XDRP", "C0", "F", "", kDeg + "F"}, {"r2", "Ua", "P", "", "%"},
        {"R2", "Xx", "P", "", ""},          {"R3", "Rc", "H", "", "hits"},       {"R3", "Rd", "s", "", "hh:mm:ss"},
        {"R3", "Rd", "S", "", ""},          {"XDRR", "Z1", "s", "", "hh:mm:ss"}, {"R3", "Ri", "I", "", "in/h"},
        {"R3", "Hc", "M", "", "hits/cm" + kSq},   {"r3", "Hc", "I", "", "hits/in" + kSq},
        {"R3", "Hi", "M", "", "hits/cm" + kSq + "h"}, {"XDRR", "R3", "H", "", "hits/h"},
        {"R3", "Rp", "M", "", "mm/h"},      {"R4", "Sr", "W", "", "W/m" + kSq},  {"R4", "Tr", "F", "", kDeg + "F"},
        {"R4", "Sr", "#", "W/m\xB2", "W/m" + kSq},  {"R4", "Sl", "x", "V", "V"},
        {"R5", "Vh", "V", "", ""},          {"MC1", "Sm", "M", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitText(c.code, c.property, c.unit, c.fixed), c.text) << c.code << " " << c.property << " " << c.unit;
    EXPECT_EQ(UnitText("R2", "Ta", "C"), std::string({static_cast<char>(0xB0), 'C'}));
}

TEST(UnitText, SetsPrecipitationUnitsFromTheSettings) {
    using T = std::vector<StaticText>;
    // The first letter sets the rain fields (1610 to 1612), the second the hit fields (1341, 1613,
    // 1614). A letter that its group does not know leaves that group out of the list.
    EXPECT_EQ(PrecipitationUnitTexts("M", "H"),
              (T{{1610, "mm"}, {1611, "hh:mm:ss"}, {1612, "mm/h"}, {1341, "hits"}, {1613, "hh:mm:ss"}, {1614, "hits/h"}}));
    EXPECT_EQ(PrecipitationUnitTexts("H", "I"),  // hits are no rain unit of the settings
              (T{{1341, "hits/in" + kSq}, {1613, "hh:mm:ss"}, {1614, "hits/in" + kSq + "h"}}));
    EXPECT_EQ(PrecipitationUnitTexts("", "x"), T{});
    // Here "H" is a rain unit, and 1620 and 1622 repeat the texts of 1612 and 1614.
    EXPECT_EQ(SdiPrecipitationUnitTexts("H", "M"),
              (T{{1610, "hits"}, {1611, "hh:mm:ss"}, {1612, "hits/h"}, {1620, "hits/h"},
                 {1341, "hits/cm" + kSq}, {1613, "hh:mm:ss"}, {1614, "hits/cm" + kSq + "h"}, {1622, "hits/cm" + kSq + "h"}}));
}

TEST(UnitText, ReadsDegreeUnitsAndUnitChoices) {
    EXPECT_EQ(DegreeUnitText("C"), kDeg + "C");
    EXPECT_EQ(DegreeUnitText("Fahrenheit"), kDeg + "F");
    EXPECT_EQ(DegreeUnitText(""), std::nullopt);

    // "M" stands twice so that the first and the last match differ.
    const std::vector<UnitChoice> units = {{"M", "m/s"}, {"K", "km/h"}, {"M", "metres"}};
    EXPECT_EQ(FirstUnitDesc(units, "M"), "m/s");
    EXPECT_EQ(LastUnitDesc(units, "M"), "metres");
    EXPECT_EQ(FirstUnitDesc(units, "N"), std::nullopt);
    EXPECT_EQ(LastUnitDesc({}, "M"), std::nullopt);
}

}  // namespace
