// The factory manager's window-free rules on the shipped dictionary: the grid
// it lays out, factory files saved and loaded (a file written on Windows
// among them), the device's values into the grid and the grid into the
// values that a write sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "conf/files/factory_rules.h"
#include "conf/files/grid_rules.h"
#include "engine/KVAppSettings.h"
#include "engine/KVComFile.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_home.h"
#include "sim/build_paths.h"

namespace {

const std::string kFixture = build_paths::SourceDir() + "/tests/conf/factory/U3451234.kvf";

class FactoryRulesTest : public ::testing::Test {
protected:
    TempHome home;
    plat::MessageBoxScript boxes;
    KVAppSettingsStub app;
    std::unique_ptr<KVComFile> engine;
    plat::CFlexGrid grid;

    void SetUp() override {
        plat::UseVirtualClock();
        engine = std::make_unique<KVComFile>(app);
        ASSERT_TRUE(engine->LoadDictionary(build_paths::ShippedDictionary()));
        BuildFactoryGrid(Rules());
    }
    FactoryGrid Rules() { return {grid, engine->GetDictionary()}; }
    std::string Value(const std::string& label) {
        const int row = FindRow(grid, label, 0, 0);
        return row >= 0 ? grid.GetTextMatrix(row, 1) : "<no row>";
    }
    void Set(const std::string& label, const std::string& value) {
        const int row = FindRow(grid, label, 0, 0);
        ASSERT_GE(row, 0) << label;
        grid.SetTextMatrix(row, 1, value);
    }
    std::string CopyOfFixture(const std::string& name) {
        const std::string path = home.Path() + "/" + name;
        std::filesystem::copy_file(kFixture, path);
        return path;
    }
    int State(const std::string& code, const std::string& id) {
        const KVComProp* prop = engine->GetDictionary().FindProp(code, id);
        return prop ? prop->GetState() : -1;
    }
    std::string Model(const std::string& code, const std::string& id) {
        return engine->GetDictionary().FindProp(code, id)->GetValue();
    }
    bool IsBold(int row) {
        grid.SetRow(row);
        grid.SetCol(0);
        return grid.GetCellFontBold() != plat::FALSE;
    }
};

TEST_F(FactoryRulesTest, LayoutHoldsEveryFactoryGroupAndTheOptions) {
    // Headers (bold) and the rows around them, as the dictionary gives them.
    ASSERT_EQ(grid.GetRows(), 71);
    const struct { int row; const char* label; bool bold; } rows[] = {
        {0, "Factory data", true},   {1, "Serial number", false},  {6, " 1.5V reference", false},
        {9, "", false},              {10, "Factory options", true}, {11, "Wind speed", false},
        {26, "SNV wind correction", false}, {27, "", false},       {28, "Wind factory settings", true},
        {47, "PTU factory settings", true}, {57, "Analog factory settings", true},
        {58, " +50\xB0" "C ref. point", false}, {65, "Supervisor factory settings", true},
        {70, "Heating base power", false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(grid.GetTextMatrix(r.row, 0), r.label) << r.row;
        EXPECT_EQ(IsBold(r.row), r.bold) << r.row;
    }
    // Only the PropertyType-2 properties: the production test code has type 0.
    EXPECT_EQ(FindRow(grid, "Production test code", 0, 0), -1);

    // Each group runs from its header to the next; the options lie inside "XF".
    const struct { const char* code; int start, end; } groups[] = {
        {"XF", 0, 28}, {"WF", 28, 47}, {"TF", 47, 50}, {"RF", 50, 57}, {"IF", 57, 65}, {"SF", 65, 71}};
    for (const auto& g : groups) {
        int start = -1, end = -1;
        ASSERT_TRUE(FactoryGroupRows(Rules(), g.code, start, end)) << g.code;
        EXPECT_EQ(start, g.start) << g.code;
        EXPECT_EQ(end, g.end) << g.code;
    }
    int start = 0, end = 0;
    EXPECT_FALSE(FactoryGroupRows(Rules(), "XU", start, end));
}

// A file as a Windows program of this kind writes it: CR LF, Windows-1252
// (0xB0, 0xB5), a blank before some keys, a key the grid does not know.
TEST_F(FactoryRulesTest, WindowsFileLoadsAndSavesBackByteForByte) {
    const std::string path = CopyOfFixture("U3451234.kvf");
    const std::string original = ReadFileBytes(path);
    ASSERT_NE(original.find("\r\n +50\xB0" "C ref. point=1192.8\r\n"), std::string::npos);

    LoadFactoryFile(Rules(), path);
    EXPECT_EQ(Value("Serial number"), "U3451234");
    EXPECT_EQ(Value(" 3.5V reference"), "3499.9");
    EXPECT_EQ(Value(" +50\xB0" "C ref. point"), "1192.8");
    EXPECT_EQ(Value(" -30\xB0" "C exc. voltage"), "2.499");
    EXPECT_EQ(Value("Pulse length"), "Fixed 15 \xB5s");
    EXPECT_EQ(Value("Heating"), "Enabled");
    EXPECT_EQ(Value("Option 10"), "Disabled");
    EXPECT_EQ(Value("Heating base power"), "50");  // the grid's last row

    EXPECT_TRUE(SaveFactoryFile(Rules(), path, {}));
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_TRUE(SaveFactoryFile(Rules(), path, {true, "KVR536", "3.62"}));  // the same device source
    EXPECT_EQ(ReadFileBytes(path), original);
}

// A file saved while disconnected begins with its first group; a byte-order
// mark that an editor put before it hides nothing, and a save keeps the file.
TEST_F(FactoryRulesTest, AByteOrderMarkHidesNoGroup) {
    const std::string path = home.Path() + "/U3451234.kvf";
    std::string bytes = ReadFileBytes(kFixture);
    bytes = "\xEF\xBB\xBF" + bytes.substr(bytes.find("[Factory data]"));
    std::ofstream(path, std::ios::binary) << bytes;
    LoadFactoryFile(Rules(), path);
    EXPECT_EQ(Value("Serial number"), "U3451234");
    EXPECT_EQ(Value("Info"), "Mast 3 north");
    EXPECT_TRUE(SaveFactoryFile(Rules(), path, {}));
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST_F(FactoryRulesTest, SavedFileLoadsBackIntoTheSameGrid) {
    LoadFactoryFile(Rules(), kFixture);
    Set("Info", "");  // an empty row is not written
    const std::string path = home.Path() + "/new.kvf";
    ASSERT_TRUE(SaveFactoryFile(Rules(), path, {}));
    EXPECT_EQ(plat::GetPrivateProfileSectionNames(path),
              (std::vector<std::string>{"Factory data", "Factory data message", "Wind factory settings",
                                        "PTU factory settings", "Precipitation factory settings",
                                        "Analog factory settings", "Supervisor factory settings"}));
    EXPECT_EQ(plat::GetPrivateProfileString("Factory data", "3.5V reference", "-", path), "3499.9");
    EXPECT_EQ(plat::GetPrivateProfileString("Factory data", "Info", "-", path), "-");
    EXPECT_EQ(plat::GetPrivateProfileString("Factory data message", "Heating", "-", path), "Enabled");
    EXPECT_EQ(plat::GetPrivateProfileString("Supervisor factory settings", "Heating base power", "-", path), "50");

    std::vector<std::string> before;
    for (int row = 0; row < grid.GetRows(); ++row) before.push_back(grid.GetTextMatrix(row, 1));
    EmptyValueColumn(grid);
    LoadFactoryFile(Rules(), path);
    for (int row = 0; row < grid.GetRows(); ++row) EXPECT_EQ(grid.GetTextMatrix(row, 1), before[row]) << row;
}

TEST_F(FactoryRulesTest, FailedSaveLeavesTheOldFileWhole) {
    const std::string path = CopyOfFixture("U3451234.kvf");
    const std::string original = ReadFileBytes(path);
    LoadFactoryFile(Rules(), path);
    Set("Zero offset N-E", "0.50");
    Set("Heating base power", "5\r\n[Injected]");  // a value that cannot be written
    EXPECT_FALSE(SaveFactoryFile(Rules(), path, {}));
    EXPECT_EQ(ReadFileBytes(path), original);
    for (const auto& entry : std::filesystem::directory_iterator(home.Path()))  // no temporary file left
        EXPECT_EQ(entry.path().filename().string().find(".kvf."), std::string::npos);
    EXPECT_FALSE(SaveFactoryFile(Rules(), home.Path() + "/gone/U3451234.kvf", {}));
}

TEST_F(FactoryRulesTest, SerialNumbersThatCannotNameAFileAreRefused) {
    EXPECT_EQ(FactoryFileNameError("U3451234"), "");
    EXPECT_EQ(FactoryFileNameError(""),
              "The device reported no serial number, so the factory file has no name. Nothing was saved.");
    for (const char* serial : {"../U345", "U345/1", "U345\\1", "..", "U34\x01"})
        EXPECT_EQ(FactoryFileNameError(serial),
                  "The serial number \"" + std::string(serial) + "\" cannot name a file. Nothing was saved.")
            << serial;
}

TEST_F(FactoryRulesTest, ReadFromDeviceShowsUnitsAndOptions) {
    KVComFile& e = *engine;
    e.SetValue("WF", "t", "N", 0);     // unit id -> "North"
    e.SetValue("WF", "l", "S", 0);     // -> "Fixed 15 µs"
    e.SetValue("RF", "f", "2", 0);
    e.SetValue("WF", "0", "0.12", 0);  // a free value stays as it is
    e.SetValue("XF", "n", "U3451234", 0);
    e.SetValue("XF", "f", "10100000", 0);  // shorter than the options
    ModelToFactoryGrid(Rules(), e);
    EXPECT_EQ(Value("Active transducers"), "North");
    EXPECT_EQ(Value("Pulse length"), "Fixed 15 \xB5s");
    EXPECT_EQ(Value("Precipitation filter level"), "Level 2");
    EXPECT_EQ(Value("Zero offset N-E"), "0.12");
    EXPECT_EQ(Value("Serial number"), "U3451234");
    EXPECT_EQ(Value("Wind speed"), "Enabled");
    EXPECT_EQ(Value("Wind direction"), "Disabled");
    EXPECT_EQ(Value("Barometric pressure"), "Enabled");
    EXPECT_EQ(Value("Heating"), "Disabled");  // beyond the option string
}

TEST_F(FactoryRulesTest, WriteSetsTheGroupsValuesButLeavesOutEmptyRowsAndTheBoardSerials) {
    LoadFactoryFile(Rules(), kFixture);
    Set("Zero offset E-N", "");    // an empty row
    Set("Heating", "Disabled");    // option 9
    Set("Option string", "11111111&10000000");
    KVComFile& e = *engine;
    std::vector<std::string> written;
    for (const char* code : kFactoryGroups)
        if (FactoryGroupToModel(Rules(), code, e)) written.push_back(code);
    EXPECT_EQ(written, (std::vector<std::string>{"XF", "WF", "RF", "IF", "SF"}));  // "TF" holds only its serial

    EXPECT_EQ(Model("XF", "f"), "1111111100000000");  // "&" removed, the option rows folded in
    EXPECT_NE(State("XF", "f"), 0);                   // marked for sending
    EXPECT_EQ(Model("WF", "t"), "A");                 // "All" back to its unit id
    EXPECT_EQ(Model("WF", "l"), "S");
    EXPECT_EQ(Model("RF", "f"), "2");
    EXPECT_EQ(Model("IF", "1"), "1192.8");
    EXPECT_NE(State("WF", "0"), 0);
    EXPECT_EQ(State("WF", "1"), 0);                   // left out, not sent as an empty value
    EXPECT_EQ(State("IF", "t"), 0);
    EXPECT_EQ(State("TF", "n"), 0);
    EXPECT_EQ(State("XF", "t"), 0);                   // not in the grid
}

// The check of a write tries it on the engine's model and takes it back:
// every value and change state as before, whether the grid passes or not.
TEST_F(FactoryRulesTest, TheWriteIsCheckedOnTheModelAndTakenBack) {
    KVComFile& e = *engine;
    e.SetValue("XF", "f", "1111111110000000", 0);
    e.SetValue("WF", "l", "N", 1);  // a change not yet sent stays so
    const auto snapshot = [&] {
        std::vector<std::pair<std::string, int>> values;
        for (const char* code : kFactoryGroups)
            for (int id = 1, n = e.GetDictionary().FindByName(code)->GetPropCount(); id <= n; ++id) {
                const KVComProp* prop = e.GetDictionary().FindByName(code)->GetProps().FindByID(id);
                values.emplace_back(prop->GetValue(), prop->GetState());
            }
        return values;
    };
    const auto before = snapshot();
    LoadFactoryFile(Rules(), kFixture);
    EXPECT_EQ(FindFactoryWriteFault(Rules(), e, kFixture).kind, FileValueFault::None);
    EXPECT_EQ(snapshot(), before);

    Set("Pulse length", "Fixed 99 \xB5s");  // no such choice
    Set("Negative channel gain", "-1");      // out of range, later in the write
    const FileValueFault fault = FindFactoryWriteFault(Rules(), e, "");
    EXPECT_EQ(fault.kind, FileValueFault::BadValue);
    EXPECT_EQ(fault.section, "Wind factory settings");
    EXPECT_EQ(fault.key, "Pulse length");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(FactoryWriteFaultText("/f/U3451234.kvf", fault),
              "The factory file /f/U3451234.kvf cannot be written to the device: the device cannot take its value of "
              "[Wind factory settings] Pulse length.\nNothing of it is written to the device.");
}

TEST_F(FactoryRulesTest, SerialNumberCheckComparesGridDeviceAndFile) {
    LoadFactoryFile(Rules(), kFixture);
    EXPECT_TRUE(SerialNumbersMatch(Rules(), "U3451234", "U3451234"));
    EXPECT_FALSE(SerialNumbersMatch(Rules(), "U3459999", "U3451234"));  // another device
    EXPECT_FALSE(SerialNumbersMatch(Rules(), "U3451234", "Spare"));     // a renamed file
    Set("Serial number", "U3459999");
    EXPECT_FALSE(SerialNumbersMatch(Rules(), "U3451234", "U3451234"));
}

}  // namespace
