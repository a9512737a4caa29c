// Scroll codes and the rules of the lists that scroll in step. The codes are
// the class library's scroll-bar codes (WM_HSCROLL / WM_VSCROLL low word),
// the keys its virtual-key codes; the rule functions take them as plain ints.
#pragma once

#include <optional>
#include <vector>

enum : int {
    kScrollLineUp = 0, kScrollLineLeft = 0,
    kScrollLineDown = 1, kScrollLineRight = 1,
    kScrollPageUp = 2, kScrollPageLeft = 2,
    kScrollPageDown = 3, kScrollPageRight = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollTop = 6, kScrollLeft = 6,
    kScrollBottom = 7, kScrollRight = 7,
    kScrollEnd = 8,
};

enum : int {
    kKeyPageUp = 0x21, kKeyPageDown = 0x22, kKeyEnd = 0x23, kKeyHome = 0x24,
    kKeyLeft = 0x25, kKeyUp = 0x26, kKeyRight = 0x27, kKeyDown = 0x28,
};

// Owner kinds of CKVSynchListCtrl: the dialog class that gets the callbacks.
enum : int {
    kSynchOwnerNone = 0,
    kSynchOwnerCalRain = 1,
    kSynchOwnerCalWinds = 2,
    kSynchOwnerCalPTU = 3,
    kSynchOwnerAnalog = 4,
    kSynchOwnerMonitor = 5,  // the online monitoring dialog: no callbacks
};

// True for the kinds 1 to 4, whose owners move the partner lists; any other
// kind makes the list scroll alone.
bool SynchOwnerCallsBack(int ownerKind);

// The lists of an owner with listCount lists (2 or 3) that follow list
// listNumber, in rising order; none when listNumber is not one of them.
std::vector<int> PartnerLists(int listNumber, int listCount);

// What an owner calls on each partner for one scroll of a list: a thumb drag
// (SB_THUMBTRACK) as THUMBTRACK (pos), THUMBPOSITION (pos), ENDSCROLL (0);
// every other code once as received.
struct ScrollCall {
    int code;
    int pos;
    bool operator==(const ScrollCall&) const = default;
};
std::vector<ScrollCall> PartnerScrollCalls(int code, int pos);

// SB_THUMBTRACK in the low or the high byte of the code.
bool IsThumbTrackCode(int code);

// The list-view scroll that CKVSynchListCtrl::SynchVScroll / SynchHScroll make
// before the default handling: for a thumb track, vertically
// (pos - ownPos) x rowHeight pixels, horizontally (pos - ownPos) pixels;
// 0 (no scroll) for every other code.
int SynchVScrollPixels(int code, int pos, int ownPos, int rowHeight);
int SynchHScrollPixels(int code, int pos, int ownPos);

// The position that CKVSynchListCtrl reports to its owner for its own
// vertical scroll: the scroll bar's 32-bit track position for THUMBTRACK and
// THUMBPOSITION (the message's 16-bit position cuts long lists), otherwise
// the message's position.
int ReportedVScrollPos(int code, int messagePos, int trackPos);

// The scroll that a navigation key stands for in a CKVSynchListCtrl; none for
// every other key (swallowed).
struct KeyScroll {
    bool vertical;
    int code;
    bool operator==(const KeyScroll&) const = default;
};
std::optional<KeyScroll> ScrollForKey(int key);
