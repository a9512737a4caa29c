// CKVSynchListCtrl: a list of two or three side by side (CKVListCtrl) that
// scroll and select in step as if they were one table. Every scroll, arrow
// key and click in one list is reported to the owning dialog (CKVSynchOwner),
// which moves the partner lists through their SynchVScroll / SynchHScroll and
// copies the selection; the functions SynchPartner* below are that owner's
// side, for the dialogs to call from their callbacks.
//
// Binding by the owner: AttachDlgItem (or DDX_Control), SetOwner (this,
// list number 1..3, owner kind), and, once the lists have rows,
// SetRowHeight(GetRowHeight()). Owner kinds 1 to 4 (kSynchOwnerCalRain,
// kSynchOwnerCalWinds, kSynchOwnerCalPTU, kSynchOwnerAnalog) get the
// callbacks; any other kind (0, or 5 for the online monitoring dialog) makes
// the list scroll alone.
//
// Keys: the eight navigation keys act through the list's scroll handlers
// (Page Up/Down and Up/Down vertically, Left/Right and Home/End
// horizontally), so the partners repeat them; every other key, and every
// character (no incremental search), is swallowed. A list that is being moved
// as a partner reports none of its own scrolls back to the owner.
#pragma once

#include <span>

#include "controls/KVListCtrl.h"
#include "controls/scroll_rules.h"

// The dialog that owns a group of lists in step.
class CKVSynchOwner {
public:
    // List `listNumber` scrolled (vertically, horizontally) or was clicked.
    virtual void SynchVScroll(int listNumber, plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) = 0;
    virtual void SynchHScroll(int listNumber, plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) = 0;
    virtual void SynchSelection(int listNumber) = 0;

protected:
    ~CKVSynchOwner() = default;
};

class CKVSynchListCtrl : public CKVListCtrl {
public:
    CKVSynchListCtrl() = default;

    void SetOwner(CKVSynchOwner* owner, int listNumber, int ownerKind);
    CKVSynchOwner* GetOwner() const { return m_owner; }
    int GetListNumber() const { return m_listNumber; }
    int GetOwnerKind() const { return m_ownerKind; }
    void SetRowHeight(int pixels) { m_rowHeight = pixels; }
    // The pixel height of the second row; 0 when the list has none.
    int GetRowHeight() const;

    // Called by the owner on a partner while the first list handles its
    // scroll or key message: a thumb track scrolls to the position, then the
    // partner gets the default handling of that message, so it repeats it.
    void SynchVScroll(plat::UINT code, plat::UINT pos, plat::CScrollBar* bar);
    void SynchHScroll(plat::UINT code, plat::UINT pos, plat::CScrollBar* bar);
    // The scroll that a navigation key stands for (WM_KEYDOWN's handling).
    void ScrollByKey(plat::UINT key);

protected:
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnVScroll(plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) override;
    void OnHScroll(plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) override;
    void OnKeyDown(plat::UINT key, plat::UINT repeat, plat::UINT flags) override;
    void OnChar(plat::UINT ch, plat::UINT repeat, plat::UINT flags) override;

private:
    bool CallsBack() const { return m_owner && !m_asPartner && SynchOwnerCallsBack(m_ownerKind); }
    void DefaultAsPartner();

    int m_rowHeight = 0;
    CKVSynchOwner* m_owner = nullptr;
    int m_listNumber = 0;
    int m_ownerKind = kSynchOwnerNone;
    bool m_asPartner = false;  // inside SynchVScroll / SynchHScroll
};

// The owner's side. `lists` holds the owner's lists in order (list n at
// index n - 1); a list number outside them does nothing. A scroll of list
// `listNumber` moves every other list: a thumb track as THUMBTRACK (pos),
// THUMBPOSITION (pos) and ENDSCROLL (0), every other code once as received.
void SynchPartnerVScroll(std::span<CKVSynchListCtrl* const> lists, int listNumber, plat::UINT code, plat::UINT pos,
                         plat::CScrollBar* bar);
void SynchPartnerHScroll(std::span<CKVSynchListCtrl* const> lists, int listNumber, plat::UINT code, plat::UINT pos,
                         plat::CScrollBar* bar);
// A click in list `listNumber`: the other lists lose their selection and
// select the rows selected in it, and take its focus row (from which the
// arrow keys that follow move every list alike).
void SynchPartnerSelection(std::span<CKVSynchListCtrl* const> lists, int listNumber);
