// CPictureAll: one GIF or JPEG picture, loaded from a program resource, a
// file or a block of memory through the platform's picture loader, with its
// size in pixels; draws it at a position or into a rectangle, and blits a
// plain bitmap resource. Errors are shown in "CPictureAll Error" boxes.
//
// Both programs compile this file in unchanged: it uses the platform only.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/gdi.h"
#include "platform/gui/geometry.h"
#include "platform/gui/picture.h"
#include "platform/types.h"

class CPictureAll {
public:
    CPictureAll();
    virtual ~CPictureAll();
    CPictureAll(const CPictureAll&) = delete;
    CPictureAll& operator=(const CPictureAll&) = delete;

    // Releases the picture; height, width and data size become 0.
    void FreePicture();

    // A picture resource of the program, e.g. (259, "JPG") or (241, "GIF").
    plat::BOOL LoadFromResource(plat::UINT id, const std::string& type);
    // A picture file (8-bit path).
    plat::BOOL LoadFromFile(const std::string& path);
    // A picture in memory. Releases the picture held before, so a load into
    // a loaded object leaks nothing; TRUE only when a picture now exists.
    plat::BOOL LoadFromBuffer(const plat::BYTE* bytes, int count);

    // The whole picture at (left, top), of width + natural width x magX by
    // height + natural height x magY pixels.
    plat::BOOL Draw(plat::CDC* dc, int left, int top, int width, int height, int magX, int magY);
    // The whole picture stretched into the rectangle.
    plat::BOOL DrawInRect(plat::CDC* dc, plat::CRect rect);
    // A bitmap resource at its own size at (left, top); the held picture is not used.
    plat::BOOL DrawBitmap(plat::CDC* dc, plat::UINT bitmapId, int left, int top);
    // The pixel size for the device context's resolution (96 when printing).
    plat::BOOL UpdateSizeForDC(plat::CDC* dc);

    bool HasPicture() const { return m_picture != nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // The byte count of the data the last load started from.
    int GetDataSize() const { return m_dataSize; }

private:
    // The size in pixels at the given resolutions.
    void SetSizeAt(int dpiX, int dpiY);
    plat::BOOL Render(plat::CDC* dc, int left, int top, int width, int height, const plat::RECT& bounds);

    std::unique_ptr<plat::IPicture> m_picture;
    int32_t m_height = 0;
    int32_t m_dataSize = 0;
    int32_t m_width = 0;
};
