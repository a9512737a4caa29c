/*
 * Checks how a scroll in one list is carried over to the lists beside it. The first tests pin the
 * rule functions one by one: which lists are partners, which calls they get, and how many pixels
 * they move. The last test joins these rules in FakeOwner, which scrolls the user's FakeList, then
 * runs the partner calls on the others and compares their top rows. List numbers count from 1, so
 * the fakes subtract 1 to index their vector.
 */
#include "controls/scroll_rules.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// A list is never its own partner, and a number outside 1 to the count, such as 3 of 2 or 0 of 3,
// has no partners at all.
TEST(SynchScroll, PartnersOfTwoAndThreeLists) {
    EXPECT_EQ(PartnerLists(1, 2), (std::vector<int>{2}));
    EXPECT_EQ(PartnerLists(2, 2), (std::vector<int>{1}));
    EXPECT_EQ(PartnerLists(2, 3), (std::vector<int>{1, 3}));
    EXPECT_TRUE(PartnerLists(3, 2).empty());
    EXPECT_TRUE(PartnerLists(0, 3).empty());
    for (int kind : {1, 2, 3, 4}) EXPECT_TRUE(SynchOwnerCallsBack(kind)) << kind;
    for (int kind : {0, 5, -1, 6}) EXPECT_FALSE(SynchOwnerCallsBack(kind)) << kind;
}

TEST(SynchScroll, CallsAndPixelsOfEveryCode) {
    EXPECT_EQ(PartnerScrollCalls(kScrollThumbTrack, 42),
              (std::vector<ScrollCall>{{kScrollThumbTrack, 42}, {kScrollThumbPosition, 42}, {kScrollEnd, 0}}));
    for (int code : {kScrollLineUp, kScrollLineDown, kScrollPageUp, kScrollPageDown, kScrollThumbPosition, kScrollTop,
                     kScrollBottom, kScrollEnd})
        EXPECT_EQ(PartnerScrollCalls(code, 7), (std::vector<ScrollCall>{{code, 7}})) << code;

    // The distance is the target row less the partner's top row, times the row height: (12 - 5) *
    // 16 = 112 pixels down, and (2 - 5) * 16 = -48 pixels up.
    EXPECT_EQ(SynchVScrollPixels(kScrollThumbTrack, 12, 5, 16), 7 * 16);
    EXPECT_EQ(SynchVScrollPixels(kScrollThumbTrack << 8, 2, 5, 16), -3 * 16);  // the code in the high byte
    EXPECT_EQ(SynchVScrollPixels(kScrollThumbTrack, 12, 5, 0), 0);              // a list with one row
    EXPECT_EQ(SynchVScrollPixels(kScrollThumbPosition, 12, 5, 16), 0);
    EXPECT_EQ(SynchVScrollPixels(kScrollLineDown, 12, 5, 16), 0);
    EXPECT_EQ(SynchHScrollPixels(kScrollThumbTrack, 120, 30), 90);
    EXPECT_EQ(SynchHScrollPixels(kScrollLineRight, 120, 30), 0);

    // 464 is 66000 - 65536, what is left of the position in 16 bits. For the thumb codes the full
    // position must win, or lists longer than 65535 rows would jump back.
    EXPECT_EQ(ReportedVScrollPos(kScrollThumbTrack, 464, 66000), 66000);
    EXPECT_EQ(ReportedVScrollPos(kScrollThumbPosition, 464, 66000), 66000);
    EXPECT_EQ(ReportedVScrollPos(kScrollLineDown, 0, 66000), 0);
}

TEST(SynchScroll, NavigationKeys) {
    struct Case { int key; std::optional<KeyScroll> scroll; };
    const Case cases[] = {
        {kKeyPageUp, KeyScroll{true, kScrollPageUp}},   {kKeyPageDown, KeyScroll{true, kScrollPageDown}},
        {kKeyUp, KeyScroll{true, kScrollLineUp}},       {kKeyDown, KeyScroll{true, kScrollLineDown}},
        {kKeyLeft, KeyScroll{false, kScrollLineLeft}},  {kKeyRight, KeyScroll{false, kScrollLineRight}},
        {kKeyHome, KeyScroll{false, kScrollLeft}},      {kKeyEnd, KeyScroll{false, kScrollRight}},
        {'A', std::nullopt},                            {0x0D, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ScrollForKey(c.key), c.scroll) << c.key;
}

// Lists that scroll vertically by rows, and an owner that moves the
// partners as the owner dialogs do.
struct FakeList {
    int top = 0;
    int rowHeight = 16;
    static constexpr int kRows = 100, kPage = 10;
    void ScrollPixels(int px) { top = std::clamp(top + (rowHeight ? px / rowHeight : 0), 0, kRows - kPage); }
    // Thumb codes carry an absolute row, so repeating one changes nothing. kScrollBottom aims at
    // row 100 and the clamp brings it to 90, the last top row that still fills a page of 10.
    void DefaultVScroll(int code, int pos) {
        int t = top;
        switch (code) {
        case kScrollLineUp: --t; break;
        case kScrollLineDown: ++t; break;
        case kScrollPageUp: t -= kPage; break;
        case kScrollPageDown: t += kPage; break;
        case kScrollThumbTrack:
        case kScrollThumbPosition: t = pos; break;
        case kScrollTop: t = 0; break;
        case kScrollBottom: t = kRows; break;
        default: break;
        }
        top = std::clamp(t, 0, kRows - kPage);
    }
};

struct FakeOwner {
    int kind;
    std::vector<FakeList> lists;
    // The user's own list moves before the kind is checked, so it scrolls even when the partners
    // are left alone. partner.top is read afresh for each call: tracking from 10 to 15 moves 80
    // pixels, or 5 rows, and the thumb position call that follows then finds a distance of 0.
    void UserScrolls(int list, int code, int pos) {
        lists[list - 1].DefaultVScroll(code, pos);
        if (!SynchOwnerCallsBack(kind)) return;
        for (int p : PartnerLists(list, static_cast<int>(lists.size()))) {
            FakeList& partner = lists[p - 1];
            for (const ScrollCall& call : PartnerScrollCalls(code, pos)) {
                partner.ScrollPixels(SynchVScrollPixels(call.code, call.pos, partner.top, partner.rowHeight));
                partner.DefaultVScroll(call.code, call.pos);
            }
        }
    }
    bool InStep() const {
        return std::all_of(lists.begin(), lists.end(), [&](const FakeList& l) { return l.top == lists[0].top; });
    }
};

TEST(SynchScroll, PairAndTripleStayOnOneRow) {
    for (int count : {2, 3}) {
        SCOPED_TRACE(count);
        FakeOwner owner{kSynchOwnerCalWinds, std::vector<FakeList>(static_cast<size_t>(count))};
        for (int pos = 0; pos <= 50; pos += 5) {
            owner.UserScrolls(1, kScrollThumbTrack, pos);
            ASSERT_TRUE(owner.InStep()) << pos;
        }
        // From row 50 this goes to 51, then 41, then the bottom at 90, started from different
        // lists so that the partners have to follow in both directions.
        owner.UserScrolls(count, kScrollLineDown, 0);
        owner.UserScrolls(2, kScrollPageUp, 0);
        owner.UserScrolls(count, kScrollBottom, 0);
        EXPECT_TRUE(owner.InStep());
        EXPECT_EQ(owner.lists[0].top, FakeList::kRows - FakeList::kPage);
    }
    FakeOwner alone{kSynchOwnerNone, std::vector<FakeList>(2)};
    alone.UserScrolls(1, kScrollPageDown, 0);
    EXPECT_EQ(alone.lists[0].top, 10);
    EXPECT_EQ(alone.lists[1].top, 0);
}

}  // namespace
