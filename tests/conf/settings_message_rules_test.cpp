// The message settings dialog's rules as tables of cases: filling the boxes
// from the selection and option strings, and rebuilding the strings.
#include <gtest/gtest.h>

#include "conf/settings/DlgMessageSettings_rules.h"

namespace {

// Gives each listed box a value-initialised state. The panel is keyed by box id, so a repeated id
// would collapse into one entry, which the size check in the next test relies on.
SelectionPanel FreshPanel() {
    SelectionPanel panel;
    for (int box : AllSelectionBoxes()) panel[box] = {};
    return panel;
}

TEST(MessageRules, TableCoversEveryBoxOnce) {
    const std::vector<int> boxes = AllSelectionBoxes();
    EXPECT_EQ(boxes.size(), 56u);
    // The list's length alone would still be 56 if one id replaced another; the keyed panel would
    // then hold fewer entries.
    EXPECT_EQ(SelectionPanel(FreshPanel()).size(), 56u) << "no box id twice";
    EXPECT_EQ(BoxesOf("SU").size(), 10u);
    EXPECT_EQ(BoxesOf("IU").front().box, 1178);
    EXPECT_EQ(BoxesOf("IU").back().box, 1223);
}

TEST(MessageRules, FillFromSelectionsAndOptions) {
    struct Case {
        const char* name;
        const char* command;
        const char* selection;
        const char* options;
        int box;
        CheckBoxState expected;
    };
    // Sixteen ones, so a cleared box in the rows using it can only come from the option string.
    const char* all = "1111111111111111";
    // Characters count from 0 with any & left out. Box 1155 reads selection character 6 and box
    // 1213 character 14; in "00000000&00000010" the 1 stands at index 15 but counts as 14. In the
    // options, "1011..." has its 0 at character 1, which turns off direction but not speed.
    const Case cases[] = {
        {"own character checks", "RU", "0000001000000000", "1111111110000000", 1155, {true, true}},
        {"composite character checks", "RU", "0000000000000010", "1111111110000000", 1213, {true, true}},
        {"halves joined by & read alike", "RU", "00000000&00000010", "1111111110000000", 1213, {true, true}},
        {"anything but 1 clears", "WU", "x111111111111111", "1111111110000000", 1062, {false, true}},
        {"absent direction clears and disables", "WU", all, "1011111110000000", 1194, {false, false}},
        {"absent speed leaves direction", "WU", all, "0111111110000000", 1062, {true, true}},
        {"absent pressure", "TU", all, "1101111110000000", 1203, {false, false}},
        {"absent temperature takes pressure ref. temp", "TU", all, "1110111110000000", 1123, {false, false}},
        {"absent analog inputs", "IU", all, "1111111010000000", 1181, {false, false}},
        {"pt1000 has no option character", "IU", all, "1111111000000000", 1179, {true, true}},
        {"options with & read alike", "WU", all, "10111111&10000000", 1069, {false, false}},
        {"short string clears and disables", "TU", "1111", "1111111110000000", 1104, {false, false}},
        {"empty string clears and disables", "SU", "", "1111111110000000", 1192, {false, false}},
    };
    for (const Case& c : cases) {
        SelectionPanel panel = FreshPanel();
        // Wrapping the selection in std::string makes even "" a string that is present, so it
        // clears and disables the box, unlike std::nullopt, which leaves it alone.
        FillSelectionBoxes(panel, {{c.command, std::string(c.selection)}}, c.options);
        EXPECT_EQ(panel[c.box], c.expected) << c.name;
    }
}

TEST(MessageRules, SupervisorBoxesEnabledByOptionCharacter14) {
    struct Case {
        const char* options;
        bool enabled;
    };
    // The first string has 15 characters and ends in 0 at character 14, which enables the boxes;
    // the second has a 1 there. The sense is the reverse of the sensor options, where 0 means
    // absent.
    for (const Case& c : {Case{"111111111111110", true}, Case{"1111111111111111", false}}) {
        SelectionPanel panel = FreshPanel();
        // Starting from disabled proves that the fill itself does the enabling.
        for (const SelectionBox& b : BoxesOf("SU")) panel[b.box].enabled = false;
        FillSelectionBoxes(panel, {{"SU", std::string("1000000010000000")}}, c.options);
        EXPECT_EQ(panel[1192].enabled, c.enabled) << c.options;
        EXPECT_TRUE(panel[1192].checked);
    }
}

TEST(MessageRules, ProfileWithoutAStringLeavesTheBoxes) {
    SelectionPanel panel = FreshPanel();
    // A checked, enabled start makes any clearing or disabling by the fill visible.
    panel[1062] = {true, true};
    FillSelectionBoxes(panel, {{"WU", std::nullopt}}, "1111111110000000");
    EXPECT_EQ(panel[1062], (CheckBoxState{true, true}));
}

TEST(MessageRules, RebuiltStringsChangeOnlyEnabledBoxes) {
    struct Case {
        const char* name;
        const char* selection;
        int box;
        CheckBoxState state;
        // std::nullopt means there is nothing to write, either because the result equals the old
        // string or because that string is too short.
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"rain peak cleared, composite kept", "1111111110100010", 1155, {false, true}, "1111110110100010"},
        {"composite set", "1111111110100000", 1219, {true, true}, "1111111110100001"},
        {"& form rebuilt without &", "11111111&10100000", 1219, {true, true}, "1111111110100001"},
        {"disabled box keeps its character", "1111111110100000", 1155, {false, false}, std::nullopt},
        {"no change", "1111111110100000", 1155, {true, true}, std::nullopt},
        {"short string never written", "1111", 1142, {false, true}, std::nullopt},
    };
    for (const Case& c : cases) {
        SelectionPanel panel = FreshPanel();
        FillSelectionBoxes(panel, {{"RU", std::string(c.selection)}}, "1111111110000000");
        // Replaces the filled state of this one box; the others still match the selection, so only
        // its character can differ. For box 1155 character 6 goes from 1 to 0, but when the box is
        // disabled the old 1 stays.
        panel[c.box] = c.state;
        EXPECT_EQ(TakeSelection(panel, "RU", c.selection), c.expected) << c.name;
    }
}

TEST(MessageRules, AnalogBoxesAndAuxTemperatureText) {
    SelectionPanel panel = FreshPanel();
    const std::string analogAbsent = "1111111010000000";  // option character 7 "0"
    FillSelectionBoxes(panel, {{"IU", std::string("1111000011111000")}}, analogAbsent);
    // Passing true does not override the options: boxes of an absent sensor stay disabled.
    EnableAnalogBoxes(panel, true, analogAbsent);
    for (int box : AnalogBoxes()) {
        const bool pt1000 = box == 1179 || box == 1223;  // no sensor option of its own
        EXPECT_EQ(panel[box].enabled, pt1000) << box << ": an absent sensor's box stays disabled";
    }
    EXPECT_EQ(panel[1178], (CheckBoxState{false, false}));
    EXPECT_EQ(panel[1223], (CheckBoxState{true, true}));
    // Box 1178 was cleared by the fill, not by the user. Being disabled, it keeps its character
    // from the old string, so opening the dialog without the sensor loses no stored selection.
    EXPECT_EQ(TakeSelection(panel, "IU", "1111000011111000"), std::nullopt) << "nothing changed, nothing written";
    EnableAnalogBoxes(panel, true, "1111111110000000");
    for (int box : AnalogBoxes()) EXPECT_TRUE(panel[box].enabled) << box;
    // False disables all analog boxes, including 1179 and 1223, even though the options report the
    // sensors present.
    EnableAnalogBoxes(panel, false, "1111111110000000");
    for (int box : AnalogBoxes()) EXPECT_FALSE(panel[box].enabled) << box;
    EXPECT_EQ(AuxTemperatureText("L"), "Leaf wetness");
    EXPECT_EQ(AuxTemperatureText("T"), "Aux. temperature");
    // Text other than "L", such as "#", falls back to the temperature label.
    EXPECT_EQ(AuxTemperatureText("#"), "Aux. temperature");
}

}  // namespace
