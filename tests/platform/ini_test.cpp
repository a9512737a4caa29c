#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ini.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_home.h"

using namespace plat;
using namespace std::string_literals;

namespace {

// A file as the original platform writes and users edit it: CR LF, a comment,
// blank lines, mixed case, blanks around "=", a code-page byte (0xB0), keys of
// another program, a quoted value, a section name with brackets.
const std::string kOriginal =
    "; written by hand\r\n"
    "[Wind]\r\n"
    "Speed Unit = m/s\r\n"
    " 3.5V reference voltage=3.5001\r\n"
    "Direction offset\t=\t12\xB0 \r\n"
    "ForeignKey=keep me\r\n"
    "\r\n"
    "[PTU]\r\n"
    "Temperature=\xB0" "C\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Empty=\r\n"
    "\r\n"
    "[Rain [mm]]\r\n"
    "Gauge=1\r\n";

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
    return text;
}

class IniTest : public ::testing::Test {
protected:
    TempHome home;
    std::string file = home.Path() + "/profile.kvc";
};

TEST_F(IniTest, ReadsFilesOfTheOriginalPlatformWithCrLfOrLf) {
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Wind", "Speed Unit", "m/s"},
        {"WIND", "speed unit", "m/s"},                    // case-insensitive names
        {" wind ", " Speed Unit ", "m/s"},                // blanks around the asked names
        {"Wind", "3.5V reference voltage", "3.5001"},     // leading blank of the key dropped
        {"Wind", "Direction offset", "12\xB0"},           // tabs trimmed, 0xB0 passed through
        {"PTU", "Temperature", "\xB0" "C"},
        {"PTU", "Quoted", "  spaced  "},                  // quotes removed
        {"PTU", "Empty", ""},                             // present and empty: not the default
        {"Rain [mm]", "Gauge", "1"},
        {"PTU", "Speed Unit", "<default>"},               // a key of another section
        {"Missing", "Gauge", "<default>"},
        {"Wind", "; written by hand", "<default>"},       // a comment is no key
    };
    for (const std::string& content : {kOriginal, Replace(kOriginal, "\r\n", "\n")}) {
        WriteBytes(file, content);
        for (const Case& c : cases)
            EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "<default>", file), c.expected)
                << c.section << "/" << c.key;
        EXPECT_EQ(GetPrivateProfileSectionNames(file), (std::vector<std::string>{"Wind", "PTU", "Rain [mm]"}));
        EXPECT_EQ(GetPrivateProfileSection("wind", file),
                  (std::vector<std::string>{"Speed Unit=m/s", "3.5V reference voltage=3.5001",
                                            "Direction offset=12\xB0", "ForeignKey=keep me"}));
    }
    EXPECT_EQ(GetPrivateProfileString("Wind", "Speed Unit", "none", home.Path() + "/missing.ini"), "none");
    EXPECT_TRUE(GetPrivateProfileSection("Wind", home.Path() + "/missing.ini").empty());
}

// Editors put a UTF-8 byte-order mark at the top of a file: it is no part of
// the first section's name, and a write keeps it and edits in place.
TEST_F(IniTest, AByteOrderMarkHidesNoSectionAndStaysInTheFile) {
    const std::string bom = "\xEF\xBB\xBF";
    WriteBytes(file, bom + kOriginal);
    EXPECT_EQ(GetPrivateProfileSectionNames(file), (std::vector<std::string>{"Wind", "PTU", "Rain [mm]"}));
    WriteBytes(file, bom + "[File source]\r\nInfo=Mast\r\n[Wind]\r\nx=1\r\n");
    EXPECT_EQ(GetPrivateProfileSectionNames(file), (std::vector<std::string>{"File source", "Wind"}));
    EXPECT_EQ(GetPrivateProfileString("File source", "Info", "", file), "Mast");
    EXPECT_EQ(GetPrivateProfileSection("File source", file), std::vector<std::string>{"Info=Mast"});
    EXPECT_TRUE(WritePrivateProfileString("File source", "Info", "Roof", file));
    EXPECT_TRUE(WritePrivateProfileString("File source", "Model", "KVR536", file));
    EXPECT_EQ(ReadFileBytes(file), bom + "[File source]\r\nInfo=Roof\r\nModel=KVR536\r\n[Wind]\r\nx=1\r\n");
    EXPECT_TRUE(WritePrivateProfileString("File source", std::nullopt, std::nullopt, file));
    EXPECT_EQ(ReadFileBytes(file), bom + "[Wind]\r\nx=1\r\n");
    // Only at the very top is it a mark; elsewhere its bytes are text.
    WriteBytes(file, "[A]\r\n" + bom + "x=1\r\n");
    EXPECT_EQ(GetPrivateProfileString("A", "x", "d", file), "d");
    EXPECT_EQ(GetPrivateProfileString("A", bom + "x", "d", file), "1");
}

TEST_F(IniTest, ReadsIntegersAsWin32Does) {
    WriteBytes(file, "[N]\r\na=42\r\nb=-7\r\nc=12 s\r\nd=abc\r\ne=\r\nf=99999999999\r\n");
    const std::pair<const char*, int> cases[] = {
        {"a", 42}, {"b", -7}, {"c", 12}, {"d", 0}, {"e", 5}, {"f", INT_MAX}, {"missing", 5},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(GetPrivateProfileInt("N", key, 5, file), expected) << key;
}

// Each write changes exactly one line of the original file and keeps every
// other byte: order, comment, blank lines, foreign keys.
TEST_F(IniTest, WritesChangeOnlyTheirLine) {
    struct Case {
        const char* what;
        const char* section;
        std::optional<std::string_view> key;
        std::optional<std::string_view> value;
        std::string expected;
    };
    const Case cases[] = {
        {"replace in place, keeping the file's spelling of the key", "WIND", "speed unit", "km/h",
         Replace(kOriginal, "Speed Unit = m/s\r\n", "Speed Unit=km/h\r\n")},
        {"new key after the section's last line, before the blank line", "Wind", "New", "\xB0" "F",
         Replace(kOriginal, "ForeignKey=keep me\r\n", "ForeignKey=keep me\r\nNew=\xB0" "F\r\n")},
        {"new section at the end", "Analog", "Input 1", "Enabled", kOriginal + "[Analog]\r\nInput 1=Enabled\r\n"},
        {"delete a key", "ptu", "Temperature", std::nullopt, Replace(kOriginal, "Temperature=\xB0" "C\r\n", "")},
        {"delete a section", "PTU", std::nullopt, std::nullopt,
         Replace(kOriginal, "[PTU]\r\nTemperature=\xB0" "C\r\nQuoted=\"  spaced  \"\r\nEmpty=\r\n\r\n", "")},
        {"delete what is not there", "PTU", "Nothing", std::nullopt, kOriginal},
        {"the value it holds keeps the line, blanks and all", "Wind", "3.5V reference voltage", "3.5001", kOriginal},
        {"... also with blanks around \"=\"", "Wind", "Speed Unit", "m/s", kOriginal},
    };
    for (const Case& c : cases) {
        WriteBytes(file, kOriginal);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, file)) << c.what;
        EXPECT_EQ(ReadFileBytes(file), c.expected) << c.what;
    }
}

TEST_F(IniTest, WritesToFilesWithoutFinalLineEndAndCreatesMissingFiles) {
    WriteBytes(file, "[A]\nx=1");  // cut after the last value
    EXPECT_TRUE(WritePrivateProfileString("A", "y", "2", file));
    EXPECT_TRUE(WritePrivateProfileString("B", "z", "3", file));
    EXPECT_EQ(ReadFileBytes(file), "[A]\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");

    const std::string fresh = home.Path() + "/fresh.ini";
    EXPECT_TRUE(WritePrivateProfileString("S", std::nullopt, std::nullopt, fresh));  // deleting creates nothing
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_TRUE(WritePrivateProfileString("S", " 3.5V reference voltage", "x", fresh));
    EXPECT_EQ(ReadFileBytes(fresh), "[S]\r\n3.5V reference voltage=x\r\n");
    EXPECT_EQ(GetPrivateProfileSection("S", fresh), std::vector<std::string>{"3.5V reference voltage=x"});

    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", home.Path() + "/no/such/folder/f.ini"));
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/no"));
}

// A write that would add lines to the file, or a key that cannot be read back,
// fails and leaves the file alone.
TEST_F(IniTest, RejectsTextThatWouldBreakTheLines) {
    WriteBytes(file, kOriginal);
    EXPECT_FALSE(WritePrivateProfileString("Wind", "Speed Unit", "m/s\r\n[Injected]\r\nx=1", file));
    EXPECT_FALSE(WritePrivateProfileString("Wind", "a\nb", "1", file));
    EXPECT_FALSE(WritePrivateProfileString("Wind", "a=b", "1", file));
    EXPECT_FALSE(WritePrivateProfileString("Wind", "  ", "1", file));
    EXPECT_FALSE(WritePrivateProfileString("Wi\nnd", "a", "1", file));
    // A key line that reads as a comment, or as a section that takes the
    // keys below it.
    EXPECT_FALSE(WritePrivateProfileString("Wind", ";a", "1", file));
    EXPECT_FALSE(WritePrivateProfileString("Wind", " [Heating]", "1", file));
    EXPECT_FALSE(WritePrivateProfileString("Wind", "[a", "1", file));
    EXPECT_EQ(ReadFileBytes(file), kOriginal);
}

TEST_F(IniTest, DamagedFilesGiveDefaultsAndAreLeftAsTheyWere) {
    // Unreadable: a folder where the file should be.
    std::filesystem::create_directory(file);
    EXPECT_EQ(GetPrivateProfileString("Wind", "Speed Unit", "d", file), "d");
    EXPECT_TRUE(GetPrivateProfileSectionNames(file).empty());
    EXPECT_FALSE(WritePrivateProfileString("Wind", "Speed Unit", "x", file));
    EXPECT_TRUE(std::filesystem::is_directory(file));
    std::filesystem::remove(file);

    // Cut in the middle of a line, a very long line and binary bytes: what can
    // be read is read, the rest gives defaults, and reading changes nothing.
    const std::string damaged = "[Wind]\r\nSpeed Unit=m/s\r\n" + std::string(1 << 20, 'x') +
                                "\r\nLong=" + std::string(100000, 'y') + "\r\n\x01\xFF\0=\r\nAfter=1\r\n[PTU]\r\nTempera"s;
    WriteBytes(file, damaged);
    EXPECT_EQ(GetPrivateProfileString("Wind", "Speed Unit", "d", file), "m/s");
    EXPECT_EQ(GetPrivateProfileString("Wind", "Long", "d", file), std::string(100000, 'y'));
    EXPECT_EQ(GetPrivateProfileString("Wind", "After", "d", file), "1");
    EXPECT_EQ(GetPrivateProfileString("PTU", "Temperature", "d", file), "d");
    EXPECT_EQ(ReadFileBytes(file), damaged);

    // A write keeps the damaged parts byte for byte.
    EXPECT_TRUE(WritePrivateProfileString("Wind", "After", "2", file));
    EXPECT_EQ(ReadFileBytes(file), Replace(damaged, "After=1", "After=2"));

    // Larger than any INI file: unreadable, never rewritten.
    const std::string huge = "[Wind]\r\nSpeed Unit=m/s\r\n" + std::string(kMaxIniFileSize, ';');
    WriteBytes(file, huge);
    EXPECT_EQ(GetPrivateProfileString("Wind", "Speed Unit", "d", file), "d");
    EXPECT_FALSE(WritePrivateProfileString("Wind", "Speed Unit", "x", file));
    EXPECT_EQ(std::filesystem::file_size(file), huge.size());
}

// A save of many keys replaces the file only when every write succeeded.
TEST_F(IniTest, WholeFileEditsReplaceTheFileCompleteOrNotAtAll) {
    WriteBytes(file, kOriginal);
    ::chmod(file.c_str(), 0640);
    EXPECT_FALSE(EditPrivateProfileFile(file, [](const std::string& copy) {
        return WritePrivateProfileString("Wind", "Speed Unit", "km/h", copy) &&
               WritePrivateProfileString("Wind", "Bad", "a\nb", copy);
    }));
    EXPECT_EQ(ReadFileBytes(file), kOriginal);
    for (const auto& entry : std::filesystem::directory_iterator(home.Path()))  // no copy left beside it
        EXPECT_EQ(entry.path().filename().string().rfind("profile.kvc.", 0), std::string::npos);

    EXPECT_TRUE(EditPrivateProfileFile(file, [](const std::string& copy) {
        return WritePrivateProfileString("Wind", "Speed Unit", "km/h", copy) &&
               WritePrivateProfileString("New", "k", "v", copy);
    }));
    EXPECT_EQ(ReadFileBytes(file), Replace(kOriginal, "Speed Unit = m/s", "Speed Unit=km/h") + "[New]\r\nk=v\r\n");
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const std::string fresh = home.Path() + "/fresh.kvf";
    EXPECT_TRUE(EditPrivateProfileFile(fresh, [](const std::string& copy) {
        return WritePrivateProfileString("S", "k", "v", copy);
    }));
    EXPECT_EQ(ReadFileBytes(fresh), "[S]\r\nk=v\r\n");
    EXPECT_FALSE(EditPrivateProfileFile(home.Path() + "/no/such/folder/f.kvf", [](const std::string&) { return true; }));
}

TEST_F(IniTest, WritesThroughSymbolicLinksAndKeepsThePermissions) {
    const std::string target = home.Path() + "/target.ini";
    WriteBytes(target, "[A]\r\nx=1\r\n");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, file);
    EXPECT_TRUE(WritePrivateProfileString("A", "x", "2", file));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(ReadFileBytes(target), "[A]\r\nx=2\r\n");
    struct stat st{};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Two processes writing the same file at once: every write survives.
TEST_F(IniTest, ConcurrentWritersLoseNothing) {
    WriteBytes(file, kOriginal);
    constexpr int kWrites = 40;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const char* prefix = child == 0 ? "child" : "parent";
    bool allWritten = true;
    for (int i = 0; i < kWrites; ++i)
        allWritten &= WritePrivateProfileString("Race", std::string(prefix) + std::to_string(i), "v", file);
    if (child == 0) ::_exit(allWritten ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(allWritten);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(GetPrivateProfileSection("Race", file).size(), 2u * kWrites);
    EXPECT_EQ(GetPrivateProfileString("Wind", "ForeignKey", "", file), "keep me");
}

}  // namespace
