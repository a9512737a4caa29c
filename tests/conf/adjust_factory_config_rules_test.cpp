// The factory configuration's window-free rules: the options string and
// its check boxes, and the serial number split into its fields and built
// again.
#include <gtest/gtest.h>

#include "conf/adjust/caldata_rules.h"
#include "conf/adjust/calibration_codes.h"
#include "conf/adjust/factory_config_rules.h"

namespace {

// A serial number in its fields, and whether it has the device's form.
TEST(FactoryConfigRules, SerialNumberSplitsIntoItsFields) {
    const struct {
        const char* serial;
        SerialFields fields;
        bool form;
    } cases[] = {
        {"K3451234", {"2014 - K", "34", "5", "1234", 1234}, true},
        {"U3451234", {"2022 - U", "34", "5", "1234", 1234}, true},
        {"A0170001", {"2005 - A", "1", "7", "0001", 1}, true},
        {"Z5210000", {"2027 - Z", "52", "1", "0000", 0}, true},
        {"I5381234", {"", "", "", "1234", 1234}, false},  // no year letter, week 53, day 8: empty fields
        {"k00x12ab", {"", "", "", "12ab", 12}, false},
        {"K34", {"2014 - K", "34", "", "K34", 0}, false},  // too short: what there is
        {"", {"", "", "", "", 0}, false},
        {"K0051234", {"2014 - K", "", "5", "1234", 1234}, false},  // week 00
        {"K3401234", {"2014 - K", "34", "", "1234", 1234}, false},  // day 0
        {"K345123x", {"2014 - K", "34", "5", "123x", 123}, false},
        {"K34512345", {"2014 - K", "34", "5", "2345", 2345}, false},  // nine characters
        {"\x01\xff\xfeZZ", {"", "", "", "\xff\xfeZZ", 0}, false},
    };
    for (const auto& c : cases) {
        const SerialFields f = SplitSerial(c.serial);
        EXPECT_EQ(f.year, c.fields.year) << c.serial;
        EXPECT_EQ(f.week, c.fields.week) << c.serial;
        EXPECT_EQ(f.day, c.fields.day) << c.serial;
        EXPECT_EQ(f.number, c.fields.number) << c.serial;
        EXPECT_EQ(f.numberValue, c.fields.numberValue) << c.serial;
        EXPECT_EQ(IsSerialNumberForm(c.serial), c.form) << c.serial;
    }
}

TEST(FactoryConfigRules, SerialNumberIsCheckedAndBuiltAgain) {
    const struct {
        const char *year, *week, *day, *number;
        SerialField refused;
        const char* serial;
    } cases[] = {
        {"2014 - K", "34", "5", "1234", SerialField::None, "K3451234"},  // as read: unchanged
        {"2013", "3", "1", "7", SerialField::None, "J0310007"},
        {"2027 - Z", "52", "05", "9999", SerialField::None, "Z5259999"},  // "05" is day 5, one character
        {"2005 - A", "1", "7", "0", SerialField::None, "A0170000"},
        {"abc", "34", "5", "1234", SerialField::Year, nullptr},
        {"2004", "34", "5", "1234", SerialField::Year, nullptr},  // no year letter before A...
        {"2028", "34", "5", "1234", SerialField::Year, nullptr},  // ...nor after Z
        {"2014 - K", "53", "5", "1234", SerialField::Week, nullptr},
        {"2014 - K", "0", "5", "1234", SerialField::Week, nullptr},
        {"2014 - K", "34", "0", "1234", SerialField::Day, nullptr},
        {"2014 - K", "34", "8", "1234", SerialField::Day, nullptr},
        {"2014 - K", "34", "5", "10000", SerialField::Number, nullptr},
        {"2014 - K", "34", "5", "-1", SerialField::Number, nullptr},
        {"", "", "", "", SerialField::Year, nullptr},  // the first field out of range is named
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstSerialFieldOutOfRange(c.year, c.week, c.day, c.number), c.refused) << c.year << c.week;
        if (c.serial) {
            EXPECT_EQ(BuildSerial(c.year, c.week, c.day, c.number), c.serial) << c.year;
        }
    }
}

TEST(FactoryConfigRules, YearItemsAreTheLettersOfTheCalibrationCodes) {
    const std::vector<std::string> items = SerialYearItems();
    ASSERT_EQ(items.size(), 23u);
    EXPECT_EQ(items.front(), "2005 - A");
    EXPECT_EQ(items[8], "2013 - J");
    EXPECT_EQ(items.back(), "2027 - Z");
    for (const std::string& item : items) {
        const char letter = item.back();
        EXPECT_EQ(BuildSerial(item, "1", "1", "1")[0], letter) << item;
        EXPECT_EQ(LetterFromYear(YearFromLetter(letter)), letter) << item;
    }
}

TEST(FactoryConfigRules, OptionsChangeOnlyAtTheChosenPositionsTheTextHas) {
    EXPECT_EQ(FactoryOptionsText("11111111&10000000"), "1111111110000000");
    const std::string device = "1111111110101011";
    std::vector<OptionChoice> same;
    for (const FactoryOption& o : kFactoryOptions) same.push_back({o.position, IsOptionPresent(device, o.position)});
    EXPECT_EQ(MergeOptions(device, same).text, device);
    EXPECT_FALSE(MergeOptions(device, same).changed);

    // Hail off, the wind correction off: positions 9 to 14 keep their characters.
    const MergedOptions merged = MergeOptions(device, {{6, false}, {15, false}, {0, true}});
    EXPECT_TRUE(merged.changed);
    EXPECT_EQ(merged.text, "1111110110101010");

    // A short text from the device: positions past its end are neither read nor written.
    EXPECT_FALSE(HasOptionPosition("11111", 5));
    EXPECT_FALSE(IsOptionPresent("11111", 8));
    const MergedOptions shortText = MergeOptions("11111", {{0, false}, {5, true}, {8, true}, {15, true}});
    EXPECT_EQ(shortText.text, "01111");
    EXPECT_TRUE(shortText.changed);
}

}  // namespace
