#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "conf/update/IniFile.h"
#include "conf/update/bootloader_rules.h"
#include "tests/support/temp_home.h"

namespace {

TEST(BootLoaderRules, ProtocolLettersLoaderLinesAndFileNames) {
    for (const char* letter : {"S", "P", "p", "A", "a", "V", "v", "W", "w", "N", "Q", "T", "R"})
        EXPECT_TRUE(IsValidProtocolLetter(letter)) << letter;
    for (const char* letter : {"", "M", "n", "q", "PP", "x"}) EXPECT_FALSE(IsValidProtocolLetter(letter)) << letter;

    EXPECT_TRUE(IsProgrammingCompletedLine("Programming completed!"));
    EXPECT_FALSE(IsProgrammingCompletedLine("Programming completed! "));
    EXPECT_FALSE(IsProgrammingCompletedLine("programming completed!"));
    EXPECT_TRUE(IsLoaderErrorLine("ERROR: no answer"));
    EXPECT_FALSE(IsLoaderErrorLine("error: no answer"));
    EXPECT_FALSE(IsLoaderErrorLine(" ERROR:"));

    EXPECT_TRUE(HasFirmwareExtension("/a/b/fw.txt"));
    EXPECT_FALSE(HasFirmwareExtension("/a/b/fw.TXT"));
    EXPECT_FALSE(HasFirmwareExtension("txt"));
    EXPECT_EQ(FolderOfPath("/a/b/fw.txt"), "/a/b/");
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
    EXPECT_FALSE(IsKeptFromSending("RF", "p", "1.25", true));
    EXPECT_TRUE(IsKeptFromSending("RF", "t", "", false));
    EXPECT_TRUE(IsKeptFromSending("RF", "t", "", true));
    EXPECT_TRUE(IsKeptFromSending("WU", "I", "", false));
    EXPECT_FALSE(IsKeptFromSending("WU", "I", "", true));
    EXPECT_TRUE(IsKeptFromSending("XU", "M", "P", true));
    EXPECT_TRUE(IsKeptFromSending("IF", "3", "", true));
    EXPECT_FALSE(IsKeptFromSending("IF", "3", "0", true));
    EXPECT_EQ(RestoreCommandOrder().back(), "XU");
}

TEST(BootLoaderRules, TheLoaderMustBeAProgramThatCanRun) {
    TempHome home;
    const std::string plain = home.Path() + "/not-a-program";
    std::ofstream(plain) << "text\n";
    EXPECT_TRUE(IsRunnableProgram(KVR_STAND_IN_LOADER));
    EXPECT_TRUE(IsRunnableProgram("sh")) << "a bare name is looked for in PATH, as the start does";
    for (const std::string& program : {std::string(), plain, home.Path() + "/missing", home.Path(),
                                       std::string("no-such-loader-anywhere")})
        EXPECT_FALSE(IsRunnableProgram(program)) << program;

    EXPECT_EQ(LoaderProgramFault(KVR_STAND_IN_LOADER, "/c/KVRConf.ini"), "");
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
    EXPECT_EQ(FindFileOfAnyCase(b + "/", "Patch.txt"), b + "/PATCH.TXT");
    EXPECT_EQ(FindFileOfAnyCase(home.Path() + "/missing", "Patch.txt"), "");
    EXPECT_EQ(FindPatchFile({a, b, c}), b + "/PATCH.TXT");
    EXPECT_EQ(FindPatchFile({a, c, b}), c + "/Patch.txt");
    EXPECT_EQ(FindPatchFile({a}), "");
    EXPECT_EQ(PatchNotFoundText({"/x", "/y/KVR"}),
              "The loader's Patch.txt was not found. It is looked for in:\n/x\n/y/KVR\nPut Patch.txt into one of these "
              "folders and repeat the update procedure.");
}

// The help says what the program does: no loader is set by default, where
// the loader's patch file goes and where the backup is kept.
TEST(BootLoaderHelp, SaysWhereThePatchAndTheBackupGoAndThatNoLoaderIsSet) {
    std::ifstream in(KVR_SOURCE_DIR "/res/help/KVRconf/firmware-update.html", std::ios::binary);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(html.find("kvrloader"), std::string::npos) << "the stand-in loader is test equipment";
    EXPECT_NE(html.find("There is no default"), std::string::npos);
    EXPECT_NE(html.find("~/.local/share/KVR/Patch.txt"), std::string::npos);
    EXPECT_NE(html.find("~/.local/state/KVR/bslbackup.kvb"), std::string::npos);
}

class IniFileTest : public ::testing::Test {
protected:
    TempHome home;
    std::string path = home.Path() + "/test.ini";
    void WriteFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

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
    size_t used = 0;
    for (const std::string& line : lines) used += line.size() + 1;
    EXPECT_LT(used, CIniFile::kListBufferSize);
    EXPECT_GT(used + lines.back().size() + 2, CIniFile::kListBufferSize - 10);
    EXPECT_EQ(lines.back(), "k" + std::to_string(lines.size() - 1) + "=value");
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
    EXPECT_TRUE(ini.WriteString("P", "M", "XU"));
    EXPECT_TRUE(ini.WriteString("A", "M", "XU"));
    EXPECT_EQ(ini.GetString("M", "XU"), "A");
    EXPECT_FALSE(CIniFile(home.Path() + "/no/folder.ini").WriteString("1", "k", "S"));
}

}  // namespace
