/*
 * Decodes a picture from a resource, a file or memory and paints it scaled onto a device context.
 * Resource and file loads both end in LoadFromBuffer, which replaces the held picture and stores a
 * first pixel size for 96 dpi; UpdateSizeForDC recomputes that size for another device. Drawing
 * works from the picture's own measures, not from the stored pixel size. Draw and DrawInRect
 * answer FALSE without a loaded picture, while DrawBitmap does not need one.
 */
#include "controls/PictureAll.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/gui/resource.h"
#include "platform/msgbox.h"
#include "platform/regular_file.h"
#include "platform/wnd.h"

using namespace plat;

namespace {

// The picture's measures have 2540 units to the inch. MulDiv rounds to the nearest pixel: 1000
// units at 96 dpi are 37.8, so 38 pixels.
constexpr int kHimetricPerInch = 2540;
constexpr int kScreenDpi = 96;
constexpr size_t kMaxCauseLength = 255;

void ShowError(const std::string& text) {
    CWnd* main = AfxGetMainWnd();
    MessageBox(main ? main->GetSafeHwnd() : HWND_NONE, text, "CPictureAll Error", MB_OK | MB_ICONHAND);
}

// No picture of these programs comes near this size.
constexpr size_t kMaxPictureFileBytes = 64 * 1024 * 1024;

// The whole file, or nothing when it cannot be read as a regular file (the
// cause in `cause`).
bool ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes, std::string& cause) {
    plat::FileFault fault;
    const auto content = plat::ReadRegularFile(path, kMaxPictureFileBytes, &fault);
    if (!content) {
        cause = "'" + path + "' cannot be opened: " + plat::FileFaultText(fault) + ".";
        if (cause.size() > kMaxCauseLength) cause.resize(kMaxCauseLength);
        return false;
    }
    bytes.assign(content->begin(), content->end());
    return true;
}

}  // namespace

CPictureAll::CPictureAll() = default;

CPictureAll::~CPictureAll() { FreePicture(); }

void CPictureAll::FreePicture() {
    m_picture.reset();
    m_height = 0;
    m_dataSize = 0;
    m_width = 0;
}

BOOL CPictureAll::LoadFromResource(UINT id, const std::string& type) {
    FreePicture();
    std::string bytes;
    // Resource ids have 16 bits, so higher bits are dropped: 0x10103 looks up 0x103, which is 259.
    if (!LoadResourceBytes(type, static_cast<int>(id & 0xFFFF), bytes)) {
        ShowError("FindResource() Failed\t");
        return FALSE;
    }
    return LoadFromBuffer(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
}

BOOL CPictureAll::LoadFromFile(const std::string& path) {
    FreePicture();
    std::vector<BYTE> bytes;
    std::string cause;
    if (!ReadWholeFile(path, bytes, cause)) {
        ShowError(cause);
        return FALSE;
    }
    return LoadFromBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

BOOL CPictureAll::LoadFromBuffer(const BYTE* bytes, int count) {
    FreePicture();
    // Set before decoding, so after a failed decode the byte count stays while width and height
    // are 0.
    m_dataSize = count > 0 ? count : 0;
    if (!bytes || count <= 0) return FALSE;
    // The loader reads from its own copy, as it reads from a stream on a
    // memory block of its own.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[static_cast<size_t>(count)]);
    if (!block) {
        ShowError("Can not allocate enough memory\t");
        return FALSE;
    }
    std::memcpy(block.get(), bytes, static_cast<size_t>(count));
    // Other failures show no box: they are recognised below by the missing picture and just give
    // FALSE.
    if (OleLoadPicture(block.get(), static_cast<size_t>(count), &m_picture) == E_NOINTERFACE) {
        ShowError("IPicture interface is not supported\t");
        m_picture.reset();
        return FALSE;
    }
    if (!m_picture) return FALSE;
    SetSizeAt(kScreenDpi, kScreenDpi);
    return TRUE;
}

void CPictureAll::SetSizeAt(int dpiX, int dpiY) {
    long wH = 0, hH = 0;
    m_picture->get_Width(&wH);
    m_picture->get_Height(&hH);
    m_height = MulDiv(static_cast<int>(hH), dpiY, kHimetricPerInch);
    m_width = MulDiv(static_cast<int>(wH), dpiX, kHimetricPerInch);
}

BOOL CPictureAll::Render(CDC* dc, int left, int top, int width, int height, const RECT& bounds) {
    long wH = 0, hH = 0;
    m_picture->get_Width(&wH);
    m_picture->get_Height(&hH);
    // The picture's vertical axis runs upwards, so the source starts at its full height and
    // extends by minus that height; a positive height from 0 would draw it upside down.
    if (FAILED(m_picture->Render(dc, left, top, width, height, 0, hH, wH, -hH, &bounds))) {
        ShowError("Can not allocate enough memory\t");
        return FALSE;
    }
    return TRUE;
}

BOOL CPictureAll::Draw(CDC* dc, int left, int top, int width, int height, int magX, int magY) {
    if (!dc || !dc->Painter() || !m_picture) return FALSE;
    long wH = 0, hH = 0;
    m_picture->get_Width(&wH);
    m_picture->get_Height(&hH);
    // The natural size is rounded to whole pixels, multiplied, then added to the given size. A
    // picture 2540 units wide at 96 dpi with magX 2 and width 10 comes out 10 + 192 = 202 pixels
    // wide.
    const int extraX = MulDiv(static_cast<int>(wH), dc->GetDeviceCaps(LOGPIXELSX), kHimetricPerInch) * magX;
    const int extraY = MulDiv(static_cast<int>(hH), dc->GetDeviceCaps(LOGPIXELSY), kHimetricPerInch) * magY;
    return Render(dc, left, top, width + extraX, height + extraY, CRect(left, top, extraX, extraY));
}

BOOL CPictureAll::DrawInRect(CDC* dc, CRect rect) {
    if (!dc || !dc->Painter() || !m_picture) return FALSE;
    return Render(dc, rect.left, rect.top, rect.Width(), rect.Height(), rect);
}

BOOL CPictureAll::DrawBitmap(CDC* dc, UINT bitmapId, int left, int top) {
    if (!dc) return FALSE;
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId)) return FALSE;
    BITMAP info;
    bitmap.GetBitmap(&info);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(&bitmap);
    dc->BitBlt(left, top, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    memory.SelectObject(old);
    memory.DeleteDC();
    bitmap.DeleteObject();
    return TRUE;
}

BOOL CPictureAll::UpdateSizeForDC(CDC* dc) {
    if (!dc || !m_picture) {
        // Without a context the size is cleared too, though the picture stays held; a later call
        // with one restores it.
        m_height = 0;
        m_width = 0;
        return FALSE;
    }
    const bool printing = dc->IsPrinting();
    SetSizeAt(printing ? kScreenDpi : dc->GetDeviceCaps(LOGPIXELSX),
              printing ? kScreenDpi : dc->GetDeviceCaps(LOGPIXELSY));
    return TRUE;
}
