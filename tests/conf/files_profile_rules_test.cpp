// The profile manager's window-free rules on the shipped dictionary: the grid
// rows it builds, the display forms and editing ranges, and profile files
// written, read back and refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "conf/files/file_rules.h"
#include "conf/files/grid_rules.h"
#include "conf/files/profile_rules.h"
#include "engine/KVAppSettings.h"
#include "engine/KVComFile.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_home.h"
#include "sim/build_paths.h"

namespace {

// Drives the profile rules through one in-memory grid, with a fresh temporary home and a fresh
// engine for each test. Build sizes the grid and fills it from the loaded dictionary; the tests
// then type into column 1, call a rule, and check the grid, the profile file or the dictionary's
// properties. Each ProfileGrid works on the fixture's one grid, so a second Build reshapes the
// rows under an earlier one. The raw accumulation limits live in the ProfileGrid and not in the
// cells, which hold the scaled text.
class ProfileRulesTest : public ::testing::Test {
protected:
    TempHome home;
    plat::MessageBoxScript boxes;
    KVAppSettingsStub app;
    // Declared after app, which it is constructed with, so that it is destroyed before app.
    std::unique_ptr<KVComFile> engine;
    plat::CFlexGrid grid;

    void SetUp() override {
        plat::UseVirtualClock();
        engine = std::make_unique<KVComFile>(app);
        // A fatal failure here makes googletest skip the test body, so no test runs on a missing
        // dictionary.
        ASSERT_TRUE(engine->LoadDictionary(build_paths::ShippedDictionary()));
    }
    // The row count must match the analog flag, because the row kinds are looked up by row number
    // in the table for that flag. The rows are therefore sized before ReadXML fills in the labels.
    ProfileGrid Build(bool analog) {
        grid.SetRows(analog ? kProfileRowsAnalog : kProfileRowsPlain);
        ProfileGrid g{grid, engine->GetDictionary(), analog, 0, 0, {}};
        ReadXML(g);
        return g;
    }
    // A missing label gives "<no row>" rather than an empty string, so a test that expects an
    // empty cell cannot pass just because its row is gone.
    std::string Value(const std::string& label) {
        const int row = FindRow(grid, label, 0, 0);
        return row >= 0 ? grid.GetTextMatrix(row, 1) : "<no row>";
    }
    // The assertion returns from this helper alone: with an unknown label the test is marked as
    // failed but runs on, with the cell unset.
    void Set(const std::string& label, const std::string& value) {
        const int row = FindRow(grid, label, 0, 0);
        ASSERT_GE(row, 0) << label;
        grid.SetTextMatrix(row, 1, value);
    }
    std::string Path(const std::string& name) { return home.Path() + "/" + name + ".kvc"; }
};

// The font is read from the grid's current cell, so this moves the current cell to column 0 of the
// row and leaves it there.
bool IsBold(plat::CFlexGrid& grid, int row) {
    grid.SetRow(row);
    grid.SetCol(0);
    return grid.GetCellFontBold() != plat::FALSE;
}

// Every editable row of the fixed kind tables is a label row; headers and
// blank rows are not editable; the layout ends just before the grid's last row.
TEST_F(ProfileRulesTest, RowsFromTheDictionaryFitTheKindTables) {
    // Both layouts are built in turn on the same grid, so the second pass also shows that
    // shrinking from 140 to 98 rows leaves no labels out of place.
    for (bool analog : {true, false}) {
        SCOPED_TRACE(analog ? "analog" : "plain");
        Build(analog);
        const int rows = analog ? 140 : 98;
        ASSERT_EQ(grid.GetRows(), rows);
        EXPECT_FALSE(grid.GetTextMatrix(rows - 2, 0).empty());  // the last composite field
        EXPECT_TRUE(grid.GetTextMatrix(rows - 1, 0).empty());
        EXPECT_EQ(grid.GetTextMatrix(kInfoRow, 0), "Info");
        EXPECT_EQ(ProfileRowKind(analog, kInfoRow), ROW_TEXT);
        int emptyEditable = 0;  // without analog inputs the R1 "Analog output" row has no label
        for (int row = 0; row < rows; ++row) {
            const int kind = ProfileRowKind(analog, row);
            const std::string label = grid.GetTextMatrix(row, 0);
            if (kind != ROW_NONE) {
                emptyEditable += label.empty() ? 1 : 0;
                EXPECT_FALSE(IsBold(grid, row)) << row << " " << label;
            }
            if (IsBold(grid, row)) {
                EXPECT_EQ(kind, ROW_NONE) << row << " " << label;
            }
        }
        EXPECT_EQ(emptyEditable, analog ? 0 : 1);
        // Kinds 11 and 12 are the numbers that NumericRangeOf takes for the rain and hail limits.
        // If a row moves without its kind table, the editor would apply the wrong range to it.
        EXPECT_EQ(ProfileRowKind(analog, FindRow(grid, "Rain accumulation limit", 0, 0)), 11);
        EXPECT_EQ(ProfileRowKind(analog, FindRow(grid, "Hail accumulation limit", 0, 0)), 12);
        EXPECT_GE(FindRow(grid, "Composite message", 0, 0), 0);
        const std::string iu = engine->GetDictionary().FindByName("IU")->GetDesc();
        // Compares two booleans: the IU heading has to be present with analog inputs and absent
        // without them.
        EXPECT_EQ(FindRow(grid, iu, 0, 0) >= 0, analog);
    }
}

TEST_F(ProfileRulesTest, FindGroupAndChoiceLists) {
    ProfileGrid g = Build(false);
    int first = 0, last = 0;
    FindGroup(grid, "No such group", first, last);
    // An unknown group still sets last, to 97, the final index of the 98-row grid. Callers must
    // therefore test first for -1 before they walk the range.
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, 97);
    FindGroup(grid, g.Desc("XU"), first, last);
    // The range is inclusive at both ends and starts on the heading row, so a group's properties
    // begin at first + 1.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 10);
    // A message-field row offers Enabled and Disabled; an XU row its units.
    const int wuMessage = FindRow(grid, g.Desc("WU") + " message", 0, 0);
    // The row under a message heading is the first of its fields.
    const RowChoices field = ChoiceEntriesForRow(g, wuMessage + 1);
    EXPECT_EQ(field.entries, (std::vector<std::string>{"Enabled", "Disabled"}));
    EXPECT_TRUE(field.found);
    const KVComProp* protocol = engine->GetDictionary().FindProp("XU", "M");
    const int protocolRow = FindRow(grid, protocol->GetDesc(), 0, 0);
    const RowChoices units = ChoiceEntriesForRow(g, protocolRow);
    EXPECT_EQ(units.entries, ComboEntriesOf(protocol));
    // Compares pointers: the row must lead back to the dictionary's own property object, not
    // merely to one with the same units.
    EXPECT_EQ(units.prop, protocol);
    // Without this, the comparison of the two lists above would also pass if both were empty.
    EXPECT_FALSE(ComboEntriesOf(protocol).empty());
}

// The choice list opens on the entry of the cell's value only: the same
// text, or the unit whose id an analog cell of a file holds; an empty or
// unknown value selects nothing (a prefix or another case is no match).
TEST_F(ProfileRulesTest, TheChoiceListSelectsOnlyTheCellsValue) {
    ProfileGrid g = Build(true);
    const RowChoices range = ChoiceEntriesForRow(g, FindRow(grid, "Aux. level range", 0, 0));
    ASSERT_NE(range.prop, nullptr);
    const RowChoices field = ChoiceEntriesForRow(g, FindRow(grid, g.Desc("WU") + " message", 0, 0) + 1);
    // Turns the index back into its text, and catches a negative index before the cast to size_t
    // would make it a huge one.
    auto shown = [](const RowChoices& c, const std::string& cell) {
        const int index = ChoiceIndexOfCell(c.entries, c.prop, cell);
        return index < 0 ? std::string("<none>") : c.entries[static_cast<size_t>(index)];
    };
    struct Case {
        const RowChoices& choices;
        const char* cell;
        const char* entry;
    };
    // The cells "0", "1" and "2" are unit ids, while "5 V" matches as text. "10" is neither an id
    // nor a whole entry, so it must not open the list on "10 V", and "3" is one past the ids that
    // match.
    for (const Case& c : {Case{range, "0", "2.5 V"}, {range, "1", "5 V"}, {range, "2", "10 V"}, {range, "5 V", "5 V"},
                          {range, "", "<none>"}, {range, "3", "<none>"}, {range, "10", "<none>"},
                          {field, "Enabled", "Enabled"}, {field, "enabled", "<none>"}, {field, "E", "<none>"},
                          {field, "", "<none>"}})
        EXPECT_EQ(shown(c.choices, c.cell), c.entry) << "'" << c.cell << "'";
}

TEST_F(ProfileRulesTest, DisplayForms) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Trailing zeros go, and the point goes with them when no decimals remain: "-1.000" becomes
    // "-1". Text that is not a plain decimal, such as "abc.1" or "1E3", comes back unchanged.
    for (const Case& c : {Case{"0.250", "0.25"}, {"-1.000", "-1"}, {"12.500", "12.5"}, {"abc.1", "abc.1"},
                          {".5", ".5"}, {"5", "5"}, {"1E3", "1E3"}}) {
        std::string text = c.in;
        NormalizeNumber(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
    ProfileGrid g = Build(false);
    grid.SetTextMatrix(kInfoRow, 1, "Mast+3-B!12345678");
    // The signs and the exclamation mark are dropped first, leaving "Mast3B12345678", which is
    // then cut to ten characters. The result is also written back to the cell, as the next check
    // shows.
    EXPECT_EQ(GetInfoText(g), "Mast3B1234");
    EXPECT_EQ(grid.GetTextMatrix(kInfoRow, 1), "Mast3B1234");

    struct Limit {
        const char* unitLabel;
        const char* unit;
        const char* limitLabel;
        const char* stored;
        const char* shown;
        double raw;
    };
    // Metric rain has two decimals and imperial rain three, so the count 1000 shows as 10.00 or
    // 1.000. Hail in hits is the bare count, and metric hail has one decimal.
    for (const Limit& c : {Limit{"Rain unit", "Metric", "Rain accumulation limit", "1000", "10.00", 1000},
                           {"Rain unit", "Imperial", "Rain accumulation limit", "1000", "1.000", 1000},
                           {"Hail unit", "Hits", "Hail accumulation limit", "25", "25", 25},
                           {"Hail unit", "Metric", "Hail accumulation limit", "250", "25.0", 250}}) {
        Set(c.unitLabel, c.unit);
        // The cell starts out with the raw count, as a profile file holds it. Rescaling replaces
        // it with the display text and keeps the count in the ProfileGrid, so the unit has to be
        // set before the call.
        Set(c.limitLabel, c.stored);
        const bool rain = std::string(c.unitLabel) == "Rain unit";
        rain ? RescaleRainLimit(g) : RescaleHailLimit(g);
        EXPECT_EQ(Value(c.limitLabel), c.shown) << c.unit;
        EXPECT_DOUBLE_EQ(rain ? g.rawRainLimit : g.rawHailLimit, c.raw) << c.unit;
    }
    EXPECT_EQ(RainLimitText(12345, "Metric"), "123.45");
    EXPECT_EQ(RainLimitText(12345, "Imperial"), "12.345");
    EXPECT_EQ(HailLimitText(250, "Metric"), "25.0");
    EXPECT_EQ(HailLimitText(250, "Hits"), "250");
}

TEST_F(ProfileRulesTest, NumericRangesByKind) {
    struct Case {
        int kind;
        const char* rain;
        const char* hail;
        NumericRange range;
    };
    // For kinds 11 and 12 the four ranges are one range of counts, 100 to 65535, in different
    // units: 655.35 is 65535 / 100, 65.535 is 65535 / 1000 and 6553.5 is 65535 / 10. The step is
    // one count in each, so a change to a scale must change all three numbers together.
    for (const Case& c : {Case{1, "", "", {1, 3600, 1}}, {3, "", "", {0, 60, 0.25}}, {6, "", "", {-180, 180, 1}},
                          {8, "", "", {0, 35, 0.01}}, {11, "Metric", "", {1, 655.35, 0.01}},
                          {11, "Imperial", "", {0.1, 65.535, 0.001}}, {12, "", "Metric", {10, 6553.5, 0.1}},
                          {12, "", "Hits", {100, 65535, 1}}}) {
        const NumericRange r = NumericRangeOf(c.kind, c.rain, c.hail);
        EXPECT_DOUBLE_EQ(r.min, c.range.min) << c.kind;
        EXPECT_DOUBLE_EQ(r.max, c.range.max) << c.kind;
        EXPECT_DOUBLE_EQ(r.step, c.range.step) << c.kind;
    }
}

// One rule scales the accumulation limits both ways: a profile loaded and
// saved again keeps its device counts, whatever unit text a device or an
// older file left in it (none, another spelling, a unit id), and the editor's
// range holds the value shown.
TEST_F(ProfileRulesTest, AccumulationLimitsKeepTheirCountsThroughLoadAndSave) {
    ProfileGrid g = Build(false);
    const std::string section = g.Desc("RU");
    const std::string path = Path("Units");
    struct Limits {
        const char* rain;
        const char* hail;
    };
    // The same text goes to both units, so each also meets a word meant for the other, such as
    // "Hits" as the rain unit.
    for (const char* unit : {"Metric", "Imperial", "Hits", "", "metric", "M", "I", "H"}) {
        for (const Limits& limits : {Limits{"1000", "25"}, Limits{"12345", "250"}}) {
            SCOPED_TRACE(std::string("unit '") + unit + "', limits " + limits.rain + " " + limits.hail);
            // Starts from no file, because an empty unit writes no key at all and would otherwise
            // inherit the unit of the previous round.
            std::filesystem::remove(path);
            if (*unit) {
                ASSERT_TRUE(plat::WritePrivateProfileString(section, "Rain unit", unit, path));
                ASSERT_TRUE(plat::WritePrivateProfileString(section, "Hail unit", unit, path));
            }
            ASSERT_TRUE(plat::WritePrivateProfileString(section, "Rain accumulation limit", limits.rain, path));
            ASSERT_TRUE(plat::WritePrivateProfileString(section, "Hail accumulation limit", limits.hail, path));
            // The second pass loads what the first one saved, so a count that shifts through a
            // different scale on loading and saving would show up here.
            for (int pass = 0; pass < 2; ++pass) {
                // Emptied before each load, so that the cells checked below can only have been
                // filled from the file.
                EmptyValueColumn(grid);
                ReadProfileFile(g, path);
                EXPECT_DOUBLE_EQ(g.rawRainLimit, std::stod(limits.rain));
                EXPECT_DOUBLE_EQ(g.rawHailLimit, std::stod(limits.hail));
                const double rainShown = LeadingDecimal(Value("Rain accumulation limit"));
                const double hailShown = LeadingDecimal(Value("Hail accumulation limit"));
                // The range is chosen by the unit text now in the cells, so a text that the
                // scaling and the range read differently would put the shown value outside it.
                const NumericRange rain = NumericRangeOf(11, Value("Rain unit"), Value("Hail unit"));
                const NumericRange hail = NumericRangeOf(12, Value("Rain unit"), Value("Hail unit"));
                EXPECT_TRUE(rainShown >= rain.min && rainShown <= rain.max) << rainShown;
                // The hail range starts at 100 counts, so the stored 25 lies below it in any unit.
                // Such a count must survive the save but is not expected to fit the editor's
                // range.
                if (g.rawHailLimit >= 100) {
                    EXPECT_TRUE(hailShown >= hail.min && hailShown <= hail.max) << hailShown;
                }
                ASSERT_TRUE(SaveProfileFile(g, path, DeviceSource{}));
                // Compared as text, so the file must hold the plain digits "1000" and not a form
                // such as "1000.0".
                EXPECT_EQ(plat::GetPrivateProfileString(section, "Rain accumulation limit", "", path), limits.rain);
                EXPECT_EQ(plat::GetPrivateProfileString(section, "Hail accumulation limit", "", path), limits.hail);
            }
        }
    }
}

// A profile written while disconnected and read back into an empty value
// column gives the same values; the limits go to the file raw.
TEST_F(ProfileRulesTest, FileWrittenAndReadBack) {
    ProfileGrid g = Build(true);
    grid.SetTextMatrix(kInfoRow, 1, "Roof");
    Set("Rain unit", "Metric");
    Set("Rain accumulation limit", "10.00");
    const int wuMessage = FindRow(grid, g.Desc("WU") + " message", 0, 0);
    grid.SetTextMatrix(wuMessage + 1, 1, "Enabled");
    const int selfDiag = FindRow(grid, "Self diagn. message", 0, 0);
    // The grid label begins with a space, whereas the check on the saved file asks for the key
    // without it. The search starts from the self-diagnosis heading.
    const int blankKeyRow = FindRow(grid, " 3.5V reference voltage", selfDiag, 0);
    ASSERT_GT(blankKeyRow, 0);
    grid.SetTextMatrix(blankKeyRow, 1, "Disabled");
    const int composite = FindRow(grid, "Composite message", 0, 0);
    grid.SetTextMatrix(composite + 1, 1, "60");
    // Analog values are stored as unit ids and read back as stored.
    const KVComCommand* isCommand = engine->GetDictionary().FindByName("IS");
    int isFirst = -1, isLast = -1;
    FindGroup(grid, isCommand->GetDesc(), isFirst, isLast);
    ASSERT_GT(isFirst, 0);
    int isRow = -1;  // a row whose unit has a description ("5 V" stored as its id)
    const KVComUnit* isUnit = nullptr;
    // Skips the heading and stops at the first property that has a unit with both a description
    // and an id. Labels that match no property give a null prop, and units are numbered from 1 up
    // to and including the count.
    for (int row = isFirst + 1; row <= isLast && !isUnit; ++row) {
        const KVComProp* prop = FindPropByDesc(isCommand, grid.GetTextMatrix(row, 0));
        for (int u = 1; prop && u <= prop->GetUnits().GetCount() && !isUnit; ++u)
            if (!prop->GetUnits().FindByID(u)->GetDesc().empty() && !prop->GetUnits().FindByID(u)->GetID().empty())
                isUnit = prop->GetUnits().FindByID(u), isRow = row;
    }
    ASSERT_NE(isUnit, nullptr);
    const std::string isLabel = grid.GetTextMatrix(isRow, 0);
    grid.SetTextMatrix(isRow, 1, isUnit->GetDesc());
    std::vector<std::string> before;
    // Taken before the save, so that changes the save might make to the cells would also show in
    // the comparison.
    for (int row = 0; row < grid.GetRows(); ++row) before.push_back(grid.GetTextMatrix(row, 1));

    const std::string path = Path("Roof");
    ASSERT_TRUE(SaveProfileFile(g, path, DeviceSource{}));
    EXPECT_EQ(plat::GetPrivateProfileSection("File source", path), (std::vector<std::string>{"Info=Roof"}));
    EXPECT_EQ(plat::GetPrivateProfileString(g.Desc("RU"), "Rain accumulation limit", "", path), "1000");
    EXPECT_EQ(plat::GetPrivateProfileString("Self diagn. message", "3.5V reference voltage", "", path), "Disabled");
    EXPECT_EQ(plat::GetPrivateProfileSectionNames(path).front(), "File source");

    EXPECT_EQ(plat::GetPrivateProfileString(isCommand->GetDesc(), isLabel, "", path), isUnit->GetID());
    // Reading does not turn the id back into its description, so this one row is expected to
    // differ from what was typed.
    before[static_cast<size_t>(isRow)] = isUnit->GetID();

    EmptyValueColumn(grid);
    ReadProfileFile(g, path);
    for (int row = 0; row < grid.GetRows(); ++row) EXPECT_EQ(grid.GetTextMatrix(row, 1), before[row]) << row;
    EXPECT_DOUBLE_EQ(g.rawRainLimit, 1000);

    // Saving again without analog inputs keeps what this save does not write.
    ASSERT_TRUE(plat::WritePrivateProfileString("Foreign", "Key", "kept", path));
    const std::string is = g.Desc("IS");
    // This gives the shared grid the plain layout, so g, built for the analog one, no longer
    // matches its rows and must not be used from here on.
    ProfileGrid plain = Build(false);
    ASSERT_TRUE(SaveProfileFile(plain, path, DeviceSource{}));
    EXPECT_EQ(plat::GetPrivateProfileString("Foreign", "Key", "", path), "kept");
    EXPECT_FALSE(plat::GetPrivateProfileSection(is, path).empty());
}

// Loading a profile without accumulation limits keeps none of the limits
// that the profile loaded before it held.
TEST_F(ProfileRulesTest, AProfileWithoutLimitsKeepsNoneOfTheLastOnes) {
    ProfileGrid g = Build(true);
    ReadProfileFile(g, build_paths::SourceDir() + "/tests/conf/profiles/old_layout.kvc");
    // Both limits must be non-zero at this point, or the zeros at the end would prove nothing.
    ASSERT_DOUBLE_EQ(g.rawRainLimit, 10000);
    ASSERT_DOUBLE_EQ(g.rawHailLimit, 100);
    EmptyValueColumn(grid);
    ReadProfileFile(g, build_paths::SourceDir() + "/tests/conf/profiles/no_limits.kvc");
    // Shows that the second file was loaded, so the empty limit comes from its missing key and not
    // from a failed read.
    EXPECT_EQ(Value("Rain unit"), "Metric");
    EXPECT_EQ(Value("Rain accumulation limit"), "");
    EXPECT_DOUBLE_EQ(g.rawRainLimit, 0);
    EXPECT_DOUBLE_EQ(g.rawHailLimit, 0);
}

// Without analog inputs the grid has no rows of "IU": its properties keep
// their values, though the wind rows carry the same labels.
TEST_F(ProfileRulesTest, GroupsThatTheGridDoesNotShowTakeNoValuesFromIt) {
    ProfileGrid g = Build(false);
    ASSERT_LT(FindRow(grid, g.Desc("IU"), 0, 0), 0);
    // These labels belong to wind rows but also name IU properties. A lookup by label alone would
    // carry 7 and 5 into IU, over the 60 seeded below.
    Set("Update interval", "7");
    Set("Averaging time", "5");
    for (const char* id : {"I", "A", "R"}) engine->SetValue("IU", id, id == std::string("R") ? "11110000&00000000" : "60", 0);
    ASSERT_TRUE(GridToModel(g, *engine, engine->GetDictionary()));
    for (const char* id : {"I", "A", "R"}) {
        const KVComProp* prop = engine->GetDictionary().FindProp("IU", id);
        EXPECT_EQ(prop->GetValue(), id == std::string("R") ? "11110000&00000000" : "60") << id;
        EXPECT_EQ(prop->GetState(), 0) << id;
    }
    // The wind group does take its value, which shows that the transfer ran and that IU was not
    // spared merely because nothing was copied.
    EXPECT_EQ(FindPropByDesc(g.Command("WU"), "Update interval")->GetValue(), "7");
}

// A byte-order mark at the top (an editor's) hides no section: the file
// loads whole, and an edit saves into its sections, mark and all.
TEST_F(ProfileRulesTest, AFileWithAByteOrderMarkLoadsAndSavesInPlace) {
    ProfileGrid g = Build(false);
    const std::string path = Path("Marked");
    // Works on a copy in the temporary home, because the save below rewrites the file.
    std::filesystem::copy_file(build_paths::SourceDir() + "/tests/conf/profiles/byte_order_mark.kvc", path);
    ReadProfileFile(g, path);
    // This value sits in the first section, whose header directly follows the mark and would be
    // the one lost if the mark were read as part of the line.
    EXPECT_EQ(grid.GetTextMatrix(kInfoRow, 1), "Mast");
    EXPECT_EQ(Value("Averaging time"), "3");
    grid.SetTextMatrix(kInfoRow, 1, "Roof");
    ASSERT_TRUE(SaveProfileFile(g, path, DeviceSource{}));
    const std::string bytes = ReadFileBytes(path);
    // rfind with position 0 can match only at the very start, which makes this a starts-with test.
    // The edited value must replace the old one directly under the original header.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF[File source]\r\nInfo=Roof\r\n", 0), 0u) << bytes;
    // The exact list shows that the save appended neither a second "File source" nor sections for
    // groups without values.
    EXPECT_EQ(plat::GetPrivateProfileSectionNames(path),
              (std::vector<std::string>{"File source", "Wind", "Composite message"}));
}

// A file that cannot be read is neither loaded nor overwritten; garbage
// loads nothing.
TEST_F(ProfileRulesTest, BrokenFilesAreRefusedAndKept) {
    ProfileGrid g = Build(false);
    const std::string garbage = Path("Garbage");
    {
        std::ofstream out(garbage, std::ios::binary);
        // The length 18 is given because the text contains null bytes, at which a plain C string
        // would end. A real section follows, but its "Rain unit" line has no equals sign and so
        // supplies no value.
        out << std::string("\x01\xff[Broken\n=\n\0\0Info", 18) << "\n[" << g.Desc("RU") << "]\nRain unit\n";
    }
    ReadProfileFile(g, garbage);
    for (int row = 0; row < grid.GetRows(); ++row) EXPECT_EQ(grid.GetTextMatrix(row, 1), "") << row;

    const std::string huge = Path("Huge");
    {
        std::ofstream out(huge, std::ios::binary);
        out << "[File source]\r\nInfo=Stored\r\n";
    }
    // Growing the file keeps its readable beginning and passes the size limit by one byte, so the
    // refusal is due to size and not to content.
    std::filesystem::resize_file(huge, plat::kMaxIniFileSize + 1);  // unreadable: too large
    const auto size = std::filesystem::file_size(huge);
    // Differs from the stored text, so a save that got through would change the file.
    grid.SetTextMatrix(kInfoRow, 1, "New");
    EXPECT_FALSE(SaveProfileFile(g, huge, DeviceSource{}));
    EXPECT_EQ(std::filesystem::file_size(huge), size);
    std::ifstream in(huge, std::ios::binary);
    // 26 is the length of the header line with its line break, 15 characters, plus the 11 of
    // "Info=Stored".
    std::string head(26, '\0');
    in.read(head.data(), 26);
    EXPECT_EQ(head, "[File source]\r\nInfo=Stored");
    // The cell still holds "New" and has to be cleared first; after that, an empty cell shows that
    // nothing was loaded.
    EmptyValueColumn(grid);
    ReadProfileFile(g, huge);
    EXPECT_EQ(grid.GetTextMatrix(kInfoRow, 1), "");
}

// Files are listed by their extension in any case and named as on disk; a
// chosen name finds the file that differs from it only in case.
TEST_F(ProfileRulesTest, FilesListedAndFoundUnderTheirNamesOnDisk) {
    // The two Roof files differ only in case, so the test needs a case-sensitive file system. A
    // bare ".kvc" has no name before its extension and is not listed.
    for (const char* name : {"Roof.kvc", "Roof.KVC", "Mast.Kvc", "Notes.txt", ".kvc"}) std::ofstream(home.Path() + "/" + name);
    // A folder with a matching extension must not be listed as a profile.
    std::filesystem::create_directories(home.Path() + "/Folder.kvc");
    std::vector<std::pair<std::string, std::string>> listed;
    for (const ListedFile& file : ListFilesByExtension(home.Path(), ".kvc")) listed.push_back({file.name, file.fileName});
    // Sorted so that the order in which the folder is read does not matter. Capitals sort first,
    // which puts "Roof.KVC" ahead of "Roof.kvc".
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{
                          {"Mast", "Mast.Kvc"}, {"Roof", "Roof.KVC"}, {"Roof", "Roof.kvc"}}));
    EXPECT_TRUE(ListFilesByExtension(home.Path() + "/missing", ".kvc").empty());
    // An exact match wins even though "Roof.KVC" would also fit when case is ignored.
    EXPECT_EQ(OnDiskPath(home.Path() + "/Roof.kvc"), home.Path() + "/Roof.kvc");
    EXPECT_EQ(OnDiskPath(home.Path() + "/MAST.kvc"), home.Path() + "/Mast.Kvc");
    // With no match in any case, the path comes back as given, so a new profile gets the name that
    // was chosen for it.
    EXPECT_EQ(OnDiskPath(home.Path() + "/New.kvc"), home.Path() + "/New.kvc");
    EXPECT_EQ(PathInFolder(home.Path(), "Mast.Kvc"), home.Path() + "/Mast.Kvc");
}

}  // namespace
