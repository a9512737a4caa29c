/*
 * Keeps neighbouring lists in step by replaying one list's input on the others. A scroll or
 * navigation key first takes effect in the list itself and then goes to the owner, whose
 * SynchPartner functions call SynchVScroll or SynchHScroll on the partners. These must run while
 * the first list's message is still being handled, because they rely on Default() to repeat it.
 * m_asPartner marks a list that is being moved, so its own reports end there.
 */
#include "controls/KVSynchListCtrl.h"

using namespace plat;

void CKVSynchListCtrl::SetOwner(CKVSynchOwner* owner, int listNumber, int ownerKind) {
    m_owner = owner;
    m_listNumber = listNumber;
    m_ownerKind = ownerKind;
}

int CKVSynchListCtrl::GetRowHeight() const {
    CRect row;
    return GetItemRect(1, &row, LVIR_BOUNDS) ? row.Height() : 0;
}

void CKVSynchListCtrl::DefaultAsPartner() {
    // The default scroll may make this list's own scroll bar report a scroll
    // again: that report must not reach the owner, or the lists would step twice.
    const bool was = m_asPartner;
    m_asPartner = true;
    Default();
    // The earlier state is put back instead of false, so a nested call does not end the outer
    // call's protection.
    m_asPartner = was;
}

void CKVSynchListCtrl::SynchVScroll(UINT code, UINT pos, CScrollBar*) {
    // In report view the vertical scroll bar counts rows while Scroll takes pixels, hence the row
    // height. The horizontal bar already counts pixels.
    const int pixels = SynchVScrollPixels(static_cast<int>(code), static_cast<int>(pos), GetScrollPos(SB_VERT), m_rowHeight);
    if (pixels) Scroll(CSize(0, pixels));
    DefaultAsPartner();
}

void CKVSynchListCtrl::SynchHScroll(UINT code, UINT pos, CScrollBar*) {
    const int pixels = SynchHScrollPixels(static_cast<int>(code), static_cast<int>(pos), GetScrollPos(SB_HORZ));
    if (pixels) Scroll(CSize(pixels, 0));
    DefaultAsPartner();
}

void CKVSynchListCtrl::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    SCROLLINFO info;
    // WM_VSCROLL carries only 16 bits of the thumb position: row 70000 would arrive as 4464. The
    // track position in SCROLLINFO has 32 bits.
    if (GetScrollInfo(SB_VERT, &info, SIF_TRACKPOS))
        pos = static_cast<UINT>(ReportedVScrollPos(static_cast<int>(code), static_cast<int>(pos), info.nTrackPos));
    const HWND self = m_hWnd;
    Default();
    // The window is tested before CallsBack, which reads members, because the default handling can
    // end with the list destroyed.
    if (IsWindow(self) && CallsBack()) m_owner->SynchVScroll(m_listNumber, code, pos, bar);
}

void CKVSynchListCtrl::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    const HWND self = m_hWnd;
    Default();
    if (IsWindow(self) && CallsBack()) m_owner->SynchHScroll(m_listNumber, code, pos, bar);
}

void CKVSynchListCtrl::ScrollByKey(UINT key) {
    const std::optional<KeyScroll> scroll = ScrollForKey(static_cast<int>(key));
    if (!scroll) return;
    // The current message is still WM_KEYDOWN here, so Default() in the handler makes the list act
    // on the key itself, and the partners then do the same.
    if (scroll->vertical) OnVScroll(static_cast<UINT>(scroll->code), 0, nullptr);
    else OnHScroll(static_cast<UINT>(scroll->code), 0, nullptr);
}

void CKVSynchListCtrl::OnKeyDown(UINT key, UINT, UINT) { ScrollByKey(key); }

void CKVSynchListCtrl::OnChar(UINT, UINT, UINT) {}

BOOL CKVSynchListCtrl::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_REFLECT_BASE + WM_NOTIFY) {
        const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
        if (code == NM_CLICK) {
            if (CallsBack()) m_owner->SynchSelection(m_listNumber);
            *result = 0;
            return TRUE;
        }
        if (code == LVN_INSERTITEM) {
            *result = 0;
            return TRUE;
        }
    }
    return CKVListCtrl::OnWndMsg(msg, wParam, lParam, result);
}

namespace {
template <class Move>
void MovePartners(std::span<CKVSynchListCtrl* const> lists, int listNumber, UINT code, UINT pos, Move move) {
    // Partner numbers count from 1 and the span from 0: with three lists, a scroll of list 2 moves
    // lists 1 and 3, at indexes 0 and 2. Null entries are skipped.
    for (int partner : PartnerLists(listNumber, static_cast<int>(lists.size()))) {
        CKVSynchListCtrl* list = lists[static_cast<size_t>(partner - 1)];
        if (!list) continue;
        for (const ScrollCall& call : PartnerScrollCalls(static_cast<int>(code), static_cast<int>(pos)))
            move(*list, static_cast<UINT>(call.code), static_cast<UINT>(call.pos));
    }
}
}  // namespace

void SynchPartnerVScroll(std::span<CKVSynchListCtrl* const> lists, int listNumber, UINT code, UINT pos, CScrollBar* bar) {
    MovePartners(lists, listNumber, code, pos, [bar](CKVSynchListCtrl& l, UINT c, UINT p) { l.SynchVScroll(c, p, bar); });
}

void SynchPartnerHScroll(std::span<CKVSynchListCtrl* const> lists, int listNumber, UINT code, UINT pos, CScrollBar* bar) {
    MovePartners(lists, listNumber, code, pos, [bar](CKVSynchListCtrl& l, UINT c, UINT p) { l.SynchHScroll(c, p, bar); });
}

void SynchPartnerSelection(std::span<CKVSynchListCtrl* const> lists, int listNumber) {
    const std::vector<int> partners = PartnerLists(listNumber, static_cast<int>(lists.size()));
    // The clicked list is looked up only when there are partners, so a list number outside the
    // span never becomes an index.
    CKVSynchListCtrl* clicked = partners.empty() ? nullptr : lists[static_cast<size_t>(listNumber - 1)];
    if (!clicked) return;
    std::vector<int> selected;
    for (POSITION at = clicked->GetFirstSelectedItemPosition(); at;) selected.push_back(clicked->GetNextSelectedItem(at));
    const int focused = clicked->GetNextItem(-1, LVNI_FOCUSED);
    for (int partner : partners) {
        CKVSynchListCtrl* list = lists[static_cast<size_t>(partner - 1)];
        if (!list) continue;
        // Item -1 addresses all rows, which clears the old selection before the copied one is set.
        list->SetItemState(-1, 0, LVIS_SELECTED);
        for (int row : selected) list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        // The focus row too, so that the keys that follow move every list from the same row.
        if (focused >= 0) list->SetItemState(focused, LVIS_FOCUSED, LVIS_FOCUSED);
    }
}
