/*
 * Translates scroll codes and keys into the steps that keep several lists aligned. One list's
 * scroll is turned into calls for its partners, and a thumb drag into a pixel distance from the
 * list's own position. The functions are pure, so the caller makes the calls and does the
 * scrolling.
 */
#include "controls/scroll_rules.h"

bool SynchOwnerCallsBack(int ownerKind) {
    return ownerKind >= kSynchOwnerCalRain && ownerKind <= kSynchOwnerAnalog;
}

// List 2 of 3 gives {1, 3}.
std::vector<int> PartnerLists(int listNumber, int listCount) {
    std::vector<int> partners;
    if (listNumber < 1 || listNumber > listCount) return partners;
    for (int n = 1; n <= listCount; ++n)
        if (n != listNumber) partners.push_back(n);
    return partners;
}

// The drag is matched on the whole code, unlike in IsThumbTrackCode, so a code with the thumb
// track in its high byte is passed on once, unchanged.
std::vector<ScrollCall> PartnerScrollCalls(int code, int pos) {
    if (code == kScrollThumbTrack)
        return {{kScrollThumbTrack, pos}, {kScrollThumbPosition, pos}, {kScrollEnd, 0}};
    return {{code, pos}};
}

bool IsThumbTrackCode(int code) {
    return (code & 0xFF) == kScrollThumbTrack || ((code >> 8) & 0xFF) == kScrollThumbTrack;
}

// The sign gives the direction: from row 10 to row 12 with rows of 17 pixels is 34, and the way
// back is -34.
int SynchVScrollPixels(int code, int pos, int ownPos, int rowHeight) {
    return IsThumbTrackCode(code) ? (pos - ownPos) * rowHeight : 0;
}

int SynchHScrollPixels(int code, int pos, int ownPos) {
    return IsThumbTrackCode(code) ? pos - ownPos : 0;
}

int ReportedVScrollPos(int code, int messagePos, int trackPos) {
    return (code == kScrollThumbTrack || code == kScrollThumbPosition) ? trackPos : messagePos;
}

// Home and End scroll sideways to the ends, not to the first or last row, which is why they carry
// the left and right codes.
std::optional<KeyScroll> ScrollForKey(int key) {
    switch (key) {
    case kKeyPageUp: return KeyScroll{true, kScrollPageUp};
    case kKeyPageDown: return KeyScroll{true, kScrollPageDown};
    case kKeyUp: return KeyScroll{true, kScrollLineUp};
    case kKeyDown: return KeyScroll{true, kScrollLineDown};
    case kKeyLeft: return KeyScroll{false, kScrollLineLeft};
    case kKeyRight: return KeyScroll{false, kScrollLineRight};
    case kKeyHome: return KeyScroll{false, kScrollLeft};
    case kKeyEnd: return KeyScroll{false, kScrollRight};
    default: return std::nullopt;
    }
}
