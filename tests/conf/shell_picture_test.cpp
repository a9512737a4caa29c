// The picture loader on the shipped pictures and on files that are no
// pictures or are cut short.
#include <gtest/gtest.h>

#include <fstream>

#include "controls/PictureAll.h"
#include "platform/gui/gdi.h"
#include "platform/gui/resource.h"
#include "platform/msgbox.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/temp_home.h"

using namespace plat;

namespace {

// Runs CPictureAll through its three sources (the program's resources, files in a temporary home
// and plain memory) and checks the size, the data size and the pixels that come out. Drawing goes
// to a Canvas, whose pixels are read back after the call. The fixture's box script records the
// message boxes, so a test can check the return value and also whether the user was told. Failed
// calls are checked for the state they leave behind, since one object may be loaded again and
// again.
constexpr const char* kCaption = "CPictureAll Error";

// A white canvas on a memory context.
struct Canvas {
    // The bitmap has to be selected before the fill, or the white would not reach it.
    Canvas(int w, int h) {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    }
    // Takes the bitmap out of the context for the read and selects it again afterwards, so a test
    // can go on drawing between two looks at the pixels.
    QColor At(int x, int y) {
        dc.SelectObject(old);  // ends the painting
        const QColor c = bitmap.Image()->pixelColor(x, y);
        dc.SelectObject(&bitmap);
        return c;
    }
    bool White(int x, int y) { return At(x, y) == QColor(255, 255, 255); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

class ShellPicture : public test::GuiTest {
protected:
    // The program name must be set before a test asks for a resource, because the numeric ids are
    // looked up among that program's resources.
    void SetUp() override {
        GuiTest::SetUp();
        SetResourceProgram("conf");
    }
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. A missing
    // resource is therefore recorded as a failure and the caller goes on with whatever bytes it
    // got.
    std::string Resource(const char* type, int id) {
        std::string bytes;
        EXPECT_TRUE(LoadResourceBytes(type, id, bytes)) << type << " " << id;
        return bytes;
    }
    // The unnamed stream closes at the end of its statement, so the file is complete before its
    // path is returned. Binary mode keeps the bytes unchanged, and a name used twice replaces the
    // earlier file.
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = home.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    TempHome home;
    MessageBoxScript boxes;
};

TEST_F(ShellPicture, LoadsEveryShippedPictureWithItsSizeInPixels) {
    struct Case {
        const char* type;
        UINT id;
        int width, height;
    } cases[] = {
        {"JPG", 259, 165, 200}, {"GIF", 241, 132, 141}, {"GIF", 243, 60, 120}, {"GIF", 244, 60, 120},
        {"GIF", 245, 60, 120},  {"GIF", 246, 60, 120},  {"GIF", 247, 60, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.id));
        const std::string bytes = Resource(c.type, static_cast<int>(c.id));
        CPictureAll fromResource, fromFile;
        ASSERT_TRUE(fromResource.LoadFromResource(c.id, c.type));
        ASSERT_TRUE(fromFile.LoadFromFile(WriteFile("picture", bytes)));
        for (CPictureAll* p : {&fromResource, &fromFile}) {
            EXPECT_TRUE(p->HasPicture());
            EXPECT_EQ(p->GetWidth(), c.width);
            EXPECT_EQ(p->GetHeight(), c.height);
            // The data size counts the encoded bytes as stored, not the decoded pixels.
            EXPECT_EQ(p->GetDataSize(), static_cast<int>(bytes.size()));
        }
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ShellPicture, DrawsIntoARectangleAtAPositionAndAtItsNaturalSize) {
    CPictureAll picture;
    ASSERT_TRUE(picture.LoadFromResource(241, "GIF"));
    {
        Canvas canvas(300, 300);
        // The rectangle is 66 by 70 pixels, half of 132 by 141 rounded down. Its middle is (10 +
        // 33, 10 + 35) = (43, 45); the two white probes lie below its bottom edge at 80 and right
        // of its right edge at 76.
        ASSERT_TRUE(picture.DrawInRect(&canvas.dc, CRect(10, 10, 76, 80)));  // half size
        EXPECT_FALSE(canvas.White(43, 45));  // the sensor's body in the middle
        EXPECT_TRUE(canvas.White(43, 85));
        EXPECT_TRUE(canvas.White(80, 45));
    }
    {
        Canvas canvas(300, 300);
        // Zero width and height with factors of 1 give the natural size: columns 100 to 231 and
        // rows 50 to 190. The white probes at x 99, x 233 and y 192 lie just outside.
        ASSERT_TRUE(picture.Draw(&canvas.dc, 100, 50, 0, 0, 1, 1));  // natural size
        EXPECT_FALSE(canvas.White(100 + 66, 50 + 70));
        EXPECT_TRUE(canvas.White(99, 120));
        EXPECT_TRUE(canvas.White(100 + 133, 120));
        EXPECT_TRUE(canvas.White(166, 50 + 142));
    }
    // With a canvas of one pixel, a size taken from the context's bitmap instead of the picture
    // would show up at once.
    Canvas screen(1, 1);
    ASSERT_TRUE(picture.UpdateSizeForDC(&screen.dc));
    EXPECT_EQ(picture.GetWidth(), 132);
    EXPECT_EQ(picture.GetHeight(), 141);
}

TEST_F(ShellPicture, BlitsEachShippedBitmapAtItsOwnSize) {
    struct Case {
        UINT id;
        int width, height;
    } cases[] = {{272, 165, 200}, {263, 355, 10}, {212, 59, 14}, {129, 272, 16}};
    CPictureAll picture;  // holds no picture: bitmaps need none
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Canvas canvas(400, 220);
        // Magenta marks the untouched pixels; on white, a white pixel of the bitmap could not be
        // told from the background.
        canvas.dc.FillSolidRect(0, 0, 400, 220, RGB(255, 0, 255));
        ASSERT_TRUE(picture.DrawBitmap(&canvas.dc, c.id, 5, 5));
        EXPECT_NE(canvas.At(5, 5), QColor(255, 0, 255));
        // The last pixel inside and the first one outside are both checked: a width of 165 drawn
        // at 5 ends at column 169, so column 170 must still be magenta.
        EXPECT_NE(canvas.At(4 + c.width, 4 + c.height), QColor(255, 0, 255));
        EXPECT_EQ(canvas.At(5 + c.width, 5), QColor(255, 0, 255));
        EXPECT_EQ(canvas.At(5, 5 + c.height), QColor(255, 0, 255));
    }
    Canvas canvas(10, 10);
    EXPECT_FALSE(picture.DrawBitmap(&canvas.dc, 9999, 0, 0));
    EXPECT_FALSE(picture.DrawBitmap(nullptr, 212, 0, 0));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ShellPicture, BadFilesFailCleanlyWithTheirBoxOrNone) {
    const std::string jpeg = Resource("JPG", 259);
    const std::string gif = Resource("GIF", 241);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated JPEG", jpeg.substr(0, jpeg.size() / 2)},
        {"truncated GIF", gif.substr(0, gif.size() / 2)},
        {"JPEG header only", jpeg.substr(0, 4)},
        {"text", "[KVR Configuration Tool]\r\nPort=COM1\r\n"},
        {"bitmap", Resource("BITMAP", 212)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPictureAll picture;
        EXPECT_FALSE(picture.LoadFromFile(WriteFile("bad", c.bytes)));
        EXPECT_FALSE(picture.HasPicture());
        EXPECT_EQ(picture.GetWidth(), 0);
        EXPECT_EQ(picture.GetHeight(), 0);
        // The bytes were read even though no picture came of them, so the data size is that of the
        // file while width and height stay 0.
        EXPECT_EQ(picture.GetDataSize(), static_cast<int>(c.bytes.size()));
        Canvas canvas(10, 10);
        EXPECT_FALSE(picture.DrawInRect(&canvas.dc, CRect(0, 0, 10, 10)));
        EXPECT_TRUE(canvas.White(5, 5));
    }
    CPictureAll empty;
    EXPECT_FALSE(empty.LoadFromFile(WriteFile("empty", "")));
    EXPECT_EQ(empty.GetDataSize(), 0);
    EXPECT_TRUE(boxes.Shown().empty()) << "no box for data that is no picture";

    // A file or resource that cannot be found gets a box, unlike data that cannot be decoded.
    CPictureAll missing;
    EXPECT_FALSE(missing.LoadFromFile(home.Path() + "/none.gif"));
    EXPECT_EQ(missing.GetDataSize(), 0);
    EXPECT_FALSE(missing.LoadFromResource(999, "GIF"));
    // ASSERT, because the lines below index both boxes. They stand in the order of the failures,
    // the file first.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_NE(boxes.Shown()[0].text.find("none.gif"), std::string::npos);
    EXPECT_EQ(boxes.Shown()[1].text, "FindResource() Failed\t");
    for (const ShownBox& box : boxes.Shown()) {
        EXPECT_EQ(box.caption, kCaption);
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONHAND));
    }
}

TEST_F(ShellPicture, EachLoadReleasesThePictureHeldBefore) {
    CPictureAll picture;
    ASSERT_TRUE(picture.LoadFromResource(259, "JPG"));
    // Straight from memory into a loaded object: the first picture goes.
    const std::string gif = Resource("GIF", 244);
    ASSERT_TRUE(picture.LoadFromBuffer(reinterpret_cast<const BYTE*>(gif.data()), static_cast<int>(gif.size())));
    EXPECT_EQ(picture.GetWidth(), 60);
    EXPECT_EQ(picture.GetHeight(), 120);
    // The size follows the new data, so nothing of the JPEG's is left.
    EXPECT_EQ(picture.GetDataSize(), static_cast<int>(gif.size()));
    // A failing load leaves nothing behind.
    EXPECT_FALSE(picture.LoadFromBuffer(reinterpret_cast<const BYTE*>("GIF89a"), 6));
    EXPECT_FALSE(picture.HasPicture());
    ASSERT_TRUE(picture.LoadFromResource(259, "JPG"));
    EXPECT_FALSE(picture.LoadFromResource(998, "JPG"));
    EXPECT_FALSE(picture.HasPicture());
    EXPECT_EQ(picture.GetWidth(), 0);
    // Here no new data was found, so the data size is 0 too, not that of the JPEG held before.
    EXPECT_EQ(picture.GetDataSize(), 0);
}

TEST_F(ShellPicture, NoContextOrNoPictureDrawsNothing) {
    CPictureAll picture;
    Canvas canvas(10, 10);
    EXPECT_FALSE(picture.Draw(&canvas.dc, 0, 0, 10, 10, 0, 0));
    EXPECT_FALSE(picture.UpdateSizeForDC(&canvas.dc));
    ASSERT_TRUE(picture.LoadFromResource(247, "GIF"));
    EXPECT_FALSE(picture.Draw(nullptr, 0, 0, 10, 10, 0, 0));
    EXPECT_FALSE(picture.DrawInRect(nullptr, CRect(0, 0, 10, 10)));
    EXPECT_FALSE(picture.UpdateSizeForDC(nullptr));
    // Picture 247 loads as 60 by 120, yet after these calls with a null context its size reads 0
    // by 0.
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_EQ(picture.GetHeight(), 0);
    EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
