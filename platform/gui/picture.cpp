/*
 * Turns GIF or JPEG bytes into a QImage and draws parts of it in HIMETRIC coordinates.
 * OleLoadPicture has IsCompletePicture walk the file's structure, decodes the bytes with stb_image
 * and hands an IPicture its own copy of the pixels. The picture stores no HIMETRIC size: get_Width
 * and get_Height derive it through MulDiv, and Render divides by that same rounded size to get
 * from HIMETRIC back to pixels.
 */
#include "platform/gui/picture.h"

#include <QPainter>
#include <climits>
#include <cstring>

#include "platform/gui/gdi.h"

// The decoder, compiled here once for GIF and JPEG from memory only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace plat {

namespace {

constexpr int kHimetricPerInch = 2540;
constexpr int kScreenDpi = 96;

// Walks the blocks of a GIF up to the end of its first image's data.
bool GifHasWholeFirstImage(const unsigned char* d, size_t n) {
    size_t p = 13;
    if (n < p) return false;
    // The 13 bytes are the signature and the screen descriptor. Bit 7 of byte 10 announces a
    // global colour table of 3 * 2^(n+1) bytes, n being the low three bits: n = 7 gives 3 << 8 =
    // 768 bytes.
    if (d[10] & 0x80) p += 3u << ((d[10] & 7) + 1);
    // Each sub-block is a length byte and that many bytes; length 0 ends the chain. A length that
    // leads past the data leaves p >= n, so a chain without its terminator yields false.
    auto skipSubBlocks = [&]() {
        while (p < n) {
            const size_t len = d[p++];
            if (len == 0) return true;
            p += len;
        }
        return false;
    };
    while (p < n) {
        const unsigned char block = d[p++];
        if (block == 0x21) {           // extension: label, then sub-blocks
            if (++p > n || !skipSubBlocks()) return false;
        } else if (block == 0x2C) {    // image descriptor
            if (p + 9 > n) return false;
            const unsigned char flags = d[p + 8];
            p += 9;
            if (flags & 0x80) p += 3u << ((flags & 7) + 1);
            if (++p > n) return false;  // LZW minimum code size
            return skipSubBlocks();
        } else {
            return false;               // trailer before any image, or garbage
        }
    }
    return false;
}

// A JPEG is whole when its end-of-image marker follows the start of scan.
bool JpegHasEnd(const unsigned char* d, size_t n) {
    size_t scan = 0;
    for (size_t i = 2; i + 1 < n; ++i)
        if (d[i] == 0xFF && d[i + 1] == 0xDA) {
            scan = i + 2;
            break;
        }
    if (scan == 0) return false;
    // In scan data a 0xFF byte is followed by a stuffed 0, so the pair FF D9 can only be the
    // marker there.
    for (size_t i = scan; i + 1 < n; ++i)
        if (d[i] == 0xFF && d[i + 1] == 0xD9) return true;
    return false;
}

}  // namespace

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long p = static_cast<long long>(a) * b;
    long long q = p / c;
    const long long r = p % c;
    // Rounds halves away from zero, for either sign. MulDiv(100, 2540, 96): 254000 / 96 is 2645,
    // remainder 80, and 160 >= 96 makes it 2646.
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<long long>(c) : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
    // A quotient outside int also gives -1, which callers can't tell from a true -1.
    if (q > INT_MAX || q < INT_MIN) return -1;
    return static_cast<int>(q);
}

bool IsCompletePicture(const unsigned char* data, size_t size) {
    if (!data) return false;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return GifHasWholeFirstImage(data, size);
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8) return JpegHasEnd(data, size);
    return false;
}

IPicture::IPicture(QImage image) : m_image(std::move(image)) {}

HRESULT IPicture::get_Width(long* width) const {
    if (!width) return E_INVALIDARG;
    *width = MulDiv(m_image.width(), kHimetricPerInch, kScreenDpi);
    return S_OK;
}

HRESULT IPicture::get_Height(long* height) const {
    if (!height) return E_INVALIDARG;
    *height = MulDiv(m_image.height(), kHimetricPerInch, kScreenDpi);
    return S_OK;
}

HRESULT IPicture::Render(CDC* dc, long x, long y, long cx, long cy, long xSrc, long ySrc, long cxSrc, long cySrc,
                         const RECT*) const {
    QPainter* painter = dc ? dc->Painter() : nullptr;
    long wH = 0, hH = 0;
    get_Width(&wH);
    get_Height(&hH);
    // The size test catches a null image (0 wide) as well as a width or height that MulDiv gave up
    // on with -1.
    if (!painter || wH <= 0 || hH <= 0 || cxSrc == 0 || cySrc == 0) return E_INVALIDARG;
    // Source in pixels; HIMETRIC y counts up from the picture's bottom.
    const double sx = m_image.width() / static_cast<double>(wH);
    const double sy = m_image.height() / static_cast<double>(hH);
    const double left = xSrc * sx;
    const double width = cxSrc * sx;
    const double top = (hH - ySrc) * sy;          // first row of the source, from the top
    // For the whole picture upright, ySrc = hH and cySrc = -hH, so top is 0 and height is the full
    // pixel height.
    const double height = -cySrc * sy;            // positive when upright
    QImage part = m_image;
    QRectF source(left, top, width, height);
    bool mirrorX = false, mirrorY = false;
    // A negative extent asks for a flipped drawing. The rectangle is made positive here and the
    // flip is done on the image instead.
    if (source.width() < 0) {
        source = QRectF(source.left() + source.width(), source.top(), -source.width(), source.height());
        mirrorX = true;
    }
    if (source.height() < 0) {
        source = QRectF(source.left(), source.top() + source.height(), source.width(), -source.height());
        mirrorY = true;
    }
    if (mirrorX || mirrorY) {
        part = m_image.mirrored(mirrorX, mirrorY);
        // The wanted pixels have moved to the other side of the mirrored image: in one 100 wide,
        // columns 10 to 30 are now at 70 to 90.
        if (mirrorX) source.moveLeft(m_image.width() - source.right());
        if (mirrorY) source.moveTop(m_image.height() - source.bottom());
    }
    painter->drawImage(QRectF(x, y, cx, cy), part, source);
    return S_OK;
}

HRESULT OleLoadPicture(const void* data, size_t size, std::unique_ptr<IPicture>* picture) {
    if (!picture) return E_INVALIDARG;
    // Emptied before the other checks, so a failed load never leaves the caller with an earlier
    // picture.
    picture->reset();
    if (!data || size == 0) return E_INVALIDARG;
    if (size > static_cast<size_t>(INT_MAX)) return CTL_E_INVALIDPICTURE;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!IsCompletePicture(bytes, size)) return CTL_E_INVALIDPICTURE;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        return (why && std::strcmp(why, "outofmem") == 0) ? E_OUTOFMEMORY : CTL_E_INVALIDPICTURE;
    }
    // This QImage only borrows the decoder's buffer, so the buffer may be freed only after the
    // conversion has made storage of its own.
    QImage image(pixels, w, h, w * 4, QImage::Format_RGBA8888);
    QImage owned = image.convertToFormat(QImage::Format_ARGB32);  // a deep copy in the painter's format
    stbi_image_free(pixels);
    if (owned.isNull()) return E_OUTOFMEMORY;
    *picture = std::make_unique<IPicture>(std::move(owned));
    return S_OK;
}

}  // namespace plat
