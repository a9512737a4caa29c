// The shipped command dictionary res/kvheron.xml: everything that the
// programs address is there with the right types, and the profile and
// factory grids that are built from it come out as their fixed tables say.
#include <map>
#include <set>

#include "engine_fixture.h"
#include "sim/build_paths.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Both ends are included: Numbered("P", 1, 8) gives "P1" to "P8".
std::vector<std::string> Numbered(const char* prefix, int from, int to) {
    std::vector<std::string> ids;
    for (int i = from; i <= to; ++i) ids.push_back(prefix + std::to_string(i));
    return ids;
}

// Settings read at connection, with the properties that the dialogs,
// the view, the profile, factory and backup files address.
const Pairs kSettings = {
    {"XU", {"A", "B", "C", "D", "I", "L", "M", "N", "O", "P", "S", "T", "V"}},
    {"WU", {"A", "D", "F", "G", "I", "N", "R", "U"}},
    {"TU", {"I", "P", "R", "T"}},
    {"RU", {"I", "M", "R", "S", "U", "X", "Y", "Z"}},
    {"SU", {"H", "I", "R", "S"}},
    {"IU", {"A", "I", "R"}},
    {"IS", {"G", "M"}},
    {"IP", {"A", "M"}},
    {"IA", {"G", "L", "M"}},
    {"IB", {"G"}},
    {"XF", {"2", "3", "c", "f", "i", "n", "o", "t"}},
    {"WF", {"0", "1", "2", "3", "4", "5", "a", "b", "d", "f", "g", "l", "t", "u", "v", "x", "y"}},
    {"TF", {"n"}},
    {"RF", {"d", "f", "n", "p", "t"}},
    {"IF", {"3", "5", "t"}},
    {"SF", {"b", "h", "l", "m", "t"}},
};

// Data messages (CommandType 2) with the fields that are addressed.
const Pairs kData = {
    {"R0", {}}, {"r0", {}},
    {"R1", {"Dn", "Dm", "Dx", "Sn", "Sm", "Sx"}}, {"r1", {"Dn", "Dm", "Dx", "Sn", "Sm", "Sx"}},
    {"R2", {"Pa", "Ta", "Tp", "Ua"}}, {"r2", {"Pa", "Ta", "Tp", "Ua"}},
    {"R3", {"Rc", "Rd", "Ri", "Hc", "Hd", "Hi", "Rp", "Hp"}}, {"r3", {"Rc", "Rd", "Ri", "Hc", "Hd", "Hi", "Rp", "Hp"}},
    {"R4", {"Sr", "Tr", "Sl", "Ra"}}, {"r4", {"Sr", "Tr", "Sl", "Ra"}},
    {"R5", {"Th", "Vh", "Vr", "Vs"}}, {"r5", {"Th", "Vh", "Vr", "Vs"}},
    {"MC1", {"Dn", "Dm", "Dx", "Sn", "Sm", "Sx"}}, {"MC2", {"Pa", "Ta", "Ua"}},
    {"MC3", {"Rc", "Rd", "Ri", "Hc", "Hd", "Hi", "Rp", "Hp"}}, {"MC4", {"Tr"}},
};

// Pseudo-commands that only hold received data.
const Pairs kPseudo = {
    {"XDRW", {"A0", "A1", "A2", "S0", "S1", "S2"}},
    {"XDRP", {"C0", "P0", "H0"}},
    {"XDRR", {"V0", "Z0", "R0", "V1", "Z1", "R1", "R2", "R3"}},
    {"XDRA", {"G0", "G1", "G2", "G3"}},
    {"XDRS", {}},
    {"MWV", {"A", "S", "SU", "T"}},
    {"WT", Numbered("W", 1, 24)},
    {"PT", Numbered("P", 1, 8)},
    {"RT", Numbered("R", 1, 8)},
    {"AT", Numbered("A", 1, 6)},
    {"XFf", {}},
};

// Properties that the profile grid lists (PropertyType 1) and that the
// factory grid lists (PropertyType 2).
const Pairs kProfileRows = {
    {"XU", {"A", "B", "C", "D", "I", "L", "M", "P", "S"}}, {"WU", {"A", "D", "F", "G", "I", "N", "U"}},
    {"TU", {"I", "P", "T"}}, {"RU", {"I", "M", "S", "U", "X", "Y", "Z"}}, {"IU", {"A", "I"}}, {"SU", {"H", "I", "S"}},
};
// Shorter than the lists in kSettings, since some addressed properties have no factory row, such
// as "t" of "XF". The type test checks the ids named here and would not notice an additional
// property of type 2.
const Pairs kFactoryRows = {
    {"XF", {"2", "3", "c", "f", "i", "n", "o"}},
    {"WF", {"0", "1", "2", "3", "4", "5", "a", "b", "l", "t", "u", "v", "x", "y"}},
    {"TF", {"n"}}, {"RF", {"d", "f", "n", "p"}}, {"IF", {"3", "5"}}, {"SF", {"h", "l", "m", "t"}},
};

// Runs on the real dictionary file instead of commands made by hand, so a failure here usually
// means that the file and the tables in the code have drifted apart. The tests only read the
// dictionary, and the two lookups return null for an unknown name.
class ShippedDictionary : public EngineTest {
protected:
    // Does not call the base SetUp but loads the shipped file. A loading problem shows up as a
    // message box, and a fatal failure here keeps the test body from running on a half-filled
    // dictionary.
    void SetUp() override {
        engine.LoadDictionary(build_paths::ShippedDictionary());
        ASSERT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
    }
    const KVComCommand* Command(const std::string& code) { return Dictionary().FindByName(code); }
    const KVComProp* Prop(const std::string& code, const std::string& id) { return Dictionary().FindProp(code, id); }
    // A missing command ends only this helper, since a fatal assertion returns from the function
    // it stands in. The remaining pairs of that list go unchecked, but the calling test goes on
    // with its next list.
    void ExpectAll(const Pairs& pairs, int commandType) {
        for (const auto& [code, ids] : pairs) {
            const KVComCommand* command = Command(code);
            ASSERT_NE(command, nullptr) << code;
            EXPECT_EQ(command->GetType(), commandType) << code;
            for (const auto& id : ids) EXPECT_NE(Prop(code, id), nullptr) << code << " " << id;
        }
    }
};

TEST_F(ShippedDictionary, EveryAddressedCommandAndPropertyIsThere) {
    ExpectAll(kSettings, CMD_TYPE_READOUT);
    ExpectAll(kData, CMD_TYPE_DATA);
    // The types of the pseudo-commands are left to the test of the read-out, so only their
    // presence counts here.
    for (const auto& [code, ids] : kPseudo) {
        ASSERT_NE(Command(code), nullptr) << code;
        for (const auto& id : ids) EXPECT_NE(Prop(code, id), nullptr) << code << " " << id;
    }
    // Every command appears once, so that no lookup meets an older twin.
    std::set<std::string> names;
    // Ids run from 1 to the counter without gaps, which the lookups here rely on. Inserting a name
    // a second time reports false.
    for (int id = 1; id <= Dictionary().GetCounter(); ++id)
        EXPECT_TRUE(names.insert(Dictionary().FindByID(id)->GetName()).second) << Dictionary().FindByID(id)->GetName();
}

TEST_F(ShippedDictionary, TheAuxTemperatureInputModeChoosesLeafWetness) {
    // The view and the message settings show "Leaf wetness" for "L", the
    // aux. temperature for "T"; the profile grid offers both.
    const KVComProp* mode = Prop("IP", "M");
    ASSERT_NE(mode, nullptr);
    // Fatal because the lines below use the units 1 and 2 without a null check.
    ASSERT_EQ(mode->GetUnits().GetCount(), 2);
    EXPECT_EQ(mode->GetUnits().FindByID(1)->GetID(), "T");
    EXPECT_EQ(mode->GetUnits().FindByID(2)->GetID(), "L");
    EXPECT_EQ(mode->GetUnits().FindByID(2)->GetDesc(), "Leaf wetness");
    EXPECT_EQ(Command("IP")->GetProps().FindByID(1)->GetID(), "A");  // the mode's row comes after the averaging time
}

// The first loops rule out read-out and data for the pseudo-commands, and the loop over all ids
// allows only read-out, data and 0. Together they leave type 0 for the pseudo-commands, which
// keeps them out of the requests sent at connection.
TEST_F(ShippedDictionary, NoPseudoCommandIsReadAtConnection) {
    for (const Pairs* pairs : {&kData, &kPseudo})
        for (const auto& [code, ids] : *pairs) EXPECT_NE(Command(code)->GetType(), CMD_TYPE_READOUT) << code;
    for (const auto& [code, ids] : kPseudo) EXPECT_NE(Command(code)->GetType(), CMD_TYPE_DATA) << code;
    for (int id = 1; id <= Dictionary().GetCounter(); ++id) {
        const KVComCommand* command = Dictionary().FindByID(id);
        EXPECT_TRUE(command->GetType() == CMD_TYPE_READOUT || command->GetType() == CMD_TYPE_DATA ||
                    command->GetType() == 0)
            << command->GetName();
    }
    EXPECT_EQ(Command("XU")->GetID(), 1);  // the read-out asks "XU" first
}

TEST_F(ShippedDictionary, PropertyTypesOfTheProfileAndFactoryGrids) {
    for (const auto& [pairs, type] : {std::pair{&kProfileRows, 1}, {&kFactoryRows, 2}})
        for (const auto& [code, ids] : *pairs)
            for (const auto& id : ids) EXPECT_EQ(Prop(code, id)->GetType(), type) << code << " " << id;
    // The selection strings are edited through the message fields, so they must not turn up as
    // rows of either grid.
    for (const char* code : {"WU", "TU", "RU", "IU", "SU"}) EXPECT_EQ(Prop(code, "R")->GetType(), 0) << code;
    for (const char* id : {"N", "O", "T", "V"}) EXPECT_EQ(Prop("XU", id)->GetType(), 0) << id;
    // Everything that a grid shows and writes back carries at least one unit.
    for (const auto& [pairs, type] : {std::pair{&kProfileRows, 1}, {&kFactoryRows, 2}})
        for (const auto& [code, ids] : *pairs)
            for (const auto& id : ids) EXPECT_GT(Prop(code, id)->GetUnits().GetCount(), 0) << code << " " << id;
}

TEST_F(ShippedDictionary, PositionsFitTheSelectionStrings) {
    for (const auto& [code, ids] : kData) {
        const KVComCommand* command = Command(code);
        std::set<int> positions;
        for (int id = 1; id <= command->GetPropCount(); ++id) {
            // Positions count from 1 and characters from 0: position 8 is character 7 of the
            // message's own half and character 15 of the composite half, the last of the sixteen.
            // Two fields on one position would be switched by the same character.
            const int pos = command->GetProps().FindByID(id)->GetPos();
            EXPECT_GE(pos, 1) << code;
            EXPECT_LE(pos, 8) << code;  // its composite twin, pos + 7, stays within 16 characters
            EXPECT_TRUE(positions.insert(pos).second) << code << " position " << pos;
        }
    }
    // The factory option rows are matched by their order and by their
    // positions; both agree when the positions run 1, 2, 3 ... in id order.
    const KVComCommand* options = Command("XFf");
    EXPECT_EQ(options->GetPropCount(), 16);
    for (int id = 1; id <= options->GetPropCount(); ++id) EXPECT_EQ(options->GetProps().FindByID(id)->GetPos(), id);
    EXPECT_EQ(options->GetProps().FindByID(9)->GetDesc(), "Heating");
    for (const char* code : {"R1", "R2", "R3", "R4", "R5"}) {
        // code + 1 skips the first letter, so "R1" becomes "r1". Both forms are compared id by id,
        // because one selection string serves them both.
        const std::string crc = std::string("r") + (code + 1);
        ASSERT_EQ(Command(code)->GetPropCount(), Command(crc)->GetPropCount()) << code;
        for (int id = 1; id <= Command(code)->GetPropCount(); ++id) {
            EXPECT_EQ(Command(code)->GetProps().FindByID(id)->GetID(), Command(crc)->GetProps().FindByID(id)->GetID());
            EXPECT_EQ(Command(code)->GetProps().FindByID(id)->GetPos(), Command(crc)->GetProps().FindByID(id)->GetPos());
        }
    }
    // A composite message item lands in the first of R1 to R4 that has its
    // PropertyID, so none of them may share one.
    std::set<std::string> fields;
    // The set is shared by all four commands, so a repeated id fails even when it comes from
    // different messages.
    for (const char* code : {"R1", "R2", "R3", "R4"})
        for (int id = 1; id <= Command(code)->GetPropCount(); ++id)
            EXPECT_TRUE(fields.insert(Command(code)->GetProps().FindByID(id)->GetID()).second) << code;
}

// --- The profile settings grid, built as the profile manager builds it -----------

struct GridRow {
    std::string label;
    bool header = false;
    bool blank = false;
    const KVComProp* prop = nullptr;  // the settings property of the row, if any
    bool field = false;               // a message field (Enabled / Disabled)
};

// Lists the rows from top to bottom: general settings, then settings and message for wind,
// pressure and temperature, and rain, then the analog group if asked for, self diagnostics and the
// composite message. Row numbers are implied by this order alone, so one row more or less shifts
// everything below it against the fixed kind tables.
std::vector<GridRow> BuildProfileRows(const CKVComList& dict, bool analog) {
    std::vector<GridRow> rows;
    auto header = [&](const std::string& text) { rows.push_back({text, true}); };
    auto skip = [&] { rows.push_back({"", false, true}); };
    auto label = [&](const KVComProp* p, bool field) { rows.push_back({p->GetDesc(), false, false, field ? nullptr : p, field}); };
    // Walks the properties in id order. keep is taken by value, so a filter with a memory starts
    // afresh with every call.
    auto props = [&](const std::string& code, auto keep, bool field) {
        const KVComCommand* command = dict.FindByName(code);
        for (int id = 1; id <= command->GetPropCount(); ++id) {
            const KVComProp* p = command->GetProps().FindByID(id);
            if (keep(*p)) label(p, field);
        }
    };
    auto all = [](const KVComProp&) { return true; };
    auto type1 = [](const KVComProp& p) { return p.GetType() == 1; };

    header(dict.FindByName("XU")->GetDesc());
    // "I" is held back here because it opens the composite section further down.
    props("XU", [](const KVComProp& p) { return p.GetType() == 1 && p.GetID() != "I"; }, false);
    // done is set by the first property described as "Info", so later ones with the same text are
    // passed over. After the header and eight "XU" rows it lands on row 9, which has a kind of its
    // own in the tables.
    props("XF", [done = false](const KVComProp& p) mutable { return !done && (done = p.GetDesc() == "Info"); }, false);
    skip();
    for (auto [code, message] : {std::pair{"WU", "R1"}, {"TU", "R2"}, {"RU", "R3"}}) {
        header(dict.FindByName(code)->GetDesc());
        props(code, type1, false);
        skip();
        header(dict.FindByName(code)->GetDesc() + " message");
        props(message, all, true);
        // Without analog inputs the row loses its label but is not removed, so the rows below keep
        // their numbers. The composite section is not built yet at this point, and its labels
        // stay.
        if (!analog && std::string(message) == "R1")
            for (auto& row : rows)
                if (row.field && row.label == "Analog output") row.label.clear();
        skip();
    }
    if (analog) {
        header(dict.FindByName("IU")->GetDesc());
        props("IU", type1, false);
        skip();
        header(dict.FindByName("IU")->GetDesc() + " message");
        props("R4", [](const KVComProp& p) { return p.GetID() != "Lw"; }, true);
        for (const char* code : {"IS", "IP", "IA", "IB"}) {
            // The check comes before the blank row, so an absent command leaves no gap behind.
            if (!dict.FindByName(code)) continue;
            skip();
            header(dict.FindByName(code)->GetDesc());
            props(code, [](const KVComProp& p) { return p.GetID() != "R"; }, false);
        }
        skip();
    }
    header(dict.FindByName("SU")->GetDesc());
    // Properties of type 8 join only with analog inputs; the tables reserve rows 90 to 99 for
    // them.
    props("SU", [analog](const KVComProp& p) { return p.GetType() == 1 || (analog && p.GetType() == 8); }, false);
    skip();
    header("Self diagn. message");
    props("R5", all, true);
    skip();
    header("Composite message");
    props("XU", [](const KVComProp& p) { return p.GetID() == "I"; }, false);
    for (const char* code : {"R1", "R2", "R3", "R4", "R5"})
        if (analog || std::string(code) != "R4") props(code, all, true);
    return rows;
}

// The fixed row-kind tables of the profile grid, as runs (first row: kind).
std::vector<int> KindTable(bool analog) {
    // A pair gives the first row of a run and its kind, valid up to the next pair: {9, 91} covers
    // row 9 alone and {10, 0} rows 10 and 11. The closing {139, -1} only marks the end, so the
    // table has 139 kinds for rows 0 to 138.
    const std::vector<std::pair<int, int>> withAnalog = {
        {0, 0}, {1, 2}, {9, 91}, {10, 0}, {12, 1}, {13, 2}, {14, 6}, {15, 9}, {16, 2}, {19, 0}, {21, 2}, {28, 0},
        {30, 7}, {31, 2}, {33, 0}, {35, 2}, {39, 0}, {41, 1}, {42, 2}, {46, 11}, {47, 12}, {48, 0}, {50, 2},
        {58, 0}, {60, 1}, {61, 3}, {62, 0}, {64, 2}, {69, 0}, {71, 13}, {72, 2}, {73, 0}, {75, 1}, {76, 2},
        {77, 0}, {79, 2}, {80, 13}, {82, 0}, {84, 13}, {85, 0}, {87, 1}, {88, 2}, {90, 8}, {100, 0}, {102, 2},
        {107, 0}, {109, 10}, {110, 2}, {139, -1}};
    // Takes over at row 61 and ends before row 97, for 97 kinds in all.
    const std::vector<std::pair<int, int>> withoutAnalog = {
        {61, 2}, {63, 0}, {65, 2}, {70, 0}, {72, 10}, {73, 2}, {97, -1}};
    std::vector<int> kinds;
    auto expand = [&](const std::vector<std::pair<int, int>>& runs, int from) {
        for (size_t i = 0; i + 1 < runs.size(); ++i)
            for (int row = runs[i].first; row < runs[i + 1].first; ++row)
                if (row >= from) kinds.push_back(runs[i].second);
    };
    if (analog) {
        expand(withAnalog, 0);
    } else {
        // The 26th pair is {61, 3}. As the last one passed in it only marks the end, so exactly
        // the rows 0 to 60 are filled and its kind 3 is not used.
        expand({withAnalog.begin(), withAnalog.begin() + 26}, 0);  // rows 0-60 as with analog inputs
        kinds.resize(61);
        expand(withoutAnalog, 61);
    }
    return kinds;
}

// Kinds that are edited as numbers and therefore need a settings property behind the row. In the
// tables 0, 2 and 91 are the ones left out.
bool IsNumericKind(int kind) { return kind == 1 || kind == 3 || (kind >= 6 && kind <= 13); }

TEST_F(ShippedDictionary, TheProfileGridFitsItsFixedRowTables) {
    for (bool analog : {true, false}) {
        const std::vector<GridRow> rows = BuildProfileRows(Dictionary(), analog);
        const std::vector<int> kinds = KindTable(analog);
        const size_t gridRows = analog ? 140 : 98;
        // Both sizes are fatal checks, since the loop below uses one index for the two lists. They
        // are one less than the grid's own row count: 139 with analog inputs and 97 without.
        ASSERT_EQ(kinds.size(), gridRows - 1);
        ASSERT_EQ(rows.size(), gridRows - 1) << (analog ? "with" : "without") << " analog inputs";
        for (size_t r = 0; r < rows.size(); ++r) {
            const GridRow& row = rows[r];
            const int kind = kinds[r];
            const std::string where = (analog ? "analog row " : "row ") + std::to_string(r) + " " + row.label;
            // Kind 0 must fall on headers and blank lines and nowhere else. An "Analog output" row
            // whose label was cleared is still a field, so it is checked as kind 2 and not as a
            // blank line.
            if (row.header || row.blank) {
                EXPECT_EQ(kind, 0) << where;
            } else if (kind == 2) {
                EXPECT_TRUE(row.field || (row.prop && row.prop->GetUnits().GetCount() > 0)) << where;
            } else if (IsNumericKind(kind)) {
                ASSERT_NE(row.prop, nullptr) << where;
                EXPECT_FALSE(row.field) << where;
            } else {
                EXPECT_NE(kind, 0) << where;  // every label of the tables can be edited
            }
        }
        EXPECT_EQ(rows[9].label, "Info");
        EXPECT_EQ(kinds[9], 91);
        // Returns the first row with the label. The settings sections come before the composite
        // section, so a label used in both is found in the settings.
        auto rowOf = [&](const std::string& label) {
            for (size_t r = 0; r < rows.size(); ++r)
                if (rows[r].label == label) return static_cast<int>(r);
            return -1;
        };
        // Kinds 11 and 12 occur once each, in rows 46 and 47, so these two checks tie the labels
        // to exactly those rows.
        EXPECT_EQ(kinds[rowOf("Rain accumulation limit")], 11);
        EXPECT_EQ(kinds[rowOf("Hail accumulation limit")], 12);
        EXPECT_EQ(kinds[rowOf("Rain unit")], 2);
        EXPECT_EQ(kinds[rowOf("Hail unit")], 2);
        // The interval is row 109 with analog inputs and row 72 without; both are the single row
        // of kind 10.
        EXPECT_EQ(rows[rowOf("Composite message") + 1].label, "Auto Report Interval");
        EXPECT_NE(rowOf("Self diagn. message"), -1);
    }
    EXPECT_EQ(Command("SU")->GetDesc(), "Self diagnostic");
}

TEST_F(ShippedDictionary, ProfileGroupsFindTheirRowsByLabel) {
    // Transfers find a property's row by its description among its group's
    // rows, which include the group's message rows; and a file section is
    // found by the first row that carries its name.
    const std::vector<GridRow> rows = BuildProfileRows(Dictionary(), true);
    // Holds the section headers. A property with the same text would catch a search for the
    // section, or the section a search for the property.
    std::set<std::string> commandDescs;
    for (const char* code : {"XU", "WU", "TU", "RU", "IU", "SU", "IS", "IP", "IA", "IB"})
        commandDescs.insert(Command(code)->GetDesc());
    for (const auto& [group, message] : std::vector<std::pair<std::string, std::string>>{
             {"XU", ""}, {"WU", "R1"}, {"TU", "R2"}, {"RU", "R3"}, {"IU", "R4"}, {"SU", "R5"}}) {
        // Starts empty for every group, so a description may repeat between groups but not between
        // a group's settings and its message.
        std::set<std::string> labels;
        const KVComCommand* command = Command(group);
        // Goes through all properties, not only those of type 1, so a property without a grid row
        // is held to the same rule.
        for (int id = 1; id <= command->GetPropCount(); ++id) {
            const std::string desc = command->GetProps().FindByID(id)->GetDesc();
            EXPECT_TRUE(labels.insert(desc).second) << group << " " << desc;
            EXPECT_EQ(commandDescs.count(desc), 0u) << group << " " << desc;
        }
        // "XU" has no message of its own, so only its settings are checked.
        if (message.empty()) continue;
        for (int id = 1; id <= Command(message)->GetPropCount(); ++id) {
            const std::string desc = Command(message)->GetProps().FindByID(id)->GetDesc();
            EXPECT_TRUE(labels.insert(desc).second) << message << " " << desc;
        }
    }
    EXPECT_EQ(Prop("R5", "Vr")->GetDesc(), " 3.5V reference voltage");
}

// --- The factory grid ----------------------------------------------------------------

TEST_F(ShippedDictionary, FactoryGridLabelsAreUniqueAndCarryTheirValues) {
    std::vector<std::string> labels;
    auto typeTwo = [&](const std::string& code) {
        const KVComCommand* command = Command(code);
        labels.push_back(command->GetDesc());
        for (int id = 1; id <= command->GetPropCount(); ++id) {
            const KVComProp* p = command->GetProps().FindByID(id);
            // Other types are left out of the list, so their descriptions may repeat a grid label.
            if (p->GetType() != 2) continue;
            labels.push_back(p->GetDesc());
            EXPECT_GT(p->GetUnits().GetCount(), 0) << code << " " << p->GetID();  // else never read or written
        }
    };
    typeTwo("XF");
    labels.push_back("Factory options");
    // The option rows are taken without regard to their type, so a new option has to differ from
    // the other labels as well.
    for (int id = 1; id <= Command("XFf")->GetPropCount(); ++id)
        labels.push_back(Command("XFf")->GetProps().FindByID(id)->GetDesc());
    for (const char* code : {"WF", "TF", "RF", "IF", "SF"}) typeTwo(code);

    // A file's key fills the first row with that label, whatever its section.
    std::set<std::string> seen;
    for (const auto& label : labels) EXPECT_TRUE(seen.insert(label).second) << label;
    // Labels that the loader gives their leading blank back.
    for (const char* label : {" +50\xb0" "C ref. point", " -30\xb0" "C ref. point", " +50\xb0" "C exc. voltage",
                              " -30\xb0" "C exc. voltage", " 1.5V reference", " 2.5V reference", " 3.5V reference"})
        EXPECT_EQ(seen.count(label), 1u) << label;
    // The option string has a row of its own, apart from the option rows.
    EXPECT_NE(Prop("XF", "f")->GetDesc(), "Factory options");
}

}  // namespace
