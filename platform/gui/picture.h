// Pictures: the platform's picture loader (the stand-in for the class
// library's OLE picture loading) for GIF and JPEG, decoded by stb_image.
//
// A picture reports its size in HIMETRIC units (hundredths of a millimetre,
// 2540 to the inch) as the original loader does: a GIF or JPEG of w by h
// pixels is MulDiv(w, 2540, 96) by MulDiv(h, 2540, 96), so that converting
// back at 96 pixels per inch gives the pixel size again.
//
// OleLoadPicture fails with a result of its own for each cause:
//   E_INVALIDARG          no data or a null result pointer
//   CTL_E_INVALIDPICTURE  the bytes are no GIF or JPEG, or the picture is cut short
//   E_OUTOFMEMORY         the decoder could not allocate the image
#pragma once

#include <QImage>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/types.h"

namespace plat {

class CDC;
struct RECT;

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A01E1u);
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

// MulDiv of the class library: a * b / c rounded to the nearest integer,
// -1 when c is 0.
int MulDiv(int a, int b, int c);

// One decoded picture.
class IPicture {
public:
    explicit IPicture(QImage image);

    // Size in HIMETRIC.
    HRESULT get_Width(long* width) const;
    HRESULT get_Height(long* height) const;

    // Draws the part (xSrc, ySrc, cxSrc, cySrc) of the picture, given in
    // HIMETRIC with the y axis pointing up (so (0, height, width, -height)
    // is the whole picture upright), stretched into the rectangle
    // (x, y, cx, cy) of the drawing context (a window's CPaintDC, or a
    // memory context with a bitmap selected). The metafile bounds have no
    // meaning for bitmaps and are not taken. E_INVALIDARG without a context
    // that draws or with an empty source.
    HRESULT Render(CDC* dc, long x, long y, long cx, long cy, long xSrc, long ySrc, long cxSrc, long cySrc,
                   const RECT* metafileBounds = nullptr) const;

    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};

// Decodes a GIF (first frame) or JPEG from memory.
HRESULT OleLoadPicture(const void* data, size_t size, std::unique_ptr<IPicture>* picture);

// True when the bytes hold a whole GIF or JPEG picture (the decoder
// accepts some cut-off files; the loader refuses them with this check).
bool IsCompletePicture(const unsigned char* data, size_t size);

}  // namespace plat
