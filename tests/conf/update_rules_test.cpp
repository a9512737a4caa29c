/*
 * Checks the rules behind a firmware update: which loader lines, programs and patch files count,
 * and which saved settings may go back to a device. Most rules are free functions called with
 * literal arguments, so those tests need no setup. The backup checks go through a fixture that
 * loads the shipped dictionary, writes a file into a temporary home and asks for the first fault
 * found in it. The message texts are compared in full, so a change of wording must be made here
 * too. The last tests cover the INI reader and writer, including where its buffers cut long
 * content.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "conf/update/IniFile.h"
#include "conf/update/bootloader_rules.h"
#include "engine/KVAppSettings.h"
#include "engine/KVComFile.h"
#include "platform/clock.h"
#include "tests/support/temp_home.h"
#include "sim/build_paths.h"

namespace {

// These matches are exact. P, A, V and W count in both cases, but n and q are refused although N
// and Q are accepted, so folding the case would break the rule. "PP" shows that a single letter is
// wanted, not a string that starts with one.
TEST(BootLoaderRules, ProtocolLettersLoaderLinesAndFileNames) {
    for (const char* letter : {"S", "P", "p", "A", "a", "V", "v", "W", "w", "N", "Q", "T", "R"})
        EXPECT_TRUE(IsValidProtocolLetter(letter)) << letter;
    for (const char* letter : {"", "M", "n", "q", "PP", "x"}) EXPECT_FALSE(IsValidProtocolLetter(letter)) << letter;

    // The whole line must match: one trailing blank or a small first letter is enough to miss it.
    EXPECT_TRUE(IsProgrammingCompletedLine("Programming completed!"));
    EXPECT_FALSE(IsProgrammingCompletedLine("Programming completed! "));
    EXPECT_FALSE(IsProgrammingCompletedLine("programming completed!"));
    // An error is known by its start, so text may follow "ERROR:", but a blank in front of it or
    // small letters do not match.
    EXPECT_TRUE(IsLoaderErrorLine("ERROR: no answer"));
    EXPECT_FALSE(IsLoaderErrorLine("error: no answer"));
    EXPECT_FALSE(IsLoaderErrorLine(" ERROR:"));

    EXPECT_TRUE(HasFirmwareExtension("/a/b/fw.txt"));
    EXPECT_FALSE(HasFirmwareExtension("/a/b/fw.TXT"));
    // "txt" has no dot, so the name as a whole does not pass for an extension.
    EXPECT_FALSE(HasFirmwareExtension("txt"));
    // The folder keeps its closing slash, so a file name can be appended directly.
    EXPECT_EQ(FolderOfPath("/a/b/fw.txt"), "/a/b/");
    // The id is the last four characters; a serial shorter than that comes back whole.
    EXPECT_EQ(DeviceIdOfSerial("12345678"), "5678");
    EXPECT_EQ(DeviceIdOfSerial("123"), "123");

    // A port typed by the user and a path with blanks and quotes stay single
    // arguments: no shell reads them.
    EXPECT_EQ(LoaderArguments("COM20", "/tmp/my \"fw\"; rm x.txt"),
              (std::vector<std::string>{"-cCOM20", "-m20", "/tmp/my \"fw\"; rm x.txt"}));
}

TEST(BootLoaderRules, BackupAndRestoreLists) {
    EXPECT_TRUE(IsLeftOutOfBackup("XU", "N"));
    EXPECT_TRUE(IsLeftOutOfBackup("RF", "t"));
    EXPECT_FALSE(IsLeftOutOfBackup("RF", "d"));
    // "RF" d is saved and goes back into the model, but is not sent; "RF" t
    // is left out and never sent, nor is any key the file lacks.
    EXPECT_TRUE(IsKeptFromSending("RF", "d", "Y", true));
    // The last argument tells whether the file holds the key. RF p is present with a value, so it
    // is sent.
    EXPECT_FALSE(IsKeptFromSending("RF", "p", "1.25", true));
    EXPECT_TRUE(IsKeptFromSending("RF", "t", "", false));
    EXPECT_TRUE(IsKeptFromSending("RF", "t", "", true));
    EXPECT_TRUE(IsKeptFromSending("WU", "I", "", false));
    EXPECT_FALSE(IsKeptFromSending("WU", "I", "", true));
    EXPECT_TRUE(IsKeptFromSending("XU", "M", "P", true));
    // IF 3 goes the other way from WU I: present but empty, it is held back, and only a real value
    // such as 0 is sent.
    EXPECT_TRUE(IsKeptFromSending("IF", "3", "", true));
    EXPECT_FALSE(IsKeptFromSending("IF", "3", "0", true));
    EXPECT_EQ(RestoreCommandOrder().back(), "XU");
}

// What a backup may give back, on the shipped dictionary: the device's kinds,
// choices and ranges, and no character that it would read otherwise.
class BackupCheckTest : public ::testing::Test {
protected:
    TempHome home;
    KVAppSettingsStub app;
    // Built from app and declared after it, so it is destroyed first.
    std::unique_ptr<KVComFile> engine;
    void SetUp() override {
        plat::UseVirtualClock();
        engine = std::make_unique<KVComFile>(app);
        // A fatal failure here keeps the test body from running, so no test works with an empty
        // dictionary.
        ASSERT_TRUE(engine->LoadDictionary(build_paths::ShippedDictionary()));
    }
    // EXPECT_NE records a failure but does not stop, so the check of prop before the dereference
    // is needed. A mistyped code or id therefore fails the test even in a row that expects false.
    bool Takes(const std::string& code, const std::string& id, const std::string& value) {
        const KVComProp* prop = engine->GetDictionary().FindProp(code, id);
        EXPECT_NE(prop, nullptr) << code << " " << id;
        return prop && IsValueTheDeviceCanTake(code, *prop, value);
    }
    BackupFault FaultOf(const std::string& bytes) {
        const std::string path = home.Path() + "/bslbackup.kvb";
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // the file is read. Binary mode keeps CR and LF as given, and each call replaces the
        // previous content.
        std::ofstream(path, std::ios::binary) << bytes;
        return FindBackupFault(path, engine->GetDictionary());
    }
};

TEST_F(BackupCheckTest, ValuesTheDeviceCanTake) {
    // Rows often come in pairs around a limit: XU O takes 247 but not 248, WU D takes -180 but not
    // 181. For WU R, sixteen binary digits pass, also with & after the eighth, while
    // 111111000100100x has the right length and fails on its last character. The seventeen digits
    // given for XF f are one too many. Free text such as XF i refuses separators, ! and ?, control
    // characters and bytes outside ASCII.
    const struct {
        const char *code, *id;
        std::string value;
        bool takes;
    } cases[] = {
        {"XF", "n", "X0115678", true},
        {"XF", "n", "\x01\xff\xfeZZ", false},
        {"XF", "n", "12345678", false},
        {"XF", "n", "", false},
        {"XU", "M", "P", true},
        {"XU", "M", "\xc3", false},
        {"XU", "M", "Z", false},
        {"XU", "M", "", true},  // reported empty
        {"XU", "A", "a", true},
        {"XU", "A", "ab", false},
        {"XU", "B", "19200", true},
        {"XU", "B", "200000", false},
        {"XU", "L", "30", true},  // a number between the dictionary's choices
        {"XU", "L", "-5", false},
        {"XU", "O", "247", true},
        {"XU", "O", "248", false},
        {"WU", "I", "10", true},
        {"WU", "I", "abc", false},
        {"WU", "I", "3601", false},
        {"WU", "I", "1e3", false},
        {"SU", "I", "15", true},
        {"SU", "I", "-5", false},
        {"WU", "D", "-180", true},
        {"WU", "D", "181", false},
        {"RU", "X", "99", false},
        {"RU", "X", "65535", true},
        {"SU", "H5", "14.0", true},
        {"RF", "p", "2.56", false},
        {"WF", "0", "-0.25", true},
        {"WF", "0", "0,25", false},
        {"WU", "R", "1111110001001000", true},
        {"WU", "R", "11111100&01001000", true},  // as the device reports it
        {"WU", "R", "11111", false},
        {"WU", "R", "\xff\xff", false},
        {"WU", "R", "111111000100100x", false},
        {"XF", "f", "1111111110000000", true},
        {"XF", "f", "11111111100000000", false},
        {"XF", "i", "Mast 3", true},
        {"XF", "i", "a,b=c", false},
        {"XF", "i", "x!", false},
        {"XF", "i", "?XU", false},
        {"XF", "i", "caf\xe9", false},
        {"XF", "i", "tab\t", false},
        {"XF", "o", "KVR536AA1B2C3", true},
        {"IF", "3", "", true},
        {"IS", "G", "-1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Takes(c.code, c.id, c.value), c.takes) << c.code << " " << c.id << "=" << c.value;
}

// The first place that keeps a file from being restored, in the restore's
// order (WU before XU), and its box.
TEST_F(BackupCheckTest, TheFirstFaultOfAFile) {
    // The smallest content without a fault: dropping either XF n or XU M from it gives Missing.
    const std::string good = "[XF]\r\nn=X0115678\r\n[XU]\r\nM=P\r\n";
    const struct {
        std::string bytes;
        BackupFault::Kind kind;
        std::string command, id;
    } cases[] = {
        {good, BackupFault::None, "", ""},
        {good + "[XF]\r\nunknown=?XU\r\n", BackupFault::None, "", ""},  // a key of no property: not restored
        // A file that the reader refuses: what it reads of it is not the backup.
        {good + "[XF]\r\nunknown=\x01\r\n", BackupFault::Refused, "", ""},
        {"[XF]\rn=X0115678\r[XU]\rM=P\r", BackupFault::Refused, "", ""},
        {std::string("\x7f\x00\x9c\xe1garbage", 11), BackupFault::Refused, "", ""},
        {"", BackupFault::Missing, "XF", "n"},
        {"[XF]\r\nn=X0115678\r\n", BackupFault::Missing, "XU", "M"},
        {good + "[WU]\r\nI=1", BackupFault::CutOff, "WU", "I"},
        {good + "[WU]\r\nI=10\r", BackupFault::None, "", ""},
        {"[XF]\r\nn=\xff\xfeZZ\r\n[XU]\r\nM=\xc3\r\n[WU]\r\nI=abc\r\nR=\xff\xff\r\n[SU]\r\nI=-5\r\n",
         BackupFault::BadValue, "XF", "n"},
        {"[XF]\r\nn=X0115678\r\n[XU]\r\nM=\xc3\r\n[SU]\r\nI=-5\r\n", BackupFault::BadValue, "SU", "I"},
    };
    for (const auto& c : cases) {
        const BackupFault fault = FaultOf(c.bytes);
        EXPECT_EQ(fault.kind, c.kind) << c.bytes;
        // Command and id stay empty for None and Refused, where the result concerns no single
        // property.
        EXPECT_EQ(fault.command, c.command) << c.bytes;
        EXPECT_EQ(fault.propertyId, c.id) << c.bytes;
    }
    // A path with no file is NoFile, unlike the empty file above, which is read and found to be
    // Missing its first required key.
    EXPECT_EQ(FindBackupFault(home.Path() + "/none.kvb", engine->GetDictionary()).kind, BackupFault::NoFile);
    // Starts from valid content and adds comment lines of 94 bytes until the limit is just passed,
    // so the size is the only reason left to refuse it.
    std::string large = good;
    while (large.size() <= plat::kMaxIniFileSize) large += "; " + std::string(90, 'x') + "\r\n";
    const BackupFault tooLarge = FaultOf(large);
    EXPECT_EQ(tooLarge.kind, BackupFault::Refused);
    // The path in the text is not the one that FaultOf wrote, so the reason, size here and line
    // ends below, has to travel inside the fault. Kind alone could not tell the two apart.
    EXPECT_EQ(BackupFaultText("/s/b.kvb", tooLarge),
              "The settings backup file /s/b.kvb cannot be restored: it is larger than 16 MB.\nNothing of it is written "
              "to the device.");
    EXPECT_EQ(BackupFaultText("/s/b.kvb", FaultOf("[XF]\rn=X0115678\r[XU]\rM=P\r")),
              "The settings backup file /s/b.kvb cannot be restored: its lines end in CR alone, not in LF or CR "
              "LF.\nNothing of it is written to the device.");

    EXPECT_EQ(BackupFaultText("/s/bslbackup.kvb", {BackupFault::BadValue, "WU", "I"}),
              "The settings backup file /s/bslbackup.kvb cannot be restored: the device cannot take its value of [WU] "
              "I.\nNothing of it is written to the device.");
    EXPECT_EQ(BackupFaultText("/s/b.kvb", {BackupFault::Missing, "XF", "n"}),
              "The settings backup file /s/b.kvb cannot be restored: it holds no [XF] n.\nNothing of it is written to "
              "the device.");
    EXPECT_EQ(BackupFaultText("/s/b.kvb", {BackupFault::CutOff, "WU", "I"}),
              "The settings backup file /s/b.kvb cannot be restored: its line of [WU] I is cut off.\nNothing of it is "
              "written to the device.");
    // Without a command and id the text falls back to "its last line" in place of a property.
    EXPECT_EQ(BackupFaultText("/s/b.kvb", {BackupFault::CutOff, "", ""}),
              "The settings backup file /s/b.kvb cannot be restored: its last line is cut off.\nNothing of it is "
              "written to the device.");
}

TEST(BootLoaderRules, TheRestoreQuestionNamesBothSerialNumbers) {
    const std::string question = "Restore the configuration/calibration settings of unit S/N N1234567 to the device";
    // An empty second serial means that the device reported none: the question stands alone, and
    // this does not count as a difference.
    EXPECT_EQ(RestoreQuestionText("N1234567", ""), question);
    EXPECT_FALSE(SerialNumbersDiffer("N1234567", ""));
    EXPECT_EQ(RestoreQuestionText("N1234567", "N1234567"), question + "\nThe connected device reported S/N N1234567.");
    EXPECT_FALSE(SerialNumbersDiffer("N1234567", "N1234567"));
    // Only a real mismatch adds the warning line; the reported number is shown in both cases.
    EXPECT_EQ(RestoreQuestionText("N1234567", "X0115678"),
              question + "\nThe connected device reported S/N X0115678.\nSerial numbers do not match.");
    EXPECT_TRUE(SerialNumbersDiffer("N1234567", "X0115678"));
}

TEST(BootLoaderRules, TheLoaderMustBeAProgramThatCanRun) {
    TempHome home;
    // A newly created text file gets no execute permission, so it exists but cannot be run.
    const std::string plain = home.Path() + "/not-a-program";
    std::ofstream(plain) << "text\n";
    EXPECT_TRUE(IsRunnableProgram(build_paths::StandInLoader()));
    EXPECT_TRUE(IsRunnableProgram("sh")) << "a bare name is looked for in PATH, as the start does";
    // The home folder is in the list because folders normally carry execute permission too, so
    // testing that bit alone would accept it.
    for (const std::string& program : {std::string(), plain, home.Path() + "/missing", home.Path(),
                                       std::string("no-such-loader-anywhere")})
        EXPECT_FALSE(IsRunnableProgram(program)) << program;

    // An empty text means that there is no fault. The second argument appears in the message as
    // the file to edit.
    EXPECT_EQ(LoaderProgramFault(build_paths::StandInLoader(), "/c/KVRConf.ini"), "");
    EXPECT_EQ(LoaderProgramFault("", "/c/KVRConf.ini"),
              "No firmware loader program is set (\"BootLoaderProgram\").\nSet \"BootLoaderProgram\" in the section "
              "[KVR Configuration Tool] of /c/KVRConf.ini to the path of the firmware loader program.");
    EXPECT_EQ(LoaderProgramFault(plain, "/c/KVRConf.ini"),
              "The firmware loader program \"" + plain +
                  "\" set in \"BootLoaderProgram\" does not exist or cannot be run.\nSet \"BootLoaderProgram\" in the "
                  "section [KVR Configuration Tool] of /c/KVRConf.ini to the path of the firmware loader program.");
}

// The loader's patch file: the first folder that holds it in any case of its
// name, the exact name first; the box for none names every folder.
TEST(BootLoaderRules, ThePatchFileIsFoundInAnyCaseOfItsName) {
    TempHome home;
    const std::string a = home.Path() + "/a", b = home.Path() + "/b", c = home.Path() + "/c";
    for (const std::string& folder : {a, b, c}) std::filesystem::create_directories(folder);
    std::ofstream(b + "/PATCH.TXT") << "upper\n";
    std::ofstream(c + "/Patch.txt") << "exact\n";
    std::filesystem::create_directories(a + "/patch.txt");  // a folder of that name is no patch file
    EXPECT_EQ(FindFileOfAnyCase(a, "Patch.txt"), "");
    // A folder given with a closing slash does not lead to a doubled one in the result.
    EXPECT_EQ(FindFileOfAnyCase(b + "/", "Patch.txt"), b + "/PATCH.TXT");
    EXPECT_EQ(FindFileOfAnyCase(home.Path() + "/missing", "Patch.txt"), "");
    // The order of folders outweighs the exact spelling: b holds only PATCH.TXT but comes before
    // c, so it wins. With c ahead of b in the next call, c's file is found instead.
    EXPECT_EQ(FindPatchFile({a, b, c}), b + "/PATCH.TXT");
    EXPECT_EQ(FindPatchFile({a, c, b}), c + "/Patch.txt");
    EXPECT_EQ(FindPatchFile({a}), "");
    // One that cannot be read as a file (a named pipe, which is never opened) is passed over.
    const std::string pipe = home.Path() + "/p";
    std::filesystem::create_directories(pipe);
    // Opening a pipe for reading normally waits for a writer, so a search that opened it would
    // hang here instead of failing.
    ASSERT_EQ(::mkfifo((pipe + "/Patch.txt").c_str(), 0600), 0);
    EXPECT_EQ(FindPatchFile({pipe, c}), c + "/Patch.txt");
    EXPECT_EQ(NotAFileText(pipe + "/Patch.txt"), pipe + "/Patch.txt is a named pipe");
    EXPECT_EQ(PatchNotFoundText({"/x", "/y/KVR"}),
              "The loader's Patch.txt was not found. It is looked for in:\n/x\n/y/KVR\nPut Patch.txt into one of these "
              "folders and repeat the update procedure.");
    // What stands in the file's place is named: a folder, or something else that is no file.
    std::filesystem::create_symlink(home.Path() + "/gone", c + "/PATCH.txt");
    // The link PATCH.txt points to a target that was never created. With the real Patch.txt
    // removed, it is all that c has under that name, so c counts as having no patch file.
    std::filesystem::remove(c + "/Patch.txt");
    // b holds a regular file, so there is nothing to name as standing in its place.
    EXPECT_EQ(FindNonFileOfAnyCase(b, "Patch.txt"), "");
    // Remarks in brackets appear only where something stands in the way; the missing folder is
    // listed plainly.
    EXPECT_EQ(PatchNotFoundText({a, c, home.Path() + "/missing"}),
              "The loader's Patch.txt was not found. It is looked for in:\n" + a + " (" + a + "/patch.txt is a folder)\n" +
                  c + " (" + c + "/PATCH.txt is not a file)\n" + home.Path() +
                  "/missing\nPut Patch.txt into one of these folders and repeat the update procedure.");
}

// The help says what the program does: no loader is set by default, where
// the loader's patch file goes and where the backup is kept.
TEST(BootLoaderHelp, SaysWhereThePatchAndTheBackupGoAndThatNoLoaderIsSet) {
    std::ifstream in(build_paths::SourceDir() + "/res/help/KVRconf/firmware-update.html", std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable help file would give an empty string, in which the search for "kvrloader"
    // below would pass without having checked anything.
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(html.find("kvrloader"), std::string::npos) << "the stand-in loader is test equipment";
    EXPECT_NE(html.find("There is no default"), std::string::npos);
    EXPECT_NE(html.find("~/.local/share/KVR/Patch.txt"), std::string::npos);
    EXPECT_NE(html.find("~/.local/state/KVR/bslbackup.kvb"), std::string::npos);
}

class IniFileTest : public ::testing::Test {
protected:
    TempHome home;
    // Its initialiser uses home, so home has to stay declared above it.
    std::string path = home.Path() + "/test.ini";
    // The stream closes at the end of the statement, so a CIniFile made afterwards sees the
    // complete text.
    void WriteFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

// Blanks before a key are dropped, as in " M=P", but blanks inside a key stay. Entries and
// sections keep the order of the file, and a missing key and a missing file both read as an empty
// string.
TEST_F(IniFileTest, SectionsKeysAndValues) {
    WriteFile("[XU]\r\nA=0\r\n M=P\r\nB=19200\r\n[XF]\r\n 3.5V reference voltage=3.5\r\n");
    CIniFile ini(path);
    EXPECT_EQ(*ini.GetSection("XU"), (std::vector<std::string>{"A=0", "M=P", "B=19200"}));
    EXPECT_EQ(*ini.GetSection("XF"), (std::vector<std::string>{"3.5V reference voltage=3.5"}));
    EXPECT_EQ(*ini.GetSectionNames(), (std::vector<std::string>{"XU", "XF"}));
    EXPECT_EQ(ini.GetString("M", "XU"), "P");
    EXPECT_EQ(ini.GetString("Z", "XU"), "");
    EXPECT_EQ(CIniFile(home.Path() + "/missing.ini").GetString("M", "XU"), "");
}

TEST_F(IniFileTest, BuffersCutWholeEntries) {
    std::string text = "[S]\r\n";
    for (int i = 0; i < 300; ++i) text += "k" + std::to_string(i) + "=value\r\n";  // about 3000 bytes
    text += "[T]\r\nlong=" + std::string(300, 'x') + "\r\n";
    WriteFile(text);
    CIniFile ini(path);
    const std::vector<std::string>& lines = *ini.GetSection("S");
    // Counts each entry with one extra byte for its terminator, the way entries fill a list
    // buffer.
    size_t used = 0;
    for (const std::string& line : lines) used += line.size() + 1;
    EXPECT_LT(used, CIniFile::kListBufferSize);
    // The list must also come close to filling the buffer. With a last entry of ten characters,
    // such as k150=value, used may fall less than 22 bytes short of it, so stopping much too early
    // fails as well.
    EXPECT_GT(used + lines.back().size() + 2, CIniFile::kListBufferSize - 10);
    // The last index equals the count less one, so no entry was skipped and the last one is
    // complete, not cut in the middle.
    EXPECT_EQ(lines.back(), "k" + std::to_string(lines.size() - 1) + "=value");
    // A single value is shortened rather than dropped: 254 of its 300 characters remain.
    EXPECT_EQ(ini.GetString("long", "T").size(), 254u);
}

TEST_F(IniFileTest, HasKeyTellsAnEmptyValueFromAMissingKey) {
    WriteFile("[RF]\r\nd=\r\nn = 1.00\r\n");
    CIniFile ini(path);
    EXPECT_TRUE(ini.HasKey("d", "RF"));
    EXPECT_TRUE(ini.HasKey("N", "rf"));
    EXPECT_FALSE(ini.HasKey("t", "RF"));
    EXPECT_FALSE(ini.HasKey("d", "XU"));
}

TEST_F(IniFileTest, WriteCreatesFileAndSection) {
    CIniFile ini(path);
    // The value comes first, then key and section. The first call creates file and section, and
    // the second replaces P instead of adding another M.
    EXPECT_TRUE(ini.WriteString("P", "M", "XU"));
    EXPECT_TRUE(ini.WriteString("A", "M", "XU"));
    EXPECT_EQ(ini.GetString("M", "XU"), "A");
    // A missing folder is not created; the write reports failure.
    EXPECT_FALSE(CIniFile(home.Path() + "/no/folder.ini").WriteString("1", "k", "S"));
}

}  // namespace
