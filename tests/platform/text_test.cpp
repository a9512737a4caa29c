#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/support/file_names.h"

using namespace plat;

TEST(Text, CodePageRoundTrip) {
    const std::string cp = "25.3 \xB0" "C, m\xB2, \x80 \x9F";
    const std::string utf8 = Cp1252ToUtf8(cp);
    EXPECT_EQ(utf8, "25.3 \xC2\xB0" "C, m\xC2\xB2, \xE2\x82\xAC \xC5\xB8");
    EXPECT_EQ(Utf8ToCp1252(utf8), cp);
    EXPECT_EQ(Utf8ToCp1252("\xE2\x98\x83 \xC3"), "? ?");  // outside the code page; cut sequence
}

// A character of its own byte maps both ways; one without takes the letter or
// digit it is built on, or '?', never a sign that means something in a file.
TEST(Text, CodePointsToTheCodePageAndBack) {
    struct Case {
        char32_t cp;
        char byte;
        bool exact;
    };
    const Case cases[] = {
        {U'A', 'A', true},         {U'?', '?', true},          {0x20AC, '\x80', true},  // euro sign
        {0x0081, '\x81', true},    {0x00B0, '\xB0', true},     {0x0178, '\x9F', true},  // 0x81 has no character
        {0x0150, 'O', false},      {0x01FA, '\xC5', false},    {0xFF13, '3', false},    // best fits
        {0x0416, '?', false},      {0x1F600, '?', false},      {0x0141, '?', false},    // none
        {0xFF1D, '?', false},      {0xFF3B, '?', false},       {0x3000, '?', false},    // wide '=', '[', blank
    };
    for (const Case& c : cases) {
        bool exact = !c.exact;
        EXPECT_EQ(CodePointToCp1252(c.cp, &exact), c.byte) << std::hex << static_cast<uint32_t>(c.cp);
        EXPECT_EQ(exact, c.exact) << std::hex << static_cast<uint32_t>(c.cp);
    }
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(CodePointToCp1252(Cp1252ToCodePoint(static_cast<unsigned char>(byte))), static_cast<char>(byte));
}

TEST(Text, FormatAndCase) {
    EXPECT_EQ(Format("%02d:%03d  | %s", 7, 45, "x"), "07:045  | x");
    EXPECT_EQ(Format("%s", std::string(5000, 'a').c_str()).size(), 5000u);
    EXPECT_TRUE(EqualsNoCase("Section", "SECTION"));
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
}

// A path shown in a text keeps every byte: the text's pieces give it back, and
// so does the path that the text names. Printable ASCII goes in unmarked.
TEST(Text, PathsShownInATextKeepTheirBytes) {
    for (const FileName& n : FileNames()) {
        SCOPED_TRACE(n.what);
        const std::string path = "/home/u/" + n.bytes + "/a.kvc";
        const std::string shown = ShownPath(path);
        EXPECT_EQ(shown == path, n.bytes == "Profiles" || n.bytes == "My profiles");
        const std::vector<TextPiece> pieces = SplitShownPaths("Failed to save file " + shown + ".");
        ASSERT_EQ(pieces.size(), shown == path ? 1u : 3u);
        if (shown != path) {
            EXPECT_EQ(pieces[0].bytes, "Failed to save file ");
            EXPECT_FALSE(pieces[0].isPath);
            EXPECT_EQ(pieces[1].bytes, path);
            EXPECT_TRUE(pieces[1].isPath);
            EXPECT_EQ(pieces[2].bytes, ".");
        }
        EXPECT_EQ(PathOfText(shown), path);
    }
    // Control bytes of a name, the marks themselves among them.
    const std::string odd = std::string("/tmp/a\x0E\x0F\x01" "b\x0E", 11);
    EXPECT_EQ(PathOfText(ShownPath(odd)), odd);
    EXPECT_EQ(SplitShownPaths("x" + ShownPath(odd)).back().bytes, odd);
    // The text around a path is Windows-1252; an unended mark is text.
    EXPECT_EQ(PathOfText("/tmp/25\xB0"), "/tmp/25\xC2\xB0");
    const std::vector<TextPiece> unended = SplitShownPaths("a\x0E" "b");
    ASSERT_EQ(unended.size(), 1u);
    EXPECT_EQ(unended[0].bytes, "a\x0E" "b");
    EXPECT_FALSE(unended[0].isPath);
}
