/*
 * Checks that picture bytes in memory become a picture with its size in HIMETRIC, that it can be
 * drawn into a bitmap, and that damaged or foreign data gives an error and no picture. The GIF and
 * the JPEG are built in code, so their sizes and colours are known beforehand and can be cut at
 * chosen places. The JPEG comes from the stb writer, which is compiled into this file as static
 * functions. Further tests decode pictures from a program's resources and pin down the rounding of
 * MulDiv, on which the size checks rest.
 */
#include <QImage>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "frame_support.h"
#include "platform/gui/gdi.h"
#include "platform/gui/picture.h"
#include "platform/gui/resource.h"

using namespace plat;

namespace {

// A GIF of w by h pixels in two colours (left half red, right half blue),
// written with 8-bit codes and a clear code often enough that the code
// width never grows.
std::string MakeGif(int w, int h) {
    std::string g = "GIF89a";
    // GIF stores 16-bit numbers with the low byte first: 165 becomes A5 00.
    auto word = [&](int v) {
        g += static_cast<char>(v & 0xFF);
        g += static_cast<char>(v >> 8);
    };
    word(w);
    word(h);
    g += static_cast<char>(0xF6);  // global table of 128 colours
    g += '\0';
    g += '\0';
    for (int i = 0; i < 128; ++i) {
        // Entry 0 is red, entry 1 is blue and the other 126 are black. The table must have all 128
        // entries that the flags above announce, or the decoder would read image data as colours.
        const char rgb[3] = {static_cast<char>(i == 0 ? 255 : 0), 0, static_cast<char>(i == 1 ? 255 : 0)};
        g.append(rgb, 3);
    }
    g += ',';
    word(0);
    word(0);
    word(w);
    word(h);
    g += '\0';
    g += static_cast<char>(7);  // minimum code size
    // With a minimum code size of 7, codes 0 to 127 are colours, 128 clears the decoder's table
    // and 129 ends the data. Codes start out 8 bits wide.
    std::vector<int> codes{128};
    int sinceClear = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A decoder adds a table entry for each code after the first one that follows a clear,
            // starting at 130, and goes to 9-bit codes once the table reaches 256. A run of 100
            // pixels fills it to 228 at most, so one byte per code stays right. The count restarts
            // at 1 because the current pixel already belongs to the new run.
            if (++sinceClear > 100) {
                codes.push_back(128);
                sinceClear = 1;
            }
            codes.push_back(x < w / 2 ? 0 : 1);
        }
    codes.push_back(129);
    std::string data;
    for (int c : codes) data += static_cast<char>(c);  // 8-bit codes: one byte each
    // Image data goes in blocks headed by a length byte, hence at most 255 bytes each; the zero
    // byte after the loop ends the chain. For 40 by 30 pixels there are 1200 colours, 12 clears
    // and the end code: 1213 bytes, in four full blocks and one of 193.
    for (size_t i = 0; i < data.size(); i += 255) {
        const std::string block = data.substr(i, 255);
        g += static_cast<char>(block.size());
        g += block;
    }
    g += '\0';
    g += ';';
    return g;
}

std::string MakeJpeg(int w, int h) {
    std::vector<unsigned char> rgb(static_cast<size_t>(w * h * 3), 0);
    for (int i = 0; i < w * h; ++i) rgb[static_cast<size_t>(i * 3 + 1)] = 200;  // green
    std::string out;
    // The writer hands over its output in pieces, so the callback appends instead of assigning.
    // The arguments after the size are 3 bytes per pixel and quality 90.
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &out, w, h, 3, rgb.data(), 90);
    return out;
}

class Pictures : public FrameTest {};

TEST_F(Pictures, GifAndJpegDecodeWithTheirSizesInHimetric) {
    struct Case {
        const char* name;
        std::string bytes;
        int w, h;
        QRgb centre;
    };
    const Case cases[] = {
        {"gif", MakeGif(165, 200), 165, 200, qRgb(255, 0, 0)},
        {"jpeg", MakeJpeg(59, 14), 59, 14, qRgb(0, 200, 0)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<IPicture> picture;
        ASSERT_EQ(OleLoadPicture(c.bytes.data(), c.bytes.size(), &picture), S_OK) << c.name;
        ASSERT_TRUE(picture) << c.name;
        long wH = 0, hH = 0;
        picture->get_Width(&wH);
        picture->get_Height(&hH);
        // HIMETRIC counts hundredths of a millimetre, 2540 to the inch, and the pixels are taken
        // at 96 to the inch. The 165 pixels give 4365.6, rounded to 4366, which comes back as 165.
        EXPECT_EQ(wH, MulDiv(c.w, 2540, 96)) << c.name;
        EXPECT_EQ(hH, MulDiv(c.h, 2540, 96)) << c.name;
        // Back to pixels at 96 per inch, as the picture loader of the programs does.
        EXPECT_EQ(MulDiv(wH, 96, 2540), c.w) << c.name;
        EXPECT_EQ(MulDiv(hH, 96, 2540), c.h) << c.name;

        // Rendered upright and stretched into a rectangle twice its size.
        // onto a bitmap in a memory context.
        const int cw = 2 * c.w + 10, ch = 2 * c.h + 10;
        const std::vector<uint32_t> white(static_cast<size_t>(cw * ch), 0xFFFFFFFFu);
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateBitmap(cw, ch, 1, 32, white.data()));
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        CBitmap* old = memory.SelectObject(&bitmap);
        // The source's vertical axis points up, so the source rectangle starts at the full height
        // and runs by a negative height; this is what draws the picture upright.
        EXPECT_EQ(picture->Render(&memory, 10, 10, 2 * c.w, 2 * c.h, 0, hH, wH, -hH), S_OK);
        memory.SelectObject(old);
        memory.DeleteDC();
        const QImage& canvas = *bitmap.Image();
        EXPECT_EQ(picture->Render(nullptr, 0, 0, 1, 1, 0, hH, wH, -hH), E_INVALIDARG) << c.name;
        // The target is twice the picture's size, so a quarter of the picture's width is an eighth
        // of the target's: well inside the GIF's red left half, away from the blended edge. The
        // tolerance of 12 below allows for JPEG loss and scaling.
        const QColor got = canvas.pixelColor(10 + c.w / 4, 10 + c.h);
        const QColor want(c.centre);
        EXPECT_NEAR(got.red(), want.red(), 12) << c.name;
        EXPECT_NEAR(got.green(), want.green(), 12) << c.name;
        EXPECT_NEAR(got.blue(), want.blue(), 12) << c.name;
        EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::white)) << c.name;  // nothing outside
    }
}

TEST_F(Pictures, TruncatedAndForeignDataFailAsNoPicture) {
    const std::string gif = MakeGif(40, 30);
    const std::string jpeg = MakeJpeg(40, 30);
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT result;
    };
    // The 13 bytes of the header case are the signature and the screen description, which end just
    // before the colour table. Empty input is told apart from bad data by its own error code.
    const Case cases[] = {
        {"gif cut in its image data", gif.substr(0, gif.size() / 2), CTL_E_INVALIDPICTURE},
        {"gif header only", gif.substr(0, 13), CTL_E_INVALIDPICTURE},
        {"jpeg cut before its end", jpeg.substr(0, jpeg.size() - 40), CTL_E_INVALIDPICTURE},
        {"jpeg header only", jpeg.substr(0, 20), CTL_E_INVALIDPICTURE},
        {"text", "[Profile]\r\nPort=COM1\r\n", CTL_E_INVALIDPICTURE},
        {"png is not ours", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'), CTL_E_INVALIDPICTURE},
        {"nothing", "", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // Starts with a picture in place, since a null pointer could not show that a failed load
        // resets it.
        std::unique_ptr<IPicture> picture = std::make_unique<IPicture>(QImage(1, 1, QImage::Format_ARGB32));
        EXPECT_EQ(OleLoadPicture(c.bytes.data(), c.bytes.size(), &picture), c.result) << c.name;
        EXPECT_FALSE(picture) << c.name;  // an earlier result never survives
    }
}

TEST_F(Pictures, ThePicturesOfTheProgramsResourcesDecode) {
    SetResourceProgram("conf");
    struct Case {
        const char* type;
        int id;
    };
    for (const Case& c : {Case{"GIF", 241}, Case{"JPG", 259}}) {
        std::string bytes;
        ASSERT_TRUE(LoadResourceBytes(c.type, c.id, bytes)) << c.type << c.id;
        std::unique_ptr<IPicture> picture;
        EXPECT_EQ(OleLoadPicture(bytes.data(), bytes.size(), &picture), S_OK) << c.type << c.id;
    }
}

TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesZero) {
    // The exact values are 4365.625, 2.5 and -2.5; a zero divisor answers -1.
    EXPECT_EQ(MulDiv(165, 2540, 96), 4366);
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(7, 1, 0), -1);
}

}  // namespace
