/*
 * Keeps the frame's bitmap pointer and, when asked to draw the matching pane, copies the bitmap
 * there through a temporary memory DC.
 */
#include "controls/KVStatusBar.h"

using namespace plat;

void CKVStatusBar::SetBitmap(CBitmap* bitmap) {
    m_bitmap = bitmap;
    if (m_hWnd) Invalidate();
}

void CKVStatusBar::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item || item->itemID != static_cast<UINT>(m_bitmapPane) || !m_bitmap || !m_bitmap->IsCreated()) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    CDC memory;
    if (!dc || !memory.CreateCompatibleDC(dc)) return;
    CBitmap* old = memory.SelectObject(m_bitmap);
    const CRect pane(item->rcItem);
    dc->BitBlt(pane.left, pane.top, pane.Width(), pane.Height(), &memory, 0, 0, SRCCOPY);
    // Deselected first, because GDI lets a bitmap be selected into one DC at a time.
    memory.SelectObject(old);
    memory.DeleteDC();
}
