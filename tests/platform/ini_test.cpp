#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/folders.h"
#include "platform/ini.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_home.h"
#include "tests/support/unprivileged_files.h"
#include "sim/build_paths.h"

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

// Keys written in one write leave the file as single writes of each one
// after the other do, in one replacement of the file.
TEST_F(IniTest, KeysWrittenInOneWriteLeaveWhatSingleWritesLeave) {
    struct Case {
        const char* what;
        std::string before;
        const char* section;
        IniEntries entries;
    };
    const Case cases[] = {
        {"new and changed keys in a section, one with its value already", kOriginal, "wind",
         {{"New", "1"}, {"Speed Unit", "km/h"}, {"ForeignKey", "keep me"}, {"Other", "2"}}},
        {"a new section", kOriginal, "Analog", {{"Input 1", "Enabled"}, {"Input 2", "Disabled"}}},
        {"the last line without line end, rewritten and followed", "[A]\nx=1", "A", {{"x", "2"}, {"y", "3"}}},
        {"the last line without line end, followed", "[A]\nx=1", "A", {{"y", "3"}, {"z", "4"}}},
        {"a missing file", "", "S", {{"a", "1"}, {"b", "2"}}},
    };
    const std::string single = home.Path() + "/single.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        std::filesystem::remove(single);
        if (!c.before.empty()) WriteBytes(file, c.before), WriteBytes(single, c.before);
        for (const auto& [key, value] : c.entries) ASSERT_TRUE(WritePrivateProfileString(c.section, key, value, single));
        ASSERT_TRUE(WritePrivateProfileStrings(c.section, c.entries, file));
        EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(single));
        for (const auto& [key, value] : c.entries) EXPECT_EQ(GetPrivateProfileString(c.section, key, "", file), value);
    }
    WriteBytes(file, kOriginal);
    EXPECT_FALSE(WritePrivateProfileStrings("Wind", {{"New", "1"}, {"Bad", "a\nb"}}, file));
    EXPECT_EQ(GetLastIniWriteFault().kind, IniFault::BadText);
    EXPECT_EQ(ReadFileBytes(file), kOriginal) << "none of them written";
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
    // No file where the file should be: a folder, or a named pipe, which no
    // read or write waits on. Neither is touched.
    using Make = std::function<void()>;
    for (const auto& [make, type] : {std::pair<Make, unsigned>{[&] { std::filesystem::create_directory(file); }, S_IFDIR},
                                     {[&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, S_IFIFO}}) {
        make();
        EXPECT_EQ(GetPrivateProfileString("Wind", "Speed Unit", "d", file), "d");
        EXPECT_TRUE(GetPrivateProfileSectionNames(file).empty());
        EXPECT_FALSE(WritePrivateProfileString("Wind", "Speed Unit", "x", file));
        EXPECT_EQ(GetLastIniWriteFault(), (IniFault{IniFault::NotAFile, static_cast<int>(type)}));
        EXPECT_FALSE(EditPrivateProfileFile(file, [](const std::string&) { return true; }));
        EXPECT_EQ(CheckIniFile(file), (IniFault{IniFault::NotAFile, static_cast<int>(type)}));
        struct stat st{};
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, type) << "left as it was";
        std::filesystem::remove(file);
    }
    EXPECT_EQ(IniFaultText({IniFault::NotAFile, S_IFIFO}), "it is a named pipe");

    // Cut in the middle of a line and a very long line: what can be read is
    // read, the rest gives defaults, and reading changes nothing.
    const std::string damaged = "[Wind]\r\nSpeed Unit=m/s\r\n" + std::string(1 << 20, 'x') + "\r\nLong=" +
                                std::string(100000, 'y') + "\r\nAfter=1\r\n[PTU]\r\nTempera";
    WriteBytes(file, damaged);
    EXPECT_EQ(GetPrivateProfileString("Wind", "Speed Unit", "d", file), "m/s");
    EXPECT_EQ(GetPrivateProfileString("Wind", "Long", "d", file), std::string(100000, 'y'));
    EXPECT_EQ(GetPrivateProfileString("Wind", "After", "d", file), "1");
    EXPECT_EQ(GetPrivateProfileString("PTU", "Temperature", "d", file), "d");
    EXPECT_EQ(ReadFileBytes(file), damaged);

    // A write keeps the damaged parts byte for byte.
    EXPECT_TRUE(WritePrivateProfileString("Wind", "After", "2", file));
    EXPECT_EQ(ReadFileBytes(file), Replace(damaged, "After=1", "After=2"));

    // Binary bytes among the lines: read as far as they go, never written.
    const std::string binary = "[Wind]\r\nSpeed Unit=m/s\r\n\x01\xFF\0=\r\nAfter=1\r\n"s;
    WriteBytes(file, binary);
    EXPECT_EQ(GetPrivateProfileString("Wind", "After", "d", file), "1");
    EXPECT_FALSE(WritePrivateProfileString("Wind", "After", "2", file));
    EXPECT_EQ(ReadFileBytes(file), binary);

    // Larger than any INI file: unreadable, never rewritten.
    const std::string huge = "[Wind]\r\nSpeed Unit=m/s\r\n" + std::string(kMaxIniFileSize, ';');
    WriteBytes(file, huge);
    EXPECT_EQ(GetPrivateProfileString("Wind", "Speed Unit", "d", file), "d");
    EXPECT_FALSE(WritePrivateProfileString("Wind", "Speed Unit", "x", file));
    EXPECT_EQ(GetLastIniWriteFault(), (IniFault{IniFault::TooLarge, 0}));
    EXPECT_EQ(std::filesystem::file_size(file), huge.size());
}

// Files as editors and earlier versions leave them: a byte-order mark, LF,
// CR LF or both, CR CR LF, a last line without its line end or cut after
// its CR, tabs, code-page bytes, comments, lines without "=". All are INI
// text: an edit changes its line and keeps the rest.
TEST_F(IniTest, FilesAsUsersLeaveThemAreEdited) {
    const std::string variants[] = {
        kOriginal,
        Replace(kOriginal, "\r\n", "\n"),
        "\xEF\xBB\xBF" + kOriginal,
        "[Wind]\nSpeed Unit=m/s\r\nNote\r\n\t; tabbed comment\n",
        "[Wind]\r\r\nSpeed Unit=m/s\r\r\n",
        "[Wind]\r\nSpeed Unit=m/s",
        "[Wind]\r\nSpeed Unit=m/s\r",
        "",
    };
    for (const std::string& bytes : variants) {
        WriteBytes(file, bytes);
        EXPECT_FALSE(CheckIniFile(file)) << bytes;
        EXPECT_TRUE(WritePrivateProfileString("Wind", "Speed Unit", "km/h", file)) << bytes;
        EXPECT_EQ(GetPrivateProfileString("Wind", "Speed Unit", "", file), "km/h") << bytes;
        EXPECT_FALSE(GetLastIniWriteFault());
    }
    for (const std::string& folder : {build_paths::SourceDir() + "/tests/conf/profiles", build_paths::SourceDir() + "/tests/conf/factory"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string()[0] == '.') continue;
            EXPECT_FALSE(CheckIniFile(entry.path())) << entry.path();
        }
    }
}

// A file that was not read as lines is never written: an edit would append
// 8-bit lines to something else. Reading it changes nothing either.
TEST_F(IniTest, FilesThatAreNotIniTextAreNeverWritten) {
    struct Case {
        const char* what;
        std::string bytes;
        IniDocument::Flaw flaw;
    };
    const std::string utf16 = "\xFF\xFE[\0A\0]\0\r\0\n\0x\0=\0001\0"s;
    const Case cases[] = {
        {"a picture", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, IniDocument::Binary},
        {"a NUL among the lines", "[File source]\r\nInfo=Mast\0\r\n"s, IniDocument::Binary},
        {"lines ended by CR alone", "[File source]\rInfo=Mast\r[Wind]\rAveraging time=3\r", IniDocument::CrAlone},
        {"UTF-16 without its mark", utf16.substr(2), IniDocument::Binary},
        {"UTF-16 cut inside a code unit", utf16 + "\n", IniDocument::CutShort},
        {"UTF-16 cut between a surrogate pair", utf16 + "\x3D\xD8", IniDocument::CutShort},
    };
    for (const Case& c : cases) {
        WriteBytes(file, c.bytes);
        const IniFault fault{IniFault::NotIniText, c.flaw};
        EXPECT_EQ(CheckIniFile(file), fault) << c.what;
        GetPrivateProfileSectionNames(file);
        EXPECT_FALSE(WritePrivateProfileString("File source", "Info", "Roof", file)) << c.what;
        EXPECT_EQ(GetLastIniWriteFault(), fault) << c.what;
        EXPECT_FALSE(WritePrivateProfileString("File source", "Info", std::nullopt, file)) << c.what;
        EXPECT_FALSE(WritePrivateProfileString("File source", std::nullopt, std::nullopt, file)) << c.what;
        bool edited = false;
        EXPECT_FALSE(EditPrivateProfileFile(file, [&](const std::string&) { return edited = true; })) << c.what;
        EXPECT_FALSE(edited) << c.what;
        EXPECT_EQ(GetLastIniWriteFault(), fault) << c.what;
        EXPECT_EQ(ReadFileBytes(file), c.bytes) << c.what;
        EXPECT_FALSE(IniFaultText(fault).empty());
    }
}

// The text of a UTF-16 file, with its byte-order mark.
std::string Utf16(std::u16string_view text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += little ? low : high;
        bytes += little ? high : low;
    }
    return bytes;
}

// A UTF-16 file (as the original platform writes it, or big-endian) reads as
// Windows-1252 text; a write puts its line in in UTF-16 and leaves every
// other line as it was, characters beyond the code page included.
TEST_F(IniTest, Utf16FilesAreReadAsTextAndWrittenBackInUtf16) {
    const std::u16string original =
        u"[File source]\r\nInfo=Mast\r\n[Wind]\r\nUnit=\u00B0C \u20AC\r\nNote=\u0416\u0443\u043A\r\n"
        u"Place=\u0150sl\u00F6 \U0001F600\r\n\u0141\u00F3d\u017A=x\r\n";
    for (const bool little : {true, false}) {
        WriteBytes(file, Utf16(original, little));
        EXPECT_FALSE(CheckIniFile(file));
        EXPECT_EQ(GetPrivateProfileSectionNames(file), (std::vector<std::string>{"File source", "Wind"}));
        EXPECT_EQ(GetPrivateProfileString("File source", "Info", "", file), "Mast");
        EXPECT_EQ(GetPrivateProfileString("Wind", "Unit", "", file), "\xB0" "C \x80");
        EXPECT_EQ(GetPrivateProfileString("Wind", "Note", "", file), "???");            // no byte, no best fit
        EXPECT_EQ(GetPrivateProfileString("Wind", "Place", "", file), "Osl\xF6 ?");     // best fit of O with its mark
        EXPECT_EQ(GetPrivateProfileString("Wind", "?\xF3" "dz", "none", file), "none");  // not the file's name
        EXPECT_EQ(GetPrivateProfileSection("Wind", file).back(), "?\xF3" "dz=x");

        std::u16string expected = original;
        const auto replace = [&](std::u16string_view from, std::u16string_view to) {
            expected.replace(expected.find(from), from.size(), to);
        };
        EXPECT_TRUE(WritePrivateProfileString("File source", "Info", "Roof \xB0", file));
        replace(u"Info=Mast", u"Info=Roof \u00B0");
        EXPECT_TRUE(WritePrivateProfileString("Wind", "Note", "???", file));  // what was read: the line stays
        EXPECT_TRUE(WritePrivateProfileString("Wind", "?\xF3" "dz", "y", file));
        expected += u"?\u00F3dz=y\r\n";
        EXPECT_TRUE(WritePrivateProfileString("Rain", "Unit", "Metric", file));
        expected += u"[Rain]\r\nUnit=Metric\r\n";
        EXPECT_EQ(ReadFileBytes(file), Utf16(expected, little));

        EXPECT_TRUE(EditPrivateProfileFile(file, [](const std::string& copy) {
            return WritePrivateProfileString("Wind", "Unit", "m/s", copy);
        }));
        replace(u"Unit=\u00B0C \u20AC", u"Unit=m/s");
        EXPECT_EQ(ReadFileBytes(file), Utf16(expected, little));
        EXPECT_TRUE(WritePrivateProfileString("Wind", std::nullopt, std::nullopt, file));
        EXPECT_EQ(GetPrivateProfileSectionNames(file), (std::vector<std::string>{"File source", "Rain"}));
    }
}

// Where the text ends within its last line (a write or a copy cut short),
// judged by the decoded text in every encoding: the last byte of UTF-16LE
// text that ends in CR LF is 0x00, and such a file is whole.
TEST(IniDocumentTest, ALastLineCutOffIsFoundInTheText) {
    using Cut = IniDocument::CutLine;
    const struct {
        const char* what;
        std::u16string text;
        std::optional<Cut> cut;
    } cases[] = {
        {"whole, CR LF", u"[Wind]\r\nUnit=m/s\r\n", std::nullopt},
        {"whole, LF", u"[Wind]\nUnit=m/s\n", std::nullopt},
        {"a CR at the very end", u"[Wind]\r\nUnit=m/s\r", std::nullopt},
        {"empty", u"", std::nullopt},
        {"a key line cut", u"[Wind]\r\nUnit=m/s\r\n[PTU]\r\nUpdate interval=6", Cut{"PTU", "Update interval"}},
        {"a key line outside a section", u"Unit=m/s", Cut{}},
        {"a section line cut", u"[Wind]\r\nUnit=m/s\r\n[PT", Cut{}},
        {"a line without =", u"[Wind]\r\nUni", Cut{}},
        {"blanks after the last line end", u"[Wind]\r\nUnit=m/s\r\n  ", Cut{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes;
        for (const char16_t unit : c.text) bytes += static_cast<char>(unit);
        for (const std::string& form : {bytes, Utf16(c.text, true), Utf16(c.text, false)}) {
            const IniDocument document(form);
            ASSERT_TRUE(document.IsIniText());
            const std::optional<Cut> cut = document.CutLastLine();
            ASSERT_EQ(cut.has_value(), c.cut.has_value());
            if (!cut) continue;
            EXPECT_EQ(cut->section, c.cut->section);
            EXPECT_EQ(cut->key, c.cut->key);
        }
    }
}

// An edit's document takes over the lines (and the index) of the document it
// edits: it reads as the parse of its bytes does, whatever the edit, whether
// or not the document was looked up (indexed) before.
TEST(IniDocumentTest, AnEditsDocumentReadsAsItsBytesParsed) {
    const std::string text = "\xEF\xBB\xBF; top\r\nLoose=1\r\n[Wind]\r\nUnit = m/s\r\n\r\n[ptu]\nRate=6\n"
                             "[Wind]\r\nUnit=km/h\r\n[Empty]\r\n[Last]\r\nBare\r\nKey=end";
    using Edit = std::function<std::shared_ptr<const IniDocument>(const IniDocument&)>;
    const struct {
        const char* what;
        Edit edit;
    } cases[] = {
        {"a value changed", [](const IniDocument& d) { return d.Edited("WIND", "unit", "kn"); }},
        {"the same value", [](const IniDocument& d) { return d.Edited("Wind", "Unit", "m/s"); }},
        {"a key added", [](const IniDocument& d) { return d.Edited("PTU", "Unit", "hPa"); }},
        {"a key added to an empty section", [](const IniDocument& d) { return d.Edited("Empty", "A", "1"); }},
        {"a key added after a last line without end", [](const IniDocument& d) { return d.Edited("Last", "B", "2"); }},
        {"the unended last line changed", [](const IniDocument& d) { return d.Edited("Last", "Key", "x"); }},
        {"a section added", [](const IniDocument& d) { return d.Edited("New", "Unit", "x"); }},
        {"a key deleted", [](const IniDocument& d) { return d.Edited("Wind", "Unit", std::nullopt); }},
        {"a section deleted (both)", [](const IniDocument& d) { return d.Edited("wind", std::nullopt, std::nullopt); }},
        {"many keys", [](const IniDocument& d) { return d.EditedKeys("ptu", {{"Rate", "7"}, {"A", "1"}, {"B", "2"}}); }},
        {"a key that reads as a section", [](const IniDocument& d) { return d.Edited("ptu", "[Wind]", "1"); }},
        {"a value holding a line end", [](const IniDocument& d) { return d.Edited("ptu", "Rate", "1\r\n[Empty]\r\nA=2"); }},
        {"a value holding a CR alone", [](const IniDocument& d) { return d.Edited("ptu", "Rate", "1\r2"); }},
    };
    for (const auto& c : cases) {
        for (const bool indexed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (indexed ? ", indexed" : ""));
            const auto before = std::make_shared<const IniDocument>(text);
            if (indexed) {
                ASSERT_EQ(before->Value("Wind", "Unit"), "m/s");
            }
            const auto after = c.edit(*before);
            ASSERT_TRUE(after);
            const IniDocument parsed(after->Bytes());
            EXPECT_EQ(after->GetFlaw(), parsed.GetFlaw());
            ASSERT_EQ(after->SectionNames(), parsed.SectionNames());
            for (const std::string& name : parsed.SectionNames()) {
                ASSERT_EQ(after->SectionLines(name), parsed.SectionLines(name)) << name;
                for (const std::string& line : parsed.SectionLines(name)) {
                    const std::string key = line.substr(0, line.find('='));
                    EXPECT_EQ(after->Value(name, key), parsed.Value(name, key)) << name << "/" << key;
                }
            }
            for (const char* key : {"Unit", "Rate", "A", "B", "Key", "Bare", "Loose"})
                for (const char* name : {"Wind", "PTU", "Empty", "Last", "New"})
                    EXPECT_EQ(after->Value(name, key), parsed.Value(name, key)) << name << "/" << key;
            EXPECT_EQ(after->CutLastLine().has_value(), parsed.CutLastLine().has_value());
        }
    }
}

// Waits until the file's last change lies further back than the tick of the
// file system's clock that reads allow for: the next read keeps what it
// parsed, and only the file's stamp tells a change from then on.
void WaitUntilSettled(const std::string& path) {
    using namespace std::chrono;
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const auto changed = seconds(st.st_ctim.tv_sec) + nanoseconds(st.st_ctim.tv_nsec);
    const auto settled = changed + milliseconds(100);
    for (int i = 0; i < 400 && system_clock::now().time_since_epoch() < settled; ++i)
        std::this_thread::sleep_for(milliseconds(5));
}

// Every change on disk is seen at the next read, however the other program
// makes it: a new file renamed into place, a rewrite in place of the same
// size, even one that puts the old modification time back; also at once
// after a read, within the tick of the file system's clock.
TEST_F(IniTest, ReadsSeeEveryChangeOnDisk) {
    const auto rewriteInPlace = [&](const std::string& bytes) {
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out << bytes;
    };
    const auto readPort = [&] { return GetPrivateProfileString("Ports", "COM9", "none", file); };
    WriteBytes(file, "[Ports]\r\nCOM9=/dev/pts/3\r\n");
    EXPECT_EQ(readPort(), "/dev/pts/3");
    rewriteInPlace("[Ports]\r\nCOM9=/dev/pts/4\r\n");  // within the tick
    EXPECT_EQ(readPort(), "/dev/pts/4");

    WaitUntilSettled(file);
    EXPECT_EQ(readPort(), "/dev/pts/4");
    EXPECT_EQ(readPort(), "/dev/pts/4");  // kept
    WriteBytes(file + ".new", "[Ports]\r\nCOM9=/dev/pts/5\r\n");
    std::filesystem::rename(file + ".new", file);
    EXPECT_EQ(readPort(), "/dev/pts/5");

    WaitUntilSettled(file);
    EXPECT_EQ(readPort(), "/dev/pts/5");
    rewriteInPlace("[Ports]\r\nCOM9=/dev/pts/6\r\n");
    EXPECT_EQ(readPort(), "/dev/pts/6");

    WaitUntilSettled(file);
    struct stat before{};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    EXPECT_EQ(readPort(), "/dev/pts/6");
    rewriteInPlace("[Ports]\r\nCOM9=/dev/pts/7\r\n");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(readPort(), "/dev/pts/7");

    // What this program wrote is kept, and a change by another program right
    // after it is seen all the same, in place or by rename.
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM9", "/dev/pts/8", file));
    EXPECT_EQ(readPort(), "/dev/pts/8");
    rewriteInPlace("[Ports]\r\nCOM9=/dev/pts/9\r\n");
    EXPECT_EQ(readPort(), "/dev/pts/9");
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM9", "/dev/pts/1", file));
    WaitUntilSettled(file);
    EXPECT_EQ(readPort(), "/dev/pts/1");
    WriteBytes(file + ".new", "[Ports]\r\nCOM9=/dev/pts/2\r\n");
    std::filesystem::rename(file + ".new", file);
    EXPECT_EQ(readPort(), "/dev/pts/2");

    std::filesystem::remove(file);
    EXPECT_EQ(readPort(), "none");
    EXPECT_FALSE(CheckIniFile(file));
}

// A write that fails says why.
TEST_F(IniTest, AFailedWriteSaysWhy) {
    WriteBytes(file, kOriginal);
    EXPECT_FALSE(WritePrivateProfileString("Wind", "a\nb", "1", file));
    EXPECT_EQ(GetLastIniWriteFault(), (IniFault{IniFault::BadText, 0}));
    EXPECT_FALSE(WritePrivateProfileString("Wind", "k", "v", home.Path() + "/no/such/folder/f.ini"));
    EXPECT_EQ(GetLastIniWriteFault(), (IniFault{IniFault::WriteFailed, ENOENT}));

    SimulateDiskFull(file, 10);
    EXPECT_FALSE(WritePrivateProfileString("Wind", "Speed Unit", "km/h", file));
    EndSimulatedDiskFull();
    EXPECT_EQ(GetLastIniWriteFault(), (IniFault{IniFault::WriteFailed, ENOSPC}));
    EXPECT_EQ(IniFaultText(GetLastIniWriteFault()), "No space left on device");
    EXPECT_EQ(ReadFileBytes(file), kOriginal);

    ::chmod(file.c_str(), 0444);
    {
        UnprivilegedFileAccess asUser(home.Path());
        EXPECT_FALSE(WritePrivateProfileString("Wind", "Speed Unit", "km/h", file));
        EXPECT_EQ(GetLastIniWriteFault(), (IniFault{IniFault::WriteFailed, EACCES}));
        EXPECT_TRUE(WritePrivateProfileString("Wind", "Speed Unit", "m/s", file));  // what it holds already
        EXPECT_FALSE(GetLastIniWriteFault());
    }
    ::chmod(file.c_str(), 0644);
    EXPECT_TRUE(WritePrivateProfileString("Wind", "Speed Unit", "km/h", file));
    EXPECT_FALSE(GetLastIniWriteFault());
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
