/*
 * Checks how dialog templates and other embedded resources are read. The parser tests pass
 * template text straight to ParseDialogTemplate, which fills a DlgTemplate with its controls in
 * source order or returns false with a message. The unit tests take base units from a font and
 * then turn dialog rectangles into pixels. The resource tests look up bytes, paths and bitmaps by
 * type and id; a lookup that names no program goes to the one chosen by SetResourceProgram, so the
 * order of choosing and loading matters there.
 */
#include <gtest/gtest.h>

#include "guitest.h"
#include "platform/gui/dialog.h"
#include "platform/gui/dlgtemplate.h"
#include "platform/gui/gdi.h"
#include "platform/gui/resource.h"

using namespace plat;

namespace {

TEST(DialogTemplate, ParsesHeaderControlsAndDefaultStyles) {
    // The raw string opens with an empty line and a comment, so the parser must skip both before
    // the header. Doubled quotes inside a string stand for one quote character.
    const std::string text = R"(
// comment
147 DIALOGEX 0, 0, 250, 200
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION
CAPTION "Connection ""Setup"""
FONT 8, "MS Sans Serif", 400, 0, 0x1
BEGIN
    LTEXT           "&Connect using:",1763,7,7,60,8
    COMBOBOX        1497,7,17,150,100,CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP
    EDITTEXT        1823,7,40,30,12,ES_AUTOHSCROLL | NOT WS_BORDER
    CONTROL         "",1822,"msctls_trackbar32",TBS_BOTH | TBS_NOTICKS | WS_TABSTOP,7,60,100,15,WS_EX_STATICEDGE
    CONTROL         212,-1,"Static",SS_BITMAP,7,80,20,20
    DEFPUSHBUTTON   "OK",IDOK,130,179,50,14
    ITEMS 1497, "COM1", "COM2"
END
)";
    DlgTemplate t;
    std::string error;
    ASSERT_TRUE(ParseDialogTemplate(text, t, error)) << error;
    EXPECT_EQ(t.caption, "Connection \"Setup\"");
    EXPECT_EQ(t.cx, 250);
    EXPECT_EQ(t.cy, 200);
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.face, "MS Sans Serif");
    EXPECT_EQ(t.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION);
    // Seven statements give six controls, because ITEMS adds its strings to the combo box with id
    // 1497 and makes no control itself. The assertion also guards the indexing below.
    ASSERT_EQ(t.items.size(), 6u);

    const DlgItemTemplate& label = t.items[0];
    EXPECT_EQ(label.className, "Static");
    EXPECT_EQ(label.text, "&Connect using:");
    // The template line names no style, so these bits are all defaults of LTEXT.
    EXPECT_EQ(label.style, WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP);
    EXPECT_EQ(label.x, 7);
    EXPECT_EQ(label.cy, 8);

    const DlgItemTemplate& combo = t.items[1];
    EXPECT_EQ(combo.className, "ComboBox");
    // The low two bits hold the combo box kind as a number, not as separate flags, so the mask has
    // to cover both before comparing.
    EXPECT_EQ(combo.style & 3u, static_cast<DWORD>(CBS_DROPDOWN));
    EXPECT_EQ(combo.items, (std::vector<std::string>{"COM1", "COM2"}));

    EXPECT_EQ(t.items[2].style & WS_BORDER, 0u) << "NOT removes a default style";
    EXPECT_NE(t.items[2].style & WS_TABSTOP, 0u);
    EXPECT_EQ(t.items[3].className, "msctls_trackbar32");
    EXPECT_EQ(t.items[3].exStyle, static_cast<DWORD>(WS_EX_STATICEDGE));
    // A number in place of the quoted text is kept as the image's resource id.
    EXPECT_EQ(t.items[4].imageId, 212);
    EXPECT_EQ(t.items[4].id, -1);
    EXPECT_EQ(t.items[5].id, IDOK);
    EXPECT_EQ(t.items[5].style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
}

TEST(DialogTemplate, CaptionWithoutStyleAddsTheCaptionBar) {
    DlgTemplate t;
    std::string error;
    ASSERT_TRUE(ParseDialogTemplate("1 DIALOG 0,0,10,10\nCAPTION \"x\"\nBEGIN\nEND\n", t, error)) << error;
    // With no STYLE line the first three bits are the default, and CAPTION adds WS_CAPTION to
    // them. An explicit STYLE replaces that default, which is why the template above ends up
    // without WS_SYSMENU.
    EXPECT_EQ(t.style, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION);
}

TEST(DialogTemplate, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"1 DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"a\",1,0,0,BOGUS_STYLE\nEND\n", "line 3"},
        {"1 DIALOG 0,0,10,10\nBEGIN\n  WIDGET \"a\",1,0,0,5,5\nEND\n", "unknown control"},
        {"1 DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"a\",1,0,0,5,5\n", "END expected"},
        {"1 WINDOW 0,0,10,10\n", "DIALOG expected"},
        {"1 DIALOG 0,0,10,10\nBEGIN\n  ITEMS 5, \"x\"\nEND\n", "unknown control 5"},
    };
    for (const Case& c : cases) {
        DlgTemplate t;
        std::string error;
        EXPECT_FALSE(ParseDialogTemplate(c.text, t, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(DialogTemplate, TextIsUtf8InTheFileAndWindows1252InMemory) {
    DlgTemplate t;
    std::string error;
    // The literal is split before the C because a hex escape takes in every hex digit that follows
    // it.
    ASSERT_TRUE(ParseDialogTemplate("1 DIALOG 0,0,10,10\nBEGIN\n LTEXT \"\xC2\xB0" "C m\xC2\xB2\",1,0,0,5,5\nEND\n", t, error)) << error;
    ASSERT_EQ(t.items.size(), 1u);
    EXPECT_EQ(t.items[0].text, "\xB0" "C m\xB2");
}

TEST(DialogUnits, ConvertFromTheFontsBaseUnits) {
    // 8-point "MS Sans Serif" maps to a font of this machine with the
    // class library's base units, so pixel positions of the code hold.
    const CSize base = GetDialogBaseUnits(PointFont(8, "MS Sans Serif"));
    EXPECT_EQ(base.cx, 6);
    EXPECT_EQ(base.cy, 13);
    // Horizontal units are a quarter of the base width and vertical ones an eighth of its height,
    // rounded to the nearest pixel with halves going up: 7 * 6 / 4 = 10.5 gives 11, and 21 * 13 /
    // 8 = 34.125 gives 34.
    EXPECT_EQ(DialogUnitsToPixels(CRect(7, 7, 57, 21), CSize(6, 13)), CRect(11, 11, 86, 34));
    EXPECT_EQ(DialogUnitsToPixels(CRect(137, 27, 241, 35), CSize(6, 13)), CRect(206, 44, 362, 57));
}

class Resources : public test::GuiTest {};

TEST_F(Resources, AreFoundByTypeAndIdInTheProgramsFolder) {
    std::string bytes;
    EXPECT_TRUE(LoadResourceBytes("DIALOG", 100, bytes));
    EXPECT_NE(bytes.find("Test Dialog"), std::string::npos);
    EXPECT_TRUE(LoadResourceBytes("dialog", 100, bytes)) << "the type in any case";
    EXPECT_TRUE(ResourceExists("BITMAP", 1));
    EXPECT_FALSE(ResourceExists("DIALOG", 999));
    EXPECT_FALSE(LoadResourceBytes("nosuchprogram", "DIALOG", 100, bytes));
    EXPECT_EQ(ResourcePath("BITMAP", 1), ":/res/test/BITMAP/1.bmp");
}

}  // namespace

namespace {

TEST_F(Resources, AProgramsBitmapLoadsByIdOnceItsProgramIsChosen) {
    CBitmap status;
    EXPECT_FALSE(status.LoadBitmap(212)) << "the test program's resources have no bitmap 212";
    SetResourceProgram("conf");
    ASSERT_TRUE(status.LoadBitmap(212));
    EXPECT_EQ(status.GetSize(), CSize(59, 14));
    // Choosing a program only redirects lookups; the resources of both stay embedded.
    EXPECT_EQ(EmbeddedResourcePrograms(), (std::vector<std::string>{"conf", "test"}));
}

}  // namespace
