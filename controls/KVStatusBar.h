// CKVStatusBar: the frames' status bar with one owner-drawn pane filled
// from a bitmap that the frame hands to it. The pane's index is given at
// construction: KVRConf draws pane 4, KVRMonitor pane 2. The frame makes
// that pane owner-drawn (SetPaneInfo with SBPS_OWNERDRAW); the bar copies
// the bitmap from its top left corner into the pane, cut at the pane's
// edges. Any other owner-drawn pane is not drawn at all (it stays empty).
// The bar neither loads nor frees the bitmap; without one the pane stays empty.
//
//   CKVStatusBar m_wndStatusBar{4};
//   m_wndStatusBar.Create(this); m_wndStatusBar.SetIndicators(ids, 5);
//   m_bitmap.LoadBitmap(212); m_wndStatusBar.SetBitmap(&m_bitmap);
//   m_wndStatusBar.SetPaneInfo(4, id, style | SBPS_OWNERDRAW | SBPS_NOBORDERS, width);
#pragma once

#include <string>

#include "platform/gui/gdi.h"
#include "platform/gui/statusbar.h"

class CKVStatusBar : public plat::CStatusBar {
public:
    explicit CKVStatusBar(int bitmapPane) : m_bitmapPane(bitmapPane) {}

    int GetBitmapPane() const { return m_bitmapPane; }
    void SetBitmap(plat::CBitmap* bitmap);  // not owned; it must outlive its use
    plat::CBitmap* GetBitmap() const { return m_bitmap; }
    // A text the frame may keep here (CMainFrame::SetOwnerDrawnText); no drawing uses it.
    void SetOwnerDrawnText(const std::string& text) { m_text = text; }
    const std::string& GetOwnerDrawnText() const { return m_text; }

    void DrawItem(plat::LPDRAWITEMSTRUCT item) override;

private:
    int m_bitmapPane;
    plat::CBitmap* m_bitmap = nullptr;
    std::string m_text;
};
