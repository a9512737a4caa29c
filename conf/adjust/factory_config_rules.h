// Window-free rules of the factory configuration: the feature options
// string ("XF", "f") and its check boxes, and the serial number ("XF", "n")
// split into its fields and built again from them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A feature of the options string: its position (from 0) and check box.
struct FactoryOption {
    size_t position;
    int checkBox;
};
// Wind speed, wind direction, pressure, temperature, humidity, rain, hail,
// analog inputs, heating, and the wind correction (only for devices that
// have an ("XU", "I") text).
inline constexpr FactoryOption kFactoryOptions[] = {{0, 1102}, {1, 1106}, {2, 1093}, {3, 1117}, {4, 1119},
                                                    {5, 1088}, {6, 1099}, {7, 1143}, {8, 1124}, {15, 1133}};
inline constexpr size_t kWindCorrectionPosition = 15;

// The device's options text without its "&" characters.
std::string FactoryOptionsText(const std::string& deviceText);
// Whether the options text has a character at the position (a shorter text
// from the device has no such feature to show or set).
bool HasOptionPosition(const std::string& options, size_t position);
// Whether the feature at the position is present ("1").
bool IsOptionPresent(const std::string& options, size_t position);

struct OptionChoice {
    size_t position;
    bool present;
};
struct MergedOptions {
    std::string text;
    bool changed = false;
};
// The options text with every chosen position that it has set to "1" or
// "0"; every other character, and a choice past its end, stays as it is.
MergedOptions MergeOptions(const std::string& options, const std::vector<OptionChoice>& choices);

// The items of the year field: "2005 - A" to "2027 - Z", without I, O and Q.
std::vector<std::string> SerialYearItems();
inline constexpr int kSerialFirstYear = 2005;
inline constexpr int kSerialLastYear = 2027;

// The texts that the serial number's fields show: the year item of its
// first character, the week (characters 2 and 3) and day (character 4) as
// their items would read, and the running number (the last four
// characters). A field whose text is no item of its list stays empty.
struct SerialFields {
    std::string year;
    std::string week;
    std::string day;
    std::string number;
    int numberValue = 0;  // for the up-down control
};
SerialFields SplitSerial(const std::string& serial);

// The field that OK refuses with "Given value is out of range.", the first
// of year, week, day and number whose integer value is out of its range.
enum class SerialField { None, Year, Week, Day, Number };
SerialField FirstSerialFieldOutOfRange(const std::string& year, const std::string& week, const std::string& day,
                                       const std::string& number);
// The serial number of fields that passed the checks: the year's letter,
// the week "%02d", the day "%d" and the number "%04d".
std::string BuildSerial(const std::string& year, const std::string& week, const std::string& day,
                        const std::string& number);
