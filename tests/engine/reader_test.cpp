// Reading the dictionary file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine_fixture.h"
#include "platform/folders.h"
#include "tests/support/temp_home.h"
#include "tests/support/unprivileged_files.h"

namespace {

// The file name in these texts is fixed: a file loaded under another name, such as missing.xml, is
// reported as kvheron.xml too. kBroken stands for a file that ends inside a command or property.
const std::string kBroken = "kvheron.xml - tiedosto on viallinen";
const std::string kReadError = "kvheron.xml - file read error";
const std::string kSpanError = "kvheron.xml - file read error: UnitSpan";

// One property with the given lines inside it.
std::string PropertyFile(const std::string& inside) {
    return "<Command>\n<CommandName>XU</>\n<Property>\n<PropertyID>A</>\n" + inside + "</Property>\n</Command>\n";
}

// The span values carry their full closing tags, unlike the one-line elements elsewhere, which end
// in "</>". The reader cuts the closing part by its length, so the two forms cannot be exchanged.
std::string Span(const std::string& start, const std::string& end, const std::string& delta) {
    return "<UnitSpan>\n<UnitIDStart>" + start + "</UnitIDStart>\n<UnitIDEnd>" + end + "</UnitIDEnd>\n<Delta>" +
           delta + "</Delta>\n<UnitIDDesc>d</UnitIDDesc>\n</UnitSpan>\n";
}

class ReaderTest : public EngineTest {
protected:
    // The unit ids of one property in file order; FindByID counts from 1. The property must exist,
    // because the result of FindProp is used without a check.
    std::vector<std::string> UnitIds(const std::string& code = "XU", const std::string& id = "A") {
        std::vector<std::string> ids;
        const CKVUnitList& units = Dictionary().FindProp(code, id)->GetUnits();
        for (int i = 1; i <= units.GetCount(); ++i) ids.push_back(units.FindByID(i)->GetID());
        return ids;
    }
};

TEST(TrimToTag, DeletesWhatStandsBeforeTheFirstTag) {
    struct Case {
        const char* line;
        const char* trimmed;
    } cases[] = {
        {"   <CommandName>XU</>", "<CommandName>XU</>"},
        {"text <a> <b>", "<a> <b>"},
        {"no tag at all", ""},
        {"", ""},
        {"<Command> ", "<Command> "},  // nothing is trimmed at the end
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        // The line is changed in place, so each case works on a copy. A line without a tag becomes
        // empty.
        KVComFile::TrimToTag(line);
        EXPECT_EQ(line, c.trimmed) << c.line;
    }
}

TEST_F(ReaderTest, ValueLinesDropTheirClosingPartByLength) {
    // Numbers are read as far as they go: " 12abc" gives 12 and "x" gives 0. The stray PropertyID
    // comes after "</Property>", when no property is open, so it neither renames A nor adds a
    // second property. The CR before the last line breaks does not keep "</Command>" from
    // matching.
    ReadText("<?xml version=\"1.0\"?>\n<KVHeron>\n<Command>\n"
             "\t  <CommandName>XU</>\n"
             "<CommandDesc>Desc?!></>\n"  // the last three characters are the closing part
             "<CommandType> 12abc</>\n"
             "<Property>\n<PropertyID>A</>\n<PropertyPos>-3</>\n<PropertyType>x</>\n"
             "<PropertyDesc></>\n</Property>\n"
             "<PropertyID>ignored in a command</>\n"
             "<CommandName>WU</>\n"  // a repeated value line overwrites
             "</Command>\r\n</KVHeron>\n");
    const KVComCommand* command = Dictionary().FindByID(1);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetName(), "WU");
    EXPECT_EQ(command->GetDesc(), "Desc?!>");
    EXPECT_EQ(command->GetType(), 12);
    const KVComProp* prop = command->GetProps().FindByID(1);
    EXPECT_EQ(prop->GetID(), "A");
    EXPECT_EQ(prop->GetPos(), -3);
    EXPECT_EQ(prop->GetType(), 0);
    EXPECT_EQ(prop->GetDesc(), "");
    EXPECT_EQ(command->GetPropCount(), 1);
    EXPECT_TRUE(boxes.Shown().empty());
}

// Positions far beyond any message are read as a bound, so that the
// selection of a property (its place in the composite message lies 8 further
// on) has no overflow to run into.
TEST_F(ReaderTest, PositionsBeyondAnyMessageAreBounded) {
    // The first value does not fit in 32 bits and the second is the lowest 32-bit number. The text
    // closes property A early and opens B, so both limits are tried in one command.
    ReadText(PropertyFile("<PropertyPos>99999999999</>\n</Property>\n<Property>\n<PropertyID>B</>\n"
                          "<PropertyPos>-2147483648</>\n") +
             "<Command>\n<CommandName>XF</>\n<Property>\n<PropertyID>f</>\n</Property>\n</Command>\n");
    EXPECT_EQ(Dictionary().FindProp("XU", "A")->GetPos(), 1000000);
    EXPECT_EQ(Dictionary().FindProp("XU", "B")->GetPos(), -1000000);
    // The value is all ones, so that a position wrongly taken as inside it would show as selected.
    // The calls below then ask for 999999 and -1000001, and both must answer 0.
    engine.SetValue("XF", "f", "1111111111111111", 0);
    for (const char* id : {"A", "B"})
        EXPECT_EQ(engine.IsParameterSelected("XU", Dictionary().FindProp("XU", id)->GetPos() - 1, false), 0) << id;
    EXPECT_EQ(engine.GetCommandState("XU", false), 0);
}

TEST_F(ReaderTest, StructureLinesMustMatchExactly) {
    // The blank after "<Command>" makes it an unknown line, so the name AA has no command to go to
    // and is dropped. "<Property>x" fails in the same way and the PropertyID after it is lost, but
    // this causes no report, since no closing line is left over.
    ReadText("<Command> \n<CommandName>AA</>\n</Command>\n"
             "<Command>\n<CommandName>BB</>\n<Property>x\n<PropertyID>P</>\n</Command>\n");
    ASSERT_EQ(Dictionary().GetCounter(), 1);
    EXPECT_EQ(Dictionary().FindByID(1)->GetName(), "BB");
    EXPECT_EQ(Dictionary().FindByID(1)->GetPropCount(), 0);
    // "<Command> " opened nothing, so its "</Command>" closes nothing.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kReadError + ":\nline 3: \"</Command>\" without \"<Command>\""});
}

// A malformed file: every line at fault is reported with its number in one
// box, and the reading follows the structure lines that are there, so that
// no command or property is lost or merged into another.
TEST_F(ReaderTest, MalformedLinesAreReportedAndNothingIsMergedOrLost) {
    // The faults stand in the order the box must list them. One line can give two faults, as where
    // a new "<Command>" finds both a property and a command still open.
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> faults;
        std::vector<std::pair<std::string, std::vector<std::string>>> commands;  // name and PropertyIDs, in file order
    } cases[] = {
        {"a missing </Command>",
         "<Command>\n<CommandName>WU</>\n<Command>\n<CommandName>XU</>\n</Command>\n",
         {"line 3: \"</Command>\" is missing before \"<Command>\""},
         {{"WU", {}}, {"XU", {}}}},
        {"a missing </Property>",
         "<Command>\n<CommandName>XU</>\n<Property>\n<PropertyID>A</>\n<Property>\n<PropertyID>M</>\n"
         "</Property>\n</Command>\n",
         {"line 5: \"</Property>\" is missing before \"<Property>\""},
         {{"XU", {"A", "M"}}}},
        {"missing </Property> and </Command>",
         "<Command>\n<CommandName>XU</>\n<Property>\n<PropertyID>A</>\n<Command>\n<CommandName>WU</>\n</Command>\n",
         {"line 5: \"</Property>\" is missing before \"<Command>\"",
          "line 5: \"</Command>\" is missing before \"<Command>\""},
         {{"XU", {"A"}}, {"WU", {}}}},
        {"a closing tag on one-line elements",
         "<Command>\n<CommandName>XU</CommandName>\n<Property>\n<PropertyID>A</PropertyID>\n</Property>\n"
         "</Command>\n",
         {"line 2: \"<CommandName>\" does not end in \"</>\"", "line 4: \"<PropertyID>\" does not end in \"</>\""},
         {{"XU", {"A"}}}},
        {"a missing </Unit>",
         "<Command>\n<CommandName>XU</>\n<Property>\n<PropertyID>A</>\n<Unit>\n<UnitID>u</>\n</Property>\n"
         "<Property>\n<PropertyID>B</>\n<Unit>\n<UnitID>v</>\n</Unit>\n</Property>\n</Command>\n",
         {"line 7: \"</Unit>\" is missing before \"</Property>\""},
         {{"XU", {"A", "B"}}}},
        {"stray and crossed closing lines",
         "</Property>\n<Command>\n<CommandName>XU</>\n</Unit>\n<Property>\n<PropertyID>A</>\n<Unit>\n"
         "<UnitID>u</>\n</UnitSpan>\n</Property>\n</Command>\n",
         {"line 1: \"</Property>\" without \"<Property>\"", "line 4: \"</Unit>\" without \"<Unit>\"",
          "line 9: \"</UnitSpan>\" where \"</Unit>\" belongs"},
         {{"XU", {"A"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reading adds to what the dictionary holds, so without this the ids would run on from the
        // case before and the counts would be wrong. The boxes are cleared for the same reason.
        engine.GetDictionary().RemoveAll();
        boxes.Clear();
        ReadText(c.file);
        std::string report = kReadError + ":";
        for (const std::string& fault : c.faults) report += "\n" + fault;
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{report});
        // This has to be an ASSERT: the loop below uses the dictionary's count to index the
        // expected commands and would run past their end if there were more.
        ASSERT_EQ(Dictionary().GetCounter(), static_cast<int>(c.commands.size()));
        for (int id = 1; id <= Dictionary().GetCounter(); ++id) {
            const KVComCommand* command = Dictionary().FindByID(id);
            const auto& [name, props] = c.commands[id - 1];
            EXPECT_EQ(command->GetName(), name);
            std::vector<std::string> ids;
            for (int p = 1; p <= command->GetPropCount(); ++p) ids.push_back(command->GetProps().FindByID(p)->GetID());
            EXPECT_EQ(ids, props) << name;
        }
    }
    // The dictionary still holds the last case, where "</UnitSpan>" stood in place of "</Unit>".
    // The unit u is there, so the wrong closing line ended the unit without losing it.
    EXPECT_EQ(UnitIds("XU", "A"), std::vector<std::string>{"u"});
}

// Both XU commands are kept, with ids 1 and 3, and the counter includes them both. Only the lookup
// by name prefers the later one.
TEST_F(ReaderTest, FileOrderGivesIdsAndTheNewestWins) {
    ReadText("<Command>\n<CommandName>XU</>\n</Command>\n<Command>\n<CommandName>WU</>\n</Command>\n"
             "<Command>\n<CommandName>XU</>\n<CommandType>1</>\n</Command>\n");
    EXPECT_EQ(Dictionary().GetCounter(), 3);
    EXPECT_EQ(Dictionary().FindByName("XU")->GetID(), 3);
}

TEST_F(ReaderTest, UnitsTakeTheirDescriptionFromTheMostRecentUnitId) {
    ReadText(PropertyFile("<UnitDesc>nowhere</>\n"
                          "<Unit>\n<UnitDesc>before any id</>\n<UnitID>M</>\n<UnitDesc>Metric</>\n</Unit>\n"
                          "<Unit>\n<UnitID>I</>\n<UnitID>H</>\n<UnitDesc>Hits</>\n</Unit>\n"));
    EXPECT_EQ(UnitIds(), (std::vector<std::string>{"M", "I", "H"}));
    const CKVUnitList& units = Dictionary().FindProp("XU", "A")->GetUnits();
    EXPECT_EQ(units.FindByID(1)->GetDesc(), "Metric");
    EXPECT_EQ(units.FindByID(2)->GetDesc(), "");
    EXPECT_EQ(units.FindByID(3)->GetDesc(), "Hits");
}

// Between single letters a span steps through character codes: from x, code 120, by 3 come 123 and
// 126, and 129 would lie beyond 127. Where a bound is longer than one character it counts in
// numbers: "A" to "10" by 4 gives 0, 4 and 8, as 12 is past the end. The end itself is included
// when a step lands on it.
TEST_F(ReaderTest, Spans) {
    struct Case {
        const char* start;
        const char* end;
        const char* delta;
        std::vector<std::string> units;
    } cases[] = {
        {"A", "C", "1", {"A", "B", "C"}},
        {"1", "9", "2", {"1", "3", "5", "7", "9"}},
        {"0", "10", "5", {"0", "5", "10"}},
        {"A", "10", "4", {"0", "4", "8"}},        // numeric: the start reads as 0
        {"C", "A", "1", {}},                      // start above the end
        {"x", "\x7f", "3", {"x", "{", "~"}},      // the last signed character code ends the span
        {"-2", "2", "2", {"-2", "0", "2"}},
    };
    for (const Case& c : cases) {
        engine.GetDictionary().RemoveAll();
        ReadText(PropertyFile(Span(c.start, c.end, c.delta)));
        EXPECT_EQ(UnitIds(), c.units) << c.start << ".." << c.end << " by " << c.delta;
        // A start above the end gives no units but is no fault, so it must not show a box.
        EXPECT_TRUE(boxes.Shown().empty()) << c.start << ".." << c.end;
    }
}

TEST_F(ReaderTest, BadSpansAreReportedAndReadingGoesOn) {
    // Start, end and step of spans that are refused as a whole. The last one would make two
    // thousand million and one units, so it has to be refused before they are built.
    const char* deltas[][3] = {
        {"", "9", "1"},          // no start
        {"1", "", "1"},          // no end
        {"1", "9", "0"},          // step 0
        {"1", "9", "-1"},         // a negative step never reaches the end
        {"0", "2000000000", "1"}, // far more units than any list of choices
    };
    for (auto& d : deltas) {
        engine.GetDictionary().RemoveAll();
        boxes.Clear();
        // The unit and the command behind the span show that only the span is dropped: the rest of
        // the same property and the next command are still read.
        ReadText(PropertyFile(Span(d[0], d[1], d[2]) + "<Unit>\n<UnitID>after</>\n</Unit>\n") +
                 "<Command>\n<CommandName>WU</>\n</Command>\n");
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kSpanError}) << d[0] << ".." << d[1] << " by " << d[2];
        EXPECT_EQ(UnitIds(), std::vector<std::string>{"after"});
        EXPECT_NE(Dictionary().FindByName("WU"), nullptr);
    }
}

TEST_F(ReaderTest, ASpanValueWithAShortClosingPartIsEmpty) {
    ReadText(PropertyFile("<UnitSpan>\n<UnitIDStart>1</>\n<UnitIDEnd>3</UnitIDEnd>\n<Delta>1</Delta>\n</UnitSpan>\n"));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              kSpanError, kReadError + ":\nline 6: \"<UnitIDStart>\" does not end in \"</UnitIDStart>\""}));
    EXPECT_TRUE(UnitIds().empty());
}

TEST_F(ReaderTest, AFileThatEndsInsideABlockIsReportedOnceAndKeepsWhatWasRead) {
    // One complete command and one left open. Each tail goes one step deeper before the file ends,
    // and the box depends on that depth: kBroken inside a command or property, kReadError without
    // line numbers inside a unit or span.
    const std::string first = "<Command>\n<CommandName>XU</>\n</Command>\n<Command>\n<CommandName>WU</>\n";
    struct Case {
        std::string tail;
        std::string box;
        int props;
    } cases[] = {
        {"", kBroken, 0},
        {"<Property>\n<PropertyID>A</>\n", kBroken, 1},
        {"<Property>\n<PropertyID>A</>\n<Unit>\n<UnitID>u</>\n", kReadError, 1},
        {"<Property>\n<PropertyID>A</>\n<UnitSpan>\n<UnitIDStart>1</UnitIDStart>\n", kReadError, 1},
    };
    for (const Case& c : cases) {
        engine.GetDictionary().RemoveAll();
        boxes.Clear();
        ReadText(first + c.tail);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box}) << c.tail;
        // The unfinished WU counts as a command, and the property left open in it is kept too.
        ASSERT_EQ(Dictionary().GetCounter(), 2);
        EXPECT_EQ(Dictionary().FindByName("XU")->GetID(), 1);
        EXPECT_EQ(Dictionary().FindByName("WU")->GetPropCount(), c.props);
    }
}

TEST_F(ReaderTest, AFileWithoutCommandsStaysEmptyWithoutMessage) {
    // The CommandName has no open command and is ignored. Reading the text itself is silent here;
    // the "no commands" box of the binary file test appears when a file is loaded with
    // LoadDictionary.
    ReadText("<?xml?>\n<KVHeron>\n<CommandName>XU</>\n</KVHeron>\n");
    EXPECT_EQ(Dictionary().GetCounter(), 0);
    EXPECT_TRUE(boxes.Shown().empty());
}

// Loading from real files, in a folder of the test's own that is also the
// working folder.
class LoadTest : public ReaderTest {
protected:
    // The base fixture is set up first, then the old folder is noted before the change, since
    // TearDown needs it to get back.
    void SetUp() override {
        ReaderTest::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previousFolder = cwd;
        ASSERT_EQ(chdir(home.Path().c_str()), 0);
    }
    // The working folder belongs to the whole process, so without the way back later tests would
    // start in this test's folder.
    void TearDown() override {
        EXPECT_EQ(chdir(previousFolder.c_str()), 0);
        ReaderTest::TearDown();
    }
    // Binary mode writes CR LF exactly as given. The stream is a temporary that closes at the end
    // of the statement, so the file is complete before it is loaded.
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(home.Path() + "/" + name, std::ios::binary) << bytes;
    }
    std::string previousFolder;
};

TEST_F(LoadTest, TheWorkingFolderComesFirst) {
    Write("dict.xml", "<Command>\r\n<CommandName>XU</>\r\n</Command>\r\n");
    EXPECT_EQ(engine.LoadDictionary("dict.xml"), 1);
    EXPECT_EQ(Dictionary().FindByID(1)->GetName(), "XU");  // CR LF is the line end, not part of the line
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(LoadTest, BesideTheExecutableWhenNotInTheWorkingFolder) {
    // Works only because the test's own folder holds no kvheron.xml; one there would be taken
    // first.
    engine.LoadDictionary("kvheron.xml");  // the build copies the shipped file beside every test program
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_NE(Dictionary().FindByName("XU"), nullptr);
}

TEST_F(LoadTest, AMissingFileIsReportedWithThePlacesLookedInAndLeavesTheDictionaryEmpty) {
    // The result is 1 here just as for a file that was found, so a failure shows only in the box
    // and in the empty dictionary.
    EXPECT_EQ(engine.LoadDictionary("missing.xml"), 1);
    const std::vector<std::string> folders = plat::GetDataFolders();
    std::string places;
    for (const std::string& folder : folders) places += "\n" + folder + "/missing.xml";
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"kvheron.xml - file read error: file not found\n\nLooked in:" + places});
    EXPECT_EQ(folders[0], home.Path()) << "the working folder comes first";
    EXPECT_EQ(Dictionary().GetCounter(), 0);

    boxes.Clear();
    // A name with a folder in it is not looked for in the data folders, so the box lists that
    // single place.
    engine.LoadDictionary(home.Path() + "/nowhere/kvheron.xml");  // a path is taken as it is
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"kvheron.xml - file read error: file not found\n\nLooked in:\n" +
                                                   home.Path() + "/nowhere/kvheron.xml"});
}

// A dictionary in the working folder that cannot be read (a named pipe,
// which is never opened, or a file without permission) is passed over to
// the one beside the program, without a box; where no place holds one that
// can be read, the box gives each place's reason.
TEST_F(LoadTest, ADictionaryThatCannotBeReadIsPassedOverToTheNextPlace) {
    const std::string mine = home.Path() + "/kvheron.xml";
    // Opening a pipe that has no writer would block, so a loader that opened it would hang this
    // test instead of failing it. The kind of file must be found out before the opening.
    ASSERT_EQ(::mkfifo(mine.c_str(), 0600), 0);
    engine.LoadDictionary("kvheron.xml");
    EXPECT_TRUE(boxes.Shown().empty());
    // Kept as the measure for the second load: loading does not empty the dictionary, so reading
    // the same file again must give twice this number.
    const int commands = Dictionary().GetCounter();
    EXPECT_NE(Dictionary().FindByName("XU"), nullptr) << "the program's dictionary";
    // The pipe has to go first, because the ordinary file below takes the same name.
    std::filesystem::remove(mine);
    Write("kvheron.xml", "<Command>\r\n<CommandName>MINE</>\r\n</Command>\r\n");
    ::chmod(mine.c_str(), 0);
    // The program's dictionary in the user's data folder too: where the build
    // lies in a folder that other users cannot enter, the one beside the
    // program is out of the ordinary user's reach, and is passed over as well.
    std::filesystem::create_directories(plat::GetUserDataFolder());
    std::filesystem::copy_file(plat::GetProgramFolder() + "/kvheron.xml", plat::GetUserDataFolder() + "/kvheron.xml");
    {
        // Mode 0 does not hold back a process that runs as root, so the load is done within the
        // scope of this object, which ends before the checks.
        UnprivilegedFileAccess asUser(home.Path());
        engine.LoadDictionary("kvheron.xml");
    }
    EXPECT_TRUE(boxes.Shown().empty());
    // Twice the count means that the program's file was read a second time. Had the unreadable
    // file been read instead, MINE would be found and the count would differ.
    EXPECT_EQ(Dictionary().GetCounter(), 2 * commands) << "the program's dictionary again";
    EXPECT_EQ(Dictionary().FindByName("MINE"), nullptr);

    ASSERT_EQ(::mkfifo((home.Path() + "/pipe.xml").c_str(), 0600), 0);
    engine.LoadDictionary("pipe.xml");
    const std::vector<std::string> folders = plat::GetDataFolders();
    std::string places = "\n" + home.Path() + "/pipe.xml is a named pipe";
    // Starts at 1 because folder 0 is the working folder, where the pipe lies and has its own
    // reason. A pipe counts as found but not readable, so the heading differs from "file not
    // found" and each place is given with its reason.
    for (size_t i = 1; i < folders.size(); ++i) places += "\n" + folders[i] + "/pipe.xml does not exist";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"kvheron.xml - file read error: no file that can be read\n\nLooked "
                                                   "in:" + places});
}

TEST_F(LoadTest, ABinaryFileIsReportedAndLeavesTheDictionaryEmpty) {
    std::string bytes;
    // 131 is odd, so 256 steps in a row give each byte value once and the 4096 bytes hold every
    // value 16 times, among them zero bytes, line breaks and "<". The bytes start with 7 and 138.
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 131 + 7) % 256);
    Write("binary.xml", bytes);
    engine.LoadDictionary("binary.xml");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"kvheron.xml - file read error: no commands"});
    EXPECT_EQ(Dictionary().GetCounter(), 0);
}

// The report names the file opened, as a full path, and lists at most ten
// lines.
TEST_F(LoadTest, AMalformedFileIsReportedWithThePathOpened) {
    std::string bytes = "<Command>\r\n<CommandName>XU</CommandName>\r\n</Command>\r\n";
    for (int i = 0; i < 11; ++i) bytes += "</Unit>\r\n";
    Write("bad.xml", bytes);
    engine.LoadDictionary("bad.xml");
    std::string report = kReadError + ": " + home.Path() + "/bad.xml\nline 2: \"<CommandName>\" does not end in \"</>\"";
    for (int line = 4; line < 13; ++line) report += "\nline " + std::to_string(line) + ": \"</Unit>\" without \"<Unit>\"";
    report += "\n(2 more lines)";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{report});
    // The long closing tag is reported, but the name is still read without it.
    EXPECT_EQ(Dictionary().FindByID(1)->GetName(), "XU");
}

TEST_F(LoadTest, ATruncatedFileKeepsWhatWasRead) {
    // The file stops in the middle of a tag and without a line break. The piece "<Prop" opens no
    // property and gets no line report; what counts is that WU is still open, and it is kept.
    Write("cut.xml", "<Command>\n<CommandName>XU</>\n</Command>\n<Command>\n<CommandName>WU</>\n<Prop");
    engine.LoadDictionary("cut.xml");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kBroken});
    EXPECT_EQ(Dictionary().GetCounter(), 2);
}

}  // namespace
